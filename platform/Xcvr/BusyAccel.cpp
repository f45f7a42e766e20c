#include "Xcvr/BusyAccel.h"

namespace Xcvr {

bool XcvrBusyPorts::portBusyIs( std::string const & port, bool busy ) {
   if ( busy ) return portStatus_.insert( port ).second;
   return portStatus_.erase( port ) != 0;
}

namespace {
class PortSetRef : public Vyr::FieldRef {
 public:
   explicit PortSetRef( std::set< std::string > const & s ) : s_( s ) {}
   void toJson( Vyr::JsonOut & j ) const override {
      j.beginArray();
      for ( auto const & p : s_ ) j.string( p );
      j.endArray();
   }

 private:
   std::set< std::string > const & s_;
};
} // namespace

void XcvrBusyPorts::visitFields( Vyr::FieldVisitor & v ) {
   PortSetRef r( portStatus_ );
   v.field( "portStatus", r );
}

void XcvrBusySmbusAccelStatus::updatePortBusyStatus( PomvexAccelId accelId,
                                                     std::string const & port, bool busy ) {
   XcvrBusyPorts ports = xcvrBusyAccelPorts( accelId ).value_or( XcvrBusyPorts() );
   if ( !ports.portBusyIs( port, busy ) ) return;
   if ( ports.isAccelBusy() ) xcvrBusyAccelPortsIs( accelId, ports );
   else xcvrBusyAccelPortsDel( accelId );
}

namespace {
Vyr::TypeRegistrar< XcvrBusySmbusAccelStatus > busyAccelType( "Xcvr::XcvrBusySmbusAccelStatus" );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in BusyAccel.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( XcvrBusySmbusAccelStatus, XCVR_BUSY_SMBUS_ACCEL_FIELDS )
} // namespace Xcvr
