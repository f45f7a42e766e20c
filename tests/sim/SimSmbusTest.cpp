#include "sim/PagedModule.h"
#include "sim/SlotAccess.h"
#include "sim/SmbusAccelerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Hardware::SmbusSpeed;
using Hardware::UbokRequest;
using Hardware::ubokAddr;

Sim::ModuleImage image() {
   Sim::ModuleImage img( "m" );
   img.lowerMutable()[ 0 ] = 0x11;
   for ( unsigned i = 0; i < 128; ++i ) {
      img.pageMutable( 0, 0 )[ i ] = static_cast< std::uint8_t >( i );
      img.pageMutable( 0, 3 )[ i ] = static_cast< std::uint8_t >( 0x80 | i );
   }
   return img;
}

// Records when a request completes, and how.
struct Done : Vyr::NotifieeConst {
   explicit Done( Vyr::Ptr< UbokRequest > const & r, std::function< void() > then = {} )
         : req( r ), then( std::move( then ) ) {
      notifierIs( r.ptr() );
   }
   void onAttribute( std::string_view, std::string const & ) override {
      if ( req->state() != UbokRequest::completed ) return;
      at = Vyr::System::currentTime();
      ++count;
      if ( then ) then();
   }
   bool ok() const { return req->status() == UbokRequest::statusSuccess; }
   Vyr::Ptr< UbokRequest > req;
   std::function< void() > then;
   Vyr::Seconds at = -1;
   int count = 0;
};

class SimSmbus : public testing::Test {
 public:
   Vyr::EventLoop loop;
   Vyr::Ptr< Sim::SmbusAccelerator > bus = Vyr::make< Sim::SmbusAccelerator >( "smbus0" );
   Vyr::Ptr< Sim::SlotAccess > a = Vyr::make< Sim::SlotAccess >( "Ethernet1", bus );
   Vyr::Ptr< Sim::SlotAccess > b = Vyr::make< Sim::SlotAccess >( "Ethernet2", bus );
   Vyr::Ptr< Sim::PagedModule > ma = Vyr::make< Sim::PagedModule >( image(), Sim::PagedModule::Map::paged );
   Vyr::Ptr< Sim::PagedModule > mb = Vyr::make< Sim::PagedModule >( image(), Sim::PagedModule::Map::paged );

   void SetUp() override {
      a->moduleIs( ma );
      b->moduleIs( mb );
   }
   // Select page 03h, then read 16 bytes of it.
   Vyr::Ptr< UbokRequest > pageRead( Sim::SlotAccess & s ) {
      auto r = s.newRequest();
      r->makeWriteOp( ubokAddr( 0x50, 127 ), std::uint8_t( 3 ) );
      r->makeReadOp( ubokAddr( 0x50, 128 ), 16 );
      r->writeDelayIs( 0.001 );
      return r;
   }
   Vyr::Ptr< UbokRequest > read( Sim::SlotAccess & s, std::uint32_t off, std::uint32_t len,
                                 std::uint32_t dev = 0x50 ) {
      auto r = s.newRequest();
      r->makeReadOp( ubokAddr( dev, off ), len );
      return r;
   }
};

