#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include "Vantrel/agent/ControllerLogHandles.h"
#include "Vantrel/agent/XcvrAssert.h"
#include "Vantrel/agent/XcvrLogCatalog.h"
#include "Vantrel/sfp/SfpSignalModeUtils.h"
#include "Vantrel/sfp/SfpSmTrace.h"
#include "Vantrel/status/XcvrStatusHelper.h"
#include "Vantrel/status/XcvrUtil.h"
#include "Xcvr/Sff8436.h"

#include <algorithm>
#include <utility>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Hardware::ubokAddr;
using Mode = Xcvr::SfpSignalMode;

// A2h bytes of the bring-up and monitoring reads.
constexpr std::uint8_t thresholdsFirst = 0;
constexpr std::uint8_t thresholdsInternal = 40;
constexpr std::uint8_t thresholdsExternal = 92;
constexpr std::uint8_t domInternalFirst = 96;
constexpr std::uint8_t domInternalLen = 10;
constexpr std::uint8_t domExternalFirst = 56;
constexpr std::uint8_t domExternalLen = 50;
constexpr std::uint8_t flagsFirst = 112;
constexpr std::uint8_t flagsLen = 6;
// A2h page 02h of a tunable module: capabilities 132-145, channel 144-145.
constexpr std::uint8_t tuningPage = 2;
constexpr std::uint8_t tuningCapabilitiesFirst = 132;
constexpr std::uint8_t tuningCapabilitiesLen = 14;
constexpr std::uint8_t tuningChannelFirst = 144;
// Soft TX disable is written at most this many more times after a failure.
constexpr std::uint8_t maxSwTxDisableRetries = 5;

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

// The statistics copies' change flag, counting how often it was raised: a
// set of the controller's own raises it at most once, so more means someone
// else changed the copies while it ran.
class StatsCopiesFlag : public Vantrel::AttributeChangeFlag {
 public:
   using AttributeChangeFlag::AttributeChangeFlag;
   void onAttribute( std::string_view attr, std::string const & key ) override {
      ++raises_;
      AttributeChangeFlag::onAttribute( attr, key );
   }
   std::uint64_t raises() const { return raises_; }

 private:
   std::uint64_t raises_ = 0;
};

std::string cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }

bool beginsWith( std::string const & field, std::string const & criterion ) {
   return field.compare( 0, criterion.size(), criterion ) == 0;
}

// The bytes a buffer holds (none without one).
Pelin::Bytes const & bufBytes( Vyr::Ptr< Hal::Buf > const & b ) {
   static Pelin::Bytes const none;
   return b ? b->data() : none;
}

std::uint8_t bufByte( Vyr::Ptr< Hal::Buf > const & b, std::uint32_t i ) { return b ? b->at( i ) : 0; }

// The buffer holding these bytes over its whole size: cut to it, or padded
// with zeros; all of it in use.
void bufFill( Hal::Buf & b, Pelin::Bytes bytes ) {
   bytes.resize( b.size(), 0 );
   b.dataIs( 0, bytes );
   b.lengthIs( b.size() );
}

// The buffer zeroed, its size kept, all of it in use (in the room it has:
// no allocation).
void bufZero( Hal::Buf & b ) {
   std::uint32_t const n = b.size();
   b.sizeIs( 0 );
   b.sizeIs( n );
   b.lengthIs( n );
}

// bufFill with the result of a request's operation (none past its last),
// without copying it first when it has the buffer's size.
void bufFillFromOp( Hal::Buf & b, Hardware::UbokRequest const & r, std::size_t op ) {
   static Pelin::Bytes const none;
   auto const & d = op < r.ops().size() ? r.ops()[ op ].data : none;
   if ( d.size() != b.size() ) return bufFill( b, d );
   b.dataIs( 0, d );
   b.lengthIs( b.size() );
}

// The buffer emptied: nothing held, nothing in use.
void bufEmpty( Vyr::Ptr< Hal::Buf > const & b ) {
   if ( b ) b->sizeIs( 0 );
}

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

// ---------------------------------------------------------------- A0h
// The chunk is cut at the end of the page: a block size that does not
// divide 256 would otherwise read past byte 255.
void SfpPlusCtrlSm::doReadEepromChunk( std::uint8_t device, std::uint16_t offset, std::uint16_t size ) {
   if ( offset == 0 ) bufZero( *eepromBufIs( 256 ) );
   if ( offset >= 256 ) return;
   std::uint16_t const len = static_cast< std::uint16_t >( std::min< unsigned >( size, 256u - offset ) );
   eepromNextOffsetIs( static_cast< std::uint16_t >( offset + len ) );
   begin();
   ops_.chunk = readOp( device, static_cast< std::uint8_t >( offset ), len );
   ops_.chunkOffset = offset;
}

void SfpPlusCtrlSm::collectChunk() {
   // Straight from the transfer's result into the page (no copy between).
   auto const & ops = h_.smbusRequest->ops();
   if ( ops_.chunk >= ops.size() ) return;
   auto const & b = ops[ ops_.chunk ].data;
   if ( !eepromBuf_ || ops_.chunkOffset >= eepromBuf_->size() ) return;
   std::size_t const room = eepromBuf_->size() - ops_.chunkOffset;
   if ( b.size() <= room ) return eepromBuf_->dataIs( ops_.chunkOffset, b );
   eepromBuf_->dataIs( ops_.chunkOffset, Pelin::Bytes( b.begin(), b.begin() + room ) );
}

bool SfpPlusCtrlSm::doMaybeReadNextChunk( std::uint8_t device ) {
   if ( eepromNextOffset() > 255 ) return false;
   doReadEepromChunk( device, eepromNextOffset(), eepromBlockReadSize() );
   start();
   return true;
}

