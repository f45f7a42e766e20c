// The QSFP controller's core: its reactors, construction, start and
// notification switching, the state machine (state changes and timeouts),
// the SMBus transactions with the read buffers, and the completion that
// routes each finished transaction by the state that started it. The rest
// is beside it, by topic:
//   Sff8436ControllerSm.BringUp.cpp    the reads and writes the states start,
//       the power class and the slot's budget, the readiness and ID EEPROM
//       reads completed (with the take-over check) and the bring-up decision
//   Sff8436ControllerSm.Operation.cpp  the status poll completed, failed
//       transactions and their resets, the ID EEPROM dump
//   Sff8436ControllerSm.Presence.cpp   presence, diagnostics mode, the
//       published presence, clean-up, the reset and interrupt lines
//   Sff8436ControllerSm.Tuning.cpp     the module's default tuning values and
//       the tuning exceptions
//   Sff8436ControllerSm.Events.cpp     the writes that wait for operation
//   Sff8436ControllerSm.Stats.cpp      the event statistics
//   Sff8436ControllerSm.Intf.cpp       the Ethernet interfaces over the lanes
//   Sff8436ControllerSm.Adapter.cpp    an SFP behind a QSFP-to-SFP adapter
//   Sff8436ControllerSm.Detectors.cpp  the platform's detectors
//   Sff8436ControllerSm.Cli.cpp        the operator's command-line configuration
// and what several of them use is in Sff8436ControllerSm.Internal.h.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.Internal.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/XcvrTuningExceptionSm.h"

namespace Moduvar {

using QsfpCtrlDetail::qsfpTuningExceptionToggle;

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

using S = QsfpCtrlState;
using Hardware::ubokAddr;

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

} // namespace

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

#define QSFP_READ_BUF_DEFS( n, size )                                             \
   Vyr::Ptr< Hal::Buf > const & QsfpPlusCtrlSm::n##Is( std::uint32_t sz ) { return qsfpBufIs( n##_, sz ); } \
   Vyr::Ptr< Hal::Buf > QsfpPlusCtrlSm::n##Del() { return qsfpBufDel( n##_ ); }
QSFP_READ_BUFS( QSFP_READ_BUF_DEFS )
QSFP_SIZED_ON_USE_BUFS( QSFP_READ_BUF_DEFS )
#undef QSFP_READ_BUF_DEFS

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

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Sff8436ControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( QsfpPlusCtrlSm, QSFP_PLUS_CTRL_SM_ALL_FIELDS )
} // namespace Moduvar
