// The SFP controller's core: its reactors, construction and start, the
// state machine (state changes and timeouts), the SMBus transactions and
// their completion, the routing between the bring-up reads and into
// monitoring, and the operations the type registry invokes. The rest is
// beside it, by topic:
//   Sff8472ControllerSm.Eeprom.cpp    A0h in chunks with its checksum, the
//       A2h status and control bytes, DOM values and thresholds, the ID
//       EEPROM dump, the buffers and the detectors
//   Sff8472ControllerSm.Power.cpp     high power class, rate select, the
//       tunable channel and the power and rate step of the bring-up
//   Sff8472ControllerSm.Signals.cpp   software TX disable, the signal modes
//       and the TX_FAULT and RX_LOS pins
//   Sff8472ControllerSm.Presence.cpp  presence, diagnostics mode, event
//       statistics, clean-up and the external PHY's callback
//   Sff8472ControllerSm.Copper.cpp    the PHY of a copper BASE-T module
//   Sff8472ControllerSm.Intf.cpp      the slot's Ethernet interface
//   Sff8472ControllerSm.Cli.cpp       the operator's command-line configuration
// and what several of them use is in Sff8472ControllerSm.Internal.h.
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.Internal.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/sfp/SfpSmTrace.h"
#include "Vantrel/status/XcvrStatusHelper.h"

#include <utility>

