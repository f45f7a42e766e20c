#include "Vantrel/cmis/OsfpMonitorSm.h"

namespace Moduvar {

namespace {
OsfpSubSmRegistrar reg( OsfpOperSmType::monitorSm, []( OsfpSubSmArgs const & a ) {
   return OsfpMonitorSm::OsfpMonitorSmIs( a );
} );
} // namespace

Vyr::Ptr< OsfpBaseSm > OsfpMonitorSm::OsfpMonitorSmIs( OsfpSubSmArgs const & a ) {
   auto sm = Vyr::make< OsfpMonitorSm >( a );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void OsfpMonitorSm::enter() {
   if ( auto r = ocsd() ) {
      if ( auto s = r->xcvrStatus() ) s->warmIs( true );
   }
   OsfpPlaceholderSm::enter();
}

void OsfpMonitorSm::exit() {
   if ( auto r = ocsd() ) {
      if ( auto s = r->xcvrStatus() ) s->warmIs( false );
   }
   OsfpPlaceholderSm::exit();
}

} // namespace Moduvar
