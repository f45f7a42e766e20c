/*
 * Packs per-lane settings of a QSFP module into register bytes and unpacks them again. It works on
 * copies in memory, so a changed value reaches the module only when a caller writes the bytes out.
 * Rate codes take two bits a lane, while tuning codes and the page 03h alarm masks take a nibble,
 * even lanes in the high half. The tuning factories tie an entry to its type, from which its
 * register offset and largest code follow.
 */
#include "Xcvr/Sff8436Control.h"

namespace Xcvr {

namespace {
// A rate code in every 2-bit field.
std::uint8_t spread( std::uint8_t code ) {
   // Code 2 gives 0xAA, code 3 gives 0xFF.
   return static_cast< std::uint8_t >( code | code << 2 | code << 4 | code << 6 );
}
} // namespace

Sff8436RateSelectContents::Sff8436RateSelectContents( std::span< std::uint8_t const > b )
      : rx_( b.size() > 0 ? b[ 0 ] : 0 ), tx_( b.size() > 1 ? b[ 1 ] : 0 ) {}

SerdesSpeed Sff8436RateSelectContents::rateSelectSpeed() const {
   std::uint8_t const code = rx_ & 0x03;
   // Comparing whole bytes with lane 1's code repeated checks all lanes at once: 0xAA in both
   // gives 2, but 0xAA with 0xA9 gives 0.
   if ( code == 0 || rx_ != spread( code ) || tx_ != spread( code ) ) return 0;
   return code;
}

void Sff8436RateSelectContents::rateSelectSpeedIs( SerdesSpeed s ) {
   std::uint8_t const code = s & 0x03;
   rx_ = tx_ = spread( code );
}

std::uint8_t Sff8436TuningEntry::lane( unsigned l ) const {
   std::uint8_t const b = l < 2 ? byte0 : byte1;
   return ( l % 2 == 0 ) ? b >> 4 : b & 0x0F;
}

void Sff8436TuningEntry::laneIs( unsigned l, std::uint8_t code ) {
   if ( l > 3 ) return;
   std::uint8_t & b = l < 2 ? byte0 : byte1;
   code &= 0x0F;
   // The other lane sharing the byte keeps its code: lane 2 set to 5 turns a byte1 of 0x3A into
   // 0x5A.
   b = ( l % 2 == 0 ) ? static_cast< std::uint8_t >( ( b & 0x0F ) | code << 4 )
                      : static_cast< std::uint8_t >( ( b & 0xF0 ) | code );
}

std::uint8_t Sff8436Tuning::offset() const {
   switch ( type_ ) {
    case TuningType::txInputEqualization: return 234;
    case TuningType::rxOutputPreEmphasis: return 236;
    case TuningType::rxOutputAmplitude: return 238;
    default: return 0;
   }
}

std::uint8_t Sff8436Tuning::maxValue() const {
   switch ( type_ ) {
    case TuningType::txInputEqualization: return 10;
    case TuningType::rxOutputPreEmphasis: return 7;
    case TuningType::rxOutputAmplitude: return 3;
    default: return 0;
   }
}

Sff8436TuningPtr sff8436InputEqualizationFactory( Sff8436TuningEntry e ) {
   return std::make_shared< Sff8436Tuning >( TuningType::txInputEqualization, e );
}
Sff8436TuningPtr sff8436OutputEmphasisControlFactory( Sff8436TuningEntry e ) {
   return std::make_shared< Sff8436Tuning >( TuningType::rxOutputPreEmphasis, e );
}
Sff8436TuningPtr sff8436OutputDiffAmpControlFactory( Sff8436TuningEntry e ) {
   return std::make_shared< Sff8436Tuning >( TuningType::rxOutputAmplitude, e );
}
Sff8436TuningPtr sff8436TuningFactory( TuningType t, Sff8436TuningEntry e ) {
   switch ( t ) {
    case TuningType::txInputEqualization: return sff8436InputEqualizationFactory( e );
    case TuningType::rxOutputPreEmphasis: return sff8436OutputEmphasisControlFactory( e );
    case TuningType::rxOutputAmplitude: return sff8436OutputDiffAmpControlFactory( e );
    default: return nullptr;
   }
}

Sff8436AlarmMaskContents::Sff8436AlarmMaskContents( Pelin::Bytes const & b ) {
   // Both bounds matter: a short read leaves the zeros b_ starts with, and surplus bytes are
   // ignored.
   for ( std::size_t i = 0; i < size && i < b.size(); ++i ) b_[ i ] = b[ i ];
}

Sff8436Page03AlarmMaskContents::Sff8436Page03AlarmMaskContents( Pelin::Bytes const & b ) {
   for ( std::size_t i = 0; i < size && i < b.size(); ++i ) b_[ i ] = b[ i ];
}

// Lane l's nibble: byte first + l / 2, the high nibble for even lanes.
void Sff8436Page03AlarmMaskContents::alarms( std::size_t first, Sff8436LaneBasedMask m ) {
   for ( unsigned l = 0; l < 4; ++l ) {
      std::uint8_t & byte = b_[ first + l / 2 ];
      unsigned const shift = ( l % 2 ) ? 0 : 4;
      std::uint8_t const bits = static_cast< std::uint8_t >( alarmBits << shift );
      // Lanes absent from the mask get their alarm bits cleared, so each call replaces the earlier
      // selection. With lanes 0x06, the first byte gains 0x0C and the second 0xC0.
      byte = static_cast< std::uint8_t >( ( m.lanes & ( 1u << l ) ) ? ( byte | bits ) : ( byte & ~bits ) );
   }
}

Sff8436LaneBasedMask Sff8436Page03AlarmMaskContents::alarmsOf( std::size_t first ) const {
   std::uint8_t lanes = 0;
   for ( unsigned l = 0; l < 4; ++l ) {
      unsigned const shift = ( l % 2 ) ? 0 : 4;
      // A lane with just one of its two alarms masked, such as nibble 0x08, is reported as not
      // masked.
      if ( ( ( b_[ first + l / 2 ] >> shift ) & alarmBits ) == alarmBits ) lanes = std::uint8_t( lanes | ( 1u << l ) );
   }
   return { lanes };
}

} // namespace Xcvr
