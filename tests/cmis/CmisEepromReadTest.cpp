// The CMIS EEPROM read end to end: simulated modules in a simulated switch,
// the read order as the slot's bus carried it, what was validated and
// published, and which operation the read queued.
#include "CaseName.h"
#include "host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "host/ImageFiles.h"

#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/cmis/OsfpCoherentZrEepromReadSm.h"
#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "sim/ModuleImage.h"
#include "sim/SmbusAccelerator.h"

#include <filesystem>
#include <functional>

#include <unistd.h>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;
using Image = Sim::ModuleImage;
using Phase = Moduvar::OsfpEepromReadPhase;

std::string example( std::string const & f ) { return exampleImage( f ); }

// The paged example module with VDM advertised in page 01h (byte 142 bit 6)
// and `groups` groups in page 2Fh (byte 128 bits 1-0).
std::string vdmImage( unsigned groups, bool coherent = false ) {
   Image img = loadImage( example( "qsfpdd-400g-dr4.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 142 - 128 ] |= 0x40;
   fixChecksum( p1, 130, 255 );
   img.pageMutable( 0, 0x2F )[ 0 ] = static_cast< std::uint8_t >( groups - 1 );
   // The first application's media interface: 400ZR.
   if ( coherent ) img.lowerMutable()[ 87 ] = 0x3E;
   return writeImage( img, fmt::format( "vdm{}{}.hex", groups, coherent ? "zr" : "" ) );
}

// The paged example module advertising the diagnostic pages 13h-14h (page
// 01h byte 142 bit 5) and a tunable transmitter (byte 155 bit 6, pages 04h
// and 12h), at the given CMIS revision.
std::string advertisingImage( std::uint8_t revision ) {
   Image img = loadImage( example( "qsfpdd-400g-dr4.hex" ) );
   img.lowerMutable()[ 1 ] = revision;
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 142 - 128 ] |= 0x20;
   p1[ 155 - 128 ] |= 0x40;
   fixChecksum( p1, 130, 255 );
   for ( std::uint8_t page : { 0x04, 0x12, 0x13, 0x14 } ) img.pageMutable( 0, page );
   return writeImage( img, fmt::format( "advertising{:02x}.hex", revision ) );
}

// ---------------------------------------------------------------- bus log

// One step of the read as the bus saw it: "id", "lower", "lowPower=50" (the
// value written to byte 26), "page 01h" (a 128-byte read of the upper page
// then selected), or the raw operation for anything else.
struct Step {
   std::string what;
   Vyr::Seconds at;
};

std::vector< Step > steps( std::deque< Sim::SmbusAccelerator::LogEntry > const & log,
                           std::size_t upTo = SIZE_MAX, std::size_t from = 0 ) {
   std::vector< Step > out;
   unsigned page = 0, bank = 0;
   for ( std::size_t i = 0; i < log.size() && i < upTo; ++i ) {
      auto const & e = log[ i ];
      std::string s;
      if ( e.write && e.offset == 127 && !e.data.empty() ) {
         page = e.data[ 0 ];
         continue;
      }
      if ( e.write && e.offset == 126 && !e.data.empty() ) {
         bank = e.data[ 0 ];
         continue;
      }
      if ( e.write && e.offset == 26 && e.data.size() == 1 ) {
         s = fmt::format( "lowPower={:02x}", e.data[ 0 ] );
      } else if ( !e.write && e.offset == 0 && e.len == 1 ) {
         s = "id";
      } else if ( !e.write && e.offset == 0 && e.len == 128 ) {
         s = "lower";
      } else if ( !e.write && e.offset == 128 && e.len == 128 ) {
         s = page >= 0x10 && bank ? fmt::format( "bank {} page {:02X}h", bank, page )
                                  : fmt::format( "page {:02X}h", page );
      } else {
         s = fmt::format( "{} {}+{}", e.write ? "W" : "R", e.offset, e.len );
      }
      if ( i >= from ) out.push_back( { s, e.time } );
   }
   return out;
}

std::vector< std::string > names( std::vector< Step > const & s ) {
   std::vector< std::string > v;
   for ( auto const & x : s ) v.push_back( x.what );
   return v;
}


std::string pageName( Xcvr::CmisBankAndPage const & bp ) {
   return fmt::format( "page {:02X}h", bp.page );
}

// Remembers how far the bus log had got when the status first showed the
// module present: the read's own transactions are all before that.
class PresenceWatch : public Vantrel::AgentReactor< PresenceWatch, Xcvr::CmisStatus > {
 public:
   PresenceWatch( Vyr::Ptr< Xcvr::CmisStatus const > const & s, Sim::SmbusAccelerator const * a )
         : AgentReactor( s, this ), accel_( a ) {}
   std::optional< std::size_t > logAtPresent;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence && !logAtPresent &&
           notifier()->presence() == Xcvr::XcvrPresence::xcvrPresent ) {
         logAtPresent = accel_->log().size();
      }
   }

 private:
   Sim::SmbusAccelerator const * accel_;
};

