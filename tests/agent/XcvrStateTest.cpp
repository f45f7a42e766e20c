#include "Vantrel/status/XcvrStatusHelper.h"
#include "Vantrel/core/XcvrAssert.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using Xcvr::XcvrPresence;
using Xcvr::XcvrType;

constexpr auto present = XcvrPresence::xcvrPresent;
constexpr auto absent = XcvrPresence::xcvrNotPresent;

// One row per status; only the fields its form reads matter.
struct StateCase {
   char const * what;
   XcvrType type;
   XcvrPresence presence = present;
   std::map< std::uint8_t, bool > checksums = {};
   bool adapter = false;
   bool overrideBadChecksum = false;
   bool flatMemory = false;       // CMIS: areas 1 and 2 are not checked
   bool unresponsive = false;     // CMIS
   bool initialized = true;       // CFP2
   std::optional< std::uint8_t > pageArea = 0;  // mid-board: absent = no page contents
   char const * vendorName = "";  // SFP
   char const * vendorPn = "";
   bool wncLoopback = false;
   std::optional< bool > sffPage0 = true;  // SFP: absent = contents not decoded
   std::uint8_t state = 0;
   std::uint8_t reason = 0;
};

Vyr::Ptr< Xcvr::XcvrNewStatus > build( StateCase const & c ) {
   Vyr::Ptr< Xcvr::XcvrNewStatus > s;
   switch ( c.type ) {
    case XcvrType::sfpPlus: {
      auto sfp = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" );
      sfp->wnc25GLoopbackIs( c.wncLoopback );
      if ( c.sffPage0 ) {
         auto id = Vyr::make< Xcvr::XcvrSff8472IdEepromContents >( "id" );
         id->pageChecksumValidIs( 0, *c.sffPage0 );
         sfp->sff8472IdEepromContentsPtrIs( id );
      }
      s = sfp;
      break;
    }
    case XcvrType::qsfpPlus: s = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet2" ); break;
    case XcvrType::rj45: s = Vyr::make< Xcvr::Rj45NewStatus >( "Ethernet3" ); break;
    case XcvrType::mbo: {
      auto mbo = Vyr::make< Xcvr::MboNewStatus >( "Ethernet4" );
      if ( c.pageArea ) {
         auto pages = Vyr::make< Xcvr::MboEepromContents >( "pages" );
         pages->checksumAreaIs( *c.pageArea );
         mbo->pageContentsIs( pages );
      }
      s = mbo;
      break;
    }
    case XcvrType::cfp2: {
      auto cfp2 = Vyr::make< Xcvr::Cfp2NewStatus >( "Ethernet5" );
      cfp2->initializedIs( c.initialized );
      s = cfp2;
      break;
    }
    default: {
      Vyr::Ptr< Xcvr::CmisStatus > cmis;
      if ( c.type == XcvrType::osfp ) cmis = Vyr::make< Xcvr::OsfpStatus >( "Ethernet6" );
      else if ( c.type == XcvrType::qsfpDd ) cmis = Vyr::make< Xcvr::QsfpDdStatus >( "Ethernet6" );
      else if ( c.type == XcvrType::qsfpCmis ) cmis = Vyr::make< Xcvr::QsfpCmisStatus >( "Ethernet6" );
      else if ( c.type == XcvrType::dsfp ) cmis = Vyr::make< Xcvr::DsfpStatus >( "Ethernet6" );
      else cmis = Vyr::make< Xcvr::SfpDdStatus >( "Ethernet6" );
      cmis->flatMemoryIs( c.flatMemory );
      cmis->unresponsiveToSmbusIs( c.unresponsive );
      s = cmis;
    }
   }
   s->presenceIs( c.presence );
   s->adapterPresentIs( c.adapter );
   for ( auto [ area, ok ] : c.checksums ) s->idEepromChecksumValidIs( area, ok );
   auto xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
   xgc->overrideBadChecksumIs( c.overrideBadChecksum );
   s->xgcIs( xgc );
   Xcvr::VendorInfo v;
   v.vendorName = c.vendorName;
   v.vendorPn = c.vendorPn;
   s->vendorInfoIs( v );
   return s;
}

