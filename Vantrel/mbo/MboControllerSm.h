#pragma once
// The controller of one mid-board optical module (MboCtrlSm): one state
// machine, one clock, one SMBus request, over the register page model of the
// module's part family (Xcvr/Mbo.h).
//
//  - The state changes only through doChangeState; the work of a state is
//    started by whoever changes to it.
//  - The clock's expiry runs handleTimeout, the request's completion
//    handleSmbusRequest; both act on the state current at that moment.
//  - Module interrupts come in as changes of the controller status's
//    interrupt counter (handleInterrupt); lane transmitter enables and
//    signal changes through one lane reactor per channel.
//
// Cold start: init -> newModuleResetDelay (reset held resetTimeout) ->
// initMemory (statusUpdateTimeout after the release: every memory page read)
// -> initMask -> checkXcvrReady (polled until the module reports its data
// ready) -> operating, polled every statusUpdateTimeout (6 s; 1 s while a
// lane has receiver LOS): readingEeprom, 0.3 s later doubleReadStatus (the
// latched registers again), readingDomThresholds (once), writingPortDisable,
// processRxLosStatus. A failed transaction resets the module (reset); the
// tenth failure of the controller's life makes it faulty.
//
// A module configured under two transceiver names publishes the status of
// the name visited last, and ProxyXcvrSm copies it to the other name.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"
#include "Vantrel/mbo/ProxyXcvrSm.h"

#include "Hardware/Moduvar.h"
#include "Vyr/Clock.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Mbo.h"
#include "Xcvr/Xcvr.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace Moduvar {

VYR_ENUM( MboCtrlState, std::uint8_t, init = 0, initWarm = 1, newModuleResetDelay = 2,
          checkXcvrReady = 3, initMemory = 4, initMemoryWarm = 5, initMask = 6,
          readingDomThresholds = 7, writingPortDisable = 8, processRxLosStatus = 9, operating = 10,
          readingEeprom = 11, doubleReadStatus = 12, reset = 13, diagnostics = 14, disabled = 15,
          faulty = 16 )

// The data of a register-array write: bytes by index, 0 where never set.
class MboDataArray {
 public:
   std::uint8_t memArray( std::uint32_t i ) const { return i < a_.size() ? a_[ i ] : 0; }
   std::size_t size() const { return a_.size(); }
   void memArrayIs( std::uint32_t i, std::uint8_t v ) {
      if ( i >= a_.size() ) a_.resize( i + 1, 0 );
      a_[ i ] = v;
   }
   std::uint8_t memArrayDel( std::uint32_t i ) {
      if ( i >= a_.size() ) return 0;
      return std::exchange( a_[ i ], std::uint8_t( 0 ) );
   }
   void memArrayDelAll() {
      for ( auto & b : a_ ) b = 0;
   }
   // Both empty, or both not empty and equal byte for byte (a byte beyond
   // one array counting as 0 there).
   bool operator==( MboDataArray const & o ) const;
   std::string stringValue() const { return "None"; }

 private:
   Pelin::Bytes a_;
};

// One bit a lane (lane n in bit n), at most 24 lanes.
class MboLaneData : public Vyr::PtrInterface {
 public:
   explicit MboLaneData( std::uint8_t numChannels ) : numChannels_( numChannels ) {}
   std::uint8_t numChannels() const { return numChannels_; }
   std::uint32_t value() const { return value_; }
   // A value above 0xFFFFFF is refused (traced); the value stays.
   bool valueIs( std::uint32_t v );
   Xcvr::MboLaneArray mboLaneArray() const;
   void mboLaneArrayIs( Xcvr::MboLaneArray const & a );
   // ceil( numChannels / 8 ) bytes, lanes 8k to 8k+7 in byte k.
   MboDataArray mboRegArray() const;
   void mboRegArrayIs( MboDataArray const & ) {}

 private:
   std::uint8_t numChannels_;
   std::uint32_t value_ = 0;
};

class MboCtrlSm;

