#include "sim/Cfp2Module.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Sim {

// ---------------------------------------------------------------- image
namespace {
bool fail( std::string * error, std::string const & name, int line, std::string const & what ) {
   if ( error ) *error = name + ":" + std::to_string( line ) + ": " + what;
   return false;
}

bool hexNumber( std::string const & t, unsigned long max, unsigned long & out ) {
   std::string s = t;
   if ( s.size() > 2 && s[ 0 ] == '0' && ( s[ 1 ] == 'x' || s[ 1 ] == 'X' ) ) s = s.substr( 2 );
   if ( s.empty() || s.size() > 8 ) return false;
   for ( char c : s ) {
      if ( !std::isxdigit( static_cast< unsigned char >( c ) ) ) return false;
   }
   out = std::strtoul( s.c_str(), nullptr, 16 );
   return out <= max;
}

std::string stripComment( std::string const & line ) {
   bool quoted = false;
   for ( std::size_t i = 0; i < line.size(); ++i ) {
      if ( line[ i ] == '"' ) quoted = !quoted;
      if ( line[ i ] == '#' && !quoted ) return line.substr( 0, i );
   }
   return line;
}
} // namespace

std::optional< Cfp2Image > Cfp2Image::parse( std::string const & text, std::string const & name,
                                             std::string * error ) {
   Cfp2Image img;
   img.name = name;
   std::istringstream in( text );
   std::string raw;
   int lineNo = 0;
   bool header = false;
   while ( std::getline( in, raw ) ) {
      ++lineNo;
      std::string line = stripComment( raw );
      std::istringstream words( line );
      std::string first;
      if ( !( words >> first ) ) continue;
      if ( !header ) {
         if ( first != "cfp2-image" ) {
            fail( error, name, lineNo, "not a CFP2 image (its first line is \"cfp2-image\")" );
            return std::nullopt;
         }
         header = true;
         continue;
      }
      if ( first.back() == ':' ) {
         unsigned long reg = 0;
         if ( !hexNumber( first.substr( 0, first.size() - 1 ), 0xffff, reg ) ) {
            fail( error, name, lineNo, "bad register address \"" + first + "\"" );
            return std::nullopt;
         }
         std::string w;
         unsigned n = 0;
         while ( words >> w ) {
            unsigned long v = 0;
            if ( w.size() > 6 || !hexNumber( w, 0xffff, v ) ) {
               fail( error, name, lineNo, "bad register word \"" + w + "\"" );
               return std::nullopt;
            }
            if ( reg + n > 0xffff || ++n > 16 ) {
               fail( error, name, lineNo, "too many words on a line (16 at most, within 0xffff)" );
               return std::nullopt;
            }
            img.regs[ static_cast< std::uint16_t >( reg + n - 1 ) ] = static_cast< std::uint16_t >( v );
         }
         if ( n == 0 ) {
            fail( error, name, lineNo, "a register line holds no word" );
            return std::nullopt;
         }
      } else if ( first == "text" ) {
         std::string at, len;
         unsigned long reg = 0, count = 0;
         if ( !( words >> at >> len ) || !hexNumber( at, 0xffff, reg ) ) {
            fail( error, name, lineNo, "text takes a register, a length and a quoted text" );
            return std::nullopt;
         }
         count = std::strtoul( len.c_str(), nullptr, 10 );
         std::string rest;
         std::getline( words, rest );
         auto q1 = rest.find( '"' ), q2 = rest.rfind( '"' );
         if ( count == 0 || count > 64 || q1 == std::string::npos || q2 == q1 || reg + count > 0x10000 ) {
            fail( error, name, lineNo, "text takes a register, a length (1-64) and a quoted text" );
            return std::nullopt;
         }
         std::string s = rest.substr( q1 + 1, q2 - q1 - 1 );
         if ( s.size() > count ) {
            fail( error, name, lineNo, "the text is longer than its length" );
            return std::nullopt;
         }
         for ( unsigned long i = 0; i < count; ++i ) {
            unsigned char c = i < s.size() ? static_cast< unsigned char >( s[ i ] ) : ' ';
            img.regs[ static_cast< std::uint16_t >( reg + i ) ] = c;
         }
      } else if ( first == "checksum" ) {
         std::string at;
         unsigned long base = 0;
         if ( !( words >> at ) || !hexNumber( at, 0xff80, base ) ) {
            fail( error, name, lineNo, "checksum takes the first register of a table" );
            return std::nullopt;
         }
         unsigned sum = 0;
         for ( unsigned i = 0; i < 0x7F; ++i ) sum += img.reg( static_cast< std::uint16_t >( base + i ) ) & 0xff;
         img.regs[ static_cast< std::uint16_t >( base + 0x7F ) ] = static_cast< std::uint16_t >( sum & 0xff );
      } else if ( first == "lock" ) {
         std::string a, b;
         unsigned long w0 = 0, w1 = 0;
         if ( !( words >> a >> b ) || !hexNumber( a, 0xffff, w0 ) || !hexNumber( b, 0xffff, w1 ) ) {
            fail( error, name, lineNo, "lock takes two 16-bit password words" );
            return std::nullopt;
         }
         img.password = std::array< std::uint16_t, 2 >{ static_cast< std::uint16_t >( w0 ),
                                                        static_cast< std::uint16_t >( w1 ) };
      } else if ( first == "powerUp" ) {
         std::string t;
         char * end = nullptr;
         if ( !( words >> t ) ) t = "";
         double s = std::strtod( t.c_str(), &end );
         if ( t.empty() || *end || !( s >= 0 && s <= 600 ) ) {
            fail( error, name, lineNo, "powerUp takes seconds (0 to 600)" );
            return std::nullopt;
         }
         img.powerUpSeconds = s;
      } else if ( first == "mmd" ) {
         std::string m;
         if ( !( words >> m ) || m != "1" ) {
            fail( error, name, lineNo, "only MMD 1 is modelled" );
            return std::nullopt;
         }
      } else {
         fail( error, name, lineNo, "unknown line \"" + first + "\"" );
         return std::nullopt;
      }
   }
   if ( !header ) {
      fail( error, name, lineNo, "empty CFP2 image" );
      return std::nullopt;
   }
   return img;
}

