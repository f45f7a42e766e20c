// The QSFP identification detectors (media type, vendor information, DOM
// capabilities) on the published ID EEPROM, and the module that needs no
// polling: a passive copper cable without monitors.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Xcvr/Sff8436Detectors.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

std::string const sr4 = exampleImage( "qsfp28-100g-sr4.hex" );

Pelin::Bytes upperPage00( std::string const & path ) {
   auto img = loadImage( path );
   auto const * p = img.page( 0, 0 );
   EXPECT_TRUE( p );
   return p ? Pelin::Bytes( p->begin(), p->end() ) : Pelin::Bytes();
}

// A passive copper cable that declares monitors (capture 40) with byte 220
// cleared: paged, polled never.
std::string pagedCableWithoutMonitors() {
   auto img = loadImage( moduleImage( "40-cisco-oem-qsfp-4sfp-cu2m.hex" ) );
   auto & p = img.pageMutable( 0, 0 );
   p[ 220 - 128 ] = 0;
   unsigned s = 0;
   for ( unsigned o = 192; o <= 222; ++o ) s += p[ o - 128 ];
   p[ 223 - 128 ] = static_cast< std::uint8_t >( s );
   return writeImage( img, "qsfp-cu-no-monitors.hex" );
}

// ---------------------------------------------------------------- detectors

struct CapsCase {
   char const * name;
   std::string image;
   Xcvr::DomCapabilities caps;  // temperature, voltage, bias, tx power, rx power
   bool noMonitoring;
   std::string mediaType;
};
std::ostream & operator<<( std::ostream & os, CapsCase const & c ) { return os << c.name; }

class QsfpDetectorCaps : public ::testing::TestWithParam< CapsCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpDetectorCaps,
   ::testing::Values(
      // Passive copper, byte 220 0x00: nothing to monitor.
      CapsCase{ "passiveCable", moduleImage( "06-amphenol-603020003.hex" ), { false, false, false, false, false },
                true, "40GBASE-CR4" },
      // Passive copper that declares temperature and transmit power (0x2e),
      // and no compliance code: a copper QSFP+ cable, 40GBASE-CR4.
      CapsCase{ "passiveCableWithMonitors", moduleImage( "40-cisco-oem-qsfp-4sfp-cu2m.hex" ),
                { true, false, false, true, false }, false, "40GBASE-CR4" },
      // Optical: receive power and bias always, transmit power as declared.
      CapsCase{ "cwdm4", moduleImage( "25-lumentum-lq210cr-caa1.hex" ), { false, false, true, true, true }, false,
                "100G-CWDM4" },
      CapsCase{ "aoc", moduleImage( "21-finisar-corp-fcbn425qb1c03.hex" ), { false, false, true, false, true },
                false, "100G-AOC" } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

// What the detectors publish follows upper page 00h as it is published and
// taken away; the no-monitoring query with it.
TEST_P( QsfpDetectorCaps, DetectorsFollowUpperPage00 ) {
   auto const & c = GetParam();
   auto st = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
   auto media = Xcvr::QsfpMediaTypeSm::QsfpMediaTypeSmIs( st );
   auto vendor = Xcvr::QsfpVendorInfoSm::QsfpVendorInfoSmIs( st );
   auto dom = Xcvr::QsfpDomCapabilitiesSm::QsfpDomCapabilitiesSmIs( st );
   auto const page = upperPage00( c.image );
   st->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ), page );
   EXPECT_EQ( st->domCapabilities(), c.caps );
   EXPECT_EQ( st->noMonitoring(), c.noMonitoring );
   EXPECT_EQ( st->detectedMediaType(), c.mediaType );
   EXPECT_EQ( st->mediaType(), c.mediaType );
   EXPECT_EQ( media->detectedMediaType(), st->mediaTypeCode() );
   EXPECT_EQ( st->vendorInfo().vendorSn, std::string( page.begin() + 68, page.begin() + 84 ) );
   // Another page leaves them be; the page dropped clears them.
   st->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage03 ),
                           Pelin::Bytes( 128, 0 ) );
   EXPECT_EQ( st->domCapabilities(), c.caps );
   st->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ), {} );
   EXPECT_EQ( st->domCapabilities(), Xcvr::DomCapabilities{} );
   EXPECT_FALSE( st->noMonitoring() );
   EXPECT_EQ( st->mediaType(), "" );
   EXPECT_EQ( st->mediaTypeCode(), 0u );
   EXPECT_EQ( media->detectedMediaType(), 0u );
   EXPECT_EQ( st->vendorInfo(), Xcvr::VendorInfo{} );
   // Cleared whole and replaced whole alike.
   st->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ), page );
   auto const kept = st->sff8436IdEepromContents();
   st->clearIdEepromContents();
   EXPECT_EQ( st->vendorInfo(), Xcvr::VendorInfo{} );
   st->actualIdEepromContentsIs( kept );
   EXPECT_EQ( st->domCapabilities(), c.caps );
   EXPECT_EQ( st->mediaType(), c.mediaType );
}

