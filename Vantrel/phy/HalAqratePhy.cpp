#include "Vantrel/phy/HalAqratePhy.h"

#include "Vantrel/core/XcvrAssert.h"

#include <charconv>
#include <functional>

namespace HalAqratePhy {

std::optional< std::uint32_t > parseDecimal( std::string_view text, std::uint32_t max ) {
   if ( text.empty() || text.size() > 10 ) return std::nullopt;
   std::uint64_t v = 0;
   for ( char c : text ) {
      if ( c < '0' || c > '9' ) return std::nullopt;
      v = v * 10 + static_cast< unsigned >( c - '0' );
   }
   if ( v > max ) return std::nullopt;
   return static_cast< std::uint32_t >( v );
}

std::optional< Mmd > Mmd::fromText( std::string_view t ) {
   auto v = parseDecimal( t, 0xff );
   if ( !v ) return std::nullopt;
   return Mmd( static_cast< std::uint8_t >( *v ) );
}

std::optional< RegAddr > RegAddr::fromText( std::string_view t ) {
   auto v = parseDecimal( t, 0xffff );
   if ( !v ) return std::nullopt;
   return RegAddr( static_cast< std::uint16_t >( *v ) );
}

std::size_t RegSpec::hash() const {
   std::size_t h = std::hash< unsigned >()( mmd.value() );
   return h ^ ( std::hash< unsigned >()( addr ) + 0x9e3779b97f4a7c15ull + ( h << 6 ) + ( h >> 2 ) );
}

namespace {
constexpr std::string_view regSpecHead = "Value('HalAqratePhy::RegSpec', ** {'mmd': ";
constexpr std::string_view regSpecMid = ", 'addr': ";
constexpr std::string_view regSpecTail = "})";

// The digits at the front of t, taken off it.
std::string_view takeDigits( std::string_view & t ) {
   std::size_t n = 0;
   while ( n < t.size() && t[ n ] >= '0' && t[ n ] <= '9' ) ++n;
   auto const d = t.substr( 0, n );
   t.remove_prefix( n );
   return d;
}

bool take( std::string_view & t, std::string_view what ) {
   if ( t.substr( 0, what.size() ) != what ) return false;
   t.remove_prefix( what.size() );
   return true;
}
} // namespace

std::string RegSpec::text() const {
   return std::string( regSpecHead ) + mmd.text() + std::string( regSpecMid ) + std::to_string( addr ) +
          std::string( regSpecTail );
}

std::optional< RegSpec > RegSpec::fromText( std::string_view t, std::string * failedAttr ) {
   if ( !take( t, regSpecHead ) ) return std::nullopt;
   auto const mmdText = takeDigits( t );
   if ( !take( t, regSpecMid ) ) return std::nullopt;
   auto const addrText = takeDigits( t );
   if ( !take( t, regSpecTail ) || !t.empty() ) return std::nullopt;
   auto const m = Mmd::fromText( mmdText );
   if ( !m ) {
      if ( failedAttr ) *failedAttr = "mmd";
      return std::nullopt;
   }
   auto const a = parseDecimal( addrText, 0xffff );
   if ( !a ) {
      if ( failedAttr ) *failedAttr = "addr";
      return std::nullopt;
   }
   return RegSpec{ *m, static_cast< std::uint16_t >( *a ) };
}

// ---------------------------------------------------------------- mailbox
void Mailbox::checkSize() const { VANTREL_ASSERT( buf_.size() == size(), "buf().size() == size()" ); }

std::uint8_t Mailbox::mmd() const {
   checkSize();
   return buf_[ mmdOffset() ];
}

void Mailbox::mmdIs( std::uint8_t m ) {
   checkSize();
   buf_[ mmdOffset() ] = m;
}

std::uint16_t Mailbox::addr() const {
   checkSize();
   return static_cast< std::uint16_t >( ( buf_[ addrOffsetMsb() ] << 8 ) | buf_[ addrOffsetLsb() ] );
}

void Mailbox::addrIs( std::uint16_t a ) {
   checkSize();
   buf_[ addrOffsetMsb() ] = static_cast< std::uint8_t >( a >> 8 );
   buf_[ addrOffsetLsb() ] = static_cast< std::uint8_t >( a & 0xff );
}

std::uint16_t Mailbox::data() const {
   checkSize();
   return static_cast< std::uint16_t >( ( buf_[ dataOffsetMsb() ] << 8 ) | buf_[ dataOffsetLsb() ] );
}

void Mailbox::dataIs( std::uint16_t d ) {
   checkSize();
   buf_[ dataOffsetMsb() ] = static_cast< std::uint8_t >( d >> 8 );
   buf_[ dataOffsetLsb() ] = static_cast< std::uint8_t >( d & 0xff );
}

MbControl Mailbox::control() const {
   checkSize();
   return MbControl( buf_[ controlStatusOffset() ] );
}

void Mailbox::controlIs( MbControl c ) {
   checkSize();
   buf_[ controlStatusOffset() ] = static_cast< std::uint8_t >( c.value() & 0xff );
}

void Mailbox::writeBuf( std::uint8_t addr, std::uint8_t byte ) {
   checkSize();
   VANTREL_ASSERT( addr >= mbAddrStart() && addr <= controlStatusAddr(),
                   "addr >= mbAddrStart() && addr <= controlStatusAddr()" );
   buf_[ addr - mbAddrStart() ] = byte;
}

std::uint8_t Mailbox::readBuf( std::uint8_t addr ) const {
   checkSize();
   VANTREL_ASSERT( addr >= mbAddrStart() && addr <= controlStatusAddr(),
                   "addr >= mbAddrStart() && addr <= controlStatusAddr()" );
   return buf_[ addr - mbAddrStart() ];
}

} // namespace HalAqratePhy
