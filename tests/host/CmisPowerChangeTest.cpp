// Module power transitions through the host: an identified CMIS module is
// taken to high power with three writes in order (their bytes by CMIS
// revision and form factor) and handed to the configuration; the module
// state is polled as its advertised MaxDuration says; a slow module's
// power-up is counted as a timeout and still configured; an overheating
// module is taken back to low power; a module whose low-power rules are not
// known is left alone.
#include "CaseName.h"
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;

std::string image( char const * name ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + name;
}

// A write the module saw, with the page it went to (0x100: lower memory).
struct Write {
   Vyr::Seconds at;
   unsigned page;
   unsigned offset;
   std::uint8_t value;
};
// Page, offset and value, the time left out.
std::vector< std::string > texts( std::vector< Write > const & w ) {
   std::vector< std::string > v;
   for ( auto const & x : w ) v.push_back( fmt::format( "{:x}:{}={:02x}", x.page, x.offset, x.value ) );
   return v;
}

// An example image altered before it is inserted: its CMIS revision (lower
// byte 1), module global controls (byte 26) and the MaxDuration codes of
// page 01h byte 167 (ModulePwrDn in bits 7-4, ModulePwrUp in 3-0), with the
// page's checksum made good.
struct ImageEdit {
   std::optional< std::uint8_t > revision;
   std::optional< std::uint8_t > globalControl;
   std::optional< std::uint8_t > powerUpCode;
};
std::string editedImage( std::string const & path, ImageEdit const & e, std::string const & name ) {
   auto img = loadImage( path );
   if ( e.revision ) img.lowerMutable()[ 1 ] = *e.revision;
   if ( e.globalControl ) img.lowerMutable()[ 26 ] = *e.globalControl;
   if ( e.powerUpCode ) {
      auto & p1 = img.pageMutable( 0, 0x01 );
      p1[ 167 - 128 ] = static_cast< std::uint8_t >( ( p1[ 167 - 128 ] & 0xF0 ) | *e.powerUpCode );
      fixChecksum( p1, 130, 255 );
   }
   return writeImage( img, name );
}

class CmisPowerChange : public HostTest {
 protected:
   void startWith( K kind, std::string const & module, unsigned lanes = 8 ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", kind ) );
      sw.slots.back().lanes = lanes;
      sw.slots.back().maxPowerW = 20;
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 2 );
      start( sw );
      host().runFor( 2 );
      std::string err;
      ASSERT_TRUE( host().insertModule( "Ethernet1", module, &err ) ) << err;
   }
   Sim::CmisModule & module() {
      auto * m = dynamic_cast< Sim::CmisModule * >( host().slotHardware( "Ethernet1" )->module().ptr() );
      EXPECT_TRUE( m );
      return *m;
   }
   // Every write of the slot in order, page selects folded into the page.
   std::vector< Write > writes() {
      std::vector< Write > out;
      unsigned page = 0;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( e.slot != "Ethernet1" || !e.write || !e.ok || e.data.empty() ) continue;
            if ( e.offset == 127 ) {
               page = e.data[ 0 ];
               continue;
            }
            if ( e.offset == 126 ) continue;
            out.push_back( { e.time, e.offset < 128 ? 0x100u : page, e.offset, e.data[ 0 ] } );
         }
      }
      return out;
   }
   // The power-up writes: from the first Tx disable write on.
   std::vector< Write > powerUpWrites() {
      auto w = writes();
      auto it = std::find_if( w.begin(), w.end(),
                              []( Write const & x ) { return x.page == 0x10 && x.offset == 130; } );
      return std::vector< Write >( it, w.end() );
   }
   bool traced( std::string const & text ) const {
      auto const & lines = Vyr::TraceSink::instance().captured();
      return std::any_of( lines.begin(), lines.end(),
                          [ & ]( std::string const & l ) { return l.find( text ) != std::string::npos; } );
   }
   // Index of the first trace line holding text (lines.size() when none).
   std::size_t tracedAt( std::string const & text ) const {
      auto const & lines = Vyr::TraceSink::instance().captured();
      for ( std::size_t i = 0; i < lines.size(); ++i ) {
         if ( lines[ i ].find( text ) != std::string::npos ) return i;
      }
      return lines.size();
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() {
      auto & root = dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
      return root.osfpCtrlSm( "Ethernet1" );
   }
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus() {
      auto const c = ctrl();
      return c ? c->cmisErrorStatus() : nullptr;
   }
   bool pinAsserted() {
      return host().hwConfigRt()->osfpControllerConfig( "Ethernet1" )->lowPower();
   }
   // Times of the module-state reads (lower byte 3) from `after` on, each
   // checked to come with a read of temperature and supply voltage (bytes
   // 14-17) just before it.
   std::vector< Vyr::Seconds > moduleStateReads( Vyr::Seconds after ) {
      std::vector< Vyr::Seconds > out;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         auto const & log = a->log();
         for ( std::size_t i = 0; i < log.size(); ++i ) {
            auto const & e = log[ i ];
            if ( e.slot != "Ethernet1" || e.write || e.time <= after || e.offset != 3 ) continue;
            // The monitor's own polls read the module state after the module
            // flags (lower bytes 8-13); only the power-up's polls count here.
            bool monitorPoll = false;
            for ( std::size_t j = i; j-- > 0 && log[ j ].time > e.time - 0.05; ) {
               auto const & r = log[ j ];
               if ( r.slot == "Ethernet1" && !r.write && r.offset >= 8 && r.offset <= 13 ) monitorPoll = true;
               if ( r.slot == "Ethernet1" && !r.write && r.offset == 3 ) break;
            }
            if ( monitorPoll ) continue;
            out.push_back( e.time );
            std::uint8_t dom = 0;  // bit per byte of 14-17 read just before
            for ( std::size_t j = i; j-- > 0 && log[ j ].time > e.time - 0.05; ) {
               auto const & r = log[ j ];
               if ( r.slot != "Ethernet1" || r.write ) continue;
               for ( std::uint32_t k = r.offset; k < r.offset + r.len; ++k ) {
                  if ( k >= 14 && k <= 17 ) dom = static_cast< std::uint8_t >( dom | ( 1u << ( k - 14 ) ) );
               }
            }
            EXPECT_EQ( dom, 0x0F ) << "the module-state read at " << e.time << " without bytes 14-17";
         }
      }
      return out;
   }
   // Time of the power-up's global-controls write (the last write before the
   // module-state poll starts).
   Vyr::Seconds highPowerWriteAt() {
      auto const w = powerUpWrites();
      for ( auto const & x : w ) {
         if ( x.page == 0x100 && x.offset == 26 ) return x.at;
      }
      ADD_FAILURE() << "no global-controls write";
      return 0;
   }
};

