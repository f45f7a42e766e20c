// The publishers the host runs beside the controllers, end to end: every
// configured interface gets its transceiver status entry, RJ45 ports publish
// presence, the fixed flag and their BASE-T type, the slice's generation
// makes the subdomain entities, and the PHY agents' sequence status is
// mounted and relayed per PHY agent.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Hardware/L1Topology.h"
#include "Interface/Subdomain.h"
#include "Xcvr/IntfNames.h"
#include "Vantrel/status/EthIntfXcvrStatusHelper.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusDirSm.h"

#include <algorithm>
#include <rapidjson/document.h>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using P = Interface::PhySignalStatus;

std::size_t traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

class IntfStatusPublishers : public HostTest {
 protected:
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfStatus( std::string const & intf ) {
      return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( intf ) );
   }
   Vyr::Ptr< Xcvr::Rj45NewStatus > rj45Status( std::string const & port ) {
      return Vyr::ptrCast< Xcvr::Rj45NewStatus >( host().xcvrStatusDir()->entityPtr( port ) );
   }
   static VantrelHost::SwitchDesc rj45Switch( std::string const & mediaType ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::rj45 ) );
      sw.slots.back().mediaType = mediaType;
      sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
      return sw;
   }
};

TEST_F( IntfStatusPublishers, EveryConfiguredInterfaceHasItsEntryAndTheDirectoryItsGeneration ) {
   auto & h = start( busySwitch() );
   h.runFor( 5 );
   auto const & configured = h.ethIntfConfigDir()->entities();
   ASSERT_FALSE( configured.empty() );
   for ( auto const & [ name, c ] : configured ) EXPECT_TRUE( intfStatus( name ) ) << name;
   EXPECT_EQ( h.intfXcvrStatusDir()->entities().size(), configured.size() );
   auto const reactor = Vyr::ptrCast< Xcvr::IntfXcvrStatusReactor >( h.intfXcvrStatusReactor() );
   ASSERT_TRUE( reactor );
   EXPECT_NE( reactor->generationId(), 0u );
   EXPECT_EQ( h.intfXcvrStatusDir()->generationId(), reactor->generationId() );

   // An interface configured later gets one; one whose configuration goes
   // loses it.
   auto const c = Vyr::make< Interface::EthPhyIntfConfig >( "Ethernet42" );
   h.ethIntfConfigDir()->entityIs( c );
   EXPECT_TRUE( intfStatus( "Ethernet42" ) );
   h.ethIntfConfigDir()->entityDel( "Ethernet42" );
   EXPECT_FALSE( intfStatus( "Ethernet42" ) );
   // Published status survives in the entries that stay.
   EXPECT_TRUE( intfStatus( "Ethernet1" ) );
}

// The reactor on its own: an entry left from before whose interface has no
// configuration goes at start; a management interface has one only with an
// SFP configuration of its name; a second first pass changes nothing.
TEST_F( IntfStatusPublishers, StaleEntriesGoAndManagementInterfacesNeedAnSfpConfiguration ) {
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "EthIntfXcvrStatusHelper", 3 );
   auto configs = Vyr::make< Interface::EthPhyIntfConfigDir >( "config" );
   auto statuses = Vyr::make< Interface::EthIntfXcvrStatusDirEntry >( "status" );
   auto sfp = Vyr::make< Xcvr::SfpCellConfig >( "sfp" );
   for ( char const * n : { "Ethernet1", "Management1", "Management2" } ) {
      configs->entityIs( Vyr::make< Interface::EthPhyIntfConfig >( n ) );
   }
   sfp->xcvrConfigIs( "Management1" );
   statuses->entityIs( Vyr::make< Interface::EthIntfXcvrStatus >( "Ethernet9" ) );  // left from before
   statuses->entityIs( Vyr::make< Interface::EthIntfXcvrStatus >( "Management2" ) );

   auto r = Xcvr::intfXcvrStatusReactorFactory( configs, statuses, sfp, 7 );
   std::vector< std::string > names;
   for ( auto const & [ n, e ] : statuses->entities() ) names.push_back( n );
   EXPECT_EQ( names, ( std::vector< std::string >{ "Ethernet1", "Management1" } ) );
   EXPECT_EQ( statuses->generationId(), 7u );
   EXPECT_EQ( traced( "Not creating EthIntffXcvrStatus for Management2" ), 2u ) << "at its old entry and its config";
   EXPECT_GE( traced( "Deleting Management2 from the EthIntffXcvrStatus collection" ), 1u );

   auto const kept = statuses->entityPtr( "Ethernet1" );
   statuses->generationIdIs( 3 );
   r->handleInitialized();
   EXPECT_EQ( statuses->entityPtr( "Ethernet1" ), kept );
   EXPECT_EQ( statuses->entities().size(), 2u );
   EXPECT_EQ( statuses->generationId(), 3u ) << "the first pass stamps it once";

   // A management interface configured later without an SFP configuration
   // gets none.
   configs->entityIs( Vyr::make< Interface::EthPhyIntfConfig >( "Management3" ) );
   EXPECT_FALSE( statuses->entityPtr( "Management3" ) );
   r = nullptr;
}

