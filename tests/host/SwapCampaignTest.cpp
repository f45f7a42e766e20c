// A seeded random campaign over a switch of CMIS cages: modules inserted,
// removed and swapped (slowly, fast enough that the cage never reads empty,
// and while the agent restarts), bus failures, modules that stop answering
// and hitless restarts, all as timed events of the switch. Each seed is one
// scenario. The host runs to the end (the agent never stops), and once a
// slot has been left alone long enough, with its module answering:
// - a slot whose module was removed publishes nothing of it;
// - a module is published usable only when the cage holds a CMIS module with
//   good checksums, and then with that module's part number;
// - no other module's part number is published for the module in the cage
//   (unless it went in while the agent restarted and could not be read);
// - a slot that never saw a fault holds a good CMIS module published usable.
// Time is virtual and the generator is seeded, so a failing seed replays
// exactly (CampaignSeeds.h says how); its events are printed with the failure.
#include "tests/host/CampaignScenario.h"
#include "tests/host/CampaignSeeds.h"
#include "host/HostFixture.h"
#include "host/ImageFiles.h"

#include "sim/SlotAccess.h"

#include <cstdint>
#include <random>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Action = VantrelHost::EventDesc::Action;

// A module the campaign can put in a cage, and what is true of it.
struct Module {
   std::string name;
   std::string path;
   bool cmis = false;
   bool checksumOk = true;
   std::string partNumber;  // CMIS modules: as the memory holds it, unpadded
};

std::vector< Module > const & modules() {
   static std::vector< Module > const pool = [] {
      std::vector< Module > m;
      auto cmis = [ & ]( std::string name, std::string path ) {
         Module x{ std::move( name ), path, true, true, {} };
         x.partNumber = withoutPadding( loadImage( path ).text( 148, 16 ) );
         m.push_back( x );
      };
      // Lane layouts of 4, 8, 8 and 1 media lanes, and the two real captures.
      cmis( "400g-dr4", exampleImage( "qsfpdd-400g-dr4.hex" ) );
      cmis( "800g-2xdr4", exampleImage( "osfp-800g-2xdr4.hex" ) );
      cmis( "400g-cr8", exampleImage( "qsfpdd-400g-cr8-2m.hex" ) );
      cmis( "400zr", exampleImage( "400zr-coherent.hex" ) );
      cmis( "sff-53", moduleImage( "53-amphenol-ndyyyf-0001.hex" ) );
      cmis( "sff-54", moduleImage( "54-innolight-t-dp4cnh-n00.hex" ) );
      // A CMIS module of its own part number whose page 00h checksum is bad.
      Sim::ModuleImage bad = loadImage( exampleImage( "qsfpdd-400g-dr4.hex" ) );
      auto & p0 = bad.pageMutable( 0, 0 );
      std::string const pn = "BADSUM-400G-DR4 ";
      for ( unsigned i = 0; i < 16; ++i ) p0[ 148 - 128 + i ] = static_cast< std::uint8_t >( pn[ i ] );
      fixChecksum( p0, 128, 222 );
      p0[ 222 - 128 ] ^= 0x5A;
      m.push_back( { "badsum", writeImage( bad, "campaign-badsum.hex" ), true, false, withoutPadding( pn ) } );
      // Not CMIS: an SFP, a QSFP+ and a QSFP28, and two with a bad identifier.
      for ( char const * f : { "00-finisar-corp-ftrj8519p1bnl.hex", "06-amphenol-603020003.hex",
                               "21-finisar-corp-fcbn425qb1c03.hex", "05-oem-qsfp-40g-sr4.hex",
                               "13-cisco-fcbn410qe2c10-c1.hex" } ) {
         m.push_back( { std::string( "sff-" ) + std::string( f, 2 ), moduleImage( f ), false, true, {} } );
      }
      return m;
   }();
   return pool;
}

class Scenario : public CampaignScenario {
 public:
   explicit Scenario( unsigned seed ) : CampaignScenario( seed ) { build(); }

   // The step that put the module in a cage at time t there (-1: it was
   // there from the start, or the cage is empty).
   int insertStep( std::size_t slot, double t ) const {
      int at = -1;
      for ( std::size_t i = 0; i < steps_.size() && steps_[ i ].at <= t; ++i ) {
         auto const & e = steps_[ i ].event;
         if ( e.slot != sw_.slots[ slot ].name ) continue;
         if ( e.action == Action::insert ) at = static_cast< int >( i );
         if ( e.action == Action::remove ) at = -1;
      }
      return at;
   }
   // Whether a step inserts a module while the agent restarts: the agent
   // that comes up can only learn of the swap from the module itself.
   bool acrossRestart( int step ) const {
      if ( step < 0 ) return false;
      for ( int i = step - 1; i >= 0 && steps_[ i ].at == steps_[ step ].at; --i ) {
         if ( steps_[ i ].event.action == Action::restartAgent ) return true;
      }
      return false;
   }
   // Whether the slot ever had a bus failure or a stopped module.
   bool faulted( std::size_t slot ) const { return faulted_[ slot ]; }

