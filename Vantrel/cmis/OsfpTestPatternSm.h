#pragma once
// The machine of testPatternChange: programs the PRBS generators and
// checkers of a CMIS module from the slot's sanitized test-pattern
// configuration, reads the controls back and publishes what each side is
// really set to, and while a configuration is active runs the result poller
// as its child, staying the controller's active machine meanwhile.
//
// Four stages, one request each, every transfer of a stage in that request:
//   clear    every side's enable byte and configuration block, the global
//            controls, and zeros over the loopback controls, the loss-of-lock
//            masks and the user pattern (whatever the loopback configuration:
//            the next loopback run finds and reports the module's bytes)
//   write    (active configuration only) the global controls and each
//            enabled side's configuration block
//   enable   each enabled side's enable byte
//   read     the whole control area, decoded and published per side
// then the poller (active configuration) or, with none, reinitialize.
// A failed stage is rebuilt and sent whole after the controller's retry
// interval. Only a pending faulty, modulePresenceChange, reinitialize,
// powerChange or testPatternChange ends a running pattern; a pending diag or
// diagPlus ends it and queues testPatternChange again.
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/CmisTestPatternPoller.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Xcvr/TestPattern.h"

namespace Moduvar {

class OsfpTestPatternSm : public OsfpBaseSm {
 public:
   enum class Stage : std::uint8_t { none, clearing, writing, enabling, reading, polling, ended };
   static std::string_view name( Stage s );

   OsfpTestPatternSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                      Vyr::Ptr< Hardware::UbokRequest > const & clearRequest,
                      Vyr::Ptr< Hardware::UbokRequest > const & writeRequest,
                      Vyr::Ptr< Hardware::UbokRequest > const & enableRequest,
                      Vyr::Ptr< Hardware::UbokRequest > const & readConfigRequest );
   ~OsfpTestPatternSm() override;
   static Vyr::Ptr< OsfpTestPatternSm > OsfpTestPatternSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & clearRequest,
      Vyr::Ptr< Hardware::UbokRequest > const & writeRequest,
      Vyr::Ptr< Hardware::UbokRequest > const & enableRequest,
      Vyr::Ptr< Hardware::UbokRequest > const & readConfigRequest );
   using OsfpBaseSm::name;

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEeprom() const;
   Vyr::Ptr< Xcvr::CmisTestPatternEepromContents > testPatternContents() const;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< Xcvr::TestPatternStatusDir > testPatternStatusDir() const;
   Vyr::Ptr< CmisTestPatternPollerSm > const & testPatternPollerSm() const { return poller_; }
   Stage stage() const { return stage_; }

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleTimeout() override;
   void handleSmbusRequest() override;
   void hasNotificationActiveIs( bool on ) override;

 private:
   void stageIs( Stage s );
   void startStage( Vyr::Ptr< Hardware::UbokRequest > const & req );
   void runStage( Vyr::Ptr< Hardware::UbokRequest > const & req );
   // The completion of a stage's request: true on success (after the
   // controller's success accounting); otherwise the base has arranged a
   // retry or ended the machine.
   bool stageSucceeded();
   Xcvr::TestPatternSideConfig sideConfig( Xcvr::TestPatternSide side ) const;
   bool activeConfig() const;
   Vyr::Ptr< Xcvr::TestPatternSideControlRegion > const & region( Xcvr::TestPatternSide side ) const;

   void doClearControls();
   void handleTestPatternClearRequest();
   void maybeConfigurePrbs();
   void doConfigurePrbs();
   void doWriteGlobalControls();
   void doWriteSideControls( Xcvr::TestPatternSide side );
   void handleTestPatternWriteRequest();
   void doEnablePrbs();
   void doEnableSideControls( Xcvr::TestPatternSide side );
   void handleTestPatternEnableRequest();
   void readTestPatternConfig();
   void handleTestPatternReadConfigRequest();
   void updateOperationalConfig();
   void updateOperationalSideConfig( Xcvr::TestPatternSide side );
   void postConfigure();
   void handlePollerFinished();

   Vyr::Ptr< Hardware::UbokRequest > clearRequest_;
   Vyr::Ptr< Hardware::UbokRequest > writeRequest_;
   Vyr::Ptr< Hardware::UbokRequest > enableRequest_;
   Vyr::Ptr< Hardware::UbokRequest > readConfigRequest_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< CmisTestPatternPollerSm > poller_;
   Vyr::Ptr< Hal::Buf > configPageBuf_;
   Vyr::Ptr< Xcvr::TestPatternSideControlRegion > hostGenCtrlRegionLocal_;
   Vyr::Ptr< Xcvr::TestPatternSideControlRegion > mediaGenCtrlRegionLocal_;
   Vyr::Ptr< Xcvr::TestPatternSideControlRegion > hostCheckCtrlRegionLocal_;
   Vyr::Ptr< Xcvr::TestPatternSideControlRegion > mediaCheckCtrlRegionLocal_;
   Vyr::Ptr< Xcvr::TestPatternGlobalControlRegion > globalCtrlRegionLocal_;
   Pelin::Bytes loopbackControlsLocal_;
   Pelin::Bytes diagMasksLocal_;
   Pelin::Bytes userPatternLocal_;
   Stage stage_ = Stage::none;
};

} // namespace Moduvar
