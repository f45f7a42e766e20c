// The operations of a CMIS slot and what every sub-state machine shares:
// which machine runs which operation, the registry of machine factories, the
// placeholder machine, the shared per-slot record and the sub-state-machine
// base.
#include "Vantrel/cmis/OsfpOperSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using OsfpOper::OsfpOperation;
using Kind = OsfpOperSmType;

namespace {

using Op = OsfpOperation;
constexpr bool moduleNeeded = true;
constexpr bool anyTime = false;

constexpr std::array< OsfpSubSmEntry, OsfpOper::operationCount > subSmTable = { {
   // operation                     machine                      requests  presence
   { Op::diag,                      Kind::diagSm,                2,  anyTime },  // access, temperature polling
   { Op::diagPlus,                  Kind::diagSm,                2,  anyTime },
   { Op::mediaTypeChange,           Kind::mediaTypeOverrideSm,   0,  anyTime },
   { Op::modulePresenceChange,      Kind::initSm,                0,  anyTime },
   { Op::reinitialize,              Kind::initSm,                0,  anyTime },
   { Op::eepromRead,                Kind::eepromReadSm,          5,  anyTime },
   { Op::interruptFire,             Kind::undefined,             0,  anyTime },  // never run
   { Op::swizzler,                  Kind::swizzlerSm,            1,  anyTime },
   { Op::idpromDump,                Kind::idpromDumpSm,          1,  anyTime },
   { Op::domThresholdChange,        Kind::domThresholdOverrideSm, 0, anyTime },
   { Op::faulty,                    Kind::faultySm,              1,  anyTime },
   { Op::korvid,                    Kind::korvidSm,              0,  anyTime },
   { Op::powerChange,               Kind::powerChangeSm,         4,  moduleNeeded },
   { Op::config,                    Kind::configSm,              5,  moduleNeeded },
   { Op::polsConfig,                Kind::polsConfigSm,          3,  moduleNeeded },
   { Op::speedChange,               Kind::configSm,              5,  moduleNeeded },
   { Op::tuningChange,              Kind::tuningSm,              1,  moduleNeeded },
   { Op::frequencyTuningChange,     Kind::configSm,              5,  moduleNeeded },
   { Op::squelchChange,             Kind::configSm,              5,  moduleNeeded },
   { Op::testPatternChange,         Kind::testPatternSm,         4,  moduleNeeded },
   { Op::txOutputDisableChange,     Kind::txConfigSm,            3,  moduleNeeded },
   { Op::txOutputPowerChange,       Kind::txConfigSm,            3,  moduleNeeded },
   { Op::cdbInitialReadRequest,     Kind::cdbManagerSm,          10, moduleNeeded },
   { Op::firmwareManagementRequest, Kind::cdbManagerSm,          10, moduleNeeded },
   { Op::signalChange,              Kind::monitorSm,             2,  anyTime },
   { Op::perfMonPollingRequest,     Kind::perfMonClientSm,       1,  moduleNeeded },
   { Op::loopbackConfig,            Kind::loopbackConfigSm,      1,  moduleNeeded },
   { Op::fecDegradeChange,          Kind::fecDegradeConfigSm,    1,  moduleNeeded },
   { Op::monitor,                   Kind::monitorSm,             2,  anyTime },
} };

// Row i is the row of operation i: a row left out (the rest of the array is
// then value-initialised) or out of place does not compile.
constexpr bool everyOperationHasItsRow() {
   for ( std::size_t i = 0; i < subSmTable.size(); ++i ) {
      if ( static_cast< std::size_t >( subSmTable[ i ].oper ) != i ) return false;
      if ( static_cast< std::size_t >( subSmTable[ i ].kind ) >= operSmTypeCount ) return false;
   }
   return true;
}
static_assert( everyOperationHasItsRow(), "the operation table has one row per operation, in order" );

} // namespace

bool OsfpOper::needsModule( OsfpOperation op ) { return osfpSubSmEntry( op ).needsModule; }