// write of 1 byte: 1 + 9 + 9 + 9 + 1 = 29 bits; read of 16: 30 + 144 = 174
// bits; plus the 1 ms write delay.
TEST_F( SimSmbus, BusTimeAtEachSpeed ) {
   struct Case {
      SmbusSpeed speed;
      Vyr::Seconds expect;
   };
   Case const cases[] = {
      { SmbusSpeed::speed100kHz, 203 / 100e3 + 0.001 },
      { SmbusSpeed::speed400kHz, 203 / 400e3 + 0.001 },
      { SmbusSpeed::speed1MHz, 203 / 1e6 + 0.001 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( toString( c.speed ) );
      a->requestedSpeedIs( c.speed );
      auto r = pageRead( *a );
      EXPECT_NEAR( Sim::SmbusAccelerator::busTime( *r, c.speed ), c.expect, 1e-12 );
      Vyr::Seconds const start = loop.now();
      Done d( r );
      r->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      ASSERT_EQ( d.count, 1 );
      EXPECT_TRUE( d.ok() );
      EXPECT_NEAR( d.at - start, c.expect, 1e-12 );
      ASSERT_EQ( r->result( 1 ).size(), 16u );
      EXPECT_EQ( r->result( 1 )[ 5 ], 0x85 );
   }
}

// A read goes over the bus in accesses of its access size, each a
// transaction of its own: the same bytes, and the time and the log say how.
TEST_F( SimSmbus, AReadTakesOneTransactionPerAccess ) {
   struct Case {
      std::uint32_t len, accessSize, transactions;
   } const cases[] = {
      { 128, 128, 1 }, { 128, 1, 128 }, { 128, 8, 16 }, { 10, 4, 3 }, { 1, 1, 1 }, { 16, 0, 1 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( fmt::format( "{} bytes in accesses of {}", c.len, c.accessSize ) );
      bus->clearLog();
      auto r = a->newRequest();
      r->makeReadOp( ubokAddr( 0x50, 128 ), c.len, c.accessSize );
      Vyr::Seconds const expect = ( 30 * c.transactions + 9 * c.len ) / 100e3;
      EXPECT_NEAR( Sim::SmbusAccelerator::busTime( *r, SmbusSpeed::speed100kHz ), expect, 1e-12 );
      Vyr::Seconds const start = loop.now();
      Done d( r );
      r->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      ASSERT_TRUE( d.ok() );
      EXPECT_NEAR( d.at - start, expect, 1e-12 );
      ASSERT_EQ( r->result( 0 ).size(), c.len );
      for ( std::uint32_t i = 0; i < c.len; ++i ) EXPECT_EQ( r->result( 0 )[ i ], i );
      ASSERT_EQ( bus->log().size(), 1u );
      auto const & e = bus->log().front();
      std::uint32_t const access = c.accessSize ? std::min( c.accessSize, c.len ) : c.len;
      EXPECT_EQ( e.accessSize, access );
      EXPECT_NE( Sim::SmbusAccelerator::logLine( e ).find( fmt::format( "read len={} access={} [", c.len, access ) ),
                 std::string::npos )
         << Sim::SmbusAccelerator::logLine( e );
   }
}

// A write too: in accesses of its access size, each a transaction of its
// own (start, address, offset, its bytes, stop: 20 bits and 9 a byte); the
// log shows the bytes and how they went.
TEST_F( SimSmbus, AWriteTakesOneTransactionPerAccess ) {
   struct Case {
      std::uint32_t len, accessSize, transactions;
   } const cases[] = {
      { 8, 8, 1 }, { 8, 1, 8 }, { 8, 4, 2 }, { 10, 4, 3 }, { 1, 1, 1 }, { 16, 0, 1 }, { 4, 32, 1 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( fmt::format( "{} bytes in accesses of {}", c.len, c.accessSize ) );
      bus->clearLog();
      Pelin::Bytes bytes;
      for ( std::uint32_t i = 0; i < c.len; ++i ) bytes.push_back( static_cast< std::uint8_t >( 0xa0 + i ) );
      auto r = a->newRequest();
      r->makeWriteOp( ubokAddr( 0x50, 100 ), bytes, c.accessSize );
      Vyr::Seconds const expect = ( 20 * c.transactions + 9 * c.len ) / 100e3;
      EXPECT_NEAR( Sim::SmbusAccelerator::busTime( *r, SmbusSpeed::speed100kHz ), expect, 1e-12 );
      Vyr::Seconds const start = loop.now();
      Done d( r );
      r->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      ASSERT_TRUE( d.ok() );
      EXPECT_NEAR( d.at - start, expect, 1e-12 );
      ASSERT_EQ( bus->log().size(), 1u );
      auto const & e = bus->log().front();
      EXPECT_TRUE( e.write );
      EXPECT_EQ( e.data, bytes );
      std::uint32_t const access = c.accessSize ? std::min( c.accessSize, c.len ) : c.len;
      EXPECT_EQ( e.accessSize, access );
      EXPECT_NE( Sim::SmbusAccelerator::logLine( e ).find( fmt::format( "write len={} access={} [", c.len, access ) ),
                 std::string::npos )
         << Sim::SmbusAccelerator::logLine( e );
   }
   // A block write of one transaction, as before.
   auto r = a->newRequest();
   r->makeWriteOp( ubokAddr( 0x50, 100 ), Pelin::Bytes( 8, 0 ) );
   EXPECT_NEAR( Sim::SmbusAccelerator::busTime( *r, SmbusSpeed::speed100kHz ), ( 20 + 9 * 8 ) / 100e3, 1e-12 );
}

TEST_F( SimSmbus, CompletionIsNeverInline ) {
   auto empty = a->newRequest();
   auto r = read( *a, 0, 1 );
   Done de( empty ), dr( r );
   empty->stateIs( UbokRequest::started );
   r->stateIs( UbokRequest::started );
   EXPECT_EQ( empty->state(), UbokRequest::started );
   EXPECT_EQ( r->state(), UbokRequest::started );
   loop.runPending();
   EXPECT_EQ( de.count, 1 );  // nothing to move: done at once, but from the loop
   EXPECT_EQ( dr.count, 0 );
   loop.runFor( 1.0 );
   EXPECT_EQ( dr.count, 1 );
   EXPECT_EQ( r->resultByte( 0 ), 0x11 );
}

// Slots on one accelerator wait for each other, in arrival order, even when a
// completion submits again at once; a slot on another accelerator does not.
TEST_F( SimSmbus, SharedBusServesOneRequestAtATime ) {
   auto other = Vyr::make< Sim::SlotAccess >( "Ethernet3", Vyr::make< Sim::SmbusAccelerator >( "smbus1" ) );
   other->moduleIs( Vyr::make< Sim::PagedModule >( image() ) );
   Vyr::Seconds const t128 = ( 30 + 9 * 128 ) / 100e3;
   auto r1 = read( *a, 0, 128 );
   auto r2 = read( *b, 0, 128 );
   auto r3 = read( *other, 0, 128 );
   auto again = read( *a, 128, 128 );
   Done d2( r2 ), d3( r3 ), dAgain( again );
   Done d1( r1, [ & ] { again->stateIs( UbokRequest::started ); } );
   r1->stateIs( UbokRequest::started );
   r2->stateIs( UbokRequest::started );
   r3->stateIs( UbokRequest::started );
   EXPECT_EQ( bus->pending(), 2u );
   loop.runFor( 1.0 );
   EXPECT_NEAR( d1.at, t128, 1e-12 );
   EXPECT_NEAR( d2.at, 2 * t128, 1e-12 );
   EXPECT_NEAR( dAgain.at, 3 * t128, 1e-12 );
   EXPECT_NEAR( d3.at, t128, 1e-12 );
   EXPECT_EQ( bus->transactions(), 3u );
   EXPECT_EQ( bus->bytes(), 3u * 128 );
   EXPECT_NEAR( bus->busyTime(), 3 * t128, 1e-12 );
}

TEST_F( SimSmbus, FaultsFailTheRequestAtTheFailingOp ) {
   struct Case {
      char const * what;
      std::function< void( SimSmbus & ) > setup;
      std::size_t failedOp;
   };
   std::vector< Case > const cases = {
      { "bus failNext", []( SimSmbus & t ) { t.bus->failNext( 1 ); }, 0 },
      { "bus stops answering", []( SimSmbus & t ) { t.bus->stopAnswering( true ); }, 0 },
      { "slot failNext", []( SimSmbus & t ) { t.a->failNext( 1 ); }, 0 },
      { "slot stops answering", []( SimSmbus & t ) { t.a->stopAnswering( true ); }, 0 },
      { "empty cage", []( SimSmbus & t ) { t.a->moduleIs( nullptr ); }, 0 },
      { "module in reset", []( SimSmbus & t ) { t.ma->resetIs( true ); }, 0 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      c.setup( *this );
      auto r = pageRead( *a );
      Done d( r );
      r->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      ASSERT_EQ( d.count, 1 );
      EXPECT_FALSE( d.ok() );
      EXPECT_EQ( r->failedOp(), c.failedOp );
      EXPECT_EQ( ma->selected( 0x50 ).page, 0 );  // nothing reached the module
      // Undo, and the same request goes through.
      bus->stopAnswering( false );
      a->stopAnswering( false );
      a->moduleIs( ma );
      ma->resetIs( false );
      r->clear();
      r = pageRead( *a );
      Done d2( r );
      r->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      EXPECT_TRUE( d2.ok() );
      ma->write( 0x50, 127, std::array< std::uint8_t, 1 >{ 0 }.data(), 1 );
   }

   // Faults that hit a later op: the module does not answer on A2h, and an
   // offset beyond the two-wire address space.
   auto r = a->newRequest();
   r->makeReadOp( ubokAddr( 0x50, 0 ), 1 );
   r->makeReadOp( ubokAddr( 0x51, 0 ), 1 );
   auto r2 = a->newRequest();
   r2->makeReadOp( ubokAddr( 0x50, 0 ), 1 );
   r2->makeReadOp( ubokAddr( 0x50, 1 ), 1 );
   r2->makeReadOp( ubokAddr( 0x50, 0x100 ), 1 );
   Done d( r ), d2( r2 );
   r->stateIs( UbokRequest::started );
   r2->stateIs( UbokRequest::started );
   loop.runFor( 1.0 );
   EXPECT_FALSE( d.ok() );
   EXPECT_EQ( r->failedOp(), 1u );
   EXPECT_EQ( r->resultByte( 0 ), 0x11 );
   EXPECT_FALSE( d2.ok() );
   EXPECT_EQ( r2->failedOp(), 2u );
}

TEST_F( SimSmbus, FailNextCountsTransactionsOfItsOwnSlot ) {
   a->failNext( 2 );
   std::vector< bool > okA, okB;
   for ( int i = 0; i < 3; ++i ) {
      auto ra = read( *a, 0, 1 ), rb = read( *b, 0, 1 );
      ra->stateIs( UbokRequest::started );
      rb->stateIs( UbokRequest::started );
      loop.runFor( 1.0 );
      okA.push_back( ra->status() == UbokRequest::statusSuccess );
      okB.push_back( rb->status() == UbokRequest::statusSuccess );
   }
   EXPECT_EQ( okA, ( std::vector< bool >{ false, false, true } ) );
   EXPECT_EQ( okB, ( std::vector< bool >{ true, true, true } ) );
   EXPECT_EQ( bus->failures(), 2u );
}

TEST_F( SimSmbus, ModuleRemovedMidTransactionFailsTheRest ) {
   // Op 0 (the page select write) ends at 29 bits = 290 us; the module goes
   // away at 300 us, and even a new module in its place does not answer for
   // the transaction that began with the old one. A module that stops
   // answering then nacks the rest of the transaction as well.
   enum class Fault { removed, replaced, stopsAnswering };
   for ( Fault f : { Fault::removed, Fault::replaced, Fault::stopsAnswering } ) {
      SCOPED_TRACE( f == Fault::removed ? "removed" : f == Fault::replaced ? "replaced" : "stops answering" );
      auto r = pageRead( *a );
      r->writeDelayIs( 0 );
      Done d( r );
      Vyr::Seconds const t0 = loop.now();
      r->stateIs( UbokRequest::started );
      loop.schedule( t0 + 300e-6, [ & ] {
         if ( f == Fault::stopsAnswering ) a->stopAnswering( true );
         else a->moduleIs( f == Fault::replaced ? Vyr::Ptr< Sim::Module >( mb ) : nullptr );
      } );
      loop.runFor( 1.0 );
      ASSERT_EQ( d.count, 1 );
      EXPECT_FALSE( d.ok() );
      EXPECT_EQ( r->failedOp(), 1u );
      EXPECT_NEAR( d.at - t0, 203 / 100e3, 1e-12 );
      EXPECT_EQ( ma->selected( 0x50 ).page, 3 );  // op 0 happened
      EXPECT_EQ( mb->selected( 0x50 ).page, 0 );
      EXPECT_FALSE( bus->log().back().ok ) << "logged as nacked";
      a->stopAnswering( false );
      a->moduleIs( ma );
      ma->write( 0x50, 127, std::array< std::uint8_t, 1 >{ 0 }.data(), 1 );
   }
}

TEST_F( SimSmbus, WithdrawnRequestsNeverComplete ) {
   Vyr::Seconds const t1 = ( 30 + 9 ) / 100e3;
   auto r1 = read( *a, 0, 1 ), r2 = read( *a, 1, 1 ), r3 = read( *b, 2, 1 );
   Done d1( r1 ), d2( r2 ), d3( r3 );
   r1->stateIs( UbokRequest::started );
   r2->stateIs( UbokRequest::started );
   r3->stateIs( UbokRequest::started );
   loop.runFor( t1 / 2 );
   a->withdraw( r1.ptr() );  // on the bus: the next one starts now
   a->withdraw( r2.ptr() );  // queued
   loop.runFor( 1.0 );
   EXPECT_EQ( d1.count, 0 );
   EXPECT_EQ( d2.count, 0 );
   EXPECT_NEAR( d3.at, t1 / 2 + t1, 1e-12 );

   // A slot that goes away takes its requests with it.
   auto gone = Vyr::make< Sim::SlotAccess >( "Ethernet9", bus );
   gone->moduleIs( ma );
   auto r4 = read( *gone, 0, 1 ), r5 = read( *b, 0, 1 );
   Done d4( r4 ), d5( r5 );
   r4->stateIs( UbokRequest::started );
   r5->stateIs( UbokRequest::started );
   gone = nullptr;
   loop.runFor( 1.0 );
   EXPECT_EQ( d4.count, 0 );
   EXPECT_EQ( d5.count, 1 );
   EXPECT_EQ( bus->pending(), 0u );
}

TEST_F( SimSmbus, TransactionLog ) {
   std::FILE * f = std::tmpfile();
   ASSERT_TRUE( f );
   bus->logFileIs( f );
   auto r = pageRead( *b );
   r->stateIs( UbokRequest::started );
   auto bad = read( *a, 0, 2, 0x51 );
   bad->stateIs( UbokRequest::started );
   loop.runFor( 1.0 );
   bus->logFileIs( nullptr );

   auto const & log = bus->log();
   ASSERT_EQ( log.size(), 3u );
   EXPECT_EQ( log[ 0 ].slot, "Ethernet2" );
   EXPECT_TRUE( log[ 0 ].write );
   EXPECT_EQ( log[ 0 ].offset, 127u );
   EXPECT_EQ( log[ 0 ].data, ( Pelin::Bytes{ 3 } ) );
   EXPECT_FALSE( log[ 1 ].write );
   EXPECT_EQ( log[ 1 ].device, 0x50 );
   EXPECT_EQ( log[ 1 ].data.size(), 16u );
   EXPECT_NEAR( log[ 1 ].time, 203 / 100e3 + 0.001, 1e-12 );
   EXPECT_FALSE( log[ 2 ].ok );

   std::rewind( f );
   char buf[ 256 ];
   std::vector< std::string > lines;
   while ( std::fgets( buf, sizeof buf, f ) ) lines.push_back( buf );
   std::fclose( f );
   ASSERT_EQ( lines.size(), 3u );
   EXPECT_EQ( lines[ 0 ], "0.000290 Ethernet2 dev=0x50 off=0x7f write len=1 access=1 [03] ack\n" );
   EXPECT_EQ( lines[ 2 ].substr( lines[ 2 ].find( ' ' ) ),
              " Ethernet1 dev=0x51 off=0x00 read len=2 access=2 [] nack\n" );

   bus->logLimitIs( 1 );
   read( *a, 0, 1 )->stateIs( UbokRequest::started );
   loop.runFor( 1.0 );
   EXPECT_EQ( bus->log().size(), 1u );
}
// A request refilled for every poll reuses what the last filling left behind.
// Each filling in turn (more operations, fewer, another kind in a place, other
// buffers, a sink of the other form) is what the bus sees and what its own
// sinks get; a buffer the new filling does not name is let go by the time
// the request starts.
TEST_F( SimSmbus, ARefilledRequestServesItsNewFillingOnly ) {
   struct Target : Vyr::PtrInterface {
      explicit Target( bool * gone ) : gone( gone ) {}
      ~Target() override { *gone = true; }
      bool * gone;
      Pelin::Bytes got;
      int calls = 0;
   };
   auto const copy = []( void * t, Pelin::Bytes const & bytes ) {
      auto * const target = static_cast< Target * >( t );
      target->got = bytes;
      ++target->calls;
   };
   bool gone[ 3 ] = {};
   Vyr::Ptr< Target > targets[ 3 ];
   for ( int i = 0; i < 3; ++i ) targets[ i ] = Vyr::make< Target >( &gone[ i ] );
   // A read of page 03h (after its select) or of lower memory, into a
   // target through the plain function or a general sink (target -1: a read
   // nobody takes).
   struct Read {
      std::uint32_t off, len;
      int target;
      bool general = false;
   };
   struct Case {
      char const * what;
      bool pageSelect;
      std::vector< Read > reads;
      // Buffers the test lets go of before the start: the request alone
      // decides whether they live.
      std::vector< int > drop = {};
   };
   std::vector< Case > const cases = {
      { "first filling", false, { { 0, 4, 0 }, { 8, 2, 1 }, { 16, 1, 2 } } },
      { "fewer sinks than reads", false, { { 4, 3, 1 }, { 5, 1, -1 }, { 6, 1, -1 } } },
      { "more reads, a write in a read's place", true, { { 130, 2, 0 }, { 140, 5, 2 }, { 150, 1, 1 } } },
      { "general sinks where plain ones were", false, { { 1, 2, 0, true }, { 3, 1, 1, true } } },
      { "a plain sink again, buffers 0 and 1 no longer named", false, { { 20, 2, 2 } }, { 0, 1 } },
   };
   auto r = a->newRequest();
   Done d( r );
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      for ( auto & t : targets ) {
         if ( t ) t->calls = 0;
      }
      r->clear();
      if ( c.pageSelect ) r->makeWriteOp( ubokAddr( 0x50, 127 ), std::uint8_t( 3 ) );
      for ( auto const & rd : c.reads ) {
         if ( rd.target < 0 ) {
            r->makeReadOp( ubokAddr( 0x50, rd.off ), rd.len );
            continue;
         }
         Target * const t = targets[ rd.target ].ptr();
         if ( rd.general ) {
            std::size_t const op = r->makeReadOp( ubokAddr( 0x50, rd.off ), rd.len );
            r->readSinkIs( op, [ t ]( Pelin::Bytes const & bytes ) {
               t->got = bytes;
               ++t->calls;
            }, targets[ rd.target ] );
         } else {
            r->makeReadOp( ubokAddr( 0x50, rd.off ), rd.len, rd.len, copy, t, targets[ rd.target ] );
         }
      }
      std::size_t const first = c.pageSelect ? 1 : 0;
      ASSERT_EQ( r->ops().size(), first + c.reads.size() );
      if ( c.pageSelect ) {
         EXPECT_EQ( r->op( 0 ).kind, Hardware::UbokOp::Kind::write );
         EXPECT_EQ( r->op( 0 ).data, ( Pelin::Bytes{ 3 } ) );
      }
      for ( std::size_t i = 0; i < c.reads.size(); ++i ) {
         auto const & op = r->op( first + i );
         EXPECT_EQ( op.kind, Hardware::UbokOp::Kind::read );
         EXPECT_EQ( op.addr, ubokAddr( 0x50, c.reads[ i ].off ) );
         EXPECT_EQ( op.len, c.reads[ i ].len );
         EXPECT_TRUE( op.data.empty() );
      }
      for ( int t : c.drop ) targets[ t ] = nullptr;
      r->stateIs( UbokRequest::started );
      for ( int t : c.drop ) EXPECT_TRUE( gone[ t ] ) << "buffer " << t;
      loop.runFor( 1.0 );
      ASSERT_TRUE( d.ok() );
      for ( int t = 0; t < 3; ++t ) {
         if ( !targets[ t ] ) continue;
         Pelin::Bytes want;
         int calls = 0;
         for ( auto const & rd : c.reads ) {
            if ( rd.target != t ) continue;
            ++calls;
            want.clear();
            for ( std::uint32_t i = 0; i < rd.len; ++i ) {
               std::uint32_t const at = rd.off + i;
               // Lower byte 0 is 0x11, the rest of this image's lower
               // memory 0; page 03h holds 0x80 | offset.
               want.push_back( at >= 128 ? static_cast< std::uint8_t >( 0x80 | ( at - 128 ) ) : at == 0 ? 0x11 : 0 );
            }
         }
         EXPECT_EQ( targets[ t ]->calls, calls ) << "buffer " << t;
         if ( calls ) {
            EXPECT_EQ( targets[ t ]->got, want ) << "buffer " << t;
         }
      }
   }
   EXPECT_FALSE( gone[ 2 ] );
}


TEST( SimSmbusLifetime, NothingLeaksWhenOwnersGoAwayWithWorkPending ) {
   Vyr::EventLoop loop;
   auto const before = Vyr::liveObjectCount();
   {
      auto bus = Vyr::make< Sim::SmbusAccelerator >();
      auto s = Vyr::make< Sim::SlotAccess >( "Ethernet1", bus );
      s->moduleIs( Vyr::make< Sim::PagedModule >( image() ) );
      for ( int i = 0; i < 3; ++i ) {
         auto r = s->newRequest();
         r->makeReadOp( ubokAddr( 0x50, 0 ), 4 );
         r->stateIs( UbokRequest::started );
      }
      loop.runFor( 0.0002 );
   }
   EXPECT_EQ( Vyr::liveObjectCount(), before );
   loop.runFor( 1.0 );  // the accelerator's timer went with it
}

} // namespace