// clang-format off
StateCase const cases[] = {
   // An empty slot is an empty slot, whatever else the status says.
   { .what = "sfp absent, loopback", .type = XcvrType::sfpPlus, .presence = absent, .wncLoopback = true, .state = 0, .reason = 1 },
   { .what = "qsfp absent, adapter", .type = XcvrType::qsfpPlus, .presence = absent, .adapter = true, .state = 0, .reason = 1 },
   { .what = "cmis absent, adapter", .type = XcvrType::osfp, .presence = absent, .adapter = true, .state = 0, .reason = 1 },
   { .what = "mbo absent, no pages", .type = XcvrType::mbo, .presence = absent, .pageArea = std::nullopt, .state = 0, .reason = 1 },
   { .what = "cfp2 absent, good", .type = XcvrType::cfp2, .presence = absent, .checksums = { { 0, true }, { 1, true }, { 3, true } }, .state = 0, .reason = 1 },
   { .what = "rj45 absent", .type = XcvrType::rj45, .presence = absent, .state = 1, .reason = 3 },
   { .what = "rj45 present", .type = XcvrType::rj45, .state = 1, .reason = 3 },
   // Presence other than not-present counts as a module.
   { .what = "qsfp presence unknown", .type = XcvrType::qsfpPlus, .presence = XcvrPresence::xcvrPresenceUnknown, .checksums = { { 1, true } }, .state = 1, .reason = 3 },
   { .what = "cmis presence 7", .type = XcvrType::qsfpDd, .presence = XcvrPresence( 7 ), .state = 1, .reason = 3 },

   // QSFP: area 1, missing is bad, override applies, adapter skips the test.
   { .what = "qsfp good", .type = XcvrType::qsfpPlus, .checksums = { { 1, true } }, .state = 1, .reason = 3 },
   { .what = "qsfp area 1 missing", .type = XcvrType::qsfpPlus, .checksums = { { 0, true } }, .state = 0, .reason = 2 },
   { .what = "qsfp area 1 missing, override", .type = XcvrType::qsfpPlus, .overrideBadChecksum = true, .state = 1, .reason = 3 },
   { .what = "qsfp area 1 bad", .type = XcvrType::qsfpPlus, .checksums = { { 1, false } }, .state = 0, .reason = 2 },
   { .what = "qsfp adapter, area 1 bad", .type = XcvrType::qsfpPlus, .checksums = { { 1, false } }, .adapter = true, .state = 1, .reason = 11 },
   { .what = "qsfp adapter, area 1 missing", .type = XcvrType::qsfpPlus, .adapter = true, .state = 1, .reason = 11 },

   // CMIS: missing is good, areas 1 and 2 only for paged memory, checksum before SMBus.
   { .what = "cmis no entries", .type = XcvrType::osfp, .state = 1, .reason = 3 },
   { .what = "cmis area 1 bad, paged", .type = XcvrType::osfp, .checksums = { { 0, true }, { 1, false } }, .state = 0, .reason = 2 },
   { .what = "cmis area 1 bad, flat", .type = XcvrType::qsfpCmis, .checksums = { { 0, true }, { 1, false } }, .flatMemory = true, .state = 1, .reason = 3 },
   { .what = "cmis area 2 bad, paged", .type = XcvrType::dsfp, .checksums = { { 2, false } }, .state = 0, .reason = 2 },
   { .what = "cmis area 0 bad, flat", .type = XcvrType::sfpDd, .checksums = { { 0, false } }, .flatMemory = true, .state = 0, .reason = 2 },
   { .what = "cmis area 3 bad is not checked", .type = XcvrType::osfp, .checksums = { { 3, false } }, .state = 1, .reason = 3 },
   { .what = "cmis bad and unresponsive", .type = XcvrType::osfp, .checksums = { { 0, false } }, .unresponsive = true, .state = 0, .reason = 2 },
   { .what = "cmis bad and unresponsive, override", .type = XcvrType::qsfpDd, .checksums = { { 0, false } }, .overrideBadChecksum = true, .unresponsive = true, .state = 0, .reason = 5 },
   { .what = "cmis bad, override", .type = XcvrType::osfp, .checksums = { { 0, false } }, .overrideBadChecksum = true, .state = 1, .reason = 3 },
   { .what = "cmis unresponsive", .type = XcvrType::sfpDd, .unresponsive = true, .state = 0, .reason = 5 },
   { .what = "cmis adapter, unresponsive", .type = XcvrType::osfp, .checksums = { { 0, false } }, .adapter = true, .unresponsive = true, .state = 1, .reason = 11 },

   // CFP2: initialised first, areas 0, 1 and 3 must be good, no override.
   { .what = "cfp2 not initialised", .type = XcvrType::cfp2, .checksums = { { 0, true }, { 1, true }, { 3, true } }, .initialized = false, .state = 0, .reason = 1 },
   { .what = "cfp2 good", .type = XcvrType::cfp2, .checksums = { { 0, true }, { 1, true }, { 3, true } }, .state = 1, .reason = 3 },
   { .what = "cfp2 area 3 missing", .type = XcvrType::cfp2, .checksums = { { 0, true }, { 1, true } }, .state = 0, .reason = 2 },
   { .what = "cfp2 area 3 missing, override", .type = XcvrType::cfp2, .checksums = { { 0, true }, { 1, true } }, .overrideBadChecksum = true, .state = 0, .reason = 2 },
   { .what = "cfp2 area 1 bad", .type = XcvrType::cfp2, .checksums = { { 0, true }, { 1, false }, { 3, true } }, .state = 0, .reason = 2 },

   // Mid-board: the page contents name the area; no pages means unknown layout.
   { .what = "mbo no pages", .type = XcvrType::mbo, .pageArea = std::nullopt, .state = 0, .reason = 5 },
   { .what = "mbo good", .type = XcvrType::mbo, .checksums = { { 4, true } }, .pageArea = 4, .state = 1, .reason = 3 },
   { .what = "mbo other area good", .type = XcvrType::mbo, .checksums = { { 0, true } }, .pageArea = 4, .state = 0, .reason = 2 },
   { .what = "mbo bad, override", .type = XcvrType::mbo, .checksums = { { 0, false } }, .overrideBadChecksum = true, .pageArea = 0, .state = 0, .reason = 2 },

   // SFP: exemptions by vendor fields as stored, then the decoder's verdict.
   { .what = "sfp good", .type = XcvrType::sfpPlus, .state = 1, .reason = 3 },
   { .what = "sfp bad", .type = XcvrType::sfpPlus, .sffPage0 = false, .state = 0, .reason = 2 },
   { .what = "sfp bad, override", .type = XcvrType::sfpPlus, .overrideBadChecksum = true, .sffPage0 = false, .state = 0, .reason = 2 },
   { .what = "sfp not decoded", .type = XcvrType::sfpPlus, .sffPage0 = std::nullopt, .state = 0, .reason = 2 },
   { .what = "sfp loopback, bad", .type = XcvrType::sfpPlus, .wncLoopback = true, .sffPage0 = false, .state = 1, .reason = 11 },
   { .what = "sfp cable 0901", .type = XcvrType::sfpPlus, .vendorName = "Molex Inc.      ", .vendorPn = "74765-0901      ", .sffPage0 = false, .state = 1, .reason = 11 },
   { .what = "sfp cable 0902", .type = XcvrType::sfpPlus, .vendorName = "Molex Inc.      ", .vendorPn = "74765-0902      ", .sffPage0 = false, .state = 1, .reason = 11 },
   { .what = "sfp cable 0912", .type = XcvrType::sfpPlus, .vendorName = "Molex Inc.      ", .vendorPn = "74765-0912      ", .sffPage0 = false, .state = 1, .reason = 11 },
   { .what = "sfp cable, name trimmed", .type = XcvrType::sfpPlus, .vendorName = "Molex Inc.", .vendorPn = "74765-0901      ", .sffPage0 = false, .state = 0, .reason = 2 },
   { .what = "sfp other molex part", .type = XcvrType::sfpPlus, .vendorName = "Molex Inc.      ", .vendorPn = "74765-0903      ", .sffPage0 = false, .state = 0, .reason = 2 },
};
// clang-format on