void SfpPlusCtrlSm::completeA0() {
   auto & st = *h_.xcvrStatus;
   if ( eepromBuf_ ) eepromBuf_->lengthIs( eepromBuf_->size() );
   st.idEepromContentsIs( 0, bufBytes( eepromBuf_ ) );
   auto valid = st.idEepromChecksumValid( 0 );
   if ( !( valid && *valid ) && !st.isWnc25GLoopback() ) {
      auto const v = st.vendorInfo();
      Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, name(), std::string( "pageA0" ),
                cleaned( v.vendorName ), cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
   }
   auto const * id = st.sff8472IdEepromContents();
   std::uint8_t const ccBase = id ? id->storedCcBase() : 0;
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent ) {
      if ( ccBase != eepromChecksum() || !( st.vendorInfo() == oldVendorInfo() ) ) {
         VTRACE( tr, 1, "{} holds another module than the one identified before", name() );
         handleModAbs();
         return;
      }
   }
   oldVendorInfoIs( st.vendorInfo() );
   eepromChecksumIs( ccBase );
   resolveSignalModes();
   if ( pageA2Implemented() ) {
      doStateChange( S::readingExtControl );
      doReadExtStatusOrControl();
   } else {
      doMaybeGoIntoReadingDomThresholdsState();
   }
}

// ---------------------------------------------------------------- A2h
bool SfpPlusCtrlSm::pageA2Implemented() const {
   auto const & st = *h_.xcvrStatus;
   auto const * id = st.sff8472IdEepromContents();
   if ( !id ) return false;
   std::uint8_t const eo = id->enhancedOptions();
   if ( st.isOpticalModule() ) return id->domSupported() || ( eo & 0x78 );
   return ( st.isBaseT10G() || st.isBaseT1000() ) && ( eo & 0x40 );
}

void SfpPlusCtrlSm::doReadExtStatusOrControl() {
   bufZero( *extStatusOrControlBufIs( 2 ) );
   extStatusOrControlBufAllocatedIs( true );
   bufZero( *statusOrControlBufIs( 1 ) );
   begin();
   ops_.statusOrControl = readOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, 1 );
   ops_.extStatusOrControl = readOp( deviceA2, Xcvr::Sff8472PowerControl::offset, 2 );
   start();
}

void SfpPlusCtrlSm::doProcessExtStatusOrControlData() {
   VANTREL_ASSERT( extStatusOrControlBuf_, "extStatusOrControlBuf()" );
   VANTREL_ASSERT( statusOrControlBuf_, "statusOrControlBuf()" );
   powerControlByteIs( bufByte( extStatusOrControlBuf_, 0 ) );
   rateSelectByteIs( bufByte( statusOrControlBuf_, 0 ) );
}

void SfpPlusCtrlSm::doReadStatusOrControl() {
   begin();
   ops_.statusOrControl = readOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, 1 );
   start();
}

void SfpPlusCtrlSm::doProcessStatusOrControlData() {
   std::uint8_t const b = bufByte( statusOrControlBuf_, 0 );
   auto & st = *h_.xcvrStatus;
   // The status may hold no A2h yet (or a short one): its copy is extended
   // with zeros up to byte 110.
   st.idEepromA2ByteIs( Xcvr::Sff8472StatusOrControl::offset, b );
   Xcvr::Sff8472StatusOrControl sc( b );
   auto const modes = st.resolvedSignalModes();
   if ( modes.txFault == Mode::sfpSignalModeSw ) {
      if ( sc.txFaultState() != txFaultState() ) {
         txFaultEventsInc();
         txFaultEventsSinceInsertionInc();
         lastTxFaultEventIs( now() );
      }
      txFaultStateIs( sc.txFaultState() );
   }
   if ( modes.rxLos == Mode::sfpSignalModeSw ) {
      if ( sc.rxLosState() != rxLosState() ) {
         rxLosEventsInc();
         rxLosEventsSinceInsertionInc();
         lastRxLosEventIs( now() );
      }
      rxLosStateIs( sc.rxLosState() );
   }
   if ( ctrlState() == S::readingSwSignalStatus ) doUpdateLodestoreStatus( false, false );
}

void SfpPlusCtrlSm::doConfigureDomRead() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   std::uint8_t offset, len;
   if ( id && id->domInternallyCalibrated() ) {
      offset = domInternalFirst;
      len = domInternalLen;
   } else if ( id && id->domExternallyCalibrated() ) {
      offset = domExternalFirst;
      len = domExternalLen;
   } else {
      VTRACE( tr, 5, "Unknown DOM calibration from reading eeprom." );
      return;
   }
   domDataBufIs( len );
   domDataBufAllocatedIs( true );
   domAlarmWarnFlagBufIs( flagsLen );
   domAlarmWarnFlagBufAllocatedIs( true );
   begin();
   ops_.dom = readOp( deviceA2, offset, len );
   ops_.domOffset = offset;
   ops_.flags = readOp( deviceA2, flagsFirst, flagsLen );
   // A tunable module's channel rides along with every DOM read.
   ops_.domChannelRead = h_.xcvrStatus->isTunable();
   if ( ops_.domChannelRead ) ops_.domChannel = readOp( deviceA2, tuningChannelFirst, 2 );
   domReadConfiguredIs( true );
}

void SfpPlusCtrlSm::doProcessDomData() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   if ( !id || !( id->domInternallyCalibrated() || id->domExternallyCalibrated() ) ) {
      VTRACE( tr, 5, "Unknown DOM calibration from reading eeprom." );
      return;
   }
   auto & st = *h_.xcvrStatus;
   {
      auto const & ops = h_.smbusRequest->ops();
      auto const size = ops_.dom < ops.size() ? ops[ ops_.dom ].data.size() : 0;
      bufFillFromOp( *domDataBufIs( static_cast< std::uint32_t >( size ) ), *h_.smbusRequest, ops_.dom );
   }
   st.registerDataIs( static_cast< std::uint8_t >( ops_.domOffset ), bufBytes( domDataBuf_ ) );
   bufFillFromOp( *domAlarmWarnFlagBufIs( flagsLen ), *h_.smbusRequest, ops_.flags );
   Xcvr::Sff8472StatusContents sc( bufBytes( domAlarmWarnFlagBuf_ ) );
   alarmFlagsIs( sc.alarmStatus() & 0xFFC0 );
   warnFlagsIs( sc.warnStatus() & 0xFFC0 );
   if ( ops_.domChannelRead && st.isTunable() ) {
      bufFillFromOp( *tuningChannelBufIs( 2 ), *h_.smbusRequest, ops_.domChannel );
      st.registerDataIs( tuningChannelFirst, bufBytes( tuningChannelBuf_ ) );
   }
   st.lastDomUpdateTimeIs( now() );
}