TEST_F( CmisPowerChange, SlowPowerUpCountsTheTimeoutAndStillConfigures ) {
   startWith( K::osfp, image( "osfp-800g-2xdr4.hex" ) );
   module().slowTransitions( 3.0 );  // three times the advertised 5 s
   host().runFor( 40 );
   EXPECT_TRUE( traced( "Module State Register polling failed for module power up. Actual "
                        "register value: 0x" ) );
   auto const es = errorStatus();
   ASSERT_TRUE( es );
   auto const timeout = es->errorInfo( "modulePowerUpTimeout" );
   ASSERT_TRUE( timeout );
   EXPECT_EQ( timeout->count(), 1u );
   std::size_t const failed = tracedAt( "Module State Register polling failed" );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_TRUE( std::any_of( lines.begin() + static_cast< std::ptrdiff_t >( failed ), lines.end(),
                             []( std::string const & l ) {
                                return l.find( "Ethernet1 Osfp transition to config" ) != std::string::npos;
                             } ) );
}

// ---------------------------------------------------------------- power-up bytes

// The three power-up writes by revision and form factor: every media lane's
// transmitter off, every data path down (DataPathDeinit bits from CMIS 4.0
// on, no DataPathPwrUp bit on 3.0), the low-power request bits 4 and 6
// cleared with the other global-control bits kept; the LPMode pin released
// except on a QSFP-DD at CMIS 3.0; then the module-state poll (4.0 on) or
// the fixed wait (3.0), then the configuration.
struct PowerUpCase {
   char const * name;
   char const * image;
   K kind;
   ImageEdit edit;
   std::uint8_t txDisable, dataPath, globalControl;
   bool pinReleased, polled;
};
void PrintTo( PowerUpCase const & c, std::ostream * os ) { *os << c.name; }

class CmisPowerUp : public CmisPowerChange, public ::testing::WithParamInterface< PowerUpCase > {};

