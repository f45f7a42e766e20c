#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/agent/ControllerLogHandles.h"
#include "Vantrel/agent/XcvrAssert.h"
#include "Vantrel/agent/XcvrLogCatalog.h"
#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/XcvrTuningExceptionSm.h"
#include "Vantrel/status/XcvrStatusHelper.h"
#include "Vantrel/status/XcvrUtil.h"

#include "Xcvr/Cmis.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;
using Hardware::ubokAddr;

// A tuning opinion as traced: its value, "moduleDefault", or "-" for none.
std::string tuningText( Xcvr::TuningValue const & v ) {
   if ( v.valid ) return std::to_string( unsigned( v.value ) );
   return v.moduleDefault ? "moduleDefault" : "-";
}

std::string tuningText( Xcvr::LaneTuningParameter const & p ) {
   return "txInputEqualization " + tuningText( p.txInputEqualization ) + " rxOutputPreEmphasis " +
          tuningText( p.rxOutputPreEmphasis ) + " rxOutputAmplitude " + tuningText( p.rxOutputAmplitude ) +
          " txInputAdaptiveEqEnable " + tuningText( p.txInputAdaptiveEqEnable ) + " rxOutputPostEmphasis " +
          tuningText( p.rxOutputPostEmphasis );
}

// Byte 93: power override (the module follows byte 93, not the pin), high
// power classes 5-7, power class 8. Bit 1 (power set, low power) is never
// written: low power is the pin's.
constexpr std::uint8_t powerOverride = 0x01;
constexpr std::uint8_t highPowerClassEnable = 0x04;
constexpr std::uint8_t powerClass8Enable = 0x08;

// Power of classes 1-7 in watts, by the class.
constexpr double classPower[] = { 0, 1.5, 2.0, 2.5, 3.5, 4.0, 4.5, 5.0 };

class StatusReactor
      : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::Moduvar::QsfpPlusControllerStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::modAbs ) owner()->handleHwModulePresentChanged();
      else if ( attr == Attr::resetStatus ) owner()->handleResetStatus();
      else if ( attr == Attr::intL ) owner()->handleIntL();
   }
};

using SmbusRequestReactor = Vantrel::RequestCompletionReactor< QsfpPlusCtrlSm, Hardware::UbokRequest >;

// The global configuration's DOM-threshold-override switch.
class XgcReactor : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::Xgc > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::domThresholdOverrideEnabled ) owner()->handleDomThresholdOverrideEnabled();
      else if ( attr == Attr::ethComplianceBit7IsPsm4 ) owner()->handleEthComplianceIsBit7Psm4();
   }
};

// A change of the transceiver state (its enable byte) or of the status
// generation re-evaluates the transceiver enable.
class XcvrStatusReactor : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::QsfpNewStatus > {
 public:
   // The status notifies every monitor page a poll stores; only these three
   // reach the controller.
   XcvrStatusReactor( Vyr::Ptr< Xcvr::QsfpNewStatus const > const & s, QsfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ) {
      attributesOfInterestIs( { Attr::presence, Attr::xcvrState, Attr::generationId } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->handleXcvrPresence();
      else if ( attr == Attr::xcvrState || attr == Attr::generationId ) owner()->handleDisableEnabled();
   }
};

// The run-time configuration's operational mode (diagnostics or normal).
class ConfigRtReactor
      : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::Moduvar::QsfpPlusControllerConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::operationalMode ) owner()->handleOperationalMode();
   }
};

std::string cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }

// The tuning-exception toggle as it stands (tests switch it at run time):
// looked up each time, under names made once.
bool qsfpTuningExceptionToggle() {
   static std::string const name = "QsfpTuningException", file = "Xcvr.json";
   return Xcvr::getToggleState( name, file, true );
}

// The "SmbusErrLogs" toggle, read once per process.
bool toggleSmbusErrLogsEnabled() {
   static bool const on = Xcvr::getToggleState( "SmbusErrLogs", "Xcvr.json", true );
   return on;
}

} // namespace

class QsfpPlusCtrlSm::VyrTuningExceptionStatus
      : public Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::TuningExceptionStatus > {
 public:
   VyrTuningExceptionStatus( Vyr::Ptr< Xcvr::TuningExceptionStatus > const & s, QsfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ), status_( s ) {}
   Vyr::Ptr< Xcvr::TuningExceptionStatus > const & status() const { return status_; }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::laneTuningParameter ) owner()->handleTuningExceptionsChange();
   }

 private:
   Vyr::Ptr< Xcvr::TuningExceptionStatus > status_;
};

QsfpPlusCtrlSm::QsfpPlusCtrlSm( QsfpPlusCtrlSmHandles h )
      : Vyr::Entity( h.status ? h.status->name() : std::string() ), h_( std::move( h ) ),
        tuning_( h_.status ? h_.status->name() : std::string() ) {
   // The factory switches the controller's own notifications on once it is
   // built; its nested reactors deliver from their creation.
   Vyr::Entity::hasNotificationActiveIs( false );
   if ( h_.configRt ) vyrConfigRt_ = std::make_unique< ConfigRtReactor >( h_.configRt, this );
   if ( h_.smbusRequest ) {
      vyrSmbusRequest_ = std::make_unique< SmbusRequestReactor >( h_.smbusRequest, this );
   }
   if ( h_.clock ) {
      vyrClock_ = std::make_unique< Vyr::ClockReactor< QsfpPlusCtrlSm > >(
         h_.clock, this, &QsfpPlusCtrlSm::handleTimeout );
   }
   if ( h_.xcvrStatus ) {
      vyrXcvrStatus_ = std::make_unique< XcvrStatusReactor >( h_.xcvrStatus, this );
      using A = Xcvr::QsfpNewStatus::Attr;
      statsCopiesChanged_ =
         std::make_unique< Vantrel::CountedChangeFlag >( h_.xcvrStatus.ptr(), std::initializer_list< std::string_view >{ A::laneStats, A::xcvrStats } );
      // The module's statistics entity is compared by identity.
      statsEntsChanged_ = std::make_unique< Vantrel::AttributeChangeFlag >(
         h_.xcvrStatus.ptr(), std::initializer_list< std::string_view >{ A::laneStatsEnt } );
      laneStatusesChanged_ = std::make_unique< Vantrel::AttributeChangeFlag >(
         h_.xcvrStatus.ptr(), std::initializer_list< std::string_view >{ A::laneStatus } );
   }
   if ( h_.xgc ) vyrXgc_ = std::make_unique< XgcReactor >( h_.xgc, this );
   if ( h_.status ) vyrStatus_ = std::make_unique< StatusReactor >( h_.status, this );
   handleInitialized();
}

// The module state is cleared and the callbacks withdrawn before anything
// goes; then every reactor is marked for deletion with its notifications off
// and detached, so nothing reaches a handler while the members are released.
QsfpPlusCtrlSm::~QsfpPlusCtrlSm() {
   if ( initialized() ) {
      // The statistics entities stay: they are what a successor taking the
      // slot over after a restart reads back.
      doCleanup( false );
      doPrepareToDie();
   } else if ( h_.smbusRequest ) {
      doAbandonRequest();
   }
   deleteExtensions();
   vyrDoZombieReactors( true );
   tuningExceptionStatusDel();
   xcvrTuningExceptionSmDel();
   if ( vyrConfigRt_ ) vyrConfigRt_->ownerIs( nullptr );
   mediaTypeSmDel();
   vendorInfoSmDel();
   domCapabilitiesSmDel();
   doDeleteIntfReactors();
   if ( vyrXcvrConfigCli_ ) vyrXcvrConfigCli_->ownerIs( nullptr );
   if ( vyrLineSystemCliConfig_ ) vyrLineSystemCliConfig_->ownerIs( nullptr );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->ownerIs( nullptr );
   if ( vyrStatus_ ) vyrStatus_->ownerIs( nullptr );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->ownerIs( nullptr );
   if ( vyrClock_ ) vyrClock_->ownerIs( nullptr );
   if ( vyrXgc_ ) vyrXgc_->ownerIs( nullptr );
}

Vyr::Ptr< QsfpPlusCtrlSm > QsfpPlusCtrlSm::QsfpPlusCtrlSmIs( QsfpPlusCtrlSmHandles h ) {
   auto sm = Vyr::make< QsfpPlusCtrlSm >( std::move( h ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void QsfpPlusCtrlSm::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   Vyr::Entity::hasNotificationActiveIs( on );
   if ( vyrStatus_ && !vyrStatus_->isZombie() ) vyrStatus_->hasNotificationActiveIs( on );
   if ( vyrConfigRt_ ) vyrConfigRt_->hasNotificationActiveIs( on );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->hasNotificationActiveIs( on );
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrXcvrConfigCli_ && !vyrXcvrConfigCli_->isZombie() ) vyrXcvrConfigCli_->hasNotificationActiveIs( on );
   if ( vyrXgc_ ) vyrXgc_->hasNotificationActiveIs( on );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( on );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( on );
   if ( domCapabilitiesSm_ ) domCapabilitiesSm_->hasNotificationActiveIs( on );
   for ( auto & [ id, r ] : intfConfigReactor_ ) r->hasNotificationActiveIs( on );
   for ( auto & [ id, r ] : intfStatusReactor_ ) r->hasNotificationActiveIs( on );
   if ( vyrLineSystemCliConfig_ && !vyrLineSystemCliConfig_->isZombie() ) {
      vyrLineSystemCliConfig_->hasNotificationActiveIs( on );
   }
   if ( qsfpTxDisableCtrlSm_ ) qsfpTxDisableCtrlSm_->hasNotificationActiveIs( on );
   if ( qsfpResetCtrlSm_ ) qsfpResetCtrlSm_->hasNotificationActiveIs( on );
   if ( vyrTuningExceptionStatus_ ) vyrTuningExceptionStatus_->hasNotificationActiveIs( on );
   if ( xcvrTuningExceptionSm_ ) xcvrTuningExceptionSm_->hasNotificationActiveIs( on );
   if ( qsfpToSfpSwizzler_ ) qsfpToSfpSwizzler_->hasNotificationActiveIs( on );
}

void QsfpPlusCtrlSm::notifierIs( Vyr::PtrInterface const * entity ) {
   auto const * st = dynamic_cast< Hardware::Moduvar::QsfpPlusControllerStatus const * >( entity );
   if ( st == h_.status.ptr() ) return;
   h_.status = Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const >( st );
   if ( !st ) {
      if ( vyrStatus_ ) vyrStatus_->notifierIs( nullptr );
      return;
   }
   if ( !vyrStatus_ ) vyrStatus_ = std::make_unique< StatusReactor >( h_.status, this );
   else vyrStatus_->notifierIs( st );
   if ( !zombie_ ) handleHwModulePresentChanged();
   if ( !zombie_ ) handleIntL();
   if ( !zombie_ ) handleResetStatus();
}

void QsfpPlusCtrlSm::vyrDoZombieReactors( bool mark ) {
   if ( mark == zombie_ ) return;
   if ( h_.status ) hasNotificationActiveIs( !mark );
   auto zombie = [ mark ]( auto * r ) {
      if ( r && r->isZombie() != mark ) r->isZombieIs( mark );
   };
   zombie( vyrConfigRt_.get() );
   zombie( vyrSmbusRequest_.get() );
   zombie( vyrClock_.get() );
   zombie( vyrXcvrStatus_.get() );
   zombie( vyrXcvrConfigCli_.get() );
   zombie( vyrXgc_.get() );
   zombie( vyrLineSystemCliConfig_.get() );
   zombie( vyrTuningExceptionStatus_.get() );
   // The status reactor delivers the controller's own handlers.
   zombie( vyrStatus_.get() );
   zombie_ = mark;
}

Vyr::Seconds QsfpPlusCtrlSm::now() const { return Vyr::System::currentTime(); }

void QsfpPlusCtrlSm::armClock( Vyr::Seconds delay ) {
   if ( vyrClock_ ) vyrClock_->timeMinIs( now() + delay );
}

void QsfpPlusCtrlSm::disarmClock() {
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::never );
}

