// A seeded random campaign over the slots the CMIS and SFF campaigns leave
// out: CFP2 cages, mid-board modules of one or two transceiver names, RJ45
// ports, QSFP modules and SFPs behind QSA and QSA28 adapters in CMIS cages,
// and SFPs in DSFP and SFP-DD cages. Modules go in, come out and are
// swapped, buses fail, modules stop answering for a while or for good, the
// agent restarts (hitless or not) and mid-board modules run hot, all as
// timed events of the switch. What must hold, as the operator reads the
// host's status (its "slots" and the agent's own status entities):
// - removal: once a module is out, its slot is not published present,
//   shows no identity and is not usable;
// - dead: a module that stopped answering, and has not answered again for
//   the settling time, is not shown usable (unless the agent has had no
//   reason to read it since: a passive copper cable without monitors is
//   not polled once up);
// - good: a module left alone that long with no fault is usable, with its
//   own part number;
// - restart: a module in service when a hitless restart comes is never
//   published absent after it, is usable again within the settling time,
//   and its copper PHY is written nothing but its page register;
// - start-up: the last start of the agent completes "XcvrWarm" (unless a
//   mid-board module spent its controller's reset budget since then:
//   start-up waits for it).
// Time is virtual and the generator seeded, so a failing seed replays
// exactly (CampaignSeeds.h says how); its events are printed with it.
#include "tests/host/CampaignScenario.h"
#include "tests/host/CampaignSeeds.h"
#include "tests/host/HostFixture.h"
#include "tests/host/ImageFiles.h"

#include "sim/SlotAccess.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Action = VantrelHost::EventDesc::Action;

enum class Cage { cfp2, cmis, sfpCmis, mbo, rj45 };

// A module the campaign can put in a cage, and what is true of it.
struct Module {
   std::string name;
   std::string path;
   Cage cage;
   std::string adapter;  // an SFP in a CMIS cage: "qsa" or "qsa28"
   std::string partNumber;
   bool copperPhy = false;  // a 1000BASE-T SFP, whose PHY a take-over leaves alone
   // Read once it is up: a passive copper cable without monitors is not
   // polled, and one that stops answering is seen only by the next start.
   bool polled = true;
};

std::vector< Module > const & modules() {
   static std::vector< Module > const pool = [] {
      std::vector< Module > m;
      auto cfp2 = [ & ]( std::string name, std::string file, std::string pn ) {
         m.push_back( { std::move( name ), exampleImage( file ), Cage::cfp2, {}, std::move( pn ) } );
      };
      auto qsfp = [ & ]( std::string name, std::string const & path, bool polled = true ) {
         m.push_back( { std::move( name ), path, Cage::cmis, {}, withoutPadding( loadImage( path ).text( 168, 16 ) ),
                        false, polled } );
      };
      // An SFP both in an SFP cage of another form factor and behind an
      // adapter in a CMIS cage.
      auto sfp = [ & ]( std::string name, std::string const & path, bool copper = false ) {
         std::string const pn = withoutPadding( loadImage( path ).text( 40, 16 ) );
         m.push_back( { name, path, Cage::sfpCmis, {}, pn, copper } );
         for ( char const * a : { "qsa", "qsa28" } ) {
            m.push_back( { name + "@" + a, path, Cage::cmis, a, pn, copper } );
         }
      };
      cfp2( "cfp2-sr4", "cfp2-100g-sr4.cfp2", "CFP2-SR4-100" );
      cfp2( "cfpx", "cfpx-100g-coherent.cfp2", "CFPX-ACO-200" );
      qsfp( "40g-cr4", moduleImage( "06-amphenol-603020003.hex" ), false );
      qsfp( "100g-sr4", moduleImage( "34-finisar-corp-ftlc9551repm.hex" ) );
      qsfp( "100g-psm4", moduleImage( "45-innolight-tr-vc13t-n00.hex" ) );
      sfp( "10g-sr", moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) );
      sfp( "1g-sx", moduleImage( "00-finisar-corp-ftrj8519p1bnl.hex" ) );
      sfp( "25g-sr", moduleImage( "39-finisar-corp-ftlf8536p4bcl.hex" ) );
      sfp( "1000base-t", exampleImage( "sfp-1000base-t.hex" ), true );
      return m;
   }();
   return pool;
}