TEST_P( CmisPowerUp, ThreeWritesThenTheWaitThenTheConfiguration ) {
   auto const & c = GetParam();
   startWith( c.kind, editedImage( c.image, c.edit, testNamePart( c.name ) + ".hex" ) );
   host().runFor( 30 );
   auto const w = powerUpWrites();
   ASSERT_GE( w.size(), 3u );
   EXPECT_EQ( texts( { w.begin(), w.begin() + 3 } ),
              ( std::vector< std::string >{ fmt::format( "10:130={:02x}", c.txDisable ),
                                            fmt::format( "10:128={:02x}", c.dataPath ),
                                            fmt::format( "100:26={:02x}", c.globalControl ) } ) );
   EXPECT_EQ( pinAsserted(), !c.pinReleased );
   EXPECT_EQ( traced( "setting configRt->lowPower (LPMode pin) to 0" ), c.pinReleased );
   EXPECT_EQ( traced( "Module State Register polling success for module power up" ), c.polled );
   EXPECT_EQ( !moduleStateReads( highPowerWriteAt() ).empty(), c.polled );
   std::size_t const picked = tracedAt( "picked low to high" );
   ASSERT_LT( picked, Vyr::TraceSink::instance().captured().size() );
   EXPECT_LT( picked, tracedAt( "Ethernet1 Osfp transition to config" ) );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 26 ), c.globalControl );
   EXPECT_EQ( errorStatus()->errorInfo( "modulePowerUpTimeout" )->count(), 0u );
}

std::string const osfp800 = exampleImage( "osfp-800g-2xdr4.hex" );
std::string const dr4 = exampleImage( "qsfpdd-400g-dr4.hex" );
std::string const dr4Capture = moduleImage( "54-innolight-t-dp4cnh-n00.hex" );

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisPowerUp,
   ::testing::Values(
      PowerUpCase{ "cmis 5 osfp", osfp800.c_str(), K::osfp, {}, 0xFF, 0xFF, 0x00, true, true },
      PowerUpCase{ "cmis 4 osfp", osfp800.c_str(), K::osfp, { 0x40, {}, {} }, 0xFF, 0xFF, 0x00,
                   true, true },
      // Bank broadcast and the squelch method kept: 0xF0 becomes 0xA0.
      PowerUpCase{ "other control bits kept", osfp800.c_str(), K::osfp, { {}, 0xF0, {} }, 0xFF,
                   0xFF, 0xA0, true, true },
      // Eight host lanes on four media lanes.
      PowerUpCase{ "cmis 5 qsfp dd", dr4.c_str(), K::qsfpDd, {}, 0x0F, 0xFF, 0x00, true, true },
      PowerUpCase{ "cmis 3 osfp", osfp800.c_str(), K::osfp, { 0x30, {}, {} }, 0xFF, 0x00, 0x00,
                   true, false },
      PowerUpCase{ "cmis 3 qsfp dd capture", dr4Capture.c_str(), K::qsfpDd, {}, 0x0F, 0x00, 0x00,
                   false, false } ),
   caseName< PowerUpCase > );

// ---------------------------------------------------------------- poll timing

// The module-state poll after the high-power write, timed by the advertised
// ModulePwrUp MaxDuration code, on a module that never gets there: 0, 14 and
// 15 one read at 1 s; 1 to 6 a read at the code's upper bound and one a
// second later; 7 to 9 every second until the bound; 10 to 13 every 20 s
// until the bound. Each read also takes temperature and voltage. Then the
// timeout is counted and the configuration still runs.
struct TimingCase {
   char const * name;
   std::uint8_t code;
   Vyr::Seconds first, interval;
   std::size_t reads;
};
void PrintTo( TimingCase const & c, std::ostream * os ) { *os << c.name; }

class CmisPowerUpPoll : public CmisPowerChange, public ::testing::WithParamInterface< TimingCase > {};

TEST_P( CmisPowerUpPoll, ReadsAsTheAdvertisedDurationSays ) {
   auto const & c = GetParam();
   startWith( K::osfp, editedImage( osfp800, { {}, {}, c.code }, testNamePart( c.name ) + ".hex" ) );
   module().slowTransitions( 1e9 );  // ModulePwrUp outlasts any bound
   Vyr::Seconds const last = c.first + c.interval * static_cast< double >( c.reads - 1 );
   host().runFor( 10 + last + 5 );
   auto const reads = moduleStateReads( highPowerWriteAt() );
   Vyr::Seconds const t0 = highPowerWriteAt();
   ASSERT_GE( reads.size(), c.reads );
   // Each interval runs from the end of the read before.
   EXPECT_NEAR( reads[ 0 ] - t0, c.first, 0.02 );
   for ( std::size_t i = 1; i < c.reads; ++i ) {
      EXPECT_NEAR( reads[ i ] - reads[ i - 1 ], c.interval, 0.02 ) << "read " << i;
   }
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::pwrUp );
   EXPECT_EQ( errorStatus()->errorInfo( "modulePowerUpTimeout" )->count(), 1u );
   std::size_t const failed = tracedAt( "Module State Register polling failed for module power up. "
                                        "Actual register value: 0x" );
   ASSERT_LT( failed, Vyr::TraceSink::instance().captured().size() );
   // The configuration follows the timeout; what it reads of the module
   // afterwards is its own.
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_TRUE( std::any_of( lines.begin() + static_cast< std::ptrdiff_t >( failed ), lines.end(),
                             []( std::string const & l ) {
                                return l.find( "Ethernet1 Osfp transition to config" ) !=
                                       std::string::npos;
                             } ) );
}