// ---------------------------------------------------------------- start
void QsfpPlusCtrlSm::handleInitialized() {
   VTRACE( tr, 0, "{} handleInitialized, relluReloadUnderway: {}", name(), relluReloadUnderway() );
   // The read buffers, each at its full length (the status starts as zeros).
#define QSFP_READ_BUF_CREATE( n, size ) n##Is( size )->lengthIs( size );
   QSFP_READ_BUFS( QSFP_READ_BUF_CREATE )
#undef QSFP_READ_BUF_CREATE
   doInitAlarmMasking();
   doBuildIntfMaps();
   if ( !h_.status || !h_.configRt || !h_.smbusRequest || !h_.xcvrStatus ) {
      VTRACE( tr, 0, "{} has no slot hardware to run on; controller idle", name() );
      return;
   }
   doCreateIntfReactors();
   auto & st = *h_.xcvrStatus;
   eventStatsInputs_.valid = false;
   for ( std::uint32_t lane = 0; lane < st.maxChannels() && lane < 256; ++lane ) {
      auto l = static_cast< Xcvr::LaneId >( lane );
      if ( !st.laneStatsEnt( l ) ) st.laneStatsEntIs( l, Vyr::make< Xcvr::LaneEventStatsEnt >( std::to_string( lane ) ) );
   }
   // The manager capabilities every controller of the agent publishes.
   st.xcvrMgrCapabilitiesIs( 0x101 );
   st.eventStatsValidIs( true );
   st.resetCountValidIs( true );
   st.interruptCountValidIs( true );
   st.smbusFailCountValidIs( true );
   if ( !st.xcvrStatsEnt() ) st.xcvrStatsEntIs( Vyr::make< Xcvr::XcvrStatsEnt >( st.name() ) );
   // The detectors describe the module from what is published of it; a
   // module taken over warm is described at once.
   mediaTypeSmIs( h_.xcvrStatus );
   vendorInfoSmIs( h_.xcvrStatus );
   domCapabilitiesSmIs( h_.xcvrStatus );
   initializedIs( true );
   // An SFP in service behind an adapter is taken over warm as a QSFP is
   // (its presence is published in the nested status): an ordinary restart
   // never asserts the pins of a cage whose module is in service.
   bool warm = keptPresent() || relluReloadUnderway();
   if ( warm ) {
      takeOverUnverified_ = st.sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage00 );
      doUpdateLocalState();
      st.initCompleteIs( true );
      warmBootIs( true );
      hwPresenceIs( true );
      doChangeState( S::alreadyWarm );
      auto const & ent = *st.xcvrStatsEnt();
      resetCountIs( static_cast< std::uint8_t >( std::min< std::uint32_t >( ent.resetCount(), 255 ) ) );
      interruptCountIs( ent.interruptCount() );
      lastResetIs( ent.lastReset() );
      lastInterruptIs( ent.lastInterrupt() );
      smbusFailCountIs( ent.smbusFailCount() );
      lastSmbusFailIs( ent.lastSmbusFail() );
   } else {
      warmBootIs( false );
      doChangeState( S::notPresent );
      h_.configRt->resetIs( true );
      h_.configRt->lpModeIs( true );
      h_.xcvrStatus->initCompleteIs( false );
   }
   qsfpTxDisableCtrlSmIs();
   qsfpResetCtrlSmIs();
   if ( qsfpTuningExceptionToggle() ) {
      tuningExceptionStatusIs();
      xcvrTuningExceptionSmIs();
   }
   handleModAbs();
}

// ---------------------------------------------------------------- the machine
void QsfpPlusCtrlSm::doChangeState( QsfpCtrlState newState ) {
   S old = ctrlState();
   ctrlStateIs( newState );
   if ( isOperatingState( old ) && isOperatingState( newState ) ) {
      VTRACE( tr, 9, "{} Qsfp:state change: {} ==> {}", name(), toString( old ), toString( newState ) );
   } else {
      VTRACE( tr, 2, "{} Qsfp:state change: {} ==> {}", name(), toString( old ), toString( newState ) );
   }
   switch ( newState ) {
    case S::notPresent:
      takeOverUnverified_ = false;
      faultCountIs( 0 );
      dataNotReadyCountIs( 0 );
      interruptCountIs( 0 );
      resetCountIs( 0 );
      warmupCountIs( 0 );
      smbusFailCountIs( 0 );
      smbusConsecFailCountIs( 0 );
      disarmClock();
      h_.xcvrStatus->warmIs( false );
      break;
    case S::newModuleResetDelay: disarmClock(); break;
    case S::warmup:
    case S::warmupToo: armClock( warmupTimeout() ); break;
    case S::writingInitialState: doWriteInitialState(); break;
    case S::enableHighPowerClasses: doEnableHigherPowerClass(); break;
    case S::writing100gOpticCdrCtrl: doWrite100gOpticCdrControl(); break;
    case S::readingEepromPage00hLower: doReadEepromPage00hLower(); break;
    case S::readingEepromPage03hUpper: doReadEepromPage03hUpper(); break;
    case S::readingEepromPage20hUpperPartially: doReadEepromPage20hUpper(); break;
    case S::readingEepromPage02hUpper: doReadEepromPage02hUpper(); break;
    case S::monitoring:
    case S::operating:
      // A module owed its extra reset is reset now instead.
      if ( newState == S::operating && qsfpResetCtrlSm_ && qsfpResetCtrlSm_->doMaybeQsfpReset() ) break;
      warmBootIs( false );
      faultCountIs( 0 );
      if ( h_.xcvrStatus->noMonitoring() ) {
         if ( pendingIdEepromDumpRequest() ) handleIdEepromDumpRequest();
         VTRACE( tr, 9, "{} No polling", name() );
         disarmClock();
         h_.xcvrStatus->warmIs( true );
         // No poll will end with the outstanding writes (the low-power pin
         // of a module that skipped the initial writes, the lane map), so
         // they are made on coming into operating.
         if ( newState == S::operating ) doProcessOutstandingEvents();
         break;
      }
      if ( fastPoll() || enhancedDomSupported() ) {
         VTRACE( tr, 9, "{} Polling at {}", name(), rxLosOperatingTimeout() );
         armClock( rxLosOperatingTimeout() );
      } else {
         VTRACE( tr, 9, "{} Polling at {}", name(), normalOperatingTimeout() );
         armClock( normalOperatingTimeout() );
      }
      h_.xcvrStatus->warmIs( true );
      break;
    case S::operatingPollStatusDelay: armClock( operatingStatusDelayTimeout() ); break;
    case S::reset:
      doAbandonRequest();
      disarmClock();
      warmBootIs( false );
      break;
    case S::coolingOff:
      h_.configRt->resetIs( true );
      h_.configRt->lpModeIs( true );
      doCleanup();
      armClock( reinsertTimeout() );
      break;
    case S::faulty:
    case S::disabled:
    case S::disabledWritable:
    case S::xcvrRejected:
    case S::diags:
      doCleanup();
      h_.xcvrStatus->swizzledIs( false );
      h_.xcvrStatus->qsa28Is( false );
      h_.xcvrStatus->adapterPresentIs( false );
      h_.xcvrStatus->warmIs( true );
      warmBootIs( false );
      break;
    default: break;
   }
}

void QsfpPlusCtrlSm::handleTimeout() {
   if ( !initialized() ) return;
   {
      QSFP_SM_TRACE( "handleTimeout" );
   }
   switch ( ctrlState() ) {
    case S::doWriteEnableExtension: qsfpTxDisableExtensionIgnore( "handleTimeout" ); break;
    case S::newModuleResetDelay:
    case S::reset:
      VTRACE( tr, 1, "Taking qsfp {} out of reset.", name() );
      h_.configRt->resetIs( false );
      break;
    case S::warmup:
      doChangeState( S::firstRead );
      doReadXcvrReady();
      break;
    case S::warmupToo:
      doChangeState( S::checkXcvrReady );
      doReadXcvrReady();
      break;
    case S::monitoring:
    case S::operating:
      doUpdateEventStats();
      if ( pendingDomThresholdUpdate() ) {
         doUpdateDomThresholdData();
         pendingDomThresholdUpdateIs( false );
      }
      // With loss of signal on an enabled interface the first read only
      // clears the latched flags; the flags still there 0.301 s later count.
      doChangeState( fastPoll() ? S::operatingClearStatus : S::operatingPollStatus );
      pendingInterruptIs( false );
      VTRACE( tr, 9, "Pending Interrupt F: Read Status {}", name() );
      doReadStatus();
      break;
    case S::operatingPollStatusDelay:
      doChangeState( S::operatingPollStatus );
      pendingInterruptIs( false );
      VTRACE( tr, 9, "Pending Interrupt F: Read Status {}", name() );
      doReadStatus();
      break;
    case S::coolingOff:
      doChangeState( S::notPresent );
      handleModAbs();
      break;
    default: break;
   }
}

// ---------------------------------------------------------------- transactions
Hardware::UbokRequest & QsfpPlusCtrlSm::begin() {
   auto & r = *h_.smbusRequest;
   // A transaction still on the bus is abandoned: its completion must not
   // land in the next one.
   if ( r.state() == Hardware::UbokRequest::started && r.access() ) r.access()->withdraw( &r );
   r.stateIs( Hardware::UbokRequest::completed );
   r.clear();
   r.stateIs( Hardware::UbokRequest::idle );
   return r;
}

void QsfpPlusCtrlSm::start() { h_.smbusRequest->stateIs( Hardware::UbokRequest::started ); }

