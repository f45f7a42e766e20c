// The tuning-exception reader: files taken whole or not at all, the override
// replacing the defaults, and the safe handling of the files themselves.
#include "Vantrel/qsfp/TuningExceptionPattern.h"
#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"

#include "CaseName.h"

#include <fmt/format.h>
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
      Rejected{ "a-directory", "it is not a regular file" },
      Rejected{ "..%2Ftuning%2Foverride-all.csv", "its name is not a plain file name" },
      Rejected{ "a-directory%2F.keep", "its name is not a plain file name" },
      Rejected{ "..override-all.csv", "its name is not a plain file name" } ),
   []( auto const & info ) { return VantrelTest::testNamePart( info.param.file ) + std::to_string( info.index ); } );

// A file that does not exist or cannot be opened (a symbolic link is not
// followed) reads as an accepted empty file: an override naming one
// publishes no rules at all, the default ones included.
TEST( TuningExceptionReader, AFileThatCannotBeOpenedIsAnAcceptedEmptyFile ) {
   for ( char const * file : { "missing.csv", "link-outside.csv", "link-inside.csv" } ) {
      Reader r;
      ASSERT_EQ( r.data->size(), 1u );
      r.xgc->tuningExceptionOverrideSrcIs( file );
      EXPECT_EQ( r.data->size(), 0u ) << file;
      EXPECT_EQ( r.data->generationId(), 2u ) << file;
      EXPECT_EQ( r.reader->lastRejection(), "" ) << file;
      EXPECT_NE( r.reader->lastNotOpened().find( "it cannot be opened" ), std::string::npos ) << file;
      EXPECT_EQ( r.reader->tuningExceptionSrcInForce(), file );
      EXPECT_FALSE( r.traced( "ignored because" ) ) << file;
   }
   Reader missingDefault( tuningDir + "/missing.csv" );
   EXPECT_EQ( missingDefault.data->size(), 0u );
   EXPECT_EQ( missingDefault.reader->tuningExceptionSrcInForce(), tuningDir + "/missing.csv" );
}

// A rejection names its line, counted from 0 as the trace counts it; the
// default file stays in force behind a rejected override.
TEST( TuningExceptionReader, ARejectionNamesItsLine ) {
   Reader r;
   r.xgc->tuningExceptionOverrideSrcIs( "bad-columns.csv" );
   EXPECT_EQ( r.reader->lastRejectedLine(), std::optional< std::uint32_t >( 2 ) );
   EXPECT_EQ( r.reader->tuningExceptionSrcInForce(), tuningDir + "/tuning-exceptions.csv" );
   r.xgc->tuningExceptionOverrideSrcIs( "a-directory" );
   EXPECT_FALSE( r.reader->lastRejectedLine() );
   EXPECT_EQ( r.reader->lastRejection(), "it is not a regular file" );
   Reader bad( tuningDir + "/bad-columns.csv" );
   EXPECT_EQ( bad.reader->tuningExceptionSrcInForce(), "" );
}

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

// A pattern set aside (too long to compile here, or holding a NUL) leaves the
// file in force: its rule is kept, never to match, and traced with its line.
TEST( TuningExceptionReader, PatternsSetAsideLeaveTheFileInForce ) {
   fs::path const dir = fs::path( VANTREL_TEST_SCRATCH_DIR ) / "tuning-set-aside";
   fs::remove_all( dir );
   fs::create_directories( dir );
   fs::copy_file( tuningDir + "/tuning-exceptions.csv", dir / "default.csv" );
   fs::copy_file( tuningDir + "/long-pattern.csv", dir / "long-pattern.csv" );
   std::string const nul = std::string( "#\nAC" ) + '\0' + "ME,,,,,,1,,,,\nACME,,,,,,2,,,,\n";
   { std::ofstream( dir / "nul.csv", std::ios::binary ) << nul; }
   Reader r( ( dir / "default.csv" ).string() );
   ASSERT_EQ( r.data->size(), 1u );
   struct Case {
      char const * file;
      std::uint32_t key;  // the rule set aside
      std::size_t rules;
      char const * note;
   } const cases[] = {
      { "long-pattern.csv", 0, 1, "line 0 column 0: it is longer than 256 characters" },
      { "nul.csv", 1, 2, "line 1 column 0: it holds a NUL character" },
   };
   std::uint32_t generation = r.data->generationId();
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.file );
      Vyr::TraceSink::instance().clearCaptured();
      r.xgc->tuningExceptionOverrideSrcIs( c.file );
      EXPECT_EQ( r.data->generationId(), ++generation );
      EXPECT_EQ( r.reader->lastRejection(), "" );
      ASSERT_EQ( r.data->size(), c.rules );
      auto const e = r.data->tuningExceptionData( c.key );
      ASSERT_TRUE( e );
      EXPECT_FALSE( e->pattern( Xcvr::TuningExceptionField::vendorName ) );
      EXPECT_TRUE( e->pattern( Xcvr::TuningExceptionField::vendorPn ) );
      EXPECT_EQ( r.reader->lastSetAsidePatterns(), 1u );
      EXPECT_TRUE( r.traced( std::string( "readCsvAndPopulateData pattern set aside, its rule never matches: " ) +
                             c.note ) );
   }
   EXPECT_EQ( r.reader->setAsidePatterns(), 2u );
   EXPECT_TRUE( r.data->tuningExceptionData( 2 )->pattern( Xcvr::TuningExceptionField::vendorName ) );
   fs::remove_all( dir );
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

