#include "sim/CmisModule.h"
#include "sim/ModuleFactory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace Sim {
void PrintTo( CmisDataPath::State s, std::ostream * os ) { *os << CmisDataPath::name( s ); }
} // namespace Sim

namespace {

using Sim::CmisDataPath;
using Sim::CmisModule;
using DpState = CmisDataPath::State;
using T = CmisDataPath::Transition;

constexpr std::uint8_t dev = Sim::PagedModule::deviceA0;

struct Descriptor {
   std::uint8_t host, media, lanes, assignment;
};

// The applications most tests use: 1 is 8 host lanes to 4 media lanes from
// lane 0, 2 is 2 host lanes to 1 media lane from any even lane, 3 is 4 host
// lanes to 2 media lanes from lane 0 or 4; the list ends after 3.
std::vector< Descriptor > const standardApps = {
   { 0x11, 0x1c, 0x84, 0x01 },
   { 0x0d, 0x14, 0x21, 0x55 },
   { 0x0f, 0x17, 0x42, 0x11 },
};

// A paged QSFP-DD with those applications that powers up on its own (byte 26
// clear); page 01h advertises DPInit at most 500 ms, DPDeinit at most 100
// ms, DPTxTurnOn and DPTxTurnOff at most 50 ms each.
Sim::ModuleImage dpImage( std::uint8_t rev = 0x50, std::vector< Descriptor > const & apps = standardApps,
                          std::uint8_t dpControl = 0x00, std::uint8_t id = 0x18 ) {
   Sim::ModuleImage img( "dp" );
   auto & lo = img.lowerMutable();
   lo[ 0 ] = id;
   lo[ 1 ] = rev;
   for ( std::size_t i = 0; i < 8; ++i ) {
      std::array< std::uint8_t, 4 > d = { 0xff, 0, 0, 0 };
      if ( i < apps.size() ) d = { apps[ i ].host, apps[ i ].media, apps[ i ].lanes, apps[ i ].assignment };
      for ( unsigned k = 0; k < 4; ++k ) lo[ 86 + 4 * i + k ] = d[ k ];
   }
   img.pageMutable( 0, 0x00 )[ 0 ] = id;
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1.fill( 0 );
   p1[ 144 - 128 ] = 0x45;
   p1[ 167 - 128 ] = 0x46;
   p1[ 168 - 128 ] = 0x33;
   auto & p10 = img.pageMutable( 0, 0x10 );
   p10.fill( 0 );
   p10[ 128 - 128 ] = dpControl;
   img.pageMutable( 0, 0x11 ).fill( 0 );
   return img;
}

class SimCmisDataPath : public testing::Test {
 protected:
   Vyr::EventLoop loop;
   Vyr::Ptr< CmisModule > m;

