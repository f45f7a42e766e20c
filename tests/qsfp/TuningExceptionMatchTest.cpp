// The tuning-exception matcher: the first matching rule by line wins, every
// one of the six patterns must match, and changes of the rules or of the
// module are followed.
#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"
#include "Vantrel/qsfp/XcvrTuningExceptionSm.h"

#include <gtest/gtest.h>

namespace {

// Runs the tuning-exception matcher on hand-built objects: a rule table, a module identity and the
// status the answer lands in. A test loads rules as CSV text, starts the state machine, then reads
// valid() for whether a rule matched and the receive amplitude for which one. The objects exist
// before the machine and are shared with it, so later calls of rules() or vendor() reach a running
// matcher. The tests expect the status to follow at once, with no event loop run in between.
struct Matcher {
   Matcher() {
      data = Vyr::make< Xcvr::TuningExceptionData >( "tuningExceptionData" );
      xcvrStatus = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
      status = Vyr::make< Xcvr::TuningExceptionStatus >( "Ethernet1" );
      status->hasNotificationActiveIs( true );
      vendor( "ACME CORP", "QSFP28-LR4", "SN0001", "A1" );
   }
   // The generation is raised only after the text has parsed, so a change of generation stands for
   // a complete rule set. A failed ASSERT leaves just this helper: the calling test goes on.
   void rules( std::string const & csv ) {
      std::string why;
      ASSERT_TRUE( Moduvar::parseTuningExceptionCsv( csv, *data, &why ) ) << why;
      data->generationIdInc( 1 );
   }
   // The identity is set in a single call, so the matcher is not shown a mix of old and new
   // fields.
   void vendor( std::string const & name, std::string const & pn, std::string const & sn,
                std::string const & rev ) {
      Xcvr::VendorInfo v;
      v.vendorName = name;
      v.vendorPn = pn;
      v.vendorSn = sn;
      v.vendorRev = rev;
      xcvrStatus->vendorInfoIs( v );
   }
   // Separate from the constructor so that a test can load its rules first. The slot type cases
   // rely on the fixed qsfpPlus, the model cases on the default name: "TLX-70" is a prefix of it,
   // "TLX-72" is not.
   void start( std::string const & model = "TLX-7050" ) {
      sm = Moduvar::XcvrTuningExceptionSm::XcvrTuningExceptionSmIs( model, Xcvr::XcvrType::qsfpPlus, data,
                                                                    xcvrStatus, status );
   }
   Xcvr::TuningValue amplitude() const { return status->laneTuningParameter().rxOutputAmplitude; }
   Vyr::Ptr< Xcvr::TuningExceptionData > data;
   Vyr::Ptr< Xcvr::QsfpNewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::TuningExceptionStatus > status;
   Vyr::Ptr< Moduvar::XcvrTuningExceptionSm > sm;
};

struct MatchCase {
   char const * name;
   // Holds five commas and no trailing one, in the order vendor name, part number, serial,
   // revision, slot type, model.
   char const * rule;  // the six patterns
   bool matches;
};
class TuningExceptionMatch : public ::testing::TestWithParam< MatchCase > {};

TEST_P( TuningExceptionMatch, AllSixPatternsDecide ) {
   Matcher m;
   // The first comma ends the sixth pattern, two tuning columns stay empty, and 3 lands in column
   // 8, the receive amplitude, of columns 0 to 10.
   m.rules( std::string( GetParam().rule ) + ",,,3,,\n" );
   m.start();
   EXPECT_EQ( m.status->valid(), GetParam().matches );
   EXPECT_EQ( m.amplitude(), GetParam().matches ? Xcvr::TuningValue::of( 3 ) : Xcvr::TuningValue{} );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, TuningExceptionMatch,
   ::testing::Values( MatchCase{ "every pattern empty", ",,,,,", true },
                      MatchCase{ "vendor prefix", "ACME,,,,,", true },
                      MatchCase{ "vendor not at the start", "CORP,,,,,", false },
                      MatchCase{ "blank in the name as a dot", "ACME.CORP,,,,,", true },
                      MatchCase{ "part number", "ACME,QSFP28-LR,,,,", true },
                      MatchCase{ "other part number", "ACME,QSFP28-SR4,,,,", false },
                      MatchCase{ "serial and revision", ",,SN0,A,,", true },
                      MatchCase{ "other revision", ",,,B,,", false },
                      MatchCase{ "slot type text", ",,,,qsfpPlus,", true },
                      MatchCase{ "other slot type", ",,,,sfpPlus,", false },
                      MatchCase{ "model name", ",,,,,TLX-70", true },
                      MatchCase{ "other model name", ",,,,,TLX-72", false } ),
   []( auto const & info ) {
      // GoogleTest takes only letters, digits and underscores in these names, so "vendor prefix"
      // becomes "VendorPrefix".
      std::string out;
      bool up = true;
      for ( char c : std::string( info.param.name ) ) {
         if ( c == ' ' ) { up = true; continue; }
         out += up ? static_cast< char >( std::toupper( c ) ) : c;
         up = false;
      }
      return out;
   } );

TEST( TuningExceptionMatcher, EarlierLineWins ) {
   Matcher m;
   // Both rules fit the module, so only their order decides.
   m.rules( "# comment\nACME,,,,,,,,1,,\n,,,,,,,,2,,\n" );
   m.start();
   EXPECT_EQ( m.amplitude(), Xcvr::TuningValue::of( 1 ) );
   // A catch-all placed first shadows the rest.
   m.rules( ",,,,,,,,2,,\nACME,,,,,,,,1,,\n" );
   EXPECT_EQ( m.amplitude(), Xcvr::TuningValue::of( 2 ) );
}

TEST( TuningExceptionMatcher, FollowsTheRulesAndTheModule ) {
   Matcher m;
   m.rules( "ACME,,,,,,,,1,,\n" );
   m.start();
   EXPECT_TRUE( m.status->valid() );
   // Another module: no rule for it.
   m.vendor( "OTHER", "X", "Y", "Z" );
   EXPECT_FALSE( m.status->valid() );
   // Part number, serial and revision still differ from the first module's, but the rule leaves
   // those patterns empty and they accept anything.
   m.vendor( "ACME CORP", "X", "Y", "Z" );
   EXPECT_TRUE( m.status->valid() );
   // The matched rule disappears: back to no opinion.
   m.rules( "OTHER,,,,,,,,1,,\n" );
   EXPECT_FALSE( m.status->valid() );
   EXPECT_EQ( m.status->laneTuningParameter(), Xcvr::LaneTuningParameter{} );
}

// A rule whose pattern was set aside by the reader never matches, however
// well its other patterns fit; the next rule decides.
TEST( TuningExceptionMatcher, RuleWithAPatternSetAsideNeverMatches ) {
   Matcher m;
   // Appended as a character, because a plain literal would end at the NUL when converted to a
   // string.
   std::string const nul = std::string( "ACME" ) + '\0';
   // All three rules fit the vendor. Were a set-aside pattern treated like an empty one, the
   // amplitude would be 1 instead of 3.
   m.rules( "ACME," + nul + ",,,,,,,1,,\nACME,,(((\\pP?){10}){10}){10},,,,,,2,,\nACME,,,,,,,,3,,\n" );
   ASSERT_FALSE( m.data->tuningExceptionData( 0 )->pattern( Xcvr::TuningExceptionField::vendorPn ) );
   ASSERT_FALSE( m.data->tuningExceptionData( 1 )->pattern( Xcvr::TuningExceptionField::vendorSn ) );
   m.start();
   EXPECT_EQ( m.amplitude(), Xcvr::TuningValue::of( 3 ) );
}

TEST( TuningExceptionMatcher, RuleWithoutCompiledPatternsMatchesNothing ) {
   Matcher m;
   Xcvr::LaneTuningParameter p;
   p.rxOutputAmplitude = Xcvr::TuningValue::of( 1 );
   // Bypasses the CSV reader, which would compile an empty text into a pattern that matches
   // everything.
   m.data->tuningExceptionDataIs( 0, Xcvr::TuningExceptionTexts{}, Xcvr::TuningExceptionPatterns{}, p );
   m.start();
   EXPECT_FALSE( m.status->valid() );
}

} // namespace
