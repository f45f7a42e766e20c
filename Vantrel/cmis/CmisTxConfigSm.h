#pragma once
// Transmitter configuration of a CMIS module without a full data-path
// reconfiguration: the machine of txOutputDisableChange and
// txOutputPowerChange. One run
//  1. writes the lane transmitter-disable register (page 10h byte 130) when
//     it was asked to and no deferred pass is still due: a media lane is
//     disabled when a host lane that maps to it has no powered data path (as
//     the write shadow records) or when the command line disables it;
//  2. when the sanitized output power is valid, reads the tunable laser's
//     status and, unless a laser tuning is in progress on channel 0 (then the
//     power is deferred to a later pass of the monitor), hands the power to
//     the output power child;
//  3. hands control back to the controller.
// Every step that needs the module is one request; a request without an
// operation (a module without transmitter disable) still completes through
// the loop and is taken like a write.
#include "Vantrel/cmis/CmisTxOutputPowerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpDataPathHelper.h"
#include "Vantrel/cmis/OsfpStepSm.h"

namespace Moduvar {

class CmisEepromManager;

// Where a run stands:
//  created           made, not entered yet
//  txDisableWrite    the transmitter-disable write is in flight (or waits
//                    for its retry)
//  tuningStatusRead  the laser status read is in flight (or waits for its
//                    retry)
//  outputPower       the output power child runs
//  ended             control is handed back
VYR_ENUM( CmisTxConfigPhase, std::uint8_t, created, txDisableWrite, tuningStatusRead,
          outputPower, ended )

class CmisTxConfigSm : public OsfpStepSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using Phase = CmisTxConfigPhase;

   // Requests in the controller's order: transmitter disable, output power
   // (handed to the child), tuning status.
   CmisTxConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                   Request const & txOutputDisableRequest, Request const & txOutputPowerRequest,
                   Request const & tuningStatusRequest );
   ~CmisTxConfigSm() override;
   static Vyr::Ptr< CmisTxConfigSm > CmisTxConfigSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                       OsfpCtrlSm * ctrlSm,
                                                       Request const & txOutputDisableRequest,
                                                       Request const & txOutputPowerRequest,
                                                       Request const & tuningStatusRequest );

   // ---------------------------------------------------------------- views
   Phase phase() const { return phase_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Request const & txOutputDisableRequest() const { return txOutputDisableRequest_; }
   Request const & txOutputPowerRequest() const { return txOutputPowerRequest_; }
   Request const & tuningStatusRequest() const { return tuningStatusRequest_; }
   Vyr::Ptr< Hal::Buf > const & tuningStatusBuf() const { return tuningStatusBuf_; }
   // The wanted transmitter-disable value as a media-lane map (stored in
   // register form).
   std::uint8_t txDisableLocal() const;
   void txDisableLocalIs( std::uint8_t laneMap );
   std::uint8_t txDisableLocalRegister() const { return txDisableLocal_; }
   // Host lanes whose data path is not powered up, as the last computation
   // found them.
   std::uint8_t laneDisableMapLocal() const { return laneDisableMapLocal_; }
   CmisPrgOutputPowerCliConfig const & txPowerCliConfig() const { return txPowerCliConfig_; }
   bool txOutputDisableChangeLocal() const { return txOutputDisableChangeLocal_; }
   Vyr::Ptr< CmisTxOutputPowerSm > const & txOutputPowerSm() const { return txOutputPowerSm_; }
   // Host and media lane maps of the slot; kept when the host-lane count is
   // the same (the map is updated), else made anew.
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelper() const { return dataPathHelper_; }
   Vyr::Ptr< OsfpDataPathHelper > const & dataPathHelperIs(
      Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes );

   // ---------------------------------------------------------------- machine
   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

   // ---------------------------------------------------------------- steps
   void maybeProgramTxDisable();
   void doTxDisable();
   void updateTxDisable();
   void handleTxOutputDisableRequest();
   void maybeProgramTxPowerConfig();
   void readTuningStatus();
   void handleTuningStatusRequest();
   void startTxOutputPowerSm();
   void txOutputPowerSmComplete();

 private:
   class VyrTxOutputPowerSm;
   bool runEnded() const override { return phase_ == Phase::ended; }
   Vyr::Ptr< Xcvr::CmisEepromParser > cmisEepromParser() const;
   void txOutputPowerSmIs( Request const & request );
   Vyr::Ptr< CmisTxOutputPowerSm > txOutputPowerSmDel();
   // The transmitter-disable register and the laser status area.
   Xcvr::CmisRegAddr txDisableArea() const;
   Xcvr::CmisRegAddr laserStatusArea() const;

   Phase phase_ = Phase::created;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< OsfpDataPathHelper > dataPathHelper_;
   Request txOutputDisableRequest_;
   Request txOutputPowerRequest_;
   Request tuningStatusRequest_;
   std::uint8_t txDisableLocal_ = 0;
   std::uint8_t laneDisableMapLocal_ = 0;
   Vyr::Ptr< Hal::Buf > tuningStatusBuf_;
   CmisPrgOutputPowerCliConfig txPowerCliConfig_{};
   bool txOutputDisableChangeLocal_ = false;
   Vyr::Ptr< CmisTxOutputPowerSm > txOutputPowerSm_;
   std::unique_ptr< VyrTxOutputPowerSm > vyrTxOutputPowerSm_;
};

} // namespace Moduvar