void QsfpPlusCtrlSm::doAbandonRequest() {
   // Leaving the started state withdraws the request from the bus.
   h_.smbusRequest->stateIs( Hardware::UbokRequest::completed );
}

std::size_t QsfpPlusCtrlSm::readOp( std::uint8_t offset, std::uint32_t len ) {
   return h_.smbusRequest->makeReadOp( ubokAddr( deviceA0, offset ), len );
}

void QsfpPlusCtrlSm::writeOp( std::uint8_t offset, std::uint8_t value ) {
   h_.smbusRequest->makeWriteOp( ubokAddr( deviceA0, offset ), value );
}

Pelin::Bytes QsfpPlusCtrlSm::result( std::size_t op ) const {
   auto const & ops = h_.smbusRequest->ops();
   if ( op >= ops.size() ) return {};
   auto const & d = ops[ op ].data;
   return Pelin::Bytes( d.begin(), d.end() );
}

Pelin::Bytes const & QsfpPlusCtrlSm::opData( std::size_t op ) const {
   static Pelin::Bytes const none;
   auto const & ops = h_.smbusRequest->ops();
   return op < ops.size() ? ops[ op ].data : none;
}

void QsfpPlusCtrlSm::readInto( Hal::Buf & b, std::size_t op ) const {
   auto const & ops = h_.smbusRequest->ops();
   if ( op < ops.size() && ops[ op ].data.size() == b.size() ) {
      b.dataIs( 0, ops[ op ].data );
      return;
   }
   Pelin::Bytes d = result( op );
   d.resize( b.size(), 0 );
   b.dataIs( 0, d );
}

namespace {

// A byte of a buffer; 0 without one.
std::uint8_t bufByte( Vyr::Ptr< Hal::Buf > const & b, std::uint32_t i ) { return b ? b->at( i ) : 0; }

} // namespace

#define QSFP_READ_BUF_DEFS( n, size )                                             \
   Vyr::Ptr< Hal::Buf > const & QsfpPlusCtrlSm::n##Is( std::uint32_t sz ) { return qsfpBufIs( n##_, sz ); } \
   Vyr::Ptr< Hal::Buf > QsfpPlusCtrlSm::n##Del() { return qsfpBufDel( n##_ ); }
QSFP_READ_BUFS( QSFP_READ_BUF_DEFS )
QSFP_SIZED_ON_USE_BUFS( QSFP_READ_BUF_DEFS )
#undef QSFP_READ_BUF_DEFS

// Identifier, status and the upper page 00h bytes the bring-up decides on, in
// one transaction.
void QsfpPlusCtrlSm::doReadXcvrReady() {
   QSFP_SM_TRACE( "doReadXcvrReady" );
   begin();
   ops_.moduleInfo = readOp( 0, Xcvr::Sff8436ModuleInfoContents::size );
   ops_.enhancedOptions = readOp( 221, 1 );
   ops_.ext129 = readOp( 129, 1 );
   ops_.power107 = readOp( 107, 1 );
   ops_.comp131 = readOp( 131, 1 );
   ops_.len142 = readOp( 142, 1 );
   ops_.ext192 = readOp( 192, 1 );
   start();
}

void QsfpPlusCtrlSm::doReadIdEeprom() {
   QSFP_SM_TRACE( "doReadIdEeprom" );
   begin();
   if ( ctrlState() == S::readingWritableEeprom || ctrlState() == S::reReadingWritableEeprom ) {
      writeOp( pageSelectAddr, pageSelectZero() );
   }
   ops_.page = readOp( 128, 128 );
   ops_.rateSelect = readOp( 87, 2 );
   ops_.cdrControl = readOp( 98, 1 );
   ops_.cableConfiguration = readOp( 113, 1 );
   start();
}

void QsfpPlusCtrlSm::doReadEnablePorts() {
   QSFP_SM_TRACE( "doReadEnablePorts" );
   begin();
   ops_.byte = readOp( 86, 1 );
   start();
}

// The lower page as it reads now (status and latched flags among it).
void QsfpPlusCtrlSm::doReadEepromPage00hLower() {
   QSFP_SM_TRACE( "doReadEepromPage00hLower" );
   begin();
   ops_.page = readOp( 0, 128 );
   start();
}

// An upper page other than 00h, with page 00h selected again in the same
// transaction.
void QsfpPlusCtrlSm::doReadUpperPage( std::uint8_t page ) {
   begin();
   pageSelectIs( page );
   writeOp( pageSelectAddr, page );
   ops_.page = readOp( 128, 128 );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

void QsfpPlusCtrlSm::doReadEepromPage02hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage02hUpper" );
   doReadUpperPage( 2 );
}

void QsfpPlusCtrlSm::doReadEepromPage03hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage03hUpper" );
   doReadUpperPage( 3 );
}

// Page 20h without its middle: the enhanced-DOM values (152-199) and
// parameter configuration (200-247) are held from their own reads.
void QsfpPlusCtrlSm::doReadEepromPage20hUpper() {
   QSFP_SM_TRACE( "doReadEepromPage20hUpper" );
   begin();
   pageSelectIs( 0x20 );
   writeOp( pageSelectAddr, 0x20 );
   ops_.region1 = readOp( 128, 24 );
   ops_.region4 = readOp( 248, 8 );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

void QsfpPlusCtrlSm::doReadDomThresholds() {
   QSFP_SM_TRACE( "doReadDomThresholds" );
   begin();
   pageSelectIs( 3 );
   writeOp( pageSelectAddr, 3 );
   ops_.page = readOp( 128, 72 );
   writeOp( pageSelectAddr, pageSelectZero() );
   if ( defaultTuningReadWanted() ) {
      tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), true, pageSelectZero() );
   }
   start();
}

// Transmitters off, the low-power pin released and the power control byte
// taking over, in one request, byte 86 first.
void QsfpPlusCtrlSm::doWriteInitialState() {
   QSFP_SM_TRACE( "doWriteInitialState" );
   begin();
   laneEnabledMapIs( 0x0F );
   doMaybeQsfpTxDisableExtensionActivate();
   writeOp( 86, laneEnabledMap() );
   firstReadRegIs( firstReadBytes() );
   h_.configRt->lpModeIs( false );
   std::uint8_t pc = powerOverride;
   if ( highPowerClassEnableRequired( false ) && highPowerClassEnableAllowed( false ) ) {
      pc |= highPowerClassEnable;
   }
   if ( powerClass8Allowed() ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

void QsfpPlusCtrlSm::doWriteEnablePorts() {
   QSFP_SM_TRACE( "doWriteEnablePorts" );
   begin();
   if ( ctrlState() == S::writingPortEnable ) {
      // The tuning as it stands goes with the port enable. It is not recorded
      // as written: the first pass in operation writes the controls again.
      tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), false, pageSelectZero() );
   }
   VTRACE( tr, 7, "{} write to port disable: 0x{:02x}", name(), laneEnabledMap() );
   doMaybeQsfpTxDisableExtensionActivate();
   writeOp( 86, laneEnabledMap() );
   start();
}

// The interrupt masks a module starts with: bytes 100-104 with transmit LOS
// masked on all four lanes and the temperature and supply-voltage flags
// masked; page 03h bytes 242-245 with the receive power and transmit bias
// alarms of every lane masked (their warnings are not).
void QsfpPlusCtrlSm::doInitAlarmMasking() {
   Xcvr::Sff8436AlarmMaskContents m;
   m.txLosAlarmsMaskIs( { 0x0F } );
   m.tempAlarmsMaskIs( 0xF0 );
   m.vccAlarmsMaskIs( 0xF0 );
   qsfpBufFill( *alarmMasking_, m.bytes() );
   Xcvr::Sff8436Page03AlarmMaskContents p3;
   p3.rxPwrAlarmsMaskIs( { 0x0F } );
   p3.txBiasAlarmsMaskIs( { 0x0F } );
   qsfpBufFill( *alarmMaskingPage3_, p3.bytes() );
}

// Bytes 100-104 as last set: a module brought up again (after a reset)
// gets the receive LOS and transmitter fault masks of its last operating
// period back, and the masks the controller compares the flags with are
// those the module is given.
void QsfpPlusCtrlSm::doWriteConfiguration() {
   QSFP_SM_TRACE( "doWriteConfiguration" );
   auto & r = begin();
   Pelin::Bytes const masks = qsfpBufBytes( alarmMasking_ );
   Xcvr::Sff8436AlarmMaskContents const m( masks );
   rxLosIntMaskIs( m.rxLosAlarmsMask().lanes );
   txFaultIntMaskIs( m.txFaultAlarmsMask().lanes );
   r.makeWriteOp( ubokAddr( deviceA0, 100 ), masks );
   start();
}

void QsfpPlusCtrlSm::doWritePage3Configuration() {
   QSFP_SM_TRACE( "doWritePage3Configuration" );
   auto & r = begin();
   pageSelectIs( 3 );
   writeOp( pageSelectAddr, 3 );
   r.makeWriteOp( ubokAddr( deviceA0, 242 ),
                  qsfpBufBytes( alarmMaskingPage3_ ) );
   writeOp( pageSelectAddr, pageSelectZero() );
   start();
}

