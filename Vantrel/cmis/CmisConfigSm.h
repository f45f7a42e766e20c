#pragma once
// The configuration machine of a CMIS slot: the sub-state machine the
// controller runs for config, speedChange, frequencyTuningChange and
// squelchChange. One run brings the module's data path in line with the
// configuration:
//  1. the desired staged control set (the application of every lane) and
//     the lanes whose application changes;
//  2. transmitters of those lanes, and of lanes the lane configuration
//     disables, switched off, their data paths deinitialised, and the
//     data-path state polled until the module reports them deactivated;
//  3. staged control set 0 written with apply-data-path-init, the fixed
//     initialisation delay, then the configuration error codes and the
//     active control set read back and published;
//  4. the child chain (signal tuning, vendor configuration, output power,
//     squelch, FEC degrade, frequency tuning, loopback), entered through
//     startTuningSm() and left through loopbackSmComplete();
//  5. the final transmitter-disable and data-path power state written, and
//     control handed back.
//
// One request is in flight at a time; each step goes on in the completion
// of the request it issued (handleSmbusRequest() dispatches by the
// outstanding request). A failed transfer that the controller retries comes
// back through handleTimeout(), which re-runs the step that owns the
// outstanding request; one it gives up on ends the run (onSmbusFatal).
// Only modulePresenceChange, reinitialize and faulty stop a run; every other
// operation waits until it has ended.
#include "Vantrel/cmis/CmisDataPathStatePollingSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpDataPathHelper.h"
#include "Vantrel/cmis/OsfpStepSm.h"

namespace Moduvar {

class CmisConfigChain;
class CmisEepromManager;
class OsfpApSelHelper;
class OsfpMuxponderModeHelper;

// Where a run stands, in the order of the sequence:
//  created               made, not entered yet
//  txDisable             the transmitter-disable write is in flight
//  dataPathPwrDown       the data-path power-down write is in flight
//  dataPathDeinitPoll    the data-path state is polled for deactivation
//  stagedControlSet      staged control set 0 and apply-data-path-init
//  dataPathInitWait      the fixed data-path initialisation delay
//  activeControlSetRead  configuration error codes and active control set
//  childChain            the chain of feature machines runs
//  finalState            the final transmitter and data-path write
//  done                  control is handed back
// A transfer booked for retry leaves the phase as it is.
VYR_ENUM( CmisConfigPhase, std::uint8_t, created, txDisable, dataPathPwrDown, dataPathDeinitPoll,
          stagedControlSet, dataPathInitWait, activeControlSetRead, childChain, finalState,
          done )

class CmisConfigSm : public OsfpStepSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using Phase = CmisConfigPhase;

   CmisConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                 Request const & apSelRequest, Request const & activeControlSetRequest,
                 Request const & txDisableRequest, Request const & dataPathPwrDownRequest,
                 Request const & txAndModulePwrFinalStateRequest );
   ~CmisConfigSm() override;
   static Vyr::Ptr< CmisConfigSm > CmisConfigSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & apSelRequest, Request const & activeControlSetRequest,
      Request const & txDisableRequest, Request const & dataPathPwrDownRequest,
      Request const & txAndModulePwrFinalStateRequest );

   // ---------------------------------------------------------------- views
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEeprom() const;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEeprom() const;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Phase phase() const { return phase_; }
   bool finished() const { return phase_ == Phase::done; }
   // The module's host lanes (capabilities' maxChannels), 0 without a status.
   std::uint32_t maxChannels() const;

   Request const & apSelRequest() const { return apSelRequest_; }
   Request const & activeControlSetRequest() const { return activeControlSetRequest_; }
   Request const & txDisableRequest() const { return txDisableRequest_; }
   Request const & dataPathPwrDownRequest() const { return dataPathPwrDownRequest_; }
   Request const & txAndModulePwrFinalStateRequest() const {
      return txAndModulePwrFinalStateRequest_;
   }

   // ---------------------------------------------------------------- helpers
   // Host and media lane maps: lanes widened to whole data paths of the
   // current control set, host lanes to the media lanes of the lane mapping.
   // Kept when the host-lane count is the same (the map is updated), else
   // made anew.
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelper() const { return dataPathHelper_; }
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelperIs(
      Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes );
   Vyr::Ptr< CmisEepromManager > const & eepromManagerIs(
      Pelin::String const & name, Xcvr::XcvrType xcvrType,
      Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & parsedEeprom );
   Vyr::Ptr< CmisEepromManager > eepromManagerDel();
   // Whether the slot's status records a muxponder-capable module; the
   // muxponder helper exists for such modules only.
   bool muxponderModeCapable() const;
   void createApSelHelper();
   Vyr::Ptr< OsfpApSelHelper > const & apSelHelper() const { return apSelHelper_; }
   // Kept when every argument equals the held helper's, else made anew.
   // Written by hand: the helper is built through osfpApSelHelperFactory, the
   // registry's factory, which the generated accessor would bypass.
   Vyr::Ptr< OsfpApSelHelper > const & apSelHelperIs(
      Pelin::String const & name, Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneConfig,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents const > const & eepromContents,
      std::uint8_t lanes, CoherentCliConfig const & coherentCliConfig, bool isCoherentModule,
      bool is800gActiveMedia, Xcvr::CmisApplicationMapping const & overrideApplicationMap );

   // ---------------------------------------------------------------- local values
   // Register form stored, map form read and written (see the .cpp).
   std::uint8_t txDisableLocal() const;
   void txDisableLocalIs( std::uint8_t map );
   std::uint8_t dpPwrLocal() const;
   void dpPwrLocalIs( std::uint8_t map );
   std::uint8_t txDisableLocalRegister() const { return txDisableLocal_; }
   std::uint8_t dpPwrLocalRegister() const { return dpPwrLocal_; }
   std::uint8_t laneDisableMapLocal() const { return laneDisableMapLocal_; }
   void laneDisableMapLocalIs( std::uint8_t m ) { laneDisableMapLocal_ = m; }
   Vyr::Ptr< Xcvr::CmisControlSet > const & stagedControlSetLocal() const {
      return stagedControlSetLocal_;
   }
   void stagedControlSetLocalIs( Vyr::Ptr< Xcvr::CmisControlSet > const & s ) {
      stagedControlSetLocal_ = s;
   }
   std::uint8_t controlSetLaneDiff() const { return controlSetLaneDiff_; }
   void controlSetLaneDiffIs( std::uint8_t d ) { controlSetLaneDiff_ = d; }
   bool controlSetNeedsChange() const { return controlSetLaneDiff_ != 0; }
   bool moduleInitialized() const;
   bool configErrorPresent() const;

   Vyr::Ptr< Hal::Buf > const & configErrorCodesBuf() const { return configErrorCodesBuf_; }
   Vyr::Ptr< Hal::Buf > const & configErrorCodesBufIs( std::uint32_t size );
   void configErrorCodesBufDel() { configErrorCodesBuf_ = nullptr; }
   Vyr::Ptr< Hal::Buf > const & activeControlSetBuf() const { return activeControlSetBuf_; }
   Vyr::Ptr< Hal::Buf > const & activeControlSetBufIs( std::uint32_t size );
   void activeControlSetBufDel() { activeControlSetBuf_ = nullptr; }
   bool dataPathInitTimerInitialized() const { return dataPathInitTimerInitialized_; }
   Vyr::Seconds dataPathInitTimeMin() const;

   // The data-path state poll of the deinitialisation: the data-path state
   // poller reads page 11h bytes 128-131 until the lanes being powered down
   // all read DPDeactivated, timed by the module's advertised DataPathDeinit
   // duration; its status's result ends the step.
   bool dataPathStatePollRunning() const { return dataPathStatePoller_ != nullptr; }
   Vyr::Ptr< CmisDataPathStatePollingSm > const & dataPathStatePoller() const {
      return dataPathStatePoller_;
   }
   Vyr::Ptr< CmisStatePollingStatus > const & dataPathDeinitPollingStatus() const {
      return dataPathDeinitPollingStatus_;
   }
   // Stops the poller and lets it go (after the event that may be its own).
   void dataPathStatePollerDel();

   // ---------------------------------------------------------------- machine
   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void hasNotificationActiveIs( bool on ) override;

   // ---------------------------------------------------------------- tx disable, deinit
   void computeApSelChangesAndThenDoTxDisableAndModulePwrDown();
   void preparePwrDownRequests();
   void doTxDisable();
   void updateTxDisable();
   void handleTxDisableRequest();
   void doDataPathPwrDown();
   void updateDataPathPwr();
   void handleDataPathPwrDownRequest();
   void handleDeinitPollingCompletion();
   bool serviceOutstandingPowerDownEvents( std::uint8_t oldDataPathPwr,
                                           std::uint8_t newDataPathPwr );

   // ---------------------------------------------------------------- control sets
   void maybeConfigureApSel();
   void handleApSelRequest();
   void handleDataPathInitTimeout();
   void readActiveControlSet();
   void handleActiveControlSetRequest();
   void updateCurrentMapping();

   // ---------------------------------------------------------------- tuning defaults, FEC
   Xcvr::CmisTuningParamValue defaultTuningParams( std::uint8_t channel ) const;
   void populateDefaultActiveControlSet();
   void updatePhyCoherentStatus( Vyr::Ptr< Xcvr::CmisControlSet > const & activeSet );

   // ---------------------------------------------------------------- child chain
   // The chain of feature machines (CmisConfigChain): startTuningSm() makes
   // it and enters its first link; its end calls doSetTxAndModulePwrFinalState()
   // (or exit() after a failed frequency tuning that the run cannot survive).
   void startTuningSm();
   void loopbackSmComplete();
   Vyr::Ptr< CmisConfigChain > const & chain() const { return chain_; }
   // Stops and drops the running child (a run that is being abandoned).
   void stopChildren();

   // ---------------------------------------------------------------- final state
   void doSetTxAndModulePwrFinalState();
   void doSetModulePwrFinalState( std::uint8_t newDataPathPwr );
   void handleTxAndModulePwrFinalStateRequest();

 private:
   class VyrDeinitPollingStatus;
   bool runEnded() const override { return finished(); }
   void phaseIs( Phase p );
   // Timers off, SMBus trace off, control back to the controller.
   void handBack();
   void startRequest( Request const & req, bool mask );
   // The step went on after a successful completion and this run is still
   // the one that should go on.
   bool succeeded();
   std::uint8_t desiredControlSetLanes() const;
   Vyr::Ptr< Xcvr::CmisControlSet > activeControlSetFromShadow() const;
   Vyr::Ptr< Xcvr::CmisControlSet > desiredControlSet();
   void createMuxponderModeHelper();
   bool hasMuxponderModeHelper() const;
   void muxponderModeStatusFrom( Vyr::Ptr< Xcvr::CmisControlSet > const & set );
   std::uint8_t muxponderHostTxDisableMap( std::uint8_t hostMap ) const;
   bool inMuxponderMode() const;
   bool coherentModule() const;
   bool isCmis3() const;
   std::uint8_t laneTransmitOutputDisableMap() const;
   bool txDisableSupported() const;
   Vyr::Seconds dataPathInitDelay() const;

   Request apSelRequest_;
   Request activeControlSetRequest_;
   Request txDisableRequest_;
   Request dataPathPwrDownRequest_;
   Request txAndModulePwrFinalStateRequest_;
   std::unique_ptr< Vyr::ClockReactor< CmisConfigSm > > dataPathInitTimer_;
   bool dataPathInitTimerInitialized_ = false;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< OsfpApSelHelper > apSelHelper_;
   Vyr::Ptr< OsfpMuxponderModeHelper > muxponderModeHelper_;
   Vyr::Ptr< OsfpDataPathHelper > dataPathHelper_;
   Vyr::Ptr< Hal::Buf > configErrorCodesBuf_;
   Vyr::Ptr< Hal::Buf > activeControlSetBuf_;
   std::uint8_t laneDisableMapLocal_ = 0;
   std::uint8_t txDisableLocal_ = 0;
   std::uint8_t dpPwrLocal_ = 0;
   Vyr::Ptr< Xcvr::CmisControlSet > stagedControlSetLocal_;
   std::uint8_t controlSetLaneDiff_ = 0;
   Vyr::Ptr< CmisStatePollingStatus > dataPathDeinitPollingStatus_;
   std::unique_ptr< VyrDeinitPollingStatus > vyrDeinitPollingStatus_;
   Vyr::Ptr< CmisDataPathStatePollingSm > dataPathStatePoller_;
   Vyr::Ptr< CmisConfigChain > chain_;
   Phase phase_ = Phase::created;
};

} // namespace Moduvar