std::optional< Cfp2Image > Cfp2Image::load( std::string const & path, std::string * error ) {
   std::ifstream f( path, std::ios::binary );
   if ( !f ) {
      if ( error ) *error = path + ": cannot be read";
      return std::nullopt;
   }
   std::string text;
   char buf[ 4096 ];
   while ( f.read( buf, sizeof buf ) || f.gcount() ) {
      text.append( buf, static_cast< std::size_t >( f.gcount() ) );
      if ( text.size() > maxFileBytes ) {
         if ( error ) *error = path + ": too large for a CFP2 image";
         return std::nullopt;
      }
   }
   return parse( text, path, error );
}

bool Cfp2Image::isCfp2Image( std::string const & path ) {
   std::ifstream f( path );
   std::string line;
   for ( int i = 0; i < 64 && std::getline( f, line ); ++i ) {
      std::istringstream w( stripComment( line ) );
      std::string first;
      if ( !( w >> first ) ) continue;
      return first == "cfp2-image";
   }
   return false;
}

// ---------------------------------------------------------------- module
Cfp2Module::Cfp2Module( Cfp2Image image )
      : image_( std::move( image ) ), powerUpTimer_( Vyr::activityManager().clock, this, &Cfp2Module::onPowerUp ) {
   restore();
}

Cfp2Module::~Cfp2Module() { powerUpTimer_.timeMinIs( Vyr::never ); }

void Cfp2Module::restore() {
   regs_ = image_.regs;
   locked_ = image_.password.has_value();
   state_ = State::lowPower;
   writeReadyBusyLeft_ = txFineTuneBusyLeft_ = rxFineTuneBusyLeft_ = hostRfBusyLeft_ = 0;
   hostRfStatus_ = 0;
   powerUpTimer_.timeMinIs( Vyr::never );
   if ( !lowPower() && !reset() ) handleLowPower();
}

void Cfp2Module::handleReset() {
   if ( reset() ) {
      powerUpTimer_.timeMinIs( Vyr::never );
      state_ = State::lowPower;
      return;
   }
   restore();
}

void Cfp2Module::handleLowPower() {
   if ( reset() ) return;
   if ( lowPower() ) {
      powerUpTimer_.timeMinIs( Vyr::never );
      state_ = State::lowPower;
      return;
   }
   if ( state_ != State::lowPower ) return;
   state_ = State::poweringUp;
   powerUpTimer_.timeMinIs( Vyr::System::currentTime() + image_.powerUpSeconds );
}

void Cfp2Module::onPowerUp() {
   if ( state_ == State::poweringUp ) state_ = State::ready;
}

std::uint16_t Cfp2Module::moduleState() const {
   switch ( state_ ) {
    case State::lowPower: return 0x0002;
    case State::poweringUp: return 0x0008;
    case State::ready: return 0x0020;
   }
   return 0;
}

std::uint16_t Cfp2Module::reg( std::uint16_t r ) const {
   if ( auto it = overrides_.find( r ); it != overrides_.end() ) return it->second;
   if ( r == 0x8420 ) {
      std::uint16_t v = image_.reg( r );
      return locked_ ? static_cast< std::uint16_t >( ( v & 0xff00 ) | 0x00ff ) : v;
   }
   if ( r == familyReg( 0x016 ) ) return moduleState();
   if ( r == familyReg( 0x018 ) ) return ( rxLos_ || txFault_ ) ? 0x8000 : 0;
   if ( r == familyReg( 0x019 ) ) return 0;
   if ( r == familyReg( 0x01A ) ) return static_cast< std::uint16_t >( rxLos_ | txFault_ );
   if ( r == familyReg( 0x01B ) ) return 0;
   if ( r >= laneBase() && r < laneBase() + 10 ) {
      unsigned n = r - laneBase();
      std::uint16_t v = 0;
      if ( rxLos_ & ( 1u << n ) ) v |= 0x0080;
      if ( txFault_ & ( 1u << n ) ) v |= 0x0004;
      return v;
   }
   if ( r == 0xB050 ) return writeReadyBusyLeft_ ? 0x0000 : 0x8000;
   if ( r == 0xBB0A ) return txFineTuneBusyLeft_ ? 0x8000 : 0x0000;
   if ( r == 0xBB8F ) return rxFineTuneBusyLeft_ ? 0x8000 : 0x0000;
   if ( r == 0xBB55 ) return hostRfBusyLeft_ ? static_cast< std::uint16_t >( ~hostRfStatus_ & 0xf000 ) : hostRfStatus_;
   auto it = regs_.find( r );
   return it == regs_.end() ? 0 : it->second;
}

