#pragma once
// Laser frequency tuning of a tunable CMIS module, run only inside the
// configuration machine (the frequencyTuningChange operation starts that
// machine). One run:
//  1. takes the sanitized frequency of the slot; a configuration that did
//     not resolve error-disables every interface of the slot
//     (xcvrMisconfigured, logged once) and ends without touching the module;
//  2. unless the interface of lane 0 already carries that cause, reads the
//     grid, channel and fine-tuning registers of lane 0 and ends at once
//     when they already hold the configuration;
//  3. disables lane 0's transmitter and deinitialises every data path of
//     the bank (one request), then reads the data-path states every
//     dataPathDeinitDelay until lane 0 is deactivated, within the larger of
//     the advertised DataPathDeinit duration and the slot's floor (extended
//     once by the DataPathInit bound when lane 0 is still initialising at
//     the deadline); past the deadline the run ends without programming;
//  4. writes the grid byte, the channel number and, with fine tuning, the
//     offset (one request), removing a stale xcvrMisconfigured cause first.
// The parent reads success once completed is raised: only a run that found
// nothing to change or programmed the laser without removing a cause
// succeeds. The machine leaves the transmitter disabled and the data paths
// deinitialised; what follows is the parent's decision.
//
// Every step is one request of its own (the base's reactor sees the
// outstanding one; the step is told by which request it is), and a failed
// step is re-issued whole after the controller's retry interval.
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisEepromManager.h"

namespace Moduvar {

// Where a run stands (the step in flight, or the wait between reads).
VYR_ENUM( OsfpFrequencyTuningPhase, std::uint8_t, created, configRead, deactivating, waiting,
          stateRead, programming, ended )

#define OSFP_FREQUENCY_TUNING_SM_FIELDS( A, P, C, E, O ) A( bool, success, false )

class OsfpFrequencyTuningSm : public CmisConfigChildSm {
 public:
   using Base = CmisConfigChildSm;
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using Phase = OsfpFrequencyTuningPhase;
   OsfpFrequencyTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                          Request const & frequencyTuningReadConfigRequest,
                          Request const & dataPathDeinitRequest,
                          Request const & dataPathDeinitStateReadRequest,
                          Request const & frequencyTuningRequest );
   ~OsfpFrequencyTuningSm() override;
   static Vyr::Ptr< OsfpFrequencyTuningSm > OsfpFrequencyTuningSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & frequencyTuningReadConfigRequest, Request const & dataPathDeinitRequest,
      Request const & dataPathDeinitStateReadRequest, Request const & frequencyTuningRequest );
   VYR_FIELDS( OSFP_FREQUENCY_TUNING_SM_FIELDS )

   // ---------------------------------------------------------------- views
   Phase phase() const { return phase_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrMisconfiguredCause() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisEepromParser > eepromParser() const;
   Request const & frequencyTuningReadConfigRequest() const { return readConfigRequest_; }
   Request const & dataPathDeinitRequest() const { return deinitRequest_; }
   Request const & dataPathDeinitStateReadRequest() const { return deinitStateReadRequest_; }
   Request const & frequencyTuningRequest() const { return tuningRequest_; }
   std::uint8_t txDisableLocal() const { return txDisableLocal_; }
   std::uint8_t dpPwrLocal() const { return dpPwrLocal_; }
   Vyr::Seconds dataPathDeinitMaxTime() const { return dataPathDeinitMaxTime_; }
   Vyr::Seconds dataPathInitMaxTime() const { return dataPathInitMaxTime_; }
   bool dpInitEarlyExit() const { return dpInitEarlyExit_; }
   Vyr::Seconds dataPathDeinitDelay() const { return dataPathDeinitDelay_; }
   Vyr::Seconds dataPathDeinitCumulativeTime() const { return dataPathDeinitCumulativeTime_; }
   Vyr::Seconds dataPathDeactivateMaxTime() const { return dataPathDeactivateMaxTime_; }
   Xcvr::CmisFrequencyTuningCliConfig const & cliConfig() const { return cliConfig_; }
   Vyr::Ptr< Xcvr::TuningConfig > const & tuningConfig() const { return tuningConfig_; }
   Pelin::Bytes const & channelStrLocal() const { return channelStrLocal_; }
   Pelin::Bytes const & fineTuningStrLocal() const { return fineTuningStrLocal_; }
   bool xcvrMisconfiguredCauseCleared() const { return xcvrMisconfiguredCauseCleared_; }

   // ---------------------------------------------------------------- machine
   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleSmbusRequest() override;
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

   // ---------------------------------------------------------------- steps
   void readFrequencyTuningConfig();
   void handleFrequencyTuningReadConfigRequest();
   bool pendingFrequencyConfig( Xcvr::ChannelId lane );
   void dataPathDeinit();
   void handleDataPathDeinitRequest();
   void applyDataPathDeinitDelay();
   void handleDataPathDeinitTimeout();
   void dataPathDeinitStateRead();
   void parseDataPathState();
   void handleDataPathDeinitStateReadRequest();
   void applyFrequencyConfig();
   void handleFrequencyTuningRequest();
   void postConfigure();

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::OsfpFrequencyTuningSm::stop()";
   }
   void stopChecks() const override;

 private:
   void invalidConfiguration();
   void moduleHoldsConfiguration();
   void phaseIs( Phase p );
   Vyr::Ptr< Hal::Buf > bufIs( Vyr::Ptr< Hal::Buf > & buf, std::uint32_t size );

   Phase phase_ = Phase::created;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Request readConfigRequest_;
   Request deinitRequest_;
   Request deinitStateReadRequest_;
   Request tuningRequest_;
   std::unique_ptr< Vyr::ClockReactor< OsfpFrequencyTuningSm > > dataPathDeinitTimer_;
   bool dataPathDeinitTimerInitialized_ = false;
   std::uint8_t txDisableLocal_ = 0;
   std::uint8_t dpPwrLocal_ = 0;
   Vyr::Seconds dataPathDeinitMaxTime_ = 0.0;
   Vyr::Seconds dataPathInitMaxTime_ = 0.0;
   bool dpInitEarlyExit_ = false;
   Vyr::Seconds dataPathDeinitDelay_ = 2.0;
   Vyr::Seconds dataPathDeinitCumulativeTime_ = 0.0;
   Vyr::Seconds dataPathDeactivateMaxTime_ = 0.0;
   Vyr::Ptr< Hal::Buf > laneDataPathStatesBuf_;
   Vyr::Ptr< Hal::Buf > frequencyTuningConfigBuf_;
   Xcvr::CmisFrequencyTuningCliConfig cliConfig_{};
   // The status's tuning (channel, grid, frequency) as taken at entry;
   // replaced by what the module holds once it holds the configuration.
   // exit publishes it.
   struct ItuTuning {
      std::uint32_t channel = 0;
      std::uint32_t grid = 0;
      std::uint32_t frequency = 0;
   };
   ItuTuning ituTuningConfig_;
   Vyr::Ptr< Xcvr::TuningConfig > tuningConfig_;
   Pelin::Bytes channelStrLocal_;
   Pelin::Bytes fineTuningStrLocal_;
   bool xcvrMisconfiguredCauseCleared_ = false;
};

} // namespace Moduvar
