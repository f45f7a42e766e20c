// The operation queue and scheduler of the CMIS slot controller.
#include "Vantrel/cmis/OsfpOperSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

using OsfpOper::OsfpOperation;
using Kind = OsfpOperSmType;

namespace {

constexpr std::array< OsfpSubSmEntry, OsfpOper::operationCount > subSmTable = { {
   { Kind::diagSm, 2 },                  // diag: access and temperature-polling requests
   { Kind::diagSm, 2 },                  // diagPlus
   { Kind::mediaTypeOverrideSm, 0 },     // mediaTypeChange
   { Kind::initSm, 0 },                  // modulePresenceChange
   { Kind::initSm, 0 },                  // reinitialize
   { Kind::eepromReadSm, 5 },            // eepromRead
   { Kind::undefined, 0 },               // interruptFire: never run
   { Kind::swizzlerSm, 1 },              // swizzler
   { Kind::idpromDumpSm, 1 },            // idpromDump
   { Kind::domThresholdOverrideSm, 0 },  // domThresholdChange
   { Kind::faultySm, 1 },                // faulty
   { Kind::korvidSm, 0 },                // korvid
   { Kind::powerChangeSm, 4 },           // powerChange
   { Kind::configSm, 5 },                // config
   { Kind::polsConfigSm, 3 },            // polsConfig
   { Kind::configSm, 5 },                // speedChange
   { Kind::tuningSm, 1 },                // tuningChange
   { Kind::configSm, 5 },                // frequencyTuningChange
   { Kind::configSm, 5 },                // squelchChange
   { Kind::testPatternSm, 4 },           // testPatternChange
   { Kind::txConfigSm, 3 },              // txOutputDisableChange
   { Kind::txConfigSm, 3 },              // txOutputPowerChange
   { Kind::cdbManagerSm, 10 },           // cdbInitialReadRequest
   { Kind::cdbManagerSm, 10 },           // firmwareManagementRequest
   { Kind::monitorSm, 2 },               // signalChange
   { Kind::perfMonClientSm, 1 },         // perfMonPollingRequest
   { Kind::loopbackConfigSm, 1 },        // loopbackConfig
   { Kind::fecDegradeConfigSm, 1 },      // fecDegradeChange
   { Kind::monitorSm, 2 },               // monitor
} };

} // namespace

OsfpSubSmEntry const & osfpSubSmEntry( OsfpOperation op ) {
   auto const i = static_cast< std::size_t >( op );
   VANTREL_ASSERT( i < subSmTable.size(), "unknown CMIS operation" );
   return subSmTable[ i ];
}

std::vector< OsfpOperation > const & osfpSubSmOperations( OsfpOperSmType kind ) {
   static std::array< std::vector< OsfpOperation >, operSmTypeCount > const byKind = [] {
      std::array< std::vector< OsfpOperation >, operSmTypeCount > t;
      for ( std::size_t i = 0; i < subSmTable.size(); ++i ) {
         t[ static_cast< std::size_t >( subSmTable[ i ].kind ) ].push_back(
            static_cast< OsfpOperation >( i ) );
      }
      // The idle machine never removes its own operation.
      auto & mon = t[ static_cast< std::size_t >( Kind::monitorSm ) ];
      std::erase( mon, OsfpOperation::monitor );
      t[ static_cast< std::size_t >( Kind::undefined ) ].clear();
      return t;
   }();
   static std::vector< OsfpOperation > const none;
   auto const i = static_cast< std::size_t >( kind );
   return i < byKind.size() ? byKind[ i ] : none;
}

// ---------------------------------------------------------------- registry

std::array< OsfpSubSmFactory, operSmTypeCount > & OsfpSubSmRegistry::table() {
   static std::array< OsfpSubSmFactory, operSmTypeCount > t;
   return t;
}

OsfpSubSmFactory OsfpSubSmRegistry::factoryIs( OsfpOperSmType kind, OsfpSubSmFactory f ) {
   auto const i = static_cast< std::size_t >( kind );
   VANTREL_ASSERT( i < operSmTypeCount, "unknown sub-state-machine kind" );
   OsfpSubSmFactory old = std::move( table()[ i ] );
   table()[ i ] = std::move( f );
   return old;
}