struct SlotPlan {
   Cage cage;
   unsigned mboNames = 0;  // mid-board: one or two transceiver names
};

class Scenario : public CampaignScenario {
 public:
   explicit Scenario( unsigned seed ) : CampaignScenario( seed ) { build(); }

   std::vector< SlotPlan > const & plans() const { return plans_; }
   std::size_t slots() const { return plans_.size(); }
   // The mid-board module of a slot is on the board until its removal.
   bool mboGone( std::size_t slot, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot == name( slot ) && s.event.action == Action::remove ) return true;
      }
      return false;
   }
   bool hasModule( std::size_t slot, double t ) const {
      if ( plans_[ slot ].cage == Cage::mbo ) return !mboGone( slot, t );
      return cage( slot, t ) >= 0;
   }
   // Whether a bus failure or a stop hit the slot since the module in it went in.
   bool faultedSinceInsert( std::size_t slot, double t ) const {
      bool faulted = false;
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot != name( slot ) ) continue;
         if ( s.event.action == Action::insert ) faulted = false;
         if ( s.event.action == Action::failNext || s.event.action == Action::stopAnswering ) faulted = true;
      }
      return faulted;
   }
   // The time the slot's module last stopped answering, while it still does (-1: it answers).
   double stoppedSince( std::size_t slot, double t ) const {
      double since = -1;
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot != name( slot ) ) continue;
         if ( s.event.action == Action::stopAnswering && since < 0 ) since = s.at;
         if ( s.event.action == Action::resumeAnswering ) since = -1;
      }
      return since;
   }
   // The first event after t of the slot itself or a restart (end() when none).
   double nextTouch( std::size_t slot, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at <= t ) continue;
         if ( s.event.action == Action::restartAgent || s.event.slot == name( slot ) ) return s.at;
      }
      return end();
   }
   // Whether the agent has started since t0 (and so read the slot's module).
   bool restartedSince( double t0, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at > t0 && s.at <= t && s.event.action == Action::restartAgent ) return true;
      }
      return false;
   }
   double lastRestart() const {
      double last = 0;
      for ( auto const & s : steps_ ) {
         if ( s.event.action == Action::restartAgent ) last = s.at;
      }
      return last;
   }
   // The names the operator reads a slot under: a mid-board module's
   // transceivers, every other slot's own.
   std::vector< std::string > rows( std::size_t slot ) const {
      auto const & d = sw_.slots[ slot ];
      if ( !d.mbo ) return { d.name };
      std::vector< std::string > out;
      for ( auto const & n : d.mbo->names ) out.push_back( n.name );
      return out;
   }

   std::string describe() const {
      static char const * const cages[] = { "cfp2", "cmis", "sfp-in-cmis-form", "mbo", "rj45" };
      std::string out = "slots:";
      for ( std::size_t i = 0; i < slots(); ++i ) {
         auto const & d = sw_.slots[ i ];
         out += fmt::format( " {}({}/{},{})", name( i ), cages[ static_cast< int >( plans_[ i ].cage ) ],
                             VantrelHost::slotKindName( d.kind ),
                             initial_[ i ] < 0 ? ( d.mbo ? fmt::format( "{} names", d.mbo->names.size() ) : "empty" )
                                               : modules()[ initial_[ i ] ].name );
      }
      out += "\n";
      out += describeSteps( []( int m ) { return m >= 0 ? modules()[ m ].name : std::string( "-" ); },
                            []( unsigned mode ) { return mode == 2 ? "hitless" : "normal"; } );
      return out;
   }

 private:
   int anyModule( std::size_t slot ) {
      for ( ;; ) {
         int const m = static_cast< int >( pick( static_cast< unsigned >( modules().size() ) ) );
         if ( modules()[ m ].cage == plans_[ slot ].cage ) return m;
      }
   }
   int otherModule( std::size_t slot, int than ) {
      int m = anyModule( slot );
      while ( m == than ) m = anyModule( slot );
      return m;
   }
   void add( double at, Action a, std::size_t slot, int module = -1, unsigned count = 0 ) {
      if ( module < 0 ) return CampaignScenario::add( at, a, slot, module, count );
      CampaignScenario::add( at, a, slot, module, count, modules()[ module ].path, modules()[ module ].adapter );
   }
   void addTemperature( double at, std::size_t slot, double celsius ) {
      CampaignScenario::add( at, Action::temperature, slot, -1, 0 );
      steps_.back().event.celsius = celsius;
   }
   void addMediaType( double at, std::size_t slot, std::string type ) {
      CampaignScenario::add( at, Action::mediaType, slot, -1, 0 );
      steps_.back().event.mediaType = std::move( type );
   }

   void build() {
      std::size_t const n = 5 + pick( 4 );
      for ( std::size_t i = 0; i < n; ++i ) {
         SlotPlan p;
         VantrelHost::SlotDesc s;
         s.name = "Ethernet" + std::to_string( i + 1 );
         unsigned const k = pick( 100 );
         if ( k < 18 ) {
            p.cage = Cage::cfp2;
            s.kind = K::cfp2;
            s.lanes = 4;
            // Plain CFP2 and CFPX modules both, the CFPX tuned to a channel.
            s.capabilities = "cfp2,cfpx";
            s.cfpxTune = VantrelHost::CfpxTuneDesc{};
            s.cfpxTune->channel = 1 + pick( 96 );
         } else if ( k < 50 ) {
            p.cage = Cage::cmis;
            s.kind = std::array< K, 3 >{ K::osfp, K::qsfpDd, K::qsfpCmis }[ pick( 3 ) ];
            s.lanes = s.kind == K::qsfpCmis ? 4 : 8;
         } else if ( k < 76 ) {
            p.cage = Cage::sfpCmis;
            s.kind = chance( 50 ) ? K::dsfp : K::sfpDd;
            s.lanes = 2;
         } else if ( k < 90 ) {
            p.cage = Cage::mbo;
            s.kind = K::mbo;
            s.name = "Mbo" + std::to_string( i + 1 );
            p.mboNames = chance( 50 ) ? 2 : 1;
            VantrelHost::MboDesc mbo;
            unsigned const lanes = VantrelHost::mboFamilyLanes( mbo.family );
            for ( unsigned name = 0; name < p.mboNames; ++name ) {
               VantrelHost::MboNameDesc d;
               d.name = fmt::format( "Ethernet{}{}", i + 1, p.mboNames == 1 ? "" : name == 0 ? "a" : "b" );
               for ( unsigned c = name * lanes / p.mboNames; c < ( name + 1 ) * lanes / p.mboNames; ++c ) {
                  d.channels.push_back( c );
               }
               mbo.names.push_back( d );
            }
            s.mbo = mbo;
            s.lanes = lanes;
         } else {
            p.cage = Cage::rj45;
            s.kind = K::rj45;
            s.mediaType = "1000BASE-T";
         }
         s.maxPowerW = 0;
         if ( p.cage == Cage::cmis || p.cage == Cage::sfpCmis ) s.maxPowerW = 20;
         if ( p.cage != Cage::mbo && p.cage != Cage::rj45 ) s.accel = chance( 40 ) ? static_cast< int >( i / 2 ) : -1;
         plans_.push_back( p );
         sw_.slots.push_back( s );
      }
      for ( std::size_t i = 0; i < n; ++i ) {
         bool const cage = plans_[ i ].cage != Cage::mbo && plans_[ i ].cage != Cage::rj45;
         initial_.push_back( cage && chance( 75 ) ? anyModule( i ) : -1 );
         if ( initial_.back() >= 0 ) {
            auto const & m = modules()[ initial_.back() ];
            sw_.slots[ i ].module = VantrelHost::ModuleDesc{ m.path, m.adapter };
         }
      }
      std::vector< int > cage = initial_;
      std::vector< double > stoppedUntil( n, -1 );
      std::vector< bool > gone( n, false );  // a mid-board module taken off the board
      double lastEnd = 0;
      double t = 2;
      while ( t < 60 ) {
         t += 0.001 * ( 1 + pick( 4000 ) );
         std::size_t const slot = pick( static_cast< unsigned >( n ) );
         Cage const c = plans_[ slot ].cage;
         if ( stoppedUntil[ slot ] > t || gone[ slot ] ) continue;
         unsigned const what = pick( 100 );
         if ( c == Cage::rj45 ) {
            static char const * const types[] = { "1000BASE-T", "2.5GBASE-T", "5GBASE-T", "10GBASE-T" };
            addMediaType( t, slot, types[ pick( 4 ) ] );
            continue;
         }
         if ( c == Cage::mbo && what < 40 ) {  // a hot module, or one back to normal
            addTemperature( t, slot, chance( 50 ) ? 95 : 45 );
            continue;
         }
         if ( what < 25 ) {  // insert into an empty cage, or remove
            if ( c == Cage::mbo ) {
               if ( chance( 70 ) ) continue;  // taken off for good: rarely
               add( t, Action::remove, slot );
               gone[ slot ] = true;
            } else if ( cage[ slot ] < 0 ) {
               cage[ slot ] = anyModule( slot );
               add( t, Action::insert, slot, cage[ slot ] );
            } else {
               cage[ slot ] = -1;
               add( t, Action::remove, slot );
            }
         } else if ( what < 45 ) {  // a swap, sometimes too fast for the cage to read empty
            if ( c == Cage::mbo ) continue;
            static double const gaps[] = { 0, 0.005, 0.3, 2.5 };
            double const gap = gaps[ pick( std::size( gaps ) ) ];
            int const next = otherModule( slot, cage[ slot ] );
            if ( cage[ slot ] >= 0 ) add( t, Action::remove, slot );
            add( t + gap, Action::insert, slot, next );
            cage[ slot ] = next;
            t += gap;
         } else if ( what < 57 ) {  // bus failures
            add( t, Action::failNext, slot, -1, 1 + pick( 6 ) );
         } else if ( what < 72 ) {  // the module stops answering: briefly, a while, or for good
            if ( c != Cage::mbo && cage[ slot ] < 0 ) continue;
            static double const spans[] = { 0.5, 5, 40, 1000 };
            double const span = spans[ pick( std::size( spans ) ) ];
            add( t, Action::stopAnswering, slot );
            stoppedUntil[ slot ] = t + span;
            if ( span < 1000 ) {
               add( t + span, Action::resumeAnswering, slot );
               lastEnd = std::max( lastEnd, t + span );
            }
         } else {  // a restart: mostly hitless
            add( t, Action::restartAgent, slot, -1, chance( 75 ) ? 2 : 0 );
         }
      }
      finish( std::max( t, lastEnd ) + settle + 10 );
   }

 public:
   // Time a slot is left alone before its published status must tell the
   // truth: a CFP2's power-up and presence wait, an adapter's nested
   // controllers, the retries of a bus failure and the fault budget fit.
   static constexpr double settle = 30;

 private:
   std::vector< SlotPlan > plans_;
};