// The lane reactors' way to the controller.
class MboLaneConfigSmCallback : public LaneConfigSmCallback {
 public:
   explicit MboLaneConfigSmCallback( MboCtrlSm * sm ) : LaneConfigSmCallback( "callback" ), mboCtrlSm_( sm ) {}
   MboCtrlSm * mboCtrlSm() const { return mboCtrlSm_; }
   void mboCtrlSmIs( MboCtrlSm * sm ) { mboCtrlSm_ = sm; }
   void handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane ) override;
   void handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane ) override;
   void handleLinkModeChange() override {}

 private:
   MboCtrlSm * mboCtrlSm_;  // not counted: the controller owns the callback
};

class MboCtrlSm : public Vyr::PtrInterface {
 public:
   using Status = Hardware::Moduvar::MboControllerStatus;
   using Config = Hardware::Moduvar::MboControllerConfig;
   MboCtrlSm( Vyr::Ptr< Status const > const & status, Vyr::Ptr< Config const > const & config,
              Vyr::Ptr< Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
              Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
              Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
              Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
              Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir );
   ~MboCtrlSm() override;
   static Vyr::Ptr< MboCtrlSm > MboCtrlSmIs(
      Vyr::Ptr< Status const > const & status, Vyr::Ptr< Config const > const & config,
      Vyr::Ptr< Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
      Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
      Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
      Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir );

   // ------------------------------------------------ what it is made of
   Vyr::Ptr< Status const > const & status() const { return status_; }
   std::string const & name() const { return name_; }
   Vyr::Ptr< Config const > const & config() const { return config_; }
   Vyr::Ptr< Config > const & configRt() const { return configRt_; }
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   Vyr::Ptr< Xcvr::MboNewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::MboConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Xcvr::XcvrLaneConfig > const & xcvrLaneConfig() const { return xcvrLaneConfig_; }
   Vyr::Ptr< ProxyXcvrSm > const & proxySm() const { return proxySm_; }
   Vyr::Ptr< Xcvr::MboEepromContents > const & pageContents() const { return pageContents_; }
   Vyr::Ptr< MboLaneData > const & rxLos() const { return rxLos_; }

   // ------------------------------------------------ state and counters
   MboCtrlState ctrlState() const { return ctrlState_; }
   bool enabled() const { return enabled_; }
   bool initialized() const { return initialized_; }
   std::uint8_t enabledCount() const { return enabledCount_; }
   std::uint32_t interruptCount() const { return interruptCount_; }
   Vyr::Seconds lastInterrupt() const { return lastInterrupt_; }
   std::uint32_t xcvrResetCount() const { return xcvrResetCount_; }
   std::uint8_t resetCount() const { return resetCount_; }
   std::uint8_t maxConsecutiveResetCount() const { return maxConsecutiveResetCount_; }
   std::uint8_t deviceNotReadyCount() const { return deviceNotReadyCount_; }
   bool pendingInterrupt() const { return pendingInterrupt_; }
   bool pendingPhyLinkStatusChanged() const { return pendingPhyLinkStatusChanged_; }
   bool pendingTxDisable( Xcvr::ChannelId c ) const {
      auto it = pendingTxDisable_.find( c );
      return it != pendingTxDisable_.end() && it->second;
   }
   Vyr::Seconds statusUpdateTimeout() const { return statusUpdateTimeout_; }
   Vyr::Seconds doubleReadDelay() const { return doubleReadDelay_; }
   Vyr::Seconds resetTimeout() const { return resetTimeout_; }
   static constexpr Vyr::Seconds defaultUpdateTimeout = 6.0;
   static constexpr Vyr::Seconds losUpdateTimeout = 1.0;
   static constexpr Vyr::Seconds defaultDoubleReadDelay = 0.3;
   static constexpr Vyr::Seconds defaultResetTimeout = 1.0;
   bool domThresholdRequested() const { return domThresholdRequested_; }
   bool domThresholdsProcessed() const { return domThresholdsProcessed_; }
   std::uint8_t readRegValue() const { return readRegValue_; }
   Xcvr::MboPageId initMemoryPage() const { return initMemoryPage_; }
   Vyr::Seconds timerDeadline() const;
   std::map< Xcvr::ChannelId, Vyr::Ptr< LaneConfigSm > > const & laneConfigSms() const { return laneConfigSm_; }
   std::map< Xcvr::ChannelId, Vyr::Ptr< Xcvr::XcvrLaneStatus > > const & laneStatuss() const { return laneStatus_; }