INSTANTIATE_TEST_SUITE_P(
   Codes, CmisPowerUpPoll,
   ::testing::Values( TimingCase{ "code 0", 0, 1.0, 0, 1 }, TimingCase{ "code 14", 14, 1.0, 0, 1 },
                      TimingCase{ "code 15", 15, 1.0, 0, 1 },
                      TimingCase{ "code 1", 1, 0.005, 1.0, 2 },
                      TimingCase{ "code 6", 6, 1.0, 1.0, 2 },
                      TimingCase{ "code 7", 7, 1.0, 1.0, 6 },
                      TimingCase{ "code 9", 9, 1.0, 1.0, 61 },
                      TimingCase{ "code 10", 10, 20.0, 20.0, 16 } ),
   caseName< TimingCase > );

// ---------------------------------------------------------------- power-down

// An overheating module in high power: one global-controls write, bits 4
// and 6 set from CMIS 4.0 on, bit 4 alone on 3.0; the pin asserted (a
// QSFP-DD at 3.0 never had it released); CMIS 4.0 on polls for ModuleLowPwr,
// 3.0 ends at once after the write. No configuration follows.
struct PowerDownCase {
   char const * name;
   char const * image;
   K kind;
   ImageEdit edit;
   std::uint8_t requestBits;
   bool polled;
};
void PrintTo( PowerDownCase const & c, std::ostream * os ) { *os << c.name; }

class CmisPowerDown : public CmisPowerChange, public ::testing::WithParamInterface< PowerDownCase > {};

TEST_P( CmisPowerDown, OneWriteThePinAndNoConfiguration ) {
   auto const & c = GetParam();
   startWith( c.kind, editedImage( c.image, c.edit, testNamePart( c.name ) + ".hex" ) );
   host().runFor( 30 );
   ASSERT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   std::uint8_t const shadow = ctrl()->writeShadow()->globalControl();
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const before = writes().size();
   ctrl()->xcvrStatus()->overheatingIs( true );
   host().runFor( 10 );
   EXPECT_TRUE( traced( "picked high to low" ) );
   auto const w = writes();
   ASSERT_EQ( texts( { w.begin() + static_cast< std::ptrdiff_t >( before ), w.end() } ),
              std::vector< std::string >{
                 fmt::format( "100:26={:02x}", ( shadow & 0xAF ) | c.requestBits ) } );
   EXPECT_TRUE( pinAsserted() );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::lowPwr );
   EXPECT_EQ( traced( "Module State Register polling success for module power down" ), c.polled );
   EXPECT_EQ( !moduleStateReads( w.back().at ).empty(), c.polled );
   EXPECT_FALSE( traced( "Ethernet1 Osfp transition to config" ) );
   EXPECT_FALSE( ctrl()->activeSm() && ctrl()->activeSm()->type() == Moduvar::OsfpOperSmType::powerChangeSm );

   // Queued again while it still overheats, in low power: nothing to write,
   // and the configuration is queued all the same (and leaves at once).
   Vyr::TraceSink::instance().clearCaptured();
   ctrl()->operIs( Op::powerChange, true );
   ctrl()->maybeTriggerEvent();
   host().runFor( 5 );
   EXPECT_TRUE( traced( "in PowerChangeSm did nothing" ) );
   EXPECT_TRUE( traced( "Ethernet1 Osfp transition to config" ) );
   EXPECT_TRUE( traced( "leave cmisConfigSm because overheating" ) );
   EXPECT_EQ( writes().size(), w.size() );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisPowerDown,
   ::testing::Values( PowerDownCase{ "cmis 5 osfp", osfp800.c_str(), K::osfp, {}, 0x50, true },
                      PowerDownCase{ "cmis 3 osfp", osfp800.c_str(), K::osfp, { 0x30, {}, {} }, 0x10,
                                     false },
                      PowerDownCase{ "cmis 3 qsfp dd capture", dr4Capture.c_str(), K::qsfpDd, {},
                                     0x10, false } ),
   caseName< PowerDownCase > );

// ---------------------------------------------------------------- other runs

