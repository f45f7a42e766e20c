#include "Vantrel/core/ControllerLogHandles.h"

namespace {

constexpr auto error = Vyr::LogSeverity::error;
constexpr auto warning = Vyr::LogSeverity::warning;
constexpr auto info = Vyr::LogSeverity::info;

} // namespace

// clang-format off
namespace ControllerLog {

XcvrLog::LogDef smbusTransactionFailure() {
   return { "LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE", info,
            "Transceiver for interface %s has encountered an SMBus transaction failure. Vendor: %s, "
            "model: %s, rev: %s, serial number: %s",
            "The transceiver has experienced an SMBus transaction failure.",
            Vyr::NoActionRequired, 15 };
}

XcvrLog::LogDef resetSmbusFailures() {
   return { "LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES", warning,
            "Transceiver for interface %s has encountered successive SMBus transaction failures and "
            "will be reset. Vendor: %s, model: %s, rev: %s, serial number: %s",
            " The transceiver has experienced successive SMBus transaction failures and will be "
            "reset. This may result in a link flap.",
            Vyr::NoActionRequired, 30 };
}

XcvrLog::LogDef smbusCommunicationFailure() {
   return { "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE", error,
            "Transceiver for interface %s is unresponsive to SMBus and is being marked as faulty. "
            "Vendor: %s, model: %s, rev: %s, serial number: %s",
            "The transceiver is not responding to SMBus transactions and is being marked as faulty. "
            "This will result in a module presence change.",
            " Replace transceiver.", 0 };
}

} // namespace ControllerLog
// clang-format on

// clang-format off
namespace SfpLog {

Vyr::LogHandle TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED", warning,
   "The transceiver in interface %s does not support software TX disable.",
   "The transceiver in interface %s does not support software TX disable, which is required "
   "when using a QSFP28-to-SFP28 Adapter (QSA28). The module will be enabled. However, the "
   "interface shutdown command and other related functions may not work as expected.",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED", warning,
   "The transceiver in interface %s does not support software TX_DISABLE, which is required "
   "when operating in a %s transceiver slot. The transceiver will be enabled with this "
   "limitation. However, the interface shutdown command and other related functions may not "
   "work as expected. Manufacturer: %s model: %s rev: %s serial number: %s.",
   "The transceiver will be enabled without support of software TX_DISABLE. However, the "
   "interface shutdown command and other related functions may not work as expected.",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED", warning,
   "The transceiver in interface %s does not support software TX_FAULT, which is required "
   "when operating in a %s transceiver slot. The transceiver will be enabled with this "
   "limitation. However, the TX_FAULT signal will be unavailable for link diagnostics. "
   "Manufacturer: %s model: %s rev: %s serial number: %s.",
   "The transceiver will be enabled with this limitation. However, the TX_FAULT signal will "
   "be unavailable for link diagnostics.",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED", warning,
   "The transceiver in interface %s does not support software RX_LOS, which is required when "
   "operating in a %s transceiver slot. The transceiver will be enabled with this "
   "limitation. However, link up and link down events may be unreliable. Manufacturer: %s "
   "model: %s rev: %s serial number: %s.",
   "The transceiver will be enabled without support of software RX_LOS. However, link up and "
   "link down events may be unreliable.",
   Vyr::NoActionRequired, 0 } );

std::vector< Vyr::LogHandle * > const & handles() {
   static std::vector< Vyr::LogHandle * > const all = {
      &TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED, &TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED,
      &TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED, &TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED };
   return all;
}

} // namespace SfpLog

namespace QsfpLog {

Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE =
   XcvrLog::logHandleFrom( ControllerLog::smbusTransactionFailure() );
Vyr::LogHandle LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES =
   XcvrLog::logHandleFrom( ControllerLog::resetSmbusFailures() );
Vyr::LogHandle TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE =
   XcvrLog::logHandleFrom( ControllerLog::smbusCommunicationFailure() );

Vyr::LogHandle TRANSCEIVER_INIT_COMPLETE_TIMEOUT = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_INIT_COMPLETE_TIMEOUT", warning,
   "Transceiver for interface %s has not completed initialization within 60 seconds and has "
   "been assumed ready. Manufacturer: %s model: %s part number: %s rev: %s serial number: %s",
   "The transceiver supports indicating when initialization is complete, but has not "
   "indicated within 60 seconds. The module has been assumed ready, but this may indicate a "
   "faulty or poorly behaving module. Contact the transceiver manufacturer.",
   Vyr::CallSupportIfPersists, 0 } );

Vyr::LogHandle TRANSCEIVER_DATA_NOT_READY_TIMEOUT = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_DATA_NOT_READY_TIMEOUT", warning,
   "Transceiver for interface %s has not declared itself ready after multiple resets and has "
   "been assumed ready. Manufacturer: %s model: %s part number: %s rev: %s serial number: %s",
   "The transceiver keeps the data_not_ready flag asserted after multiple resets. The module "
   "has been assumed ready, but this may indicate a faulty or poorly behaving module. Contact "
   "the transceiver manufacturer.",
   Vyr::CallSupportIfPersists, 0 } );

std::vector< Vyr::LogHandle * > const & handles() {
   static std::vector< Vyr::LogHandle * > const all = {
      &LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE,
      &LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES, &TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE,
      &TRANSCEIVER_INIT_COMPLETE_TIMEOUT, &TRANSCEIVER_DATA_NOT_READY_TIMEOUT };
   return all;
}

} // namespace QsfpLog

namespace MboLog {

Vyr::LogHandle TRANSCEIVER_UNSUPPORTED = XcvrLog::logHandleFrom( {
   "TRANSCEIVER_UNSUPPORTED", info,
   "The transceiver for interface %s is unsupported (transceiver serial number %s)",
   "The transceiver is unsupported.",
   Vyr::NoActionRequired, 60, 1.0, 1, 0 } );

std::vector< Vyr::LogHandle * > const & handles() {
   static std::vector< Vyr::LogHandle * > const all = { &TRANSCEIVER_UNSUPPORTED };
   return all;
}

} // namespace MboLog
// clang-format on
