// Module power transitions through the host: an identified CMIS module is
// taken to high power with three writes in order and handed to the
// configuration; a slow module's power-up is counted as a timeout; an
// overheating module is taken back to low power.
#include "HostFixture.h"

#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"

#include <algorithm>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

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
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus() {
      auto & root = dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
      auto const ctrl = root.osfpCtrlSm( "Ethernet1" );
      return ctrl ? ctrl->cmisErrorStatus() : nullptr;
   }
};

TEST_F( CmisPowerChange, Cmis5ModuleGoesToHighPowerWithThreeWritesInOrder ) {
   startWith( K::osfp, image( "osfp-800g-2xdr4.hex" ) );
   host().runFor( 20 );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 26 ) & 0x50, 0 );
   auto const w = powerUpWrites();
   ASSERT_GE( w.size(), 3u );
   EXPECT_EQ( w[ 0 ].value, 0xFF );  // every media lane's transmitter off
   EXPECT_EQ( w[ 1 ].page, 0x10u );
   EXPECT_EQ( w[ 1 ].offset, 128u );
   EXPECT_EQ( w[ 1 ].value, 0xFF );  // DataPathDeinit on every lane
   EXPECT_EQ( w[ 2 ].page, 0x100u );
   EXPECT_EQ( w[ 2 ].offset, 26u );
   EXPECT_EQ( w[ 2 ].value & 0x50, 0 );
   EXPECT_FALSE( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" )->lowPower() );
   // Polled to ModuleReady, then handed to the configuration.
   std::size_t const success = tracedAt( "Module State Register polling success for module power up" );
   ASSERT_LT( success, Vyr::TraceSink::instance().captured().size() );
   EXPECT_LT( tracedAt( "picked low to high" ), success );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_TRUE( std::any_of( lines.begin() + static_cast< std::ptrdiff_t >( success ), lines.end(),
                             []( std::string const & l ) {
                                return l.find( "Ethernet1 Osfp transition to config" ) != std::string::npos;
                             } ) );
   auto const es = errorStatus();
   ASSERT_TRUE( es );
   auto const timeout = es->errorInfo( "modulePowerUpTimeout" );
   ASSERT_TRUE( timeout );
   EXPECT_EQ( timeout->count(), 0u );
}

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

TEST_F( CmisPowerChange, Cmis3QsfpDdWritesPowerUpBitsAndKeepsItsPin ) {
   startWith( K::qsfpDd, moduleImage( "54-innolight-t-dp4cnh-n00.hex" ) );
   host().runFor( 20 );
   auto const w = powerUpWrites();
   ASSERT_GE( w.size(), 3u );
   EXPECT_EQ( w[ 1 ].page, 0x10u );
   EXPECT_EQ( w[ 1 ].offset, 128u );
   EXPECT_EQ( w[ 1 ].value, 0x00 );  // no DataPathPwrUp bit: every data path down
   EXPECT_EQ( w[ 2 ].offset, 26u );
   EXPECT_EQ( w[ 2 ].value & 0x10, 0 );
   EXPECT_FALSE( traced( "setting configRt->lowPower (LPMode pin) to 0" ) );
   // No module-state poll on CMIS 3.0: the fixed wait, then the configuration.
   EXPECT_FALSE( traced( "Module State Register polling" ) );
   EXPECT_LT( tracedAt( "picked low to high" ), tracedAt( "Ethernet1 Osfp transition to config" ) );
}

TEST_F( CmisPowerChange, OverheatingModuleIsTakenBackToLowPower ) {
   startWith( K::osfp, image( "osfp-800g-2xdr4.hex" ) );
   host().runFor( 20 );
   ASSERT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   auto const st = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st );
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const before = writes().size();
   st->overheatingIs( true );
   host().runFor( 10 );
   EXPECT_TRUE( traced( "picked high to low" ) );
   auto const w = writes();
   ASSERT_GT( w.size(), before );
   EXPECT_EQ( w[ before ].offset, 26u );
   EXPECT_EQ( w[ before ].value & 0x50, 0x50 );
   EXPECT_TRUE( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" )->lowPower() );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::lowPwr );
   EXPECT_TRUE( traced( "Module State Register polling success for module power down" ) );
   EXPECT_FALSE( traced( "Ethernet1 Osfp transition to config" ) );
}

} // namespace
} // namespace VantrelTest
