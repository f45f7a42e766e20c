// The laser tuning registers of the CMIS parser.
#include "Xcvr/Cmis.h"

namespace Xcvr {

void CmisGridSpacingSelect::setGrid( std::uint8_t & reg, GridSpacing g, std::uint8_t cmisVersion ) {
   (void)cmisVersion;  // the same field in every revision with tunable lasers
   reg = static_cast< std::uint8_t >( ( reg & 0x0F ) | ( ( static_cast< std::uint8_t >( g ) & 0x0F ) << 4 ) );
}

CmisFrequencyConfig CmisBaseEepromParser::decodeFrequencyConfig( ChannelId lane ) const {
   CmisFrequencyConfig c;
   if ( lane >= 8 ) return c;
   if ( auto const g = reg8( selectedGridSpacing().value( lane ) ) ) {
      c.gridSpacing = CmisGridSpacingSelect::grid( *g );
      c.fineTuning = *g & 0x01;
   }
   auto s16 = [ this ]( CmisRegAddr const & a ) -> std::int16_t {
      auto const b = regBytes( a );
      if ( !b || b->size() < 2 ) return 0;
      return static_cast< std::int16_t >( ( ( *b )[ 0 ] << 8 ) | ( *b )[ 1 ] );
   };
   c.channel = s16( channelNum().value( lane ) );
   c.fineTuningOffset = s16( fineTuning().value( lane ) );
   return c;
}

} // namespace Xcvr