   // Event counters kept for the outside (the controller's handlers never
   // change them).
   std::uint32_t badEepromChecksumEventsInc( std::uint32_t n = 1 ) { return badEepromChecksumEvents_ += n; }
   std::uint32_t rxLosEventsInc( std::uint32_t lane, std::uint32_t n = 1 ) { return rxLosEvents_[ lane ] += n; }
   std::uint32_t txLosEventsInc( std::uint32_t lane, std::uint32_t n = 1 ) { return txLosEvents_[ lane ] += n; }
   std::uint32_t txFaultEventsInc( std::uint8_t lane, std::uint32_t n = 1 ) { return txFaultEvents_[ lane ] += n; }

   // ------------------------------------------------ operations
   void createLaneObjects( Vyr::Ptr< Xcvr::MboNewStatus > const & st, Vyr::Ptr< Xcvr::MboConfig const > const & cfg,
                           Vyr::Ptr< Xcvr::XcvrLaneConfig > const & laneCfg );
   void handleTxEnable( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane );
   void handleSignalChange( Xcvr::ChannelId channel, Pelin::String const & xcvrSlot, Xcvr::LaneId lane );
   void handleInterrupt();
   void handleResetStatusChange();
   void handleXcvrStateChange();
   void handleTimeout();
   void handleSmbusRequest();
   void doConfigureTxDisable();
   void doChangeState( MboCtrlState s );
   // Diagnostics: a one-byte read into readRegValue, a one-byte write (only
   // in diagnostics; a device id above 0x7F is refused).
   void doReadReg( std::uint8_t deviceId, std::uint8_t offset );
   void doWriteReg( std::uint8_t deviceId, std::uint8_t offset, std::uint8_t value );
   void doResetMbo();
   void gotoOperatingState();
   void doWritePortDisable();
   bool doInitMemoryPage();
   void setInterruptMasks();
   void doReadDomThreshold();
   void doUpdateStatus();
   void doProcessParamData( Xcvr::MboRegDataArray const & array, std::uint8_t readPos );
   void doProcessDomData( std::uint8_t readPos );
   void doProcessDomThreshold();
   void doProcessStatus();
   void doProcessLosStatus();
   void doWriteRxLosMasks();
   void doUpdateEventStats();
   void doUpdateXcvrStatus();
   void handleXcvrPresence();
   void doCleanup();
   void handleInitialized();

