// A host test around one QSFP slot named "Ethernet1" with four lanes: the
// switch it starts with, its controller, status, run-time configuration,
// simulated module and controller state, its first interface's entities and
// command-line configuration, and runs in small steps.
#pragma once

#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Interface/EthIntf.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

#include <string>

namespace VantrelTest {

class QsfpSlotTest : public HostTest {
 protected:
   static constexpr char const * slotName = "Ethernet1";
   // The slot with image (a file path; no module when empty) and
   // `interfaces` interfaces sharing its four lanes evenly.
   static VantrelHost::SlotDesc qsfpSlot( std::string const & image, unsigned interfaces = 1,
                                          double maxPowerW = 0 ) {
      auto s = slot( slotName, VantrelHost::SlotKind::qsfp );
      if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ image };
      s.lanes = 4;
      s.interfaces = interfaces;
      s.maxPowerW = maxPowerW;
      return s;
   }
   // Starts the host with a switch named switchName holding only s.
   VantrelHost::Host & startSlot( VantrelHost::SlotDesc s, std::string const & switchName = "qsfp" ) {
      VantrelHost::SwitchDesc sw;
      sw.name = switchName;
      sw.slots.push_back( std::move( s ) );
      return start( sw );
   }
   Vyr::Ptr< Moduvar::QsfpPlusCtrlSm > qsfp() { return agentRoot().qsfpPlusCtrlSm( slotName ); }
   Vyr::Ptr< Xcvr::QsfpNewStatus > qstatus() {
      return Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( slotName ) );
   }
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > rt() {
      return host().hwConfigRt()->qsfpPlusControllerConfig( slotName );
   }
   Moduvar::QsfpCtrlState state() { return qsfp() ? qsfp()->ctrlState() : Moduvar::QsfpCtrlState::init; }
   // The simulated QSFP module in the slot (null when none or another kind).
   Vyr::Ptr< Sim::QsfpModule > qsfpModule() {
      return Vyr::ptrCast< Sim::QsfpModule >( host().slotHardware( slotName )->module() );
   }
   Sim::QsfpModule & module() {
      auto m = qsfpModule();
      EXPECT_TRUE( m );
      return *m;
   }
   // Runs until the controller should be in operation, and checks it is.
   void bringUp( double seconds = 12.0 ) {
      host().runFor( seconds );
      ASSERT_EQ( state(), Moduvar::QsfpCtrlState::operating );
   }
   // Runs until pred holds, in steps of 1 ms, at most for limit seconds.
   template< class Pred >
   bool runUntil( Pred pred, Vyr::Seconds limit ) {
      for ( Vyr::Seconds t = 0; t < limit; t += 0.001 ) {
         if ( pred() ) return true;
         host().runFor( 0.001 );
      }
      return pred();
   }

   template< class T >
   Vyr::Ptr< T > rootObject( std::string const & name ) {
      auto const & v = host().rootObjects().at( name );
      return Vyr::ptrCast< T >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( v ) );
   }
   // The entity of interface intf in the root's directory dir (null when
   // either is missing).
   template< class T >
   Vyr::Ptr< T > intfEntity( std::string const & dir, std::string const & intf = "Ethernet1/1" ) {
      auto d = rootObject< Vyr::Dir >( dir );
      return d ? Vyr::ptrCast< T >( d->entityPtr( intf ) ) : Vyr::Ptr< T >();
   }
   Vyr::Ptr< Interface::EthPhyIntfConfig > intfConfig( std::string const & intf = "Ethernet1/1" ) {
      return intfEntity< Interface::EthPhyIntfConfig >( "ethIntfConfigDir", intf );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > phyStatus( std::string const & intf = "Ethernet1/1" ) {
      return intfEntity< Interface::EthPhyIntfStatus >( "ethIntfStatusDir", intf );
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfXcvrStatus( std::string const & intf = "Ethernet1/1" ) {
      return intfEntity< Interface::EthIntfXcvrStatus >( "intfXcvrStatusDir", intf );
   }
   // A command-line configuration for Ethernet1/1, given to the agent.
   Vyr::Ptr< Xcvr::XcvrConfigCli > attachCli() {
      auto dir = rootObject< Vyr::Dir >( "xcvrConfigCliDir" );
      EXPECT_TRUE( dir );
      auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1/1" );
      if ( dir ) dir->entityIs( cli );
      return cli;
   }
};

} // namespace VantrelTest