// A detector switched off publishes nothing more; one made on a status that
// already holds the module describes it at once.
TEST( QsfpDetector, SwitchedOffItIsQuietAndMadeLateItDescribesAtOnce ) {
   auto st = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
   auto vendor = Xcvr::QsfpVendorInfoSm::QsfpVendorInfoSmIs( st );
   vendor->hasNotificationActiveIs( false );
   st->idEepromContentsIs( static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 ), upperPage00( sr4 ) );
   EXPECT_EQ( st->vendorInfo(), Xcvr::VendorInfo{} );
   auto media = Xcvr::QsfpMediaTypeSm::QsfpMediaTypeSmIs( st );
   EXPECT_EQ( media->detectedMediaType(), Xcvr::qsfpMediaTypeOther );
   EXPECT_EQ( st->mediaType(), "100GBASE-SR4" );
   auto late = Xcvr::QsfpVendorInfoSm::QsfpVendorInfoSmIs( st );
   EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-SR4    " );
}

// Each notification of upper page 00h leaves the status's vendor
// information as the page's bytes give it: put back when someone else set
// it since, followed when a vendor byte changed, and left alone (no
// notification of it) when it already is what the bytes say.
TEST( QsfpDetector, VendorInfoFollowsThePageAtEveryNotification ) {
   auto st = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
   auto vendor = Xcvr::QsfpVendorInfoSm::QsfpVendorInfoSmIs( st );
   auto const up = static_cast< std::uint8_t >( Xcvr::Sff8436PageId::upperPage00 );
   auto page = upperPage00( sr4 );
   st->idEepromContentsIs( up, page );
   auto const decoded = st->sff8436IdEepromContents().vendorInfo();
   ASSERT_EQ( st->vendorInfo(), decoded );
   unsigned changes = 0;
   struct Counter : Vyr::NotifieeConst {
      unsigned * n;
      void onAttribute( std::string_view attr, std::string const & ) override {
         if ( attr == Xcvr::QsfpNewStatus::Attr::vendorInfo ) ++*n;
      }
   } counter;
   counter.n = &changes;
   counter.notifierIs( st.ptr() );
   st->idEepromContentsIs( up, page );
   EXPECT_EQ( changes, 0u );
   // Overwritten elsewhere: the next notification puts the decoded one back.
   Xcvr::VendorInfo other = decoded;
   other.vendorSn = "ELSEWHERE";
   st->vendorInfoIs( other );
   st->actualIdEepromContentsIs( st->sff8436IdEepromContents() );
   EXPECT_EQ( st->vendorInfo(), decoded );
   // A serial-number byte changed in the page: followed.
   page[ 196 - 128 ] ^= 0x01;
   st->idEepromContentsIs( up, page );
   EXPECT_EQ( st->vendorInfo(), st->sff8436IdEepromContents().vendorInfo() );
   EXPECT_NE( st->vendorInfo().vendorSn, decoded.vendorSn );
   EXPECT_EQ( changes, 3u );
   counter.notifierIs( nullptr );
}

class QsfpNoPoll : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image ) { return startSlot( qsfpSlot( image ) ); }
   // Status polls (bytes 2-14) seen by the bus.
   unsigned polls() {
      unsigned n = 0;
      for ( auto const & e : accel().log() ) n += !e.write && e.offset == 2 && e.len == 13;
      return n;
   }
};

// The controller's detectors watch the slot's status; asked again with the
// same status it keeps them, and the ones of a restarted agent describe a
// module taken over warm before anything is read.
TEST_F( QsfpNoPoll, ControllerKeepsItsDetectorsAndARestartedOneKnowsTheModule ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto sm = qsfp();
   auto const media = sm->mediaTypeSm();
   ASSERT_TRUE( media );
   EXPECT_EQ( media->status(), qstatus().ptr() );
   EXPECT_EQ( sm->mediaTypeSmIs( qstatus() ), media );
   EXPECT_EQ( sm->vendorInfoSmIs( qstatus() ), sm->vendorInfoSm() );
   EXPECT_EQ( sm->domCapabilitiesSmIs( qstatus() ), sm->domCapabilitiesSm() );
   EXPECT_EQ( qstatus()->domCapabilities(), ( Xcvr::DomCapabilities{ false, false, true, true, true } ) );
   EXPECT_EQ( qstatus()->xcvrMgrCapabilities(), 0x0101u );
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   ASSERT_TRUE( qsfp() );
   EXPECT_NE( qsfp()->mediaTypeSm(), media );
   EXPECT_EQ( qsfp()->mediaTypeCode(), Xcvr::qsfpMediaTypeOther );
   EXPECT_EQ( qstatus()->vendorInfo().vendorPn, "Q28-100G-SR4    " );
   EXPECT_TRUE( accel().log().empty() );
}

