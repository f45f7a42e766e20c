#pragma once
// The root's side of the busy-accelerator bookkeeping. While a CDB manager
// runs long work on a port, every CMIS slot that shares the port's SMBus
// accelerator polls less, so the CDB work gets the bus. The root owns the one
// busy record of the agent through this reactor, and hands the record to
// every CMIS slot.
#include "Hardware/Moduvar.h"
#include "Xcvr/BusyAccel.h"

#include <functional>

namespace Moduvar {

class XcvrBusySmbusAccel : public Vyr::NotifieeConst {
 public:
   // The owner's reaction to a change of an accelerator's busy ports.
   using ChangeHandler = std::function< void( Xcvr::PomvexAccelId ) >;

   // Makes the busy record (empty, notification on) and watches it.
   explicit XcvrBusySmbusAccel( ChangeHandler onChange );
   ~XcvrBusySmbusAccel() override;

   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > const & xcvrBusySmbusAccelStatus() const {
      return xcvrBusySmbusAccelStatus_;
   }
   // Detaches from the owner: no change reaches it any more.
   void ownerDel() { onChange_ = nullptr; }
   bool hasOwner() const { return bool( onChange_ ); }
   // Follows the owner's deletion mark: a marked reactor ignores changes.
   void vyrDoZombieReactors( bool zombie );

   void onAttribute( std::string_view attr, std::string const & key ) override;

 private:
   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > xcvrBusySmbusAccelStatus_;
   ChangeHandler onChange_;
};

// Stores whether a CMIS slot's polling is slowed down for firmware work
// (the slot's sanitized command-line configuration, pollingSlowdownFwUpdate).
// A slot without controller or sanitized configuration is skipped.
using SlowdownSetter = std::function< void( std::string const & slot, bool slowdown ) >;

// Brings the slow-down of every CMIS slot on the accelerator up to date from
// the record: set while any port of the accelerator is busy. Slots on other
// accelerators and slots of other kinds are not touched; no record counts as
// nothing busy.
void doBusySmbusAccelChange( Xcvr::PomvexAccelId accelId,
                             Xcvr::XcvrBusySmbusAccelStatus const * record,
                             Hardware::Moduvar::AllConfigDir const * moduvarConfigDir,
                             SlowdownSetter const & slowdownIs );

} // namespace Moduvar