// Patterns that cost more to compile than a pattern may, or hold a NUL, are
// set aside one by one: the file stands, the rule stays without the
// pattern's compiled form. A repetition of nothing is an error of any
// syntax and refuses the file.
struct SetAsideCase {
   std::string pattern;
   char const * reason;  // empty: the file is refused
};
class TuningExceptionSetAside : public ::testing::TestWithParam< SetAsideCase > {};

TEST_P( TuningExceptionSetAside, OnlyThatPatternIsSetAside ) {
   auto data = Vyr::make< Xcvr::TuningExceptionDataBase >( "d" );
   std::string why;
   std::vector< std::string > setAside;
   std::string const text = "#\nA,B," + GetParam().pattern + ",,,,1,,,,\nA,B,C,,,,2,,,,\n";
   bool const accepted = Moduvar::parseTuningExceptionCsv( text, *data, &why, &setAside );
   if ( !*GetParam().reason ) {
      EXPECT_FALSE( accepted );
      EXPECT_NE( why.find( "line 1 has an invalid pattern in column 2" ), std::string::npos ) << why;
      return;
   }
   ASSERT_TRUE( accepted ) << why;
   ASSERT_EQ( setAside.size(), 1u );
   EXPECT_EQ( setAside[ 0 ].rfind( "line 1 column 2: ", 0 ), 0u ) << setAside[ 0 ];
   EXPECT_NE( setAside[ 0 ].find( GetParam().reason ), std::string::npos ) << setAside[ 0 ];
   auto const rule = data->tuningExceptionData( 1 );
   ASSERT_TRUE( rule );
   EXPECT_EQ( rule->vendorSn(), GetParam().pattern );
   for ( std::size_t c = 0; c < Xcvr::tuningExceptionPatternCount; ++c ) {
      EXPECT_EQ( !rule->patterns()[ c ], c == 2 ) << "column " << c;
   }
   EXPECT_TRUE( data->tuningExceptionData( 2 )->pattern( Xcvr::TuningExceptionField::vendorSn ) );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, TuningExceptionSetAside,
   ::testing::Values( SetAsideCase{ std::string( "SN" ) + '\0' + "1", "it holds a NUL character" },
                      SetAsideCase{ std::string( 257, 'A' ), "it is longer than 256 characters" },
                      SetAsideCase{ "a{1001}", "its repetition is beyond the bound" },
                      SetAsideCase{ "((((a{4}){4}){4}){4}){4}", "its repetition is beyond the bound" },
                      SetAsideCase{ "(((\\pP?){10}){10}){10}", "its program would be larger than 4096 instructions" },
                      SetAsideCase{ "a**", "" } ),
   []( auto const & info ) { return "case" + std::to_string( info.index ); } );

// Every pattern of a file draws on one budget: a file of patterns that each
// exhaust what one pattern may take runs it dry, and from then on even a
// plain pattern is set aside. A file of plain patterns as large as a file
// may be has every pattern compiled.
TEST( TuningExceptionCsv, PatternsShareTheFileCompileBudget ) {
   using Compiler = Moduvar::TuningExceptionPatternCompiler;
   std::string text;
   for ( std::size_t r = 0; r + 1 < XcvrTuningExceptionReaderSm::maxRules; ++r ) {
      text += "(((\\pP?){10}){10}){10}" + std::to_string( r ) + ",,,,,,1,,,,\n";
   }
   text += "ACME,,,,,,2,,,,\n";
   auto data = Vyr::make< Xcvr::TuningExceptionDataBase >( "d" );
   std::string why;
   std::vector< std::string > setAside;
   ASSERT_TRUE( Moduvar::parseTuningExceptionCsv( text, *data, &why, &setAside ) ) << why;
   ASSERT_EQ( setAside.size(), XcvrTuningExceptionReaderSm::maxRules );
   EXPECT_NE( setAside.front().find( "would be larger than" ), std::string::npos ) << setAside.front();
   EXPECT_EQ( setAside.back(), "line 1023 column 0: the file's patterns have used up their compile budget" );
   // Budget and spending as the compiler counts them.
   Compiler compiler;
   std::size_t tried = 0;
   while ( compiler.compile( "(((\\pP?){10}){10}){10}" + std::to_string( tried ) ).why.find( "used up" ) ==
           std::string::npos ) {
      ++tried;
   }
   EXPECT_LE( compiler.spent(), Compiler::fileBudget );
   auto const mostAllowed = Compiler::instructionCharge * Compiler::patternInstructions;
   EXPECT_GE( tried, Compiler::fileBudget / ( mostAllowed + Compiler::unicodeClassCharge + 64 ) );
   EXPECT_LE( tried, Compiler::fileBudget / mostAllowed );

   text.clear();
   for ( std::size_t r = 0; r < XcvrTuningExceptionReaderSm::maxRules; ++r ) {
      for ( std::size_t c = 0; c < 6; ++c ) text += fmt::format( "VENDOR-{}-PART-{:05}-{:018},", c, r, r * 6 + c );
      text += "1,,,,\n";
   }
   ASSERT_LE( text.size(), XcvrTuningExceptionReaderSm::maxFileBytes );
   ASSERT_TRUE( Moduvar::parseTuningExceptionCsv( text, *data, &why, &setAside ) ) << why;
   EXPECT_EQ( data->size(), XcvrTuningExceptionReaderSm::maxRules );
   EXPECT_TRUE( setAside.empty() ) << setAside.front();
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
