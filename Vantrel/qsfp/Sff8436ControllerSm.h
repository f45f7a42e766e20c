#pragma once
// The controller of one QSFP, QSFP+ or QSFP28 slot (SFF-8436 / SFF-8636
// management interface): one state machine, one clock, one SMBus request.
//
//  - The state changes only through doChangeState, which runs the entry
//    action of the new state.
//  - The clock's expiry runs handleTimeout, which acts on the current state.
//  - The request's completion runs handleSmbusRequest, which continues the
//    sequence from the state current at completion; one transaction is
//    outstanding at a time.
//  - Presence, the reset line and the interrupt line of the slot's hardware
//    status come in through handleModAbs, handleResetStatus and handleIntL.
//
// Roads: insertion (notPresent -> newModuleResetDelay -> warmup -> firstRead
// -> writingInitialState -> warmupToo -> checkXcvrReady -> port disable,
// interrupt masks, ID EEPROM read and check, power class, DOM thresholds,
// port enable -> operating); a warm take-over after a hitless restart
// (alreadyWarm -> checkXcvrReady without a reset); polling in operating;
// removal (coolingOff, then notPresent and the presence handling again);
// resets within the fault budget, faulty beyond it.
//
// The module memory is read at device 0x50; an upper page other than 00h is
// selected through byte 127 and page 00h selected again in the same
// transaction.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/qsfp/CountedChangeFlag.h"
#include "Vantrel/core/XcvrConfigCliReactor.h"
#include "Vantrel/core/XcvrAgentRelluTypes.h"
#include "Vantrel/qsfp/QsfpBuf.h"
#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpSignalTuning.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerTypes.h"
#include "Vantrel/status/XcvrIntfConfigSm.h"
#include "Vantrel/status/XcvrIntfStatusSm.h"
#include "Vantrel/adapter/QsfpToSfpSwizzler.h"

#include "Errdisable/Errdisable.h"
#include "Hardware/Moduvar.h"
#include "LineSystem/LineSystem.h"
#include "Interface/EthIntf.h"
#include "Vyr/Clock.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/Sff8436.h"
#include "Xcvr/Sff8436Detectors.h"
#include "Xcvr/Xcvr.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Moduvar {

class QsfpPlusCtrlSm;
// The first interface's forced link mode: 200G over four lanes and above
// (18, 20, 21, 22); 100G (14) and above.
bool isForcedSpeed200G4AndAbove( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & cfg );
bool isForcedSpeed100GAndAbove( Vyr::Ptr< Interface::EthPhyIntfConfig const > const & cfg );
class XcvrTuningExceptionSm;

// What a QSFP controller is made from; the slot's handles.
struct QsfpPlusCtrlSmHandles {
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerStatus const > status;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig const > config;
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > configRt;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest;
   Vyr::Ptr< Vyr::Clock const > clock;
   Vyr::Ptr< Xcvr::QsfpNewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::QsfpConfig const > xcvrConfig;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   // The interfaces of the slot (configuration, PHY status, transceiver
   // status), found by the names of the configuration's link map.
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethIntfConfigDir;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
   // Operator fallback thresholds for modules that leave power thresholds
   // unprogrammed.
   Vyr::Ptr< Xcvr::DomThresholdOverrideDir const > domFallbackThresholdDir;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDir;
   // The ports' line-system status entries (line-system modules only).
   Vyr::Ptr< LineSystem::LineSystemStatusDir > lineSystemStatusDir;
   // The agent's hitless-reload status (none: no reload is ever under way).
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus > xcvrAgentRelluReloadStatus;
   // The interfaces error-disabled for an overheating module.
   Vyr::Ptr< Errdisable::CauseStatus > overheatCauseStatus;
   // The slot's adapter status (none for a slot without an adapter creator).
   Vyr::Ptr< Xcvr::XcvrAdapterStatus const > adapterStatus;
   // The rules of the tuning-exception reader, shared by every QSFP slot, and
   // the model name of the slice they are matched against.
   Vyr::Ptr< Xcvr::TuningExceptionData const > tuningExceptionData;
   std::string sliceModelName;
   // The form factor of the slot (qsfpPlus from the agent).
   Xcvr::XcvrType xcvrSlotType = Xcvr::XcvrType::unknown;
   bool operator==( QsfpPlusCtrlSmHandles const & ) const = default;
};

// Fills the handles a QSFP controller shares with the rest of the agent (the
// interface directories, the global configuration, the reload status, the
// error-disable causes, the line-system status and the tuning exceptions)
// from whatever holds handles of the same names: the agent root for a slot's
// own controller, an adapter for a controller it nests. The slot's own
// entities, the clock, the DOM fallbacks, the adapter status, the slice
// model name and the slot type are the caller's.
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

