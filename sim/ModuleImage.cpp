#include "sim/ModuleImage.h"

#include "Pelin/Pelin.h"
#include "Vyr/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace Sim {

namespace {

constexpr std::size_t bytesPerLine = 16;

std::string hex( unsigned v, int width ) { return fmt::format( "0x{:0{}x}", v, width ); }

bool isSpace( char c ) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim( std::string_view s ) {
   while ( !s.empty() && isSpace( s.front() ) ) s.remove_prefix( 1 );
   while ( !s.empty() && isSpace( s.back() ) ) s.remove_suffix( 1 );
   return s;
}

std::vector< std::string_view > tokens( std::string_view s ) {
   std::vector< std::string_view > out;
   std::size_t i = 0;
   while ( i < s.size() ) {
      while ( i < s.size() && isSpace( s[ i ] ) ) ++i;
      std::size_t j = i;
      while ( j < s.size() && !isSpace( s[ j ] ) ) ++j;
      if ( j > i ) out.push_back( s.substr( i, j - i ) );
      i = j;
   }
   return out;
}

int hexDigit( char c ) {
   if ( c >= '0' && c <= '9' ) return c - '0';
   if ( c >= 'a' && c <= 'f' ) return c - 'a' + 10;
   if ( c >= 'A' && c <= 'F' ) return c - 'A' + 10;
   return -1;
}

bool startsWithNoCase( std::string_view s, std::string_view p ) {
   if ( s.size() < p.size() ) return false;
   for ( std::size_t i = 0; i < p.size(); ++i ) {
      char a = s[ i ];
      if ( a >= 'A' && a <= 'Z' ) a = static_cast< char >( a - 'A' + 'a' );
      if ( a != p[ i ] ) return false;
   }
   return true;
}

// A page or bank number: decimal or 0x hex, 0 to 255.
std::optional< unsigned > smallNumber( std::string_view t ) {
   unsigned base = 10;
   if ( startsWithNoCase( t, "0x" ) ) {
      base = 16;
      t.remove_prefix( 2 );
   }
   if ( t.empty() || t.size() > 4 ) return std::nullopt;
   unsigned v = 0;
   for ( char c : t ) {
      int d = hexDigit( c );
      if ( d < 0 || static_cast< unsigned >( d ) >= base ) return std::nullopt;
      v = v * base + static_cast< unsigned >( d );
   }
   if ( v > 255 ) return std::nullopt;
   return v;
}

// Where a page section of the text begins: the bank and page it fills and
// the next offset expected in it.
struct PageSection {
   ModuleImage::PageKey key;
   unsigned next = 0x80;
};

class Parser {
 public:
   Parser( std::string const & name, std::string * error ) : name_( name ), error_( error ) {}

   std::optional< ModuleImage > run( std::string const & text );

 private:
   bool fail( std::size_t line, std::string const & what ) {
      if ( error_ ) *error_ = name_ + ":" + std::to_string( line ) + ": " + what;
      return false;
   }
   bool line( std::string_view l );
   bool pageHeader( std::vector< std::string_view > const & t );
   bool dataLine( std::string_view l );
   bool openPageSections();