namespace Moduvar {

using SfpCtrlDetail::flagsLen;
using SfpCtrlDetail::tuningCapabilitiesLen;
using SfpCtrlDetail::maxSwTxDisableRetries;
using SfpCtrlDetail::StatsCopiesFlag;
using SfpCtrlDetail::bufBytes;
using SfpCtrlDetail::bufByte;
using SfpCtrlDetail::bufZero;
using SfpCtrlDetail::bufFillFromOp;

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Hardware::ubokAddr;
using Mode = Xcvr::SfpSignalMode;

bool pollingState( S s ) { return s == S::monitoring || s == S::readingSwSignalStatus; }

// The controller acts on a change of a line's level; a count that moves on
// its own (a status copied from elsewhere) is nothing to act on.
class StatusReactor
      : public Vantrel::AgentReactor< SfpPlusCtrlSm, Hardware::Moduvar::SfpPlusControllerStatus > {
 public:
   StatusReactor( Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > const & s, SfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ) {
      attributesOfInterestIs( { Attr::presenceStatus, Attr::rxLosStatus, Attr::txFaultStatus } );
      levelsSeenNow();
   }
   // What changed while delivery was off was not delivered: the levels are
   // taken as they stand when it comes back on.
   void levelsSeenNow() {
      if ( auto const * st = notifier() ) {
         modAbs_ = st->presenceStatus().level;
         rxLos_ = st->rxLosStatus().level;
         txFault_ = st->txFaultStatus().level;
      }
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      auto const & st = *notifier();
      if ( attr == Attr::presenceStatus ) {
         if ( levelChanged( modAbs_, st.presenceStatus().level ) ) owner()->handleHwModulePresentChanged();
      } else if ( attr == Attr::rxLosStatus ) {
         if ( levelChanged( rxLos_, st.rxLosStatus().level ) ) owner()->handleRxLosPinStatus();
      } else if ( attr == Attr::txFaultStatus ) {
         if ( levelChanged( txFault_, st.txFaultStatus().level ) ) owner()->handleTxFaultPinStatus();
      }
   }

 private:
   static bool levelChanged( bool & seen, bool level ) {
      if ( seen == level ) return false;
      seen = level;
      return true;
   }
   bool modAbs_ = true;
   bool rxLos_ = false;
   bool txFault_ = false;
};

// The controller writes the pins and rate-select levels of the slot
// configuration itself; only the operational mode comes to it.
class ConfigRtReactor : public Vantrel::AgentReactor< SfpPlusCtrlSm, Hardware::Moduvar::SfpPlusControllerConfig > {
 public:
   ConfigRtReactor( Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig const > const & c, SfpPlusCtrlSm * owner )
         : AgentReactor( c, owner ) {
      attributesOfInterestIs( { Attr::operationalMode } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::operationalMode ) owner()->handleOperationalMode();
   }
};

using SmbusRequestReactor = Vantrel::RequestCompletionReactor< SfpPlusCtrlSm, Hardware::UbokRequest >;

class XcvrStatusReactor : public Vantrel::AgentReactor< SfpPlusCtrlSm, Xcvr::SfpNewStatus > {
 public:
   // The status notifies every register byte a poll stores; only these two
   // reach the controller.
   XcvrStatusReactor( Vyr::Ptr< Xcvr::SfpNewStatus const > const & s, SfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ) {
      attributesOfInterestIs( { Attr::presence, Attr::xcvrState } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->handleXcvrPresence();
      else if ( attr == Attr::xcvrState ) owner()->handleDisableEnabled();
   }
};

class EthIntfConfigReactor : public Vantrel::AgentReactor< SfpPlusCtrlSm, Interface::EthPhyIntfConfig > {
 public:
   EthIntfConfigReactor( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & c, SfpPlusCtrlSm * owner )
         : AgentReactor( c, owner ) {
      using A = Interface::EthPhyIntfConfig::Attr;
      attributesOfInterestIs( { A::enabled, A::linkModeLocal, A::advertisedModesLocal,
                                A::advertisedModesConfiguredLocal, A::parentConfig, A::unidirectionalLinkMode } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      using A = Interface::EthPhyIntfConfig::Attr;
      if ( attr == A::enabled ) owner()->handleDisableEnabled();
      else if ( attr == A::linkModeLocal || attr == A::advertisedModesLocal ||
                attr == A::advertisedModesConfiguredLocal || attr == A::parentConfig ) {
         owner()->handleLinkModeLocal();
      } else if ( attr == A::unidirectionalLinkMode ) {
         owner()->handleUnidirectionalLinkMode();
      }
   }
};

class EthIntfStatusReactor : public Vantrel::AgentReactor< SfpPlusCtrlSm, Interface::EthPhyIntfStatus > {
 public:
   EthIntfStatusReactor( Vyr::Ptr< Interface::EthPhyIntfStatus const > const & s, SfpPlusCtrlSm * owner )
         : AgentReactor( s, owner ) {
      using A = Interface::EthPhyIntfStatus::Attr;
      attributesOfInterestIs( { A::phyLinkModeCapabilities, A::phySignalStatus, A::linkMode, A::active } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      using A = Interface::EthPhyIntfStatus::Attr;
      if ( attr == A::phyLinkModeCapabilities ) owner()->handlePhyLinkModeCapabilities();
      else if ( attr == A::phySignalStatus ) owner()->handlePhySignalStatus();
      else if ( attr == A::linkMode || attr == A::active ) owner()->handleLinkModeLocal();
   }
};

class XgcReactor : public Vantrel::AgentReactor< SfpPlusCtrlSm, Xcvr::Xgc > {
 public:
   XgcReactor( Vyr::Ptr< Xcvr::Xgc const > const & x, SfpPlusCtrlSm * owner ) : AgentReactor( x, owner ) {
      attributesOfInterestIs( { Attr::domThresholdOverrideEnabled, Attr::domThresholdOverride } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::domThresholdOverrideEnabled || attr == Attr::domThresholdOverride ) {
         owner()->handleDomThresholdOverrideEnabled();
      }
   }
};

} // namespace

SfpPlusCtrlSm::SfpPlusCtrlSm( SfpPlusCtrlSmHandles h )
      : Vyr::Entity( h.status ? h.status->name() : std::string() ), h_( std::move( h ) ) {
   if ( h_.configRt ) vyrConfigRt_ = std::make_unique< ConfigRtReactor >( h_.configRt, this );
   if ( h_.smbusRequest ) vyrSmbusRequest_ = std::make_unique< SmbusRequestReactor >( h_.smbusRequest, this );
   if ( h_.clock ) {
      vyrClock_ = std::make_unique< Vyr::ClockReactor< SfpPlusCtrlSm > >( h_.clock, this,
                                                                          &SfpPlusCtrlSm::handleTimeout );
   }
   if ( h_.xcvrStatus ) {
      vyrXcvrStatus_ = std::make_unique< XcvrStatusReactor >( h_.xcvrStatus, this );
      using A = Xcvr::SfpNewStatus::Attr;
      statsCopiesChanged_ = std::make_unique< StatsCopiesFlag >(
         h_.xcvrStatus.ptr(), std::initializer_list< std::string_view >{ A::laneStats, A::moduleConditionStats } );
   }
   if ( h_.xgc ) vyrXgc_ = std::make_unique< XgcReactor >( h_.xgc, this );
   if ( h_.ethIntfConfig ) vyrEthIntfConfig_ = std::make_unique< EthIntfConfigReactor >( h_.ethIntfConfig, this );
   if ( h_.ethIntfStatus ) vyrEthIntfStatus_ = std::make_unique< EthIntfStatusReactor >( h_.ethIntfStatus, this );
   if ( h_.status ) vyrStatus_ = std::make_unique< StatusReactor >( h_.status, this );
   // The channel to write and the channel read back, two bytes each.
   tuningWriteBufIs( 2 );
   tuningChannelBufIs( 2 );
   handleInitialized();
}

SfpPlusCtrlSm::~SfpPlusCtrlSm() {
   if ( initialized() ) doCleanup();
   doPrepareToDie();
   for ( auto * r : { static_cast< Vyr::NotifieeConst * >( vyrStatus_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrConfigRt_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrSmbusRequest_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrXcvrStatus_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrXgc_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrEthIntfConfig_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrEthIntfStatus_.get() ),
                      static_cast< Vyr::NotifieeConst * >( vyrXcvrConfigCli_.get() ) } ) {
      if ( r ) r->isZombieIs( true );
   }
   if ( vyrClock_ ) vyrClock_->isZombieIs( true );
   mediaTypeSmDel();
   vendorInfoSmDel();
   doCleanupPhy();
}

Vyr::Ptr< SfpPlusCtrlSm > SfpPlusCtrlSm::SfpPlusCtrlSmIs( SfpPlusCtrlSmHandles h ) {
   auto sm = Vyr::make< SfpPlusCtrlSm >( std::move( h ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void SfpPlusCtrlSm::hasNotificationActiveIs( bool on ) {
   Vyr::Entity::hasNotificationActiveIs( on );
   if ( vyrStatus_ ) {
      if ( on && !vyrStatus_->hasNotificationActive() ) static_cast< StatusReactor & >( *vyrStatus_ ).levelsSeenNow();
      vyrStatus_->hasNotificationActiveIs( on );
   }
   if ( vyrConfigRt_ ) vyrConfigRt_->hasNotificationActiveIs( on );
   if ( vyrSmbusRequest_ ) vyrSmbusRequest_->hasNotificationActiveIs( on );
   if ( vyrClock_ ) vyrClock_->hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrXgc_ ) vyrXgc_->hasNotificationActiveIs( on );
   if ( vyrEthIntfConfig_ ) vyrEthIntfConfig_->hasNotificationActiveIs( on );
   if ( vyrEthIntfStatus_ ) vyrEthIntfStatus_->hasNotificationActiveIs( on );
   if ( vyrXcvrConfigCli_ ) vyrXcvrConfigCli_->hasNotificationActiveIs( on );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( on );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( on );
   if ( sfpPhyOpReactorSm_ ) sfpPhyOpReactorSm_->hasNotificationActiveIs( on );
}

Vyr::Seconds SfpPlusCtrlSm::now() const { return Vyr::System::currentTime(); }

void SfpPlusCtrlSm::armClock( Vyr::Seconds delay ) {
   if ( vyrClock_ ) vyrClock_->timeMinIs( now() + delay );
}

void SfpPlusCtrlSm::disarmClock() {
   if ( vyrClock_ ) vyrClock_->timeMinIs( Vyr::never );
}

// Without a slot configuration, or with a period that is not positive, the
// monitoring clock would be re-armed for the current time after every
// expiry and never let the loop move on: such a slot is polled at the
// default period.
Vyr::Seconds SfpPlusCtrlSm::updateStatusTimeout() const {
   double p = h_.xcvrConfig ? h_.xcvrConfig->updateStatusPeriod() : 0.0;
   return p > 0.0 ? p : defaultUpdateStatusTimeout;
}

// ---------------------------------------------------------------- start
void SfpPlusCtrlSm::handleInitialized() {
   VANTREL_ASSERT( !initialized(), "!initialized()" );
   if ( !h_.status || !h_.configRt || !h_.smbusRequest || !h_.xcvrStatus ) {
      VTRACE( tr, 0, "{} has no slot hardware to run on; controller idle", name() );
      return;
   }
   auto & st = *h_.xcvrStatus;
   sfpProgramPhyStateIs( st.sfpPhyProgramState() );
   // The interface's capability and auto-negotiation entries, which the
   // publishing fills (kept when they exist).
   if ( h_.ethIntfConfig ) {
      if ( h_.capabilitiesDir ) Interface::Capabilities::intfCapabilitiesIs( *h_.capabilitiesDir, intfId(), true );
      if ( h_.phyAutonegStatusDir ) Interface::Autoneg::phyAutonegStatusIs( *h_.phyAutonegStatusDir, intfId() );
   }
   bufZero( *domAlarmWarnFlagBufIs( flagsLen ) );
   // Byte 110 as the software TX-disable write needs it, before any read.
   bufZero( *statusOrControlBufIs( 1 ) );
   mediaTypeSmIs( h_.xcvrStatus );
   vendorInfoSmIs( h_.xcvrStatus );
   std::uint16_t block = st.sfpSlotCapabilities().eepromBlockReadSize;
   eepromBlockReadSizeIs( block == 0 || block > 256 ? 256 : block );
   initializedIs( true );
   doRegisterExtPhyCallback();
   st.eventStatsValidIs( true );
   st.xcvrMgrCapabilitiesIs( 0x0101 );
   doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() );
   doStateChange( S::notPresent );
   if ( !h_.relluReboot || st.warm() ) handleDisableEnabled();
   handleModAbs();
   resolveSignalModes();
   handleTxFaultPinStatus();
   handleRxLosPinStatus();
}

// ---------------------------------------------------------------- the machine
void SfpPlusCtrlSm::doStateChange( SfpCtrlState newState ) {
   S const old = ctrlState();
   // The alternation of monitoring and the soft-signal poll is traced only at
   // level 9: it happens every poll.
   VTRACE( tr, pollingState( old ) && pollingState( newState ) ? 9 : 2, "State Change: {} {} ==> {}", name(),
           toString( old ), toString( newState ) );
   if ( old == S::readingSwSignalStatus && newState == S::monitoring ) {
      ctrlStateIs( S::monitoring );
      prevCtrlStateIs( old );
   } else if ( old == S::monitoring && newState == S::readingSwSignalStatus ) {
      ctrlStateIs( S::readingSwSignalStatus );
      prevCtrlStateIs( old );
      domReadConfiguredIs( false );
      return;
   } else {
      prevCtrlStateIs( old );
      ctrlStateIs( newState );
   }
   auto & st = *h_.xcvrStatus;
   switch ( newState ) {
    case S::diags:
    case S::faulty:
    case S::xcvrRejected: st.warmIs( true ); break;
    case S::notPresent:
      resetCountIs( 0 );
      faultCountIs( 0 );
      break;
    case S::swTxDisable:
    case S::readingSwSignalStatus: domReadConfiguredIs( false ); break;
    case S::enableHighPowerClasses: doEnableHighPowerClass(); break;
    case S::writingRateSelect:
      // A monitoring deadline still armed must not expire in the states that
      // follow, where it would be taken for one of theirs.
      disarmClock();
      doWriteRateSelect();
      break;
    // The PHY handling takes the request over: a DOM read prepared in it is
    // gone, and is prepared again on the way back into monitoring.
    case S::resetSfpPhy: domReadConfiguredIs( false ); break;
    case S::programmingSfp:
      domReadConfiguredIs( false );
      failedBaseTWritesIs( 0 );
      break;
    case S::readingSfpBaseT:
      domReadConfiguredIs( false );
      failedBaseTReadsIs( 0 );
      break;
    case S::readingEepromPageA2h:
      domReadConfiguredIs( false );
      doReadEepromPage( deviceA2 );
      start();
      break;
    case S::monitoring:
      if ( !h_.relluReboot || st.warm() ) handleDisableEnabled();
      st.warmIs( true );
      faultCountIs( 0 );
      break;
    default: break;
   }
}

void SfpPlusCtrlSm::doFault( bool publish ) {
   doStateChange( S::faulty );
   armClock( faultRetryTimeout() );
   if ( publish ) doUpdateLodestoreStatus( false, false );
}

void SfpPlusCtrlSm::handleTimeout() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleTimeout", *this, pollingState( ctrlState() ) ? 9 : 5 );
   switch ( ctrlState() ) {
    case S::warmup:
      start();
      doStateChange( S::readingEeprom );
      doUpdateLodestoreStatus( false, false );
      break;
    case S::monitoring:
      doUpdateEventStats();
      if ( pendingDomThresholdUpdate() ) {
         doProcessDomThresholds();
         pendingDomThresholdUpdateIs( false );
      }
      if ( outstandingSwTxDisable() ) {
         swTxDisableSavedStateIs( S::monitoring );
         doStateChange( S::swTxDisable );
         doSwTxDisable();
      } else if ( domReadConfigured() ) {
         start();
         armClock( updateStatusTimeout() );
      } else if ( requiresSwSignalPolling() ) {
         doMaybeGoIntoMonitoringState();
      } else {
         armClock( updateStatusTimeout() );
      }
      break;
    case S::readingSwSignalStatus:
      if ( h_.smbusRequest->state() != Hardware::UbokRequest::started ) doReadStatusOrControl();
      elapsedStatusPollTimeIs( elapsedStatusPollTime() + swSignalPollTimeout() );
      break;
    case S::coolingOff:
      doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() );
      domReadConfiguredIs( false );
      doStateChange( S::notPresent );
      handleModAbs();
      break;
    case S::faulty:
      faultCountInc();
      if ( faultCount() < maxConsecutiveFaultCount() ) {
         doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() );
         domReadConfiguredIs( false );
         doStateChange( S::warmup );
         armClock( warmupTimeout() );
      } else {
         VTRACE( tr, 0, "{} faulty after {} retries; waiting for a presence change", name(),
                 unsigned( faultCount() ) - 1 );
      }
      break;
    case S::resetSfpPhy: VTRACE( tr, 7, "Unexpected timeout in resetPhy state" ); break;
    case S::programmingSfp: programmingSfpHandleTimeout(); break;
    case S::readingSfpBaseT: readingSfpBaseTHandleTimeout(); break;
    default: break;
   }
}

// ---------------------------------------------------------------- transactions
Hardware::UbokRequest & SfpPlusCtrlSm::begin() {
   auto & r = *h_.smbusRequest;
   // A transaction still on the bus is abandoned: its completion must not
   // land in the next one.
   if ( r.state() == Hardware::UbokRequest::started && r.access() ) r.access()->withdraw( &r );
   r.stateIs( Hardware::UbokRequest::completed );
   r.clear();
   r.stateIs( Hardware::UbokRequest::idle );
   return r;
}

void SfpPlusCtrlSm::start() {
   if ( h_.smbusRequest->state() == Hardware::UbokRequest::started ) return;
   if ( h_.smbusRequest->ops().empty() ) return;
   h_.smbusRequest->stateIs( Hardware::UbokRequest::started );
}

std::size_t SfpPlusCtrlSm::readOp( std::uint8_t device, std::uint8_t offset, std::uint32_t len ) {
   return h_.smbusRequest->makeReadOp( ubokAddr( device & 0x7F, offset ), len );
}

void SfpPlusCtrlSm::writeOp( std::uint8_t device, std::uint8_t offset, std::uint8_t value ) {
   h_.smbusRequest->makeWriteOp( ubokAddr( device & 0x7F, offset ), value );
}

Pelin::Bytes SfpPlusCtrlSm::result( std::size_t op ) const {
   auto const & ops = h_.smbusRequest->ops();
   if ( op >= ops.size() ) return {};
   auto const & d = ops[ op ].data;
   return Pelin::Bytes( d.begin(), d.end() );
}

// ---------------------------------------------------------------- completion
void SfpPlusCtrlSm::handleSmbusRequest() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleSmbusRequest", *this, ctrlState() == S::monitoring ? 9 : 5 );
   auto const status = h_.smbusRequest->status();
   VTRACE( tr, 7, "Smbus status: {}", unsigned( status ) );
   bool const ok = status == Hardware::UbokRequest::statusSuccess;
   if ( !ok && status != Hardware::UbokRequest::statusFailure ) return;
   switch ( ctrlState() ) {
    case S::readingEeprom:
      if ( !ok ) return doFault( true );
      collectChunk();
      if ( doMaybeReadNextChunk( deviceA0 ) ) return;
      completeA0();
      break;
    case S::readingExtControl:
      if ( !ok ) return doFault( true );
      bufFillFromOp( *statusOrControlBufIs( 1 ), *h_.smbusRequest, ops_.statusOrControl );
      bufFillFromOp( *extStatusOrControlBufIs( 2 ), *h_.smbusRequest, ops_.extStatusOrControl );
      VTRACE( tr, 7, "{} read page 0xA2 Byte 110: 0x{:02x} read page 0xA2 Byte 118: 0x{:02x}", name(),
              bufByte( statusOrControlBuf_, 0 ), bufByte( extStatusOrControlBuf_, 0 ) );
      doProcessExtStatusOrControlData();
      if ( rateSelectAllowed() ) doUpdateCurRateSelectSpeed();
      if ( doMaybeGoIntoSwTxDisableState() ) return;
      doDomPowerAndRateStep( true );
      break;
    case S::swTxDisable: completeSwTxDisable( ok ); break;
    case S::xcvrRejected:
      if ( !ok ) {
         swTxDisableAttemptsInc();
         if ( swTxDisableAttempts() <= maxSwTxDisableRetries ) {
            doSwTxDisable();
         } else {
            swTxDisableSupportedIs( false );
            VTRACE( tr, 0, "Disabling usage of software TX disable on {}", name() );
         }
      }
      break;
    case S::enableHighPowerClasses: {
      if ( !ok ) return doFault( true );
      bool const prevent = xcvrConfigCli() && xcvrConfigCli()->preventSfpHighPowerEnable();
      Xcvr::Sff8472PowerControl pc( powerControlByte() );
      pc.enableHighPowerClass( !prevent );
      powerControlByteIs( pc.value() );
      if ( extStatusOrControlBuf_ && extStatusOrControlBuf_->size() >= 1 ) extStatusOrControlBuf_->dataIs( 0, { pc.value() } );
      h_.xcvrStatus->preventSfpHighPowerEnableIs( prevent );
      doMaybeGoIntoReadingDomThresholdsState();
      break;
    }
    case S::writingRateSelect:
      if ( !ok ) return doFault( true );
      doUpdateCurRateSelectSpeed();
      doMaybeGoIntoReadingDomThresholdsState();
      break;
    case S::readingTuningCapabilities:
      if ( !ok ) return doFault( true );
      bufFillFromOp( *tuningCapabilitiesBufIs( tuningCapabilitiesLen ), *h_.smbusRequest, ops_.tuningCapabilities );
      doProcessTuningCapabilities();
      doStateChange( S::writingTuningChannel );
      doWriteTuningChannel();
      break;
    case S::writingTuningChannel:
      if ( !ok ) return doFault( true );
      bufFillFromOp( *tuningChannelBufIs( 2 ), *h_.smbusRequest, ops_.tuningChannel );
      h_.xcvrStatus->registerDataIs( 144, bufBytes( tuningChannelBuf_ ) );
      doStateChange( S::readingDomThresholds );
      doReadDomThresholds();
      break;
    case S::readingDomThresholds:
      if ( !ok ) return doFault( true );
      {
         // Straight from the transfer's result into the buffer.
         auto const & ops = h_.smbusRequest->ops();
         auto const size = ops_.thresholds < ops.size() ? ops[ ops_.thresholds ].data.size() : 0;
         bufFillFromOp( *domThresholdBufIs( static_cast< std::uint32_t >( size ) ), *h_.smbusRequest,
                        ops_.thresholds );
      }
      doProcessDomThresholds();
      doMaybeGoIntoMonitoringState();
      break;
    case S::monitoring:
      if ( !ok ) return doFault( false );
      doProcessDomData();
      doProcessOutstandingEvents();
      if ( requiresSwSignalPolling() ) doMaybeGoIntoMonitoringState();
      break;
    case S::readingSwSignalStatus:
      if ( !ok ) return doFault( false );
      bufFillFromOp( *statusOrControlBufIs( 1 ), *h_.smbusRequest, ops_.statusOrControl );
      doProcessStatusOrControlData();
      doConfigureDomRead();
      doMaybeGoIntoMonitoringState();
      break;
    case S::programmingSfp: programmingSfpHandleRequest(); break;
    case S::readingSfpBaseT: readingSfpBaseTHandleRequest(); break;
    case S::readingEepromPageA2h:
      if ( !ok ) {
         pendingIdEepromDumpRequestIs( false );
         dumpRequestedFromFaultyIs( false );
         // Stamped all the same: whoever asked sees the dump finished.
         h_.xcvrStatus->idEepromDumpTimestampIs( now() );
         return doFault( false );
      }
      collectChunk();
      if ( doMaybeReadNextChunk( deviceA2 ) ) return;
      completeA2Dump();
      break;
    case S::diags:
      if ( ok ) {
         doCollectPhyReadWord();
         VTRACE( tr, 5, "{} diagnostic eeprom op complete", name() );
      }
      break;
    default: break;
   }
}

