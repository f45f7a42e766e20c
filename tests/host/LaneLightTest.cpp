// The light of each lane, end to end through the host: a media lane the
// module does not have reads no light, sent or received; the operator's
// transmitter disable darkens exactly the lanes of the interface it names,
// over the bus, in what the agent publishes and in the host's lane view, and
// light returns once it is taken back. The monitors move, as they do in
// the host binary, so that a lit lane never reads 0 by chance.
#include "CaseName.h"
#include "HostFixture.h"
#include "ImageFiles.h"

#include "Interface/EthIntf.h"
#include "sim/PagedModule.h"
#include "sim/SlotHardware.h"

#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// The lane view's cells: no cell holds a blank.
std::vector< std::vector< std::string > > laneLines( std::string const & text ) {
   std::vector< std::vector< std::string > > out;
   std::istringstream in( text );
   for ( std::string l; std::getline( in, l ); ) {
      std::istringstream words( l );
      auto & cells = out.emplace_back();
      for ( std::string w; words >> w; ) cells.push_back( w );
   }
   return out;
}

class LaneLight : public HostTest {
 protected:
   VantrelHost::Host & startMoving( VantrelHost::SwitchDesc sw ) {
      VantrelHost::HostOptions o;
      o.movingMonitors = true;
      return start( std::move( sw ), o );
   }
   // One lane of the lane view, by column title.
   std::map< std::string, std::string > laneRow( std::string const & slot, unsigned lane ) {
      auto const ls = laneLines( host().statusLanes() );
      if ( ls.empty() ) return {};
      for ( std::size_t i = 1; i < ls.size(); ++i ) {
         // The titles "rx mW" and the like are two words each.
         static char const * const titles[] = { "slot",    "lane", "interface", "rx mW", "rx dBm", "tx mW",
                                                 "tx dBm",  "bias mA", "los",    "fault", "cdr",    "alarms" };
         auto const & c = ls[ i ];
         if ( c.size() != std::size( titles ) || c[ 0 ] != slot || c[ 1 ] != std::to_string( lane ) ) continue;
         std::map< std::string, std::string > out;
         for ( std::size_t k = 0; k < c.size(); ++k ) out[ titles[ k ] ] = c[ k ];
         return out;
      }
      ADD_FAILURE() << "no lane " << lane << " of " << slot << " in\n" << host().statusLanes();
      return {};
   }
   Xcvr::DomInfo cmisLane( std::string const & slot, unsigned lane ) {
      auto st = status( slot );
      EXPECT_TRUE( st );
      return st ? st->domInfo( static_cast< Xcvr::LaneId >( lane ) ).value_or( Xcvr::DomInfo{} ) : Xcvr::DomInfo{};
   }
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfpStatus( std::string const & slot ) {
      return Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( slot ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfConfig > intfConfig( std::string const & intf ) {
      auto const & v = host().rootObjects().at( "ethIntfConfigDir" );
      auto d = Vyr::ptrCast< Vyr::Dir >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( v ) );
      return d ? Vyr::ptrCast< Interface::EthPhyIntfConfig >( d->entityPtr( intf ) )
               : Vyr::Ptr< Interface::EthPhyIntfConfig >();
   }
   void clearBus() {
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
   }
   // The values a slot's module had written to one byte since the last
   // clearBus (page: of the upper memory, as the writes selected it; the
   // page in force at the clear is taken from the module).
   std::vector< unsigned > writesTo( std::string const & slot, unsigned page, unsigned offset,
                                     unsigned pageAtClear ) {
      std::vector< unsigned > out;
      unsigned at = pageAtClear;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( e.slot != slot || !e.write || !e.ok || e.device != 0x50 ) continue;
            for ( std::size_t i = 0; i < e.data.size(); ++i ) {
               unsigned const off = e.offset + static_cast< unsigned >( i );
               if ( off == 127 ) at = e.data[ i ];
               bool const here = off < 128 ? page == 0x100 : at == page;
               if ( off == offset && here ) out.push_back( e.data[ i ] );
            }
         }
      }
      return out;
   }
};

// ---------------------------------------------------------------- lanes a module has

struct LanesCase {
   char const * name;
   K kind;
   std::string image;
   std::uint8_t has;  // the media lanes the module has, of the cage's eight
};
void PrintTo( LanesCase const & c, std::ostream * os ) { *os << c.name; }

class ModuleLanes : public LaneLight, public ::testing::WithParamInterface< LanesCase > {};