   std::string const & name_;
   std::string * error_;
   std::size_t lineNo_ = 0;
   Pelin::Bytes flat_;
   std::map< ModuleImage::PageKey, ModuleImage::Page > pages_;
   std::optional< PageSection > section_;
   // After an SFP A0h/A2h dump the page headers give upper pages of A2h.
   bool a2Pages_ = false;
   // The last data line of the current section, when it was short: only the
   // last line of a section may be.
   std::size_t shortLine_ = 0;
   std::size_t shortCount_ = 0;
};

std::optional< ModuleImage > Parser::run( std::string const & text ) {
   std::size_t pos = 0;
   while ( pos <= text.size() ) {
      std::size_t end = text.find( '\n', pos );
      if ( end == std::string::npos ) end = text.size();
      ++lineNo_;
      if ( !line( std::string_view( text ).substr( pos, end - pos ) ) ) return std::nullopt;
      pos = end + 1;
   }
   if ( flat_.empty() && pages_.empty() ) {
      fail( lineNo_, "no module data (expected lines like \"0x0000: 03 04 ...\")" );
      return std::nullopt;
   }

   ModuleImage img( name_ );
   auto copyPage = [ & ]( std::size_t from, ModuleImage::Page & to ) {
      to.fill( 0 );
      for ( std::size_t i = 0; i < 128 && from + i < flat_.size(); ++i ) to[ i ] = flat_[ from + i ];
   };
   std::size_t const n = flat_.size();
   copyPage( 0, img.lowerMutable() );
   if ( n > 128 ) copyPage( 128, img.pageMutable( 0, 0 ) );
   if ( n > 256 && n <= 512 ) {
      std::array< std::uint8_t, 256 > a2{};
      std::copy( flat_.begin() + 256, flat_.end(), a2.begin() );
      img.a2Is( a2 );
   } else if ( n > 512 ) {
      for ( std::uint8_t p = 1; p <= 3; ++p ) copyPage( 128 * ( p + 1u ), img.pageMutable( 0, p ) );
   }
   for ( auto const & [ key, page ] : pages_ ) {
      if ( a2Pages_ ) img.a2PageMutable( key.second ) = page;
      else img.pageMutable( key.first, key.second ) = page;
   }
   img.flatBytesIs( n );
   return img;
}

bool Parser::line( std::string_view raw ) {
   std::string_view l = trim( raw );
   if ( l.empty() || l.front() == '#' ) return true;
   if ( startsWithNoCase( l, "offset" ) ) return true;
   if ( l.find_first_not_of( "- \t" ) == std::string_view::npos ) return true;
   if ( startsWithNoCase( l, "0x" ) ) return dataLine( l );
   auto t = tokens( l );
   if ( startsWithNoCase( t[ 0 ], "bank" ) || startsWithNoCase( t[ 0 ], "page" ) ) {
      return pageHeader( t );
   }
   std::string excerpt = Vyr::printable( l.substr( 0, 40 ) );
   return fail( lineNo_, "unrecognised line \"" + excerpt + "\"" );
}

bool Parser::openPageSections() {
   if ( section_ ) return true;
   std::size_t const n = flat_.size();
   if ( n > 256 && n <= 512 ) {
      // Upper pages of A2h (page select at A2h byte 127); page 00h is the
      // dump's own.
      a2Pages_ = true;
      pages_[ { 0, 0 } ] = ModuleImage::Page{};
      return true;
   }
   // Pages the flat section already holds may not be given again.
   ModuleImage::Page zero{};
   if ( n > 128 ) pages_[ { 0, 0 } ] = zero;
   if ( n > 512 ) {
      for ( std::uint8_t p = 1; p <= 3; ++p ) pages_[ { 0, p } ] = zero;
   }
   for ( auto & [ key, page ] : pages_ ) {
      std::size_t from = 128 * ( key.second + 1u );
      for ( std::size_t i = 0; i < 128 && from + i < n; ++i ) page[ i ] = flat_[ from + i ];
   }
   return true;
}

bool Parser::pageHeader( std::vector< std::string_view > const & t ) {
   std::optional< unsigned > bank = 0, page;
   bool shapeOk = false;
   if ( t.size() == 4 && t[ 0 ] == "bank" && t[ 2 ] == "page" ) {
      bank = smallNumber( t[ 1 ] );
      page = smallNumber( t[ 3 ] );
      shapeOk = true;
   } else if ( t.size() == 2 && t[ 0 ] == "page" ) {
      page = smallNumber( t[ 1 ] );
      shapeOk = true;
   }
   if ( !shapeOk ) return fail( lineNo_, "expected a page header \"bank N page N\" or \"page N\"" );
   if ( !bank || !page ) return fail( lineNo_, "bank and page must be numbers from 0 to 255" );
   if ( !openPageSections() ) return false;
   ModuleImage::PageKey key{ static_cast< std::uint8_t >( *bank ),
                             static_cast< std::uint8_t >( *page ) };
   if ( pages_.count( key ) ) {
      return fail( lineNo_, "bank " + std::to_string( *bank ) + " page " + hex( *page, 2 ) +
                               " is given twice" );
   }
   pages_[ key ].fill( 0 );
   section_ = PageSection{ key, 0x80 };
   shortLine_ = 0;
   return true;
}

bool Parser::dataLine( std::string_view l ) {
   std::size_t colon = l.find( ':' );
   if ( colon == std::string_view::npos ) return fail( lineNo_, "expected ':' after the offset" );
   std::string_view off = l.substr( 2, colon - 2 );
   if ( off.empty() || off.size() > 8 ) return fail( lineNo_, "bad offset" );
   unsigned offset = 0;
   for ( char c : off ) {
      int d = hexDigit( c );
      if ( d < 0 ) return fail( lineNo_, "bad offset" );
      offset = offset * 16 + static_cast< unsigned >( d );
   }
   Pelin::Bytes bytes;
   for ( auto t : tokens( l.substr( colon + 1 ) ) ) {
      if ( t.size() != 2 || hexDigit( t[ 0 ] ) < 0 || hexDigit( t[ 1 ] ) < 0 ) {
         return fail( lineNo_, "\"" + Vyr::printable( t.substr( 0, 8 ) ) + "\" is not a hex byte" );
      }
      if ( bytes.size() == bytesPerLine ) {
         return fail( lineNo_, "too many bytes: a line holds at most 16" );
      }
      bytes.push_back( static_cast< std::uint8_t >( hexDigit( t[ 0 ] ) * 16 + hexDigit( t[ 1 ] ) ) );
   }
   if ( bytes.empty() ) return fail( lineNo_, "truncated line: no bytes after the offset" );
   if ( shortLine_ ) {
      return fail( shortLine_, "truncated line: " + std::to_string( shortCount_ ) +
                                  " bytes where 16 were expected" );
   }

   if ( !section_ ) {
      if ( offset != flat_.size() ) {
         return fail( lineNo_, "offset " + hex( offset, 4 ) + " out of order: expected " +
                                  hex( static_cast< unsigned >( flat_.size() ), 4 ) );
      }
      if ( flat_.size() + bytes.size() > ModuleImage::maxFlatBytes ) {
         return fail( lineNo_, "too many bytes: a flat dump holds at most 640" );
      }
      flat_.insert( flat_.end(), bytes.begin(), bytes.end() );
   } else {
      if ( offset < 0x80 || offset > 0xff || offset % bytesPerLine ) {
         return fail( lineNo_, "offset " + hex( offset, 4 ) +
                                  " in a page section must be a multiple of 16 from 0x0080 to 0x00f0" );
      }
      if ( offset != section_->next ) {
         return fail( lineNo_, "offset " + hex( offset, 4 ) + " out of order: expected " +
                                  hex( section_->next, 4 ) );
      }
      auto & page = pages_[ section_->key ];
      std::copy( bytes.begin(), bytes.end(), page.begin() + ( offset - 0x80 ) );
      section_->next += bytesPerLine;
   }
   if ( bytes.size() < bytesPerLine ) {
      shortLine_ = lineNo_;
      shortCount_ = bytes.size();
   }
   return true;
}

} // namespace