struct Rj45Case {
   char const * mediaType;
   char const * xcvrType;
};
void PrintTo( Rj45Case const & c, std::ostream * os ) { *os << c.mediaType; }
class Rj45Port : public IntfStatusPublishers, public ::testing::WithParamInterface< Rj45Case > {};

TEST_P( Rj45Port, PublishesPresenceFixedAndItsBaseTType ) {
   auto const & c = GetParam();
   auto & h = start( rj45Switch( c.mediaType ) );
   h.runFor( 1 );
   auto const e = intfStatus( "Ethernet1" );
   ASSERT_TRUE( e );
   EXPECT_EQ( e->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( e->fixed() );
   EXPECT_EQ( e->xcvrType(), c.xcvrType );
   auto const st = rj45Status( "Ethernet1" );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->mediaType(), c.mediaType );
   EXPECT_EQ( st->detectedMediaType(), c.mediaType );
   // The host shows the port as the status helper derives it (nothing
   // publishes an RJ45 port's state): usable.
   rapidjson::Document d;
   d.Parse( h.statusJson().c_str() );
   ASSERT_FALSE( d.HasParseError() );
   auto const & row = d[ "slots" ][ "Ethernet1" ];
   EXPECT_STREQ( row[ "xcvrState" ][ "state" ].GetString(), "enabled" );
   EXPECT_STREQ( row[ "xcvrState" ][ "reason" ].GetString(), "usable" );
   EXPECT_TRUE( row[ "xcvrState" ][ "derived" ].GetBool() );
   EXPECT_TRUE( row[ "usable" ].GetBool() );
   // The SFP slot's entry is not the RJ45 publisher's.
   ASSERT_TRUE( intfStatus( "Ethernet2" ) );
   EXPECT_FALSE( intfStatus( "Ethernet2" )->fixed() );
}

INSTANTIATE_TEST_SUITE_P( MediaTypes, Rj45Port,
                          ::testing::Values( Rj45Case{ "1000BASE-T", "1000BASE-T" },
                                             Rj45Case{ "2.5GBASE-T", "2.5GBASE-T" },
                                             Rj45Case{ "5GBASE-T", "5GBASE-T" },
                                             Rj45Case{ "10GBASE-T", "10GBASE-T" } ) );