OsfpSubSmEntry const & osfpSubSmEntry( OsfpOperation op ) {
   auto const i = static_cast< std::size_t >( op );
   VANTREL_ASSERT( i < subSmTable.size(), "unknown CMIS operation" );
   return subSmTable[ i ];
}

std::vector< OsfpOperation > const & osfpSubSmOperations( OsfpOperSmType kind ) {
   static std::array< std::vector< OsfpOperation >, operSmTypeCount > const byKind = [] {
      std::array< std::vector< OsfpOperation >, operSmTypeCount > t;
      for ( std::size_t i = 0; i < subSmTable.size(); ++i ) {
         t[ static_cast< std::size_t >( subSmTable[ i ].kind ) ].push_back( subSmTable[ i ].oper );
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

void clearSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   VANTREL_ASSERT( req, "req" );
   req->clear();
}

// ---------------------------------------------------------------- OsfpCommonSmData

OsfpCommonSmData::~OsfpCommonSmData() {
   localLineSystemCliConfigDel();
   cmisConfigCliDel();
}

Vyr::Ptr< OsfpCommonSmData > OsfpCommonSmData::OsfpCommonSmDataIs( Pelin::String const & name ) {
   auto r = Vyr::make< OsfpCommonSmData >( name );
   r->hasNotificationActiveIs( true );
   return r;
}

Vyr::Ptr< OsfpCommonSmData > osfpCommonSmDataFactory( Pelin::String const & name ) {
   return OsfpCommonSmData::OsfpCommonSmDataIs( name );
}

bool OsfpCommonSmData::relluReloadUnderway() const {
   auto const & s = xcvrAgentRelluReloadStatus();
   return s && s->relluReloadUnderway();
}

void OsfpCommonSmData::relluReloadUnderwayIs( bool v ) {
   if ( auto const & s = xcvrAgentRelluReloadStatus() ) s->relluReloadUnderwayIs( v );
}

// ---------------------------------------------------------------- OsfpBaseSm

// Keeps the record alive for the machine; it reacts to nothing.
class OsfpBaseSm::VyrOcsd : public Vantrel::AgentReactor< OsfpBaseSm, OsfpCommonSmData > {
 public:
   using AgentReactor::AgentReactor;
   Vyr::Ptr< OsfpCommonSmData > record() const {
      return Vyr::Ptr< OsfpCommonSmData >( const_cast< OsfpCommonSmData * >( notifier() ) );
   }

 protected:
   void handle( std::string_view, std::string const & ) override {}
};

OsfpBaseSm::OsfpBaseSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm )
      : ctrlSm_( ctrlSm ), iCtrlSm_( ctrlSm ) {
   if ( ocsd ) {
      vyrOcsd_ = std::make_unique< VyrOcsd >( ocsd, this );
      vyrOcsd_->hasNotificationActiveIs( true );
   }
   clockIs( ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ) );
}

OsfpBaseSm::~OsfpBaseSm() {
   vyrDoZombieReactors( true );
   if ( vyrOcsd_ ) vyrOcsd_->ownerIs( nullptr );
   if ( vyrRequest_ ) vyrRequest_->ownerIs( nullptr );
   if ( clock_ ) clock_->ownerIs( nullptr );
}

Vyr::Ptr< OsfpCommonSmData > OsfpBaseSm::ocsd() const {
   return vyrOcsd_ ? vyrOcsd_->record() : Vyr::Ptr< OsfpCommonSmData >();
}

Pelin::String const & OsfpBaseSm::name() const {
   static Pelin::String const none;
   return vyrOcsd_ && vyrOcsd_->notifier() ? vyrOcsd_->notifier()->name() : none;
}

void OsfpBaseSm::outstandingRequestIs( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   if ( req.ptr() == outstandingRequest_.ptr() && ( vyrRequest_ || !req ) ) return;
   outstandingRequest_ = req;
   // A live reactor of this machine's watches the new request instead
   // (what it reacts to stays as it was made); one that is being torn down
   // is replaced.
   if ( req && vyrRequest_ && !vyrRequest_->isZombie() && vyrRequest_->owner() == this ) {
      vyrRequest_->notifierIs( req.ptr() );
      vyrRequest_->hasNotificationActiveIs( hasNotificationActive() );
      return;
   }
   vyrRequest_.reset();
   if ( req ) {
      vyrRequest_ = std::make_unique< VyrSmbusRequest< OsfpBaseSm > >(
         req, this, &OsfpBaseSm::handleSmbusRequestReaction );
      vyrRequest_->hasNotificationActiveIs( hasNotificationActive() );
   }
}