void SfpPlusCtrlSm::doReadDomThresholds() {
   auto const * id = h_.xcvrStatus->sff8472IdEepromContents();
   std::uint8_t const len = id && id->domExternallyCalibrated() ? thresholdsExternal : thresholdsInternal;
   begin();
   ops_.thresholds = readOp( deviceA2, thresholdsFirst, len );
   start();
}

// The module's thresholds as read, with the operator's power thresholds in
// their place while the override is on: every entry whose criteria the
// module's vendor name, part number and serial number begin with applies,
// in the order of the entries' names (a later one overwrites an earlier
// one). A module whose thresholds were never read (no valid A0h, no DOM)
// has none to process.
void SfpPlusCtrlSm::doProcessDomThresholds() {
   if ( bufBytes( domThresholdBuf_ ).empty() ) {
      VTRACE( tr, 5, "{} no DOM thresholds read; nothing to process", name() );
      return;
   }
   auto & st = *h_.xcvrStatus;
   if ( !h_.xgc || !h_.xgc->domThresholdOverrideEnabled() ) {
      // The module's own thresholds, published from the buffer as read.
      st.domThresholdOverriddenIs( false );
      st.registerDataIs( thresholdsFirst, bufBytes( domThresholdBuf_ ) );
   } else {
      Pelin::Bytes bytes = bufBytes( domThresholdBuf_ );
      auto const v = st.vendorInfo();
      bool matched = false;
      for ( auto const & [ n, o ] : h_.xgc->domThresholdOverrideMap() ) {
         if ( !o || !beginsWith( v.vendorName, o->vendorName() ) || !beginsWith( v.vendorPn, o->vendorPn() ) ||
              !beginsWith( v.vendorSn, o->vendorSnPrefix() ) ) {
            continue;
         }
         VTRACE( tr, 5, "{} DOM thresholds overridden by {}", name(), n );
         Xcvr::updateSfpDomThresholdWithTorlexData( bytes, Xcvr::domThresholdOverrideValues( *o ) );
         matched = true;
      }
      // No entry for the module: its own thresholds are in force.
      st.domThresholdOverriddenIs( matched );
      st.registerDataIs( thresholdsFirst, bytes );
   }
   st.lastDomThresholdsUpdateTimeIs( now() );
}

void SfpPlusCtrlSm::handleDomThresholdOverrideEnabled() {
   auto const * id = h_.xcvrStatus ? h_.xcvrStatus->sff8472IdEepromContents() : nullptr;
   if ( id && id->domSupported() ) pendingDomThresholdUpdateIs( true );
}

// ---------------------------------------------------------------- power and rate
bool SfpPlusCtrlSm::highPowerClassEnableRequired() const {
   return h_.xcvrStatus->powerCharacteristic() >= basePowerW - 1e-9;
}

bool SfpPlusCtrlSm::highPowerClassEnableAllowed() const {
   double const p = h_.xcvrStatus->powerCharacteristic();
   double const m = h_.xcvrStatus->maxPowerSupportedCharacteristic();
   VTRACE( tr, 7, "{} module power {} W, slot allows {} W", name(), p, m );
   return m == 0.0 || m >= p - 1e-9;
}

bool SfpPlusCtrlSm::publishedModuleRefused() const {
   return h_.xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrPresent && highPowerClassEnableRequired() &&
          toggleSfpHighPowerEnabled() && !highPowerClassEnableAllowed();
}

void SfpPlusCtrlSm::doEnableHighPowerClass() {
   bool const enable = !( xcvrConfigCli() && xcvrConfigCli()->preventSfpHighPowerEnable() );
   Xcvr::Sff8472PowerControl pc( powerControlByte() );
   pc.enableHighPowerClass( enable );
   begin();
   writeOp( deviceA2, Xcvr::Sff8472PowerControl::offset, pc.value() );
   start();
}

void SfpPlusCtrlSm::doLogErrdisablePowerClassUnsupported() {
   auto const & st = *h_.xcvrStatus;
   auto const v = st.vendorInfo();
   // Every interface of the slot is error-disabled for the cause (behind an
   // adapter the slot's name is the cage's, not an interface's).
   if ( h_.xcvrPowerUnsupportedCause && h_.xcvrConfig ) {
      for ( auto const & [ lane, intf ] : h_.xcvrConfig->intfNameMap() ) {
         if ( intf.empty() ) continue;
         if ( !h_.xcvrPowerUnsupportedCause->intfStatus( intf ) ) h_.xcvrPowerUnsupportedCause->intfStatusIs( intf, now() );
      }
   }
   Vyr::log( XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED, name(), cleaned( v.vendorName ),
             cleaned( v.vendorPn ), cleaned( v.vendorRev ), cleaned( v.vendorSn ),
             st.maxPowerSupportedCharacteristic(), st.powerCharacteristic() );
}

bool SfpPlusCtrlSm::rateSelectAllowed() const {
   auto const r = h_.xcvrStatus->rateSelectSupport();
   return r.softRateSelect && ( r.rateSelectDeclared || r.rateIdentifier );
}