// Byte 93 in operation: power override, low power as asked, the high power
// classes as the module needs and the slot allows.
void QsfpPlusCtrlSm::doWriteLpModeEeprom( bool lowPower ) {
   QSFP_SM_TRACE( "doWriteLpModeEeprom" );
   begin();
   bool const class8 = powerClass8Allowed();
   bool const high = highPowerClassEnableRequired( true ) && highPowerClassEnableAllowed( true );
   std::uint8_t pc = powerOverride;
   if ( lowPower ) pc |= 0x02;
   if ( high ) pc |= highPowerClassEnable;
   if ( class8 ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

void QsfpPlusCtrlSm::doEnableHigherPowerClass() {
   QSFP_SM_TRACE( "doEnableHigherPowerClass" );
   begin();
   std::uint8_t pc = powerOverride | highPowerClassEnable;
   if ( powerClass8Allowed() ) pc |= powerClass8Enable;
   writeOp( 93, pc );
   start();
}

// ---------------------------------------------------------------- power class
double QsfpPlusCtrlSm::modulePowerW( bool fromStatus ) const {
   if ( fromStatus ) return h_.xcvrStatus->maxPowerW();
   // From the first read: byte 129 and, for class 8, byte 107.
   std::uint8_t ext = bufByte( firstReadBuf_, 0 );
   if ( ext & 0x20 ) return bufByte( powerClass8Buf_, 0 ) / 10.0;
   if ( ext & 0x03 ) return classPower[ 4 + ( ext & 0x03 ) ];
   return classPower[ 1 + ( ext >> 6 ) ];
}

// The slot's power budget, the one every power decision of the controller
// uses: the maximum the slot's configuration states (0: none stated).
double QsfpPlusCtrlSm::maxPowerW() const {
   return h_.config ? h_.config->maxPowerMilliwatts() / 1000.0 : 0.0;
}

// The 100G DWDM2 module is accepted without a budget in a slot that states
// none: from the published contents once read, from the first read's
// extended compliance code (byte 192, SFF-8024 0x1A) before.
bool QsfpPlusCtrlSm::powerExempt( bool fromStatus ) const {
   if ( fromStatus ) return h_.xcvrStatus->mediaTypeCode() == Xcvr::qsfpMediaType100gDwdm2;
   return bufByte( firstReadBuf_, 3 ) == 0x1A;
}

bool QsfpPlusCtrlSm::modulePowerValid( double power, double maxPower, bool exempt ) {
   if ( maxPower == 0.0 ) return power <= defaultMaxPowerW + 1e-9 || exempt;
   return power <= maxPower + 1e-9;
}

bool QsfpPlusCtrlSm::modulePowerIgnore() const {
   auto const * cli = xcvrConfigCli();
   return cli && cli->modulePowerIgnore();
}

// The budget decision from the first read, without lifting error-disables
// or logging the override: the power check at the ID EEPROM read does that.
bool QsfpPlusCtrlSm::highPowerClassEnableAllowedQuiet() const {
   return modulePowerIgnore() || modulePowerValid( modulePowerW( false ), maxPowerW(), powerExempt( false ) );
}

bool QsfpPlusCtrlSm::highPowerClassEnableRequired( bool fromStatus ) const {
   return modulePowerW( fromStatus ) > class4PowerW + 1e-9;
}

// With the budget ignored from the command line a module too big for the
// slot is let in: its interfaces lose their power error-disable, and the
// override is logged unless the module already runs with nothing to lift.
bool QsfpPlusCtrlSm::highPowerClassEnableAllowed( bool fromStatus ) {
   double const maxPower = maxPowerW();
   double const power = modulePowerW( fromStatus );
   bool const allowed = modulePowerValid( power, maxPower, powerExempt( fromStatus ) );
   if ( allowed || !modulePowerIgnore() ) return allowed;
   bool deleted = false;
   if ( h_.xcvrPowerUnsupportedCause ) {
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            h_.xcvrPowerUnsupportedCause->intfStatusDel( intf );
            deleted = true;
         }
      }
   }
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent || deleted ) {
      auto const v = h_.xcvrStatus->vendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_POWER_IGNORED, name(), cleaned( v.vendorName ), cleaned( v.vendorPn ),
                cleaned( v.vendorRev ), cleaned( v.vendorSn ), maxPower, power );
   }
   return true;
}

// The bytes of the last first read (129, 131, 142, 192 and the spare).
std::string QsfpPlusCtrlSm::firstReadBytes() const {
   if ( !firstReadBuf_ ) return {};
   auto const & b = firstReadBuf_->data();
   return std::string( b.begin(), b.end() );
}

// Class 8 is decided on the first read whoever asks. The register copy is
// taken here when no initial write made it (a flat-memory module, a module
// taken over warm); the decision reads the first read itself, which every
// readiness read renews.
bool QsfpPlusCtrlSm::powerClass8Allowed() {
   if ( firstReadReg().empty() ) firstReadRegIs( firstReadBytes() );
   std::uint8_t ext = bufByte( firstReadBuf_, 0 );
   if ( !( ext & 0x20 ) ) return false;
   if ( modulePowerIgnore() ) return true;
   return modulePowerValid( modulePowerW( false ), maxPowerW(), false );
}

void QsfpPlusCtrlSm::doLogErrdisablePowerClassUnsupported() {
   double max = maxPowerW() == 0.0 ? defaultMaxPowerW : maxPowerW();
   auto const v = h_.xcvrStatus->vendorInfo();
   // Each interface of the module is error-disabled for the cause.
   if ( h_.xcvrPowerUnsupportedCause ) {
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( !h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            h_.xcvrPowerUnsupportedCause->intfStatusIs( intf, now() );
         }
      }
   }
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ), max,
             modulePowerW( true ) );
}

// ---------------------------------------------------------------- completion
void QsfpPlusCtrlSm::handleSmbusRequest() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleSmbusRequest" );
   auto status = h_.smbusRequest->status();
   VTRACE( tr, 9, "{} Smbus status:{}", name(), unsigned( status ) );
   if ( ctrlState() == S::doWriteEnableExtension ) {
      // The completion is handled in the parked state once the module has
      // settled (a failure at once).
      if ( status == Hardware::UbokRequest::statusFailure || status == Hardware::UbokRequest::statusSuccess ) {
         qsfpTxDisableExtensionStart( status );
      }
      return;
   }
   // Behind an adapter the request is the SFP controller's.
   if ( ctrlState() == S::sfpMode ) return;
   if ( status == Hardware::UbokRequest::statusFailure ) {
      handleSmbusFailure();
      return;
   }
   if ( status != Hardware::UbokRequest::statusSuccess ) return;
   smbusConsecFailCountIs( 0 );
   switch ( ctrlState() ) {
    case S::firstRead:
    case S::reFirstRead: completeReadiness( false ); break;
    case S::checkXcvrReady:
    case S::reCheckXcvrReady: completeReadiness( true ); break;
    case S::writingInitialState: doChangeState( S::warmupToo ); break;
    case S::checkingSwizzlerType:
      // Read while the module had already left reset (the level seen was
      // an edge from before): read again once the reset holds.
      if ( !h_.status->resetStatus() ) {
         VTRACE( tr, 1, "{} adapter type read out of reset; read again in reset", name() );
         break;
      }
      qsfpBufFill( *swizzlerTypeDataIs( 4 ), opData( ops_.byte ) );
      VTRACE( tr, 1, "Deasserting reset before starting swizzler sm on interface {}", name() );
      h_.configRt->resetIs( false );
      break;
    case S::readingTxDisable: {
      bool const read = !opData( ops_.byte ).empty();
      if ( read ) readInto( *eepromByte_, ops_.byte );
      std::uint8_t map = read ? eepromByte_->at( 0 ) : 0x0F;
      VTRACE( tr, 7, "{} recovered laneMap 0x{:02x}", name(), map );
      configuredLaneMapIs( map );
      // A module the slot cannot power gets none of its transmitters on
      // before the power check at its ID EEPROM read refuses it: taken over
      // in its first bring-up it still holds its own map (all on), which
      // the take-over would otherwise write back.
      if ( highPowerClassEnableRequired( false ) && !highPowerClassEnableAllowedQuiet() ) {
         VTRACE( tr, 7, "{} power class not allowed: all transmitters kept off", name() );
         map = 0x0F;
      }
      laneEnabledMapIs( map );
      bool present = h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrPresent;
      doChangeState( present ? S::writingEnabledConfig : S::writingPortDisable );
      doWriteEnablePorts();
      break;
    }
    case S::writingPortDisable:
      doChangeState( S::writingConfiguration );
      doWriteConfiguration();
      break;
    case S::writingEnabledConfig:
      doChangeState( S::reReadingWritableEeprom );
      doReadIdEeprom();
      break;
    case S::writingConfiguration:
      if ( flatMem() ) {
         doChangeState( S::readingWritableEeprom );
         doReadIdEeprom();
      } else {
         doChangeState( S::writingPage3Configuration );
         doWritePage3Configuration();
      }
      break;
    case S::writingPage3Configuration:
      doChangeState( S::readingWritableEeprom );
      doReadIdEeprom();
      break;
    case S::readingEeprom:
    case S::reReadingEeprom:
    case S::readingWritableEeprom:
    case S::reReadingWritableEeprom: completeIdEeprom(); break;
    case S::enableHighPowerClasses: bringUpDecision( true ); break;
    case S::readingEepromPage00hLower:
    case S::readingEepromPage03hUpper:
    case S::readingEepromPage20hUpperPartially: completeDumpPage(); break;
    case S::readingEepromPage02hUpper:
      readInto( *eepromPage_, ops_.page );
      VTRACE( tr, 7, "{} Qsfp page 2 upper:size={} data={:02x}", name(), eepromPage_->size(),
              fmt::join( eepromPage_->data(), " " ) );
      h_.xcvrStatus->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage02 ),
                                         eepromPage_->data() );
      doUpdateAltDomThresholdData();
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      break;
    case S::writing100gOpticCdrCtrl:
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      break;
    case S::writingRateSelectAndCdrControl:
      doUpdateCurRateSelectSpeed();
      doEnablePortsAtBringUp();
      break;
    case S::readingDomThresholds:
    case S::readingDomThresholdsWritable: {
      readInto( *domThresholdData_, ops_.page );
      scratch_.assign( domThresholdData_->data().begin(), domThresholdData_->data().end() );
      scratch_.resize( 128, 0 );
      h_.xcvrStatus->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage03 ),
                                         scratch_ );
      if ( defaultTuningReadWanted() ) doProcessDomDefaultTuningValues();
      doProcessDomThresholdData();
      bool const writable = ctrlState() == S::readingDomThresholdsWritable;
      if ( h_.xcvrStatus->isEnhancedDomSupported() ) {
         // The next read is started before the state that awaits it.
         doReadEnhancedDomThresholds();
         doChangeState( writable ? S::readingEnhDomThresholdsWritable : S::readingEnhDomThresholds );
      } else {
         doEndDomThresholds( writable );
      }
      break;
    }
    case S::readingEnhDomThresholds:
    case S::readingEnhDomThresholdsWritable: {
      readInto( *enhancedDomThresholdData_, ops_.page );
      h_.xcvrStatus->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage21 ),
                                         enhancedDomThresholdData_->data() );
      bool const writable = ctrlState() == S::readingEnhDomThresholdsWritable;
      doReadEnhancedDomParamConfig();
      doChangeState( writable ? S::readingEnhDomParamConfigWritable : S::readingEnhDomParamConfig );
      break;
    }
    case S::readingEnhDomParamConfig:
    case S::readingEnhDomParamConfigWritable: {
      readInto( *enhancedDomParamConfigData_, ops_.enhancedDomParamConfig );
      doProcessEnhancedDomThresholdData();
      doProcessEnhancedDomParamConfigData();
      doInitializePerformanceMonitoring( true, true );
      doUpdateEnhancedDomMapping();
      doEndDomThresholds( ctrlState() == S::readingEnhDomParamConfigWritable );
      break;
    }
    case S::writingPortEnable: doChangeState( S::operating ); break;
    case S::operatingReadFaultStatus:
    case S::operatingPollStatus: completeStatusPoll(); break;
    case S::operatingClearStatus:
      // Only the latched flags were cleared; nothing of this read is kept.
      doChangeState( S::operatingPollStatusDelay );
      break;
    case S::operatingWriteRateSelectAndCdrControl:
      doUpdateCurRateSelectSpeed();
      doChangeState( S::operating );
      doProcessOutstandingEvents();
      break;
    case S::operatingWriteTuningValue:
    case S::operatingWriteControl:
    case S::operatingWriteLpModeEeprom:
      doChangeState( S::operating );
      doProcessOutstandingEvents();
      break;
    case S::monitoring:
    case S::operating:
      VANTREL_ASSERT( false, "no transaction is started in monitoring or operating" );
      break;
    default: break;
   }
}