// ---------------------------------------------------------------- no polling

struct PollCase {
   char const * name;
   std::string image;
   bool polled;
};
std::ostream & operator<<( std::ostream & os, PollCase const & c ) { return os << c.name; }

class QsfpPollKinds : public QsfpNoPoll, public ::testing::WithParamInterface< PollCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpPollKinds,
   ::testing::Values( PollCase{ "flatCableWithoutMonitors", moduleImage( "06-amphenol-603020003.hex" ), false },
                      PollCase{ "pagedCableWithoutMonitors", "", false },
                      PollCase{ "cableWithMonitors", moduleImage( "40-cisco-oem-qsfp-4sfp-cu2m.hex" ), true },
                      PollCase{ "sr4", sr4, true } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

// A cable with nothing to monitor is brought up, published and taken out
// of low power like any module, and then left alone: no status poll.
TEST_P( QsfpPollKinds, OnlyAModuleWithSomethingToMonitorIsPolled ) {
   auto const & c = GetParam();
   startWith( c.image.empty() ? pagedCableWithoutMonitors() : c.image );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::operating; }, 20.0 ) );
   auto st = qstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( st->warm() );
   EXPECT_EQ( st->noMonitoring(), !c.polled );
   EXPECT_FALSE( rt()->lpMode() );
   accel().clearLog();
   host().runFor( 20.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   if ( c.polled ) {
      EXPECT_GE( polls(), 9u );
   } else {
      EXPECT_EQ( polls(), 0u );
   }
   // An interface change still reaches the module's transmitter map.
   accel().clearLog();
   auto cfg = intfConfig( "Ethernet1/1" );
   ASSERT_TRUE( cfg );
   cfg->enabledIs( false );
   EXPECT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::operating; }, 5.0 ) );
   Pelin::Bytes w86;
   for ( auto const & e : accel().log() ) {
      if ( e.write && e.offset == 86 && !e.data.empty() ) w86.push_back( e.data[ 0 ] );
   }
   EXPECT_EQ( w86, ( Pelin::Bytes{ 0x0F } ) );
}

// A dump of a module that is not polled is read at once, in operating, and
// without marking it pending; the module stays unpolled after it.
TEST_F( QsfpNoPoll, DumpOfAnUnpolledModuleIsReadAtOnce ) {
   startWith( pagedCableWithoutMonitors() );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::operating; }, 20.0 ) );
   auto cli = attachCli();
   auto st = qstatus();
   cli->idEepromDumpRequestIs( 1 );
   EXPECT_EQ( state(), QsfpCtrlState::readingEepromPage00hLower );
   EXPECT_FALSE( qsfp()->pendingIdEepromDumpRequest() );
   // Back in operating, the writes the dump's flags call for are made.
   host().runFor( 0.5 );
   EXPECT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::operating; }, 5.0 ) );
   EXPECT_GT( st->idEepromDumpTimestamp(), 0.0 );
   EXPECT_TRUE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::lowerPage00 ) );
   EXPECT_TRUE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage03 ) );
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_EQ( polls(), 0u );
}

// A dump asked for while the cable is brought up waits for it and is served
// as it arrives; a flat cable's dump is its lower page only, and it ends in
// monitoring, where a cable that is not polled stays.
TEST_F( QsfpNoPoll, DumpAskedDuringBringUpIsServedOnArrival ) {
   startWith( moduleImage( "06-amphenol-603020003.hex" ) );
   host().runFor( 1.0 );
   ASSERT_NE( state(), QsfpCtrlState::operating );
   auto cli = attachCli();
   cli->idEepromDumpRequestIs( 1 );
   EXPECT_TRUE( qsfp()->pendingIdEepromDumpRequest() );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::readingEepromPage00hLower; }, 12.0 ) );
   host().runFor( 0.5 );
   auto st = qstatus();
   EXPECT_EQ( state(), QsfpCtrlState::monitoring );
   EXPECT_FALSE( qsfp()->pendingIdEepromDumpRequest() );
   EXPECT_GT( st->idEepromDumpTimestamp(), 0.0 );
   EXPECT_TRUE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::lowerPage00 ) );
   EXPECT_FALSE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage03 ) );
   EXPECT_TRUE( st->warm() );
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::monitoring );
   EXPECT_TRUE( accel().log().empty() );
}

} // namespace
