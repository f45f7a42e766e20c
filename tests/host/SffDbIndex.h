// The real module captures kept in the repository (examples/modules/sff-db)
// and their index, index.tsv: a line of column names, then one line a
// capture, tab-separated. The rows are read by the column names, so a column
// added to the index or moved in it changes no test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace VantrelTest {

inline std::string sffDbDir() { return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db"; }

// One capture as the index describes it. The vendor, model and serial are
// as the index holds them: blank-padded to 16 characters, as in the EEPROM.
struct SffDbRow {
   std::string file;        // "file": the capture's file name in sffDbDir()
   unsigned long bytes = 0; // "bytes": how many bytes were captured
   std::string vendor;      // "vendor"
   std::string model;       // "model"
   std::string serial;      // "serial"
   std::string form;        // "form": SFP, SFP28, QSFP+, QSFP28, QSFP-DD
   std::string moduleType;  // "module_type", e.g. 10GBASE-CR
   std::string media;       // "media": Copper or Fiber
   std::string lengthM;     // "length_m"
   // The capture's number: the two digits its file name begins with.
   std::string number() const { return file.substr( 0, 2 ); }
   bool qsfp() const { return form == "QSFP+" || form == "QSFP28"; }
};
// A parameterised test over rows prints a row as its file, and names its
// case after the capture's number ("Capture53").
inline void PrintTo( SffDbRow const & r, std::ostream * os ) { *os << r.file; }
inline std::string sffDbCaseName( ::testing::TestParamInfo< SffDbRow > const & i ) {
   return "Capture" + i.param.number();
}

// A text field without the blanks that pad it to its width.
inline std::string unpadded( std::string s ) {
   while ( !s.empty() && s.back() == ' ' ) s.pop_back();
   return s;
}

inline std::vector< std::string > sffDbCells( std::string const & line ) {
   std::vector< std::string > cells;
   std::stringstream ss( line );
   for ( std::string c; std::getline( ss, c, '\t' ); ) cells.push_back( c );
   return cells;
}

// Every row of the index, in its order; empty when it cannot be read.
inline std::vector< SffDbRow > sffDbIndex() {
   std::ifstream in( sffDbDir() + "/index.tsv" );
   std::string line;
   if ( !std::getline( in, line ) ) return {};
   std::map< std::string, std::size_t > column;
   auto const names = sffDbCells( line );
   for ( std::size_t i = 0; i < names.size(); ++i ) column[ names[ i ] ] = i;
   std::vector< SffDbRow > rows;
   while ( std::getline( in, line ) ) {
      if ( line.empty() ) continue;
      auto const cells = sffDbCells( line );
      auto cell = [ & ]( std::string const & name ) {
         auto it = column.find( name );
         return it != column.end() && it->second < cells.size() ? cells[ it->second ] : std::string();
      };
      SffDbRow r;
      r.file = cell( "file" );
      r.bytes = std::strtoul( cell( "bytes" ).c_str(), nullptr, 10 );
      r.vendor = cell( "vendor" );
      r.model = cell( "model" );
      r.serial = cell( "serial" );
      r.form = cell( "form" );
      r.moduleType = cell( "module_type" );
      r.media = cell( "media" );
      r.lengthM = cell( "length_m" );
      rows.push_back( std::move( r ) );
   }
   return rows;
}

// The row of the capture in file; none when the index has no such capture.
inline std::optional< SffDbRow > sffDbRow( std::string const & file ) {
   for ( auto & r : sffDbIndex() ) {
      if ( r.file == file ) return std::move( r );
   }
   return std::nullopt;
}

// The rows pred holds for.
template< class Pred >
std::vector< SffDbRow > sffDbIndex( Pred pred ) {
   std::vector< SffDbRow > out;
   for ( auto & r : sffDbIndex() ) {
      if ( pred( r ) ) out.push_back( std::move( r ) );
   }
   return out;
}

} // namespace VantrelTest
