#pragma once
// Programs a copper SFP's PHY to a target state: five writes to the
// autonegotiation registers (7.0x0000, 7.0x0010, 7.0x0020, 7.0xC400, then
// 7.0x0000 again, which restarts negotiation), through the machine's own
// register queue and the transport the toggle chooses. Target 2 (100 Mb/s
// forced) is written as target 1, so it reads back as 1. Nothing is read
// back here.
#include "Vantrel/phy/SfpMraMailboxSm.h"
#include "Vantrel/phy/SfpProgramPhyBaseSm.h"

#include <array>

namespace Moduvar {

class SfpMraProgramPhySm : public SfpProgramPhyBaseSm {
 public:
   // The five values written for a target, in order.
   static std::array< std::uint16_t, 5 > programValues( Xcvr::XcvrBaseTProgramState target );

   SfpMraProgramPhySm( std::string name, Vyr::Ptr< SfpProgramPhyConfig const > config,
                       Vyr::Ptr< SfpProgramPhyStatus > status, Vyr::Ptr< Hardware::UbokRequest > smbusRequest );
   ~SfpMraProgramPhySm() override;
   static Vyr::Ptr< SfpMraProgramPhySm > SfpMraProgramPhySmIs( std::string name,
                                                              Vyr::Ptr< SfpProgramPhyConfig const > config,
                                                              Vyr::Ptr< SfpProgramPhyStatus > status,
                                                              Vyr::Ptr< Hardware::UbokRequest > smbusRequest );

   SfpMraUbok * mraUbok() const { return mraUbok_.ptr(); }
   SfpMraMailboxSm * sfpMraMailboxSm() const { return transport_.mailbox.ptr(); }
   SfpMraDirectSm * sfpMraDirectSm() const { return transport_.direct.ptr(); }
   bool initialized() const { return initialized_; }

   void startProgram( Xcvr::XcvrBaseTProgramState target ) override;
   void handleMraStatus();
   void hasNotificationActiveIs( bool on ) override;

 protected:
   void doCleanup() override;

 private:
   void handleInitialized();
   Vyr::Ptr< SfpMraUbok > mraUbok_;
   std::unique_ptr< SfpAttrReactor< SfpMraProgramPhySm > > vyrMraUbok_;
   SfpMraTransport transport_;
   bool initialized_ = false;
};

} // namespace Moduvar
