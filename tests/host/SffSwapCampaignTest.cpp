// A seeded random campaign over a switch of QSFP cages (with QSFP modules,
// and SFP modules behind QSA and QSA28 adapters), SFP cages and SFP slots
// read through the driver: modules inserted, removed and swapped, power
// budgets some modules exceed, bus failures, modules that stop answering
// for a while or for good, and hitless and normal agent restarts, all as
// timed events of the switch. Each seed is one scenario; time is virtual and
// the generator seeded, so a failing seed replays exactly (CampaignSeeds.h
// says how). What must hold, each checked by name:
// - removal: a slot whose module was pulled publishes nothing of it: no
//   presence, identity, ID EEPROM contents, DOM values or adapter flags;
// - restart writes: a restart that finds a module in service writes to it
//   only what a take-over writes: a QSFP its transmitter byte 86 as read
//   back, the interrupt masks 100-101, rate select 87-88 and CDR control 98
//   only to change them, the signal tuning of page 03h with the values in
//   force; an SFP byte 110 only to change its selects and never to switch
//   its transmitter off, byte 118 only as its own byte with the power level
//   select set; copper PHY and tunable-channel accesses; nothing else;
// - restart service: such a module is never shown absent, its pins are not
//   touched (no reset, no TX_DISABLE), and it is in service again after;
// - refused: a QSFP of a power class the slot cannot give, or an SFP over
//   the slot's budget, stays refused, across restarts too, and never has
//   its transmitters let on;
// - stopped QSFP: one that stops answering in service goes faulty, keeps
//   its presence, identity, ID EEPROM and last DOM values, logs that it is
//   unresponsive, and is not polled any more until its presence is handled;
// - stopped SFP: one that stops answering retries 19 times, each a re-read
//   of A0h from its first byte, then stays faulty with no further access,
//   published present as it was; one that answers again within the retries
//   is back in service.
#include "tests/host/CampaignScenario.h"
#include "tests/host/CampaignSeeds.h"
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "tests/host/ImageFiles.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "Xcvr/Sff8436Control.h"
#include "sim/PagedModule.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Action = VantrelHost::EventDesc::Action;
using Moduvar::QsfpCtrlState;
using Moduvar::SfpCtrlState;

enum class Form { qsfp, sfp };
enum class Cage { qsfp, sfp, driverSfp };

char const * cageName( Cage c ) {
   switch ( c ) {
    case Cage::qsfp: return "qsfp";
    case Cage::sfp: return "sfp";
    case Cage::driverSfp: return "sfp-driver";
   }
   return "?";
}

// A module the campaign can put in a cage, and what is true of it.
struct Module {
   std::string name;
   std::string path;
   Form form = Form::sfp;
   std::string adapter;  // an SFP in a QSFP cage: "qsa" or "qsa28"
   // Its identification holds: good checksums and, for a QSFP, an
   // identifier of the QSFP family in byte 0 (a module whose lower page
   // does not name one is faulty by design).
   bool checksumOk = true;
   double powerW = 0;  // what the module declares
   std::string partNumber, serial;
   bool class8 = false;  // a QSFP of power class 8 (byte 129 bit 5)
};

// Power classes 1 to 7 of SFF-8636 byte 129.
double qsfpPower( Sim::ModuleImage const & img ) {
   static double const classW[] = { 0, 1.5, 2.0, 2.5, 3.5, 4.0, 4.5, 5.0 };
   std::uint8_t const ext = img.byte( 129 );
   if ( ext & 0x20 ) return img.byte( 107 ) / 10.0;
   if ( ext & 0x03 ) return classW[ 4 + ( ext & 0x03 ) ];
   return classW[ 1 + ( ext >> 6 ) ];
}
// SFF-8472 byte 64 power levels.
double sfpPower( Sim::ModuleImage const & img ) {
   std::uint8_t const b = img.byte( 64 );
   if ( b & 0x80 ) return 2.5;
   if ( b & 0x20 ) return 2.0;
   if ( b & 0x02 ) return 1.5;
   return 1.0;
}

std::vector< Module > const & modules() {
   static std::vector< Module > const pool = [] {
      std::vector< Module > m;
      auto qsfp = [ & ]( std::string name, std::string const & path, bool ok = true ) {
         auto const img = loadImage( path );
         std::uint8_t const id = img.byte( 0 );
         ok = ok && ( id == 0x0C || id == 0x0D || id == 0x11 );
         m.push_back( { std::move( name ), path, Form::qsfp, {}, ok, qsfpPower( img ),
                        withoutPadding( img.text( 168, 16 ) ), withoutPadding( img.text( 196, 16 ) ) } );
         m.back().class8 = ( img.byte( 129 ) & 0x20 ) != 0;
      };
      auto sfp = [ & ]( std::string name, std::string const & path, bool ok = true ) {
         auto const img = loadImage( path );
         for ( std::string a : { "", "qsa", "qsa28" } ) {
            m.push_back( { a.empty() ? name : name + "@" + a, path, Form::sfp, a, ok, sfpPower( img ),
                           withoutPadding( img.text( 40, 16 ) ), withoutPadding( img.text( 68, 16 ) ) } );
         }
      };
      // QSFP+ and QSFP28: optics, a passive cable, an AOC, PSM4, modules
      // that need rate select or tuning, and power classes 6, 7 and 8.
      qsfp( "40g-sr4", moduleImage( "05-oem-qsfp-40g-sr4.hex" ) );
      qsfp( "40g-cr4", moduleImage( "06-amphenol-603020003.hex" ) );
      qsfp( "100g-aoc", moduleImage( "21-finisar-corp-fcbn425qb1c03.hex" ) );
      qsfp( "100g-cwdm4", moduleImage( "25-lumentum-lq210cr-caa1.hex" ) );
      qsfp( "100g-sr4", moduleImage( "34-finisar-corp-ftlc9551repm.hex" ) );
      qsfp( "100g-psm4", moduleImage( "45-innolight-tr-vc13t-n00.hex" ) );
      qsfp( "sr4-rate-select", exampleImage( "qsfp28-100g-sr4-rate-select.hex" ) );
      qsfp( "sr4-tuning", exampleImage( "qsfp28-100g-sr4-tuning.hex" ) );
      qsfp( "lr4-class6", exampleImage( "qsfp28-100g-lr4-class6.hex" ) );
      qsfp( "er4-class7", exampleImage( "qsfp28-100g-er4-class7.hex" ) );
      qsfp( "class8", exampleImage( "qsfp28-class8-4w6.hex" ) );
      {  // a QSFP28 of its own part number whose upper page 00h checksum is bad
         Sim::ModuleImage bad = loadImage( moduleImage( "34-finisar-corp-ftlc9551repm.hex" ) );
         auto & p0 = bad.pageMutable( 0, 0 );
         std::string const pn = "BADSUM-QSFP28   ";
         for ( unsigned i = 0; i < 16; ++i ) p0[ 168 - 128 + i ] = static_cast< std::uint8_t >( pn[ i ] );
         fixChecksum( p0, 128, 191 );
         p0[ 191 - 128 ] ^= 0x5A;
         qsfp( "qsfp-badsum", writeImage( bad, "sff-campaign-qsfp-badsum.hex" ), false );
      }
      // SFP, SFP+ and SFP28: optics of 1G, 10G and 25G, a 1.5 W one, both
      // copper BASE-T kinds, a dual-rate module, and one with a bad A0h.
      sfp( "1g-sx", moduleImage( "00-finisar-corp-ftrj8519p1bnl.hex" ) );
      sfp( "10g-sr", moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) );
      sfp( "10g-zr", moduleImage( "08-finisar-corp-ftlx1871m3bcl.hex" ) );
      sfp( "25g-sr", moduleImage( "39-finisar-corp-ftlf8536p4bcl.hex" ) );
      sfp( "1000base-t", moduleImage( "44-finisar-corp-fclf8522p2btl-dl.hex" ) );
      sfp( "10gbase-t", exampleImage( "sfp-10gbase-t.hex" ) );
      sfp( "25g-dual-rate", exampleImage( "sfp28-25g-dual-rate-sr.hex" ) );
      {
         Sim::ModuleImage bad = loadImage( moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) );
         auto & a0 = bad.lowerMutable();
         std::string const pn = "BADSUM-SFP      ";
         for ( unsigned i = 0; i < 16; ++i ) a0[ 40 + i ] = static_cast< std::uint8_t >( pn[ i ] );
         unsigned base = 0;
         for ( unsigned i = 0; i < 63; ++i ) base += a0[ i ];
         a0[ 63 ] = static_cast< std::uint8_t >( base ^ 0x5A );
         sfp( "sfp-badsum", writeImage( bad, "sff-campaign-sfp-badsum.hex" ), false );
      }
      return m;
   }();
   return pool;
}