// ---------------------------------------------------------------- fixture

class CmisEepromRead : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      for ( auto * h : { &XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR,
                         &XcvrLog::TRANSCEIVER_POWER_IGNORED,
                         &XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED } ) {
         h->repeatStateClear();
      }
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 2 );
   }

   VantrelHost::SwitchDesc oneSlot( std::string const & image, K kind = K::qsfpDd,
                                    double maxPowerW = 20 ) {
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = kind;
      s.lanes = 8;
      s.maxPowerW = maxPowerW;
      if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ image };
      sw.slots.push_back( s );
      return sw;
   }
   // Starts the switch and watches the slot's status until runFor.
   void startSlot( std::string const & image, K kind = K::qsfpDd, double maxPowerW = 20 ) {
      start( oneSlot( image, kind, maxPowerW ) );
      watch_ = std::make_unique< PresenceWatch >( status(), &accel() );
   }
   // The read's steps: everything the bus carried until the module was
   // published present.
   std::vector< Step > readSteps() {
      EXPECT_TRUE( watch_ && watch_->logAtPresent ) << "module never published present";
      return steps( accel().log(), watch_ && watch_->logAtPresent ? *watch_->logAtPresent : 0 );
   }
   bool traced( std::string const & text ) const {
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) return true;
      }
      return false;
   }
   // The running EEPROM reader of the slot, if it runs.
   Vyr::Ptr< Moduvar::OsfpEepromReadSm > reader() {
      auto const c = ctrl();
      return c ? Vyr::ptrCast< Moduvar::OsfpEepromReadSm >( c->activeSm() )
               : Vyr::Ptr< Moduvar::OsfpEepromReadSm >();
   }
   Moduvar::OsfpOperSmType activeKind() {
      auto const c = ctrl();
      return c && c->activeSm() ? c->activeSm()->type() : Moduvar::OsfpOperSmType::undefined;
   }
   // The reader's changes of phase as traced ("identifierRead -> lowerPage00hRead").
   std::vector< std::string > phaseChanges() const {
      std::vector< std::string > out;
      std::string const mark = "Ethernet1 EepromReadSm phase ";
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         auto const at = l.find( mark );
         if ( at != std::string::npos ) out.push_back( l.substr( at + mark.size() ) );
      }
      return out;
   }
   void TearDown() override {
      watch_.reset();
      HostTest::TearDown();
   }
   std::unique_ptr< PresenceWatch > watch_;
};

std::vector< std::string > requiredPages() {
   auto const parser = Xcvr::cmisEepromParserFactory( Xcvr::cmisRawEepromContentsFactory( "x" ),
                                                      Xcvr::cmisDecodedEepromContentsFactory( "x" ) );
   std::vector< std::string > v;
   for ( auto const & bp : parser->getRequiredUpperPages() ) v.push_back( pageName( bp ) );
   return v;
}

// ---------------------------------------------------------------- sequence