// Counters and flags of the controller (none reflected). Times in seconds.
// The lane maps hold the value of the transmitter-disable byte 86 (a set bit
// disables that lane's transmitter).
#define QSFP_PLUS_CTRL_SM_FIELDS( A, P, C, E, O )                                 \
   A( QsfpCtrlState, ctrlState, QsfpCtrlState::init, Vyr::hidden )                \
   A( bool, initialized, false, Vyr::hidden )                                     \
   A( bool, hwPresence, false, Vyr::hidden )                                      \
   A( std::uint32_t, presenceCount, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastPresenceChange, 0.0, Vyr::hidden )                        \
   A( std::uint32_t, badEepromChecksumEvents, 0, Vyr::hidden )                    \
   A( Vyr::Seconds, lastBadEepromChecksumEvent, 0.0, Vyr::hidden )                \
   A( std::uint8_t, laneEnabledMap, 0x0F, Vyr::hidden )                           \
   A( std::uint8_t, configuredLaneMap, 0x0F, Vyr::hidden )                        \
   A( std::uint8_t, faultCount, 0, Vyr::hidden )                                  \
   A( std::uint8_t, maxConsecutiveFaultCount, 5, Vyr::hidden )                    \
   A( std::uint32_t, interruptCount, 0, Vyr::hidden )                             \
   A( Vyr::Seconds, lastInterrupt, 0.0, Vyr::hidden )                             \
   A( std::uint8_t, resetCount, 0, Vyr::hidden )                                  \
   A( Vyr::Seconds, lastReset, 0.0, Vyr::hidden )                                 \
   A( std::uint8_t, dataNotReadyCount, 0, Vyr::hidden )                           \
   A( std::uint8_t, maxConsecutiveDataNotReadyCount, 5, Vyr::hidden )             \
   A( std::uint32_t, smbusFailCount, 0, Vyr::hidden )                             \
   A( Vyr::Seconds, lastSmbusFail, 0.0, Vyr::hidden )                             \
   A( std::uint8_t, smbusConsecFailCount, 0, Vyr::hidden )                        \
   A( std::uint8_t, maxSmbusConsecFail, 5, Vyr::hidden )                          \
   A( bool, pendingInterrupt, false, Vyr::hidden )                                \
   A( std::uint8_t, rxLos, 0, Vyr::hidden )                                       \
   A( std::uint8_t, txFault, 0, Vyr::hidden )                                     \
   A( std::uint8_t, txLos, 0, Vyr::hidden )                                       \
   A( std::uint8_t, txAdaptiveInputEqFault, 0, Vyr::hidden )                      \
   A( std::uint8_t, rxCdrLol, 0, Vyr::hidden )                                    \
   A( std::uint8_t, txCdrLol, 0, Vyr::hidden )                                    \
   A( std::uint8_t, rxLosIntMask, 0, Vyr::hidden )                                \
   A( std::uint8_t, txFaultIntMask, 0, Vyr::hidden )                              \
   A( std::uint8_t, rxPowerHiAlarm, 0, Vyr::hidden )                              \
   A( std::uint8_t, rxPowerLoAlarm, 0, Vyr::hidden )                              \
   A( std::uint8_t, rxPowerHiWarn, 0, Vyr::hidden )                               \
   A( std::uint8_t, rxPowerLoWarn, 0, Vyr::hidden )                               \
   A( std::uint8_t, txPowerHiAlarm, 0, Vyr::hidden )                              \
   A( std::uint8_t, txPowerLoAlarm, 0, Vyr::hidden )                              \
   A( std::uint8_t, txPowerHiWarn, 0, Vyr::hidden )                               \
   A( std::uint8_t, txPowerLoWarn, 0, Vyr::hidden )                               \
   A( std::uint8_t, txBiasHiAlarm, 0, Vyr::hidden )                               \
   A( std::uint8_t, txBiasLoAlarm, 0, Vyr::hidden )                               \
   A( std::uint8_t, txBiasHiWarn, 0, Vyr::hidden )                                \
   A( std::uint8_t, txBiasLoWarn, 0, Vyr::hidden )                                \
   C( std::uint32_t, std::uint32_t, rxLosEvents )                                 \
   C( std::uint8_t, std::uint32_t, rxLosEventsSinceInsertion )                    \
   C( std::uint8_t, std::uint32_t, txFaultEvents )                                \
   C( std::uint8_t, std::uint32_t, txFaultEventsSinceInsertion )                  \
   C( std::uint8_t, Vyr::Seconds, lastRxLosEvent )                                \
   C( std::uint8_t, Vyr::Seconds, lastTxFaultEvent )                              \
   C( std::uint8_t, std::string, ethName )                                        \
   C( std::string, std::uint8_t, qsfpLane )                                       \
   A( bool, flatMem, false, Vyr::hidden )                                         \
   A( std::uint8_t, pageSelect, 0, Vyr::hidden )                                  \
   A( std::uint8_t, pageSelectZero, 0, Vyr::hidden )                              \
   A( std::string, firstReadReg, "", Vyr::hidden )                                \
   A( bool, domReadRequested, false, Vyr::hidden )                                \
   A( bool, enhancedDomReadRequested, false, Vyr::hidden )                        \
   A( Vyr::Seconds, domReadMinInterval, 6.0, Vyr::hidden )                        \
   A( Vyr::Seconds, enhancedDomReadMinInterval, 6.0, Vyr::hidden )                \
   A( std::uint8_t, resetEnhancedDomCountersValue, 0x80, Vyr::hidden )            \
   A( bool, pendingDomThresholdUpdate, false, Vyr::hidden )                       \
   A( bool, pendingIdEepromDumpRequest, false, Vyr::hidden )                      \
   A( bool, dumpRequestedFromFaulty, false, Vyr::hidden )                         \
   A( bool, sfpSwizzleRemovalPending, false, Vyr::hidden )                        \
   A( bool, lastDomThresholdOverrideEnabled, false, Vyr::hidden )                 \
   A( Vyr::Seconds, operatingStatusDelayTimeout, 0.301, Vyr::hidden )             \
   A( Vyr::Seconds, warmupTimeout, 2.125, Vyr::hidden )                           \
   A( std::uint8_t, warmupCount, 0, Vyr::hidden )                                 \
   A( std::uint8_t, maxWarmupCount, 30, Vyr::hidden )                             \
   A( bool, warmBoot, false, Vyr::hidden )                                        \
   A( Vyr::Seconds, reinsertTimeout, 0.5, Vyr::hidden )                           \
   A( Vyr::Seconds, normalOperatingTimeout, 2.0, Vyr::hidden )                    \
   A( Vyr::Seconds, rxLosOperatingTimeout, 1.0, Vyr::hidden )                     \
   A( Vyr::Seconds, resetTimeout, 0.1, Vyr::hidden )