// ---------------------------------------------------------------- routing
bool SfpPlusCtrlSm::doMaybeGoIntoSwTxDisableState() {
   auto const & st = *h_.xcvrStatus;
   auto const * id = st.sff8472IdEepromContents();
   swTxDisableSupportedIs( id && ( id->enhancedOptions() & 0x40 ) );
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent ) return false;
   if ( h_.relluReboot && !st.warm() ) return false;
   if ( st.resolvedSignalModes().txDisable == Mode::sfpSignalModeHw ) return false;
   if ( swTxDisableSupported() ) {
      swTxDisableSavedStateIs( ctrlState() );
      doStateChange( S::swTxDisable );
      doSwTxDisable();
      return true;
   }
   if ( st.isOpticalModule() ) Vyr::log( SfpLog::TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED, name() );
   return false;
}

void SfpPlusCtrlSm::doMaybeGoIntoReadingDomThresholdsState() {
   auto const & st = *h_.xcvrStatus;
   auto valid = st.idEepromChecksumValid( 0 );
   auto const * id = st.sff8472IdEepromContents();
   if ( valid && *valid && id && id->domSupported() ) {
      if ( st.isTunable() ) {
         doStateChange( S::readingTuningCapabilities );
         doReadTuningCapabilities();
         return;
      }
      doStateChange( S::readingDomThresholds );
      doReadDomThresholds();
      return;
   }
   doMaybeGoIntoMonitoringState();
}