TEST_F( IntfStatusPublishers, Rj45MediaTypeChangesAtRunTimeAndTheUnknownOneKeepsTheType ) {
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "Flitlog", 1 );
   auto & h = start( rj45Switch( "1000BASE-T" ) );
   h.runFor( 1 );
   ASSERT_TRUE( h.rj45MediaTypeIs( "Ethernet1", "2.5GBASE-T" ) );
   EXPECT_EQ( intfStatus( "Ethernet1" )->xcvrType(), "2.5GBASE-T" );
   EXPECT_EQ( rj45Status( "Ethernet1" )->mediaType(), "2.5GBASE-T" );
   EXPECT_EQ( rj45Status( "Ethernet1" )->detectedMediaType(), "2.5GBASE-T" );

   ASSERT_TRUE( h.rj45MediaTypeIs( "Ethernet1", "unknown" ) );
   EXPECT_EQ( intfStatus( "Ethernet1" )->xcvrType(), "2.5GBASE-T" );
   EXPECT_TRUE( intfStatus( "Ethernet1" )->fixed() );
   EXPECT_GE( traced( "Ethernet1 mediaType unknown on RJ45 interface" ), 1u );
   EXPECT_FALSE( h.rj45MediaTypeIs( "Ethernet2", "10GBASE-T" ) ) << "an SFP slot is no RJ45 port";

   // An entry that comes back is filled again at once.
   h.ethIntfConfigDir()->entityDel( "Ethernet1" );
   EXPECT_FALSE( intfStatus( "Ethernet1" ) );
   ASSERT_TRUE( h.rj45MediaTypeIs( "Ethernet1", "10GBASE-T" ) );
   h.ethIntfConfigDir()->entityIs( Vyr::make< Interface::EthPhyIntfConfig >( "Ethernet1" ) );
   ASSERT_TRUE( intfStatus( "Ethernet1" ) );
   EXPECT_EQ( intfStatus( "Ethernet1" )->xcvrType(), "10GBASE-T" );
   EXPECT_TRUE( intfStatus( "Ethernet1" )->fixed() );
}

TEST_F( IntfStatusPublishers, Rj45EventOfTheSwitchFile ) {
   std::string err;
   auto sw = VantrelHost::parseSwitchText(
      R"({ "slots": [ { "name": "Ethernet1", "kind": "rj45", "mediaType": "10GBASE-T" } ],
           "events": [ { "at": 2, "rj45": "Ethernet1", "mediaType": "5GBASE-T" } ] })",
      "rj45.json", ".", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 1 );
   EXPECT_EQ( intfStatus( "Ethernet1" )->xcvrType(), "10GBASE-T" );
   h.runFor( 2 );
   EXPECT_EQ( intfStatus( "Ethernet1" )->xcvrType(), "5GBASE-T" );
   EXPECT_EQ( h.eventFailures(), 0u );
   for ( char const * bad : { R"({ "slots": [ { "name": "Ethernet1", "kind": "rj45", "mediaType": "40GBASE-T" } ] })",
                              R"({ "slots": [ { "name": "Ethernet1", "kind": "rj45" } ],
                                   "events": [ { "at": 2, "rj45": "Ethernet1" } ] })",
                              R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp" } ],
                                   "events": [ { "at": 2, "rj45": "Ethernet1", "mediaType": "5GBASE-T" } ] })" } ) {
      EXPECT_FALSE( VantrelHost::parseSwitchText( bad, "rj45.json", ".", &err ) ) << bad;
   }
}

// ---------------------------------------------------------------- subdomains
class SliceGeneration : public IntfStatusPublishers {
 protected:
   Vyr::Ptr< Interface::SubdomainIntfSlotStatusDir > statusSide( std::string const & name = "1" ) {
      auto const d = Vyr::ptrCast< Vyr::Dir >( host().rootObjects().count( "subdomainIntfSlotStatusDir" )
                                                  ? std::get< Vyr::Ptr< Vyr::PtrInterface > >(
                                                       host().rootObjects().at( "subdomainIntfSlotStatusDir" ) )
                                                  : Vyr::Ptr< Vyr::PtrInterface >() );
      return d ? Vyr::ptrCast< Interface::SubdomainIntfSlotStatusDir >( d->entityPtr( name ) )
               : Vyr::Ptr< Interface::SubdomainIntfSlotStatusDir >();
   }
   std::uint32_t calls() {
      auto const s = statusSide();
      return s ? s->xcvrCreatorCalls() : 0;
   }
   std::size_t slotsWithInterfaces() {
      std::size_t n = 0;
      for ( auto const & [ name, e ] : host().xcvrStatusDir()->entities() ) {
         auto const c = host().xcvrConfigDir()->xcvrConfig( name ).value_or( nullptr );
         if ( c && !Xcvr::intfNamesOf( *c ).empty() ) ++n;
      }
      return n;
   }
};