// The slot's interfaces (none reflected): how many have reactors, and the
// transceiver enable as last seen.
#define QSFP_PLUS_CTRL_SM_INTF_FIELDS( A, P, C, E, O )                            \
   A( std::uint8_t, laneCount, 0, Vyr::hidden )                                   \
   A( bool, qsfpPlusEnabled, false, Vyr::hidden )

#define QSFP_PLUS_CTRL_SM_ALL_FIELDS( A, P, C, E, O )                             \
   QSFP_PLUS_CTRL_SM_FIELDS( A, P, C, E, O )                                      \
   QSFP_PLUS_CTRL_SM_INTF_FIELDS( A, P, C, E, O )

// The buffers of the controller's transactions, with their sizes: the
// readiness read (bytes 0-6, 221, the upper page 00h bytes 129, 131, 142, 192
// and byte 107), the cable configuration (113), rate select (87-88) and CDR
// control (98), a page image, the two outer regions of page 20h, the status
// and latched flags (bytes 2-14), byte 86, the monitors (22-57), the page 03h
// thresholds (128-199), the page 20h enhanced-DOM values (152-199) and
// parameter configuration (200-247), the page 21h thresholds, the interrupt
// masks (100-104), the line-system data-path byte (230) and the page 03h
// interrupt masks (242-245).
#define QSFP_READ_BUFS( X )                                                       \
   X( moduleInfo, 7 )                                                             \
   X( enhancedOptions, 1 )                                                        \
   X( firstReadBuf, 5 )                                                           \
   X( cableConfiguration, 1 )                                                     \
   X( rateSelect, 2 )                                                             \
   X( cdrControl, 1 )                                                             \
   X( eepromPage, 128 )                                                           \
   X( eepromPage20hRegion1, 24 )                                                  \
   X( eepromPage20hRegion4, 8 )                                                   \
   X( faultCause, 13 )                                                            \
   X( eepromByte, 1 )                                                             \
   X( domData, 36 )                                                               \
   X( enhancedDomData, 48 )                                                       \
   X( domThresholdData, 72 )                                                      \
   X( enhancedDomThresholdData, 128 )                                             \
   X( enhancedDomParamConfigData, 48 )                                            \
   X( powerClass8Buf, 1 )                                                         \
   X( alarmMasking, 5 )                                                           \
   X( qsfpLsDataPathBuffer, 1 )                                                   \
   X( alarmMaskingPage3, 4 )