void SfpPlusCtrlSm::doMaybeGoIntoMonitoringState() {
   SfpSmTrace t( "doMaybeGoIntoMonitoringState", *this, 9 );
   // A copper PHY whose programming is not known yet is read first, once
   // per controller, while its transmitter is on.
   if ( programmableOnBoardPhy() && !h_.configRt->txDisable() && !sfp1gBaseTModeInitialized() ) {
      sfpProgramPhyIndexIs( 0 );
      doStateChange( S::readingSfpBaseT );
      armClock( warmupTimeout() );
      return;
   }
   if ( doProcessOutstandingEvents() ) return;
   if ( requiresSwSignalPolling() ) {
      if ( updateStatusTimeout() > elapsedStatusPollTime() ) {
         if ( ctrlState() != S::readingSwSignalStatus ) {
            doStateChange( S::readingSwSignalStatus );
            elapsedStatusPollTimeIs( 0 );
         }
         armClock( swSignalPollTimeout() );
      } else {
         doStateChange( S::monitoring );
         elapsedStatusPollTimeIs( 0 );
         doPublishPhyProgramState();
         handleLinkModeLocal();
         doUpdateLodestoreStatus( false, false );
         if ( ctrlState() == S::monitoring ) armClock( 0.0 );
      }
      return;
   }
   doStateChange( S::monitoring );
   armClock( updateStatusTimeout() );
   doPublishPhyProgramState();
   handleLinkModeLocal();
   doUpdateLodestoreStatus( false, false );
}