// The readiness read: identifier, data-not-ready, init complete, power class.
void QsfpPlusCtrlSm::completeReadiness( bool checkOnly ) {
   readInto( *moduleInfo_, ops_.moduleInfo );
   readInto( *enhancedOptions_, ops_.enhancedOptions );
   readInto( *powerClass8Buf_, ops_.power107 );
   // Bytes 129, 131, 142 and 192 at positions 0 to 3; position 4 stays zero.
   auto & first = scratch_;
   first.assign( firstReadBuf_->size(), 0 );
   auto put = [ this, &first ]( std::size_t pos, std::size_t op ) {
      auto const & ops = h_.smbusRequest->ops();
      if ( op < ops.size() && !ops[ op ].data.empty() ) first[ pos ] = ops[ op ].data[ 0 ];
   };
   put( 0, ops_.ext129 );
   put( 1, ops_.comp131 );
   put( 2, ops_.len142 );
   put( 3, ops_.ext192 );
   firstReadBuf_->dataIs( 0, first );
   Xcvr::Sff8436ModuleInfoContents info( moduleInfo_->data() );
   Xcvr::Sff8436EnhancedOptions eo( enhancedOptions_->at( 0 ) );
   auto & st = *h_.xcvrStatus;
   bool present = keptPresent();

   if ( !checkOnly ) {
      VTRACE( tr, 7, "{} firstRead identifier = 0x{:02x}", name(), info.identifier0() );
      bool alreadyUp = !h_.configRt->lpMode() && ( present || relluReloadUnderway() );
      if ( !alreadyUp && Xcvr::isSff8436Identifier( info.identifier0() ) ) {
         if ( info.initComplete() ) {
            VTRACE( tr, 7, "{} initComplete seen in firstRead", name() );
            st.initCompleteIs( true );
         }
         st.idEeprom8636RevisionIs( info.revision() );
         if ( !info.flatMem() ) {
            doChangeState( S::writingInitialState );
            return;
         }
      }
   }

   // The contents as completed by the first read's power class 8 byte.
   st.idEepromPowerClass8Is( bufByte( powerClass8Buf_, 0 ) );
   VTRACE( tr, 7, "{} identifier = 0x{:02x} intStatus = 0x{:02x}", name(), info.identifier0(),
           info.statusByte() );

   if ( Xcvr::isSfpIdentifier( info.identifier0() ) ) {
      // An SFP behind a QSFP-to-SFP adapter: its own controller takes over
      // once the adapter type is read with the module held in reset.
      if ( ( present || relluReloadUnderway() ) && adapterKindKnown() ) {
         doStartSwizzlerSm();
         return;
      }
      doChangeState( S::checkingSwizzlerType );
      if ( h_.status->resetStatus() ) {
         VTRACE( tr, 0, "Xcvr was not expected to be in reset on {}", name() );
         doReadSwizzlerType();
      } else {
         VTRACE( tr, 1, "Asserting reset to identify QSA on interface {}", name() );
         h_.configRt->resetIs( true );
      }
      return;
   }
   if ( !Xcvr::isSff8436Identifier( info.identifier0() ) ) {
      doChangeState( S::faulty );
      return;
   }
   // A module not behind an adapter where one was: the SFP published behind
   // it is gone (the status an earlier controller left counts too, as after
   // an ordinary restart over a swap), and the module is brought up anew.
   if ( st.adapterPresent() || st.sfpStatus() ) {
      doChangeState( S::coolingOff );
      return;
   }
   if ( info.initComplete() ) {
      VTRACE( tr, 7, "{} initComplete seen", name() );
      st.initCompleteIs( true );
   }
   if ( info.dataNotReady() ) {
      dataNotReadyCountIs( static_cast< std::uint8_t >( dataNotReadyCount() + 1 ) );
      if ( dataNotReadyCount() < maxConsecutiveDataNotReadyCount() ) {
         VTRACE( tr, 0, "{} Qsfp not ready after timeout or interrupt.", name() );
         doResetQsfp( QsfpResetReason::smbusFailure );
         return;
      }
      faultCountIs( 0 );
   }
   if ( eo.initCompleteImplemented() && !st.initComplete() ) {
      VTRACE( tr, 7, "{} initComplete: {}, warmupCount: {}", name(), st.initComplete(),
              unsigned( warmupCount() ) );
      if ( warmupCount() < maxWarmupCount() ) {
         warmupCountIs( static_cast< std::uint8_t >( warmupCount() + 1 ) );
         doChangeState( S::warmupToo );
         return;
      }
      VTRACE( tr, 0, "{} Qsfp not ready after long warmup but has been assumed ready.", name() );
   }
   flatMemIs( info.flatMem() );
   warmupCountIs( 0 );
   st.idEeprom8636RevisionIs( info.revision() );
   VTRACE( tr, 7, "{} flatMem {} revision {}", name(), flatMem(), unsigned( info.revision() ) );
   if ( warmBoot() ) {
      doChangeState( S::readingTxDisable );
      doReadEnablePorts();
      return;
   }
   laneEnabledMapIs( 0x0F );
   doChangeState( S::writingPortDisable );
   doWriteEnablePorts();
}

// The ID EEPROM read: publish upper page 00h, check its checksums, go on.
void QsfpPlusCtrlSm::completeIdEeprom() {
   auto & st = *h_.xcvrStatus;
   S const s = ctrlState();
   bool const reread = s == S::reReadingEeprom || s == S::reReadingWritableEeprom;
   // A module taken over is checked against the kept status at its first
   // read, on the warm road or, after a reset there, on the cold one: a
   // module swapped in while the agent was down is a new insertion and does
   // not take over the counters of the one it replaced.
   bool const checkIdentity = reread || takeOverUnverified_;
   takeOverUnverified_ = false;
   // The transceiver state as published before this read: a module never
   // published present is not enabled.
   bool const wasEnabled = st.xcvrState().state != 0;
   Xcvr::Sff8436PageId const up = Xcvr::Sff8436PageId::upperPage00;
   if ( checkIdentity && !relluReloadUnderway() ) {
      rememberedChecksum_ = st.sff8436IdEepromContents().baseChecksum( up );
      rememberedVendor_ = st.vendorInfo();
   }
   readInto( *eepromPage_, ops_.page );
   st.idEepromContentsIs( static_cast< std::uint8_t >( up ), eepromPage_->data() );
   qsfpBufFill( *rateSelect_, opData( ops_.rateSelect ) );
   qsfpBufFill( *cdrControl_, opData( ops_.cdrControl ) );
   qsfpBufFill( *cableConfiguration_, opData( ops_.cableConfiguration ) );
   doUpdateCurRateSelectSpeed();
   doUpdateCableConfiguration();
   VTRACE( tr, 7, "{} Qsfp page 0 upper:size={}", name(), eepromPage_->size() );
   Xcvr::Sff8436EnhancedOptions eo( enhancedOptions_->at( 0 ) );
   if ( eo.initCompleteImplemented() && !st.initComplete() ) {
      st.initCompleteIs( true );
      VTRACE( tr, 0, "Xcvr {} is assumed initComplete.", name() );
      logWithVendor( QsfpLog::TRANSCEIVER_INIT_COMPLETE_TIMEOUT );
   }
   if ( Xcvr::Sff8436ModuleInfoContents( moduleInfo_->data() ).dataNotReady() ) {
      logWithVendor( QsfpLog::TRANSCEIVER_DATA_NOT_READY_TIMEOUT );
   }
   auto valid = st.idEepromChecksumValid( static_cast< std::uint8_t >( up ) );
   bool ok = ( valid && *valid ) || ( h_.xgc && h_.xgc->overrideBadChecksum() );
   if ( ok ) {
      if ( checkIdentity && !relluReloadUnderway() ) {
         auto const & c = st.sff8436IdEepromContents();
         if ( c.baseChecksum( up ) != rememberedChecksum_ || !( st.vendorInfo() == rememberedVendor_ ) ) {
            handleModAbs();
            return;
         }
      }
      if ( !reread ) doUpdateLodestoreStatus();
   } else {
      badEepromChecksumEventsIs( badEepromChecksumEvents() + 1 );
      lastBadEepromChecksumEventIs( now() );
      st.badEepromChecksumEventsIs( badEepromChecksumEvents() );
      st.lastBadEepromChecksumEventIs( lastBadEepromChecksumEvent() );
      auto const & c = st.sff8436IdEepromContents();
      VTRACE( tr, 0, "Xcvr {} has bad checksum on upper page 0.", name() );
      VTRACE( tr, 7, "{} base:{} cBase:{} ext:{} cExt:{}", name(), unsigned( c.baseChecksum( up ) ),
              unsigned( c.baseChecksumCalculated( up ) ), unsigned( c.extendedChecksum() ),
              unsigned( c.extendedChecksumCalculated() ) );
      if ( reread || !wasEnabled ) {
         doResetQsfp( QsfpResetReason::checksumError );
         return;
      }
      doUpdateLodestoreStatus();
   }
   VTRACE( tr, 0, "{} reason: {}, enabled: {}", name(), unsigned( st.xcvrState().reason ),
           unsigned( st.xcvrState().state ) );
   if ( st.xcvrState().state == 0 ) {
      bool const readOnly = s == S::readingEeprom || s == S::reReadingEeprom;
      doChangeState( readOnly ? S::disabled : S::disabledWritable );
      return;
   }
   // Taken over after a restart: a module the slot cannot power stays
   // refused, as its bring-up left it, and is written nothing more.
   if ( reread && doRejectForPower() ) return;
   switch ( s ) {
    case S::readingEeprom:
      if ( flatMem() ) {
         doChangeState( S::monitoring );
      } else {
         doChangeState( S::readingDomThresholds );
         doReadDomThresholds();
      }
      break;
    case S::reReadingEeprom:
      handleDisableEnabled();
      doChangeState( S::monitoring );
      break;
    case S::reReadingWritableEeprom:
      handleDisableEnabled();
      doChangeState( S::operating );
      break;
    default: bringUpDecision( false ); break;
   }
}