// The adapter check's bytes 0-3, sized by the check itself (none before it).
#define QSFP_SIZED_ON_USE_BUFS( X ) X( swizzlerTypeData, 4 )
// n(): the buffer (none before initialisation or after n##Del); n##Is( size ):
// the buffer, made with that size when there is none, else given that size;
// n##Del(): the buffer taken out.
#define QSFP_READ_BUF_ACCESSORS( n, size )                                        \
   Vyr::Ptr< Hal::Buf > const & n() const { return n##_; }                        \
   Vyr::Ptr< Hal::Buf > const & n##Is( std::uint32_t sz );                        \
   Vyr::Ptr< Hal::Buf > n##Del();
#define QSFP_READ_BUF_MEMBER( n, size ) Vyr::Ptr< Hal::Buf > n##_;

// An entry of a directory looked up by name, kept while the name and the
// directory's entries stay as they were.
template< class T >
struct KeptEntryLookUp {
   void const * dir = nullptr;
   std::uint64_t generation = 0;
   std::string name;
   Vyr::Ptr< T > entity;
};

// The entry of dir named name as a T (none when absent or of another type):
// the one kept unless the directory, its entries or the name moved since.
template< class T, class D >
Vyr::Ptr< T > const & keptEntry( D const & dir, std::string const & name, KeptEntryLookUp< T > & kept ) {
   if ( kept.dir != &dir || kept.generation != dir.entitiesGeneration() || kept.name != name ) {
      kept.entity = Vyr::ptrCast< T >( dir.entityPtr( name ) );
      kept.dir = &dir;
      kept.generation = dir.entitiesGeneration();
      kept.name = name;
   }
   return kept.entity;
}

class QsfpPlusCtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::uint32_t deviceA0 = 0x50;
   static constexpr std::uint8_t pageSelectAddr = 127;
   // The slot power every QSFP slot has when its configuration names none.
   static constexpr double defaultMaxPowerW = 4.5;
   // Class 4 is the highest a module may use without being let.
   static constexpr double class4PowerW = 3.5;

   explicit QsfpPlusCtrlSm( QsfpPlusCtrlSmHandles h );
   ~QsfpPlusCtrlSm() override;
   static Vyr::Ptr< QsfpPlusCtrlSm > QsfpPlusCtrlSmIs( QsfpPlusCtrlSmHandles h );
   // The key in the root's collection: the slot name.
   static std::string instanceKey( QsfpPlusCtrlSmHandles const & h ) {
      return h.status ? h.status->name() : std::string();
   }
   auto inputs() const { return std::tie( h_ ); }
   VYR_FIELDS( QSFP_PLUS_CTRL_SM_ALL_FIELDS )

   std::string name() const { return h_.status ? h_.status->name() : std::string(); }
   QsfpPlusCtrlSmHandles const & handles() const { return h_; }
   // Unchanged: nothing. Otherwise the controller's own delivery and then
   // that of every reactor and machine it owns (not the QSFP-to-SFP adapter).
   void hasNotificationActiveIs( bool on ) override;
   // Points the controller at another hardware status of its slot: the
   // presence, interrupt and reset handlers then run on it. The same status
   // (or an object of another type when none is held) changes nothing.
   void notifierIs( Vyr::PtrInterface const * entity );
   // Marks the controller and its nested reactors for deletion (notifications
   // off), or back; unchanged does nothing.
   void vyrDoZombieReactors( bool mark );
   bool isZombie() const { return zombie_; }
   // A hitless reload of the agent is under way.
   bool relluReloadUnderway() const {
      return h_.xcvrAgentRelluReloadStatus && h_.xcvrAgentRelluReloadStatus->relluReloadUnderway();
   }
   // A change of the global setting that byte 131 bit 7 means PSM4.
   void handleEthComplianceIsBit7Psm4();

   // ---------------------------------------------------------------- the machine
   void doChangeState( QsfpCtrlState s );
   void handleTimeout();
   void handleSmbusRequest();
   // ---------------------------------------------------------------- slot events
   void handleHwModulePresentChanged();
   void handleModAbs();
   void handleResetStatus();
   void handleIntL();
   void doResetQsfp( QsfpResetReason reason );
   // The published presence of the status changed.
   void handleXcvrPresence();
   // A change of the slot's operational mode (diagnostics or normal).
   void handleOperationalMode();

   // ---------------------------------------------------------------- monitoring
   // True when an enabled interface has receive loss of signal on its first
   // lane: the module is then polled through the clear read.
   bool fastPoll() const;
   // The module offers enhanced DOM (pages 20h/21h) of a kind polled at 1 s.
   bool enhancedDomSupported() const;
   // A change of the global DOM-threshold-override switch.
   void handleDomThresholdOverrideEnabled();
   // ---------------------------------------------------------------- interfaces
   // (Sff8436ControllerSm.Intf.cpp)
   void handleEnabledStateLocal( Quilo::IntfId const & intf );
   void handleLinkLocal( Quilo::IntfId const & intf );
   void handlePhySignalStatus( Quilo::IntfId const & intf );
   Interface::PhySignalStatus extPhySignalStatus( Quilo::IntfId const & intf,
                                                  bool extPhyPresent ) const;
   void handleDisableEnabled();
   // The transmitter-disable value byte 86 should hold now.
   std::uint8_t generateLaneEnabledMap() const;
   // The same for a poll in operation: the map last made while nothing it
   // was made from has changed since.
   std::uint8_t pollLaneEnabledMap();
   void doConfigureLaneMap();
   void doUpdateEthIntfStatus( bool present );
   void doUpdateLocalState();
   IntfConfigReactor * intfConfigReactor( Quilo::IntfId const & id ) const;
   IntfStatusReactor * intfStatusReactor( Quilo::IntfId const & id ) const;
   IntfConfigReactorMap const & intfConfigReactorMap() const { return intfConfigReactor_; }
   IntfStatusReactorMap const & intfStatusReactorMap() const { return intfStatusReactor_; }

   // ---------------------------------------------------------------- command line
   // (Sff8436ControllerSm.Cli.cpp)
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli );
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCliDel();
   Xcvr::XcvrConfigCli const * xcvrConfigCli() const;
   void handleXcvrConfigCli();
   void handleOverrideMediaType();
   void handleForceModuleRemovedChanged();
   void handleIdEepromDumpRequest();
   void handleModulePowerIgnore();
   // The command line has the module taken as removed.
   bool forcedRemoved() const;

   // ---------------------------------------------------------------- line system
   // (QsfpLineSystem.cpp) Line-system amplifier modules (media type 14): the
   // operator's booster and pre-amplifier configuration drives the
   // transmitter map, each poll reads the stages' data-path states.
   void lineSystemCliConfigIs( Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & cfg );
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > lineSystemCliConfigDel();
   LineSystem::LineSystemCliConfig const * lineSystemCliConfig() const;
   void handleLineSystemCliConfig();
   // The port's line-system status, created when missing (none without a
   // directory).
   Vyr::Ptr< LineSystem::LineSystemStatus > lineSystemStatus() const;
   std::uint8_t generateQsfpLsLaneEnabledMap() const;
   bool lineSystemModule() const { return mediaTypeCode() == Xcvr::qsfpMediaTypeLineSystem; }

   // ---------------------------------------------------------------- statistics
   // (Sff8436ControllerSm.Stats.cpp)
   void doUpdateEventStats();
   std::uint32_t rxLosEventsInc( std::uint32_t lane, std::uint32_t by );
   std::uint32_t rxLosEventsSinceInsertionInc( std::uint8_t lane, std::uint32_t by );
   std::uint32_t txFaultEventsInc( std::uint8_t lane, std::uint32_t by );
   std::uint32_t txFaultEventsSinceInsertionInc( std::uint8_t lane, std::uint32_t by );

   // ---------------------------------------------------------------- extensions
   // The extra reset after a good signal, and the transmitter-disable
   // extension of every byte-86 write (QsfpControllerSmExtensions.cpp).
   Vyr::Ptr< QsfpResetCtrlSm > const & qsfpResetCtrlSm() const { return qsfpResetCtrlSm_; }
   Vyr::Ptr< QsfpResetCtrlSm > qsfpResetCtrlSmIs();
   Vyr::Ptr< QsfpResetCtrlSm > qsfpResetCtrlSmDel();
   Vyr::Ptr< QsfpTxDisableCtrlSm > const & qsfpTxDisableCtrlSm() const { return qsfpTxDisableCtrlSm_; }
   Vyr::Ptr< QsfpTxDisableCtrlSm > qsfpTxDisableCtrlSmIs();
   Vyr::Ptr< QsfpTxDisableCtrlSm > qsfpTxDisableCtrlSmDel();
   void qsfpTxDisableExtensionInsert() { qsfpTxDisableCtrlSmIs(); }
   // Removing the extension while it holds a parked state first hands the
   // controller back its state, so it is never left in doWriteEnableExtension.
   void doMaybeQsfpTxDisableExtensionRemove();
   void deleteExtensions();
   void doMaybeQsfpTxDisableExtensionActivate();
   void qsfpTxDisableExtensionStart( std::uint8_t status );
   void qsfpTxDisableExtensionReset();
   void qsfpTxDisableExtensionIgnore( std::string const & event );
   // While the extra reset is owed, every transmitter stays off.
   bool goodSignalResetPending() const;
   // The media type the media-type detector found (0 without one).
   std::uint8_t mediaTypeCode() const { return mediaTypeSm_ ? mediaTypeSm_->detectedMediaType() : 0; }

   // ---------------------------------------------------------------- detectors
   // The platform's detectors of the module's media type, vendor information
   // and DOM capabilities, on the slot's transceiver status; one of the same
   // status is kept, another status gets a new one.
   Vyr::Ptr< Xcvr::QsfpMediaTypeSm > const & mediaTypeSm() const { return mediaTypeSm_; }
   Vyr::Ptr< Xcvr::QsfpMediaTypeSm > mediaTypeSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st );
   Vyr::Ptr< Xcvr::QsfpMediaTypeSm > mediaTypeSmDel();
   Vyr::Ptr< Xcvr::QsfpVendorInfoSm > const & vendorInfoSm() const { return vendorInfoSm_; }
   Vyr::Ptr< Xcvr::QsfpVendorInfoSm > vendorInfoSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st );
   Vyr::Ptr< Xcvr::QsfpVendorInfoSm > vendorInfoSmDel();
   Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm > const & domCapabilitiesSm() const { return domCapabilitiesSm_; }
   Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm > domCapabilitiesSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st );
   Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm > domCapabilitiesSmDel();
   Vyr::Ptr< Interface::EthPhyIntfStatus const > firstIntfPhyStatus() const;

   // ---------------------------------------------------------------- read buffers
   QSFP_READ_BUFS( QSFP_READ_BUF_ACCESSORS )
   QSFP_SIZED_ON_USE_BUFS( QSFP_READ_BUF_ACCESSORS )
   // The signal-conditioning entries of the last request (held by the tuning
   // records, sized when a request takes them).
   Vyr::Ptr< Hal::Buf > const & signalConditioningValues() const { return tuning_.signalConditioningValues(); }
   Vyr::Ptr< Hal::Buf > const & signalConditioningValuesIs( std::uint32_t sz ) {
      return tuning_.signalConditioningValuesIs( sz );
   }
   Vyr::Ptr< Hal::Buf > signalConditioningValuesDel() { return tuning_.signalConditioningValuesDel(); }

   // ---------------------------------------------------------------- signal tuning
   QsfpSignalTuning const & signalTuning() const { return tuning_; }
   Xcvr::SerdesSpeed curRateSelectSpeed() const { return curRateSelectSpeed_; }
   // Tuning exceptions: the slot's status and matcher (both absent with the
   // toggle "QsfpTuningException" off).
   Vyr::Ptr< Xcvr::TuningExceptionStatus > tuningExceptionStatus() const;
   Vyr::Ptr< Xcvr::TuningExceptionStatus > tuningExceptionStatusIs();
   Vyr::Ptr< XcvrTuningExceptionSm > const & xcvrTuningExceptionSm() const { return xcvrTuningExceptionSm_; }
   Vyr::Ptr< XcvrTuningExceptionSm > xcvrTuningExceptionSmIs();
   Vyr::Ptr< Xcvr::TuningExceptionStatus > tuningExceptionStatusDel();
   Vyr::Ptr< XcvrTuningExceptionSm > xcvrTuningExceptionSmDel();
   void handleTuningExceptionsChange();
   void doMaybeUpdateTuningExceptions();

   // ---------------------------------------------------------------- adapter
   // The adapter manager running an SFP behind a QSFP-to-SFP adapter (empty
   // when there is none). The setter reuses the manager when every input is
   // the same, else replaces it.
   Vyr::Ptr< QsfpToSfpSwizzler > const & qsfpToSfpSwizzler() const { return qsfpToSfpSwizzler_; }
   Vyr::Ptr< QsfpToSfpSwizzler > qsfpToSfpSwizzlerIs( QsfpToSfpSwizzlerHandles h );
   void qsfpToSfpSwizzlerDel();

 private:
   // Rate select and CDR control (QsfpRateSelect.cpp).
   Vyr::Ptr< Interface::EthPhyIntfConfig const > firstIntfConfig() const;
   bool doCheckRateSelectConfigurationNeeded();
   void doWriteRateSelectAndCdrControl();
   void doUpdateCurRateSelectSpeed();
   void doUpdateCableConfiguration();
   bool cdrControlCorrectionRequired() const;
   void doWrite100gOpticCdrControl();
   void doEnablePortsAtBringUp();
   TuningSources tuningSources() const;
   bool defaultTuningReadWanted() const;
   void doProcessDomDefaultTuningValues();
   void doWriteTuningValues();
   // Interfaces: the reactors of each interface of the slot and the lane
   // bookkeeping beside them, made by handleInitialized.
   void doCreateIntfReactors();
   void doDeleteIntfReactors();
   // QSFP-to-SFP adapter (Sff8436ControllerSm.Adapter.cpp).
   void doReadSwizzlerType();
   void doStartSwizzlerSm();
   bool adapterKindKnown() const;
   // The status holds the slot's module as present: the QSFP status itself,
   // or, for an SFP behind an adapter, the nested SFP status the slot's
   // status publishes in its place.
   bool keptPresent() const;
   // The nested SFP status and the form factor in use back to the QSFP's.
   void doSwizzlerStatusCleanup();
   void handleInitialized();
   void armClock( Vyr::Seconds delay );
   void disarmClock();
   Vyr::Seconds now() const;

   // Transactions: begin() clears the request, start() hands it to the bus.
   Hardware::UbokRequest & begin();
   void start();
   std::size_t readOp( std::uint8_t offset, std::uint32_t len );
   void writeOp( std::uint8_t offset, std::uint8_t value );
   Pelin::Bytes result( std::size_t op ) const;
   // The bytes operation op returned, where the request holds them (none
   // for an operation it does not have).
   Pelin::Bytes const & opData( std::size_t op ) const;
   // The bytes read operation op returned, copied into b from its start; what
   // the operation did not return reads as zero.
   void readInto( Hal::Buf & b, std::size_t op ) const;

   void doReadXcvrReady();
   void doReadIdEeprom();
   void doReadEnablePorts();
   // The pages of an ID EEPROM dump, and page 02h of a line-system module.
   void doReadEepromPage00hLower();
   void doReadEepromPage03hUpper();
   void doReadEepromPage20hUpper();
   void doReadEepromPage02hUpper();
   void doReadUpperPage( std::uint8_t page );
   void completeDumpPage();
   void doReturnToOperatingOrFaultyState();
   void doFailDumpRead();
   void doReadDomThresholds();
   void doUpdateAltDomThresholdData();
   void doSetupQsfpLsDataPathRead();
   void doUpdateQsfpLsStatus();
   void doProcessQsfpLsLaserTemperature();
   void doUpdateQsfpLsLaserTempThresholds( Pelin::Bytes const & block );
   void doReadStatus();
   void domReadUpdateInterval();
   void doProcessStatus();
   void doProcessDomData();
   bool doMaybeWriteIntMasks();
   void doWriteIntMasks();
   void doPublishIntfFaultStatus( std::uint8_t activeLanes, std::uint8_t subintfsPresent );
   bool laneMasksWanted() const;
   std::uint8_t intfLaneMask( std::string const & intf, std::uint8_t activeLanes,
                              std::uint8_t subintfsPresent ) const;
   void doBuildIntfMaps();
   void doProcessDomThresholdData();
   void doUpdateDomThresholdData();
   Pelin::Bytes maybeUseFallbackThresholdData() const;
   void doReadEnhancedDomThresholds();
   void doReadEnhancedDomParamConfig();
   void doProcessEnhancedDomThresholdData();
   void doProcessEnhancedDomParamConfigData();
   void doProcessEnhancedDomData();
   void doUpdateEnhancedDomMapping();
   void doInitializePerformanceMonitoring( bool openRunning, bool replaceCompleted );
   void doUpdatePerformanceMonitoring();
   void doClosePerformanceMonitoringPeriod();
   void doEndDomThresholds( bool writable );
   void doWriteInitialState();
   void doWriteEnablePorts();
   void doInitAlarmMasking();
   void doWriteConfiguration();
   void doWritePage3Configuration();
   void doEnableHigherPowerClass();
   void doWriteLpModeEeprom( bool lowPower );

   void completeReadiness( bool checkOnly );
   void completeIdEeprom();
   void bringUpDecision( bool fromCdrCheck );
   bool doRejectForPower();
   void doConfigureRateSelectAndEnablePorts();
   void completeStatusPoll();
   void doProcessOutstandingEvents();
   // An active interface of the slot is still error-disabled for overheating.
   bool overheatErrDisabledIntfActive() const;
   void handleSmbusFailure();
   void handleOperatingSmbusFailure();

   // Power class.
   double modulePowerW( bool fromStatus ) const;
   double maxPowerW() const;
   bool powerExempt( bool fromStatus ) const;
   static bool modulePowerValid( double power, double maxPower, bool exempt );
   bool modulePowerIgnore() const;
   bool highPowerClassEnableAllowedQuiet() const;
   bool highPowerClassEnableRequired( bool fromStatus ) const;
   bool highPowerClassEnableAllowed( bool fromStatus );
   bool powerClass8Allowed();
   std::string firstReadBytes() const;
   void doLogErrdisablePowerClassUnsupported();

   // renewStats: fresh statistics entities for the next module (not when
   // the controller itself goes).
   void doCleanup( bool renewStats = true );
   void doPrepareToDie();
   // The request in flight, if any, is abandoned: its completion is not
   // delivered and its operations are not carried out.
   void doAbandonRequest();
   void doUpdateLodestoreStatus();
   void doUpdateXcvrStatusPresence( bool present );
   void logWithVendor( Vyr::LogHandle & h );
   void logQsfpSmbusFailure() const;

   QsfpPlusCtrlSmHandles h_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::Moduvar::QsfpPlusControllerStatus > >
      vyrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::UbokRequest > > vyrSmbusRequest_;
   std::unique_ptr< Vyr::ClockReactor< QsfpPlusCtrlSm > > vyrClock_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::Xgc > > vyrXgc_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Xcvr::QsfpNewStatus > > vyrXcvrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< QsfpPlusCtrlSm, Hardware::Moduvar::QsfpPlusControllerConfig > >
      vyrConfigRt_;
   std::unique_ptr< Vantrel::XcvrConfigCliReactor< QsfpPlusCtrlSm > > vyrXcvrConfigCli_;
   class VyrLineSystemCliConfig;
   std::unique_ptr< VyrLineSystemCliConfig > vyrLineSystemCliConfig_;
   IntfConfigReactorMap intfConfigReactor_;
   IntfStatusReactorMap intfStatusReactor_;

   // The buffers (sized by handleInitialized) and the bytes of the adapter
   // check. Rate select and CDR control hold bytes 87-88 and 98 as read or
   // about to be written; the interrupt-mask images are bytes 100-104 (the
   // receive LOS and transmitter fault masks follow the flags in operation)
   // and page 03h bytes 242-245.
   QSFP_READ_BUFS( QSFP_READ_BUF_MEMBER )
   QSFP_SIZED_ON_USE_BUFS( QSFP_READ_BUF_MEMBER )
   // Room to lay bytes out in before they go into a buffer or the status,
   // kept so that each use does not make its own.
   Pelin::Bytes scratch_;
   struct Reads {
      std::size_t moduleInfo = 0, enhancedOptions = 0, ext129 = 0, power107 = 0, comp131 = 0,
                  len142 = 0, ext192 = 0, page = 0, byte = 0, status = 0, dom = 0, enhancedDom = 0,
                  enhancedDomParamConfig = 0, rateSelect = 0, cdrControl = 0, cableConfiguration = 0,
                  region1 = 0, region4 = 0, qsfpLsDataPath = 0;
   } ops_;
   // The lane rate the module is known to run at.
   Xcvr::SerdesSpeed curRateSelectSpeed_ = 0;
   QsfpSignalTuning tuning_;
   Vyr::Ptr< QsfpResetCtrlSm > qsfpResetCtrlSm_;
   Vyr::Ptr< QsfpTxDisableCtrlSm > qsfpTxDisableCtrlSm_;
   class VyrTuningExceptionStatus;
   std::unique_ptr< VyrTuningExceptionStatus > vyrTuningExceptionStatus_;
   Vyr::Ptr< XcvrTuningExceptionSm > xcvrTuningExceptionSm_;
   Vyr::Ptr< QsfpToSfpSwizzler > qsfpToSfpSwizzler_;
   Vyr::Ptr< Xcvr::QsfpMediaTypeSm > mediaTypeSm_;
   Vyr::Ptr< Xcvr::QsfpVendorInfoSm > vendorInfoSm_;
   Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm > domCapabilitiesSm_;
   Xcvr::VendorInfo rememberedVendor_;
   std::uint8_t rememberedChecksum_ = 0;
   // Taken over at start-up and not yet identified by an ID EEPROM read of
   // this controller: that read, also one on the cold road after a reset
   // during the take-over, must find the module the kept status describes.
   bool takeOverUnverified_ = false;
   bool zombie_ = false;
   // What the last event-statistics pass was computed from, and what it
   // published: a poll that changed none of it publishes the same figures
   // without rebuilding them (the status's own copies are still set, so a
   // figure overwritten elsewhere is put back as before).
   struct EventStatsInputs {
      bool valid = false;
      Xcvr::XcvrEventStats stats;
      std::uint8_t moduleStatus = 0;
      std::array< std::uint8_t, 18 > flags{};
      Vyr::BlockMap< std::uint32_t, std::uint32_t > rxLosEvents;
      Vyr::BlockMap< std::uint8_t, std::uint32_t > rxLosEventsSinceInsertion, txFaultEvents,
         txFaultEventsSinceInsertion;
      Vyr::BlockMap< std::uint8_t, Vyr::Seconds > lastRxLosEvent, lastTxFaultEvent;
      Xcvr::XcvrStatsEnt const * ent = nullptr;
      std::vector< Xcvr::LaneEventStatsEnt const * > laneEnts;
      std::vector< Xcvr::LaneEventStats > laneStats;
      std::uint64_t counterChanges = 0;
   } eventStatsInputs_;
   std::array< std::uint8_t, 18 > eventStatsFlags() const;
   bool eventStatsInputsUnchanged( Xcvr::XcvrEventStats const & s, std::uint8_t moduleStatus ) const;
   // Raised by every change of the status's statistics copies (ours too):
   // while it stays low after a pass, they still hold what that pass put
   // there, and an unchanged pass sets nothing.
   std::unique_ptr< Vantrel::CountedChangeFlag > statsCopiesChanged_;
   // The lane statuses of lanes 0-3 as the status's collection held them
   // when laneStatusesChanged_ was last lowered.
   std::array< Vyr::Ptr< Xcvr::XcvrLaneStatus >, 4 > laneStatuses_;
   std::unique_ptr< Vantrel::AttributeChangeFlag > laneStatusesChanged_;
   // The per-lane event counters and times change only here, and each
   // change is counted; the statistics entities of the status have a
   // watcher. A pass whose record was taken at the same count, with the
   // watcher low since, compares neither again.
   std::uint64_t eventCounterChanges_ = 0;
   void eventCountersChanged() { ++eventCounterChanges_; }
   std::unique_ptr< Vantrel::AttributeChangeFlag > statsEntsChanged_;
   // The interfaces by their first lane: those with reactors, then those the
   // configuration names without.
   std::array< std::string const *, 4 > laneMapStarts() const;
   // The lane map of the interfaces (no line-system module, no reset owed).
   std::uint8_t intfLaneEnabledMap() const;
   // What the last lane map of a poll was made from: the reactors and the
   // entities of each interface by its first lane (each with a watcher of
   // its own), the reload state, the transceiver enable, and a watcher of
   // the slot's configuration. The reactor collections and the interface
   // names count their changes.
   struct LaneMapStart {
      IntfConfigReactor const * configReactor = nullptr;
      IntfStatusReactor const * statusReactor = nullptr;
      Interface::EthPhyIntfConfig const * config = nullptr;
      Interface::EthPhyIntfStatus const * phy = nullptr;
      std::unique_ptr< Vantrel::AttributeChangeFlag > configChanged, phyChanged;
   };
   struct LaneMapRecord {
      bool valid = false;
      std::uint8_t map = 0;
      bool relluReload = false;
      bool enabled = false;
      std::uint64_t reactorChanges = 0, intfNameChanges = 0;
      std::array< LaneMapStart, 4 > starts;
      std::unique_ptr< Vantrel::AttributeChangeFlag > configChanged;
   } laneMapRecord_;
   // The line-system status's port name, made for the slot name beside it,
   // for the hardware status whose name that was (a poll looks the status up
   // several times).
   mutable std::string lsSlotName_, lsPortName_;
   mutable Vyr::PtrInterface const * lsSlotStatus_ = nullptr;
   // Counted changes of the reactor collections and of the interface names.
   std::uint64_t intfReactorChanges_ = 0, intfNameChanges_ = 0;
   bool laneMapAsRecorded() const;
   // The first interface's configuration and PHY status, by name.
   mutable KeptEntryLookUp< Interface::EthPhyIntfConfig const > firstIntfConfig_;
   mutable KeptEntryLookUp< Interface::EthPhyIntfStatus const > firstIntfPhyStatus_;
   // The transceiver status of each interface of the link map, in its order.
   std::vector< KeptEntryLookUp< Interface::EthIntfXcvrStatus > > intfXcvrStatuses_;
   // The lanes that carry an interface, as worked out from the interface
   // names at intfNameChanges_ == subintfsPresentChanges_ (none yet: unset).
   std::optional< std::uint64_t > subintfsPresentChanges_;
   std::uint8_t subintfsPresent_ = 0;
};

