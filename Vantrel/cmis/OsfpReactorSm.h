#pragma once
// The event front of one CMIS slot. It watches what describes the slot from
// outside (pin-layer status, published module status, slot configuration,
// sanitized command-line configuration, line-system configuration and the
// performance-monitoring status directory) and turns the changes that matter
// into pending operations of the slot controller, then triggers it. It never
// talks to the module. Link-mode and tuning changes are debounced on two
// clocks of its own, so a burst of changes becomes one operation one delay
// after the first change of the burst.
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Interface/Interface.h"
#include "LineSystem/LineSystem.h"

#include <memory>

namespace Moduvar {

class CmisPerfMonReactorSm;

// The monitoring machine implements this; the reactor asks it to rescale its
// polling when the firmware-update slow-down setting changes.
class CmisPollingIntervalAdjuster {
 public:
   virtual ~CmisPollingIntervalAdjuster() = default;
   virtual void adjustPollingInterval() = 0;
};

class OsfpReactorSm : public Vyr::PtrInterface {
 public:
   OsfpReactorSm( Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status,
                  Vyr::Ptr< CmisCliConfig const > const & cmisCliConfig,
                  Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
                  Vyr::Ptr< Vyr::Clock const > const & linkModeChangeTimer,
                  Vyr::Ptr< Vyr::Clock const > const & tuningChangeTimer,
                  Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                  Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethPhyIntfStatusDir,
                  OsfpCtrlSm * ctrlSm,
                  Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & lineSystemConfig,
                  Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
                  Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir,
                  Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir );
   ~OsfpReactorSm() override;

   // Builds the reactor with notification on.
   static Vyr::Ptr< OsfpReactorSm > OsfpReactorSmIs(
      Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status,
      Vyr::Ptr< CmisCliConfig const > const & cmisCliConfig,
      Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
      Vyr::Ptr< Vyr::Clock const > const & linkModeChangeTimer,
      Vyr::Ptr< Vyr::Clock const > const & tuningChangeTimer,
      Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
      Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethPhyIntfStatusDir,
      OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & lineSystemConfig,
      Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
      Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir,
      Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir );
   // The controller's start-up form: everything from the slot record, the
   // controller's clock for both timers.
   static Vyr::Ptr< OsfpReactorSm > OsfpReactorSmIs( OsfpCtrlSm * ctrlSm,
                                                     Vyr::Ptr< OsfpCommonSmData > const & ocsd );