// A dual-rate module runs at the lane rate of the interface's link mode: the
// soft RS(0) and RS(1) bits are prepared in the cached bytes 110 and 118
// when that rate differs from the one the module is set to.
bool SfpPlusCtrlSm::doCheckRateSelectNeeded() {
   if ( !rateSelectAllowed() ) return false;
   auto const & st = *h_.xcvrStatus;
   Interface::EthLinkMode const l = h_.ethIntfStatus ? h_.ethIntfStatus->linkMode() : 0;
   auto const speed = Interface::EthTypesApi::linkModeToEthSpeed( l );
   auto const lanes = Interface::EthTypesApi::laneCountNumber( Interface::EthTypesApi::linkModeToEthLaneCount( l ) );
   if ( speed == Interface::EthSpeed::speedUnknown || lanes != 1 ) {
      VTRACE( tr, 7, "{} speed or laneCount unexpected => speed: {}, laneCount: {}", name(), toString( speed ),
              unsigned( lanes ) );
      return false;
   }
   bool const dual50 = st.is50GDualRateModule();
   Xcvr::SerdesSpeed target = 0;
   if ( dual50 ) {
      if ( speed == Interface::EthSpeed::speed50Gbps ) target = 3;
      else if ( speed == Interface::EthSpeed::speed25Gbps ) target = 2;
   } else if ( st.is25GDualRateModule() ) {
      if ( speed == Interface::EthSpeed::speed25Gbps ) target = 2;
      else if ( speed == Interface::EthSpeed::speed10Gbps ) target = 1;
   }
   if ( target == 0 || target == curRateSelectSpeed() ) {
      VTRACE( tr, 7, "{}. No update to configRateSelectSpeed {}", name(), unsigned( curRateSelectSpeed() ) );
      return false;
   }
   VTRACE( tr, 5, "{}: curRateSelectSpeed will be updated from {} to {}", name(), unsigned( curRateSelectSpeed() ),
           unsigned( target ) );
   auto & soc = *statusOrControlBufIs( 1 );
   Xcvr::Sff8472StatusOrControl sc( soc.at( 0 ) );
   sc.rateSelect0SpeedIs( target, dual50 );
   soc.dataIs( 0, { sc.value() } );
   Xcvr::Sff8472ExtStatusOrControl ext( bufBytes( extStatusOrControlBuf_ ) );
   ext.rateSelect1SpeedIs( target, dual50 );
   auto const extBytes = ext.bytes();
   bufFill( *extStatusOrControlBufIs( static_cast< std::uint32_t >( extBytes.size() ) ), extBytes );
   return true;
}

void SfpPlusCtrlSm::doWriteRateSelect() {
   begin();
   writeOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, bufByte( statusOrControlBuf_, 0 ) );
   writeOp( deviceA2, Xcvr::Sff8472PowerControl::offset, bufByte( extStatusOrControlBuf_, 0 ) );
   start();
}

void SfpPlusCtrlSm::doUpdateCurRateSelectSpeed() {
   if ( !bufBytes( statusOrControlBuf_ ).empty() ) rateSelectByteIs( statusOrControlBuf_->at( 0 ) );
   if ( !bufBytes( extStatusOrControlBuf_ ).empty() ) powerControlByteIs( extStatusOrControlBuf_->at( 0 ) );
   curRateSelectSpeedIs( h_.xcvrStatus->rateSelectSpeedHelper( { rateSelectByte() }, { powerControlByte() } ) );
}

// ---------------------------------------------------------------- tunable channel
void SfpPlusCtrlSm::doReadTuningCapabilities() {
   begin();
   writeOp( deviceA2, pageSelectAddr, tuningPage );
   bufZero( *tuningCapabilitiesBufIs( tuningCapabilitiesLen ) );
   tuningCapabilitiesBufAllocatedIs( true );
   ops_.tuningCapabilities = readOp( deviceA2, tuningCapabilitiesFirst, tuningCapabilitiesLen );
   start();
}

void SfpPlusCtrlSm::doProcessTuningCapabilities() {
   h_.xcvrStatus->registerDataIs( tuningCapabilitiesFirst, tuningCapabilitiesBufIs( tuningCapabilitiesLen )->data() );
}

// The wanted channel is written high byte first and read back; the channel
// is read in any case. A module that reports no grid cannot be tuned.
void SfpPlusCtrlSm::doWriteTuningChannel() {
   begin();
   auto & st = *h_.xcvrStatus;
   auto const caps = st.tuningCapabilities();
   VTRACE( tr, 7, "{} first frequency {} last frequency {} min grid {} channel {} grid {}", name(),
           caps.firstFrequency, caps.lastFrequency, Xcvr::getMinGridSpacing( caps.grid ), st.channel(), st.grid() );
   if ( caps.grid.gridSpacing == 0 && caps.grid.tuningRange == 0 ) {
      VTRACE( tr, 1, "{} tunable module reports no grid spacing", name() );
      doStateChange( S::faulty );
      return;
   }
   std::uint32_t const want = st.wantedChannel();
   if ( want != 0 && want != st.currentChannel() ) {
      auto & w = *tuningWriteBufIs( 2 );
      bufFill( w, { static_cast< std::uint8_t >( want >> 8 ), static_cast< std::uint8_t >( want ) } );
      h_.smbusRequest->makeWriteOp( ubokAddr( deviceA2, tuningChannelFirst ), w.data() );
      readOp( deviceA2, tuningChannelFirst, 2 );
   }
   ops_.tuningChannel = readOp( deviceA2, tuningChannelFirst, 2 );
   start();
}

void SfpPlusCtrlSm::doUpdateTuningStatus() {
   auto & st = *h_.xcvrStatus;
   if ( !st.isTunable() ) return;
   VTRACE( tr, 7, "{} tuningChannelBuf= {}", name(), st.currentChannel() );
   auto const caps = st.tuningCapabilities();
   std::uint32_t const ch = st.currentChannel();
   st.channelIs( ch );
   st.gridIs( caps.grid.gridSpacing );
   st.frequencyIs( ch ? caps.firstFrequency + ( ch - 1 ) * caps.grid.gridSpacing : 0 );
   std::string intf;
   if ( h_.xcvrConfig ) intf = h_.xcvrConfig->intfName( 0 ).value_or( std::string() );
   std::optional< Xcvr::SfpTuningConfig > cfg;
   if ( h_.xgc ) cfg = h_.xgc->sfpTuningConfig( intf );
   st.resolvedTuningStatusIs( Xcvr::updateResolvedTuningStatus( cfg ? &*cfg : nullptr, st ) );
}