// After the writable ID EEPROM read, and after the high power classes were
// enabled (fromCdrCheck).
void QsfpPlusCtrlSm::bringUpDecision( bool fromCdrCheck ) {
   if ( modulePowerValid( modulePowerW( true ), maxPowerW(), powerExempt( true ) ) &&
        h_.xcvrPowerUnsupportedCause ) {
      // A module the slot can power no longer holds its interfaces disabled.
      for ( auto const & [ lane, intf ] : ethNameMap() ) {
         if ( h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) {
            VTRACE( tr, 0, "Clearing xcvrPowerUnsupportedCause errdisable cause {}", intf );
            h_.xcvrPowerUnsupportedCause->intfStatusDel( intf );
         }
      }
   }
   if ( !fromCdrCheck && highPowerClassEnableRequired( true ) ) {
      if ( !doRejectForPower() ) doChangeState( S::enableHighPowerClasses );
      return;
   }
   // A line-system module's alternative thresholds are on page 02h.
   if ( !fromCdrCheck && mediaTypeCode() == Xcvr::qsfpMediaTypeLineSystem ) {
      doChangeState( S::readingEepromPage02hUpper );
      return;
   }
   if ( cdrControlCorrectionRequired() && !relluReloadUnderway() ) {
      doChangeState( S::writing100gOpticCdrCtrl );
      return;
   }
   if ( !flatMem() ) {
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      return;
   }
   doConfigureRateSelectAndEnablePorts();
}


// A module whose power class needs the high-power enable the slot does not
// allow: refused, its interfaces error-disabled. False when it may run.
bool QsfpPlusCtrlSm::doRejectForPower() {
   if ( !highPowerClassEnableRequired( true ) || highPowerClassEnableAllowed( true ) ) return false;
   VTRACE( tr, 7, "{} Do not enable high power class", name() );
   doChangeState( S::xcvrRejected );
   doLogErrdisablePowerClassUnsupported();
   return true;
}

// ---------------------------------------------------------------- operation
void QsfpPlusCtrlSm::completeStatusPoll() {
   readInto( *faultCause_, ops_.status );
   doProcessStatus();
   if ( domReadRequested() ) {
      domReadRequestedIs( false );
      readInto( *domData_, ops_.dom );
      doProcessDomData();
      tuning_.collectReads( *h_.smbusRequest );
      processTuningValues( TuningValueKind::current, qsfpBufSpan( tuning_.signalConditioningValues() ), *h_.xcvrStatus );
   }
   if ( enhancedDomSupported() && enhancedDomReadRequested() ) {
      enhancedDomReadRequestedIs( false );
      readInto( *enhancedDomData_, ops_.enhancedDom );
      doProcessEnhancedDomData();
      doUpdatePerformanceMonitoring();
   }
   // Byte 230 is read by every poll of a line-system module, so every poll
   // publishes it, a DOM read in the same poll or not.
   if ( lineSystemModule() ) doUpdateQsfpLsStatus();
   doChangeState( S::operating );
   doProcessOutstandingEvents();
}

// The system-log line of a failed transaction, by the state that issued it:
// "will be reset" where the failure resets the module, none for the port
// disable write (the read-only road follows), a transaction failure line
// everywhere else.
void QsfpPlusCtrlSm::logQsfpSmbusFailure() const {
   auto const s = static_cast< unsigned >( ctrlState() );
   auto in = [ s ]( S a, S b ) { return s >= unsigned( a ) && s <= unsigned( b ); };
   S const st = ctrlState();
   bool resets = st == S::reFirstRead || st == S::reCheckXcvrReady || st == S::readingTxDisable ||
                 in( S::writingConfiguration, S::reReadingWritableEeprom ) ||
                 st == S::enableHighPowerClasses || st == S::readingEepromPage02hUpper ||
                 in( S::readingDomThresholdsWritable, S::writingPortEnable ) ||
                 in( S::operatingWriteTuningValue, S::operatingWriteLpModeEeprom ) ||
                 ( st == S::readingDomThresholds && !h_.xcvrStatus->noMonitoring() );
   if ( st == S::operatingReadFaultStatus || st == S::operatingClearStatus || st == S::operatingPollStatus ) {
      resets = smbusConsecFailCount() + 1u >= maxSmbusConsecFail();
   }
   if ( st == S::writingPortDisable ) return;
   Xcvr::logSmbusFailure( h_.xcvrStatus->vendorInfo(), name(),
                          resets ? QsfpLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES
                                 : QsfpLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE );
}

// A failed transaction: the system-log line first, then the reaction of the
// state that started it. Only failed status polls are counted as SMBus
// failures of the module in service.
void QsfpPlusCtrlSm::handleSmbusFailure() {
   if ( toggleSmbusErrLogsEnabled() && ( !h_.xgc || h_.xgc->smbusFailureLogging() ) ) logQsfpSmbusFailure();
   auto resetFor = [ this ]( char const * what ) {
      VTRACE( tr, 0, "{}{}", what, name() );
      doResetQsfp( QsfpResetReason::smbusFailure );
   };
   switch ( ctrlState() ) {
    case S::firstRead:
      doChangeState( S::reFirstRead );
      doReadXcvrReady();
      break;
    case S::checkXcvrReady:
      doChangeState( S::reCheckXcvrReady );
      doReadXcvrReady();
      break;
    case S::reFirstRead:
    case S::reCheckXcvrReady: resetFor( "Smbus transaction failed on " ); break;
    case S::writingInitialState:
      // The low-power pin is already released and the port disable writes
      // byte 86 again: go on as after a good write, without a reset.
      VTRACE( tr, 0, "Ignoring failed smbus write on {}", name() );
      doChangeState( S::warmupToo );
      break;
    case S::checkingSwizzlerType: doReadSwizzlerType(); break;  // until it succeeds or the module goes
    case S::writingPortDisable:
      doChangeState( S::readingEeprom );
      doReadIdEeprom();
      break;
    case S::writingEnabledConfig:
      doChangeState( S::reReadingEeprom );
      doReadIdEeprom();
      break;
    case S::writing100gOpticCdrCtrl:
      VTRACE( tr, 0, "Smbus transaction to write CDRs failed on {}", name() );
      doChangeState( S::readingDomThresholdsWritable );
      doReadDomThresholds();
      break;
    case S::readingEepromPage00hLower:
    case S::readingEepromPage03hUpper:
    case S::readingEepromPage20hUpperPartially: doFailDumpRead(); break;
    case S::readingDomThresholds:
      if ( h_.xcvrStatus->noMonitoring() ) {
         VTRACE( tr, 0, "Ignoring Smbus transaction failed on {}", name() );
         doChangeState( S::monitoring );
      } else {
         resetFor( "Smbus transaction failed on " );
      }
      break;
    case S::readingTxDisable:
    case S::readingEeprom:
    case S::reReadingEeprom:
    case S::readingWritableEeprom:
    case S::reReadingWritableEeprom:
    case S::enableHighPowerClasses:
    case S::readingEepromPage02hUpper:
    case S::readingDomThresholdsWritable:
    case S::readingEnhDomThresholds:
    case S::readingEnhDomThresholdsWritable:
    case S::readingEnhDomParamConfig:
    case S::readingEnhDomParamConfigWritable: resetFor( "Smbus transaction failed on " ); break;
    case S::writingConfiguration:
    case S::writingPage3Configuration:
    case S::writingRateSelectAndCdrControl:
    case S::writingPortEnable:
    case S::operatingWriteTuningValue:
    case S::operatingWriteControl:
    case S::operatingWriteRateSelectAndCdrControl:
    case S::operatingWriteLpModeEeprom: resetFor( "Smbus write transaction failed on " ); break;
    case S::operatingReadFaultStatus:
    case S::operatingClearStatus:
    case S::operatingPollStatus: handleOperatingSmbusFailure(); break;
    case S::monitoring:
    case S::operating:
      VANTREL_ASSERT( false, "no transaction is started in monitoring or operating" );
      break;
    default: break;
   }
}

// A failed status poll: counted; the fifth in a row resets the module, the
// ones before are retried at the next period.
void QsfpPlusCtrlSm::handleOperatingSmbusFailure() {
   QSFP_SM_TRACE( "handleOperatingSmbusFailure" );
   smbusFailCountIs( smbusFailCount() + 1 );
   lastSmbusFailIs( now() );
   smbusConsecFailCountIs( static_cast< std::uint8_t >( smbusConsecFailCount() + 1 ) );
   if ( smbusConsecFailCount() < maxSmbusConsecFail() ) {
      doChangeState( S::operating );
      return;
   }
   VTRACE( tr, 0, "Maximum consecutive smbus failures ({}) seen on {}. Clearing smbus consecutive fail"
           " counter and resetting the Qsfp.", unsigned( smbusConsecFailCount() ), name() );
   smbusConsecFailCountIs( 0 );
   doResetQsfp( QsfpResetReason::smbusFailure );
}

// ---------------------------------------------------------------- ID EEPROM dump
// The page reads of a dump: lower page 00h (its status and latched flags
// processed as a poll's), then upper page 03h, then page 20h with the
// enhanced-DOM middle already held.
void QsfpPlusCtrlSm::completeDumpPage() {
   auto & st = *h_.xcvrStatus;
   switch ( ctrlState() ) {
    case S::readingEepromPage00hLower:
      readInto( *eepromPage_, ops_.page );
      VTRACE( tr, 7, "{} Qsfp page 0 lower:size={} data={:02x}", name(), eepromPage_->size(),
              fmt::join( eepromPage_->data(), " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::lowerPage00 ),
                             eepromPage_->data() );
      {
         auto const & page = eepromPage_->data();
         faultCause_->dataIs( 0, Pelin::Bytes( page.begin() + 2, page.begin() + 2 + faultCause_->size() ) );
      }
      VTRACE( tr, 7, "{} QSFP+ process faultCause from Page00h: {:02x}", name(),
              fmt::join( faultCause_->data(), " " ) );
      doProcessStatus();
      if ( flatMem() ) {
         doReturnToOperatingOrFaultyState();
      } else {
         doChangeState( S::readingEepromPage03hUpper );
      }
      break;
    case S::readingEepromPage03hUpper:
      readInto( *eepromPage_, ops_.page );
      VTRACE( tr, 7, "{} Qsfp page 3 upper:size={} data={:02x}", name(), eepromPage_->size(),
              fmt::join( eepromPage_->data(), " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage03 ),
                             eepromPage_->data() );
      if ( st.isEnhancedDomSupported() ) {
         doChangeState( S::readingEepromPage20hUpperPartially );
      } else {
         doReturnToOperatingOrFaultyState();
      }
      break;
    case S::readingEepromPage20hUpperPartially: {
      readInto( *eepromPage20hRegion1_, ops_.region1 );
      readInto( *eepromPage20hRegion4_, ops_.region4 );
      Pelin::Bytes page20h;
      page20h.reserve( 128 );
      auto add = [ &page20h ]( Hal::Buf const & b ) {
         page20h.insert( page20h.end(), b.data().begin(), b.data().begin() + b.length() );
      };
      add( *eepromPage20hRegion1_ );
      add( *enhancedDomData_ );
      add( *enhancedDomParamConfigData_ );
      add( *eepromPage20hRegion4_ );
      VANTREL_ASSERT( page20h.size() == 128, "page20h.size() == idEepromSize" );
      VTRACE( tr, 7, "{} Qsfp page 20h upper:size={} data={:02x}", name(), page20h.size(),
              fmt::join( page20h, " " ) );
      st.idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage20 ), page20h );
      doReturnToOperatingOrFaultyState();
      break;
    }
    default: break;
   }
}