TEST_P( ModuleLanes, ALaneTheModuleDoesNotHaveReadsNoLightInOrOut ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back( slot( "Ethernet1", c.kind ) );
   s.lanes = 8;
   s.maxPowerW = 25;
   s.module = VantrelHost::ModuleDesc{ c.image };
   startMoving( sw );
   // A coherent data path takes some 40 s to come up.
   host().runFor( 90 );
   auto st = status( "Ethernet1" );
   ASSERT_TRUE( st );
   ASSERT_EQ( st->domInfoMap().size(), 8u );
   for ( unsigned lane = 0; lane < 8; ++lane ) {
      SCOPED_TRACE( lane );
      bool const has = c.has >> lane & 1;
      auto const d = cmisLane( "Ethernet1", lane );
      EXPECT_EQ( d.rxPower > 0, has ) << d.rxPower;
      EXPECT_EQ( d.txPower > 0, has ) << d.txPower;
      EXPECT_EQ( d.txBias > 0, has ) << d.txBias;
      auto l = laneRow( "Ethernet1", lane );
      EXPECT_EQ( l[ "rx dBm" ] == "dark", !has );
      EXPECT_EQ( l[ "tx dBm" ] == "dark", !has );
      if ( !has ) {
         EXPECT_EQ( l[ "rx mW" ], "0.0000" );
         EXPECT_EQ( l[ "tx mW" ], "0.0000" );
      }
   }
   // The table shows the lowest lane the module has, never an unlit one.
   auto const table = host().statusTable();
   EXPECT_EQ( table.find( "dark" ), std::string::npos ) << table;
   EXPECT_EQ( table.find( "inf" ), std::string::npos ) << table;
}

INSTANTIATE_TEST_SUITE_P(
   Images, ModuleLanes,
   ::testing::Values(
      // No page 01h: the lanes its application's host lanes carry.
      LanesCase{ "Dr4CaptureInAnEightLaneCage", K::qsfpDd, moduleImage( "54-innolight-t-dp4cnh-n00.hex" ), 0x0f },
      // Media lane assignment in page 01h.
      LanesCase{ "Dr4", K::qsfpDd, exampleImage( "qsfpdd-400g-dr4.hex" ), 0x0f },
      LanesCase{ "TwoDr4", K::osfp, exampleImage( "osfp-800g-2xdr4.hex" ), 0xff },
      // One media lane, for its muxponder application too.
      LanesCase{ "CoherentZr", K::qsfpDd, exampleImage( "400zr-coherent.hex" ), 0x01 } ),
   caseName< LanesCase > );

// ---------------------------------------------------------------- transmitter disable

// The operator turns transmitters off: the global configuration's
// transmit-disable set for a coherent CMIS module's lane-0 interface, an
// interface's enabled setting for the others. Each module goes dark on the
// lanes of the interface named and nowhere else, and lights again when the
// setting is taken back; the transmit-disable set leaves a module that is not
// coherent alone.
enum class Off { txDisabledIntf, intfDisabled };
struct Disabled {
   char const * slot;
   K kind;
   unsigned lanes;
   unsigned interfaces;
   unsigned speedGbps;
   std::string image;
   Off how;
   char const * intf;
   // The register that turns the lanes off (page 0x100: lower memory): Tx
   // disable; the data-path control (DPDeinit) of a module that advertises
   // no Tx disable.
   unsigned page;
   unsigned offset;
   std::uint8_t dark;  // the lanes the setting darkens, as the register holds them
   std::uint8_t has;   // the lanes the module has
};
std::vector< Disabled > disabledSlots() {
   return {
      { "Ethernet1", K::qsfpDd, 8, 1, 400, exampleImage( "400zr-coherent.hex" ), Off::txDisabledIntf, "Ethernet1/1", 0x10,
        130, 0x01, 0x01 },
      { "Ethernet2", K::qsfp, 4, 4, 0, exampleImage( "qsfp28-100g-sr4.hex" ), Off::intfDisabled, "Ethernet2/2", 0x100, 86,
        0x02, 0x0f },
      { "Ethernet3", K::osfp, 8, 2, 400, exampleImage( "osfp-800g-2xdr4.hex" ), Off::intfDisabled, "Ethernet3/5", 0x10, 128,
        0xf0, 0xff },
      // Not coherent: the transmit-disable set is not for it.
      { "Ethernet4", K::qsfpDd, 8, 1, 400, exampleImage( "qsfpdd-400g-dr4.hex" ), Off::txDisabledIntf, "Ethernet4/1", 0x10,
        128, 0x00, 0x0f },
   };
}

struct MonitorsCase {
   char const * name;
   bool moving;
};
void PrintTo( MonitorsCase const & c, std::ostream * os ) { *os << c.name; }