   void xcvrStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & st );
   void xcvrStatusDel();
   void rxLosIs( std::uint8_t lanes );
   Vyr::Ptr< ProxyXcvrSm > proxySmIs( std::string const & name );
   void proxySmDel();
   void notifierIs( Vyr::Ptr< Status const > const & s );
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

   auto inputs() const {
      return std::tie( status_, config_, configRt_, smbusRequest_, clock_, xcvrStatusDir_, xcvrConfigDir_,
                       xcvrLaneConfigDir_, moduvarConfigDir_ );
   }

 private:
   class VyrStatus;
   class VyrSmbusRequest;
   class VyrXcvrStatus;
   using VyrClock = Vyr::ClockReactor< MboCtrlSm >;

   Vyr::Seconds now() const;
   void armTimer( Vyr::Seconds delay );
   void disarmTimer();
   // The request framing: cleared (state 2, then 0) before new operations.
   void clearRequest();
   void startRequest();
   bool deviceIdOk( std::uint8_t device ) const;
   void upperPageSelect( Xcvr::MboRegData const & reg, std::uint8_t * writePos );
   void readMboRegDataArray( Xcvr::MboRegDataArray const & array, std::uint8_t * readPos, std::uint8_t * writePos );
   void writeMboRegDataArray( Xcvr::MboRegDataArray const & array, MboDataArray const & values,
                              std::uint8_t * writePos );
   void finishMemoryInit();
   void forgetSelectedPages();
   void laneConfigSmIs( Xcvr::ChannelId channel, Vyr::Ptr< Xcvr::LaneConfig const > const & lc,
                        std::string const & xcvrName, Xcvr::LaneId lane );
   bool lookUpName( std::string const & name, Vyr::Ptr< Xcvr::MboNewStatus > * st,
                    Vyr::Ptr< Xcvr::MboConfig const > * cfg, Vyr::Ptr< Xcvr::XcvrLaneConfig > * lc ) const;
   bool buildPageModel();
   // Copies read bytes of the buffer into the mirror (count bytes at pos).
   void mirrorBytes( Xcvr::MboRegField const & f, std::uint8_t readPos );

   Vyr::Ptr< Status const > status_;
   std::string name_;
   Vyr::Ptr< Config const > config_;
   Vyr::Ptr< Config > configRt_;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   Vyr::Ptr< Vyr::Clock const > clock_;
   Vyr::Ptr< Vyr::Dir > xcvrStatusDir_;
   Vyr::Ptr< Xcvr::AllConfigDir const > xcvrConfigDir_;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > xcvrLaneConfigDir_;
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > moduvarConfigDir_;

   bool enabled_ = false;
   std::uint8_t enabledCount_ = 0;
   std::uint32_t interruptCount_ = 0;
   Vyr::Seconds lastInterrupt_ = 0.0;
   std::uint32_t xcvrResetCount_ = 0;
   Vyr::Seconds lastXcvrReset_ = 0.0;
   Vyr::Ptr< Xcvr::MboNewStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::MboConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::XcvrLaneConfig > xcvrLaneConfig_;
   Vyr::Ptr< ProxyXcvrSm > proxySm_;
   std::map< Xcvr::ChannelId, Vyr::Ptr< LaneConfigSm > > laneConfigSm_;
   std::map< Xcvr::ChannelId, Vyr::Ptr< Xcvr::XcvrLaneStatus > > laneStatus_;
   Vyr::Ptr< MboLaneConfigSmCallback > laneConfigCallback_;
   bool pendingPhyLinkStatusChanged_ = false;
   std::map< Xcvr::ChannelId, bool > pendingTxDisable_;
   MboCtrlState ctrlState_ = MboCtrlState::init;
   std::uint32_t badEepromChecksumEvents_ = 0;
   Vyr::Seconds lastBadEepromChecksumEvent_ = 0.0;
   std::map< std::uint32_t, std::uint32_t > rxLosEvents_, txLosEvents_;
   std::map< std::uint8_t, std::uint32_t > txFaultEvents_;
   std::uint8_t resetCount_ = 0;
   std::uint8_t maxConsecutiveResetCount_ = 10;
   std::uint8_t deviceNotReadyCount_ = 0;
   std::uint8_t maxDeviceNotReadyCount_ = 10;
   bool mboEnabled_ = false;
   bool pendingInterrupt_ = false;
   Vyr::Ptr< MboLaneData > rxLos_;
   Vyr::Seconds statusUpdateTimeout_ = defaultUpdateTimeout;
   Vyr::Seconds doubleReadDelay_ = defaultDoubleReadDelay;
   Vyr::Seconds resetTimeout_ = defaultResetTimeout;
   Vyr::Ptr< Xcvr::MboEepromContents > pageContents_;
   Xcvr::MboPageId initMemoryPage_{ 0, 0 };
   Pelin::Bytes readBuffer_, writeBuffer_;
   // Where each read operation of the request lands in readBuffer.
   std::vector< std::pair< std::size_t, std::uint8_t > > readOps_;
   bool readRegOp_ = false;
   bool domReadRequested_ = false;
   bool domThresholdRequested_ = false;
   bool domThresholdsProcessed_ = false;
   std::uint8_t readRegValue_ = 0;
   bool initialized_ = false;

   std::unique_ptr< VyrSmbusRequest > vyrSmbusRequest_;
   std::unique_ptr< VyrClock > vyrClock_;
   std::unique_ptr< VyrStatus > vyrStatus_;
   std::unique_ptr< VyrXcvrStatus > vyrXcvrStatus_;
};

Vyr::Ptr< MboCtrlSm > mboCtrlSmFactory(
   Vyr::Ptr< MboCtrlSm::Status const > const & status, Vyr::Ptr< MboCtrlSm::Config const > const & config,
   Vyr::Ptr< MboCtrlSm::Config > const & configRt, Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest,
   Vyr::Ptr< Vyr::Clock const > const & clock, Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir,
   Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > const & moduvarConfigDir );

} // namespace Moduvar
