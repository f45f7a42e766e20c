// The root takes any of its handles empty: an empty watched handle leaves its
// reactor absent, and no step of the agent reaches through an empty handle,
// whatever the switch does afterwards (modules in and out, a new hardware
// generation, every handler invoked from outside).
#include "HostFixture.h"

#include "Vantrel/agent/ModuvarAgent.h"

#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

struct Handle {
   char const * name;
   bool watched;
   friend void PrintTo( Handle const & h, std::ostream * os ) { *os << h.name; }
};

// Every parameter of the root, from the list that declares them.
std::vector< Handle > rootHandles() {
   std::vector< Handle > out;
#define EH_HANDLE( T, n, d, w ) out.push_back( { #n, w != 0 } );
   MODUVAR_AGENT_HANDLES( EH_HANDLE )
#undef EH_HANDLE
   return out;
}

Vyr::PtrInterface * objectOf( Vyr::Value const & v ) {
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &v );
   return p ? p->ptr() : nullptr;
}

class EmptyHandle : public HostTest, public ::testing::WithParamInterface< Handle > {
 protected:
   // Builds a root over the host's objects with one of them empty, bypassing
   // the host's own refusal of a missing object.
   Vyr::Ptr< Vyr::PtrInterface > rootWithout( std::string const & name ) {
      auto objects = host().rootObjects();
      objects[ name ] = name == "slotId" ? Vyr::Value( std::string() )
                                         : Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >() );
      std::vector< Vyr::Value > args;
      for ( auto const & p : *host().agent()->fwkType()->signature( "moduvarAgentSmIs" ) ) {
         args.push_back( objects.at( p.name ) );
      }
      auto root = host().invoke( *host().agent(), "moduvarAgentSmIs", args );
      if ( !root ) return {};
      return std::get< Vyr::Ptr< Vyr::PtrInterface > >( *root );
   }
   void invokeAll( Vyr::PtrInterface & root ) {
      for ( char const * op : { "handleReady", "handleTimeout", "handleInitialized", "handleXcvrLaneConfigReady",
                                "handleCfpxTuneConfig", "handlePerformanceMonitoringPeriodConfig",
                                "handleSubdomainStatusDir" } ) {
         host().invoke( root, op );
      }
      for ( char const * op : { "handleSfpPlus", "handleQsfpPlus", "handleMbo", "handleCfp2", "handleCmis",
                                "handleSfpDd" } ) {
         host().invoke( root, op );
         for ( auto const & s : { "Ethernet1", "Ethernet5", "Ethernet9", "Ethernet99" } ) {
            host().invoke( root, op, { std::string( s ) } );
         }
      }
      for ( char const * op : { "handleXcvrConfigCli", "handleLineSystemCliConfig", "handleXcvrCmisCdbConfigCli" } ) {
         host().invoke( root, op, { std::string( "Ethernet5" ) } );
      }
   }
};

TEST_P( EmptyHandle, RootStartsAndRunsWithoutIt ) {
   Handle const h = GetParam();
   // The host's own root waits for resetReady, so it does nothing.
   auto & host = start( busySwitch(), {}, false );
   auto * watchedObject = objectOf( host.rootObjects().at( h.name ) );
   std::size_t const watchersBefore = watchedObject ? watchedObject->notifieeCount() : 0;

   auto root = rootWithout( h.name );
   ASSERT_TRUE( root );
   EXPECT_EQ( host.rootSm(), root );
   EXPECT_EQ( std::get< bool >( *Vyr::attributeGet( *root, "initialized" ) ), true );
   if ( h.watched && watchedObject && std::string( h.name ) != "clock" ) {
      // The replaced root's reactor went; the new root has none on it.
      EXPECT_EQ( watchedObject->notifieeCount(), watchersBefore - 1 );
   }

   Vyr::attributeSet( *root, "resetReady", true );
   invokeRoot( "handleReady" );
   host.runFor( 30 );
   if ( std::string( h.name ) == "clock" ) {
      EXPECT_FALSE( host.xcvrWarmAt() );  // no clock reactor, no all-warm check
   }
   invokeAll( *root );
   for ( auto const & s : { "Ethernet1", "Ethernet2", "Ethernet5", "Ethernet6" } ) host.removeModule( s );
   host.runFor( 10 );
   std::string err;
   ASSERT_TRUE( host.insertModule( "Ethernet5", exampleImage( "osfp-800g-2xdr4.hex" ), &err ) ) << err;
   ASSERT_TRUE( host.insertModule( "Ethernet6", moduleImage( "53-amphenol-ndyyyf-0001.hex" ), &err ) ) << err;
   host.runFor( 30 );
   // A new hardware generation: the run-time configuration is renewed and
   // the CMIS machines built again.
   host.hwConfigDir()->generationIdIs( 2 );
   invokeRoot( "handleReady" );
   host.runFor( 30 );
   invokeAll( *root );
   host.runFor( 60 );

   // The CMIS slots run unless the handle is one their set-up reads or
   // their machines keep state in.
   static std::set< std::string > const cmisNeeds = {
      "moduvarStatusDir",  "moduvarConfigDir",     "moduvarConfigRt",        "xcvrStatusDir",
      "xcvrConfigDir",     "xcvrLaneConfigDir",    "xcvrErrorDir",           "testPatternStatusDir",
      "cmisCdbCapabilitiesDir", "cmisFwStatusDir", "phyCoherentStatusDir",
   };
   auto & agentRoot = dynamic_cast< Moduvar::ModuvarAgentSm & >( *root );
   auto status = Vyr::ptrCast< Xcvr::XcvrNewStatus >( host.xcvrStatusDir()->entityPtr( "Ethernet5" ) );
   ASSERT_TRUE( status );
   if ( cmisNeeds.count( h.name ) ) {
      EXPECT_TRUE( agentRoot.osfpCtrlSmMap().empty() );
   } else {
      EXPECT_EQ( agentRoot.osfpCtrlSmMap().size(), 4u );
      EXPECT_EQ( status->presence(), Xcvr::XcvrPresence::xcvrPresent );
   }

   Vyr::JsonOut j;
   Vyr::JsonFieldVisitor fields( j );
   j.beginObject();
   root->visitFields( fields );
   j.endObject();
   EXPECT_FALSE( j.str().empty() );
   root = nullptr;
}

INSTANTIATE_TEST_SUITE_P( EveryParameter, EmptyHandle, ::testing::ValuesIn( rootHandles() ),
                          []( auto const & info ) { return std::string( info.param.name ); } );

} // namespace
} // namespace VantrelTest