bool fits( Cage c, Module const & m ) {
   if ( c == Cage::qsfp ) return m.form == Form::qsfp || !m.adapter.empty();
   return m.form == Form::sfp && m.adapter.empty();
}

// Whether the slot must refuse the module for power: a QSFP above class 4
// beyond the budget (4.5 W where the slot states none), an SFP that needs
// its high power level beyond a budget the slot states. The driver's own
// machine judges no power.
bool refused( Cage c, double budgetW, Module const & m ) {
   if ( c == Cage::driverSfp ) return false;
   if ( m.form == Form::qsfp ) return m.powerW > 3.5 + 1e-9 && m.powerW > ( budgetW == 0 ? 4.5 : budgetW ) + 1e-9;
   return m.powerW >= 1.5 - 1e-9 && budgetW != 0 && budgetW + 1e-9 < m.powerW;
}

// The lane rate rate-select bytes 87-88 and CDR control 98 give (0: none).
int laneRate( std::uint8_t b87, std::uint8_t b88, std::uint8_t b98 ) {
   int const r = static_cast< int >( Xcvr::Sff8436RateSelectContents( { b87, b88 } ).rateSelectSpeed() );
   Xcvr::Sff8436CdrControlContents const cdr( { b98 } );
   if ( !cdr.isValid() ) return 0;
   if ( cdr.cdrOn() && ( r == 3 || r == 2 ) ) return r;
   if ( !cdr.cdrOn() && r == 1 ) return 1;
   return 0;
}

struct SlotPlan {
   Cage cage;
   double budgetW;
};

class Scenario : public CampaignScenario {
 public:
   explicit Scenario( unsigned seed ) : CampaignScenario( seed ) { build(); }

   std::vector< SlotPlan > const & plans() const { return plans_; }
   std::size_t slots() const { return plans_.size(); }