// A module already in high power and not overheating: nothing written, and
// the configuration (which finds nothing to change) is queued at once.
TEST_F( CmisPowerChange, AModuleInHighPowerIsHandedToTheConfigurationUntouched ) {
   startWith( K::osfp, osfp800 );
   host().runFor( 30 );
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const before = writes().size();
   ctrl()->operIs( Op::powerChange, true );
   ctrl()->maybeTriggerEvent();
   host().runFor( 10 );
   EXPECT_TRUE( traced( "in PowerChangeSm did nothing" ) );
   EXPECT_LT( tracedAt( "in PowerChangeSm did nothing" ), tracedAt( "Ethernet1 Osfp transition to config" ) );
   EXPECT_EQ( writes().size(), before );
}

// A failed transfer of the data-path write is retried: the retry writes the
// data-path byte again and not the transmitter byte, and the power-up goes
// on.
TEST_F( CmisPowerChange, AFailedDataPathWriteIsRetriedAlone ) {
   startWith( K::osfp, osfp800 );
   auto seen130 = [ & ] {
      for ( auto const & x : writes() ) {
         if ( x.page == 0x10 && x.offset == 130 ) return true;
      }
      return false;
   };
   for ( int i = 0; i < 200000 && !seen130(); ++i ) host().runFor( 0.0001 );
   ASSERT_TRUE( seen130() );
   host().accelerators().begin()->second->failNext( 1 );
   host().runFor( 30 );
   EXPECT_TRUE( traced( "retrying previous smbus request" ) );
   auto const w = powerUpWrites();
   ASSERT_GE( w.size(), 3u );
   EXPECT_EQ( texts( { w.begin(), w.begin() + 3 } ),
              ( std::vector< std::string >{ "10:130=ff", "10:128=ff", "100:26=00" } ) );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
}

// A module removed while its power-up is polled: the poll stops, the run
// ends without the configuration, and the next module is brought up.
TEST_F( CmisPowerChange, RemovalDuringThePollEndsTheRunWithoutConfiguration ) {
   startWith( K::osfp, osfp800 );
   module().slowTransitions( 1e9 );
   for ( int i = 0; i < 3000 && !traced( "polling config for Module State" ); ++i ) host().runFor( 0.01 );
   ASSERT_TRUE( traced( "polling config for Module State" ) );
   host().runFor( 1.5 );
   Vyr::TraceSink::instance().clearCaptured();
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 20 );
   EXPECT_FALSE( traced( "Ethernet1 Osfp transition to config" ) );
   EXPECT_FALSE( traced( "Module State Register polling" ) );
   auto const es = errorStatus();
   auto const timeout = es ? es->errorInfo( "modulePowerUpTimeout" ) : nullptr;
   EXPECT_EQ( timeout ? timeout->count() : 0u, 0u );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", osfp800, &err ) ) << err;
   host().runFor( 30 );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   EXPECT_TRUE( traced( "Module State Register polling success for module power up" ) );
}

// A module whose low-power rules are not known (CMIS 2.0; a form factor
// other than QSFP-DD, OSFP and QSFP+ CMIS on 3.0) is identified and left
// alone: nothing written, no power change, also when its overheating flag
// changes.
TEST_F( CmisPowerChange, AModuleOfAnUnknownRevisionIsLeftAlone ) {
   startWith( K::osfp, editedImage( osfp800, { 0x20, {}, {} }, "cmis2.hex" ) );
   host().runFor( 30 );
   EXPECT_TRUE( traced( "module not supported for configuration: identifier 0x19 with CMIS revision 2.0" ) );
   EXPECT_TRUE( powerUpWrites().empty() );
   EXPECT_FALSE( traced( "Ethernet1 Osfp transition to powerChange" ) );
   std::size_t const before = writes().size();
   ctrl()->xcvrStatus()->overheatingIs( true );
   host().runFor( 5 );
   EXPECT_TRUE( traced( "in PowerChangeSm left the module alone: identifier 0x19 with CMIS revision 2.0" ) );
   EXPECT_EQ( writes().size(), before );
   EXPECT_EQ( ctrl()->xcvrStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// The overheating flag cleared by a removal queues a power change on an
// empty slot: it ends without touching anything.
TEST_F( CmisPowerChange, AnOverheatingFlagOnAnEmptySlotWritesNothing ) {
   startWith( K::osfp, osfp800 );
   host().runFor( 30 );
   ctrl()->xcvrStatus()->overheatingIs( true );
   host().runFor( 5 );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const before = writes().size();
   ctrl()->xcvrStatus()->overheatingIs( !ctrl()->xcvrStatus()->overheating() );
   host().runFor( 5 );
   EXPECT_EQ( writes().size(), before );
   EXPECT_FALSE( traced( "picked" ) );
}

} // namespace
} // namespace VantrelTest