TEST( XcvrState, DerivedPerFormFactor ) {
   auto helper = Xcvr::xcvrStatusHelperFactory( "statusHelper" );
   for ( auto const & c : cases ) {
      auto s = build( c );
      Xcvr::XcvrState const got = helper->getXcvrState( s );
      EXPECT_EQ( int( got.state ), int( c.state ) ) << c.what;
      EXPECT_EQ( int( got.reason ), int( c.reason ) ) << c.what;
      // Pure read: the same status gives the same answer.
      EXPECT_EQ( helper->getXcvrState( s ), got ) << c.what;
   }
}

TEST( XcvrState, WireValueIsStateThenReason ) {
   EXPECT_EQ( ( Xcvr::XcvrState{ 1, 3 }.value() ), 0x301 );
   EXPECT_EQ( ( Xcvr::XcvrState{ 0, 2 }.value() ), 0x200 );
}

TEST( XcvrState, CmisTracesNameTheSlot ) {
   auto & sink = Vyr::TraceSink::instance();
   sink.levelIs( "XcvrStatusHelper", 9 );
   sink.capture( true );
   sink.clearCaptured();
   auto helper = Xcvr::xcvrStatusHelperFactory( "statusHelper" );
   helper->getXcvrState( build( { .what = "", .type = XcvrType::osfp, .presence = absent } ) );
   helper->getXcvrState( build( { .what = "", .type = XcvrType::osfp, .unresponsive = true } ) );
   std::vector< std::string > const lines = sink.captured();
   sink.capture( false );
   sink.clearCaptured();
   sink.levelIs( "XcvrStatusHelper", -1 );
   EXPECT_EQ( lines, ( std::vector< std::string >{
                        "XcvrStatusHelper 8 Cmis:xcvrState()",
                        "XcvrStatusHelper 9 Ethernet6 Cmis Disabled- xcvr not present.",
                        "XcvrStatusHelper 8 Cmis:xcvrState()",
                        "XcvrStatusHelper 9 Ethernet6 Cmis Disabled- unresponsive to SMBus",
                     } ) );
}