   // The time the module in the cage at t went in (0: from the start).
   double insertedAt( std::size_t slot, double t ) const {
      double at = 0;
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot == name( slot ) && s.event.action == Action::insert ) at = s.at;
      }
      return at;
   }
   // Whether the agent restarted in [from, to].
   bool restartBetween( double from, double to ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at >= from && s.at <= to && s.event.action == Action::restartAgent ) return true;
      }
      return false;
   }
   // Whether an event of the slot itself comes at time t (a swap across a restart).
   bool touchedAt( std::size_t slot, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at == t && s.event.slot == name( slot ) ) return true;
      }
      return false;
   }
   // The first event after t that touches the slot (end() when none does).
   double nextTouch( std::size_t slot, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at <= t ) continue;
         if ( s.event.action == Action::restartAgent || s.event.slot == name( slot ) ) return s.at;
      }
      return end();
   }
   // The first insert, remove or restart after t for the slot: where the
   // presence handling runs again (end() when none).
   double nextPresenceHandling( std::size_t slot, double t ) const {
      for ( auto const & s : steps_ ) {
         if ( s.at <= t ) continue;
         if ( s.event.action == Action::restartAgent ) return s.at;
         if ( s.event.slot == name( slot ) &&
              ( s.event.action == Action::insert || s.event.action == Action::remove ) ) {
            return s.at;
         }
      }
      return end();
   }
   // Whether a bus failure or a stop hit the slot in (from, to].
   bool faultedBetween( std::size_t slot, double from, double to ) const {
      bool on = stopped( slot, from );
      if ( on ) return true;
      for ( auto const & s : steps_ ) {
         if ( s.at <= from || s.at > to ) continue;
         if ( s.event.slot != name( slot ) ) continue;
         if ( s.event.action == Action::stopAnswering || s.event.action == Action::failNext ) return true;
      }
      return false;
   }

   std::string describe() const {
      std::string out = "slots:";
      for ( std::size_t i = 0; i < slots(); ++i ) {
         out += fmt::format( " {}({},{}W,accel {},{})", name( i ), cageName( plans_[ i ].cage ), plans_[ i ].budgetW,
                             sw_.slots[ i ].accel, initial_[ i ] < 0 ? "empty" : modules()[ initial_[ i ] ].name );
      }
      out += "\n";
      out += describeSteps( []( int m ) { return modules()[ m ].name; },
                            []( unsigned mode ) { return mode == 2 ? "hitless" : "normal"; } );
      return out;
   }

 private:
   int anyModule( std::size_t slot ) {
      for ( ;; ) {
         int const m = static_cast< int >( pick( static_cast< unsigned >( modules().size() ) ) );
         if ( fits( plans_[ slot ].cage, modules()[ m ] ) ) return m;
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

   void build() {
      std::size_t const n = 6 + pick( 5 );
      for ( std::size_t i = 0; i < n; ++i ) {
         SlotPlan p;
         unsigned const k = pick( 100 );
         p.cage = k < 45 ? Cage::qsfp : k < 80 ? Cage::sfp : Cage::driverSfp;
         static double const qsfpBudgets[] = { 0, 1.8, 3.5, 5.0 };
         static double const sfpBudgets[] = { 0, 1.0, 2.0, 3.0 };
         p.budgetW = p.cage == Cage::qsfp ? qsfpBudgets[ pick( 4 ) ] : sfpBudgets[ pick( 4 ) ];
         plans_.push_back( p );
         VantrelHost::SlotDesc s;
         s.name = "Ethernet" + std::to_string( i + 1 );
         s.kind = p.cage == Cage::qsfp ? K::qsfp : K::sfp;
         s.lanes = p.cage == Cage::qsfp ? 4 : 1;
         s.maxPowerW = p.budgetW;
         if ( p.cage == Cage::driverSfp ) s.capabilities = "ethtool";
         // Pairs of slots share an accelerator, so a busy bus slows a neighbour.
         s.accel = chance( 40 ) ? static_cast< int >( i / 2 ) : -1;
         sw_.slots.push_back( s );
      }
      for ( std::size_t i = 0; i < n; ++i ) {
         initial_.push_back( chance( 70 ) ? anyModule( i ) : -1 );
         if ( initial_.back() >= 0 ) {
            auto const & m = modules()[ initial_.back() ];
            sw_.slots[ i ].module = VantrelHost::ModuleDesc{ m.path, m.adapter };
         }
      }
      std::vector< int > cage = initial_;
      std::vector< double > stoppedUntil( n, -1 );
      double lastEnd = 0;
      double t = 2;
      while ( t < 70 ) {
         t += 0.001 * ( 1 + pick( 4000 ) );
         std::size_t const slot = pick( static_cast< unsigned >( n ) );
         if ( stoppedUntil[ slot ] > t ) continue;  // a stopped module is left alone
         unsigned const what = pick( 100 );
         if ( what < 22 ) {  // insert into an empty cage, or remove
            if ( cage[ slot ] < 0 ) {
               cage[ slot ] = anyModule( slot );
               add( t, Action::insert, slot, cage[ slot ] );
            } else {
               cage[ slot ] = -1;
               add( t, Action::remove, slot );
            }
         } else if ( what < 44 ) {  // a swap: sometimes too fast for the cage to read empty
            static double const gaps[] = { 0, 0, 0.005, 0.050, 0.3, 0.5, 3 };
            double const gap = gaps[ pick( std::size( gaps ) ) ];
            int const next = otherModule( slot, cage[ slot ] );
            if ( cage[ slot ] >= 0 && ( gap > 0 || chance( 50 ) ) ) add( t, Action::remove, slot );
            add( t + gap, Action::insert, slot, next );
            cage[ slot ] = next;
            t += gap;
         } else if ( what < 56 ) {  // bus failures
            add( t, Action::failNext, slot, -1, 1 + pick( 8 ) );
         } else if ( what < 68 ) {  // the module stops answering: briefly, a while, or for good
            if ( cage[ slot ] < 0 ) continue;
            static double const spans[] = { 0.5, 3, 8, 20, 60, 140 };
            double const span = spans[ pick( std::size( spans ) ) ];
            add( t, Action::stopAnswering, slot );
            add( t + span, Action::resumeAnswering, slot );
            stoppedUntil[ slot ] = t + span;
            lastEnd = std::max( lastEnd, t + span );
         } else if ( what < 90 ) {  // a restart, hitless or normal, sometimes with a swap across it
            unsigned const mode = chance( 70 ) ? 2 : 0;
            if ( chance( 25 ) ) {
               int const next = otherModule( slot, cage[ slot ] );
               if ( cage[ slot ] >= 0 ) add( t, Action::remove, slot );
               add( t, Action::restartAgent, slot, -1, mode );
               add( t, Action::insert, slot, next );
               cage[ slot ] = next;
            } else {
               add( t, Action::restartAgent, slot, -1, mode );
            }
         } else {  // an insert straight over the module in the cage
            int const next = otherModule( slot, cage[ slot ] );
            add( t, Action::insert, slot, next );
            cage[ slot ] = next;
         }
      }
      finish( std::max( t, lastEnd ) + settle + 10 );
   }

 public:
   // Time a slot is left alone before its published status must tell the
   // truth: reset, warm-up, the reads and the retries of a bus failure fit.
   static constexpr double settle = 30;

 private:
   std::vector< SlotPlan > plans_;
};

// Presence and pin changes as they happen, per slot: what sampling would miss.
struct Timeline {
   struct Change {
      double at;
      std::string what;
   };
   std::vector< Change > changes;
   void add( double at, std::string what ) { changes.push_back( { at, std::move( what ) } ); }
};

class Watch : public Vyr::NotifieeConst {
 public:
   using Fn = std::function< void( std::string_view ) >;
   Watch( Vyr::PtrInterface const * p, Fn fn ) : fn_( std::move( fn ) ) { notifierIs( p ); }
   ~Watch() override { notifierIs( nullptr ); }
   void onAttribute( std::string_view attr, std::string const & ) override { fn_( attr ); }

 private:
   Fn fn_;
};

class SffSwapCampaign : public HostTest, public ::testing::WithParamInterface< unsigned > {
 protected:
   Vyr::Ptr< Xcvr::XcvrNewStatus > xstatus( std::string const & slot ) {
      return Vyr::ptrCast< Xcvr::XcvrNewStatus >( host().xcvrStatusDir()->entityPtr( slot ) );
   }
   Vyr::Ptr< Xcvr::QsfpNewStatus > qstatus( std::string const & slot ) {
      return Vyr::ptrCast< Xcvr::QsfpNewStatus >( xstatus( slot ) );
   }
   Vyr::Ptr< Xcvr::SfpNewStatus > sstatus( std::string const & slot ) {
      return Vyr::ptrCast< Xcvr::SfpNewStatus >( xstatus( slot ) );
   }
   Vyr::Ptr< Moduvar::QsfpPlusCtrlSm > qctrl( std::string const & slot ) {
      return agentRoot().qsfpPlusCtrlSm( slot );
   }
   // The SFP controller of a slot: its own, or the one behind the adapter.
   Vyr::Ptr< Moduvar::SfpPlusCtrlSm > sctrl( std::string const & slot, Cage c ) {
      if ( c == Cage::sfp ) return agentRoot().sfpPlusCtrlSm( slot );
      if ( c != Cage::qsfp ) return {};
      auto q = qctrl( slot );
      if ( !q || !q->qsfpToSfpSwizzler() ) return {};
      return q->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
   }
   // The SFP status a module is published in: the slot's, or the nested one.
   Vyr::Ptr< Xcvr::SfpNewStatus > sfpStatusOf( std::string const & slot, Cage c ) {
      if ( c != Cage::qsfp ) return sstatus( slot );
      auto q = qstatus( slot );
      return q ? q->sfpStatus() : Vyr::Ptr< Xcvr::SfpNewStatus >();
   }
   Sim::PagedModule * simModule( std::string const & slot ) {
      auto * hw = host().slotHardware( slot );
      if ( !hw || !hw->module() ) return nullptr;
      if ( auto a = Vyr::ptrCast< Sim::QsfpToSfpAdapter >( hw->module() ) ) {
         return dynamic_cast< Sim::PagedModule * >( a->sfp().ptr() );
      }
      return dynamic_cast< Sim::PagedModule * >( hw->module().ptr() );
   }

   // The module is in service: brought up and published as the module it is.
   bool inService( std::size_t i, Cage c, Module const & m, std::string * why = nullptr ) {
      auto const & slot = sc_->name( i );
      auto say = [ & ]( std::string s ) {
         if ( why ) *why = std::move( s );
         return false;
      };
      if ( m.form == Form::qsfp ) {
         auto q = qctrl( slot );
         auto st = qstatus( slot );
         if ( !q || !st ) return say( "no controller" );
         auto const s = q->ctrlState();
         if ( !( s == QsfpCtrlState::monitoring || Moduvar::isOperatingState( s ) ) ) {
            return say( fmt::format( "state {}", toString( s ) ) );
         }
         if ( st->presence() != Xcvr::XcvrPresence::xcvrPresent ) return say( "not published present" );
         if ( withoutPadding( st->vendorInfo().vendorPn ) != m.partNumber ) {
            return say( "published part '" + st->vendorInfo().vendorPn + "'" );
         }
         return true;
      }
      auto st = sfpStatusOf( slot, c );
      if ( !st ) return say( "no SFP status" );
      if ( c != Cage::driverSfp ) {
         auto s = sctrl( slot, c );
         if ( !s ) return say( "no SFP controller" );
         if ( s->ctrlState() != SfpCtrlState::monitoring && s->ctrlState() != SfpCtrlState::readingSwSignalStatus ) {
            return say( fmt::format( "state {}", toString( s->ctrlState() ) ) );
         }
      }
      if ( st->presence() != Xcvr::XcvrPresence::xcvrPresent ) return say( "not published present" );
      if ( withoutPadding( st->vendorInfo().vendorPn ) != m.partNumber ||
           withoutPadding( st->vendorInfo().vendorSn ) != m.serial ) {
         return say( "published part '" + st->vendorInfo().vendorPn + "' serial '" + st->vendorInfo().vendorSn + "'" );
      }
      return true;
   }

   // Bus log entries of a slot in (from, to].
   std::vector< Sim::SmbusAccelerator::LogEntry const * > busLog( std::string const & slot, double from, double to ) {
      std::vector< Sim::SmbusAccelerator::LogEntry const * > out;
      for ( auto const & [ id, accel ] : host().accelerators() ) {
         for ( auto const & e : accel->log() ) {
            if ( e.slot == slot && e.time > from && e.time <= to ) out.push_back( &e );
         }
      }
      std::stable_sort( out.begin(), out.end(), []( auto a, auto b ) { return a->time < b->time; } );
      return out;
   }

   // Whether a transfer of the slot failed in (from, to]: failures asked for
   // before a module went in (failNext on an empty cage) fall on it, as
   // would any injected after.
   bool failedSince( std::string const & slot, double from, double to ) {
      for ( auto const * e : busLog( slot, from, to ) ) {
         if ( !e->ok ) return true;
      }
      return false;
   }

   std::unique_ptr< Scenario > sc_;
   struct Violation {
      double t;
      std::size_t slot;
      std::string invariant, what;
   };
   std::vector< Violation > violations_;
   std::set< std::string > seen_;
   void violation( double t, std::size_t slot, std::string const & invariant, std::string const & what ) {
      // One line per invariant, slot and what was seen (the first time).
      std::string const key = invariant + "/" + sc_->name( slot ) + "/" + what;
      if ( !seen_.insert( key ).second || violations_.size() >= 48 ) return;
      violations_.push_back( { t, slot, invariant, what } );
   }

   // Faults open in the agent when this campaign was written, each being
   // mended on its own: a violation that is one of them is listed as such
   // and does not fail the run, unless VANTREL_CAMPAIGN_STRICT is set (which
   // shows whether a mend has landed). The checks themselves are unchanged;
   // an entry goes once its mend is in.
   struct OpenFault {
      char const * fault;
      bool afterRestart;  // shows only after a restart with the module in the cage
      bool ( *matches )( Violation const &, Module const *, Cage );
   };
   static std::vector< OpenFault > const & openFaults() {
      static std::vector< OpenFault > const faults = {
         // None open: a fault this campaign finds is listed here, with what matches it, until mended.
      };
      return faults;
   }
   char const * openFault( Violation const & v ) const {
      int const mi = sc_->cage( v.slot, v.t );
      Module const * m = mi >= 0 ? &modules()[ mi ] : nullptr;
      bool const restarted = sc_->restartBetween( sc_->insertedAt( v.slot, v.t ), v.t );
      for ( auto const & f : openFaults() ) {
         if ( f.afterRestart && !restarted ) continue;
         if ( f.matches( v, m, sc_->plans()[ v.slot ].cage ) ) return f.fault;
      }
      return nullptr;
   }
};

// What a restart finds in a slot: the module in service and the bytes of it
// a take-over may write.
struct RestartCapture {
   double at;
   std::size_t slot;
   int module;
   bool inService = false;
   std::map< std::pair< std::uint8_t, unsigned >, std::uint8_t > bytes;  // (device, page*256+offset) -> value
   // A QSFP28 optic with tuning controls: its first pass in operating
   // writes them again.
   bool tuned = false;
   // The QSFP's low-power pin was asserted: the take-over's first pass in
   // operating releases it and hands low power to the module's byte 93.
   bool lowPowerPin = false;
};

TEST_P( SffSwapCampaign, EveryModuleGoesWhereItsSlotSays ) {
   unsigned const seed = GetParam();
   sc_ = std::make_unique< Scenario >( seed );
   Scenario const & sc = *sc_;
   start( sc.switchDesc() );
   for ( auto const & [ id, accel ] : host().accelerators() ) accel->logLimitIs( 5000000 );
   auto const & plans = sc.plans();
   std::size_t const n = sc.slots();

   // Presence and pins as they change.
   std::vector< Timeline > timeline( n );
   std::vector< std::unique_ptr< Watch > > watches, nestedWatches( n );
   for ( std::size_t i = 0; i < n; ++i ) {
      auto const & name = sc.name( i );
      auto st = xstatus( name );
      if ( !st ) continue;
      auto presence = [ this, &timeline, i ]( Xcvr::XcvrNewStatus const * s, char const * who ) {
         if ( s->presence() != Xcvr::XcvrPresence::xcvrPresent ) timeline[ i ].add( host().now(), who );
      };
      Xcvr::XcvrNewStatus const * raw = st.ptr();
      watches.push_back( std::make_unique< Watch >( raw, [ this, raw, presence, i, &nestedWatches, &timeline,
                                                         cage = plans[ i ].cage, name ]( std::string_view a ) {
         if ( a == Xcvr::XcvrNewStatus::Attr::presence ) presence( raw, "absent" );
         if ( cage == Cage::qsfp && a == Xcvr::QsfpNewStatus::Attr::sfpStatus ) {
            auto nested = qstatus( name )->sfpStatus();
            nestedWatches[ i ].reset();
            if ( !nested ) {
               timeline[ i ].add( host().now(), "nested SFP status gone" );
               return;
            }
            Xcvr::XcvrNewStatus const * nraw = nested.ptr();
            nestedWatches[ i ] = std::make_unique< Watch >( nraw, [ nraw, presence ]( std::string_view b ) {
               if ( b == Xcvr::XcvrNewStatus::Attr::presence ) presence( nraw, "nested SFP absent" );
            } );
         }
      } ) );
      if ( plans[ i ].cage == Cage::qsfp ) {
         if ( auto nested = qstatus( name )->sfpStatus() ) {
            Xcvr::XcvrNewStatus const * nraw = nested.ptr();
            nestedWatches[ i ] = std::make_unique< Watch >( nraw, [ nraw, presence ]( std::string_view b ) {
               if ( b == Xcvr::XcvrNewStatus::Attr::presence ) presence( nraw, "nested SFP absent" );
            } );
         }
         if ( auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( name ) ) {
            auto const * r = rt.ptr();
            watches.push_back( std::make_unique< Watch >( r, [ this, r, i, &timeline ]( std::string_view a ) {
               if ( a == Hardware::Moduvar::QsfpPlusControllerConfig::Attr::reset && r->reset() ) {
                  timeline[ i ].add( host().now(), "reset asserted" );
               }
               if ( a == Hardware::Moduvar::QsfpPlusControllerConfig::Attr::lpMode && r->lpMode() ) {
                  timeline[ i ].add( host().now(), "low power asserted" );
               }
            } ) );
         }
      } else if ( auto rt = host().hwConfigRt()->sfpPlusControllerConfig( name ) ) {
         auto const * r = rt.ptr();
         watches.push_back( std::make_unique< Watch >( r, [ this, r, i, &timeline ]( std::string_view a ) {
            if ( a == Hardware::Moduvar::SfpPlusControllerConfig::Attr::txDisable ) {
               timeline[ i ].add( host().now(), r->txDisable() ? "TX_DISABLE asserted" : "TX_DISABLE released" );
            }
         } ) );
      }
   }

   // What each restart finds, taken just before it.
   std::vector< RestartCapture > restarts;
   struct StopCapture {
      double at, until;
      std::size_t slot;
      int module;
      bool inService = false;
      std::map< std::string, double > dom;
      double faultyAt = -1;  // QSFP: first seen faulty
      // SFP: its controller reads it in service (DOM, or a signal in
      // software); one that is never read cannot notice it stopped.
      bool polled = true;
   };
   std::vector< StopCapture > stops;
   for ( std::size_t k = 0; k < sc.steps().size(); ++k ) {
      auto const & step = sc.steps()[ k ];
      double const before = step.at - 1e-6;
      if ( step.event.action == Action::restartAgent ) {
         host().loop().schedule( before, [ this, &restarts, &sc, &plans, n, at = step.at ] {
            for ( std::size_t i = 0; i < n; ++i ) {
               RestartCapture c{ at, i, sc.cage( i, at - 1e-6 ), false, {}, false };
               if ( c.module >= 0 ) {
                  auto const & m = modules()[ c.module ];
                  auto const * a = host().slotAccess( sc.name( i ) );
                  c.inService = a && a->answering() && a->failNextCount() == 0 && m.checksumOk &&
                                !sc.touchedAt( i, at ) && !refused( plans[ i ].cage, plans[ i ].budgetW, m ) &&
                                inService( i, plans[ i ].cage, m );
                  // A module that still owes its extra reset after a good
                  // signal gets it after the restart too.
                  if ( auto q = qstatus( sc.name( i ) ); q && m.form == Form::qsfp ) {
                     auto qc = qctrl( sc.name( i ) );
                     auto rc = qc ? qc->qsfpResetCtrlSm() : Vyr::Ptr< Moduvar::QsfpResetCtrlSm >();
                     if ( rc && rc->waitForGoodSignal() ) c.inService = false;
                  }
                  if ( m.form == Form::qsfp ) {
                     if ( auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( sc.name( i ) ) ) {
                        c.lowPowerPin = rt->lpMode();
                     }
                  }
                  if ( auto * mem = simModule( sc.name( i ) ) ) {
                     if ( m.form == Form::qsfp ) {
                        if ( auto q = qstatus( sc.name( i ) ) ) {
                           auto const & id = q->sff8436IdEepromContents();
                           c.tuned = id.identifier() == 0x11 && Xcvr::isOpticalModule( id ) &&
                                     Xcvr::tuningParamsSupported( id );
                        }
                        for ( unsigned off : { 86u, 87u, 88u, 98u, 100u, 101u } ) {
                           c.bytes[ { 0x50, off } ] = mem->peek( 0x50, 0, 0, static_cast< std::uint8_t >( off ) );
                        }
                        for ( unsigned off = 234; off <= 241; ++off ) {
                           c.bytes[ { 0x50, 3 * 256 + off } ] =
                              mem->peek( 0x50, 0, 3, static_cast< std::uint8_t >( off ) );
                        }
                     } else {
                        for ( unsigned off : { 110u, 118u } ) {
                           c.bytes[ { 0x51, off } ] = mem->peek( 0x51, 0, 0, static_cast< std::uint8_t >( off ) );
                        }
                     }
                  }
               }
               restarts.push_back( c );
            }
         } );
      }
      if ( step.event.action == Action::stopAnswering ) {
         std::size_t slot = 0;
         while ( sc.name( slot ) != step.event.slot ) ++slot;
         double until = sc.end();
         for ( std::size_t j = k + 1; j < sc.steps().size(); ++j ) {
            if ( sc.steps()[ j ].event.slot == step.event.slot &&
                 sc.steps()[ j ].event.action == Action::resumeAnswering ) {
               until = sc.steps()[ j ].at;
               break;
            }
         }
         host().loop().schedule( before, [ this, &stops, &sc, &plans, slot, at = step.at, until ] {
            StopCapture c{ at, until, slot, sc.cage( slot, at - 1e-6 ), false, {}, -1 };
            if ( c.module >= 0 ) {
               auto const & m = modules()[ c.module ];
               if ( auto st = sfpStatusOf( sc.name( slot ), plans[ slot ].cage ); st && m.form == Form::sfp ) {
                  auto const * id = st->sff8472IdEepromContents();
                  auto const modes = st->resolvedSignalModes();
                  c.polled = ( id && id->domSupported() ) || modes.txFault == Xcvr::SfpSignalMode::sfpSignalModeSw ||
                             modes.rxLos == Xcvr::SfpSignalMode::sfpSignalModeSw;
               }
               auto const * a = host().slotAccess( sc.name( slot ) );
               c.inService = a && a->answering() && a->failNextCount() == 0 && m.checksumOk &&
                             !refused( plans[ slot ].cage, plans[ slot ].budgetW, m ) &&
                             inService( slot, plans[ slot ].cage, m );
               if ( auto q = qstatus( sc.name( slot ) ); q && m.form == Form::qsfp ) {
                  c.dom[ "temperature" ] = q->temperature();
                  c.dom[ "voltage" ] = q->voltage();
                  for ( auto const & [ l, v ] : q->rxPowerMap() ) c.dom[ fmt::format( "rxPower{}", l ) ] = v;
                  for ( auto const & [ l, v ] : q->txPowerMap() ) c.dom[ fmt::format( "txPower{}", l ) ] = v;
                  for ( auto const & [ l, v ] : q->txBiasMap() ) c.dom[ fmt::format( "txBias{}", l ) ] = v;
               }
            }
            stops.push_back( c );
         } );
      }
   }

   // Sampled every half second: removal, refusal and the stopped modules'
   // published status.
   for ( double t = 1; t <= sc.end(); t += 0.5 ) {
      host().runUntil( t );
      for ( std::size_t i = 0; i < n; ++i ) {
         auto const & name = sc.name( i );
         Cage const c = plans[ i ].cage;
         auto st = xstatus( name );
         if ( !st ) {
            violation( t, i, "status", "no status" );
            continue;
         }
         int const mi = sc.cage( i, t );
         double const quiet = t - sc.lastTouch( i, t );
         // Removal: nothing of the module stays once the cool-off is over.
         if ( mi < 0 && quiet >= 3 ) {
            auto const & v = st->vendorInfo();
            if ( st->presence() == Xcvr::XcvrPresence::xcvrPresent ) violation( t, i, "removal", "published present" );
            if ( !( v == Xcvr::VendorInfo() ) ) {
               violation( t, i, "removal", fmt::format( "publishes vendor '{}' part '{}' serial '{}'", v.vendorName,
                                                        v.vendorPn, v.vendorSn ) );
            }
            if ( !st->mediaType().empty() ) violation( t, i, "removal", "publishes media type " + st->mediaType() );
            if ( auto q = qstatus( name ) ) {
               auto const & id = q->sff8436IdEepromContents();
               for ( auto p : { Xcvr::Sff8436PageId::lowerPage00, Xcvr::Sff8436PageId::upperPage00,
                                Xcvr::Sff8436PageId::upperPage03 } ) {
                  if ( id.hasPage( p ) ) violation( t, i, "removal", fmt::format( "keeps ID EEPROM {}", toString( p ) ) );
               }
               if ( q->temperature() != 0 || q->voltage() != 0 || !q->rxPowerMap().empty() ||
                    !q->txPowerMap().empty() || !q->txBiasMap().empty() ) {
                  violation( t, i, "removal", fmt::format( "keeps DOM (temperature {} voltage {} lanes {})",
                                                           q->temperature(), q->voltage(), q->rxPowerMap().size() ) );
               }
               if ( q->adapterPresent() || q->qsa28() || q->swizzled() || q->sfpStatus() ) {
                  violation( t, i, "removal", fmt::format( "keeps adapter: present {} qsa28 {} swizzled {} nested {}",
                                                           q->adapterPresent(), q->qsa28(), q->swizzled(),
                                                           static_cast< bool >( q->sfpStatus() ) ) );
               }
            }
            if ( auto s = sstatus( name ) ) {
               if ( !s->idEepromContents( 0 ).empty() || !s->idEepromContents( 1 ).empty() ) {
                  violation( t, i, "removal", "keeps ID EEPROM A0h/A2h" );
               }
               if ( s->temperature() != 0 || s->voltage() != 0 || s->txBias() != 0 || s->txPower() != 0 ||
                    s->rxPower() != 0 || !s->registerDataMap().empty() ) {
                  violation( t, i, "removal", fmt::format( "keeps DOM (temperature {} registers {})", s->temperature(),
                                                           s->registerDataMap().size() ) );
               }
            }
            continue;
         }
         if ( mi < 0 ) continue;
         Module const & m = modules()[ mi ];
         double const in = sc.insertedAt( i, t );
         bool const answering = !sc.stopped( i, t );
         // Refused: the state says so once the slot has been left alone.
         if ( refused( c, plans[ i ].budgetW, m ) && quiet >= Scenario::settle && answering &&
              !sc.faultedBetween( i, in, t ) ) {
            if ( m.form == Form::qsfp ) {
               auto q = qctrl( name );
               if ( q && q->ctrlState() != QsfpCtrlState::xcvrRejected ) {
                  violation( t, i, "refused", fmt::format( "{} ({} W, budget {} W) in state {}", m.name, m.powerW,
                                                           plans[ i ].budgetW, toString( q->ctrlState() ) ) );
               }
            } else if ( auto s = sctrl( name, c ); !s || s->ctrlState() != SfpCtrlState::xcvrRejected ) {
               violation( t, i, "refused", fmt::format( "{} ({} W, budget {} W) in state {}", m.name, m.powerW,
                                                        plans[ i ].budgetW,
                                                        s ? std::string( toString( s->ctrlState() ) ) : "none" ) );
            }
         }
         // A slot left alone with a good module it can power holds it in service.
         if ( !refused( c, plans[ i ].budgetW, m ) && m.checksumOk && quiet >= Scenario::settle && answering &&
              !sc.faultedBetween( i, t - Scenario::settle, t ) && !sc.faultedBetween( i, in, t ) ) {
            std::string why;
            if ( !inService( i, c, m, &why ) && !failedSince( name, std::max( in, t - Scenario::settle ), t ) ) {
               violation( t, i, "service", m.name + " not in service: " + why );
            }
         }
      }
      // A module a restart found in service is in service again 20 s on.
      for ( auto const & r : restarts ) {
         if ( !r.inService || t < r.at + 20 || t >= r.at + 20.5 ) continue;
         if ( sc.nextTouch( r.slot, r.at ) <= t || sc.faultedBetween( r.slot, r.at - 1e-6, t ) ) continue;
         std::string why;
         Module const & m = modules()[ r.module ];
         if ( !inService( r.slot, plans[ r.slot ].cage, m, &why ) ) {
            violation( t, r.slot, "restart service",
                       fmt::format( "{} in service across the restart at {:.3f}, 20 s on: {}", m.name, r.at, why ) );
         }
      }
      // Stopped modules: what stays while they are faulty.
      for ( auto & s : stops ) {
         if ( !s.inService || t <= s.at ) continue;
         Module const & m = modules()[ s.module ];
         double const handled = sc.nextPresenceHandling( s.slot, s.at );
         if ( t >= handled ) continue;
         Cage const c = plans[ s.slot ].cage;
         if ( m.form == Form::sfp ) {
            // Faulty publishes statistics only: the module stays as it was.
            auto st = sfpStatusOf( sc.name( s.slot ), c );
            if ( !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
               violation( t, s.slot, "stopped SFP", "not published present" );
            } else if ( withoutPadding( st->vendorInfo().vendorPn ) != m.partNumber ) {
               violation( t, s.slot, "stopped SFP", "identity lost: part '" + st->vendorInfo().vendorPn + "'" );
            }
            continue;
         }
         if ( s.faultyAt < 0 ) {
            if ( auto qc = qctrl( sc.name( s.slot ) ); qc && qc->ctrlState() == QsfpCtrlState::faulty ) s.faultyAt = t;
         }
         auto q = qstatus( sc.name( s.slot ) );
         if ( !q ) continue;
         if ( q->presence() != Xcvr::XcvrPresence::xcvrPresent ) violation( t, s.slot, "stopped QSFP", "not present" );
         if ( withoutPadding( q->vendorInfo().vendorPn ) != m.partNumber ) {
            violation( t, s.slot, "stopped QSFP", "identity lost: part '" + q->vendorInfo().vendorPn + "'" );
         }
         if ( !q->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage00 ) ) {
            violation( t, s.slot, "stopped QSFP", "ID EEPROM upper page 00h gone" );
         }
         // The last DOM block stays as it was before the module stopped,
         // unless it answered again and was polled since.
         if ( t < s.until ) {
            std::map< std::string, double > dom;
            dom[ "temperature" ] = q->temperature();
            dom[ "voltage" ] = q->voltage();
            for ( auto const & [ l, v ] : q->rxPowerMap() ) dom[ fmt::format( "rxPower{}", l ) ] = v;
            for ( auto const & [ l, v ] : q->txPowerMap() ) dom[ fmt::format( "txPower{}", l ) ] = v;
            for ( auto const & [ l, v ] : q->txBiasMap() ) dom[ fmt::format( "txBias{}", l ) ] = v;
            if ( dom != s.dom ) {
               std::string diff;
               for ( auto const & [ k, v ] : s.dom ) {
                  auto it = dom.find( k );
                  if ( it == dom.end() ) diff += " " + k + " gone";
                  else if ( it->second != v ) diff += fmt::format( " {} {} -> {}", k, v, it->second );
               }
               violation( t, s.slot, "stopped QSFP", "DOM changed:" + diff );
            }
         }
      }
   }

   // Restart writes and service, from the bus log and the timelines.
   for ( auto const & r : restarts ) {
      if ( !r.inService ) continue;
      auto const & name = sc.name( r.slot );
      Module const & m = modules()[ r.module ];
      double const until = std::min( sc.nextTouch( r.slot, r.at ), r.at + 25 );
      if ( sc.faultedBetween( r.slot, r.at - 1e-6, until ) ) continue;
      // Every byte written, with what the module held just before.
      struct Write {
         double at;
         std::uint8_t device;
         unsigned key;  // page * 256 + offset
         std::uint8_t value, had;
      };
      std::vector< Write > writes;
      std::map< std::pair< std::uint8_t, unsigned >, std::uint8_t > now = r.bytes;
      unsigned page50 = 0, page51 = 0;
      // The window ends before the next event: what that event does is its own.
      for ( auto const * e : busLog( name, r.at, until - 1e-9 ) ) {
         if ( !e->write || !e->ok ) continue;
         for ( std::size_t b = 0; b < e->data.size(); ++b ) {
            unsigned const off = e->offset + static_cast< unsigned >( b );
            std::uint8_t const v = e->data[ b ];
            unsigned const page = e->device == 0x50 ? page50 : e->device == 0x51 ? page51 : 0;
            unsigned const key = off >= 128 ? page * 256 + off : off;
            writes.push_back( { e->time, e->device, key, v, now[ { e->device, key } ] } );
            now[ { e->device, key } ] = v;
            if ( off == 127 && e->device == 0x50 ) page50 = v;
            if ( off == 127 && e->device == 0x51 ) page51 = v;
         }
      }
      // A pair written in one go changes the module when either byte does.
      auto changedNear = [ & ]( Write const & w, std::uint8_t device, unsigned key ) {
         for ( auto const & o : writes ) {
            if ( o.device == device && o.key == key && std::abs( o.at - w.at ) <= 0.1 && o.value != o.had ) return true;
         }
         return w.value != w.had;
      };
      bool first86 = false, first93 = false;
      for ( auto const & w : writes ) {
         std::string what;
         unsigned const off = w.key % 256, page = w.key / 256;
         if ( m.form == Form::qsfp ) {
            if ( w.device != 0x50 ) {
               what = fmt::format( "device {:#x} byte {} = {:#04x}", w.device, off, w.value );
            } else if ( off == 127 || off == 100 || off == 101 ) {
               // page select; the operating interrupt masks
            } else if ( off == 86 ) {
               // The take-over writes the map it read back; in operating the
               // map the interfaces want, when it differs.
               std::uint8_t const back = r.bytes.at( { 0x50, 86 } );
               if ( !first86 && w.value != back ) {
                  what = fmt::format( "byte 86 = {:#04x}, read back {:#04x}", w.value, back );
               } else if ( first86 && w.value == w.had ) {
                  what = fmt::format( "byte 86 = {:#04x} again", w.value );
               }
               first86 = true;
            } else if ( off == 87 || off == 88 || off == 98 ) {
               // Rate select and CDR control go in one request, written only
               // when the module's own bytes do not give the wanted rate.
               auto written = [ & ]( unsigned k ) -> std::optional< std::uint8_t > {
                  for ( auto const & o : writes ) {
                     if ( o.device == 0x50 && o.key == k && std::abs( o.at - w.at ) <= 0.1 ) return o.value;
                  }
                  return std::nullopt;
               };
               int const had = laneRate( r.bytes.at( { 0x50, 87 } ), r.bytes.at( { 0x50, 88 } ),
                                         r.bytes.at( { 0x50, 98 } ) );
               auto const w87 = written( 87 ), w88 = written( 88 ), w98 = written( 98 );
               bool needless = false;
               if ( w87 || w88 ) {
                  needless = laneRate( w87.value_or( r.bytes.at( { 0x50, 87 } ) ),
                                       w88.value_or( r.bytes.at( { 0x50, 88 } ) ),
                                       w98.value_or( r.bytes.at( { 0x50, 98 } ) ) ) == had && had != 0;
               } else if ( w98 ) {
                  needless = had != 0 && ( had >= 2 ) == ( *w98 == 0xFF );
               }
               if ( needless ) {
                  what = fmt::format( "rate select / CDR control byte {} = {:#04x}; the module's bytes {:02x} {:02x} "
                                      "{:02x} already give lane rate {}",
                                      off, w.value, r.bytes.at( { 0x50, 87 } ), r.bytes.at( { 0x50, 88 } ),
                                      r.bytes.at( { 0x50, 98 } ), had );
               }
            } else if ( off == 93 ) {
               // A module taken over with its low-power pin still asserted (an
               // earlier take-over found it mid bring-up, before its initial
               // control writes): the first pass in operating releases the
               // pin and writes byte 93 once, power override on, low power
               // off, the high power classes as the module needs and the slot
               // allows. Nothing else writes byte 93 in a take-over.
               // A module kept in service fits its slot: the enables follow its class.
               std::uint8_t const want =
                  0x01 | ( m.powerW > 3.5 + 1e-9 ? 0x04 : 0x00 ) | ( m.class8 ? 0x08 : 0x00 );
               if ( !r.lowPowerPin || first93 || w.value != want ) {
                  what = fmt::format( "byte 93 = {:#04x} (want {:#04x} once){}", w.value, want,
                                      r.lowPowerPin ? "" : ", the low-power pin released" );
               }
               first93 = true;
            } else if ( page == 3 && off >= 234 && off <= 239 ) {
               std::uint8_t const had = r.bytes.at( { 0x50, w.key } );
               if ( w.value != had ) {
                  what = fmt::format( "tuning page 03h byte {} = {:#04x}, in force {:#04x}", off, w.value, had );
               }
            } else {
               what = off >= 128 ? fmt::format( "page {:02x}h byte {} = {:#04x}", page, off, w.value )
                                 : fmt::format( "byte {} = {:#04x}", off, w.value );
            }
         } else if ( w.device == 0x56 ) {
            // the copper PHY: detection, and programming when it differs
         } else if ( w.device != 0x51 ) {
            what = fmt::format( "device {:#x} byte {} = {:#04x}", w.device, off, w.value );
         } else if ( off == 127 || ( page == 2 && ( off == 144 || off == 145 ) ) ) {
            // page select; the tunable channel
         } else if ( off == 110 ) {
            if ( w.value & 0x40 ) {
               what = fmt::format( "byte 110 = {:#04x} switches the transmitter off", w.value );
            } else if ( ( w.value & 0x48 ) == ( w.had & 0x48 ) && !changedNear( w, 0x51, 118 ) ) {
               what = fmt::format( "byte 110 = {:#04x}, its selects as the module had them", w.value );
            }
         } else if ( off == 118 ) {
            // The module's own byte with the power level select set (when
            // it needs its high power level) and the rate select RS1.
            std::uint8_t const own = r.bytes.at( { 0x51, 118 } );
            bool const select = m.powerW >= 1.5 - 1e-9 || ( own & 0x01 );
            if ( ( w.value & ~0x09 ) != ( own & ~0x09 ) || bool( w.value & 0x01 ) != select ) {
               what = fmt::format( "byte 118 = {:#04x}, the module's own {:#04x}", w.value, own );
            }
         } else {
            what = fmt::format( "A2h byte {} = {:#04x}", off, w.value );
         }
         if ( !what.empty() ) {
            violation( w.at, r.slot, "restart writes",
                       fmt::format( "{} in service across the restart at {:.3f}: {}", m.name, r.at, what ) );
         }
      }
      if ( r.tuned && until - r.at >= 20 ) {
         bool rewritten = false;
         for ( auto const & w : writes ) rewritten |= w.device == 0x50 && w.key == 3 * 256 + 234;
         if ( !rewritten ) {
            violation( r.at, r.slot, "restart writes",
                       fmt::format( "{} in service across the restart at {:.3f}: its tuning (page 03h bytes "
                                    "234-239) not written again in operating",
                                    m.name, r.at ) );
         }
      }
      for ( auto const & ch : timeline[ r.slot ].changes ) {
         if ( ch.at <= r.at || ch.at >= until ) continue;
         if ( ch.what == "TX_DISABLE released" ) continue;
         violation( ch.at, r.slot, "restart service",
                    fmt::format( "{} in service across the restart at {:.3f}: {}", m.name, r.at, ch.what ) );
      }
   }

   // Refused modules: their transmitters stay off for as long as they are in.
   for ( std::size_t i = 0; i < n; ++i ) {
      auto const & name = sc.name( i );
      Cage const c = plans[ i ].cage;
      // Each stay of a module in the cage: [from, to).
      struct Stay {
         int module;
         double from, to;
      };
      std::vector< Stay > stays;
      int cur = sc.cage( i, 0 );
      double from = 0;
      for ( auto const & s : sc.steps() ) {
         if ( s.event.slot != name ) continue;
         if ( s.event.action != Action::insert && s.event.action != Action::remove ) continue;
         if ( cur >= 0 ) stays.push_back( { cur, from, s.at } );
         cur = s.event.action == Action::insert ? s.module : -1;
         from = s.at;
      }
      if ( cur >= 0 ) stays.push_back( { cur, from, sc.end() } );
      for ( auto const & stay : stays ) {
         Module const & m = modules()[ stay.module ];
         if ( !refused( c, plans[ i ].budgetW, m ) ) continue;
         for ( auto const * e : busLog( name, stay.from, stay.to ) ) {
            if ( !e->write || !e->ok ) continue;
            for ( std::size_t b = 0; b < e->data.size(); ++b ) {
               unsigned const off = e->offset + static_cast< unsigned >( b );
               std::uint8_t const v = e->data[ b ];
               if ( m.form == Form::qsfp && e->device == 0x50 && off == 86 && ( v & 0x0F ) != 0x0F ) {
                  violation( e->time, i, "refused",
                             fmt::format( "{} ({} W, budget {} W): byte 86 = {:#04x} lets transmitters on", m.name,
                                          m.powerW, plans[ i ].budgetW, v ) );
               }
               if ( m.form == Form::sfp && e->device == 0x51 && off == 110 && !( v & 0x40 ) ) {
                  violation( e->time, i, "refused",
                             fmt::format( "{} ({} W, budget {} W): byte 110 = {:#04x} lets the transmitter on", m.name,
                                          m.powerW, plans[ i ].budgetW, v ) );
               }
            }
         }
         if ( c == Cage::sfp ) {
            for ( auto const & ch : timeline[ i ].changes ) {
               if ( ch.at > stay.from && ch.at < stay.to && ch.what == "TX_DISABLE released" ) {
                  violation( ch.at, i, "refused",
                             fmt::format( "{} ({} W, budget {} W): TX_DISABLE released", m.name, m.powerW,
                                          plans[ i ].budgetW ) );
               }
            }
         }
      }
   }

   // Stopped modules: where they go, from the bus log and the system log.
   for ( auto const & s : stops ) {
      if ( !s.inService ) continue;
      auto const & name = sc.name( s.slot );
      Cage const c = plans[ s.slot ].cage;
      Module const & m = modules()[ s.module ];
      double const handled = sc.nextPresenceHandling( s.slot, s.at );
      if ( m.form == Form::qsfp ) {
         // Five failed polls, five resets of failed bring-ups: well within a minute.
         if ( std::min( s.until, handled ) - s.at < 60 ) continue;
         if ( s.faultyAt < 0 ) {
            violation( s.at, s.slot, "stopped QSFP",
                       fmt::format( "{} stopped at {:.3f} never went faulty", m.name, s.at ) );
            continue;
         }
         // From faulty on nothing, while the slot waits for its presence handling.
         auto const log = busLog( name, s.faultyAt, handled );
         if ( !log.empty() ) {
            violation( log.front()->time, s.slot, "stopped QSFP",
                       fmt::format( "{} faulty at {:.2f}, still accessed: {} {} device {:#x} offset {}, {} in all",
                                    m.name, s.faultyAt, log.front()->write ? "write" : "read", log.front()->time,
                                    log.front()->device, log.front()->offset, log.size() ) );
         }
         bool logged = false;
         for ( auto const & rec : Vyr::LogSink::instance().records() ) {
            if ( rec.time > s.at && rec.time < handled && rec.key == "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" &&
                 rec.text.find( name ) != std::string::npos ) {
               logged = true;
            }
         }
         if ( !logged ) {
            violation( s.at, s.slot, "stopped QSFP",
                       m.name + " never logged TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" );
         }
         continue;
      }
      if ( c == Cage::driverSfp ) continue;
      double const end = std::min( s.until, handled );
      // Without DOM or a signal read in software nothing is read in
      // service: no transfer fails, and the module stays as it was. Once a
      // transfer of it fails (a restart reads it again) it retries as any.
      if ( !s.polled && !failedSince( name, s.at, end ) ) continue;
      auto const log = busLog( name, s.at, end );
      unsigned rereads = 0;
      double lastReread = s.at, lastAccess = s.at;
      for ( auto const * e : log ) {
         if ( !e->write && e->device == 0x50 && e->offset == 0 ) {
            ++rereads;
            lastReread = e->time;
         }
         lastAccess = std::max( lastAccess, e->time );
      }
      if ( end - s.at >= 20 * 5.0 + 15 ) {
         // The retries are used up: 19 re-reads of A0h, then silence.
         if ( rereads != 19 ) {
            violation( s.at, s.slot, "stopped SFP",
                       fmt::format( "{} stopped {:.3f}-{:.3f}: {} re-reads of A0h, not 19", m.name, s.at, end,
                                    rereads ) );
         }
         if ( lastAccess > lastReread ) {
            violation( lastAccess, s.slot, "stopped SFP",
                       fmt::format( "{} accessed at {:.3f}, after its last retry at {:.3f}", m.name, lastAccess,
                                    lastReread ) );
         }
      } else if ( s.until < handled && handled - s.until >= 20 ) {
         // It answered within its retries: back in service, checked by the
         // samples above ("service") once the slot was left alone.
         if ( rereads > 19 ) {
            violation( s.at, s.slot, "stopped SFP",
                       fmt::format( "{} stopped {:.3f}-{:.3f}: {} re-reads of A0h", m.name, s.at, end, rereads ) );
         }
      }
   }

   // Replaying a seed: VANTREL_CAMPAIGN_BUSLOG=Ethernet3 prints that slot's
   // bus operations and presence and pin changes.
   if ( char const * dump = std::getenv( "VANTREL_CAMPAIGN_BUSLOG" ) ) {
      for ( std::size_t i = 0; i < n; ++i ) {
         if ( sc.name( i ) != dump ) continue;
         for ( auto const * e : busLog( sc.name( i ), 0, sc.end() ) ) {
            std::printf( "%s\n", Sim::SmbusAccelerator::logLine( *e ).c_str() );
         }
         for ( auto const & ch : timeline[ i ].changes ) std::printf( "%10.3f %s\n", ch.at, ch.what.c_str() );
      }
   }
   bool const strict = std::getenv( "VANTREL_CAMPAIGN_STRICT" ) != nullptr;
   std::string failing, open;
   for ( auto const & v : violations_ ) {
      std::string const line = fmt::format( "{:8.2f} {} [{}] {}", v.t, sc.name( v.slot ), v.invariant, v.what );
      char const * f = openFault( v );
      if ( f && !strict ) open += line + "\n           open fault: " + f + "\n";
      else failing += line + "\n";
   }
   if ( !open.empty() ) std::printf( "seed %u: violations of open faults\n%s", seed, open.c_str() );
   EXPECT_TRUE( failing.empty() ) << "seed " << seed << " (replay: VANTREL_CAMPAIGN_SEED=" << seed
                                  << " vantrel-tests --gtest_filter='*SffSwapCampaign*')\n"
                                  << failing << sc.describe();
   watches.clear();
   nestedWatches.clear();
   host_.reset();
}

INSTANTIATE_TEST_SUITE_P( Seeds, SffSwapCampaign, ::testing::ValuesIn( campaignSeeds( 8 ) ), seedName );

} // namespace
} // namespace VantrelTest
