#pragma once
// Coherent FEC-degrade monitors of a CMIS module: a child of the
// configuration machine, and the machine of fecDegradeChange on its own.
// One run takes fecDegradeChange off the pending set and, with a valid
// sanitized configuration, writes in one request (page 30h, bank 0): the
// excessive monitor's raise and clear thresholds at 164 when it is enabled,
// the detected monitor's at 160 when it is enabled (F16, high byte first),
// and always the control byte at 168 (bit 1 excessive, bit 0 detected on).
// A disabled monitor's thresholds stay as the module holds them. A failed
// request is written again, whole, after the controller's retry interval.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

class CmisFecDegradeConfigSm : public CmisConfigChildSm {
 public:
   static constexpr Xcvr::CmisRegAddr coherentFecDegradeArea = Xcvr::CmisRegAddr::upper( 0, 0x30, 160, 9 );
   static constexpr Xcvr::CmisRegAddr detectedThresholdsRegAddr = Xcvr::CmisRegAddr::upper( 0, 0x30, 160, 2 );
   static constexpr Xcvr::CmisRegAddr excessiveThresholdsRegAddr = Xcvr::CmisRegAddr::upper( 0, 0x30, 164, 2 );
   static constexpr Xcvr::CmisRegAddr controlRegAddr = Xcvr::CmisRegAddr::upper( 0, 0x30, 168, 1 );

   CmisFecDegradeConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                           Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisFecDegradeConfigSm > CmisFecDegradeConfigSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig const & fecDegradeSanitizedConfig() const {
      return config_;
   }

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleTimeout() override;
   void handleSmbusRequest() override { handleFecDegradeConfigRequest(); }
   void doFecDegradeConfig();
   void handleFecDegradeConfigRequest();

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::CmisFecDegradeConfigSm::stop()";
   }
   void stopChecks() const override;

 private:
   Vyr::Ptr< Hardware::UbokRequest > request_;
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig config_{};
   bool ended_ = false;
};

} // namespace Moduvar