OsfpSubSmFactory const & OsfpSubSmRegistry::factory( OsfpOperSmType kind ) {
   static OsfpSubSmFactory const none;
   auto const i = static_cast< std::size_t >( kind );
   return i < operSmTypeCount ? table()[ i ] : none;
}

// ---------------------------------------------------------------- placeholder

OsfpPlaceholderSm::OsfpPlaceholderSm( OsfpSubSmArgs const & a )
      : OsfpBaseSm( a ), requests_( a.requests ) {
   typeIs( a.kind );
}

void OsfpPlaceholderSm::removeOwnOperations() {
   for ( auto op : osfpSubSmOperations( type() ) ) {
      if ( iCtrlSm() ) iCtrlSm()->delOper( op );
   }
}

bool OsfpPlaceholderSm::otherOperationPending() const {
   if ( !ctrlSm() ) return false;
   for ( auto const & [ op, flag ] : ctrlSm()->operMap() ) {
      if ( op != OsfpOperation::monitor ) return true;
   }
   return false;
}

void OsfpPlaceholderSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   removeOwnOperations();
   if ( type() == Kind::monitorSm ) {
      // Idle: something queued meanwhile (signalChange aside) makes way.
      if ( otherOperationPending() ) exit();
      return;
   }
   exit();
}

void OsfpPlaceholderSm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( type() != Kind::monitorSm ) return;
   removeOwnOperations();
   if ( otherOperationPending() ) exit();
}

void OsfpPlaceholderSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( iCtrlSm() ) iCtrlSm()->doTransition();
}

// ---------------------------------------------------------------- pending set

void OsfpCtrlSm::operIs( Oper op, bool flag ) { oper_[ op ] = flag; }

bool OsfpCtrlSm::oper( Oper op ) const {
   auto it = oper_.find( op );
   return it != oper_.end() && it->second;
}

bool OsfpCtrlSm::hasOper( Oper op ) const { return oper_.count( op ) != 0; }

bool OsfpCtrlSm::operDel( Oper op ) {
   auto it = oper_.find( op );
   if ( it == oper_.end() ) return false;
   bool const flag = it->second;
   oper_.erase( it );
   return flag;
}

void OsfpCtrlSm::initializeOperQueue() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   oper_.clear();
   operIs( Oper::monitor, true );
}

// ---------------------------------------------------------------- triggers

void OsfpCtrlSm::eventNotificationMaskedIs( bool masked ) {
   if ( masked == eventNotificationMasked_ ) return;
   eventNotificationMasked_ = masked;
   handleNotificationMaskedChange();
}

void OsfpCtrlSm::handleNotificationMaskedChange() {
   if ( eventNotificationMasked_ || !activeSm_ ) return;
   Vyr::Ptr< OsfpBaseSm > keep = activeSm_;
   keep->handleEvent();
}

void OsfpCtrlSm::maybeTriggerEvent() {
   if ( eventNotificationMasked_ ) return;
   if ( activeSm_ ) {
      Vyr::Ptr< OsfpBaseSm > keep = activeSm_;
      keep->handleEvent();
   } else {
      transition();
   }
}

bool OsfpCtrlSm::readyToTransition() const {
   auto const cfg = xcvrConfig();
   auto const lanes = ocsd_ ? ocsd_->xcvrLaneConfigDir() : nullptr;
   VANTREL_ASSERT( cfg, "xcvrConfig()" );
   VANTREL_ASSERT( lanes, "xcvrLaneConfigDir()" );
   return cfg->ready() && lanes->xcvrLaneConfigReady();
}

// ---------------------------------------------------------------- scheduler

bool OsfpCtrlSm::doMaybeRemoveEvent( Oper op ) {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   if ( st->presence() == Xcvr::XcvrPresence::xcvrPresent ) return false;
   if ( !OsfpOper::needsModule( op ) ) return false;
   operDel( op );
   return true;
}