   void make( Sim::ModuleImage const & img ) { m = Vyr::make< CmisModule >( img ); }
   // Boots and powers up (ModulePwrUp at most 1 s).
   void up() {
      loop.runFor( CmisModule::bootTime + m->advertisedPowerUpTime() );
      ASSERT_EQ( m->moduleState(), CmisModule::ModuleState::ready );
   }
   void select( std::uint8_t page ) {
      std::uint8_t sel[] = { 0, page };
      ASSERT_TRUE( m->write( dev, 126, sel, 2 ) );
   }
   std::uint8_t read( std::uint8_t page, std::uint8_t off ) {
      select( page );
      std::uint8_t b = 0xee;
      EXPECT_TRUE( m->read( dev, off, &b, 1 ) );
      return b;
   }
   Pelin::Bytes read( std::uint8_t page, std::uint8_t off, std::size_t n ) {
      select( page );
      Pelin::Bytes b( n );
      EXPECT_TRUE( m->read( dev, off, b.data(), n ) );
      return b;
   }
   void write( std::uint8_t page, std::uint8_t off, Pelin::Bytes const & v ) {
      select( page );
      ASSERT_TRUE( m->write( dev, off, v.data(), v.size() ) );
   }
   // What the host reads in page 11h bytes 128-131 for a lane.
   DpState hostState( unsigned lane ) {
      std::uint8_t const b = read( 0x11, static_cast< std::uint8_t >( 128 + lane / 2 ) );
      return static_cast< DpState >( ( lane & 1 ) ? b >> 4 : b & 0x0f );
   }
   std::uint8_t status( unsigned lane ) {
      std::uint8_t const b = read( 0x11, static_cast< std::uint8_t >( 202 + lane / 2 ) );
      return ( lane & 1 ) ? b >> 4 : b & 0x0f;
   }
   void expectAll( DpState s, std::uint8_t lanes = 0xff, char const * why = "" ) {
      for ( unsigned l = 0; l < 8; ++l ) {
         if ( lanes & ( 1u << l ) ) {
            EXPECT_EQ( hostState( l ), s ) << "lane " << l << " " << why;
         }
      }
   }
};

// ---------------------------------------------------------------- defaults

TEST_F( SimCmisDataPath, PowersUpWithApplicationOneOnTheLanesItCovers ) {
   struct Case {
      char const * what;
      std::uint8_t id;
      Descriptor app1;
      std::array< std::uint8_t, 8 > apSel;
   };
   Case const cases[] = {
      { "8 lanes from lane 0", 0x18, { 0x11, 0x1c, 0x84, 0x01 }, { 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },
      { "two 4-lane instances", 0x19, { 0x11, 0x1c, 0x44, 0x11 }, { 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18, 0x18 } },
      { "four 2-lane instances", 0x18, { 0x0d, 0x14, 0x21, 0x55 }, { 0x10, 0x10, 0x14, 0x14, 0x18, 0x18, 0x1c, 0x1c } },
      { "4 lanes, first lane only", 0x18, { 0x0f, 0x17, 0x42, 0x01 }, { 0x10, 0x10, 0x10, 0x10, 0, 0, 0, 0 } },
      { "overlapping starts", 0x18, { 0x0f, 0x17, 0x42, 0x07 }, { 0x10, 0x10, 0x10, 0x10, 0, 0, 0, 0 } },
      { "no application", 0x18, { 0xff, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
      { "more lanes than the module", 0x1e, { 0x11, 0x1c, 0x84, 0x01 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
      { "QSFP with CMIS, 4 lanes", 0x1e, { 0x0f, 0x17, 0x44, 0x01 }, { 0x10, 0x10, 0x10, 0x10, 0, 0, 0, 0 } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      make( dpImage( 0x50, { c.app1 }, 0xff, c.id ) );
      loop.runFor( CmisModule::bootTime );
      auto const staged = read( 0x10, 145, 8 );
      auto const active = read( 0x11, 206, 8 );
      EXPECT_EQ( active, Pelin::Bytes( c.apSel.begin(), c.apSel.end() ) );
      EXPECT_EQ( staged, active );
      EXPECT_EQ( read( 0x11, 202, 4 ), Pelin::Bytes( 4, 0 ) ) << "no status yet";
      unsigned const lanes = c.id == 0x1e ? 4 : 8;
      for ( unsigned l = 0; l < 8; ++l ) {
         EXPECT_EQ( hostState( l ), l < lanes ? DpState::deactivated : DpState::none ) << "lane " << l;
      }
   }
}

TEST_F( SimCmisDataPath, RealCapturesComeUpWithTheirFirstApplication ) {
   for ( char const * file : { "53-amphenol-ndyyyf-0001.hex", "54-innolight-t-dp4cnh-n00.hex" } ) {
      SCOPED_TRACE( file );
      std::string err;
      auto img = Sim::ModuleImage::load(
         std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/" + file, &err );
      ASSERT_TRUE( img ) << err;
      m = Vyr::ptrCast< CmisModule >( Sim::ModuleFactory::makeModule( *img ) );
      ASSERT_TRUE( m );
      loop.runFor( 1.0 );
      ASSERT_EQ( m->moduleState(), CmisModule::ModuleState::ready );
      EXPECT_EQ( read( 0x11, 206, 8 ), Pelin::Bytes( 8, 0x10 ) );
      EXPECT_EQ( read( 0x10, 145, 8 ), Pelin::Bytes( 8, 0x10 ) );
      // CMIS 3.0 and byte 128 clear: no data path is powered up.
      expectAll( DpState::deactivated );
      write( 0x10, 128, { 0xff } );
      loop.runFor( 1.0 );
      expectAll( DpState::activated );
   }
}

// ---------------------------------------------------------------- state machine

// Deinitialising and initialising, in both polarities of byte 128, take the
// advertised times at most, or longer on demand.
TEST_F( SimCmisDataPath, TransitionsTakeTheAdvertisedTimes ) {
   struct Case {
      char const * what;
      std::uint8_t rev;
      std::uint8_t down, upValue;
      double slow;
   };
   Case const cases[] = {
      { "5.0: DPDeinit", 0x50, 0xff, 0x00, 0 },
      { "4.0: DPDeinit", 0x40, 0xff, 0x00, 0 },
      { "3.0: DataPathPwrUp", 0x30, 0x00, 0xff, 0 },
      { "5.0, three times slower", 0x50, 0xff, 0x00, 3.0 },
      { "3.0, twice slower", 0x30, 0x00, 0xff, 2.0 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      make( dpImage( c.rev, standardApps, c.down ) );
      up();
      auto & dp = m->dataPath();
      dp.slowTransitions( c.slow );
      EXPECT_DOUBLE_EQ( dp.advertisedTime( T::init ), 0.5 );
      EXPECT_DOUBLE_EQ( dp.advertisedTime( T::deinit ), 0.1 );
      EXPECT_DOUBLE_EQ( dp.advertisedTime( T::txTurnOn ), 0.05 );
      EXPECT_DOUBLE_EQ( dp.advertisedTime( T::txTurnOff ), 0.05 );
      loop.runFor( 10.0 );
      expectAll( DpState::deactivated );

      Vyr::Seconds const t0 = loop.now();
      write( 0x10, 128, { c.upValue } );
      expectAll( DpState::init );
      Vyr::Seconds const initDone = t0 + ( c.slow ? c.slow * 0.5 : 0.25 );
      loop.runUntil( initDone - 0.001 );
      expectAll( DpState::init );
      loop.runUntil( initDone );
      expectAll( DpState::txTurnOn );
      Vyr::Seconds const onDone = initDone + ( c.slow ? c.slow * 0.05 : 0.025 );
      loop.runUntil( onDone - 0.001 );
      expectAll( DpState::txTurnOn );
      loop.runUntil( onDone );
      expectAll( DpState::activated );
      if ( !c.slow ) {
         EXPECT_LE( onDone - t0, 0.5 + 0.05 ) << "within what the module advertises";
      }
      EXPECT_EQ( read( 0x11, 133 ), 0x0f ) << "the four media lanes transmit";

      Vyr::Seconds const t1 = loop.now();
      write( 0x10, 128, { c.down } );
      expectAll( DpState::txTurnOff );
      EXPECT_EQ( read( 0x11, 133 ), 0x00 );
      loop.runUntil( t1 + 0.05 + 0.1 - 0.001 );
      if ( c.slow ) {
         EXPECT_NE( hostState( 0 ), DpState::deactivated ) << "overruns what the module advertises";
         loop.runUntil( t1 + c.slow * ( 0.05 + 0.1 ) + 1e-9 );
      }
      expectAll( DpState::deactivated );
   }
}

TEST_F( SimCmisDataPath, ByteOneTwentyEightPolarityFollowsTheRevision ) {
   struct Case {
      std::uint8_t rev, dpControl;
      std::uint8_t upLanes;  // lanes whose data path comes up on its own
   };
   Case const cases[] = {
      { 0x50, 0x00, 0xff }, { 0x50, 0xff, 0x00 }, { 0x50, 0x0f, 0xf0 },
      { 0x40, 0x00, 0xff }, { 0x30, 0x00, 0x00 }, { 0x30, 0xff, 0xff },
      { 0x30, 0xf0, 0xf0 },
   };
   // Four data paths of application 2 (two lanes each), so lanes go one by one.
   for ( auto const & c : cases ) {
      SCOPED_TRACE( testing::Message() << "revision " << std::hex << int( c.rev ) << " byte 128 "
                                       << int( c.dpControl ) );
      make( dpImage( c.rev, { standardApps[ 1 ] }, c.dpControl ) );
      up();
      loop.runFor( 2.0 );
      for ( unsigned l = 0; l < 8; ++l ) {
         EXPECT_EQ( hostState( l ), ( c.upLanes & ( 1u << l ) ) ? DpState::activated : DpState::deactivated )
            << "lane " << l;
      }
   }
}

TEST_F( SimCmisDataPath, OneLaneAskedDownTakesItsWholeDataPath ) {
   make( dpImage( 0x50, { standardApps[ 2 ] } ) );  // two 4-lane data paths
   up();
   loop.runFor( 2.0 );
   expectAll( DpState::activated );
   write( 0x10, 128, { 0x20 } );  // lane 5 only
   loop.runFor( 1.0 );
   expectAll( DpState::activated, 0x0f );
   expectAll( DpState::deactivated, 0xf0 );
}

TEST_F( SimCmisDataPath, TxDisableHoldsTheDataPathInitialized ) {
   auto img = dpImage( 0x50, standardApps, 0xff );
   img.pageMutable( 0, 0x01 )[ 155 - 128 ] |= 0x02;  // Tx disable advertised
   make( img );
   up();
   write( 0x10, 130, { 0xff } );
   write( 0x10, 128, { 0x00 } );
   loop.runFor( 2.0 );
   expectAll( DpState::initialized );
   EXPECT_EQ( read( 0x11, 133 ), 0x00 );

   write( 0x10, 130, { 0xf7 } );  // media lane 3 of the data path's 0-3
   loop.runFor( 1.0 );
   expectAll( DpState::activated );
   EXPECT_EQ( read( 0x11, 133 ), 0x08 );
   write( 0x10, 130, { 0xf0 } );  // media lanes 4-7 are none of its
   EXPECT_EQ( read( 0x11, 133 ), 0x0f );
   write( 0x10, 130, { 0x0f } );
   expectAll( DpState::txTurnOff );
   loop.runFor( 1.0 );
   expectAll( DpState::initialized );
}

// A module that does not advertise transmitter disable has no such control:
// byte 130 holds what was written and the transmitters take no notice.
TEST_F( SimCmisDataPath, TxDisableIsIgnoredWhereNotAdvertised ) {
   make( dpImage( 0x50, standardApps, 0xff ) );
   up();
   write( 0x10, 130, { 0xff } );
   write( 0x10, 128, { 0x00 } );
   loop.runFor( 2.0 );
   expectAll( DpState::activated );
   EXPECT_EQ( read( 0x10, 130 ), 0xff );
}

// Module data with media lanes past the module's: the data paths that reach
// none of its media lanes initialise and never turn a transmitter on.
TEST_F( SimCmisDataPath, MediaLanesPastTheModuleCarryNothing ) {
   make( dpImage( 0x50, { { 0x01, 0x01, 0x1f, 0xff } } ) );  // 1 host lane, 15 media lanes
   up();
   loop.runFor( 2.0 );
   EXPECT_EQ( read( 0x11, 206, 8 ),
              ( Pelin::Bytes{ 0x10, 0x12, 0x14, 0x16, 0x18, 0x1a, 0x1c, 0x1e } ) );
   expectAll( DpState::activated, 0x01 );
   expectAll( DpState::initialized, 0xfe );
   EXPECT_EQ( read( 0x11, 133 ), 0xff );
}

TEST_F( SimCmisDataPath, LeavingModuleReadyDeactivatesAtOnce ) {
   make( dpImage( 0x50, standardApps, 0xff ) );
   up();
   write( 0x10, 128, { 0x00 } );
   loop.runFor( 0.1 );
   expectAll( DpState::init );
   std::uint8_t lowPower = CmisModule::lowPwrRequestSw;
   ASSERT_TRUE( m->write( dev, CmisModule::globalControlsByte, &lowPower, 1 ) );
   expectAll( DpState::deactivated );
   loop.runFor( 5.0 );
   expectAll( DpState::deactivated, 0xff, "no transition of before came back" );
   lowPower = 0;
   ASSERT_TRUE( m->write( dev, CmisModule::globalControlsByte, &lowPower, 1 ) );
   loop.runFor( 3.0 );
   expectAll( DpState::activated );
   m->enterFault();
   expectAll( DpState::deactivated );
}

TEST_F( SimCmisDataPath, NoTimerOutlivesTheModule ) {
   std::size_t const before = loop.timersArmed();
   make( dpImage( 0x50, standardApps, 0xff ) );
   up();
   write( 0x10, 128, { 0x00 } );
   loop.runFor( 0.1 );
   ASSERT_EQ( m->dataPath().state( 0 ), DpState::init );
   m = nullptr;
   EXPECT_EQ( loop.timersArmed(), before );
   loop.runFor( 5.0 );
}

// ---------------------------------------------------------------- control sets

TEST_F( SimCmisDataPath, ApplyDpInitCopiesAcceptedLanesAndRejectsTheRest ) {
   using Bytes = std::array< std::uint8_t, 8 >;
   struct Case {
      char const * what;
      Bytes staged;
      std::uint8_t apply;
      Bytes status;  // per lane; 0 where not applied
      Bytes active;
   };
   Bytes const initial = { 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 };
   Case const cases[] = {
      { "four 2-lane data paths", { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c }, 0xff,
        { 1, 1, 1, 1, 1, 1, 1, 1 }, { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c } },
      { "two 4-lane data paths", { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 }, 0xff,
        { 1, 1, 1, 1, 1, 1, 1, 1 }, { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 } },
      { "code past the end of the list", { 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40 }, 0xff,
        { 3, 3, 3, 3, 3, 3, 3, 3 }, initial },
      { "code 15", { 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0 }, 0xff,
        { 3, 3, 3, 3, 3, 3, 3, 3 }, initial },
      { "start lane not allowed", { 0x10, 0x10, 0x34, 0x34, 0x34, 0x34, 0x10, 0x10 }, 0x3c,
        { 0, 0, 4, 4, 4, 4, 0, 0 }, initial },
      { "lanes outside the data path", { 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30 }, 0xff,
        { 1, 1, 1, 1, 4, 4, 4, 4 }, { 0x30, 0x30, 0x30, 0x30, 0x10, 0x10, 0x10, 0x10 } },
      { "mixed codes in one data path", { 0x30, 0x30, 0x20, 0x20, 0x38, 0x38, 0x38, 0x38 }, 0xff,
        { 4, 4, 4, 4, 1, 1, 1, 1 }, { 0x10, 0x10, 0x10, 0x10, 0x38, 0x38, 0x38, 0x38 } },
      { "part of a data path applied", { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 }, 0x03,
        { 7, 7, 0, 0, 0, 0, 0, 0 }, initial },
      { "one port accepted, one rejected", { 0x30, 0x30, 0x30, 0x30, 0x50, 0x50, 0x50, 0x50 }, 0xff,
        { 1, 1, 1, 1, 3, 3, 3, 3 }, { 0x30, 0x30, 0x30, 0x30, 0x10, 0x10, 0x10, 0x10 } },
      { "unused lanes", { 0x30, 0x30, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00 }, 0xff,
        { 1, 1, 1, 1, 1, 1, 1, 1 }, { 0x30, 0x30, 0x30, 0x30, 0, 0, 0, 0 } },
      { "nothing applied", { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c }, 0x00,
        { 0, 0, 0, 0, 0, 0, 0, 0 }, initial },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      make( dpImage( 0x50, standardApps, 0xff ) );
      up();
      // The staged set with its fixed input equalisation (4 bits per lane),
      // then the apply: one write, as a host sends it.
      Pelin::Bytes block( c.staged.begin(), c.staged.end() );
      for ( std::uint8_t b : { 0, 0, 0, 0x21, 0x43, 0x65, 0x87 } ) block.push_back( b );  // 153-159
      write( 0x10, 145, block );
      write( 0x10, 143, { c.apply } );
      EXPECT_EQ( read( 0x10, 143 ), 0 ) << "ApplyDPInit reads back 0";
      for ( unsigned l = 0; l < 8; ++l ) EXPECT_EQ( status( l ), c.status[ l ] ) << "lane " << l;
      EXPECT_EQ( read( 0x11, 206, 8 ), Pelin::Bytes( c.active.begin(), c.active.end() ) );
      // The equalisation of accepted lanes only: lane l in nibble l of 217-220.
      auto const eq = read( 0x11, 217, 4 );
      for ( unsigned l = 0; l < 8; ++l ) {
         std::uint8_t const nib = ( l & 1 ) ? eq[ l / 2 ] >> 4 : eq[ l / 2 ] & 0x0f;
         EXPECT_EQ( nib, c.status[ l ] == 1 ? l + 1 : 0 ) << "equalisation of lane " << l;
      }
      expectAll( DpState::deactivated );  // byte 128 still holds them down
   }
}

TEST_F( SimCmisDataPath, ApplyActsOnceTheWholeWriteIsIn ) {
   make( dpImage( 0x50, standardApps, 0xff ) );
   up();
   // Apply bytes first, the staged set after them, in one write.
   write( 0x10, 143, { 0xff, 0x00, 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c } );
   EXPECT_EQ( read( 0x11, 206, 8 ),
              ( Pelin::Bytes{ 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c } ) );
   EXPECT_EQ( read( 0x10, 143, 2 ), Pelin::Bytes( 2, 0 ) );
}

TEST_F( SimCmisDataPath, ApplyOnARunningDataPath ) {
   struct Case {
      char const * what;
      std::uint8_t applyByte;
      bool changeApSel;
      bool reinitialises;
   };
   Case const cases[] = {
      { "ApplyImmediate, equalisation only", 144, false, false },
      { "ApplyImmediate, new application", 144, true, true },
      { "ApplyDPInit, equalisation only", 143, false, true },
      { "ApplyDPInit, new application", 143, true, true },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      make( dpImage( 0x50, standardApps, 0x00 ) );
      up();
      loop.runFor( 2.0 );
      expectAll( DpState::activated );
      Pelin::Bytes staged( 8, 0x10 );
      if ( c.changeApSel ) staged = { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 };
      for ( std::uint8_t b : { 0, 0, 0, 0x55, 0x55, 0x55, 0x55 } ) staged.push_back( b );
      write( 0x10, 145, staged );
      write( 0x10, c.applyByte, { 0xff } );
      EXPECT_EQ( read( 0x10, c.applyByte ), 0 );
      for ( unsigned l = 0; l < 8; ++l ) EXPECT_EQ( status( l ), 1 ) << "lane " << l;
      EXPECT_EQ( read( 0x11, 217, 4 ), Pelin::Bytes( 4, 0x55 ) );
      EXPECT_EQ( read( 0x11, 206 ), staged[ 0 ] );
      if ( !c.reinitialises ) {
         expectAll( DpState::activated );
         loop.runFor( 2.0 );
         expectAll( DpState::activated );
         continue;
      }
      expectAll( DpState::txTurnOff );
      loop.runFor( 0.05 + 0.1 );
      expectAll( DpState::init, 0xff, "down once, and up again at once" );
      loop.runFor( 0.5 + 0.05 );
      expectAll( DpState::activated );
      EXPECT_EQ( read( 0x11, 133 ), 0x0f );
   }
}

TEST_F( SimCmisDataPath, ResetReturnsTheDefaults ) {
   make( dpImage( 0x50, standardApps, 0x00 ) );
   up();
   write( 0x10, 145, { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c } );
   write( 0x10, 143, { 0xff } );
   write( 0x10, 232, { 0x03 } );
   EXPECT_EQ( read( 0x10, 232 ), 0x03 ) << "the vendor byte is writable";
   loop.runFor( 2.0 );
   expectAll( DpState::activated );
   m->resetIs( true );
   m->resetIs( false );
   loop.runFor( CmisModule::bootTime );
   EXPECT_EQ( read( 0x11, 206, 8 ), Pelin::Bytes( 8, 0x10 ) );
   EXPECT_EQ( read( 0x10, 145, 8 ), Pelin::Bytes( 8, 0x10 ) );
   EXPECT_EQ( read( 0x11, 202, 4 ), Pelin::Bytes( 4, 0 ) );
   EXPECT_EQ( read( 0x10, 232 ), 0x00 );
   expectAll( DpState::deactivated );
}

} // namespace

// ---------------------------------------------------------------- light and monitor flags

namespace {

void put16( Sim::ModuleImage::Page & p, unsigned off, std::uint16_t v ) {
   p[ off - 128 ] = static_cast< std::uint8_t >( v >> 8 );
   p[ off + 1 - 128 ] = static_cast< std::uint8_t >( v );
}

// dpImage with transmitter disable advertised, Tx power 1 mW (10000 x 0.1
// uW) and Tx bias 6 mA on every media lane, and thresholds: temperature 75 /
// -5 / 70 / 0 C, Tx power 1.5 / 0.1 / 1.2 / 0.2 mW; Rx power none (zeros).
Sim::ModuleImage lightImage() {
   auto img = dpImage();
   img.pageMutable( 0, 0x01 )[ 155 - 128 ] = 0x02;
   auto & p2 = img.pageMutable( 0, 0x02 );
   p2.fill( 0 );
   std::uint16_t const temp[] = { 75 * 256, static_cast< std::uint16_t >( -5 * 256 ), 70 * 256, 0 };
   std::uint16_t const tx[] = { 15000, 1000, 12000, 2000 };
   for ( unsigned i = 0; i < 4; ++i ) {
      put16( p2, 128 + 2 * i, temp[ i ] );
      put16( p2, 176 + 2 * i, tx[ i ] );
   }
   auto & p11 = img.pageMutable( 0, 0x11 );
   for ( unsigned lane = 0; lane < 8; ++lane ) {
      put16( p11, 154 + 2 * lane, 10000 );
      put16( p11, 170 + 2 * lane, 3000 );
   }
   return img;
}

} // namespace

// A media lane sends light only while its data path is DPActivated and its
// transmitter enabled: disabled, in low power or in Tx fault its Tx power and
// bias read 0, and they come back with the light.
TEST_F( SimCmisDataPath, TxPowerAndBiasFollowTheTransmitter ) {
   make( lightImage() );
   up();
   loop.runFor( 1.0 );
   auto const txPower = [ & ]( unsigned lane ) {
      auto const b = read( 0x11, static_cast< std::uint8_t >( 154 + 2 * lane ), 2 );
      return b[ 0 ] << 8 | b[ 1 ];
   };
   auto const bias = [ & ]( unsigned lane ) {
      auto const b = read( 0x11, static_cast< std::uint8_t >( 170 + 2 * lane ), 2 );
      return b[ 0 ] << 8 | b[ 1 ];
   };
   // Application 1: eight host lanes on media lanes 0-3.
   ASSERT_EQ( read( 0x11, 133 ), 0x0f );
   for ( unsigned l = 0; l < 4; ++l ) EXPECT_EQ( txPower( l ), 10000 ) << l;
   EXPECT_EQ( txPower( 5 ), 0 ) << "a media lane no data path uses sends nothing";

   write( 0x10, 130, { 0x0f } );  // every transmitter disabled
   loop.runFor( 1.0 );
   EXPECT_EQ( read( 0x11, 133 ), 0x00 );
   for ( unsigned l = 0; l < 4; ++l ) {
      EXPECT_EQ( txPower( l ), 0 ) << l;
      EXPECT_EQ( bias( l ), 0 ) << l;
   }
   write( 0x10, 130, { 0x00 } );
   loop.runFor( 1.0 );
   EXPECT_EQ( txPower( 2 ), 10000 );
   EXPECT_EQ( bias( 2 ), 3000 );

   m->laneConditionIs( CmisModule::laneTxFaultByte, 0x02 );
   EXPECT_EQ( read( 0x11, 133 ), 0x0d ) << "a lane in Tx fault does not transmit";
   EXPECT_EQ( txPower( 1 ), 0 );
   m->laneConditionIs( CmisModule::laneTxFaultByte, 0 );

   write( 0, 26, { CmisModule::lowPwrRequestSw } );  // to low power
   loop.runFor( 2.0 );
   ASSERT_EQ( m->moduleState(), CmisModule::ModuleState::lowPwr );
   for ( unsigned l = 0; l < 4; ++l ) EXPECT_EQ( txPower( l ), 0 ) << l;
}

// The monitors latch their flags against the module's own thresholds: the
// temperature in lower byte 9 (bit 0 high alarm, 2 high warning), each
// lane's Tx power in 139-142; latched until read, raised again while the
// monitor stays beyond; a block of zero thresholds (Rx power) raises none,
// nor does a transmitter that is off.
TEST_F( SimCmisDataPath, MonitorsBeyondTheirThresholdsLatchTheirFlags ) {
   auto img = lightImage();
   put16( img.pageMutable( 0, 0x11 ), 154 + 2 * 1, 13000 );  // lane 1 above its high warning
   make( img );
   up();
   loop.runFor( 1.0 );
   EXPECT_EQ( read( 0, 9 ), 0x00 );
   m->temperatureIs( 100 );
   m->temperatureIs( 40 );
   EXPECT_EQ( read( 0, 9 ), 0x05 ) << "latched while it was hot";
   EXPECT_EQ( read( 0, 9 ), 0x00 ) << "cleared by the read";
   m->temperatureIs( 72 );
   EXPECT_EQ( read( 0, 9 ), 0x04 );
   EXPECT_EQ( read( 0, 9 ), 0x04 ) << "raised again while the monitor stays beyond";

   EXPECT_EQ( read( 0x11, 141 ), 0x02 ) << "Tx power high warning, lane 1";
   EXPECT_EQ( read( 0x11, 141 ), 0x02 );
   for ( std::uint8_t b : { 139, 140, 142, 149, 150, 151, 152 } ) EXPECT_EQ( read( 0x11, b ), 0x00 ) << int( b );
   write( 0x10, 130, { 0x02 } );
   loop.runFor( 1.0 );
   read( 0x11, 141 );
   EXPECT_EQ( read( 0x11, 141 ), 0x00 ) << "a transmitter that is off";
   EXPECT_EQ( read( 0x11, 140 ), 0x00 ) << "is not low either";
}

// The media lanes a module has are those its applications can reach (from
// the lanes page 01h's media lane assignment lets them start on, else from
// their host lanes' share) and those a data path drives; a lane it does not
// have reads no received light, and gets it back once a data path drives it.
TEST_F( SimCmisDataPath, ALaneTheModuleDoesNotHaveReceivesNoLight ) {
   struct Case {
      char const * what;
      std::vector< Descriptor > apps;
      std::vector< std::uint8_t > mediaAssignment;  // page 01h 176-
      std::uint8_t has;
   };
   std::vector< Descriptor > const zr = { { 0x11, 0x3e, 0x81, 0x01 }, { 0x0d, 0x3e, 0x21, 0x55 } };
   Case const cases[] = {
      { "host lanes' share of each application", standardApps, {}, 0x0f },
      { "eight media lanes", { { 0x11, 0x1c, 0x88, 0x01 } }, {}, 0xff },
      { "media lane assignment", zr, { 0x01, 0x01 }, 0x01 },
      { "no application advertised", {}, {}, 0xff },
   };
   auto const rx = [ & ]( unsigned lane ) {
      auto const b = read( 0x11, static_cast< std::uint8_t >( 186 + 2 * lane ), 2 );
      return b[ 0 ] << 8 | b[ 1 ];
   };
   // Every lane of the image holds 0.8 mW received.
   auto const run = [ & ]( Case const & c ) {
      auto img = dpImage( 0x50, c.apps );
      for ( std::size_t i = 0; i < c.mediaAssignment.size(); ++i ) {
         img.pageMutable( 0, 0x01 )[ 176 - 128 + i ] = c.mediaAssignment[ i ];
      }
      for ( unsigned lane = 0; lane < 8; ++lane ) put16( img.pageMutable( 0, 0x11 ), 186 + 2 * lane, 8000 );
      make( img );
      up();
      loop.runFor( 2.0 );
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      run( c );
      EXPECT_EQ( m->dataPath().mediaLanes(), c.has );
      for ( unsigned lane = 0; lane < 8; ++lane ) EXPECT_EQ( rx( lane ), ( c.has >> lane & 1 ) ? 8000 : 0 ) << lane;
   }
   // The coherent module's muxponder application, as the simulation maps
   // its data paths, drives media lanes 0-3: the module has them while it runs.
   run( cases[ 2 ] );
   write( 0x10, 145, { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2c, 0x2c } );
   write( 0x10, 143, { 0xff } );
   loop.runFor( 2.0 );
   ASSERT_EQ( m->dataPath().mediaLanesInUse(), 0x0f );
   EXPECT_EQ( m->dataPath().mediaLanes(), 0x0f );
   for ( unsigned lane = 0; lane < 8; ++lane ) EXPECT_EQ( rx( lane ), lane < 4 ? 8000 : 0 ) << lane;
}