   std::string describe() const {
      std::string out = "slots:";
      for ( std::size_t i = 0; i < sw_.slots.size(); ++i ) {
         auto const & s = sw_.slots[ i ];
         out += fmt::format( " {}({},{} intf,accel {},{})", s.name, VantrelHost::slotKindName( s.kind ),
                             s.interfaces, s.accel,
                             initial_[ i ] < 0 ? "empty" : modules()[ initial_[ i ] ].name );
      }
      out += "\n";
      out += describeSteps( []( int m ) { return modules()[ m ].name; } );
      return out;
   }

 private:
   int anyModule() { return static_cast< int >( pick( static_cast< unsigned >( modules().size() ) ) ); }
   int otherModule( int than ) {
      int m = anyModule();
      while ( m == than ) m = anyModule();
      return m;
   }

   void add( double at, Action a, std::size_t slot, int module = -1, unsigned count = 0 ) {
      CampaignScenario::add( at, a, slot, module, count, module >= 0 ? modules()[ module ].path : std::string() );
   }

   void build() {
      std::size_t const n = 8 + pick( 9 );
      for ( std::size_t i = 0; i < n; ++i ) {
         VantrelHost::SlotDesc s;
         s.name = "Ethernet" + std::to_string( i + 1 );
         s.kind = chance( 50 ) ? K::osfp : K::qsfpDd;
         s.lanes = 8;
         s.maxPowerW = 25;
         s.interfaces = std::array< unsigned, 3 >{ 1, 2, 4 }[ pick( 3 ) ];
         // Pairs of slots share an accelerator, so a busy bus slows a neighbour.
         s.accel = chance( 50 ) ? static_cast< int >( i / 2 ) : -1;
         initial_.push_back( chance( 60 ) ? anyModule() : -1 );
         if ( initial_.back() >= 0 ) s.module = VantrelHost::ModuleDesc{ modules()[ initial_.back() ].path };
         sw_.slots.push_back( s );
      }
      faulted_.assign( n, false );
      std::vector< int > cage = initial_;
      std::vector< bool > stopped( n, false );
      // Events in [2, 80] s, in order, then a quiet time for every slot to settle.
      double t = 2;
      while ( t < 80 ) {
         t += 0.001 * ( 1 + pick( 3000 ) );
         std::size_t const slot = pick( static_cast< unsigned >( n ) );
         unsigned const what = pick( 100 );
         if ( what < 22 ) {  // insert into an empty cage, or remove
            if ( cage[ slot ] < 0 ) {
               cage[ slot ] = anyModule();
               add( t, Action::insert, slot, cage[ slot ] );
            } else {
               cage[ slot ] = -1;
               add( t, Action::remove, slot );
            }
         } else if ( what < 52 ) {  // a swap: often too fast for the cage to read empty
            static double const gaps[] = { 0, 0, 0.001, 0.005, 0.010, 0.010, 0.050, 0.5, 3 };
            double const gap = gaps[ pick( std::size( gaps ) ) ];
            int const next = otherModule( cage[ slot ] );
            if ( cage[ slot ] >= 0 && ( gap > 0 || chance( 50 ) ) ) add( t, Action::remove, slot );
            add( t + gap, Action::insert, slot, next );
            cage[ slot ] = next;
            t += gap;
         } else if ( what < 67 ) {  // bus failures
            faulted_[ slot ] = true;
            add( t, Action::failNext, slot, -1, 1 + pick( 8 ) );
         } else if ( what < 77 ) {  // the module stops answering, or answers again
            faulted_[ slot ] = true;
            if ( !stopped[ slot ] ) {
               add( t, Action::stopAnswering, slot );
               stopped[ slot ] = true;
            } else {
               add( t, Action::resumeAnswering, slot );
               stopped[ slot ] = false;
            }
         } else if ( what < 90 ) {  // a hitless restart, sometimes with a swap across it
            if ( chance( 40 ) ) {
               int const next = otherModule( cage[ slot ] );
               if ( cage[ slot ] >= 0 ) add( t, Action::remove, slot );
               add( t, Action::restartAgent, slot, -1, 2 );
               add( t, Action::insert, slot, next );
               cage[ slot ] = next;
            } else {
               add( t, Action::restartAgent, slot, -1, 2 );
            }
         } else {  // an insert straight over the module in the cage
            int const next = otherModule( cage[ slot ] );
            add( t, Action::insert, slot, next );
            cage[ slot ] = next;
         }
      }
      for ( std::size_t i = 0; i < n; ++i ) {
         if ( stopped[ i ] ) add( t + 0.5, Action::resumeAnswering, i );
      }
      finish( t + 0.5 + settle + 10 );
   }

 public:
   // Time a slot is left alone before its published status must tell the
   // truth: reset, the read, bus retries and the fault budget all fit.
   static constexpr double settle = 30;