// The host's view of one row: the "slots" member of its status JSON and the
// agent's own status entity under that name (or the nested one it runs).
struct Row {
   bool exists = false;
   bool present = false;  // the agent publishes the module present
   bool identity = false;  // the host shows an identity
   std::string partNumber;
   bool usable = false;
   std::string conditions;
};

class CageCampaign : public HostTest, public ::testing::WithParamInterface< unsigned > {
 protected:
   std::map< std::string, Row > rows() {
      std::map< std::string, Row > out;
      rapidjson::Document doc;
      doc.Parse( host().statusJson().c_str() );
      if ( doc.HasParseError() || !doc.HasMember( "slots" ) ) return out;
      rapidjson::Value const & slots = doc[ "slots" ];
      for ( auto const & m : slots.GetObject() ) {
         Row r;
         r.exists = true;
         auto const & v = m.value;
         if ( v.HasMember( "vendorInfo" ) && v[ "vendorInfo" ].IsObject() ) {
            r.identity = true;
            r.partNumber = withoutPadding( v[ "vendorInfo" ][ "vendorPn" ].GetString() );
         }
         r.usable = v.HasMember( "usable" ) && v[ "usable" ].IsBool() && v[ "usable" ].GetBool();
         if ( v.HasMember( "condition" ) ) {
            for ( auto const & c : v[ "condition" ].GetArray() ) r.conditions += std::string( " " ) + c.GetString();
         }
         std::string const name = m.name.GetString();
         auto e = Vyr::ptrCast< Xcvr::XcvrNewStatus >( host().xcvrStatusDir()->entityPtr( name ) );
         if ( e && e->statusInUse() && e->statusInUse().ptr() != e.ptr() ) e = e->statusInUse();
         if ( e ) {
            r.present = e->presence() == Xcvr::XcvrPresence::xcvrPresent;
            if ( !( e->vendorInfo() == Xcvr::VendorInfo() ) && !r.present ) {
               r.conditions += " (absent with vendor information '" + e->vendorInfo().vendorPn + "')";
               r.identity = true;
            }
         }
         out[ name ] = r;
      }
      return out;
   }
   std::vector< Sim::SmbusAccelerator::LogEntry const * > busWrites( std::string const & slot, double from,
                                                                    double to ) {
      std::vector< Sim::SmbusAccelerator::LogEntry const * > out;
      for ( auto const & [ id, accel ] : host().accelerators() ) {
         for ( auto const & e : accel->log() ) {
            if ( e.write && e.slot == slot && e.time > from && e.time <= to ) out.push_back( &e );
         }
      }
      return out;
   }