TEST_F( SliceGeneration, AValidGenerationRunsThePassForEveryTransceiver ) {
   auto & h = start( emptyCages() );
   std::size_t const n = slotsWithInterfaces();
   ASSERT_GT( n, 0u );
   // At the root's start: the slice's generation is valid, every transceiver
   // of the default subdomain hands it to the platform's creator once.
   EXPECT_EQ( calls(), n );
   auto & root = agentRoot();
   ASSERT_EQ( root.slotGeneration(), h.slotGeneration().ptr() );

   // The same entity again changes nothing; a new number runs it again.
   root.slotGenerationIs( h.slotGeneration() );
   EXPECT_EQ( calls(), n );
   h.slotGeneration()->generationIs( 2, true );
   EXPECT_EQ( calls(), 2 * n );
   // An invalid generation runs nothing; the next valid one runs it all.
   h.slotGeneration()->generationIs( 3, false );
   EXPECT_EQ( calls(), 2 * n );
   h.slotGeneration()->generationIs( 3, true );
   EXPECT_EQ( calls(), 3 * n );
   // Without the card power generation the subdomain's generation stays unset.
   EXPECT_FALSE( statusSide()->generationValid() );

   // An empty handle ends the watch; the entity's changes reach nobody then.
   root.slotGenerationIs( {} );
   EXPECT_FALSE( root.slotGeneration() );
   h.slotGeneration()->generationIs( 4, true );
   EXPECT_EQ( calls(), 3 * n );
   // Attaching an invalid generation runs nothing until it becomes valid.
   auto other = Vyr::make< Zumb::GenerationEntity >( "SlotGeneration" );
   other->hasNotificationActiveIs( true );
   root.slotGenerationIs( other );
   EXPECT_EQ( calls(), 3 * n );
   other->generationIs( 1, true );
   EXPECT_EQ( calls(), 4 * n );
   // By name, as the host reaches it: the same entity again runs nothing,
   // another valid one runs the pass.
   auto const watched = h.invoke( root, "slotGeneration" );
   ASSERT_TRUE( watched );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *watched ).ptr(), other.ptr() );
   h.invoke( root, "slotGenerationIs", { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( other ) ) } );
   EXPECT_EQ( calls(), 4 * n );
   h.invoke( root, "slotGenerationIs", { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( h.slotGeneration() ) ) } );
   EXPECT_EQ( calls(), 5 * n );
   h.invoke( root, "slotGenerationIs", { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( other ) ) } );
   EXPECT_EQ( calls(), 6 * n );
   // Deleting hands back what was watched.
   EXPECT_EQ( root.slotGenerationDel().ptr(), other.ptr() );
   EXPECT_FALSE( root.slotGenerationDel() );
   other->generationIs( 2, true );
   EXPECT_EQ( calls(), 6 * n );
}

// A transceiver belongs to the subdomain of its lowest lane's interface, as
// the topology places that interface; each transceiver of a subdomain hands
// it to the platform's creator once per pass.
TEST_F( SliceGeneration, ATransceiversSubdomainIsThatOfItsLowestLanesInterface ) {
   VantrelHost::SwitchDesc sw;
   auto four = slot( "Ethernet1", K::qsfp );
   four.lanes = 4;
   four.interfaces = 4;
   sw.slots.push_back( four );
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   auto & h = start( sw );
   auto const topo = Vyr::ptrCast< Vyr::Dir >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( h.rootObjects().at( "topoDir" ) ) );
   ASSERT_TRUE( topo );
   auto const slices = Vyr::ptrCast< Vyr::Dir >( topo->entityPtr( "slice" ) );
   auto const slice = slices ? Vyr::ptrCast< Vyr::Dir >( slices->entityPtr( VantrelHost::Host::sliceName ) ) : Vyr::Ptr< Vyr::Dir >();
   ASSERT_TRUE( slice );
   auto const placed = Vyr::make< Vyr::Dir >( "subdomain" );
   slice->entityIs( placed );
   auto place = [ & ]( std::string const & intf, std::string const & subdomain ) {
      auto e = Vyr::make< Hardware::L1Topology::IntfSubdomain >( intf );
      e->subdomainIs( subdomain );
      placed->entityIs( e );
   };
   auto const c = host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr );
   ASSERT_TRUE( c );
   auto const names = Xcvr::intfNamesOf( *c );
   ASSERT_EQ( names.size(), 4u );
   for ( auto const & [ lane, intf ] : names ) place( intf, lane == names.begin()->first ? "A" : "B" );
   place( "Ethernet2", "A" );

   h.slotGeneration()->generationIs( 2, true );
   ASSERT_TRUE( statusSide( "A" ) );
   EXPECT_EQ( statusSide( "A" )->xcvrCreatorCalls(), 2u );
   EXPECT_FALSE( statusSide( "B" ) ) << "only the lowest lane's interface places a transceiver";
}

