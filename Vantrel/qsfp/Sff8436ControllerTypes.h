#pragma once
// The states of the QSFP controller and the reasons it resets a module.
#include "Vyr/Vyr.h"

namespace Moduvar {

// 37 (operating) to 45 (operatingWriteLpModeEeprom) are the operating
// sub-states.
VYR_ENUM( QsfpCtrlState, std::uint8_t, init = 0, notPresent = 1, alreadyWarm = 2,
          newModuleResetDelay = 3, warmup = 4, firstRead = 5, reFirstRead = 6,
          writingInitialState = 7, warmupToo = 8, checkXcvrReady = 9, reCheckXcvrReady = 10,
          readingTxDisable = 11, checkingSwizzlerType = 12, sfpMode = 13,
          writingPortDisable = 14, writingEnabledConfig = 15, writingConfiguration = 16,
          writingPage3Configuration = 17, readingEeprom = 18, reReadingEeprom = 19,
          readingWritableEeprom = 20, reReadingWritableEeprom = 21,
          writing100gOpticCdrCtrl = 22, enableHighPowerClasses = 23,
          readingEepromPage00hLower = 24, readingEepromPage03hUpper = 25,
          readingEepromPage20hUpperPartially = 26, readingEepromPage02hUpper = 27,
          readingDomThresholds = 28, readingDomThresholdsWritable = 29,
          readingEnhDomThresholds = 30, readingEnhDomThresholdsWritable = 31,
          readingEnhDomParamConfig = 32, readingEnhDomParamConfigWritable = 33,
          writingRateSelectAndCdrControl = 34, writingPortEnable = 35, monitoring = 36,
          operating = 37, operatingReadFaultStatus = 38, operatingClearStatus = 39,
          operatingPollStatusDelay = 40, operatingPollStatus = 41,
          operatingWriteTuningValue = 42, operatingWriteControl = 43,
          operatingWriteRateSelectAndCdrControl = 44, operatingWriteLpModeEeprom = 45,
          doWriteEnableExtension = 46, reset = 47, coolingOff = 48, faulty = 49,
          disabled = 50, disabledWritable = 51, xcvrRejected = 52, diags = 53 )

inline bool isOperatingState( QsfpCtrlState s ) {
   return s >= QsfpCtrlState::operating && s <= QsfpCtrlState::operatingWriteLpModeEeprom;
}

// Why a module is reset. Every reason but goodSignal counts against the
// fault budget.
VYR_ENUM( QsfpResetReason, std::uint8_t, smbusFailure = 0, spontaneous = 1, goodSignal = 2,
          checksumError = 3 )

} // namespace Moduvar
