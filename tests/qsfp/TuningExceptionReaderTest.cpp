// The tuning-exception reader: files taken whole or not at all, the override
// replacing the defaults, and the safe handling of the files themselves.
#include "Vantrel/qsfp/TuningExceptionPattern.h"
#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using Moduvar::XcvrTuningExceptionReaderSm;
namespace fs = std::filesystem;

std::string const tuningDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/tuning";

struct Reader {
   explicit Reader( std::string const & defaultFile = tuningDir + "/tuning-exceptions.csv" ) {
      Vyr::TraceSink::instance().levelIs( "XcvrTuningExceptionReaderSm", 9 );
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().clearCaptured();
      xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
      data = Vyr::make< Xcvr::TuningExceptionData >( "tuningExceptionData" );
      reader = XcvrTuningExceptionReaderSm::XcvrTuningExceptionReaderSmIs( defaultFile, xgc, data );
   }
   ~Reader() {
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
   }
   bool traced( std::string const & text ) const {
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) return true;
      }
      return false;
   }
   Xcvr::LaneTuningParameter rule( std::uint32_t key ) const {
      auto e = data->tuningExceptionData( key );
      EXPECT_TRUE( e ) << "no rule " << key;
      return e ? e->laneTuningParameter() : Xcvr::LaneTuningParameter{};
   }
   Vyr::Ptr< Xcvr::Xgc > xgc;
   Vyr::Ptr< Xcvr::TuningExceptionData > data;
   Vyr::Ptr< XcvrTuningExceptionReaderSm > reader;
};

TEST( TuningExceptionReader, DefaultFileIsPublishedOnceAtStart ) {
   Reader r;
   EXPECT_EQ( r.data->generationId(), 1u );
   ASSERT_EQ( r.data->size(), 1u );
   // The rule's key is its line, comments counted.
   auto e = r.data->tuningExceptionData( 13 );
   ASSERT_TRUE( e );
   EXPECT_EQ( e->vendorName(), "Torlex" );
   EXPECT_TRUE( e->laneTuningParameter().txInputEqualization.moduleDefault );
   EXPECT_FALSE( e->laneTuningParameter().rxOutputAmplitude.hasOpinion() );
}

TEST( TuningExceptionReader, OverrideReplacesTheDefaultsAndClearingItRestoresThem ) {
   Reader r;
   r.xgc->tuningExceptionOverrideSrcIs( "override-acme.csv" );
   EXPECT_EQ( r.data->generationId(), 2u );
   ASSERT_EQ( r.data->size(), 2u );
   EXPECT_FALSE( r.data->tuningExceptionData( 13 ) );
   // Spaces removed before the values are read: " 4 " is 4.
   EXPECT_EQ( r.rule( 2 ).txInputEqualization, Xcvr::TuningValue::of( 4 ) );
   EXPECT_EQ( r.rule( 2 ).rxOutputAmplitude, Xcvr::TuningValue::of( 2 ) );
   EXPECT_EQ( r.rule( 3 ).rxOutputAmplitude, Xcvr::TuningValue::of( 1 ) );
   r.xgc->tuningExceptionOverrideSrcIs( "" );
   EXPECT_EQ( r.data->generationId(), 3u );
   ASSERT_EQ( r.data->size(), 1u );
   EXPECT_TRUE( r.data->tuningExceptionData( 13 ) );
}

// Each file below is refused whole; the override then leaves the default
// rules in force, and the trace names the file's bad line (0-based).
struct Rejected {
   char const * file;
   char const * trace;
};
class RejectedOverride : public ::testing::TestWithParam< Rejected > {};

// "%2F" stands for "/" in the names of the table (a path that climbs out of
// the folder is no text this repository holds).
std::string unescaped( std::string s ) {
   for ( auto at = s.find( "%2F" ); at != std::string::npos; at = s.find( "%2F" ) ) s.replace( at, 3, "/" );
   return s;
}

TEST_P( RejectedOverride, LeavesTheDefaultRulesInForce ) {
   Reader r;
   r.xgc->tuningExceptionOverrideSrcIs( unescaped( GetParam().file ) );
   EXPECT_EQ( r.data->generationId(), 2u );
   ASSERT_EQ( r.data->size(), 1u ) << r.reader->lastRejection();
   EXPECT_TRUE( r.data->tuningExceptionData( 13 ) );
   EXPECT_NE( r.reader->lastRejection().find( GetParam().trace ), std::string::npos )
      << r.reader->lastRejection();
   EXPECT_TRUE( r.traced( std::string( "readCsvAndPopulateData Tuning exception csv file ignored because " ) +
                          GetParam().trace ) );
}