   std::unique_ptr< Scenario > sc_;
   std::vector< std::string > violations_, open_;
   std::set< std::string > seen_;
   // A violation that is a fault still open in the agent (named by open) is
   // listed apart and does not fail the run, unless VANTREL_CAMPAIGN_STRICT
   // is set (which shows whether its mend has landed). The check itself is
   // the same; an entry goes once its mend is in.
   void violation( double t, std::string const & row, std::string const & invariant, std::string const & what,
                   char const * open = nullptr ) {
      // One line per invariant, row and what was seen (the first time).
      if ( !seen_.insert( invariant + "/" + row + "/" + what ).second || violations_.size() >= 40 ) return;
      auto line = fmt::format( "{:8.2f} {} {}: {}", t, row, invariant, what );
      if ( open && !std::getenv( "VANTREL_CAMPAIGN_STRICT" ) ) open_.push_back( line + " (open: " + open + ")" );
      else violations_.push_back( line );
   }
};

TEST_P( CageCampaign, EveryCageKindTellsTheTruthOfItsModule ) {
   sc_ = std::make_unique< Scenario >( GetParam() );
   Scenario const & sc = *sc_;
   SCOPED_TRACE( sc.describe() );
   start( sc.switchDesc() );
   for ( auto const & [ id, accel ] : host().accelerators() ) accel->logLimitIs( 5000000 );
   std::size_t const n = sc.slots();

   // What each hitless restart finds: the rows in service just before it.
   struct RestartCapture {
      double at;
      std::size_t slot;
      std::string row;
   };
   std::vector< RestartCapture > restarts;
   for ( auto const & step : sc.steps() ) {
      if ( step.event.action != Action::restartAgent || step.event.count != 2 ) continue;
      host().loop().schedule( step.at - 1e-6, [ this, &restarts, &sc, n, at = step.at ] {
         auto const now = rows();
         for ( std::size_t i = 0; i < n; ++i ) {
            if ( sc.plans()[ i ].cage == Cage::rj45 ) continue;
            auto const * a = host().slotAccess( sc.name( i ) );
            if ( !a || !a->answering() || a->failNextCount() > 0 ) continue;
            for ( auto const & row : sc.rows( i ) ) {
               auto const r = now.find( row );
               if ( r != now.end() && r->second.usable ) restarts.push_back( { at, i, row } );
            }
         }
      } );
   }

   for ( double t = 1; t <= sc.end(); t += 0.5 ) {
      host().runUntil( t );
      auto const now = rows();
      // A module in service at a hitless restart stays published present
      // until its slot is next touched, and is usable again once settled.
      for ( auto const & rc : restarts ) {
         if ( t <= rc.at || t > sc.nextTouch( rc.slot, rc.at ) ) continue;
         auto const it = now.find( rc.row );
         if ( it == now.end() ) continue;
         if ( !it->second.present ) violation( t, rc.row, "restart", "published absent" + it->second.conditions );
         if ( t - rc.at >= Scenario::settle && !it->second.usable ) {
            violation( t, rc.row, "restart", "not usable again:" + it->second.conditions );
         }
      }
      for ( std::size_t i = 0; i < n; ++i ) {
         Cage const c = sc.plans()[ i ].cage;
         if ( c == Cage::rj45 ) continue;
         double const quiet = t - sc.lastTouch( i, t );
         int const mi = sc.cage( i, t );
         for ( auto const & name : sc.rows( i ) ) {
            auto const it = now.find( name );
            if ( it == now.end() ) {
               violation( t, name, "status", "no row" );
               continue;
            }
            Row const & r = it->second;
            if ( !sc.hasModule( i, t ) ) {
               if ( quiet < 3 ) continue;
               if ( r.present ) violation( t, name, "removal", "published present" );
               if ( r.identity ) violation( t, name, "removal", "shows part '" + r.partNumber + "'" + r.conditions );
               if ( r.usable ) violation( t, name, "removal", "shown usable" );
               continue;
            }
            double const stopped = sc.stoppedSince( i, t );
            if ( stopped >= 0 ) {
               // A module nothing reads since it stopped is shown as it was.
               bool const seen = mi < 0 || modules()[ mi ].polled || sc.restartedSince( stopped, t );
               if ( seen && t - stopped >= Scenario::settle && quiet >= Scenario::settle && r.usable ) {
                  violation( t, name, "dead", "shown usable after " + std::to_string( int( t - stopped ) ) + " s" );
               }
               continue;
            }
            if ( quiet < Scenario::settle || sc.faultedSinceInsert( i, t ) ) continue;
            std::string const want = c == Cage::mbo ? std::string() : modules()[ mi ].partNumber;
            if ( !r.usable ) violation( t, name, "good", "not usable:" + r.conditions );
            if ( !want.empty() && r.partNumber != want ) {
               violation( t, name, "good", "shows part '" + r.partNumber + "', not '" + want + "'" );
            }
         }
      }
   }

   // Restarts: a module in service hears nothing on its copper PHY but its
   // page register until the slot is next touched.
   for ( auto const & rc : restarts ) {
      for ( auto const * e : busWrites( sc.name( rc.slot ), rc.at, sc.nextTouch( rc.slot, rc.at ) ) ) {
         if ( e->device == 0x56 && e->offset != 22 ) {
            violation( e->time, rc.row, "restart", fmt::format( "copper PHY register {} written", e->offset ) );
         }
      }
   }
   std::string all;
   for ( auto const & v : violations_ ) all += v + "\n";
   EXPECT_TRUE( violations_.empty() ) << all;
   for ( auto const & v : open_ ) std::printf( "%s\n", v.c_str() );
   // Start-up: the last start of the agent completes "XcvrWarm", unless a
   // mid-board module failed ten transactions since then. Its controller
   // counts the failed transactions of its whole life, and the tenth makes
   // it faulty for good: not warm, and left so until the controller is
   // replaced, even once the module answers again; the all-warm check then
   // waits for it without limit. A module that never answers again is one
   // such case. Those modules must be all that holds start-up back: with
   // their status counted warm, the next check completes it.
   constexpr unsigned mboResetBudget = 10;
   std::vector< std::string > spent;  // the rows of those modules
   for ( std::size_t i = 0; i < n; ++i ) {
      if ( sc.plans()[ i ].cage != Cage::mbo ) continue;
      unsigned failed = 0;
      for ( auto const & [ id, accel ] : host().accelerators() ) {
         for ( auto const & e : accel->log() ) {
            if ( !e.ok && e.slot == sc.name( i ) && e.time > sc.lastRestart() ) ++failed;
         }
      }
      if ( failed < mboResetBudget ) continue;
      for ( auto const & row : sc.rows( i ) ) spent.push_back( row );
   }
   auto warm = host().xcvrWarmAt();
   if ( !( warm && *warm >= sc.lastRestart() ) && !spent.empty() ) {
      for ( auto const & row : spent ) {
         auto const st = Vyr::ptrCast< Xcvr::MboNewStatus >( host().xcvrStatusDir()->entityPtr( row ) );
         ASSERT_TRUE( st ) << row;
         EXPECT_FALSE( st->warm() ) << row;
         st->warmIs( true );
      }
      invokeRoot( "handleTimeout" );
      warm = host().xcvrWarmAt();
   }
   EXPECT_TRUE( warm && *warm >= sc.lastRestart() ) << "XcvrWarm not completed since the last restart";
   host_.reset();
}

INSTANTIATE_TEST_SUITE_P( Seeds, CageCampaign, ::testing::ValuesIn( campaignSeeds( 16 ) ), seedName );

} // namespace
} // namespace VantrelTest