// The scoped trace of the controller's handlers: "In  {} {} st:{}" on entry
// and "Out {} {}" on exit, at level 9 both while the controller is in an
// operating sub-state, else at 5 and 6. Nothing is formatted while the level
// is off: the test of the level is made where the handler runs, the
// formatting out of its way.
class XcvrSmTrace {
 public:
   XcvrSmTrace( Vyr::TraceHandle const & tr, char const * fn, QsfpPlusCtrlSm const & sm )
         : tr_( tr ), fn_( fn ), sm_( sm ), level_( isOperatingState( sm.ctrlState() ) ? 9 : 5 ) {
      if ( tr_.enabled( level_ ) ) [[unlikely]] traceIn();
   }
   [[gnu::always_inline]] ~XcvrSmTrace() {
      int const level = level_ == 9 ? 9 : 6;
      if ( tr_.enabled( level ) ) [[unlikely]] traceOut( level );
   }
   XcvrSmTrace( XcvrSmTrace const & ) = delete;
   XcvrSmTrace & operator=( XcvrSmTrace const & ) = delete;

 private:
   [[gnu::cold, gnu::noinline]] void traceIn() const {
      tr_.trace( level_, "In  {} {} st:{}", fn_, sm_.name(), toString( sm_.ctrlState() ) );
   }
   [[gnu::cold, gnu::noinline]] void traceOut( int level ) const {
      tr_.trace( level, "Out {} {}", fn_, sm_.name() );
   }