bool OsfpCtrlSm::doMaybeRemoveEvents() {
   if ( oper_.empty() ) return false;
   Oper const head = oper_.begin()->first;
   if ( !doMaybeRemoveEvent( head ) ) return false;
   auto const line = fmt::format( "{} transition to {} was skipped due to xcvr not being present.",
                                  name(), OsfpOper::stringValue( head ) );
   VTRACE( moduvarSmTrace(), 2, "{}", line );
   return true;
}

void OsfpCtrlSm::transition() {
   deleteActiveSm();
   initialized_ = true;
   if ( eventNotificationMasked_ ) {
      eventNotificationMasked_ = false;
      handleNotificationMaskedChange();
   }
   while ( doMaybeRemoveEvents() ) {
   }
   VANTREL_ASSERT( !oper_.empty(), "!oper().empty()" );
   Oper const op = oper_.begin()->first;
   VTRACE( moduvarSmTrace(), 2, "{} Osfp transition to {}", name(), OsfpOper::stringValue( op ) );
   VANTREL_ASSERT( op != Oper::interruptFire, "Interrupts are intentionally not handled" );

   OsfpSubSmEntry const & e = osfpSubSmEntry( op );
   OsfpSubSmArgs args;
   args.oper = op;
   args.kind = e.kind;
   args.ocsd = ocsd_;
   args.ctrlSm = this;
   args.clock = clock_;
   for ( std::uint8_t i = 0; i < e.requests; ++i ) args.requests.push_back( newSmbusRequest( e.kind ) );
   activeSm_ = subSmIs( args );
   VANTREL_ASSERT( activeSm_, "activeSm()" );
   Vyr::Ptr< OsfpBaseSm > keep = activeSm_;  // it may end inside its own enter()
   keep->enter();
}

Vyr::Ptr< OsfpBaseSm > const & OsfpCtrlSm::subSm( OsfpOperSmType kind ) const {
   static Vyr::Ptr< OsfpBaseSm > const none;
   auto const i = static_cast< std::size_t >( kind );
   return i < subSm_.size() ? subSm_[ i ] : none;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmIs( OsfpSubSmArgs const & args ) {
   auto const i = static_cast< std::size_t >( args.kind );
   VANTREL_ASSERT( i < subSm_.size() && args.kind != Kind::undefined, "0" );
   auto const & f = OsfpSubSmRegistry::factory( args.kind );
   Vyr::Ptr< OsfpBaseSm > sm =
      f ? f( args ) : Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( args ) );
   VANTREL_ASSERT( sm && sm->type() == args.kind, "sub-state machine of the wrong kind" );
   if ( subSm_[ i ] && subSm_[ i ] != sm ) subSm_[ i ]->hasNotificationActiveIs( false );
   subSm_[ i ] = sm;
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmDel( OsfpOperSmType kind ) {
   auto const i = static_cast< std::size_t >( kind );
   if ( i >= subSm_.size() ) return {};
   Vyr::Ptr< OsfpBaseSm > sm = std::move( subSm_[ i ] );
   subSm_[ i ] = nullptr;
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

void OsfpCtrlSm::deleteActiveSm() {
   if ( !activeSm_ ) return;
   switch ( activeSm_->type() ) {
    case Kind::frequencyTuningSm:
      VANTREL_ASSERT( false, "frequencyTuningSm can only run within configSm" );
      break;
    case Kind::squelchSm:
      VANTREL_ASSERT( false, "squelchSm can only run within configSm" );
      break;
    case Kind::txOutputPowerSm:
      VANTREL_ASSERT( false, "txOutputPowerSm can only run within configSm or txConfigSm" );
      break;
    case Kind::undefined:
      VANTREL_ASSERT( false, "0" );
      break;
    default:
      subSmDel( activeSm_->type() );
      break;
   }
   activeSm_ = nullptr;
}

// ---------------------------------------------------------------- diagnostics

void OsfpCtrlSm::enterDiag() {
   operIs( Oper::diag, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::enterDiagPlus() {
   operIs( Oper::diagPlus, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::exitDiag() {
   // Reached by reflection from outside: before the first transition there
   // is simply nothing to leave.
   if ( !activeSm_ || activeSm_->type() != Kind::diagSm ) return;
   Vyr::Ptr< OsfpBaseSm > keep = activeSm_;
   keep->exit();
}

} // namespace Moduvar