// A PHY target chosen while a rate-select write went first has not been
// programmed yet: it is programmed now, and published once it is, not here.
void SfpPlusCtrlSm::doPublishPhyProgramState() {
   if ( pendingPhyReprogram() ) {
      pendingPhyReprogramIs( false );
      if ( phyProgrammingModel() != 0 ) {
         requestPhyProgramming();
         return;
      }
   }
   h_.xcvrStatus->sfpPhyProgramStateIs( sfpProgramPhyState() );
}

// A dump of A2h asked for, or a tunable module whose channel is not the
// wanted one, takes the controller out of monitoring.
bool SfpPlusCtrlSm::doProcessOutstandingEvents() {
   doUpdateTuningStatus();
   if ( pendingIdEepromDumpRequest() ) {
      doStateChange( S::readingEepromPageA2h );
      return true;
   }
   if ( h_.xcvrStatus->isFreqTuningPending() ) {
      doStateChange( S::readingTuningCapabilities );
      doReadTuningCapabilities();
      return true;
   }
   return false;
}

// The controller's queries and the handlers its reactors run, by name, as
// the type registry invokes them. The steps of the machine itself are left
// out: each may only run in the states that issue it.
void SfpPlusCtrlSm::registerOps( Vyr::TypeRegistrar< SfpPlusCtrlSm > & type ) {
   using C = SfpPlusCtrlSm;
   type.op( "doSwTxDisable", []( C & c, Vyr::Args const & ) { c.doSwTxDisable(); } );
   type.op( "handleModAbs", []( C & c, Vyr::Args const & ) { c.handleModAbs(); } );
   type.op( "doConfigureEepromRead", []( C & c, Vyr::Args const & ) { c.doConfigureEepromRead(); } );
   type.op( "doUpdateModSignalSwCapabilities", []( C & c, Vyr::Args const & ) { c.doUpdateModSignalSwCapabilities(); } );
   type.op( "resolveSignalModes", []( C & c, Vyr::Args const & ) { c.resolveSignalModes(); } );
   type.op( "handleHwModulePresentChanged", []( C & c, Vyr::Args const & ) { c.handleHwModulePresentChanged(); } );
   type.op( "handleForceModuleRemovedChanged", []( C & c, Vyr::Args const & ) { c.handleForceModuleRemovedChanged(); } );
   type.op( "handleTxFaultPinStatus", []( C & c, Vyr::Args const & ) { c.handleTxFaultPinStatus(); } );
   type.op( "handleRxLosPinStatus", []( C & c, Vyr::Args const & ) { c.handleRxLosPinStatus(); } );
   type.op( "handleDomThresholdOverrideEnabled", []( C & c, Vyr::Args const & ) { c.handleDomThresholdOverrideEnabled(); } );
   type.op( "handleOverrideMediaType", []( C & c, Vyr::Args const & ) { c.handleOverrideMediaType(); } );
   type.op( "handleXcvrConfigCli", []( C & c, Vyr::Args const & ) { c.handleXcvrConfigCli(); } );
   type.op( "handleOperationalMode", []( C & c, Vyr::Args const & ) { c.handleOperationalMode(); } );
   type.op( "handleDisableEnabled", []( C & c, Vyr::Args const & ) { c.handleDisableEnabled(); } );
   type.op( "handleLinkModeLocal", []( C & c, Vyr::Args const & ) { c.handleLinkModeLocal(); } );
   type.op( "handleUnidirectionalLinkMode", []( C & c, Vyr::Args const & ) { c.handleUnidirectionalLinkMode(); } );
   type.op( "handlePhySignalStatus", []( C & c, Vyr::Args const & ) { c.handlePhySignalStatus(); } );
   type.op( "handleExtPhySignalStatus", []( C & c, Vyr::Args const & ) { c.handleExtPhySignalStatus(); } );
   type.op( "doUpdateEventStats", []( C & c, Vyr::Args const & ) { c.doUpdateEventStats(); } );
   type.op( "handleXcvrPresence", []( C & c, Vyr::Args const & ) { c.handleXcvrPresence(); } );
   type.op( "handlePhyLinkModeCapabilities", []( C & c, Vyr::Args const & ) { c.handlePhyLinkModeCapabilities(); } );
   type.op( "handleIdEepromDumpRequest", []( C & c, Vyr::Args const & ) { c.handleIdEepromDumpRequest(); } );
   type.op( "handlePreventSfpHighPowerEnable", []( C & c, Vyr::Args const & ) { c.handlePreventSfpHighPowerEnable(); } );
   type.op( "txDisableSignalPinVeto", []( C & c, Vyr::Args const & ) { return c.txDisableSignalPinVeto(); } );
   type.op( "rxLosSignalPinVeto", []( C & c, Vyr::Args const & ) { return c.rxLosSignalPinVeto(); } );
   type.op( "requiresSwSignalPolling", []( C & c, Vyr::Args const & ) { return c.requiresSwSignalPolling(); } );
   type.op( "programmableOnBoardPhy", []( C & c, Vyr::Args const & ) { return c.programmableOnBoardPhy(); } );
   type.op( "relluActive", []( C & c, Vyr::Args const & ) { return c.relluActive(); } );
   type.op( "rateSelectAllowed", []( C & c, Vyr::Args const & ) { return c.rateSelectAllowed(); } );
   type.op( "pageA2Implemented", []( C & c, Vyr::Args const & ) { return c.pageA2Implemented(); } );
   type.op( "highPowerClassEnableRequired", []( C & c, Vyr::Args const & ) { return c.highPowerClassEnableRequired(); } );
   type.op( "highPowerClassEnableAllowed", []( C & c, Vyr::Args const & ) { return c.highPowerClassEnableAllowed(); } );
   type.op( "xcvrConfigCliIs", { Vyr::param< Vyr::Ptr< Xcvr::XcvrConfigCli const > >( "cli" ) },
            []( C & c, Vyr::Args const & a ) {
               c.xcvrConfigCliIs( a.as< Vyr::Ptr< Xcvr::XcvrConfigCli const > >( 0 ) );
            } );
   type.op( "xcvrConfigCliDel", []( C & c, Vyr::Args const & ) {
      return Vyr::ValueTraits< Vyr::Ptr< Xcvr::XcvrConfigCli const > >::to( c.xcvrConfigCliDel() );
   } );
   type.op( "getPhyReactorSm", []( C & c, Vyr::Args const & ) {
      return Vyr::Ptr< Vyr::PtrInterface >( c.getPhyReactorSm().ptr() );
   } );
   type.op( "extPhySignalStatus",
            { Vyr::param< Quilo::IntfId >( "intf" ), Vyr::param< bool >( "extPhyPresent" ) },
            []( C & c, Vyr::Args const & a ) {
               return Vyr::ValueTraits< Interface::PhySignalStatus >::to(
                  c.extPhySignalStatus( a.as< Quilo::IntfId >( 0 ), a.boolean( 1 ) ) );
            } );
   type.op( "doUpdateLodestoreStatus",
            { Vyr::param< bool >( "forceLocalFaultUpdate" ), Vyr::param< bool >( "forceTxFaultUpdate" ) },
            []( C & c, Vyr::Args const & a ) { c.doUpdateLodestoreStatus( a.boolean( 0 ), a.boolean( 1 ) ); } );
}

namespace {
Vyr::TypeRegistrar< SfpPlusCtrlSm > ctrlType( "Moduvar::SfpPlusCtrlSm" );
[[maybe_unused]] bool const ctrlOps = ( SfpPlusCtrlSm::registerOps( ctrlType ), true );
} // namespace

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Sff8472ControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( SfpPlusCtrlSm, SFP_PLUS_CTRL_SM_FIELDS )
} // namespace Moduvar