// ---------------------------------------------------------------- ID EEPROM dump
void SfpPlusCtrlSm::doReadEepromPage( std::uint8_t device ) {
   doReadEepromChunk( device, 0, eepromBlockReadSize() );
}

void SfpPlusCtrlSm::completeA2Dump() {
   auto & st = *h_.xcvrStatus;
   if ( eepromBuf_ ) eepromBuf_->lengthIs( eepromBuf_->size() );
   st.idEepromContentsIs( 1, bufBytes( eepromBuf_ ) );
   st.idEepromDumpTimestampIs( now() );
   st.updateLastValidTime( now() );
   pendingIdEepromDumpRequestIs( false );
   if ( dumpRequestedFromFaulty() ) {
      dumpRequestedFromFaultyIs( false );
      doStateChange( S::faulty );
      armClock( faultRetryTimeout() );
      return;
   }
   auto const * id = st.sff8472IdEepromContents();
   if ( id && id->domSupported() && !domReadConfigured() ) doConfigureDomRead();
   doMaybeGoIntoMonitoringState();
}

// After the extended-control read (and the TX-disable write that may follow
// it): the power class, or rate select, then the thresholds decision.
void SfpPlusCtrlSm::doDomPowerAndRateStep( bool disableOnReject ) {
   if ( highPowerClassEnableRequired() && toggleSfpHighPowerEnabled() ) {
      if ( highPowerClassEnableAllowed() ) {
         doStateChange( S::enableHighPowerClasses );
      } else {
         swTxDisableSavedStateIs( ctrlState() );
         doStateChange( S::xcvrRejected );
         // The transmitter stays off by the pin too (where the slot has it):
         // the soft select alone does not hold a module that ignores it, and
         // an enable made before the module was identified (at start, with
         // the module seated) must not stand.
         h_.configRt->txDisableIs( true );
         if ( disableOnReject ) doSwTxDisable();
         doUpdateLodestoreStatus( false, false );
         doLogErrdisablePowerClassUnsupported();
      }
      return;
   }
   if ( doCheckRateSelectNeeded() ) {
      doStateChange( S::writingRateSelect );
      return;
   }
   doMaybeGoIntoReadingDomThresholdsState();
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

// ---------------------------------------------------------------- software TX disable
void SfpPlusCtrlSm::doSwTxDisable() {
   VANTREL_ASSERT( !bufBytes( statusOrControlBuf_ ).empty(), "statusOrControlBuf()" );
   VTRACE( tr, 5, "{} starting swTxDisable request {} ==> {}", name(), swTxDisabled(), desiredSwTxDisable() );
   txDisableWriteValIs( desiredSwTxDisable() );
   S const saved = swTxDisableSavedState();
   bool const value = saved == S::readingEeprom || saved == S::readingExtControl || desiredSwTxDisable();
   Xcvr::Sff8472StatusOrControl sc( statusOrControlBuf_->at( 0 ) );
   sc.softTxDisableSelectIs( value );
   begin();
   writeOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, sc.value() );
   start();
}

void SfpPlusCtrlSm::completeSwTxDisable( bool ok ) {
   if ( ok ) {
      S const saved = swTxDisableSavedState();
      bool const value = saved == S::readingEeprom || saved == S::readingExtControl || txDisableWriteVal();
      VTRACE( tr, 5, "{} completing swTxDisable request {} ==> {}", name(), swTxDisabled(), value );
      auto & soc = *statusOrControlBufIs( 1 );
      Xcvr::Sff8472StatusOrControl sc( soc.at( 0 ) );
      sc.softTxDisableSelectIs( value );
      soc.dataIs( 0, { sc.value() } );
      swTxDisableAttemptsIs( 0 );
      swTxDisabledIs( value );
   } else {
      swTxDisableAttemptsInc();
      if ( swTxDisableAttempts() <= maxSwTxDisableRetries ) {
         doSwTxDisable();
         return;
      }
      swTxDisableSupportedIs( false );
      VTRACE( tr, 0, "Disabling usage of software TX disable on {}", name() );
   }
   doResumeAfterSwTxDisable();
}

void SfpPlusCtrlSm::doResumeAfterSwTxDisable() {
   switch ( swTxDisableSavedState() ) {
    case S::readingExtControl: doDomPowerAndRateStep( false ); break;
    case S::readingEeprom: doMaybeGoIntoReadingDomThresholdsState(); break;
    case S::monitoring: doMaybeGoIntoMonitoringState(); break;
    default: VANTREL_ASSERT( false, "Updating swTxDisable from an unhandled state" ); break;
   }
}

// ---------------------------------------------------------------- signal modes
void SfpPlusCtrlSm::doUpdateModSignalSwCapabilities() {
   modSignalSwCapabilitiesIs( SfpSignalMode::getSoftwareSignalCapabilities(
      name(), hwPresence(), h_.xcvrStatus->sff8472IdEepromContents() ) );
}

bool SfpPlusCtrlSm::loggingAllowed() const { return h_.xcvrStatus->isOpticalModule() && hwPresence(); }

// The slot's pin is not used where the module has no such pin (the SFP
// side of a QSA28 adapter) or where the module seated uses it for something
// else; without a module nothing is vetoed.
bool SfpPlusCtrlSm::txDisableSignalPinVeto() const {
   return h_.qsa28 || ( hwPresence() && h_.xcvrStatus && h_.xcvrStatus->isSfp10gMrat() );
}

bool SfpPlusCtrlSm::rxLosSignalPinVeto() const {
   return hwPresence() && h_.xcvrStatus && h_.xcvrStatus->isSfp1gRax();
}

