#include "Hardware/Mdio.h"

#include "Xcvr/Cmis.h"

#include <algorithm>

namespace Hardware::Mdio {

std::size_t readOp( UbokRequest & r, std::uint64_t addr, Vyr::Ptr< Hal::Buf > const & buf,
                    std::uint32_t offset, std::uint32_t count ) {
   std::size_t const i = r.makeReadOp( addr, 2 * count, 2 * count );
   r.opsMutable()[ i ].addrSize = addrBytes;
   r.opsMutable()[ i ].wordAccess = true;
   r.opsMutable()[ i ].readByteSwap = ReadByteSwap::none;
   Hal::Buf * target = buf.ptr();
   if ( target ) {
      r.readSinkIs( i, [ target, offset ]( Pelin::Bytes const & b ) { target->dataIs( offset, b ); },
                    Vyr::Ptr< Vyr::PtrInterface const >( buf.ptr() ) );
   }
   return i;
}

std::size_t writeOp( UbokRequest & r, std::uint64_t addr, std::uint16_t value ) {
   Smbus::UbokAddress a( static_cast< std::uint32_t >( addr >> 32 ), static_cast< std::uint32_t >( addr ) );
   a.addrSizeIs( addrBytes );
   return r.makeWriteOp( a, value, WriteByteSwap::swap );
}

std::size_t writeOpRaw( UbokRequest & r, std::uint64_t addr, std::uint16_t const * words,
                        std::uint32_t count ) {
   Pelin::Bytes b;
   for ( std::uint32_t k = 0; k < count; ++k ) {
      b.push_back( static_cast< std::uint8_t >( words[ k ] >> 8 ) );
      b.push_back( static_cast< std::uint8_t >( words[ k ] & 0xff ) );
   }
   std::size_t const i = r.makeWriteOp( addr, b, 2 );
   r.opsMutable()[ i ].addrSize = addrBytes;
   r.opsMutable()[ i ].wordAccess = true;
   // The copy in the request is the only one left: the caller wipes its own.
   std::fill( b.begin(), b.end(), 0 );
   return i;
}

} // namespace Hardware::Mdio
