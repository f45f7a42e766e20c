#pragma once
// System-log handles that belong to one controller each, for the controllers
// whose own files do not define them (the CMIS controller's are in
// Vantrel/cmis/OsfpControllerSm). The QSFP and CMIS controllers report SMBus
// trouble with the same three messages; each keeps its own handles, so one
// controller's repeat suppression never silences the other's.
#include "Vantrel/core/XcvrLogCatalog.h"

// The definitions those controllers share: one definition, a set of handles
// in each. Functions rather than objects, because the handles built from them
// are built when the library loads, in more than one source file.
namespace ControllerLog {
XcvrLog::LogDef smbusTransactionFailure();
XcvrLog::LogDef resetSmbusFailures();
XcvrLog::LogDef smbusCommunicationFailure();
} // namespace ControllerLog

namespace SfpLog {
extern Vyr::LogHandle TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED;
// Signal-mode resolution: interface, slot kind, then the four vendor fields.
extern Vyr::LogHandle TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED;
extern Vyr::LogHandle TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED;
extern Vyr::LogHandle TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED;
std::vector< Vyr::LogHandle * > const & handles();
} // namespace SfpLog

namespace QsfpLog {
extern Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE;
extern Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES;
extern Vyr::LogHandle TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE;
extern Vyr::LogHandle TRANSCEIVER_INIT_COMPLETE_TIMEOUT;
extern Vyr::LogHandle TRANSCEIVER_DATA_NOT_READY_TIMEOUT;
std::vector< Vyr::LogHandle * > const & handles();
} // namespace QsfpLog

namespace MboLog {
// Rate-limited per interface: the first argument is the interface name.
extern Vyr::LogHandle TRANSCEIVER_UNSUPPORTED;
std::vector< Vyr::LogHandle * > const & handles();
} // namespace MboLog
