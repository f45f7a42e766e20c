// A host test around one SFP slot named "Ethernet1": its controller, status,
// run-time configuration, simulated module and controller state.
#pragma once

#include "tests/host/HostFixture.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SlotHardware.h"

namespace VantrelTest {

template< class Module >
class SfpSlotTest : public HostTest {
 protected:
   static constexpr char const * slotName = "Ethernet1";
   Vyr::Ptr< Moduvar::SfpPlusCtrlSm > sfp() { return agentRoot().sfpPlusCtrlSm( slotName ); }
   Vyr::Ptr< Xcvr::SfpNewStatus > sstatus() {
      return Vyr::ptrCast< Xcvr::SfpNewStatus >( host().xcvrStatusDir()->entityPtr( slotName ) );
   }
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > rt() {
      return host().hwConfigRt()->sfpPlusControllerConfig( slotName );
   }
   Vyr::Ptr< Module > module() { return Vyr::ptrCast< Module >( host().slotHardware( slotName )->module() ); }
   Moduvar::SfpCtrlState state() { return sfp() ? sfp()->ctrlState() : Moduvar::SfpCtrlState::init; }
};

} // namespace VantrelTest
