#pragma once
// Alarm and warning flags of a monitor as a module raises them: its value
// against its own four thresholds, as SFP, QSFP and CMIS memory all lay
// them out (high alarm, low alarm, high warning, low warning, 16 bits each,
// MSB first, in the monitor's own raw unit). A block whose high alarm is not
// above its low alarm is no threshold (four zeros, as some real modules ship,
// or a fill of 0xFF): it raises nothing.
#include "sim/PagedModule.h"

#include <array>
#include <cstdint>

namespace Sim {

struct MonitorFlags {
   static constexpr std::uint8_t highAlarm = 0x1, lowAlarm = 0x2, highWarn = 0x4, lowWarn = 0x8;

   // The four thresholds at offset (device, bank, page as the module holds
   // them); isSigned: two's complement (temperature).
   static std::array< long, 4 > thresholds( PagedModule const & m, std::uint8_t device, std::uint8_t bank,
                                            std::uint8_t page, std::uint8_t offset, bool isSigned ) {
      std::array< long, 4 > t{};
      for ( unsigned i = 0; i < 4; ++i ) t[ i ] = word( m, device, bank, page, offset + 2 * i, isSigned );
      return t;
   }
   static long word( PagedModule const & m, std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                     unsigned offset, bool isSigned ) {
      auto const u = static_cast< std::uint16_t >(
         m.peek( device, bank, page, static_cast< std::uint8_t >( offset ) ) << 8 |
         m.peek( device, bank, page, static_cast< std::uint8_t >( offset + 1 ) ) );
      return isSigned ? static_cast< long >( static_cast< std::int16_t >( u ) ) : static_cast< long >( u );
   }
   // The flags value raises against t (the bits above).
   static std::uint8_t of( long value, std::array< long, 4 > const & t ) {
      if ( !( t[ 0 ] > t[ 1 ] ) ) return 0;
      std::uint8_t f = 0;
      if ( value > t[ 0 ] ) f |= highAlarm;
      if ( value < t[ 1 ] ) f |= lowAlarm;
      if ( value > t[ 2 ] ) f |= highWarn;
      if ( value < t[ 3 ] ) f |= lowWarn;
      return f;
   }
};

} // namespace Sim