// The end of a dump: its time is published, and the controller goes back
// to faulty (without the entry actions) when it was asked there.
void QsfpPlusCtrlSm::doReturnToOperatingOrFaultyState() {
   QSFP_SM_TRACE( "doReturnToOperatingOrFaultyState" );
   Vyr::Seconds const t = now();
   h_.xcvrStatus->idEepromDumpTimestampIs( t );
   h_.xcvrStatus->lastValidTimeIs( t );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      VTRACE( tr, 2, "{} directly changing Qsfp state from: {} ==> {}", name(), toString( ctrlState() ),
              toString( S::faulty ) );
      dumpRequestedFromFaultyIs( false );
      ctrlStateIs( S::faulty );
      return;
   }
   doChangeState( flatMem() ? S::monitoring : S::operating );
}

// A failed dump read ends the dump with what was read; the requester sees
// it end by its time.
void QsfpPlusCtrlSm::doFailDumpRead() {
   VTRACE( tr, 9, "{} Smbus transaction failed while reading for EEPROM dump.", name() );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      VTRACE( tr, 9, "Failed smbus dump request while in faulty state on {}. Directly returning to faulty_ from {}",
              name(), toString( ctrlState() ) );
      ctrlStateIs( S::faulty );
   } else {
      doChangeState( flatMem() ? S::monitoring : S::operating );
   }
   dumpRequestedFromFaultyIs( false );
   h_.xcvrStatus->idEepromDumpTimestampIs( now() );
}

// ---------------------------------------------------------------- presence
void QsfpPlusCtrlSm::handleHwModulePresentChanged() {
   if ( forcedRemoved() ) {
      VTRACE( tr, 7, "{} ignore hw module presence change (virtual removed is set) ", name() );
      return;
   }
   VTRACE( tr, 7, "{} hw module presence change - call handleModAbs() ", name() );
   handleModAbs();
}

void QsfpPlusCtrlSm::handleModAbs() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleModAbs" );
   // Every presence reaction outside the warm take-over ends what ran of an
   // adapter in the slot.
   if ( ctrlState() != S::alreadyWarm ) {
      qsfpToSfpSwizzlerDel();
      sfpSwizzleRemovalPendingIs( true );
   }
   bool const was = hwPresence();
   hwPresenceIs( h_.status->modulePresent() && !forcedRemoved() );
   // One count per change of presence (a call that finds the presence as it
   // was, such as the presence handling after a cool-off, counts nothing).
   if ( ctrlState() != S::alreadyWarm && was != hwPresence() ) {
      presenceCountIs( presenceCount() + 1 );
      lastPresenceChangeIs( now() );
   }
   // The masks of the last operating period belong to the module that left:
   // the next one starts from the initial masks.
   if ( was && !hwPresence() ) doInitAlarmMasking();
   VTRACE( tr, 1, "{}: update module hw presence to  {}", name(), hwPresence() );
   switch ( ctrlState() ) {
    case S::init:
    case S::coolingOff:
    case S::diags: break;
    case S::notPresent:
      if ( !hwPresence() ) {
         // An SFP an earlier controller left published behind an adapter is
         // gone with the module.
         if ( h_.xcvrStatus->sfpStatus() ) doSwizzlerStatusCleanup();
         break;
      }
      doChangeState( S::newModuleResetDelay );
      if ( h_.status->resetStatus() ) armClock( resetTimeout() );
      h_.configRt->resetIs( true );
      h_.configRt->lpModeIs( true );
      break;
    case S::alreadyWarm:
      if ( hwPresence() ) {
         doChangeState( S::checkXcvrReady );
         doReadXcvrReady();
      } else {
         doChangeState( S::coolingOff );
      }
      break;
    default:
      if ( ctrlState() == S::doWriteEnableExtension ) qsfpTxDisableExtensionReset();
      doChangeState( S::coolingOff );
      break;
   }
   doUpdateLodestoreStatus();
   if ( sfpSwizzleRemovalPending() ) {
      auto & st = *h_.xcvrStatus;
      st.swizzledIs( false );
      st.qsa28Is( false );
      st.adapterPresentIs( false );
      sfpSwizzleRemovalPendingIs( false );
   }
}

// Thresholds of the next module are taken as never read once the slot is
// published empty.
void QsfpPlusCtrlSm::handleXcvrPresence() {
   if ( !initialized() ) return;
   if ( h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrNotPresent ) {
      h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( 0.0 );
   }
}

// Diagnostics mode parks the controller (unless an adapter runs the slot);
// its end brings the module up again as a new insertion.
void QsfpPlusCtrlSm::handleOperationalMode() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleOperationalMode" );
   auto const mode = h_.configRt->operationalMode();
   if ( mode == 1 ) {
      if ( h_.xcvrStatus->adapterPresent() ) return;
      doChangeState( S::diags );
      doUpdateLodestoreStatus();
   } else if ( mode == 0 && ctrlState() == S::diags ) {
      doChangeState( S::notPresent );
      handleDisableEnabled();
      handleModAbs();
   }
}

// What the status says of the module after a state change: the event
// statistics always; present once it was identified with a QSFP identifier
// (ID EEPROM read and after), not present while no module is in service.
void QsfpPlusCtrlSm::doUpdateLodestoreStatus() {
   if ( !initialized() ) return;
   doUpdateEventStats();
   S const s = ctrlState();
   bool published = true;
   switch ( s ) {
    case S::readingEeprom:
    case S::reReadingEeprom:
    case S::readingWritableEeprom:
    case S::reReadingWritableEeprom:
    case S::monitoring:
    case S::operating: doUpdateXcvrStatusPresence( true ); break;
    case S::notPresent:
    case S::newModuleResetDelay:
    case S::coolingOff:
    case S::diags: doUpdateXcvrStatusPresence( false ); break;
    default: published = false; break;
   }
   h_.xcvrStatus->xcvrStateIs( Xcvr::qsfpXcvrState( h_.xcvrStatus ) );
   if ( !published ) return;
   h_.xcvrStatus->generationIdInc( 1 );
   VTRACE( tr, 5, "doUpdateLodestoreStatus {} {} {}", name(), toString( s ),
           toString( h_.xcvrStatus->presence() ) );
}

void QsfpPlusCtrlSm::doUpdateXcvrStatusPresence( bool present ) {
   auto & st = *h_.xcvrStatus;
   auto want = present ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   if ( st.presence() == want ) return;
   VTRACE( tr, 1, "Updating- xcvr {}present for {}", present ? "" : "not ", name() );
   st.presenceIs( want );
   st.presenceChangesIs( st.presenceChanges() + 1 );
   st.lastPresenceChangeIs( now() );
   if ( !present ) {
      VTRACE( tr, 5, "doClearXcvrStatus {}", st.name() );
      st.idEepromContentsIs( 0, {} );
      st.idEepromContentsIs( 1, {} );
   }
   doUpdateEthIntfStatus( present );
}

// Everything of the module that ran: the request in flight abandoned, the
// flags zeroed (a lane's loss of signal or fault still set ends as an
// event), fresh statistics entities, the rate select forgotten, the
// identification memory cleared once the module is gone.
void QsfpPlusCtrlSm::doCleanup( bool renewStats ) {
   QSFP_SM_TRACE( "doCleanup" );
   auto & st = *h_.xcvrStatus;
   // The statistics entities may be replaced below: the next pass feeds
   // them whole.
   eventStatsInputs_.valid = false;
   st.initCompleteIs( false );
   doAbandonRequest();
   st.domNonzeroTxPowerIs( false );
   std::uint32_t const lanes = st.maxChannels();
   Vyr::Seconds const t = now();
   eventCountersChanged();
   for ( std::uint32_t l = 0; l < lanes && l < 8; ++l ) {
      auto const lane = static_cast< std::uint8_t >( l );
      if ( rxLos() & ( 1u << l ) ) {
         rxLosEventsIs( l, rxLosEvents( l ).value_or( 0 ) + 1 );
         lastRxLosEventIs( lane, t );
      }
      rxLosEventsSinceInsertionIs( lane, 0 );
      if ( txFault() & ( 1u << l ) ) {
         txFaultEventsIs( lane, txFaultEvents( lane ).value_or( 0 ) + 1 );
         lastTxFaultEventIs( lane, t );
      }
      txFaultEventsSinceInsertionIs( lane, 0 );
   }
   for ( auto flag : { &QsfpPlusCtrlSm::rxLosIs, &QsfpPlusCtrlSm::txFaultIs, &QsfpPlusCtrlSm::rxPowerHiAlarmIs,
                         &QsfpPlusCtrlSm::txPowerHiAlarmIs, &QsfpPlusCtrlSm::rxPowerLoAlarmIs,
                         &QsfpPlusCtrlSm::txPowerLoAlarmIs, &QsfpPlusCtrlSm::rxPowerHiWarnIs,
                         &QsfpPlusCtrlSm::txPowerHiWarnIs, &QsfpPlusCtrlSm::rxPowerLoWarnIs,
                         &QsfpPlusCtrlSm::txPowerLoWarnIs, &QsfpPlusCtrlSm::txBiasHiAlarmIs,
                         &QsfpPlusCtrlSm::txBiasLoAlarmIs, &QsfpPlusCtrlSm::txBiasHiWarnIs,
                         &QsfpPlusCtrlSm::txBiasLoWarnIs, &QsfpPlusCtrlSm::txAdaptiveInputEqFaultIs,
                         &QsfpPlusCtrlSm::rxCdrLolIs, &QsfpPlusCtrlSm::txCdrLolIs, &QsfpPlusCtrlSm::txLosIs } ) {
      ( this->*flag )( 0 );
   }
   domReadRequestedIs( false );
   enhancedDomReadRequestedIs( false );
   for ( std::uint32_t l = 0; renewStats && l < lanes && l < 256; ++l ) {
      auto const lane = static_cast< Xcvr::LaneId >( l );
      st.laneStatsEntDel( lane );
      st.laneStatsEntIs( lane, Vyr::make< Xcvr::LaneEventStatsEnt >( std::to_string( lane ) ) );
   }
   if ( renewStats ) st.xcvrStatsEntIs( Vyr::make< Xcvr::XcvrStatsEnt >( st.name() ) );
   curRateSelectSpeed_ = 0;
   if ( rateSelect_ ) qsfpBufEmpty( *rateSelect_ );
   if ( cdrControl_ ) qsfpBufEmpty( *cdrControl_ );
   if ( renewStats ) {
      doSwizzlerStatusCleanup();
   } else {
      // At teardown the adapter manager and its SFP controller go, but the
      // nested SFP status and configuration stay the slot's status in use,
      // as the statistics do: a successor taking the slot over after a
      // restart finds the SFP as it was published and takes it over from
      // there (an empty slot or another module then removes them).
      qsfpToSfpSwizzlerDel();
   }
   // What the enhanced DOM of the module published (values, index,
   // performance periods) is the module's: a new module starts without it.
   st.clearEnhancedDom();
   if ( !hwPresence() ) st.clearIdEepromContents();
   st.idEepromDumpTimestampIs( 0.0 );
   sfpSwizzleRemovalPendingIs( true );
   if ( renewStats ) {
      tuning_.clearTuningParams( st );
   } else {
      // At teardown the module's tuning defaults stay published with it, as
      // read once at its insertion: a successor taking the module over
      // after a restart does not read them again (the module's registers
      // then hold the values in force, not its defaults), and its tuning
      // rewrite on the first pass in operation needs them. A successor
      // that finds the slot empty or another module clears them.
      tuning_.forgetWrites();
   }
   disarmClock();
}