void SfpPlusCtrlSm::resolveSignalModes() {
   auto & st = *h_.xcvrStatus;
   Xcvr::SfpSignalCapabilities slot;  // no configuration: no usable pins
   if ( h_.xcvrConfig ) {
      auto const & c = h_.xcvrConfig->sfpSlotCapabilities();
      slot = { c.txDisablePin, c.txFaultPin, c.rxLosPin };
   }
   doUpdateModSignalSwCapabilities();
   // The slot type the logs name is the slot's own, as its adapter status
   // records it (a QSFP cage behind an adapter), not the SFP the controller
   // runs.
   Xcvr::XcvrType slotType = h_.slotType;
   if ( h_.adapterStatus && h_.adapterStatus->slotType() != Xcvr::XcvrType::unknown ) {
      slotType = h_.adapterStatus->slotType();
   }
   auto r = SfpSignalMode::resolveAllSfpSignalModes( slot, modSignalSwCapabilities(), txDisableSignalPinVeto(),
                                                     rxLosSignalPinVeto(), false, loggingAllowed(), name(),
                                                     slotType, st.vendorInfo() );
   st.resolvedSignalModesIs( r );
}

bool SfpPlusCtrlSm::requiresSwSignalPolling() const {
   auto const m = h_.xcvrStatus->resolvedSignalModes();
   return m.txFault == Mode::sfpSignalModeSw || m.rxLos == Mode::sfpSignalModeSw;
}

// A pin event is counted when the pin changes; the handlers also run at
// initialisation and on a new hardware status, where nothing happened.
void SfpPlusCtrlSm::handleTxFaultPinStatus() {
   if ( !initialized() || ctrlState() == S::init ) return;
   auto const mode = h_.xcvrStatus->resolvedSignalModes().txFault;
   VTRACE( tr, 7, "{} TX_FAULT resSignalMode: {}", name(), toString( mode ) );
   if ( mode != Mode::sfpSignalModeHw ) return;
   bool const pin = h_.status->txFaultStatus().level;
   if ( pin == txFaultState() ) return;
   txFaultEventsInc();
   txFaultEventsSinceInsertionInc();
   lastTxFaultEventIs( now() );
   txFaultStateIs( pin );
   if ( ctrlState() == S::monitoring ) doUpdateLodestoreStatus( false, true );
}

void SfpPlusCtrlSm::handleRxLosPinStatus() {
   if ( !initialized() || ctrlState() == S::init ) return;
   auto const mode = h_.xcvrStatus->resolvedSignalModes().rxLos;
   VTRACE( tr, 7, "{} RX_LOS resSignalMode: {}", name(), toString( mode ) );
   if ( mode != Mode::sfpSignalModeHw ) return;
   bool const pin = h_.status->rxLosStatus().level;
   if ( pin == rxLosState() ) return;
   rxLosEventsInc();
   rxLosEventsSinceInsertionInc();
   lastRxLosEventIs( now() );
   rxLosStateIs( pin );
   if ( ctrlState() == S::monitoring ) doUpdateLodestoreStatus( true, false );
}

// ---------------------------------------------------------------- presence
void SfpPlusCtrlSm::handleHwModulePresentChanged() {
   if ( xcvrConfigCli() && xcvrConfigCli()->forceModuleRemoved() ) {
      VTRACE( tr, 7, "{} ignore hw module presence change (virtual removed is set) ", name() );
      return;
   }
   VTRACE( tr, 7, "hw module presence change - call handleModAbs() {}", name() );
   handleModAbs();
}

void SfpPlusCtrlSm::handleModAbs() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleModAbs", *this, 5 );
   hwPresenceIs( h_.status->modulePresent() && !( xcvrConfigCli() && xcvrConfigCli()->forceModuleRemoved() ) );
   VTRACE( tr, 3, "{}: update module hw presence to {}", name(), hwPresence() );
   auto & st = *h_.xcvrStatus;
   S const s = ctrlState();
   // A presence change is counted where the handler acts on one: a module
   // taken down (removed, or re-read from scratch) or a module taken up from
   // notPresent. The runs that find nothing to do (at initialisation on an
   // empty slot, at the end of cooling off with the slot still empty) are no
   // change, so the count follows the presence the status publishes.
   auto countChange = [ this ] {
      presenceCountInc();
      lastPresenceChangeIs( now() );
   };
   auto coolOff = [ this, &countChange ] {
      countChange();
      doStateChange( S::coolingOff );
      doCleanup();
      armClock( reinsertTimeout() );
   };
   if ( !hwPresence() ) {
      st.warmIs( true );
      resolveSignalModes();
      if ( s == S::notPresent ) {
         h_.configRt->txDisableIs( true );
      } else if ( ( s >= S::warmup && s <= S::readingSwSignalStatus ) || s == S::faulty || s == S::disabled ||
                  s == S::readingSfpBaseT || s == S::xcvrRejected ) {
         coolOff();
      }
   } else {
      if ( s == S::notPresent ) {
         countChange();
         doStateChange( S::warmup );
         oldVendorInfoIs( st.vendorInfo() );
         auto const * id = st.sff8472IdEepromContents();
         eepromChecksumIs( id ? id->storedCcBase() : 0 );
         armClock( warmupTimeout() );
      } else if ( s != S::diags && s != S::coolingOff ) {
         coolOff();
      }
   }
   doUpdateLodestoreStatus( false, false );
}

// Diagnostics: the slot is lent to a diagnostics tool. The controller cleans
// up and stands aside (the module counts as not present); back in the
// ordinary mode it starts over from the presence handling. The request may
// hold whatever the tool or the last transfer left: the first A0h chunk is
// prepared again before the warm-up starts it.
void SfpPlusCtrlSm::handleOperationalMode() {
   if ( ctrlState() == S::init ) return;
   SfpSmTrace t( "handleOperationalMode", *this, 5 );
   std::uint8_t const mode = h_.configRt->operationalMode();
   if ( mode == 1 ) {
      doStateChange( S::diags );
      doCleanup();
      doUpdateLodestoreStatus( false, false );
   } else if ( mode == 0 && ctrlState() == S::diags ) {
      doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() );
      domReadConfiguredIs( false );
      doStateChange( S::notPresent );
      handleDisableEnabled();
      handleModAbs();
   }
}

