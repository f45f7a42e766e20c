#include "Vantrel/agent/XcvrBusySmbusAccel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Flags = std::map< std::string, bool >;

// Counts what the record tells its watchers.
class Watcher : public Vyr::NotifieeConst {
 public:
   explicit Watcher( Vyr::PtrInterface const * n ) { notifierIs( n ); }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      events.push_back( std::string( attr ) + ":" + key );
   }
   std::vector< std::string > events;
};

// CMIS slots Ethernet1 and Ethernet2 on accelerator 1, Ethernet3 on 2,
// Ethernet4 on a descriptor id (257) whose low 8 bits are 1, and an SFP slot
// on accelerator 1. The slow-down flags stand for each slot's sanitized
// command-line configuration; a slot gets one only once it has a controller.
class BusyAccel : public ::testing::Test {
 protected:
   BusyAccel() {
      cmisSlot( "Ethernet1", 1 );
      cmisSlot( "Ethernet2", 1 );
      cmisSlot( "Ethernet3", 2 );
      cmisSlot( "Ethernet4", 257 );
      auto sfp = config->sfpPlusControllerConfigIs( "Ethernet9" );
      sfp->ubokDescIs( desc( "Ethernet9", 1 ) );
      for ( auto s : { "Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4" } ) controllers.insert( s );
   }
   static Vyr::Ptr< SmbusUbok::UbokDesc > desc( std::string const & n, std::uint32_t accel ) {
      auto d = Vyr::make< SmbusUbok::UbokDesc >( n );
      d->accelIdIs( accel );
      return d;
   }
   void cmisSlot( std::string const & n, std::uint32_t accel ) {
      config->cmisControllerInputConfigIs( n )->ubokDescIs( desc( n, accel ) );
   }
   Flags slowed() const {
      Flags out;
      for ( auto const & [ s, f ] : flags ) if ( f ) out[ s ] = true;
      return out;
   }

   Vyr::Ptr< Hardware::Moduvar::AllConfigDir > config =
      Vyr::make< Hardware::Moduvar::AllConfigDir >( "moduvarConfig" );
   std::set< std::string > controllers;
   Flags flags;
   int changes = 0;  // flag writes that changed a value
   std::vector< unsigned > handled;
   std::unique_ptr< Moduvar::XcvrBusySmbusAccel > accel =
      std::make_unique< Moduvar::XcvrBusySmbusAccel >( [ this ]( Xcvr::PomvexAccelId id ) {
         handled.push_back( id );
         Moduvar::doBusySmbusAccelChange(
            id, accel->xcvrBusySmbusAccelStatus().ptr(), config.ptr(),
            [ this ]( std::string const & slot, bool slow ) {
               if ( !controllers.count( slot ) ) return;
               auto & f = flags[ slot ];
               if ( f != slow ) ++changes;
               f = slow;
            } );
      } );
   Xcvr::XcvrBusySmbusAccelStatus & record() { return *accel->xcvrBusySmbusAccelStatus(); }
};

struct Step {
   unsigned accelId;
   char const * port;
   bool busy;
   Flags slowed;  // the slots slowed down afterwards
   int changes;   // flag changes this step made
};

TEST_F( BusyAccel, FlagsFollowTheBusyPortsOfEachAccelerator ) {
   Step const steps[] = {
      // The first busy port on 1 slows every CMIS slot on 1, and only those.
      { 1, "Ethernet1", true, { { "Ethernet1", true }, { "Ethernet2", true } }, 2 },
      // A second busy port on 1 changes no flag.
      { 1, "Ethernet2", true, { { "Ethernet1", true }, { "Ethernet2", true } }, 0 },
      // Accelerator 2 going busy and free leaves the slots of 1 alone.
      { 2, "Ethernet3", true,
        { { "Ethernet1", true }, { "Ethernet2", true }, { "Ethernet3", true } }, 1 },
      { 2, "Ethernet3", false, { { "Ethernet1", true }, { "Ethernet2", true } }, 1 },
      // Clearing one of two busy ports keeps the slots slowed.
      { 1, "Ethernet1", false, { { "Ethernet1", true }, { "Ethernet2", true } }, 0 },
      // Clearing the last one frees them all.
      { 1, "Ethernet2", false, {}, 2 },
   };
   for ( auto const & s : steps ) {
      SCOPED_TRACE( std::to_string( s.accelId ) + " " + s.port + " " + ( s.busy ? "busy" : "free" ) );
      int const before = changes;
      record().updatePortBusyStatus( static_cast< Xcvr::PomvexAccelId >( s.accelId ), s.port, s.busy );
      EXPECT_EQ( slowed(), s.slowed );
      EXPECT_EQ( changes - before, s.changes );
   }
   EXPECT_FALSE( flags.count( "Ethernet9" ) );
   EXPECT_FALSE( flags[ "Ethernet4" ] );
}

