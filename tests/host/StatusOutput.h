#pragma once
// What the status tests read of the host's output: the table's and the lane
// view's cells by their titles, the JSON, and a switch of one mid-board
// module with two names.
#include "HostFixture.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace VantrelTest {

inline std::vector< std::string > lines( std::string const & text ) {
   std::vector< std::string > out;
   std::istringstream in( text );
   for ( std::string l; std::getline( in, l ); ) out.push_back( l );
   return out;
}

// Characters (not bytes) of UTF-8 text.
inline std::size_t chars( std::string_view s ) {
   std::size_t n = 0;
   for ( unsigned char c : s ) n += ( c & 0xc0 ) != 0x80;
   return n;
}

// The cells of a table line: the text between the starts of the header's
// titles, in characters, trimmed.
inline std::vector< char const * > const tableTitles = { "slot",   "kind",   "state",  "condition", "usable",
                                                   "media",  "vendor", "part number", "module", "temp C",
                                                   "volt V", "rx dBm", "tx dBm",      "age" };
inline std::vector< char const * > const laneTitles = { "slot",    "lane", "interface", "rx mW", "rx dBm", "tx mW",
                                                 "tx dBm",  "bias mA", "los",    "fault", "cdr",    "alarms" };

inline std::map< std::string, std::string > cells( std::string const & header, std::string const & line,
                                            std::vector< char const * > const & titles = tableTitles ) {
   // Character offsets of each title in the header.
   std::vector< std::size_t > at;
   for ( auto const * t : titles ) {
      EXPECT_NE( header.find( t ), std::string::npos ) << t << " in " << header;
      auto const b = header.find( std::string( "  " ) + t + " " ) != std::string::npos
                        ? header.find( std::string( "  " ) + t + " " ) + 2
                        : header.find( t );
      at.push_back( chars( header.substr( 0, b ) ) );
   }
   // The line by characters.
   std::vector< std::string > cs;
   for ( std::size_t i = 0; i < line.size(); ) {
      std::size_t n = 1;
      while ( i + n < line.size() && ( static_cast< unsigned char >( line[ i + n ] ) & 0xc0 ) == 0x80 ) ++n;
      cs.push_back( line.substr( i, n ) );
      i += n;
   }
   std::map< std::string, std::string > out;
   for ( std::size_t k = 0; k < at.size(); ++k ) {
      std::size_t const from = at[ k ], to = k + 1 < at.size() ? at[ k + 1 ] : cs.size();
      std::string cell;
      for ( std::size_t i = from; i < to && i < cs.size(); ++i ) cell += cs[ i ];
      // A cell starts at its title: the character before it is a blank.
      if ( from > 0 && from < cs.size() ) {
         EXPECT_EQ( cs[ from - 1 ], " " ) << titles[ k ] << " in " << line;
      }
      while ( !cell.empty() && cell.back() == ' ' ) cell.pop_back();
      out[ titles[ k ] ] = cell;
   }
   return out;
}

class StatusOutput : public HostTest {
 protected:
   // The table line of a slot, by its cells.
   std::map< std::string, std::string > row( std::string const & slot ) {
      auto const ls = lines( host().statusTable() );
      for ( std::size_t i = 1; i < ls.size(); ++i ) {
         if ( ls[ i ].rfind( slot + " ", 0 ) == 0 ) return cells( ls[ 0 ], ls[ i ] );
      }
      ADD_FAILURE() << "no line for " << slot;
      return {};
   }
   // The lane view's line of a slot's lane, by its cells.
   std::map< std::string, std::string > laneRow( std::string const & slot, unsigned lane ) {
      auto const ls = lines( host().statusLanes() );
      for ( std::size_t i = 1; i < ls.size(); ++i ) {
         auto c = cells( ls[ 0 ], ls[ i ], laneTitles );
         if ( c[ "slot" ] == slot && c[ "lane" ] == std::to_string( lane ) ) return c;
      }
      ADD_FAILURE() << "no lane " << lane << " for " << slot;
      return {};
   }
   rapidjson::Document json() {
      rapidjson::Document d;
      d.Parse( host().statusJson().c_str() );
      EXPECT_FALSE( d.HasParseError() );
      return d;
   }
   std::vector< std::string > jsonCondition( std::string const & slot ) {
      auto d = json();
      std::vector< std::string > out;
      for ( auto const & c : d[ "slots" ][ slot.c_str() ][ "condition" ].GetArray() ) out.push_back( c.GetString() );
      return out;
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

inline bool has( std::string const & cell, std::string const & what ) {
   std::istringstream in( cell );
   for ( std::string c; std::getline( in, c, ',' ); ) {
      if ( c == what ) return true;
   }
   return false;
}


// A switch of one mid-board slot, Mbo1, whose 24-channel module carries two
// names, Ethernet20 on channels 0-11 and Ethernet21 on 12-23, each of three
// 100G interfaces.
inline VantrelHost::SwitchDesc twoNameMboSwitch() {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc s;
   s.name = "Mbo1";
   s.kind = VantrelHost::SlotKind::mbo;
   VantrelHost::MboDesc m;
   m.family = 2;  // 24 channels, twelve a name
   std::vector< unsigned > lo, hi;
   for ( unsigned i = 0; i < 12; ++i ) {
      lo.push_back( i );
      hi.push_back( 12 + i );
   }
   m.names.push_back( { "Ethernet20", lo, 3, 100 } );
   m.names.push_back( { "Ethernet21", hi, 3, 100 } );
   s.mbo = m;
   sw.slots.push_back( s );
   return sw;
}

template< typename S >
inline Vyr::Ptr< S > statusOf( VantrelHost::Host & h, char const * slot ) {
   return Vyr::ptrCast< S >( h.xcvrStatusDir()->entityPtr( slot ) );
}

// The interface on lane 0 of a slot.
inline std::string firstIntf( VantrelHost::Host & h, char const * slot ) {
   auto const c = h.xcvrConfigDir()->xcvrConfig( slot ).value_or( nullptr );
   if ( auto sfp = Vyr::ptrCast< Xcvr::SfpConfig >( c ) ) return sfp->intfName( 0 ).value_or( "" );
   if ( auto qsfp = Vyr::ptrCast< Xcvr::QsfpConfig >( c ) ) return qsfp->intfName( 0 ).value_or( "" );
   if ( auto cmis = Vyr::ptrCast< Xcvr::CmisConfig >( c ) ) return cmis->intfName( 0 ).value_or( "" );
   return {};
}

} // namespace VantrelTest