void SfpPlusCtrlSm::handleXcvrPresence() {
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      h_.xcvrStatus->lastDomThresholdsUpdateTimeIs( 0 );
   }
}

// The event state and counters, copied whole into the status: the module's
// (presence as the slot hardware sees it, counters, temperature and voltage
// conditions) and lane 0's (RX LOS and TX fault, the TX bias, TX power and
// RX power conditions). Every condition is fed on every call, with one time
// stamp; a condition statistic changes only when its flag does.
void SfpPlusCtrlSm::doUpdateEventStats() {
   auto & st = *h_.xcvrStatus;
   Vyr::Seconds const t = now();
   std::uint16_t const a = alarmFlags(), w = warnFlags();
   auto feed = [ t ]( Zumb::ConditionStat & c, std::uint16_t flags, unsigned bit ) {
      c.updateIs( Zumb::Event{ ( flags & ( 1u << bit ) ) != 0, t } );
   };
   Xcvr::XcvrEventStats e;
   e.presence = hwPresence() ? Xcvr::XcvrPresence::xcvrPresent : Xcvr::XcvrPresence::xcvrNotPresent;
   e.presenceChanges = presenceCount();
   e.lastPresenceChange = lastPresenceChange();
   e.resetCount = resetCount();
   e.badEepromChecksumEvents = badEepromChecksumEvents();
   e.lastBadEepromChecksumEvent = lastBadEepromChecksumEvent();
   st.xcvrStatsIs( e );
   auto & in = eventStatsInputs_;
   // The status's copies as this controller left them, unless set since.
   bool const copiesAsLeft = statsCopiesChanged_ && !statsCopiesChanged_->changed();
   if ( in.valid && in.alarm == a && in.warn == w && ( copiesAsLeft || st.moduleConditionStats() == in.module ) ) {
      auto const & lanes = st.laneStatsMap();
      Xcvr::LaneEventStats const & p = in.lane;
      auto const heldAsLeft = [ & ] {
         auto const it = lanes.find( 0 );
         return it != lanes.end() && it->second == p;
      };
      if ( ( copiesAsLeft || heldAsLeft() ) && p.rxLos == rxLosState() && p.rxLosEvents == rxLosEvents() &&
           p.lastRxLosEvent == lastRxLosEvent() && p.rxLosEventsSinceInsertion == rxLosEventsSinceInsertion() &&
           p.txFault == txFaultState() && p.txFaultEvents == txFaultEvents() &&
           p.lastTxFaultEvent == lastTxFaultEvent() &&
           p.txFaultEventsSinceInsertion == txFaultEventsSinceInsertion() ) {
         // Every condition already holds its flag: feeding it again changes
         // nothing, and the status keeps what this pass would set.
         if ( statsCopiesChanged_ ) statsCopiesChanged_->changedIs( false );
         return;
      }
   }
   in.valid = false;
   // Lowered before the copies are set: one that changes raises it again.
   auto * const flag = static_cast< StatsCopiesFlag * >( statsCopiesChanged_.get() );
   if ( flag ) flag->changedIs( false );
   Xcvr::XcvrModuleConditionStats x = st.moduleConditionStats();
   feed( x.tempHiAlarm, a, 15 );
   feed( x.tempLoAlarm, a, 14 );
   feed( x.voltageHiAlarm, a, 13 );
   feed( x.voltageLoAlarm, a, 12 );
   feed( x.tempHiWarn, w, 15 );
   feed( x.tempLoWarn, w, 14 );
   feed( x.voltageHiWarn, w, 13 );
   feed( x.voltageLoWarn, w, 12 );
   std::uint64_t const raised0 = flag ? flag->raises() : 0;
   st.moduleConditionStatsIs( x );
   std::uint64_t const raised1 = flag ? flag->raises() : 0;
   Xcvr::LaneEventStats l = st.laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   l.rxLos = rxLosState();
   l.rxLosEvents = rxLosEvents();
   l.lastRxLosEvent = lastRxLosEvent();
   l.rxLosEventsSinceInsertion = rxLosEventsSinceInsertion();
   l.txFault = txFaultState();
   l.txFaultEvents = txFaultEvents();
   l.lastTxFaultEvent = lastTxFaultEvent();
   l.txFaultEventsSinceInsertion = txFaultEventsSinceInsertion();
   feed( l.txBiasHighAlarm, a, 11 );
   feed( l.txBiasLowAlarm, a, 10 );
   feed( l.txPowerHighAlarm, a, 9 );
   feed( l.txPowerLowAlarm, a, 8 );
   feed( l.rxPowerHighAlarm, a, 7 );
   feed( l.rxPowerLowAlarm, a, 6 );
   feed( l.txBiasHighWarn, w, 11 );
   feed( l.txBiasLowWarn, w, 10 );
   feed( l.txPowerHighWarn, w, 9 );
   feed( l.txPowerLowWarn, w, 8 );
   feed( l.rxPowerHighWarn, w, 7 );
   feed( l.rxPowerLowWarn, w, 6 );
   st.laneStatsIs( 0, l );
   // Raised by this pass's own sets alone (at most once each): the copies
   // hold what it set, as the flag lowered says.
   if ( flag && raised1 - raised0 <= 1 && flag->raises() - raised1 <= 1 ) flag->changedIs( false );
   in.alarm = a;
   in.warn = w;
   in.module = x;
   in.lane = l;
   in.valid = true;
}

