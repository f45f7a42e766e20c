#pragma once
// Module-specific register settings that two kinds of module need once their
// data path is configured, written by the second child of the configuration
// machine (after signal tuning):
//  - an Acacia 400G-ZR coherent module of the Torlex brand: the media
//    receive-power alarm trigger (1) in the vendor configuration register;
//  - the customer's special optics (two part numbers): 3 in the reserved
//    register at page 10h byte 232.
// Both go on one request; when neither applies the machine ends at once. It
// never becomes the controller's active machine and removes no operation.
#include "Vantrel/cmis/CmisConfigChildSm.h"
#include "Vantrel/cmis/CmisEepromManager.h"

#include <array>
#include <string_view>

namespace Moduvar {

class OsfpVendorConfigSm : public CmisConfigChildSm {
 public:
   static constexpr std::uint8_t mediaRxPowerAlarmTrigger = 1;
   static constexpr std::uint8_t quenbyOpticsCode = 3;
   // The customer's special optics, by vendor part number (trailing blanks
   // of the module's field do not count).
   static constexpr std::array< std::string_view, 2 > quenbyOpticsPartNumbers = {
      "QNB-400G-ZR-SP", "QNB-800G-2FR4-SP" };
   // Vendor-use register of page 10h that the special optics read.
   static constexpr Xcvr::CmisRegAddr quenbyOpticsReservedReg =
      Xcvr::CmisRegAddr::upper( 0, 0x10, 232, 1 );

   OsfpVendorConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                       Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< OsfpVendorConfigSm > OsfpVendorConfigSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Hardware::UbokRequest > const & initConfigRequest() const { return request_; }

   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleSmbusRequest() override { handleInitConfigRequest(); }
   void handleInitConfigRequest();
   void maybeAcacia400GZrInitConfig();
   void maybeWriteQuenbyOpticsReservedReg();

   // The part number names one of the special optics.
   static bool isQuenbyOptics( std::string partNumber );

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::OsfpVendorConfigSm::stop()";
   }
   void stopChecks() const override;

 private:
   // Fills the request with whatever applies and starts it; ends at once
   // when nothing does.
   void issue();

   Vyr::Ptr< Hardware::UbokRequest > request_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   bool ended_ = false;
};

} // namespace Moduvar
