#pragma once
// MDIO (clause 45) access to a CFP2 module through a slot's access object.
//
// A register address is the MMD in bits 16 and up and the 16-bit register
// below it (MMD 1 register 0xA000: 0x1A000); the upper 32 bits of the 64-bit
// request address stay zero. Registers are 16 bits wide. The operations go
// through the slot's bus as wide-address accesses (three address bytes):
//  - a read of n registers delivers 2n bytes, register i at bytes 2i and
//    2i + 1, least significant byte first;
//  - a write sends each 16-bit value most significant byte first.
#include "Hardware/Ubok.h"

namespace Hal {
class Buf;
}

namespace Hardware::Mdio {

inline constexpr std::uint8_t addrBytes = 3;

inline std::uint64_t address( std::uint8_t mmd, std::uint16_t reg ) {
   return ( static_cast< std::uint64_t >( mmd ) << 16 ) | reg;
}

// A read of count consecutive registers into buf from offset on (buf's
// length is the caller's).
std::size_t readOp( UbokRequest & r, std::uint64_t addr, Vyr::Ptr< Hal::Buf > const & buf,
                    std::uint32_t offset, std::uint32_t count );
// A write of one register.
std::size_t writeOp( UbokRequest & r, std::uint64_t addr, std::uint16_t value );
// A write of count consecutive registers from words (copied).
std::size_t writeOpRaw( UbokRequest & r, std::uint64_t addr, std::uint16_t const * words,
                        std::uint32_t count );

} // namespace Hardware::Mdio

namespace MdioBokImpl {
// The MDIO access implementation of a slot, as the CFP2-DCO controller takes
// it: the access object it serves requests through (held by the access
// object itself, so not counted here).
class BokImpl : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   BokImpl( std::string const & n, Hardware::UbokAccess * access ) : Vyr::Entity( n ), access_( access ) {}
   Hardware::UbokAccess * access() const { return access_; }

 private:
   Hardware::UbokAccess * access_;
};
} // namespace MdioBokImpl

namespace VmqMdio {
// The MDIO side of a slot's access object on the system-controller device:
// an access object that is one also holds the slot's MDIO access
// implementation.
class Ubok {
 public:
   virtual ~Ubok() = default;
   virtual Vyr::Ptr< MdioBokImpl::BokImpl > bokImpl() const = 0;
};
} // namespace VmqMdio
