// A host test around one QSFP slot named "Ethernet1" with four lanes: the
// switch it starts with, its controller, status, run-time configuration,
// simulated module and controller state.
#pragma once

#include "tests/host/HostFixture.h"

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
};

} // namespace VantrelTest