void OsfpBaseSm::doStartSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   VANTREL_ASSERT( req, "req" );
   outstandingRequestIs( req );
   if ( ctrlSm_ ) ctrlSm_->eventNotificationMaskedIs( true );
   req->stateIs( Hardware::UbokRequest::started );
}

void OsfpBaseSm::timeMinIs( Vyr::Seconds t ) {
   if ( clock_ ) clock_->timeMinIs( t );
}

Vyr::Seconds OsfpBaseSm::timeMin() const { return clock_ ? clock_->timeMin() : Vyr::never; }

void OsfpBaseSm::clockIs( Vyr::Ptr< Vyr::Clock const > const & clock ) {
   // The machine's timer lives on the event loop; a null clock still gets a
   // reactor so that every machine has its timer.
   if ( clock_ && clock_->notifier().ptr() == clock.ptr() ) return;
   if ( !clock_ ) {
      clock_ = std::make_unique< Vyr::ClockReactor< OsfpBaseSm > >(
         clock, this, &OsfpBaseSm::handleTimeoutReaction );
   } else {
      clock_->notifierIs( clock );
   }
   if ( !clock_->isZombie() ) handleTimeoutReaction();
}

void OsfpBaseSm::handleTimeoutReaction() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ ) {
      timeMinIs( Vyr::never );
      initialized_ = true;
      return;
   }
   if ( !ctrlSm_ ) return;
   handleTimeout();
}

void OsfpBaseSm::handleSmbusRequestReaction() {
   if ( !ctrlSm_ ) return;
   handleSmbusRequest();
}

void OsfpBaseSm::ctrlSmDel() {
   if ( iCtrlSm_ == ctrlSm_ ) iCtrlSm_ = nullptr;
   ctrlSm_ = nullptr;
}

std::uint8_t OsfpBaseSm::smbusRequestHelperWithPageInfo(
   std::optional< Xcvr::CmisBankAndPage > const & page ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( outstandingRequest_, "outstandingRequest()" );
   Vyr::Ptr< Hardware::UbokRequest > req = outstandingRequest_;
   std::uint8_t const status = req->status();
   VTRACE( moduvarSmTrace(), 7, "{} SMBus request status: {}", name(), status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      // The mask stays as it is: operations queued meanwhile reach the
      // machine only when it lifts the mask itself (a poll, a retry) or hands
      // control back. Lifting it here would let such an operation end the
      // machine inside this call, before its caller has seen the status and
      // ended it a second time.
      if ( ctrlSm_ ) ctrlSm_->processSmbusSuccess();
      onSmbusSuccess( page );
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      bool const retry = ctrlSm_ ? ctrlSm_->processSmbusFailure() : false;
      if ( retry ) {
         req->stateIs( Hardware::UbokRequest::completed );
         ctrlSm_->eventNotificationMaskedIs( false );
         timeMinIs( Vyr::System::currentTime() + ctrlSm_->smbusRetryInterval() );
         onSmbusFail();
      } else {
         onSmbusFatal();
      }
   }
   return status;
}

void OsfpBaseSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrOcsd_ ) vyrOcsd_->hasNotificationActiveIs( on );
   if ( vyrRequest_ ) vyrRequest_->hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void OsfpBaseSm::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   if ( vyrOcsd_ ) vyrOcsd_->isZombieIs( true );
   if ( vyrRequest_ ) vyrRequest_->isZombieIs( true );
   if ( clock_ ) clock_->isZombieIs( true );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in OsfpOperSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( OsfpCommonSmData, OSFP_COMMON_SM_DATA_FIELDS )
} // namespace Moduvar
