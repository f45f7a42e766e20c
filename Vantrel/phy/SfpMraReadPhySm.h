#pragma once
// Reads how a copper SFP's PHY is programmed: four autonegotiation
// registers (7.0x0000, 7.0x0010, 7.0xC400, 7.0x0020) through the machine's
// own register queue and the transport the toggle chooses, decoded into a
// program state: exactly one speed advertised (10G, 1G or 100M with
// negotiation on; 100M forced with it off) gives that state, anything else
// (auto-downshift on, several speeds, 5G or 2.5G alone) notProgrammed.
#include "Vantrel/phy/SfpMraMailboxSm.h"
#include "Vantrel/phy/SfpReadPhyBaseSm.h"

namespace Moduvar {

class SfpMraReadPhySm : public SfpReadPhyBaseSm {
 public:
   SfpMraReadPhySm( std::string name, Vyr::Ptr< SfpReadPhyConfig const > config,
                    Vyr::Ptr< SfpReadPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest );
   ~SfpMraReadPhySm() override;
   static Vyr::Ptr< SfpMraReadPhySm > SfpMraReadPhySmIs( std::string name, Vyr::Ptr< SfpReadPhyConfig const > config,
                                                        Vyr::Ptr< SfpReadPhyStatus > status,
                                                        Vyr::Ptr< Hardware::UbokRequest > smbusRequest );

   SfpMraUbok * mraUbok() const { return mraUbok_.ptr(); }
   SfpMraMailboxSm * sfpMraMailboxSm() const { return transport_.mailbox.ptr(); }
   SfpMraDirectSm * sfpMraDirectSm() const { return transport_.direct.ptr(); }
   std::uint16_t anStdCtrl1() const { return anStdCtrl1_; }
   std::uint16_t anAdv() const { return anAdv_; }
   std::uint16_t anVendorProv() const { return anVendorProv_; }
   std::uint16_t an10gtCtrl() const { return an10gtCtrl_; }
   bool initialized() const { return initialized_; }

   void startOp() override;
   void handleMraStatus();
   Xcvr::XcvrBaseTProgramState decodeConfig() const;
   void hasNotificationActiveIs( bool on ) override;
   // The decoding of four register values (the machine's rule, on its own).
   static Xcvr::XcvrBaseTProgramState decode( std::uint16_t anStdCtrl1, std::uint16_t anAdv,
                                              std::uint16_t anVendorProv, std::uint16_t an10gtCtrl,
                                              std::string const & name );

 protected:
   void doCleanup() override;

 private:
   void handleInitialized();
   Vyr::Ptr< SfpMraUbok > mraUbok_;
   std::unique_ptr< SfpAttrReactor< SfpMraReadPhySm > > vyrMraUbok_;
   SfpMraTransport transport_;
   std::uint16_t anStdCtrl1_ = 0, anAdv_ = 0, anVendorProv_ = 0, an10gtCtrl_ = 0;
   bool initialized_ = false;
};

} // namespace Moduvar