 private:
   std::vector< bool > faulted_;
};

class SwapCampaign : public HostTest, public ::testing::WithParamInterface< unsigned > {};

TEST_P( SwapCampaign, PublishedStatusTellsTheTruthOfTheCage ) {
   Scenario const sc( GetParam() );
   SCOPED_TRACE( sc.describe() );
   start( sc.switchDesc() );
   auto const & slots = sc.switchDesc().slots;
   // Whether the bus of the slot failed or was stopped as each module went
   // in: recorded as it happens, right after the host's own event.
   std::vector< bool > faultAtInsert( sc.steps().size(), false );
   for ( std::size_t i = 0; i < sc.steps().size(); ++i ) {
      auto const & step = sc.steps()[ i ];
      if ( step.event.action != Action::insert ) continue;
      host().loop().schedule( step.at, [ this, &faultAtInsert, &step, i ] {
         auto const * a = host().slotAccess( step.event.slot );
         faultAtInsert[ i ] = a && ( !a->answering() || a->failNextCount() > 0 );
      } );
   }
   std::vector< std::string > violations;
   auto violation = [ & ]( double t, std::string const & slot, std::string const & what ) {
      if ( violations.size() < 12 ) violations.push_back( fmt::format( "{:.2f} {}: {}", t, slot, what ) );
   };
   for ( double t = 1; t <= sc.end(); t += 0.5 ) {
      host().runUntil( t );
      for ( std::size_t i = 0; i < slots.size(); ++i ) {
         auto const & name = slots[ i ].name;
         auto const s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( name ) );
         if ( !s ) {
            violation( t, name, "no status" );
            continue;
         }
         // Nobody can tell what a module that does not answer is.
         if ( t - sc.lastTouch( i, t ) < Scenario::settle || sc.stopped( i, t ) ) continue;
         int const m = sc.cage( i, t );
         bool const present = s->presence() == Xcvr::XcvrPresence::xcvrPresent;
         bool const usable = present && s->xcvrState().state == 1;
         auto const & v = s->vendorInfo();
         std::string const pn = withoutPadding( v.vendorPn );
         if ( m < 0 ) {
            if ( present ) violation( t, name, "empty cage published present" );
            if ( !( v == Xcvr::VendorInfo() ) ) {
               violation( t, name, fmt::format( "empty cage publishes vendor '{}' part '{}' serial '{}'",
                                                v.vendorName, v.vendorPn, v.vendorSn ) );
            }
            if ( !s->idEepromChecksumValidMap().empty() ) {
               violation( t, name, "empty cage publishes checksum flags" );
            }
            if ( s->cmisMediaType() != 0 || !s->mediaType().empty() ) {
               violation( t, name, "empty cage publishes media type " + s->mediaType() );
            }
            if ( !( s->capabilities() == Xcvr::Capabilities() ) ) {
               violation( t, name, "empty cage publishes capabilities" );
            }
            continue;
         }
         Module const & mod = modules()[ m ];
         // A QSFP or SFP module is run by a nested controller of its own
         // form factor and published from there (the adapter tests hold
         // what that publishes).
         if ( !mod.cmis && ( s->qsfpStatus() || s->sfpStatus() ) ) continue;
         if ( usable && !mod.cmis ) {
            violation( t, name, fmt::format( "{} (not CMIS) published usable as part '{}'", mod.name, pn ) );
         }
         if ( usable && !mod.checksumOk ) {
            violation( t, name, mod.name + " (bad checksum) published usable" );
         }
         if ( usable && mod.cmis && pn != mod.partNumber ) {
            violation( t, name, fmt::format( "{} published usable as part '{}'", mod.name, pn ) );
         }
         // Swapped while the agent restarted and unreadable then: the agent
         // that came up keeps what it was handed until the module answers,
         // and a module that never did may be judged faulty under it.
         int const inserted = sc.insertStep( i, t );
         bool const unknowable = sc.acrossRestart( inserted ) && faultAtInsert[ inserted ];
         if ( !pn.empty() && pn != mod.partNumber && !unknowable ) {
            violation( t, name, fmt::format( "{} publishes part '{}'", mod.name, pn ) );
         }
         if ( !sc.faulted( i ) && mod.cmis && mod.checksumOk && ( !usable || pn != mod.partNumber ) ) {
            violation( t, name, fmt::format( "{} not published usable: presence {} state {}/{} part '{}'",
                                             mod.name, static_cast< int >( s->presence() ),
                                             s->xcvrState().state, s->xcvrState().reason, pn ) );
         }
      }
   }
   std::string all;
   for ( auto const & v : violations ) all += v + "\n";
   EXPECT_TRUE( violations.empty() ) << all;
   // Torn down inside the test: the agent's last callbacks still count.
   host_.reset();
}

INSTANTIATE_TEST_SUITE_P( Seeds, SwapCampaign, ::testing::ValuesIn( campaignSeeds( 48 ) ), seedName );

} // namespace
} // namespace VantrelTest
