#pragma once
// Small types of the CMIS slot controller: the bank and page record of an
// outstanding request and the low-power signal of a module.
#include "Vyr/Vyr.h"

#include <cstdint>

namespace Moduvar {

// Bank and page of an outstanding request, kept until its completion.
class SmbusLocalData : public Vyr::PtrInterface {
 public:
   std::uint8_t page() const { return page_; }
   std::uint8_t bank() const { return bank_; }
   std::uint8_t addr() const { return addr_; }
   std::uint8_t & pageRef() { return page_; }
   std::uint8_t & bankRef() { return bank_; }
   void addrIs( std::uint8_t a ) { addr_ = a; }
   static Vyr::Ptr< SmbusLocalData > SmbusLocalDataIs();

 private:
   std::uint8_t page_ = 0;
   std::uint8_t bank_ = 0;
   std::uint8_t addr_ = 0;
};

Vyr::Ptr< SmbusLocalData > smbusLocalDataFactory();

// Whether a CMIS module asks for low power: from its identifier, CMIS
// revision (0x40 is 4.0), module global controls (lower byte 26) and the
// low-power pin (1 asserted). Answers 0 or 1.
class CmisLowPowerSignal : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t lowPwrRequestSw = 0x10;
   static constexpr std::uint8_t lowPwrAllowRequestHw = 0x40;
   static Vyr::Ptr< CmisLowPowerSignal > CmisLowPowerSignalIs();
   int lowPwrS( std::uint8_t identifier, std::uint8_t cmisVersion, std::uint8_t globalControl,
                bool lowPowerPinState ) const;
   // Whether the low-power rules are known for the module: CMIS 4.0 and
   // later, or 3.0 on a QSFP-DD, OSFP or QSFP+ CMIS module. The power and
   // configuration machines leave any other module alone.
   static bool knownModule( std::uint8_t identifier, std::uint8_t cmisVersion );
};
Vyr::Ptr< CmisLowPowerSignal > cmisLowPowerSignalFactory();

} // namespace Moduvar