TEST_F( CmisEepromRead, PagedModuleIsReadInOrderWithLowPowerWaitAndFasterBus ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   host().runFor( 5 );
   auto const s = readSteps();
   std::vector< std::string > want = { "id", "lower", "lowPower=50", "page 00h" };
   for ( auto const & p : requiredPages() ) want.push_back( p );
   EXPECT_EQ( names( s ), want );
   ASSERT_GE( s.size(), 4u );

   // The identifier goes at the default speed, the rest at level 1: the
   // lower page takes its bus time at 400 kHz, not 100 kHz, read byte by
   // byte as every module that is not coherent is.
   Vyr::Seconds const lowerAt400k = 128 * ( 30 + 9 ) / 400e3;
   EXPECT_NEAR( s[ 1 ].at - s[ 0 ].at, lowerAt400k, 1e-4 );
   EXPECT_EQ( ctrl()->smbusOperSpeed(), Hardware::SmbusSpeed::speed400kHz );
   // Upper page 00h waits for the module to settle after the low-power write.
   auto const p = ctrl()->param();
   Vyr::Seconds const wait = p ? p->lowPowerWait() : Xcvr::CmisControllerParam( "d" ).lowPowerWait();
   EXPECT_GE( s[ 3 ].at - s[ 2 ].at, wait );

   // Each page read is kept under its key; the module is identified and
   // published, and the next operation was chosen.
   auto const raw = ctrl()->rawEeprom();
   EXPECT_EQ( raw->memory( Xcvr::CmisBankAndPage::lowerMemory() )->size(), 128u );
   EXPECT_EQ( raw->memory( { 0xFFFF, 0 } )->size(), 128u );
   EXPECT_EQ( raw->memory( { 0, 0x11 } )->size(), 128u );
   auto const st = status();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorName, "VANTREL SIM" );
   EXPECT_TRUE( traced( "Osfp transition to powerChange" ) );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
}

TEST_F( CmisEepromRead, FlatMemoryModuleGetsThreeReadsAndNoWrite ) {
   startSlot( example( "qsfpdd-400g-cr8-2m.hex" ) );
   host().runFor( 5 );
   auto const s = readSteps();
   EXPECT_EQ( names( s ), ( std::vector< std::string >{ "id", "lower", "page 00h" } ) );
   EXPECT_TRUE( traced( "skipping software lowPower configuration step." ) );
   EXPECT_FALSE( ctrl()->writeShadow() );
   // Nothing to configure on memory that is not writable.
   EXPECT_FALSE( traced( "Osfp transition to powerChange" ) );
}

// The two QSFP-DD captures of real modules are identified as the collection
// says.
std::vector< SffDbRow > qsfpDdCaptures() {
   return sffDbIndex( []( SffDbRow const & r ) { return r.form == "QSFP-DD"; } );
}

TEST( CmisEepromReadCaptures, TheCollectionHoldsTwoQsfpDdCaptures ) {
   EXPECT_EQ( qsfpDdCaptures().size(), 2u );
}

class CmisEepromReadCapture : public CmisEepromRead,
                              public ::testing::WithParamInterface< SffDbRow > {};