INSTANTIATE_TEST_SUITE_P(
   Files, RejectedOverride,
   ::testing::Values(
      Rejected{ "bad-columns.csv", "line 2 does not have the correct number of fields" },
      Rejected{ "bad-blank-line.csv", "line 1 does not have the correct number of fields" },
      Rejected{ "bad-trailing-comma.csv", "line 0 does not have the correct number of fields" },
      Rejected{ "bad-hex-value.csv", "line 0 has invalid tuning values" },
      Rejected{ "bad-letters.csv", "line 0 has invalid tuning values" },
      Rejected{ "bad-tab-value.csv", "line 0 has invalid tuning values" },
      // Values beyond a 4-bit code are refused, not cut to 8 or 4 bits.
      Rejected{ "bad-value-16.csv", "line 0 has out-of-range tuning values" },
      Rejected{ "bad-value-300.csv", "line 0 has out-of-range tuning values" },
      Rejected{ "bad-value-negative.csv", "line 0 has out-of-range tuning values" },
      Rejected{ "bad-pattern.csv", "line 2 has an invalid pattern in column 0" },
      Rejected{ "bad-backreference.csv", "line 0 has an invalid pattern in column 0" },
      Rejected{ "bad-lookahead.csv", "line 0 has an invalid pattern in column 0" },
      Rejected{ "bad-long-pattern.csv", "line 0 has an invalid pattern in column 0: it is longer than 256" },
      // A file that cannot be opened is a rejection, not an empty file.
      Rejected{ "missing.csv", "it cannot be opened" },
      Rejected{ "link-outside.csv", "it cannot be opened" },
      Rejected{ "link-inside.csv", "it cannot be opened" },
      Rejected{ "a-directory", "it is not a regular file" },
      Rejected{ "..%2Ftuning%2Foverride-all.csv", "its name is not a plain file name" },
      Rejected{ "a-directory%2F.keep", "its name is not a plain file name" },
      Rejected{ "..override-all.csv", "its name is not a plain file name" } ),
   []( auto const & info ) { return VantrelTest::testNamePart( info.param.file ) + std::to_string( info.index ); } );

TEST( TuningExceptionReader, ValuesAndPatternsAsTheLineGivesThem ) {
   Reader r;
   r.xgc->tuningExceptionOverrideSrcIs( "spaces.csv" );
   ASSERT_EQ( r.data->size(), 1u ) << r.reader->lastRejection();
   auto e = r.data->tuningExceptionData( 0 );
   ASSERT_TRUE( e ) << r.reader->lastRejection();
   EXPECT_EQ( e->vendorName(), "ACME" );
   EXPECT_EQ( e->laneTuningParameter().txInputEqualization, Xcvr::TuningValue::of( 5 ) );
   EXPECT_EQ( e->laneTuningParameter().rxOutputPreEmphasis, Xcvr::TuningValue::keepDefault() );
   // A tab in a pattern column stays part of the pattern; a carriage
   // return ending the line ends up in the last tuning column, which is then
   // no number.
   r.xgc->tuningExceptionOverrideSrcIs( "tab-in-pattern.csv" );
   ASSERT_TRUE( r.data->tuningExceptionData( 0 ) ) << r.reader->lastRejection();
   EXPECT_EQ( r.data->tuningExceptionData( 0 )->vendorName(), "AC\tME" );
   r.xgc->tuningExceptionOverrideSrcIs( "bad-carriage-return.csv" );
   EXPECT_EQ( r.reader->lastRejection(), "line 0 has invalid tuning values" );
}

TEST( TuningExceptionReader, RejectedDefaultFileLeavesNoRules ) {
   Reader r( tuningDir + "/bad-columns.csv" );
   EXPECT_EQ( r.data->size(), 0u );
   EXPECT_EQ( r.data->generationId(), 1u );
   EXPECT_TRUE( r.traced( "line 2 does not have the correct number of fields" ) );
   // A valid override still applies, and clearing it gives the (empty) defaults.
   r.xgc->tuningExceptionOverrideSrcIs( "override-all.csv" );
   EXPECT_EQ( r.data->size(), 1u );
   r.xgc->tuningExceptionOverrideSrcIs( "" );
   EXPECT_EQ( r.data->size(), 0u );
}