// ---------------------------------------------------------------- clean-up
void SfpPlusCtrlSm::doCleanup() {
   auto & r = *h_.smbusRequest;
   if ( r.state() == Hardware::UbokRequest::started && r.access() ) r.access()->withdraw( &r );
   r.stateIs( Hardware::UbokRequest::completed );
   disarmClock();
   bufEmpty( eepromBuf_ );
   if ( domDataBufAllocated() ) bufEmpty( domDataBuf_ );
   domThresholdBufDel();
   if ( extStatusOrControlBufAllocated() ) bufEmpty( extStatusOrControlBuf_ );
   // Kept allocated (the soft TX-disable write needs it), emptied of the
   // last module's byte 110.
   bufZero( *statusOrControlBufIs( 1 ) );
   bufZero( *domAlarmWarnFlagBufIs( flagsLen ) );
   if ( tuningCapabilitiesBufAllocated() ) bufEmpty( tuningCapabilitiesBuf_ );
   tuningCapabilitiesBufAllocatedIs( false );
   pendingPhyReprogramIs( false );
   bufEmpty( tuningWriteBuf_ );
   bufEmpty( tuningChannelBuf_ );
   curRateSelectSpeedIs( 0 );
   resetCountIs( 0 );
   sfpProgramPhyStateIs( 0 );
   doCleanupPhy();
   // The next module decides on soft TX disable for itself.
   swTxDisableSupportedIs( false );
   if ( txFaultState() ) {
      txFaultEventsInc();
      lastTxFaultEventIs( now() );
      txFaultStateIs( false );
   }
   txFaultEventsSinceInsertionIs( 0 );
   if ( rxLosState() ) {
      rxLosEventsInc();
      lastRxLosEventIs( now() );
      rxLosStateIs( false );
   }
   rxLosEventsSinceInsertionIs( 0 );
   alarmFlagsIs( 0 );
   warnFlagsIs( 0 );
   // Fresh statistics for the next module: the conditions start over (the
   // counters are the controller's and are copied again at the next refresh).
   h_.xcvrStatus->moduleConditionStatsIs( Xcvr::XcvrModuleConditionStats{} );
   h_.xcvrStatus->laneStatsIs( 0, Xcvr::LaneEventStats{} );
   if ( !hwPresence() ) h_.xcvrStatus->clearIdEepromContents();
   h_.xcvrStatus->idEepromDumpTimestampIs( 0 );
}

// The interface is registered for its external PHY's signal status, unless
// another kind of owner (the QSFP controller of an adapter's cage) holds it;
// a controller of the slot's previous generation, retired but not yet
// released, gives it up to this one.
void SfpPlusCtrlSm::doRegisterExtPhyCallback() {
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir || !h_.ethIntfConfig ) return;
   auto held = dir->xcvrEthPhyIntfSeqStatusCb( intfId() );
   if ( held && held->parentReactor() != this ) {
      if ( held->xcvrType() != MultiLaneXcvrType::sff8472 ) {
         VTRACE( tr, 5, "{} interface {} is held by a {} owner", name(), intfId().toString(),
                 unsigned( held->xcvrType() ) );
         return;
      }
      doCleanupXcvrEpssCb( dir, intfId() );
   }
   dir->xcvrEthPhyIntfSeqStatusCbIs( intfId(), MultiLaneXcvrType::sff8472, this );
}

// Only this controller's own registration is withdrawn: behind an adapter
// the interface may be registered by the QSFP controller that owns the cage.
void SfpPlusCtrlSm::doPrepareToDie() {
   auto const & dir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   if ( !dir || !h_.ethIntfConfig ) return;
   auto held = dir->xcvrEthPhyIntfSeqStatusCb( intfId() );
   if ( held && held->parentReactor() == this ) doCleanupXcvrEpssCb( dir, intfId() );
}

// ---------------------------------------------------------------- buffers and detectors
#define SFP_PLUS_CTRL_SM_BUF_DEF( n )                                             \
   Vyr::Ptr< Hal::Buf > SfpPlusCtrlSm::n##Is( std::uint32_t size ) {              \
      if ( n##_ ) {                                                               \
         n##_->sizeIs( size );                                                    \
      } else {                                                                    \
         n##_ = Hal::bufFactory( size );                                          \
         n##_->hasNotificationActiveIs( true );                                   \
      }                                                                           \
      return n##_;                                                                \
   }                                                                              \
   Vyr::Ptr< Hal::Buf > SfpPlusCtrlSm::n##Del() { return std::exchange( n##_, Vyr::Ptr< Hal::Buf >() ); }
SFP_PLUS_CTRL_SM_BUFS( SFP_PLUS_CTRL_SM_BUF_DEF )
#undef SFP_PLUS_CTRL_SM_BUF_DEF

Vyr::Ptr< Xcvr::SfpMediaTypeSm > SfpPlusCtrlSm::mediaTypeSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status ) {
   if ( mediaTypeSm_ && mediaTypeSm_->status() == status.ptr() ) return mediaTypeSm_;
   mediaTypeSmDel();
   mediaTypeSm_ = Xcvr::SfpMediaTypeSm::SfpMediaTypeSmIs( status );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( true );
   return mediaTypeSm_;
}

Vyr::Ptr< Xcvr::SfpMediaTypeSm > SfpPlusCtrlSm::mediaTypeSmDel() {
   auto sm = std::exchange( mediaTypeSm_, Vyr::Ptr< Xcvr::SfpMediaTypeSm >() );
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

Vyr::Ptr< Xcvr::SfpVendorInfoSm > SfpPlusCtrlSm::vendorInfoSmIs( Vyr::Ptr< Xcvr::SfpNewStatus > const & status ) {
   if ( vendorInfoSm_ && vendorInfoSm_->status() == status.ptr() ) return vendorInfoSm_;
   vendorInfoSmDel();
   vendorInfoSm_ = Xcvr::SfpVendorInfoSm::SfpVendorInfoSmIs( status );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( true );
   return vendorInfoSm_;
}

Vyr::Ptr< Xcvr::SfpVendorInfoSm > SfpPlusCtrlSm::vendorInfoSmDel() {
   auto sm = std::exchange( vendorInfoSm_, Vyr::Ptr< Xcvr::SfpVendorInfoSm >() );
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

void SfpPlusCtrlSm::doConfigureEepromRead() { doReadEepromChunk( deviceA0, 0, eepromBlockReadSize() ); }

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
