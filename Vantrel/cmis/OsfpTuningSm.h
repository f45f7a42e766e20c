#pragma once
// Per-lane signal tuning of a CMIS module (transmitter input equalization,
// receiver output pre-emphasis, post-emphasis and amplitude, transmitter
// adaptive input equalization), written through staged control set 0.
//
// It lays the sanitized per-lane tuning values over the module's active
// control set as last read or applied (the write shadow) and writes the
// whole staged block only when that changes anything, followed by one apply
// byte: stand-alone (the machine of tuningChange) the apply-immediate
// control with the control set's lane mask; as the first child of the
// configuration machine the apply-data-path-init control with the
// controller's lane mask. Stand-alone it ends with the controller's
// transition(); as a child it raises completed.
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisEepromManager.h"

namespace Moduvar {

class OsfpTuningSm : public CmisConfigChildSm {
 public:
   OsfpTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                 Vyr::Ptr< Hardware::UbokRequest > const & request );
   ~OsfpTuningSm() override;
   static Vyr::Ptr< OsfpTuningSm > OsfpTuningSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                   OsfpCtrlSm * ctrlSm,
                                                   Vyr::Ptr< Hardware::UbokRequest > const & request );

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   Vyr::Ptr< Hardware::UbokRequest > const & controlSet0Request() const { return request_; }
   Vyr::Ptr< Xcvr::CmisControlSet > const & osfpControlSet() const { return osfpControlSet_; }
   Vyr::Ptr< Xcvr::CmisControlSet > const & osfpControlSetIs( Pelin::Bytes const & bytes,
                                                                std::uint8_t lanes );

   void enter() override;
   void exit() override;
   void handleEvent() override;
   void handleTimeout() override;
   // The request completes here, not through the base's helper.
   void handleSmbusRequest() override { handleControlSet0Request(); }
   void handleControlSet0Request();
   // Builds the control set from the active one and the tuning values, then
   // skips or writes.
   void applyControlSet();

 protected:
   char const * stopTraceName() const override { return "void Moduvar::OsfpTuningSm::stop()"; }
   void stopChecks() const override;

 private:
   Vyr::Ptr< CmisEepromManager > const & eepromManagerIs();
   Xcvr::CmisBaseEepromParser const * eepromParser() const;

   Vyr::Ptr< Hardware::UbokRequest > request_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< Xcvr::CmisControlSet > osfpControlSet_;
   bool ended_ = false;
};

} // namespace Moduvar