// With the card's power generation, a pass gives both subdomain entities
// its current generation.
TEST_F( SliceGeneration, BothSubdomainEntitiesTakeTheCardPowerGeneration ) {
   auto & h = start( emptyCages() );
   auto const object = [ & ]( char const * name ) {
      return std::get< Vyr::Ptr< Vyr::PtrInterface > >( h.rootObjects().at( name ) );
   };
   auto const power = Vyr::ptrCast< Zumb::GenerationEntity >( object( "l1CardPowerGeneration" ) );
   auto const configs = Vyr::ptrCast< Vyr::Dir >( object( "subdomainIntfSlotConfigDir" ) );
   ASSERT_TRUE( power && configs );
   power->generationIs( 7, true );
   h.slotGeneration()->generationIs( 2, true );
   auto const config = Vyr::ptrCast< Interface::SubdomainIntfSlotConfigDir >( configs->entityPtr( "1" ) );
   ASSERT_TRUE( statusSide() && config );
   EXPECT_EQ( statusSide()->generationId(), 7u );
   EXPECT_TRUE( statusSide()->generationValid() );
   EXPECT_EQ( config->generationId(), 7u );
   EXPECT_TRUE( config->generationValid() );
}

// ---------------------------------------------------------------- PHY agents
class PhyAgents : public IntfStatusPublishers {
 protected:
   // An SFP slot (a registered interface) with a module, and the PHY agents.
   VantrelHost::Host & run( std::vector< VantrelHost::PhyAgentDesc > agents ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
      sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
      sw.phyAgents = std::move( agents );
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "XcvrSequenceStatusSm", 5 );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 4 );
      auto & h = start( sw );
      h.runFor( 5 );
      return h;
   }
   Moduvar::XcvrEthPhyIntfSeqStatusDirSm * dirSm() {
      auto const & m = agentRoot().xcvrEthPhyIntfSeqStatusDirMounter();
      return m ? m->xcvrEthPhyIntfSeqStatusDirSm().ptr() : nullptr;
   }
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusSm > relay( std::string const & agent, std::string const & intf ) {
      auto const sm = dirSm() ? dirSm()->xcvrEthPhyIntfSeqStatusPhyAgentSm( agent ) : nullptr;
      return sm ? sm->xcvrEthPhyIntfSeqStatusSm( Quilo::IntfId( intf ) ) : nullptr;
   }
   P copy( std::string const & intf ) {
      auto const dir = Vyr::ptrCast< XcvrEthPhyIntfSeqStatusCbDir >(
         std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrEthPhyIntfSeqStatusCbDir" ) ) );
      auto const cb = dir ? dir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( intf ) ) : nullptr;
      auto const c = cb ? cb->ethPhyIntfSeqStatusCopy() : nullptr;
      return c ? c->extPhySignalStatus() : P::phySignalStatusUnknown;
   }
};

TEST_F( PhyAgents, WithoutExternalPhysNothingIsMounted ) {
   run( {} );
   EXPECT_FALSE( agentRoot().xcvrEthPhyIntfSeqStatusDirMounter() );
   EXPECT_GE( traced( "no ethIntfSeqStatusMountPath is mounted" ), 1u );
}

