// Text that crosses the process boundary: strict UTF-8, the JSON writer,
// function signatures in traces, kept-state documents given as text.
#include "Vantrel/agent/VantrelRelluPStoreHelper.h"

#include "Vyr/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST( Utf8, WellFormedSequencesOnly ) {
   struct Case {
      char const * text;
      bool valid;
   } const cases[] = {
      { "plain", true },
      { "caf\xc3\xa9", true },
      { "\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true },
      { "\xc0\xaf", false },          // overlong '/'
      { "\xe0\x80\xaf", false },      // overlong
      { "\xed\xa0\x80", false },      // a surrogate
      { "\xf4\x90\x80\x80", false },  // past U+10FFFF
      { "\xf8\x88\x80\x80\x80", false },
      { "caf\xe9", false },           // Latin-1
      { "\xc3", false },              // cut off
      { "\x80", false },
   };
   for ( auto const & c : cases ) EXPECT_EQ( Vyr::validUtf8( c.text ), c.valid ) << c.text;
   EXPECT_EQ( Vyr::utf8Repaired( "a\xe9z\xc3\xa9" ), "a\xef\xbf\xbdz\xc3\xa9" );
}

TEST( JsonWriter, Utf8AsItIsControlCharactersEscapedBadBytesReplaced ) {
   EXPECT_EQ( Vyr::jsonEscape( "caf\xc3\xa9 \xf0\x9f\x98\x80" ), "caf\xc3\xa9 \xf0\x9f\x98\x80" );
   EXPECT_EQ( Vyr::jsonEscape( "\"\\\n\t\r\x01\x7f" ), "\\\"\\\\\\n\\t\\r\\u0001\\u007f" );
   EXPECT_EQ( Vyr::jsonEscape( "\xe9\xff" ), "\xef\xbf\xbd\xef\xbf\xbd" );
   EXPECT_EQ( Vyr::jsonEscape( "\xed\xa0\x80" ), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" );
}

// Both compilers' spellings of __PRETTY_FUNCTION__ come out as one text.
TEST( FunctionSignature, ClangAndGccSpellingsAgree ) {
   struct Case {
      char const * gcc;
      char const * clang;
   } const cases[] = {
      { "uint8_t Moduvar::OsfpBaseSm::smbusRequestHelperWithPageInfo(const std::optional<Xcvr::CmisBankAndPage>&)",
        "std::uint8_t Moduvar::OsfpBaseSm::smbusRequestHelperWithPageInfo(const std::optional<Xcvr::CmisBankAndPage> &)" },
      { "Moduvar::DiagAccessResult Moduvar::OsfpDiagSm::doRawBlockWrite(uint8_t, uint8_t, const Pelin::Bytes&)",
        "Moduvar::DiagAccessResult Moduvar::OsfpDiagSm::doRawBlockWrite(std::uint8_t, std::uint8_t, const Pelin::Bytes &)" },
      { "void Moduvar::OsfpCoherentVdmEepromReadSm::doRead(Kind)",
        "void Moduvar::OsfpCoherentVdmEepromReadSm::doRead(Moduvar::OsfpCoherentVdmEepromReadSm::Kind)" },
      { "void Moduvar::OsfpReactorSm::handlePerfMonSmStatus(const Pelin::String&)",
        "void Moduvar::OsfpReactorSm::handlePerfMonSmStatus(const Pelin::String &)" },
      { "void {anonymous}::f(int*, char**)", "void (anonymous namespace)::f(int *, char **)" },
      { "virtual void Moduvar::OsfpInitSm::enter()", "virtual void Moduvar::OsfpInitSm::enter()" },
   };
   for ( auto const & c : cases ) {
      EXPECT_EQ( Vyr::normalisedSignature( c.clang ), c.gcc );
      EXPECT_EQ( Vyr::normalisedSignature( c.gcc ), c.gcc );
   }
   // One entry per call site, kept for the process.
   static char const site[] = "void f(const int &)";
   char const * once = Vyr::functionSignature( site );
   EXPECT_STREQ( once, "void f(const int&)" );
   EXPECT_EQ( Vyr::functionSignature( site ), once );
}

// ---------------------------------------------------------------- kept state as text
struct Restore : ::testing::Test {
   Vyr::Ptr< Vyr::Dir > dir = Vyr::make< Vyr::Dir >( "all" );
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfp = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
   Restore() { dir->entityIs( qsfp ); }
   Vyr::Ptr< Rellu::RelluPStoreRestorer > restore( std::string const & text ) {
      return Rellu::relluPStoreRestoreText( RelluPStore::restorerFactory( dir ), text, "kept.json" );
   }
};

TEST_F( Restore, ADocumentGivenAsTextIsReadStrictly ) {
   using O = Rellu::KeptStateOutcome;
   EXPECT_EQ( restore( "{}" )->outcome(), O::restored );
   EXPECT_EQ( restore( "[]" )->outcome(), O::restored );
   EXPECT_EQ( restore( R"({ "qsa28": { "Ethernet1": true } })" )->outcome(), O::restored );
   EXPECT_TRUE( qsfp->qsa28() );
   struct Case {
      std::string text;
      char const * message;
   } const cases[] = {
      { std::string( "{ \"qsa28\": {} }\n\0 garbage", 25 ),
        "kept document kept.json is malformed at offset 16 (line 2): NUL byte in the text" },
      { std::string( 65, '[' ) + std::string( 65, ']' ),
        "kept document kept.json is malformed at offset 65 (line 1): nested deeper than 64 levels" },
      { "{ \"qsa28\": { \"Ethernet1\": false, } }",
        "kept document kept.json is malformed at offset 33 (line 1): expected a member name" },
      { "\n{ \"a\": \"\\ud800\" }",
        "kept document kept.json is malformed at offset 9 (line 2): bad \\u escape (a surrogate without its pair)" },
   };
   for ( auto const & c : cases ) {
      auto r = restore( c.text );
      EXPECT_EQ( r->outcome(), O::malformed ) << c.text;
      EXPECT_EQ( r->message(), c.message );
   }
   EXPECT_TRUE( qsfp->qsa28() ) << "a refused document changes nothing";
   EXPECT_EQ( restore( std::string( 64, '[' ) + std::string( 64, ']' ) )->outcome(), O::restored );
}

} // namespace