TEST( XcvrStateDeathTest, StatusOfNoKnownFormStopsTheAgent ) {
   auto helper = Xcvr::xcvrStatusHelperFactory( "statusHelper" );
   auto unknown = Vyr::make< Xcvr::XcvrNewStatus >( "Ethernet9" );
   EXPECT_DEATH( helper->getXcvrState( unknown ), "assertion failed: 0" );
   // A status whose type names a form it is not.
   auto lying = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet9" );
   lying->xcvrTypeIs( XcvrType::sfpPlus );
   EXPECT_DEATH( helper->getXcvrState( lying ), "not of the type its xcvrType names" );
}

} // namespace

// Assertion messages name a source file as "Vantrel/<file>", whatever
// subsystem folder holds it.
TEST( XcvrAssert, SourceNameDropsFolderAndExtension ) {
   static_assert( Vantrel::sourceName( "/x/Vantrel/cmis/OsfpControllerSm.cpp" ) == "OsfpControllerSm" );
   static_assert( Vantrel::sourceName( "Vantrel/lanemgr/XcvrLaneMgr.h" ) == "XcvrLaneMgr" );
   // The lane manager's parts are one source.
   static_assert( Vantrel::sourceName( "Vantrel/lanemgr/XcvrLaneMgr.EthIntfSm.cpp" ) == "XcvrLaneMgr" );
   static_assert( Vantrel::sourceName( "ModuvarAgent.cpp" ) == "ModuvarAgent" );
   EXPECT_DEATH( VANTREL_ASSERT( false, "x" ), "at Vantrel/XcvrStateTest:" );
}
