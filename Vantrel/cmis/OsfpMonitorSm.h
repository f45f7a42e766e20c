#pragma once
// The idle machine of a CMIS slot. A module counts as warm exactly while the
// monitor is the controller's active machine. Polling of flags and DOM comes
// with the monitoring work; until then the monitor queues the transmitter-
// disable pass left to it, idles and gives way to any other pending operation.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class OsfpMonitorSm : public OsfpPlaceholderSm {
 public:
   explicit OsfpMonitorSm( OsfpSubSmArgs const & a ) : OsfpPlaceholderSm( a ) {}
   static Vyr::Ptr< OsfpBaseSm > OsfpMonitorSmIs( OsfpSubSmArgs const & a );
   void enter() override;
   void exit() override;

 private:
   // Queues the transmitter-disable pass other machines left to the idle slot.
   void doMaybeTxConfigSm();
};

} // namespace Moduvar