class TransmitterDisable : public LaneLight, public ::testing::WithParamInterface< MonitorsCase > {
 protected:
   // What each slot's lanes show: published and in the lane view, dark
   // transmitters where `off` says, light received on every lane it has.
   void expectLight( Disabled const & d, std::uint8_t off ) {
      SCOPED_TRACE( d.slot );
      bool const cmis = d.kind != K::qsfp;
      auto qs = qsfpStatus( d.slot );
      ASSERT_TRUE( cmis || qs );
      for ( unsigned lane = 0; lane < ( cmis ? 8u : 4u ); ++lane ) {
         SCOPED_TRACE( lane );
         bool const has = d.has >> lane & 1, lit = has && !( off >> lane & 1 );
         auto const id = static_cast< Xcvr::LaneId >( lane );
         double tx = 0, bias = 0, rx = 0;
         if ( cmis ) {
            auto const v = cmisLane( d.slot, lane );
            tx = v.txPower, bias = v.txBias, rx = v.rxPower;
         } else {
            tx = qs->txPower( id ).value_or( 0 ), bias = qs->txBias( id ).value_or( 0 ), rx = qs->rxPower( id ).value_or( 0 );
         }
         EXPECT_EQ( tx > 0, lit ) << tx;
         EXPECT_EQ( bias > 0, lit ) << bias;
         EXPECT_EQ( rx > 0, has ) << "the receiver sees light whatever the transmitter does: " << rx;
         auto l = laneRow( d.slot, lane );
         EXPECT_EQ( l[ "tx dBm" ] == "dark", !lit ) << l[ "tx dBm" ];
         EXPECT_EQ( l[ "tx mW" ] == "0.0000", !lit ) << l[ "tx mW" ];
         EXPECT_EQ( l[ "rx dBm" ] == "dark", !has ) << l[ "rx dBm" ];
      }
   }
   Sim::PagedModule & module( Disabled const & d ) {
      auto m = Vyr::ptrCast< Sim::PagedModule >( host().slotHardware( d.slot )->module() );
      EXPECT_TRUE( m ) << d.slot;
      return *m;
   }
   unsigned pageAtClear( Disabled const & d ) { return module( d ).peek( 0x50, 0, 0, 127 ); }
   std::uint8_t registerValue( Disabled const & d ) {
      auto & m = module( d );
      return d.page == 0x100 ? m.peek( 0x50, 0, 0, static_cast< std::uint8_t >( d.offset ) )
                             : m.peek( 0x50, 0, static_cast< std::uint8_t >( d.page ),
                                        static_cast< std::uint8_t >( d.offset ) );
   }
   void set( Disabled const & d, bool disabled ) {
      if ( d.how == Off::txDisabledIntf ) {
         if ( disabled ) host().xgc()->txDisabledIntfIs( Quilo::IntfId( d.intf ), true );
         else host().xgc()->txDisabledIntfDel( Quilo::IntfId( d.intf ) );
         return;
      }
      auto cfg = intfConfig( d.intf );
      ASSERT_TRUE( cfg ) << d.intf;
      cfg->enabledIs( !disabled );
   }
   // Sets every slot's setting, runs, and checks what went over the bus and
   // what each module shows.
   void turn( bool disabled ) {
      auto const slots = disabledSlots();
      std::vector< unsigned > pages;
      clearBus();
      for ( auto const & d : slots ) pages.push_back( pageAtClear( d ) );
      for ( auto const & d : slots ) set( d, disabled );
      // A data path that went down comes up again within some 20 s.
      host().runFor( 30 );
      for ( std::size_t i = 0; i < slots.size(); ++i ) {
         auto const & d = slots[ i ];
         SCOPED_TRACE( d.slot );
         std::uint8_t const want = disabled ? d.dark : 0;
         auto const w = writesTo( d.slot, d.page, d.offset, pages[ i ] );
         if ( d.dark ) {
            ASSERT_FALSE( w.empty() ) << "the register is written";
            EXPECT_EQ( w.back(), want );
         } else {
            EXPECT_TRUE( w.empty() );
         }
         EXPECT_EQ( registerValue( d ), want );
         expectLight( d, want );
      }
   }
};

TEST_P( TransmitterDisable, DarkensExactlyTheLanesOfTheInterfaceNamedAndLightReturns ) {
   VantrelHost::SwitchDesc sw;
   for ( auto const & d : disabledSlots() ) {
      auto & s = sw.slots.emplace_back( slot( d.slot, d.kind ) );
      s.lanes = d.lanes;
      s.interfaces = d.interfaces;
      s.speedGbps = d.speedGbps;
      s.maxPowerW = 25;
      s.module = VantrelHost::ModuleDesc{ d.image };
   }
   VantrelHost::HostOptions o;
   o.movingMonitors = GetParam().moving;
   start( sw, o );
   // The coherent data path takes some 40 s to come up.
   host().runFor( 90 );
   for ( auto const & d : disabledSlots() ) {
      ASSERT_EQ( registerValue( d ), 0 ) << d.slot << ": on once the data paths are up";
      expectLight( d, 0 );
   }
   turn( true );
   turn( false );
}

INSTANTIATE_TEST_SUITE_P( Monitors, TransmitterDisable,
                          ::testing::Values( MonitorsCase{ "moving", true }, MonitorsCase{ "fixed", false } ),
                          caseName< MonitorsCase > );

} // namespace
} // namespace VantrelTest
