#pragma once
// Busy bookkeeping of the SMBus accelerators: which ports run long CDB work
// on each accelerator, so that the other slots on it can poll less while it
// lasts.
#include "Vyr/Vyr.h"

#include <set>

namespace Xcvr {

// An SMBus accelerator.
using PomvexAccelId = std::uint8_t;

// The ports that are busy on one accelerator.
class XcvrBusyPorts {
 public:
   std::set< std::string > const & portStatus() const { return portStatus_; }
   bool isAccelBusy() const { return !portStatus_.empty(); }
   // True when the set changed.
   bool portBusyIs( std::string const & port, bool busy );
   bool operator==( XcvrBusyPorts const & ) const = default;
   // Reflected by hand (as a list of port names): a structure's declared
   // fields are scalar values, and a set of names is none.
   void visitFields( Vyr::FieldVisitor & v );

 private:
   std::set< std::string > portStatus_;
};

#define XCVR_BUSY_SMBUS_ACCEL_FIELDS( A, P, C, E, O )                             \
   C( PomvexAccelId, XcvrBusyPorts, xcvrBusyAccelPorts )
class XcvrBusySmbusAccelStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrBusySmbusAccelStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_BUSY_SMBUS_ACCEL_FIELDS )
   // Marks or clears a port on an accelerator. Watchers hear of the
   // accelerator under xcvrBusyAccelPorts only when its set of busy ports
   // changed; an accelerator with no busy port left has no entry.
   void updatePortBusyStatus( PomvexAccelId accelId, std::string const & port, bool busy );
};

} // namespace Xcvr