bool Cfp2Module::readWide( std::uint8_t, std::uint32_t addr, unsigned addrSize, std::uint8_t * out,
                           std::size_t len ) {
   if ( addrSize != 3 || ( addr >> 16 ) != mmd || reset() || ( len & 1 ) ) return false;
   auto const first = static_cast< std::uint16_t >( addr & 0xffff );
   if ( first + len / 2 > 0x10000 ) return false;
   for ( std::size_t i = 0; i < len / 2; ++i ) {
      auto const r = static_cast< std::uint16_t >( first + i );
      std::uint16_t v = reg( r );
      out[ 2 * i ] = static_cast< std::uint8_t >( v & 0xff );
      out[ 2 * i + 1 ] = static_cast< std::uint8_t >( v >> 8 );
      ++reads_[ r ];
      if ( r == 0xB050 && writeReadyBusyLeft_ ) --writeReadyBusyLeft_;
      if ( r == 0xBB0A && txFineTuneBusyLeft_ ) --txFineTuneBusyLeft_;
      if ( r == 0xBB8F && rxFineTuneBusyLeft_ ) --rxFineTuneBusyLeft_;
      if ( r == 0xBB55 && hostRfBusyLeft_ ) --hostRfBusyLeft_;
      if ( r == familyReg( 0x018 ) ) interruptIs( false );
   }
   return true;
}

bool Cfp2Module::writeWide( std::uint8_t, std::uint32_t addr, unsigned addrSize, std::uint8_t const * data,
                            std::size_t len ) {
   if ( addrSize != 3 || ( addr >> 16 ) != mmd || reset() || ( len & 1 ) || len == 0 ) return false;
   auto const first = static_cast< std::uint16_t >( addr & 0xffff );
   if ( first + len / 2 > 0x10000 ) return false;
   std::vector< std::uint16_t > words;
   for ( std::size_t i = 0; i < len / 2; ++i ) {
      words.push_back( static_cast< std::uint16_t >( ( data[ 2 * i ] << 8 ) | data[ 2 * i + 1 ] ) );
   }
   for ( std::size_t i = 0; i < words.size(); ++i ) {
      auto const r = static_cast< std::uint16_t >( first + i );
      regs_[ r ] = words[ i ];
      writes_.push_back( { Vyr::System::currentTime(), r, words[ i ] } );
      if ( r == 0xB430 ) txFineTuneBusyLeft_ = fineTuneBusyReads_;
      if ( r == 0xB440 ) rxFineTuneBusyLeft_ = fineTuneBusyReads_;
      if ( r == 0xBB54 ) {
         hostRfStatus_ = static_cast< std::uint16_t >( words[ i ] & 0xf000 );
         hostRfBusyLeft_ = hostRfBusyReads_;
      }
   }
   if ( locked_ && image_.password && first == 0xA000 && words.size() >= 2 && words[ 0 ] == ( *image_.password )[ 0 ] &&
        words[ 1 ] == ( *image_.password )[ 1 ] ) {
      locked_ = false;
   }
   writeReadyBusyLeft_ = writeReadyBusyReads_;
   return true;
}

std::size_t Cfp2Module::writesTo( std::uint16_t r ) const {
   std::size_t n = 0;
   for ( auto const & w : writes_ ) n += w.reg == r;
   return n;
}

std::uint32_t Cfp2Module::readsOf( std::uint16_t r ) const {
   auto it = reads_.find( r );
   return it == reads_.end() ? 0 : it->second;
}


void Cfp2Module::laneRxLosIs( unsigned lane, bool on ) {
   if ( lane >= 10 ) return;
   auto const before = rxLos_;
   rxLos_ = static_cast< std::uint16_t >( on ? rxLos_ | ( 1u << lane ) : rxLos_ & ~( 1u << lane ) );
   if ( before != rxLos_ ) interruptIs( true );
}

void Cfp2Module::laneTxFaultIs( unsigned lane, bool on ) {
   if ( lane >= 10 ) return;
   auto const before = txFault_;
   txFault_ = static_cast< std::uint16_t >( on ? txFault_ | ( 1u << lane ) : txFault_ & ~( 1u << lane ) );
   if ( before != txFault_ ) interruptIs( true );
}

void Cfp2Module::registerOverrideIs( std::uint16_t r, std::optional< std::uint16_t > v ) {
   if ( v ) overrides_[ r ] = *v;
   else overrides_.erase( r );
}

} // namespace Sim
