#pragma once
// The handles a QSFP controller shares with the rest of the agent (the
// interface directories, the global configuration, the reload status, the
// error-disable causes, the line-system status and the tuning exceptions),
// filled from whatever holds handles of the same names: the agent root for a
// slot's own controller, an adapter for a controller it nests. The slot's own
// entities, the clock, the DOM fallbacks, the adapter status, the slice model
// name and the slot type are the caller's.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

template< class Shared >
void qsfpSharedHandlesIs( QsfpPlusCtrlSmHandles & q, Shared const & s ) {
   q.ethIntfStatusDir = s.ethIntfStatusDir;
   q.ethIntfConfigDir = s.ethIntfConfigDir;
   q.intfXcvrStatusDir = s.intfXcvrStatusDir;
   q.xgc = s.xgc;
   q.xcvrAgentRelluReloadStatus = s.xcvrAgentRelluReloadStatus;
   q.capabilitiesDir = s.capabilitiesDir;
   q.phyAutonegStatusDir = s.phyAutonegStatusDir;
   q.xcvrEthPhyIntfSeqStatusCbDir = s.xcvrEthPhyIntfSeqStatusCbDir;
   q.overheatCauseStatus = s.overheatCauseStatus;
   q.xcvrPowerUnsupportedCause = s.xcvrPowerUnsupportedCause;
   q.lineSystemStatusDir = s.lineSystemStatusDir;
   q.tuningExceptionData = s.tuningExceptionData;
}

} // namespace Moduvar
