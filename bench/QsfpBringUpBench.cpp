// QSFP figures: the agent's own CPU time per module from its insertion until
// the controller is in service (reset, warm-ups, readiness read, control
// writes, ID EEPROM, thresholds, port enable), and per status poll in
// operation, with the simulator's and the host's CPU time beside it; the
// bus transactions and data bytes per poll against the read plan (bytes
// 2-14 every poll; bytes 22-57 once they are 6 s old, with the 2 s period
// every third poll, each with the read-back of the tuning in the module: on
// a QSFP28 optical module byte 127 <- 3, bytes 234-239 of page 03h and byte
// 127 <- 0, elsewhere byte 127 <- 0 alone; a line-system amplifier adds byte
// 127 <- 0 and byte 230 to every poll). The event loop charges every event to the side it runs
// as, so the timed figure (manual time) is the agent's alone.
#include "bench/BringUpBench.h"
#include "Xcvr/Sff8436.h"
#include "Xcvr/Sff8436Control.h"

namespace {

using K = VantrelHost::SlotKind;
using namespace BringUpBench;

struct ModuleKind {
   char const * label;
   char const * image;  // under examples/modules
};

ModuleKind const kinds[] = {
   { "100G SR4 QSFP28, page 03h", "qsfp28-100g-sr4.hex" },
   { "100G LR4 class 6 QSFP28", "qsfp28-100g-lr4-class6.hex" },
   { "real 40G copper, flat memory", "sff-db/06-amphenol-603020003.hex" },
   { "real 100G SR4 capture", "sff-db/45-innolight-tr-vc13t-n00.hex" },
   { "line-system amplifier", "qsfp28-line-system-amplifier.hex" },
};

VantrelHost::SwitchDesc oneSlot() {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc s;
   s.name = "Ethernet1";
   s.kind = K::qsfp;
   s.lanes = 4;
   s.maxPowerW = 5;
   sw.slots.push_back( s );
   return sw;
}

// The read plan of one poll, in data bytes on the bus (reads and writes).
double planBytesPerPoll( ModuleKind const & k ) {
   auto sw = oneSlot();
   sw.slots[ 0 ].module = VantrelHost::ModuleDesc{ imagePath( k.image ) };
   VantrelHost::Host h( sw );
   std::string err;
   if ( !h.start( &err ) ) return 0;
   h.runFor( 20 );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   if ( !st ) return 0;
   auto const & id = st->sff8436IdEepromContents();
   // Three tuning controls of two bytes each between the page selects.
   double const tuningReadBack = id.identifier() == 0x11 && Xcvr::isOpticalModule( id ) ? 1 + 3 * 2 + 1 : 1;
   double const lineSystem = st->mediaTypeCode() == Xcvr::qsfpMediaTypeLineSystem ? 1 + 1 : 0;
   return 13.0 + lineSystem + ( 36.0 + tuningReadBack ) / 3.0;
}

// Insertion to operating: a host of its own per module, accounted from just
// before the insertion until the module is first in service (checked every
// 50 ms).
void BM_QsfpBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   state.SetLabel( k.label );
   Figures sum;
   std::uint64_t runs = 0;
   accountingStarts();
   for ( auto _ : state ) {
      VantrelHost::Host h( oneSlot() );
      if ( !started( h, 1, state ) ) break;
      Figures d;
      if ( !insertAndRun( h, "Ethernet1", imagePath( k.image ), 30,
                          []( VantrelHost::Host const & x ) { return inService( x ); }, d, state ) ) {
         break;
      }
      if ( !inService( h ) ) {
         state.SkipWithError( "module not in service after 30 s" );
         break;
      }
      state.SetIterationTime( d.cpu * agentShare() );
      sum += d;
      ++runs;
   }
   if ( runs ) report( state, sum, static_cast< double >( runs ) );
}
BENCHMARK( BM_QsfpBringUp )
   ->DenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1 )
   ->UseManualTime()
   ->Iterations( 3000 )
   ->Unit( benchmark::kMicrosecond );

// Per poll in operation: one host, the module in service; every iteration is
// 60 polls (120 s at the 2 s period), 20 of them with the monitors. A module
// the controller does not poll (flat memory without monitors: the real 40G
// copper cable) reads nothing in operation: its figures are then per minute
// of operation, and the label says so.
void BM_QsfpPoll( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   std::string label = k.label;
   constexpr double polls = 60;
   auto sw = oneSlot();
   sw.slots[ 0 ].module = VantrelHost::ModuleDesc{ imagePath( k.image ) };
   VantrelHost::Host h( sw );
   if ( !started( h, 20, state ) ) return;
   if ( !inService( h ) ) {
      state.SkipWithError( "module not in service" );
      return;
   }
   Figures sum;
   double units = 0, minutes = 0;
   accountingStarts();
   for ( auto _ : state ) {
      Figures const d = accounted( h, [ & ] { h.runFor( polls * 2.0 ); } );
      double const n = d.transactions > 0 ? polls : 0;
      double const agent = d.cpu * agentShare();
      state.SetIterationTime( n > 0 ? agent / n : agent / 2.0 );
      sum += d;
      units += n;
      minutes += 2;
   }
   if ( units == 0 ) {
      label += ": never polled (nothing to read), per minute of operation";
      units = minutes;
   }
   state.SetLabel( label );
   if ( units <= 0 ) return;
   report( state, sum, units );
   if ( sum.transactions == 0 ) return;
   double const plan = planBytesPerPoll( k );
   state.counters[ "planBytes" ] = plan;
   state.counters[ "planTransactions" ] = 1.0;
   // A read the plan does not know of shows here (the DOM cadence may land
   // a poll either side of the 6 s, hence the margin).
   if ( sum.bytes / units > plan + 1.0 ) state.SkipWithError( "more bytes per poll than the read plan" );
}
BENCHMARK( BM_QsfpPoll )
   ->DenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1 )
   ->UseManualTime()
   ->Iterations( 1000 )
   ->Unit( benchmark::kMicrosecond );

} // namespace
