#include "Vantrel/cmis/OsfpMonitorSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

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
   doMaybeTxConfigSm();
   OsfpPlaceholderSm::enter();
}

// A transmitter-disable pass left to later (a coherent module's transmitters
// after its configuration) runs as its own operation once the slot is idle
// again. A deferred output power waits for the monitoring passes, which look
// at the laser before they retry it.
void OsfpMonitorSm::doMaybeTxConfigSm() {
   auto * c = ctrlSm();
   if ( !c || !c->pendingTxConfigEvent() ) return;
   VTRACE( moduvarSmTrace(), 2, "{} txDisable was not configured, queuing up txConfigSm",
           c->name() );
   c->pendingTxConfigEventIs( false );
   c->operIs( OsfpOper::OsfpOperation::txOutputDisableChange, true );
}

void OsfpMonitorSm::exit() {
   if ( auto r = ocsd() ) {
      if ( auto s = r->xcvrStatus() ) s->warmIs( false );
   }
   OsfpPlaceholderSm::exit();
}

} // namespace Moduvar