TEST_F( BusyAccel, RecordReportsOnlyRealChanges ) {
   Watcher w( accel->xcvrBusySmbusAccelStatus().ptr() );
   record().updatePortBusyStatus( 1, "Ethernet1", true );
   record().updatePortBusyStatus( 1, "Ethernet1", true );
   record().updatePortBusyStatus( 1, "Ethernet5", false );
   record().updatePortBusyStatus( 3, "Ethernet5", false );
   EXPECT_EQ( w.events, std::vector< std::string >{ "xcvrBusyAccelPorts:1" } );
   EXPECT_TRUE( record().xcvrBusyAccelPorts( 1 )->isAccelBusy() );
   record().updatePortBusyStatus( 1, "Ethernet1", false );
   EXPECT_FALSE( record().xcvrBusyAccelPorts( 1 ) );
   EXPECT_FALSE( Xcvr::XcvrBusyPorts().isAccelBusy() );
   EXPECT_EQ( handled, ( std::vector< unsigned >{ 1, 1 } ) );
}

TEST_F( BusyAccel, SlotWithoutControllerIsSkippedUntilItHasOne ) {
   controllers.erase( "Ethernet2" );
   record().updatePortBusyStatus( 1, "Ethernet1", true );
   EXPECT_EQ( slowed(), ( Flags{ { "Ethernet1", true } } ) );
   controllers.insert( "Ethernet2" );
   record().updatePortBusyStatus( 1, "Ethernet5", true );
   EXPECT_EQ( slowed(), ( Flags{ { "Ethernet1", true }, { "Ethernet2", true } } ) );
}

TEST_F( BusyAccel, NoCmisSlotOrNoRecordSlowsNothing ) {
   config->cmisControllerInputConfigDelAll();
   record().updatePortBusyStatus( 1, "Ethernet1", true );
   EXPECT_TRUE( flags.empty() );
   EXPECT_EQ( handled.size(), 1u );
   // Without a record every accelerator counts as free.
   cmisSlot( "Ethernet1", 1 );
   flags[ "Ethernet1" ] = true;
   Moduvar::doBusySmbusAccelChange( 1, nullptr, config.ptr(),
                                    [ this ]( std::string const & s, bool slow ) { flags[ s ] = slow; } );
   EXPECT_FALSE( flags[ "Ethernet1" ] );
}

TEST_F( BusyAccel, DetachedOrMarkedReactorIgnoresChanges ) {
   accel->vyrDoZombieReactors( true );
   record().updatePortBusyStatus( 1, "Ethernet1", true );
   EXPECT_TRUE( handled.empty() );
   accel->vyrDoZombieReactors( false );
   record().updatePortBusyStatus( 1, "Ethernet2", true );
   EXPECT_EQ( handled.size(), 1u );
   // Once detached, the slots keep the record but nobody reacts.
   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > kept = accel->xcvrBusySmbusAccelStatus();
   accel->ownerDel();
   EXPECT_FALSE( accel->hasOwner() );
   kept->updatePortBusyStatus( 1, "Ethernet2", false );
   accel.reset();
   kept->updatePortBusyStatus( 1, "Ethernet1", false );
   EXPECT_EQ( handled.size(), 1u );
   EXPECT_EQ( kept->references(), 1 );
}

} // namespace