TEST_F( PhyAgents, TheSlicesPathIsMountedAndEachAgentGetsItsOwnRelay ) {
   auto & h = run( { { "phyA", 0, { { "Ethernet1", P::phySignalNotReady }, { "Ethernet7", P::phySignalReady } } },
                     { "phyB", 0, { { "Ethernet1", P::phySignalNotReady } } },
                     { "phyC", 9, { { "Ethernet1", P::phySignalReady } } } } );
   EXPECT_EQ( Moduvar::xcvrEthPhyIntfSeqStatusMountPath(), "interface/sorvan/eth/seq/slice/1" );
   ASSERT_TRUE( dirSm() );
   EXPECT_EQ( dirSm()->ethIntfSeqStatusMountPoint().ptr(), h.seqStatusDir().ptr() );
   EXPECT_EQ( dirSm()->xcvrEthPhyIntfSeqStatusPhyAgentSmMap().size(), 3u );
   // Registered and published under the registry's generation: one relay per
   // agent; an unregistered interface waits, another generation gets none.
   EXPECT_TRUE( relay( "phyA", "Ethernet1" ) );
   EXPECT_TRUE( relay( "phyB", "Ethernet1" ) );
   EXPECT_NE( relay( "phyA", "Ethernet1" ).ptr(), relay( "phyB", "Ethernet1" ).ptr() );
   EXPECT_FALSE( relay( "phyA", "Ethernet7" ) );
   EXPECT_GE( traced( "initialization deferred" ), 1u );
   EXPECT_FALSE( relay( "phyC", "Ethernet1" ) );
   EXPECT_EQ( copy( "Ethernet1" ), P::phySignalNotReady );

   // A change reaches the copy through the relay.
   h.extPhySignalStatusIs( "Ethernet1", P::phySignalReady, "phyA" );
   EXPECT_EQ( copy( "Ethernet1" ), P::phySignalReady );

   // phyC comes to the registry's generation: its relay is made; away again,
   // it goes.
   h.phyAgent( "phyC" )->generationIdIs( 0 );
   EXPECT_TRUE( relay( "phyC", "Ethernet1" ) );
   h.phyAgent( "phyC" )->generationIdIs( 5 );
   EXPECT_FALSE( relay( "phyC", "Ethernet1" ) );

   // An agent's entry removed: its machine and relays go.
   h.seqStatusDir()->entityDel( "phyB" );
   EXPECT_FALSE( dirSm()->xcvrEthPhyIntfSeqStatusPhyAgentSm( "phyB" ) );
   EXPECT_TRUE( relay( "phyA", "Ethernet1" ) );
}

TEST_F( PhyAgents, AnAgentTheSwitchDidNotDeclareIsMountedWhenItPublishes ) {
   auto & h = run( {} );
   ASSERT_FALSE( agentRoot().xcvrEthPhyIntfSeqStatusDirMounter() );
   h.extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady, "late" );
   h.runFor( 1 );
   ASSERT_TRUE( dirSm() );
   EXPECT_TRUE( relay( "late", "Ethernet1" ) );
   EXPECT_EQ( copy( "Ethernet1" ), P::phySignalNotReady );
}

// The same from a timed event of the switch file, inside the loop: the
// relay made once the mount completes hands the owner the status.
TEST_F( PhyAgents, AnExtPhyEventOfTheSwitchFile ) {
   std::string err;
   auto sw = VantrelHost::parseSwitchText(
      R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp", "module": "modules/sff-db/37-finisar-corp-ftlx8571d3bcl.hex" } ],
           "events": [ { "at": 3, "extPhy": "Ethernet1", "signal": "notReady", "phyAgent": "late" } ] })",
      "phy.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 2 );
   EXPECT_FALSE( agentRoot().xcvrEthPhyIntfSeqStatusDirMounter() );
   h.runFor( 2 );
   EXPECT_TRUE( relay( "late", "Ethernet1" ) );
   EXPECT_EQ( copy( "Ethernet1" ), P::phySignalNotReady );
   EXPECT_EQ( h.eventFailures(), 0u );
}

TEST_F( PhyAgents, MountPathRefusesSliceNamesThatLeadElsewhere ) {
   EXPECT_EQ( Moduvar::xcvrEthPhyIntfSeqStatusMountPathFor( "A" ), "interface/sorvan/eth/seq/slice/A" );
   for ( char const * bad : { "", "a/b", "..", "x..y", "/" } ) {
      EXPECT_FALSE( Moduvar::xcvrEthPhyIntfSeqStatusMountPathFor( bad ) ) << bad;
   }
}

} // namespace
} // namespace VantrelTest