   // ---------------------------------------------------------------- attributes
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status() const { return status_; }
   Vyr::Ptr< CmisCliConfig const > const & cmisCliConfig() const { return cmisCliConfig_; }
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Vyr::Clock const > const & linkModeChangeTimer() const { return linkModeChangeTimer_; }
   Vyr::Ptr< Vyr::Clock const > const & tuningChangeTimer() const { return tuningChangeTimer_; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethPhyIntfStatusDir() const {
      return ethPhyIntfStatusDir_;
   }
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   // The controller is going: the reactor stops reacting and forgets it.
   void ctrlSmDel();
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & lineSystemConfig() const {
      return lineSystemConfig_;
   }
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir() const { return xcvrPerfMonDir_; }
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir() const {
      return perfMonSmConfigDir_;
   }
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir() const {
      return perfMonSmStatusDir_;
   }
   bool linkModeWaiting() const { return linkModeWaiting_; }
   bool tuningWaiting() const { return tuningWaiting_; }
   Vyr::Ptr< CmisPerfMonReactorSm > const & perfMonReactorSm() const { return perfMonReactorSm_; }
   bool initialized() const { return initialized_; }
   // Deadlines of the two debounce clocks (never while idle).
   Vyr::Seconds linkModeChangeDeadline() const;
   Vyr::Seconds tuningChangeDeadline() const;

   bool relluReloadUnderway() const;
   void handleInitialized();
   void hasNotificationActiveIs( bool on ) override;

   // ---------------------------------------------------------------- hardware and status
   void handleModAbs();
   void handleInt();
   void handleCmisSlotCapabilityChange();
   void handleXcvrOverheating();
   void handleXcvrState();
   void handleForceModuleRemoved();
   void handlePollingSlowedDown();
   void doUpdateFaultyUnsupported();

   // ---------------------------------------------------------------- lanes and line system
   void handleTxEnable( Xcvr::LaneId lane );
   void handleSignalChange();
   void handleLinkModeChange();
   void handlePolsTxEnable( Xcvr::ChannelId channel );
   void handleSlotTuningParams();
   void handleLineSystemConfig();
   void handleLinkModeChangeTimeout();
   void handleSlotTuningParamsChangeTimeout();

   // ---------------------------------------------------------------- command line
   void handleMediaTypeOverrideCli();
   void handleIdEepromDumpRequest();
   void handleDomThresholdOverrideChanged();
   void handleFrequencyTuningConfig();
   void handleCoherentCliConfig();
   void handlePrgOutputPowerCliConfig();
   void handleTransmitOutputDisableConfig();
   void handleModulePowerIgnore();
   void handleTestPatternConfig();
   void handleApplicationOverride();
   void handleCmisFwManagement();
   void handleRxAutoSquelchConfig();
   void handleFecDegradeConfig();
   void handleLoopbackConfig();
   // The "CmisLoopback" toggle, read once per process; tests may forget it.
   static void loopbackToggleForget();

   // ---------------------------------------------------------------- performance monitoring
   void handlePerformanceMonitoringConfig();
   void handlePerfMonSmStatus( Pelin::String const & key );
   Vyr::Ptr< CmisPerfMonReactorSm > perfMonReactorSmIs(
      OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus );
   Vyr::Ptr< CmisPerfMonReactorSm > perfMonReactorSmDel();

 private:
   template< class W >
   class VyrWatcher;
   using VyrClockTimer = Vyr::ClockReactor< OsfpReactorSm >;

   void entryTrace( char const * handler ) const;
   void trigger();
   void triggerIfInitialized();
   bool initializedOrStartupMode1() const;
   bool modulePresent() const;
   std::uint8_t mediaType() const;
   Vyr::Seconds linkModeDelay() const;
   Vyr::Seconds tuningDelay() const;
   // Dispatch of the nested reactors.
   void onStatus( std::string_view attr, std::string const & key );
   void onXcvrStatus( std::string_view attr, std::string const & key );
   void onXcvrConfig( std::string_view attr, std::string const & key );
   void onCmisCliConfig( std::string_view attr, std::string const & key );
   void onLineSystemConfig( std::string_view attr, std::string const & key );
   void onPerfMonSmStatusDir( std::string_view attr, std::string const & key );

   Vyr::Ptr< CmisHwAgnosticControllerStatus const > status_;
   Vyr::Ptr< CmisCliConfig const > cmisCliConfig_;
   Vyr::Ptr< Xcvr::CmisStatus const > xcvrStatus_;
   Vyr::Ptr< Vyr::Clock const > linkModeChangeTimer_;
   Vyr::Ptr< Vyr::Clock const > tuningChangeTimer_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethPhyIntfStatusDir_;
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > lineSystemConfig_;
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > xcvrPerfMonDir_;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > perfMonSmConfigDir_;
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > perfMonSmStatusDir_;
   bool linkModeWaiting_ = false;
   bool tuningWaiting_ = false;
   Vyr::Ptr< CmisPerfMonReactorSm > perfMonReactorSm_;
   bool initialized_ = false;

   std::unique_ptr< Vyr::NotifieeConst > vyrStatus_;
   std::unique_ptr< Vyr::NotifieeConst > vyrCmisCliConfig_;
   std::unique_ptr< Vyr::NotifieeConst > vyrXcvrStatus_;
   std::unique_ptr< VyrClockTimer > vyrLinkModeChangeTimer_;
   std::unique_ptr< VyrClockTimer > vyrTuningChangeTimer_;
   std::unique_ptr< Vyr::NotifieeConst > vyrXcvrConfig_;
   std::unique_ptr< Vyr::NotifieeConst > vyrLineSystemConfig_;
   std::unique_ptr< Vyr::NotifieeConst > vyrPerfMonSmStatusDir_;
};

Vyr::Ptr< OsfpReactorSm > osfpReactorSmFactory( OsfpCtrlSm * ctrlSm,
                                                Vyr::Ptr< OsfpCommonSmData > const & ocsd );

} // namespace Moduvar