ModuleImage::Page const * ModuleImage::page( std::uint8_t bank, std::uint8_t page ) const {
   auto it = pages_.find( { bank, page } );
   return it == pages_.end() ? nullptr : &it->second;
}

std::uint8_t ModuleImage::byte( unsigned offset, std::uint8_t bank, std::uint8_t pg ) const {
   if ( offset < 128 ) return lower_[ offset ];
   if ( offset > 255 ) return 0;
   auto p = page( bank, pg );
   return p ? ( *p )[ offset - 128 ] : 0;
}

std::string ModuleImage::text( unsigned offset, unsigned len, std::uint8_t bank,
                               std::uint8_t pg ) const {
   std::string s;
   for ( unsigned i = 0; i < len; ++i ) s.push_back( static_cast< char >( byte( offset + i, bank, pg ) ) );
   return s;
}

std::optional< ModuleImage > ModuleImage::parse( std::string const & text, std::string const & name,
                                                 std::string * error ) {
   Parser p( name, error );
   auto img = p.run( text );
   if ( !img ) return std::nullopt;
   return img;
}

std::optional< ModuleImage > ModuleImage::load( std::string const & path, std::string * error ) {
   std::error_code ec;
   auto const st = std::filesystem::status( path, ec );
   if ( st.type() == std::filesystem::file_type::directory ) {
      if ( error ) *error = path + ": is a directory, not a module image";
      return std::nullopt;
   }
   // A pipe or a device could block the host or never end.
   if ( st.type() != std::filesystem::file_type::regular && st.type() != std::filesystem::file_type::not_found ) {
      if ( error ) *error = path + ": not a regular file";
      return std::nullopt;
   }
   std::ifstream in( path, std::ios::binary );
   if ( !in ) {
      if ( error ) *error = path + ": cannot open: " + std::strerror( errno );
      return std::nullopt;
   }
   in.seekg( 0, std::ios::end );
   auto size = in.tellg();
   if ( size < 0 || static_cast< std::size_t >( size ) > maxFileBytes ) {
      if ( error ) *error = path + ": too large for a module image";
      return std::nullopt;
   }
   in.seekg( 0 );
   std::string text( static_cast< std::size_t >( size ), '\0' );
   in.read( text.data(), size );
   if ( !in ) {
      if ( error ) *error = path + ": read error";
      return std::nullopt;
   }
   return parse( text, path, error );
}

} // namespace Sim