// The interfaces' PHY sequence-status callbacks this controller registered
// are withdrawn (those of a CMIS cage's adapter stay with the cage).
void QsfpPlusCtrlSm::doPrepareToDie() {
   QSFP_SM_TRACE( "doPrepareToDie" );
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir ) return;
   for ( auto const & [ lane, intfName ] : ethNameMap() ) {
      Quilo::IntfId const id( intfName );
      if ( !intfStatusReactor( id ) ) continue;
      auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
      if ( held && held->parentReactor() == this ) doCleanupXcvrEpssCb( dir, id );
      else if ( held && held->adapterReactor() == this ) held->adapterReactorIs( nullptr );
   }
}

// ---------------------------------------------------------------- signal tuning
TuningSources QsfpPlusCtrlSm::tuningSources() const { return { Vyr::Ptr< Xcvr::XcvrConfigCli const >( xcvrConfigCli() ), h_.xcvrConfig, h_.xcvrStatus }; }

// The module defaults are read once per insertion, of a QSFP28 optical module.
bool QsfpPlusCtrlSm::defaultTuningReadWanted() const {
   auto const & id = h_.xcvrStatus->sff8436IdEepromContents();
   return !h_.xcvrStatus->defaultTuningValuesRead() && id.identifier() == 0x11 && Xcvr::isOpticalModule( id );
}

void QsfpPlusCtrlSm::doProcessDomDefaultTuningValues() {
   VTRACE( tr, 9, "Processing module default tuning value of {}", name() );
   auto & st = *h_.xcvrStatus;
   tuning_.collectReads( *h_.smbusRequest );
   processTuningValues( TuningValueKind::moduleDefault, qsfpBufSpan( tuning_.signalConditioningValues() ), st );
   auto const & id = st.sff8436IdEepromContents();
   Xcvr::TuningParamCapabilities caps;
   caps.rxAmplitudeSupported = Xcvr::rxOutputAmplitudeSupported( id );
   caps.rxPreEmphasisSupported = Xcvr::rxOutputEmphasisSupported( id );
   caps.txInputEqualizationSupported = Xcvr::txInputEqualizationFixedSupported( id );
   st.xcvrTuningParamCapabilitiesIs( caps );
   doMaybeUpdateTuningExceptions();
   st.defaultTuningValuesReadIs( true );
}

void QsfpPlusCtrlSm::doWriteTuningValues() {
   begin();
   tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), false, pageSelectZero() );
   start();
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatus() const {
   return vyrTuningExceptionStatus_ ? vyrTuningExceptionStatus_->status() : nullptr;
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatusIs() {
   if ( vyrTuningExceptionStatus_ ) return vyrTuningExceptionStatus_->status();
   auto s = Vyr::make< Xcvr::TuningExceptionStatus >( name() );
   s->hasNotificationActiveIs( true );
   vyrTuningExceptionStatus_ = std::make_unique< VyrTuningExceptionStatus >( s, this );
   doMaybeUpdateTuningExceptions();
   tuning_.pendingTuningExceptionUpdateIs( true );
   return s;
}

Vyr::Ptr< XcvrTuningExceptionSm > QsfpPlusCtrlSm::xcvrTuningExceptionSmIs() {
   if ( xcvrTuningExceptionSm_ ) return xcvrTuningExceptionSm_;
   xcvrTuningExceptionSm_ = XcvrTuningExceptionSm::XcvrTuningExceptionSmIs(
      h_.sliceModelName, h_.xcvrSlotType, h_.tuningExceptionData, h_.xcvrStatus, tuningExceptionStatus() );
   return xcvrTuningExceptionSm_;
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatusDel() {
   if ( !vyrTuningExceptionStatus_ ) return nullptr;
   auto s = vyrTuningExceptionStatus_->status();
   vyrTuningExceptionStatus_->isZombieIs( true );
   vyrTuningExceptionStatus_->ownerIs( nullptr );
   vyrTuningExceptionStatus_.reset();
   return s;
}

Vyr::Ptr< XcvrTuningExceptionSm > QsfpPlusCtrlSm::xcvrTuningExceptionSmDel() {
   auto m = std::exchange( xcvrTuningExceptionSm_, nullptr );
   if ( m ) m->hasNotificationActiveIs( false );
   return m;
}

void QsfpPlusCtrlSm::handleTuningExceptionsChange() {
   doMaybeUpdateTuningExceptions();
   tuning_.pendingTuningExceptionUpdateIs( true );
}

// The matched rule's values go to all four lanes (no opinion when none
// matched). Without tuning exceptions one rule stays built in: the maker's
// 100G CWDM4 modules keep their own TX input equalization.
void QsfpPlusCtrlSm::doMaybeUpdateTuningExceptions() {
   auto & st = *h_.xcvrStatus;
   if ( qsfpTuningExceptionToggle() ) {
      auto status = tuningExceptionStatus();
      if ( !status ) return;
      auto const p = status->laneTuningParameter();
      if ( status->valid() ) {
         VTRACE( tr, 7, "{} matched with a tuning exception entry with tuning values {}", name(),
                 tuningText( p ) );
      }
      for ( Xcvr::LaneId l = 0; l < 4; ++l ) {
         st.txInputEqualizationExceptionIs( l, p.txInputEqualization );
         st.rxOutputPreEmphasisExceptionIs( l, p.rxOutputPreEmphasis );
         st.rxOutputAmplitudeExceptionIs( l, p.rxOutputAmplitude );
      }
   } else if ( isQsfp100gKvrCwdm4( st ) ) {
      for ( Xcvr::LaneId l = 0; l < 4; ++l ) st.txInputEqualizationExceptionIs( l, Xcvr::TuningValue::keepDefault() );
   }
}

// ---------------------------------------------------------------- reset
void QsfpPlusCtrlSm::handleResetStatus() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleResetStatus" );
   bool const line = h_.status->resetStatus();
   switch ( ctrlState() ) {
    case S::init:
    case S::notPresent:
    case S::sfpMode:
    case S::coolingOff:
    case S::faulty:
    case S::diags: break;
    case S::doWriteEnableExtension: qsfpTxDisableExtensionIgnore( "handleResetStatus" ); break;
    case S::checkingSwizzlerType:
      // The adapter type is read with the module held in reset; the adapter
      // takes over once the release is confirmed. Only a level the
      // controller drives counts: an edge still on its way from before (the
      // previous agent's reset of a module it saw go, a release made as the
      // agent started) is not the answer to this assertion or release.
      if ( line != h_.configRt->reset() ) break;
      if ( line ) {
         doReadSwizzlerType();
      } else {
         doStartSwizzlerSm();
      }
      break;
    case S::newModuleResetDelay:
    case S::reset:
      if ( line != h_.configRt->reset() ) break;
      if ( line ) {
         armClock( resetTimeout() );
      } else {
         if ( ctrlState() == S::reset && qsfpResetCtrlSm_ ) qsfpResetCtrlSm_->doQsfpResetComplete();
         doChangeState( S::warmup );
      }
      break;
    default:
      if ( line ) {
         VTRACE( tr, 0, "Spontaneous Reset Detected on interface {}", name() );
         doResetQsfp( QsfpResetReason::spontaneous );
      }
      break;
   }
}

void QsfpPlusCtrlSm::doResetQsfp( QsfpResetReason reason ) {
   QSFP_SM_TRACE( "doResetQsfp" );
   resetCountIs( static_cast< std::uint8_t >( resetCount() + 1 ) );
   lastResetIs( now() );
   warmupCountIs( 0 );
   h_.xcvrStatus->initCompleteIs( false );
   h_.xcvrStatus->domNonzeroTxPowerIs( false );
   // Written again once the module is back.
   tuning_.lanesReset( h_.xcvrStatus->maxChannels() );
   VTRACE( tr, 0, "{} doResetQsfp: reset reason: {}", name(), toString( reason ) );
   if ( reason != QsfpResetReason::goodSignal ) {
      faultCountIs( static_cast< std::uint8_t >( faultCount() + 1 ) );
      if ( faultCount() >= maxConsecutiveFaultCount() ) {
         if ( reason == QsfpResetReason::smbusFailure ) {
            if ( toggleSmbusErrLogsEnabled() ) Xcvr::logSmbusFailure( h_.xcvrStatus->vendorInfo(), name(),
                                   QsfpLog::TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE );
         } else if ( reason == QsfpResetReason::checksumError ) {
            auto const v = h_.xcvrStatus->vendorInfo();
            Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, name(),
                      std::string( toString( Xcvr::Sff8436PageId::upperPage00 ) ),
                      cleaned( v.vendorName ), cleaned( v.vendorPn ), cleaned( v.vendorRev ),
                      cleaned( v.vendorSn ) );
         }
         doChangeState( S::faulty );
         return;
      }
   }
   doChangeState( S::reset );
   if ( h_.status->resetStatus() ) {
      armClock( resetTimeout() );
      VTRACE( tr, 0, "{} doResetQsfp: device already in reset -  adding extra wait time {}", name(),
              toString( reason ) );
   }
   h_.configRt->resetIs( true );
   h_.configRt->lpModeIs( true );
}

void QsfpPlusCtrlSm::handleIntL() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleIntL" );
   if ( !h_.status->intL() ) {  // asserted (IntL low)
      interruptCountIs( interruptCount() + 1 );
      lastInterruptIs( now() );
      pendingInterruptIs( true );
   }
}

void QsfpPlusCtrlSm::logWithVendor( Vyr::LogHandle & h ) {
   auto const v = h_.xcvrStatus->vendorInfo();
   Vyr::log( h, name(), cleaned( v.vendorName ), h_.xcvrStatus->mediaTypeString(),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Sff8436ControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( QsfpPlusCtrlSm, QSFP_PLUS_CTRL_SM_ALL_FIELDS )
} // namespace Moduvar