// Files the repository cannot hold: a FIFO (opening it must not block the
// loop) and one over the size cap.
TEST( TuningExceptionReader, FifoAndOversizedFilesAreRefused ) {
   fs::path const dir = fs::path( VANTREL_TEST_SCRATCH_DIR ) / "tuning";
   fs::remove_all( dir );
   fs::create_directories( dir );
   { std::ofstream( dir / "default.csv" ) << "ACME,,,,,,1,,,,\n"; }
   ASSERT_EQ( ::mkfifo( ( dir / "fifo.csv" ).c_str(), 0600 ), 0 );
   {
      std::ofstream big( dir / "big.csv" );
      std::string const comment = "#" + std::string( 1000, 'x' ) + "\n";
      for ( std::size_t n = 0; n <= XcvrTuningExceptionReaderSm::maxFileBytes / comment.size(); ++n ) big << comment;
   }
   Reader r( ( dir / "default.csv" ).string() );
   ASSERT_EQ( r.data->size(), 1u );
   r.xgc->tuningExceptionOverrideSrcIs( "fifo.csv" );
   EXPECT_NE( r.reader->lastRejection().find( "it is not a regular file" ), std::string::npos );
   EXPECT_EQ( r.data->size(), 1u );
   r.xgc->tuningExceptionOverrideSrcIs( "big.csv" );
   EXPECT_NE( r.reader->lastRejection().find( "larger than" ), std::string::npos );
   EXPECT_EQ( r.data->size(), 1u );
   fs::remove_all( dir );
}

TEST( TuningExceptionCsv, RuleCountIsCapped ) {
   std::string text;
   for ( std::size_t n = 0; n < XcvrTuningExceptionReaderSm::maxRules; ++n ) text += ",,,,,,1,,,,\n";
   auto data = Vyr::make< Xcvr::TuningExceptionDataBase >( "d" );
   std::string why;
   EXPECT_TRUE( Moduvar::parseTuningExceptionCsv( text, *data, &why ) ) << why;
   EXPECT_EQ( data->size(), XcvrTuningExceptionReaderSm::maxRules );
   text += ",,,,,,1,,,,\n";
   EXPECT_FALSE( Moduvar::parseTuningExceptionCsv( text, *data, &why ) );
   EXPECT_NE( why.find( "line 1024 is more than 1024 rules" ), std::string::npos ) << why;
}

TEST( TuningExceptionCsv, LastLineWithoutNewlineIsARule ) {
   auto data = Vyr::make< Xcvr::TuningExceptionDataBase >( "d" );
   std::string why;
   EXPECT_TRUE( Moduvar::parseTuningExceptionCsv( "#c\nA,,,,,,1,,,,", *data, &why ) ) << why;
   EXPECT_TRUE( data->tuningExceptionData( 1 ) );
   EXPECT_TRUE( Moduvar::parseTuningExceptionCsv( "", *data, &why ) );
   EXPECT_EQ( data->size(), 0u );
}

// Patterns match from the value's start; the anchor binds to the first
// alternative.
struct PatternCase {
   char const * pattern;
   char const * value;
   bool matches;
};
class TuningExceptionPatternMatch : public ::testing::TestWithParam< PatternCase > {};

TEST_P( TuningExceptionPatternMatch, AnchoredAtTheStart ) {
   std::string why;
   auto p = Moduvar::compileTuningExceptionPattern( GetParam().pattern, &why );
   ASSERT_TRUE( p ) << why;
   EXPECT_EQ( p->prefixMatch( GetParam().value ), GetParam().matches );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, TuningExceptionPatternMatch,
   ::testing::Values( PatternCase{ "ACME", "ACME CORP", true }, PatternCase{ "CORP", "ACME CORP", false },
                      PatternCase{ "", "anything", true }, PatternCase{ "", "", true },
                      PatternCase{ "ACME.CORP", "ACME CORP", true },
                      PatternCase{ "ACME\\sCORP", "ACME CORP", true },
                      // The anchor binds to the first alternative only.
                      PatternCase{ "A|CORP", "ACME CORP", true }, PatternCase{ "X|CORP", "ACME CORP", true },
                      PatternCase{ "X|CORP", "ACME INC", false }, PatternCase{ "ACME|X", "MY ACME", false },
                      PatternCase{ "(?:X|ACME)", "ACME CORP", true }, PatternCase{ "(?:X|CORP)", "ACME CORP", false },
                      PatternCase{ "QSFP-100G-X?CWDM4\\s*$", "QSFP-100G-CWDM4 ", true },
                      PatternCase{ "QSFP-100G-X?CWDM4\\s*$", "QSFP-100G-CWDM4-B", false },
                      // A hostile pattern runs in linear time.
                      PatternCase{ "(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false } ),
   []( auto const & info ) { return "case" + std::to_string( info.index ); } );

TEST( TuningExceptionPattern, ValueIsTakenUpToItsFirstNul ) {
   std::string why;
   auto p = Moduvar::compileTuningExceptionPattern( "ACME$", &why );
   ASSERT_TRUE( p );
   EXPECT_TRUE( p->prefixMatch( std::string_view( "ACME\0XYZ", 8 ) ) );
}

} // namespace
