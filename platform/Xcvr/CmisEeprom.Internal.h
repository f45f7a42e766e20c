#pragma once
// What the source files of the CMIS memory decoders (CmisEeprom.cpp and its
// topic files) share and nobody else uses: byte access to a page in place,
// the texts of codes, the areas the raw store keeps, and the notes of a
// page's invalid fields.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisKeptPage.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Xcvr::CmisEepromDetail {

inline constexpr std::size_t pageSize = 128;

// Bytes in place: a page of the raw store or part of one.
using ByteView = std::span< std::uint8_t const >;

inline std::uint16_t be16( ByteView p, unsigned offset ) {
   return static_cast< std::uint16_t >( ( p[ offset ] << 8 ) | p[ offset + 1 ] );
}

inline std::int16_t bes16( ByteView p, unsigned offset ) {
   return static_cast< std::int16_t >( be16( p, offset ) );
}

// Byte of an upper page by its offset in the 256-byte window.
inline std::uint8_t up( Pelin::Bytes const & p, unsigned offset ) { return p[ offset - 128 ]; }
inline std::uint16_t up16( Pelin::Bytes const & p, unsigned offset ) { return be16( p, offset - 128 ); }
inline std::int16_t upS16( Pelin::Bytes const & p, unsigned offset ) { return bes16( p, offset - 128 ); }

inline std::string hex( std::uint8_t v ) { return fmt::format( "0x{:02x}", v ); }

inline std::string named( char const * n, std::uint8_t code ) {
   return n ? std::string( n ) : fmt::format( "unknown ({})", hex( code ) );
}

// The bytes of an area where the raw store keeps them (no copy); nothing
// unless all are there.
inline std::optional< ByteView > areaBytes( CmisRawEepromContents const * raw, CmisRegAddr const & a ) {
   if ( a.size() == 0 ) return ByteView();
   unsigned const first = a.addr();
   unsigned const last = first + a.size();  // one past
   if ( last > 256 || ( first < 128 && last > 128 ) || !raw ) return std::nullopt;
   Pelin::Bytes const * bytes =
      cmisKeptPage( *raw, a.bank(), a.page(), static_cast< std::uint8_t >( first ) );
   std::size_t const from = first < 128 ? first : first - 128u;
   if ( !bytes || from + a.size() > bytes->size() ) return std::nullopt;
   return ByteView( bytes->data() + from, a.size() );
}

// Notes of one page start with its name; a new decode of the page drops
// them first.
inline void clearNotes( CmisDecodedEepromContents & d, std::string const & prefix ) {
   std::vector< std::string > gone;
   for ( auto const & [ k, v ] : d.invalidFieldMap() ) {
      if ( k.compare( 0, prefix.size(), prefix ) == 0 ) gone.push_back( k );
   }
   for ( auto const & k : gone ) d.invalidFieldDel( k );
}

inline std::string noteKey( CmisPage p, std::string const & field ) {
   return stringValue( p ) + "." + field;
}

} // namespace Xcvr::CmisEepromDetail
