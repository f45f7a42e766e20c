#include "sim/CmisDiagnostics.h"

#include <cmath>

namespace Sim {

namespace {
constexpr std::uint8_t dev = PagedModule::deviceA0;

// CMIS F16: mantissa in bits 10-0, exponent in bits 15-11, value = m x
// 10^(e - 24).
std::uint16_t f16( double v ) {
   if ( !( v > 0 ) ) return 0;
   for ( int e = 0; e < 32; ++e ) {
      double const m = std::round( v / std::pow( 10.0, e - 24 ) );
      if ( m < 2048 ) return static_cast< std::uint16_t >( e << 11 | static_cast< int >( m ) );
   }
   return 0xFFFF;
}
} // namespace

bool CmisDiagnostics::present() const { return module_.hasPage( dev, 0, controlPage ); }

bool CmisDiagnostics::writable( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) const {
   if ( bank != 0 || !present() ) return false;
   if ( page == controlPage ) return ( offset >= 144 && offset <= 183 ) || ( offset >= 206 && offset <= 239 );
   return page == resultsPage && offset == selectorByte;
}

std::uint8_t CmisDiagnostics::enableByte( bool media ) const {
   return module_.peek( dev, 0, controlPage, media ? mediaCheckerEnableByte : hostCheckerEnableByte );
}

void CmisDiagnostics::onWrite( std::uint8_t bank, std::uint8_t page, std::uint8_t offset,
                               std::uint8_t value ) {
   if ( bank != 0 ) return;
   if ( page == controlPage && offset >= 128 ) {
      auto const [ mask, stuck ] = stuck_[ offset - 128 ];
      if ( mask ) {
         value = static_cast< std::uint8_t >( ( value & ~mask ) | ( stuck & mask ) );
         module_.poke( dev, 0, controlPage, offset, value );
      }
   }
   if ( page == controlPage && offset == hostCheckerEnableByte ) checkersWritten( false, value );
   if ( page == controlPage && offset == mediaCheckerEnableByte ) checkersWritten( true, value );
   if ( page == resultsPage && offset == selectorByte ) {
      ++selectorWrites_;
      refreshResults();
   }
}

void CmisDiagnostics::checkersWritten( bool media, std::uint8_t value ) {
   Vyr::Seconds const now = Vyr::System::currentTime();
   for ( unsigned n = 0; n < 8; ++n ) {
      auto & l = lanes_[ media ][ n ];
      bool const on = ( value >> n & 1 ) != 0;
      // Every enabling write restarts the lane's counts.
      if ( on ) l = Lane{ true, now, 0 };
      else l.running = false;
   }
}

void CmisDiagnostics::onRead( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) {
   if ( bank != 0 || page != resultsPage ) return;
   if ( offset == hostLolFlagsByte || offset == mediaLolFlagsByte ) {
      // Latched: cleared by the read, raised again while the lock stays lost.
      bool const media = offset == mediaLolFlagsByte;
      module_.poke( dev, 0, resultsPage, offset,
                    static_cast< std::uint8_t >( lockLost_[ media ] & enableByte( media ) ) );
   }
}

std::uint64_t CmisDiagnostics::checkerBits( bool media, std::uint8_t lane ) const {
   auto const & l = lanes_[ media ][ lane & 7 ];
   if ( !l.running ) return 0;
   double const t = std::max( 0.0, Vyr::System::currentTime() - l.since );
   return static_cast< std::uint64_t >( t * lineRate ) & ~std::uint64_t( 1 );
}

std::uint64_t CmisDiagnostics::checkerErrors( bool media, std::uint8_t lane ) const {
   return lanes_[ media ][ lane & 7 ].errors;
}

void CmisDiagnostics::refreshResults() {
   if ( !present() ) return;
   std::uint8_t const sel = module_.peek( dev, 0, resultsPage, selectorByte );
   std::array< std::uint8_t, 64 > d{};
   auto const put64 = [ & ]( unsigned at, std::uint64_t v ) {
      for ( unsigned i = 0; i < 8; ++i ) d[ at + i ] = static_cast< std::uint8_t >( v >> ( 56 - 8 * i ) );
   };
   for ( std::uint8_t n = 0; n < 8; ++n ) {
      switch ( sel ) {
       case 1:
         for ( bool media : { false, true } ) {
            auto const bits = checkerBits( media, n );
            std::uint16_t const b = bits ? f16( double( checkerErrors( media, n ) ) / double( bits ) ) : 0;
            unsigned const at = ( media ? 16u : 0u ) + 2u * n;
            d[ at ] = static_cast< std::uint8_t >( b >> 8 );
            d[ at + 1 ] = static_cast< std::uint8_t >( b );
         }
         break;
       case 2: put64( 8u * n, checkerErrors( false, n ) ); break;
       case 4: put64( 8u * n, checkerErrors( true, n ) ); break;
       case 3:
       case 5: {
          bool const media = sel == 5;
          bool const lol = ( lockLost_[ media ] >> n & 1 ) && lanes_[ media ][ n ].running;
          put64( 8u * n, checkerBits( media, n ) | ( lol ? 1 : 0 ) );
          break;
       }
       default: break;
      }
   }
   for ( unsigned i = 0; i < 64; ++i ) module_.poke( dev, 0, resultsPage, static_cast< std::uint8_t >( dataByte + i ), d[ i ] );
}

void CmisDiagnostics::restoreDefaults() {
   if ( !present() ) return;
   for ( unsigned off = 144; off <= 239; ++off ) {
      if ( !writable( 0, controlPage, static_cast< std::uint8_t >( off ) ) ) continue;
      module_.poke( dev, 0, controlPage, static_cast< std::uint8_t >( off ),
                    image_.byte( static_cast< std::uint8_t >( off ), 0, controlPage ) );
   }
   for ( unsigned off = 128; off <= 255; ++off ) {
      module_.poke( dev, 0, resultsPage, static_cast< std::uint8_t >( off ),
                    image_.byte( static_cast< std::uint8_t >( off ), 0, resultsPage ) );
   }
   lanes_ = {};
}

void CmisDiagnostics::checkerErrorsAdd( bool media, std::uint8_t lane, std::uint64_t errors ) {
   auto & l = lanes_[ media ][ lane & 7 ];
   if ( l.running ) l.errors += errors;
}

void CmisDiagnostics::lockLostIs( bool media, std::uint8_t lanes ) {
   lockLost_[ media ] = lanes;
   if ( !present() ) return;
   std::uint8_t const at = media ? mediaLolFlagsByte : hostLolFlagsByte;
   module_.poke( dev, 0, resultsPage, at,
                 static_cast< std::uint8_t >( module_.peek( dev, 0, resultsPage, at ) | ( lanes & enableByte( media ) ) ) );
}

void CmisDiagnostics::controlBitsStuckIs( std::uint8_t offset, std::uint8_t mask, std::uint8_t value ) {
   if ( offset >= 128 ) stuck_[ offset - 128 ] = { mask, value };
}

std::array< std::uint8_t, 4 > CmisDiagnostics::loopbackControls() const {
   std::array< std::uint8_t, 4 > b{};
   for ( unsigned i = 0; i < 4; ++i ) {
      b[ i ] = module_.peek( dev, 0, controlPage, static_cast< std::uint8_t >( loopbackControlsByte + i ) );
   }
   return b;
}

} // namespace Sim
