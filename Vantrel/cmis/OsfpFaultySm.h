#pragma once
// A module that is there but must not be used: published as faulty (and as
// unresponsive to SMBus once its limits are spent) while it stays counted as
// present and warm, put into low power by pin and, where it still answers,
// by the software request. The slot then stays parked here until a presence
// change, a reinitialisation or a media-type override frees it; diagnostics
// may borrow the slot and hand it back.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class OsfpFaultySm : public OsfpBaseSm {
 public:
   // Lower-memory bytes of the module this machine reads or writes.
   static constexpr std::uint8_t identifierByte = 0;
   static constexpr std::uint8_t revisionByte = 1;
   static constexpr std::uint8_t globalControlsByte = 26;
   static constexpr std::uint8_t qsfpDdIdentifier = 0x18;
   static constexpr std::uint8_t cmisVersion3 = 0x30;

   OsfpFaultySm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                 Vyr::Ptr< Hardware::UbokRequest > const & request );

   std::uint8_t globalControlLocal() const { return globalControlLocal_; }

   void enter() override;
   void exit() override;
   void handleEvent() override;
   // The completion of the low-power request: counted, never retried.
   void handleSmbusRequest() override { handleLowPower(); }
   void handleLowPower();

 private:
   std::uint8_t lowerByte( std::uint8_t offset ) const;

   Vyr::Ptr< Hardware::UbokRequest > lowPowerRequest_;
   std::uint8_t globalControlLocal_ = 0;
   bool done_ = false;
};

Vyr::Ptr< OsfpFaultySm > OsfpFaultySmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                         OsfpCtrlSm * ctrlSm,
                                         Vyr::Ptr< Hardware::UbokRequest > const & request );

} // namespace Moduvar