   Vyr::TraceHandle const & tr_;
   char const * fn_;
   QsfpPlusCtrlSm const & sm_;
   int level_;
};

#define QSFP_SM_TRACE( fn ) ::Moduvar::XcvrSmTrace xcvrSmTrace_( tr, fn, *this )


// The reactor on the line-system configuration: a new configuration, and a
// change of its booster or pre-amplifier, run handleLineSystemCliConfig.
class QsfpPlusCtrlSm::VyrLineSystemCliConfig : public Vyr::NotifieeConst {
 public:
   explicit VyrLineSystemCliConfig( QsfpPlusCtrlSm * owner ) : owner_( owner ) {}
   ~VyrLineSystemCliConfig() override { isZombieIs( true ); }
   void ownerIs( QsfpPlusCtrlSm * o ) { owner_ = o; }
   LineSystem::LineSystemCliConfig const * config() const {
      return static_cast< LineSystem::LineSystemCliConfig const * >( notifierRaw() );
   }
   void notifierIs( Vyr::PtrInterface const * entity ) {
      auto const * c = dynamic_cast< LineSystem::LineSystemCliConfig const * >( entity );
      if ( c == config() ) return;
      Vyr::NotifieeConst::notifierIs( c );
      if ( c && live() ) owner_->handleLineSystemCliConfig();
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( !live() ) return;
      Vyr::SideScope side( Vyr::ExecSide::agent );
      using A = LineSystem::LineSystemCliConfig::Attr;
      if ( attr == A::booster || attr == A::preAmp ) owner_->handleLineSystemCliConfig();
   }

 private:
   bool live() const { return !isZombie() && owner_; }
   QsfpPlusCtrlSm * owner_;
};

} // namespace Moduvar
