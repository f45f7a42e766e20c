// The repository stands alone: a fresh clone with nothing beside it must
// build, test and run its demo. No test, benchmark or example may name a
// path that leads out of the checkout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool inside( fs::path const & root, fs::path const & p ) {
   auto const rel = p.lexically_normal().lexically_relative( root );
   return !rel.empty() && *rel.begin() != "..";
}

TEST( Repository, NothingNamesAPathOutsideTheCheckout ) {
   fs::path const root = fs::path( VANTREL_SOURCE_DIR ).lexically_normal();
   // A quoted text that climbs with "..": resolved against the file's own
   // folder (switch files name modules that way) and against the checkout
   // root (sources append to VANTREL_SOURCE_DIR), it must stay inside.
   std::regex const quoted( "\"([^\"\\n]*\\.\\./[^\"\\n]*)\"" );
   // An absolute path into this machine's folders is outside any clone too.
   std::regex const absolute( "\"(/(work|home|root|tmp/shared)/[^\"\\n]*)\"" );
   std::vector< std::string > escapes;
   for ( char const * top : { "tests", "bench", "examples", "fuzz" } ) {
      for ( auto const & e : fs::recursive_directory_iterator( root / top ) ) {
         if ( !e.is_regular_file() ) continue;
         auto const ext = e.path().extension().string();
         if ( ext != ".cpp" && ext != ".h" && ext != ".json" && ext != ".tsv" && ext != ".txt" )
            continue;
         std::ifstream in( e.path() );
         std::stringstream ss;
         ss << in.rdbuf();
         std::string const text = ss.str();
         for ( std::sregex_iterator it( text.begin(), text.end(), quoted ), end; it != end; ++it ) {
            std::string s = ( *it )[ 1 ];
            fs::path const rel = fs::path( s.front() == '/' ? s.substr( 1 ) : s );
            if ( !inside( root, e.path().parent_path() / rel ) || !inside( root, root / rel ) ) {
               escapes.push_back( fs::relative( e.path(), root ).string() + ": " + s );
            }
         }
         for ( std::sregex_iterator it( text.begin(), text.end(), absolute ), end; it != end; ++it ) {
            escapes.push_back( fs::relative( e.path(), root ).string() + ": " + std::string( ( *it )[ 1 ] ) );
         }
      }
   }
   // The build and entry scripts, which name folders as plain words.
   for ( char const * script : { "CMakeLists.txt", "run", ".ci/run" } ) {
      std::ifstream in( root / script );
      std::stringstream ss;
      ss << in.rdbuf();
      std::string const sibling = std::string( ".." ) + "/shared";
      if ( ss.str().find( sibling ) != std::string::npos ) {
         escapes.push_back( std::string( script ) + ": " + sibling );
      }
   }
   EXPECT_TRUE( escapes.empty() ) << [ & ] {
      std::string all;
      for ( auto const & x : escapes ) all += x + "\n";
      return all;
   }();
}

// RapidJSON 1.1's DOM parser adds an offset to a null pointer in its stack on
// the first value of every document. Outside input goes through the readers
// of Vyr/JsonText.h instead, which never touch that stack.
TEST( Repository, JsonIsReadWithoutRapidJsonsDomParser ) {
   fs::path const root = fs::path( VANTREL_SOURCE_DIR ).lexically_normal();
   std::regex const dom( "GenericDocument|rapidjson::Document|kParseIterativeFlag|ParseStream" );
   std::vector< std::string > uses;
   for ( char const * top : { "platform", "Vantrel", "host", "sim", "fuzz", "bench" } ) {
      for ( auto const & e : fs::recursive_directory_iterator( root / top ) ) {
         if ( !e.is_regular_file() ) continue;
         auto const ext = e.path().extension().string();
         if ( ext != ".cpp" && ext != ".h" ) continue;
         std::ifstream in( e.path() );
         std::string line;
         for ( int n = 1; std::getline( in, line ); ++n ) {
            if ( std::regex_search( line, dom ) ) {
               uses.push_back( fs::relative( e.path(), root ).string() + ":" + std::to_string( n ) );
            }
         }
      }
   }
   EXPECT_TRUE( uses.empty() ) << [ & ] {
      std::string all;
      for ( auto const & x : uses ) all += x + "\n";
      return all;
   }();
}

} // namespace