TEST_P( CmisEepromReadCapture, IsIdentified ) {
   auto const & c = GetParam();
   startSlot( moduleImage( c.file ) );
   host().runFor( 5 );
   // The fields are blank-padded in the EEPROM; what is published is the
   // text without the padding.
   auto const v = status()->vendorInfo();
   EXPECT_EQ( v.vendorName, unpadded( c.vendor ) );
   EXPECT_EQ( v.vendorPn, unpadded( c.model ) );
   EXPECT_EQ( v.vendorSn, unpadded( c.serial ) );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

INSTANTIATE_TEST_SUITE_P( Real, CmisEepromReadCapture, ::testing::ValuesIn( qsfpDdCaptures() ), sffDbCaseName );

// VDM: 2Fh, then per kind the groups upwards, then flags and masks (3G + 3
// reads); a coherent module then gets its 13 pages.
struct VdmCase {
   char const * name;
   unsigned groups;
   bool coherent;
};
void PrintTo( VdmCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadVdm : public CmisEepromRead, public ::testing::WithParamInterface< VdmCase > {};

TEST_P( CmisEepromReadVdm, VdmAndCoherentPagesFollowTheModulePages ) {
   auto const & c = GetParam();
   startSlot( vdmImage( c.groups, c.coherent ) );
   host().runFor( 5 );
   auto const all = names( readSteps() );
   std::vector< std::string > want = { "page 2Fh" };
   for ( unsigned first : { 0x20u, 0x24u, 0x28u } ) {
      for ( unsigned g = 0; g < c.groups; ++g ) want.push_back( fmt::format( "page {:02X}h", first + g ) );
   }
   want.push_back( "page 2Ch" );
   want.push_back( "page 2Dh" );
   if ( c.coherent ) {
      for ( auto const & bp : Moduvar::OsfpCoherentZrEepromReadSm::pagesInOrder() ) {
         want.push_back( pageName( bp ) );
      }
      EXPECT_EQ( want.size(), 3 * c.groups + 3 + 13 );
   }
   ASSERT_GE( all.size(), want.size() );
   std::vector< std::string > tail( all.end() - static_cast< long >( want.size() ), all.end() );
   EXPECT_EQ( tail, want );
   // Right after the module's own pages.
   EXPECT_EQ( all[ all.size() - want.size() - 1 ], requiredPages().back() );
   EXPECT_EQ( status()->opticalDetect() == 2, c.coherent );
}

INSTANTIATE_TEST_SUITE_P( Groups, CmisEepromReadVdm,
                          ::testing::Values( VdmCase{ "OneGroup", 1, false },
                                             VdmCase{ "FourGroups", 4, false },
                                             VdmCase{ "TwoGroupsCoherent", 2, true } ),
                          caseName< VdmCase > );

// The diagnostic pages are read only from CMIS 4.0 on; the tunable pages
// whenever advertised. Both lists follow the required pages, diagnostic
// first, each read once.
struct AdvertisedCase {
   char const * name;
   std::uint8_t revision;
   std::vector< std::string > advertised;
};
void PrintTo( AdvertisedCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadAdvertised : public CmisEepromRead,
                                 public ::testing::WithParamInterface< AdvertisedCase > {};

TEST_P( CmisEepromReadAdvertised, AdvertisedPagesFollowTheRequiredOnes ) {
   auto const & c = GetParam();
   startSlot( advertisingImage( c.revision ) );
   host().runFor( 5 );
   std::vector< std::string > want = { "id", "lower", "lowPower=50", "page 00h" };
   for ( auto const & p : requiredPages() ) want.push_back( p );
   for ( auto const & p : c.advertised ) want.push_back( p );
   EXPECT_EQ( names( readSteps() ), want );
   auto const raw = ctrl()->rawEeprom();
   EXPECT_TRUE( raw->memory( { 0, 0x12 } ) );
   EXPECT_EQ( !!raw->memory( { 0, 0x13 } ), c.revision > 0x3F );
}

INSTANTIATE_TEST_SUITE_P(
   Revisions, CmisEepromReadAdvertised,
   ::testing::Values( AdvertisedCase{ "Cmis50", 0x50, { "page 13h", "page 14h", "page 04h", "page 12h" } },
                      AdvertisedCase{ "Cmis30", 0x30, { "page 04h", "page 12h" } } ),
   caseName< AdvertisedCase > );

// ---------------------------------------------------------------- phases

// The reader traces each change of phase with both names, in the order of
// its chain.
struct PhaseCase {
   char const * name;
   std::function< std::string() > image;
   std::vector< std::string > changes;
};
void PrintTo( PhaseCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadPhases : public CmisEepromRead,
                             public ::testing::WithParamInterface< PhaseCase > {};

TEST_P( CmisEepromReadPhases, FollowTheReadChain ) {
   auto const & c = GetParam();
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   startSlot( c.image() );
   host().runFor( 5 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( phaseChanges(), c.changes );
}

std::vector< std::string > const beforePages = {
   "created -> identifierRead", "identifierRead -> lowerPage00hRead",
   "lowerPage00hRead -> lowPowerWrite", "lowPowerWrite -> lowPowerWait",
   "lowPowerWait -> upperPage00hRead", "upperPage00hRead -> requiredPages" };

std::vector< std::string > chain( std::vector< std::string > tail ) {
   std::vector< std::string > v = beforePages;
   v.insert( v.end(), tail.begin(), tail.end() );
   return v;
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisEepromReadPhases,
   ::testing::Values(
      PhaseCase{ "Paged", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                 chain( { "requiredPages -> postRead", "postRead -> done" } ) },
      PhaseCase{ "Advertising", [] { return advertisingImage( 0x50 ); },
                 chain( { "requiredPages -> advertisedPages", "advertisedPages -> postRead",
                          "postRead -> done" } ) },
      PhaseCase{ "VdmAndCoherent", [] { return vdmImage( 1, true ); },
                 chain( { "requiredPages -> vdmPages", "vdmPages -> zrPages", "zrPages -> postRead",
                          "postRead -> done" } ) },
      PhaseCase{ "FlatMemory", [] { return example( "qsfpdd-400g-cr8-2m.hex" ); },
                 { "created -> identifierRead", "identifierRead -> lowerPage00hRead",
                   "lowerPage00hRead -> upperPage00hRead", "upperPage00hRead -> postRead",
                   "postRead -> done" } } ),
   caseName< PhaseCase > );

// ---------------------------------------------------------------- removal

// A module pulled while it is being read: the reader abandons the read at
// once, or at the completion of the transfer in flight, clears what it
// published and what the controller held for the module, and leaves the
// presence change to the reset machine. Nothing more is asked of the cage,
// and what was queued for the module meanwhile is gone.
struct RemovalCase {
   char const * name;
   std::function< std::string() > image;
   Phase pulledIn;
};
void PrintTo( RemovalCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadRemoval : public CmisEepromRead,
                              public ::testing::WithParamInterface< RemovalCase > {};

TEST_P( CmisEepromReadRemoval, AbandonsTheReadAndLeavesNothingOfTheModule ) {
   auto const & c = GetParam();
   startSlot( c.image() );
   while ( !reader() && host().now() < 10 ) host().runFor( 1e-5 );
   auto const sm = reader();
   ASSERT_TRUE( sm ) << "no EEPROM read";
   while ( sm->phase() != c.pulledIn && !sm->finished() && host().now() < 10 ) host().runFor( 1e-5 );
   ASSERT_EQ( sm->phase(), c.pulledIn );
   ctrl()->operIs( Op::idpromDump, true );  // waits for the read to end
   std::size_t const carried = accel().log().size();

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.05 );
   EXPECT_EQ( sm->phase(), Phase::done );
   EXPECT_NE( activeKind(), Moduvar::OsfpOperSmType::eepromReadSm );
   EXPECT_TRUE( ctrl()->rawEeprom()->memoryMap().empty() );
   EXPECT_EQ( status()->vendorInfo(), Xcvr::VendorInfo() );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_FALSE( ctrl()->hasOper( Op::idpromDump ) );
   EXPECT_FALSE( ctrl()->writeShadow() );

   host().runFor( 10 );
   EXPECT_LE( accel().log().size(), carried + 1 ) << "only the transfer in flight";
   EXPECT_EQ( activeKind(), Moduvar::OsfpOperSmType::monitorSm );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_TRUE( ctrl()->rawEeprom()->memoryMap().empty() );
}

INSTANTIATE_TEST_SUITE_P(
   Phases, CmisEepromReadRemoval,
   ::testing::Values(
      RemovalCase{ "Identifier", [] { return example( "qsfpdd-400g-dr4.hex" ); }, Phase::identifierRead },
      RemovalCase{ "LowerPage00h", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                   Phase::lowerPage00hRead },
      RemovalCase{ "LowPowerWrite", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                   Phase::lowPowerWrite },
      RemovalCase{ "LowPowerWait", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                   Phase::lowPowerWait },
      RemovalCase{ "UpperPage00h", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                   Phase::upperPage00hRead },
      RemovalCase{ "RequiredPage", [] { return example( "qsfpdd-400g-dr4.hex" ); },
                   Phase::requiredPages },
      RemovalCase{ "AdvertisedPage", [] { return advertisingImage( 0x50 ); }, Phase::advertisedPages },
      RemovalCase{ "VdmPage", [] { return vdmImage( 1 ); }, Phase::vdmPages },
      RemovalCase{ "ZrPage", [] { return vdmImage( 1, true ); }, Phase::zrPages } ),
   caseName< RemovalCase > );

// ---------------------------------------------------------------- validation

// The example module with page 00h's checksum (byte 222) broken.
std::string badChecksumImage() {
   Image img = loadImage( example( "qsfpdd-400g-dr4.hex" ) );
   img.pageMutable( 0, 0 )[ 222 - 128 ] ^= 0xFF;
   return writeImage( img, "badsum.hex" );
}

TEST_F( CmisEepromRead, BadChecksumSpendsTheFaultBudgetAndLogsOnce ) {
   startSlot( badChecksumImage() );
   host().runFor( 30 );
   // Budget 3: reinitialise (2 left), reinitialise (1 left), then faulty.
   EXPECT_TRUE( traced( "preparing reset due to bad EEPROM checksum. Remaining faults allowed: 2" ) );
   EXPECT_TRUE( traced( "preparing reset due to bad EEPROM checksum. Remaining faults allowed: 1" ) );
   EXPECT_FALSE( traced( "Remaining faults allowed: 0" ) );
   EXPECT_TRUE( status()->faulty() );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
   EXPECT_GE( ctrl()->badEepromChecksumEvents(), 3u );
   auto const f = ctrl()->cmisErrorStatus()->faultyState();
   ASSERT_TRUE( f );
   EXPECT_EQ( f->reason(), 1u );
}

TEST_F( CmisEepromRead, ChecksumOverrideLetsTheModuleRunWithoutLog ) {
   startSlot( badChecksumImage() );
   auto const ocsd = agentRoot().osfpCommonSmData( "Ethernet1" );
   ASSERT_TRUE( ocsd && ocsd->xgc() );
   const_cast< Xcvr::Xgc & >( *ocsd->xgc() ).overrideBadChecksumIs( true );
   host().runFor( 5 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( traced( "overriding bad EEPROM checksum, continuing operation." ) );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
   EXPECT_EQ( ctrl()->badEepromChecksumEvents(), 1u );  // counted all the same
   EXPECT_EQ( ctrl()->faultCount(), 0u );
   EXPECT_TRUE( traced( "Osfp transition to powerChange" ) );
}

// The example module asks for 10 W (page 00h byte 201 = 40 quarter watts).
struct PowerCase {
   char const * name;
   bool ignore;
};
void PrintTo( PowerCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadPower : public CmisEepromRead, public ::testing::WithParamInterface< PowerCase > {};

TEST_P( CmisEepromReadPower, ModuleOverThePowerBudget ) {
   auto const & c = GetParam();
   startSlot( example( "qsfpdd-400g-dr4.hex" ), K::qsfpDd, 5.0 );
   auto const ocsd = agentRoot().osfpCommonSmData( "Ethernet1" );
   ASSERT_TRUE( ocsd->cmisConfigCli() );
   ocsd->cmisConfigCli()->modulePowerIgnoreIs( c.ignore );
   host().runFor( 5 );
   auto const cause = ocsd->xcvrPowerUnsupportedCause();
   ASSERT_TRUE( cause );
   if ( c.ignore ) {
      EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_TRUE( status()->xcvrSlotPowerIgnored() );
      EXPECT_FALSE( status()->faulty() );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_IGNORED" ), 1u );
      EXPECT_TRUE( cause->intfStatusMap().empty() );
   } else {
      EXPECT_FALSE( status()->xcvrSlotPowerIgnored() );
      EXPECT_TRUE( status()->faulty() );
      EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_IGNORED" ), 0u );
      EXPECT_EQ( ctrl()->cmisErrorStatus()->faultyState()->reason(), 3u );
   }
}

INSTANTIATE_TEST_SUITE_P( Budget, CmisEepromReadPower,
                          ::testing::Values( PowerCase{ "NotIgnored", false },
                                             PowerCase{ "Ignored", true } ),
                          caseName< PowerCase > );

// A slot whose sanitized command-line configuration is not there yet: the
// power check reads it as "not ignored" instead of failing.
TEST_F( CmisEepromRead, MissingCommandLineConfigurationReadsAsDefaults ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ), K::qsfpDd, 5.0 );
   auto const ocsd = agentRoot().osfpCommonSmData( "Ethernet1" );
   ocsd->cmisConfigCliDel();
   host().runFor( 5 );
   EXPECT_TRUE( status()->faulty() );
   EXPECT_FALSE( status()->xcvrSlotPowerIgnored() );
}

// ---------------------------------------------------------------- next operation

TEST_F( CmisEepromRead, NextOperationByMediaTypeAndMemory ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   host().runFor( 5 );
   auto const c = ctrl();
   auto const ocsd = agentRoot().osfpCommonSmData( "Ethernet1" );
   struct Case {
      bool flat;
      std::uint8_t mediaType;
      std::optional< Op > queued;  // none: no configuration required
   };
   for ( Case k : { Case{ false, 14, Op::polsConfig }, Case{ false, 16, Op::korvid },
                    Case{ false, 3, Op::powerChange }, Case{ true, 16, Op::korvid },
                    Case{ true, 14, std::nullopt } } ) {
      SCOPED_TRACE( fmt::format( "flat {} mediaType {}", k.flat, k.mediaType ) );
      auto sm = Moduvar::OsfpEepromReadSm::OsfpEepromReadSmIs(
         ocsd, c.ptr(), c->newSmbusRequest( Moduvar::OsfpOperSmType::eepromReadSm ),
         c->newSmbusRequest( Moduvar::OsfpOperSmType::eepromReadSm ),
         c->newSmbusRequest( Moduvar::OsfpOperSmType::eepromReadSm ),
         c->newSmbusRequest( Moduvar::OsfpOperSmType::eepromReadSm ),
         c->newSmbusRequest( Moduvar::OsfpOperSmType::eepromReadSm ) );
      status()->flatMemoryIs( k.flat );
      status()->cmisMediaTypeIs( k.mediaType );
      c->initializeOperQueue();
      EXPECT_EQ( sm->requiresConfig(), k.queued.has_value() );
      if ( !k.queued ) continue;
      sm->queueNextOperSm();
      EXPECT_TRUE( c->hasOper( *k.queued ) );
      EXPECT_EQ( c->operMap().size(), 2u );  // and monitor
   }
}

// ---------------------------------------------------------------- warm start

class CmisEepromReadWarm : public CmisEepromRead {
 protected:
   // A module read, powered up and in service, then read again as the agent
   // does after a restart that kept the module: the status records it as
   // present and warm, and the controller has not reset it.
   void warmRead( std::function< void() > const & before = {} ) {
      startSlot( example( "qsfpdd-400g-dr4.hex" ) );
      host().runFor( 30 );
      ASSERT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      if ( before ) before();
      logBefore_ = accel().log().size();
      Vyr::TraceSink::instance().clearCaptured();
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 2 );
      auto const c = ctrl();
      c->performingModuleResetIs( false );
      c->initializeOperQueue();
      c->operIs( Op::eepromRead, true );
      // The monitor does not make way for a read: it is ended here, as the
      // restart ended the previous agent's.
      c->transition();
      // The idle machine that just gave way marks the status not warm; a
      // restarted agent finds it as the previous run left it.
      status()->warmIs( keptWarm_ );
      host().runFor( 1 );
   }
   std::vector< std::string > warmSteps() {
      return names( steps( accel().log(), SIZE_MAX, logBefore_ ) );
   }
   std::size_t logBefore_ = 0;
   bool keptWarm_ = true;
};

TEST_F( CmisEepromReadWarm, KeptModuleIsTakenOverWithNothingQueued ) {
   warmRead();
   EXPECT_TRUE( traced( "warmXcvrStatus: true, warmVendorInfo: true, warmMediaType: true, "
                        "warmTxDisable: true, warmPowerIgnore: true" ) );
   auto const w = warmSteps();
   ASSERT_GE( w.size(), 3u );
   EXPECT_EQ( w[ 0 ], "id" );
   // Nothing is written to a kept module.
   for ( auto const & s : w ) EXPECT_EQ( s.find( "lowPower" ), std::string::npos ) << s;
   auto const c = ctrl();
   EXPECT_EQ( c->operMap().size(), 1u );
   EXPECT_TRUE( c->hasOper( Op::monitor ) );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_FALSE( traced( "Osfp transition to powerChange" ) );
}

// The media type is compared with what the status kept before the read, so
// a module that now names another type is a new module.
TEST_F( CmisEepromReadWarm, KeptMediaTypeThatDiffersMakesANewModule ) {
   std::uint32_t changes = 0;
   warmRead( [ & ] {
      status()->detectedMediaTypeIs( static_cast< std::uint8_t >( Xcvr::MediaType::mediaType400gFr4 ) );
      changes = status()->presenceChanges();
   } );
   EXPECT_TRUE( traced( "warmMediaType: false" ) );
   // Published absent, then reset and read again as a new module.
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( status()->presenceChanges(), changes + 1 );
   host().runFor( 5 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( status()->presenceChanges(), changes + 2 );
}

struct KeptCase {
   char const * name;
   bool faulty;
};
void PrintTo( KeptCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromReadWarmKept : public CmisEepromReadWarm,
                               public ::testing::WithParamInterface< KeptCase > {};

TEST_P( CmisEepromReadWarmKept, KeptStatusNotWarmOrFaultyMakesANewModule ) {
   auto const & c = GetParam();
   keptWarm_ = c.faulty;
   std::uint32_t changes = 0;
   warmRead( [ & ] {
      status()->faultyIs( c.faulty );
      changes = status()->presenceChanges();
   } );
   EXPECT_TRUE( traced( "warmXcvrStatus: false" ) );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( status()->presenceChanges(), changes + 1 );
   host().runFor( 5 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( status()->presenceChanges(), changes + 2 );
}

INSTANTIATE_TEST_SUITE_P( Status, CmisEepromReadWarmKept,
                          ::testing::Values( KeptCase{ "NotWarm", false }, KeptCase{ "Faulty", true } ),
                          caseName< KeptCase > );

} // namespace
} // namespace VantrelTest
