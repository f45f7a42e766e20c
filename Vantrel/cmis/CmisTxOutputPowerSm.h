#pragma once
// Target transmitter output power of a CMIS module, run as a child of the
// configuration machine or of the transmitter configuration machine. One
// run takes txOutputPowerChange off the pending set, and unless the module
// overheats or the sanitized setting is not valid writes the sanitized
// target (the module's 16-bit power code, high byte first) to the register
// of lane 0 in one request; once the write is done it publishes the power
// configured on lane 0. A failed write is written again after the
// controller's retry interval until the controller gives up.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisEepromManager.h"

namespace Moduvar {

class CmisTxOutputPowerSm : public CmisConfigChildSm {
 public:
   CmisTxOutputPowerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                        Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisTxOutputPowerSm > CmisTxOutputPowerSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }
   Vyr::Ptr< Hardware::UbokRequest > const & txOutputPowerRequest() const { return request_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Pelin::Bytes const & txPowerStrLocal() const { return txPowerStrLocal_; }
   CmisPrgOutputPowerCliConfig const & txPowerCliConfig() const { return txPowerCliConfig_; }

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleSmbusRequest() override { handleTxOutputPowerRequest(); }
   void updateTxPowerConfig();
   void handleTxOutputPowerRequest();

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::CmisTxOutputPowerSm::stop()";
   }
   void stopChecks() const override;

 private:
   bool underParent() const;
   Vyr::Ptr< Hardware::UbokRequest > request_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Pelin::Bytes txPowerStrLocal_;
   CmisPrgOutputPowerCliConfig txPowerCliConfig_{};
};

} // namespace Moduvar
