#pragma once
// The controller of one CFP2 slot: CFP2, CFPX and CFP2-ACO modules managed
// through the CFP MSA management interface over MDIO; CFP2-DCO modules
// identified here and handed to the platform's CFP2-DCO controller.
//
//  - One state machine: ctrlState changes only through doChangeState, which
//    runs the entry action of the new state. The clock (handleTimeout) and
//    the completion of the slot's one MDIO request (handleMdioRequest) act
//    on the state current when they fire.
//  - Road of an insertion: notPresent -> waitForPower (slots that switch
//    power, until power good) -> newModuleResetDelay (reset held
//    resetTimeout) -> warmup (warmupTimeout) -> readXcvrType (classify) ->
//    CFP2: writePortDisable, the NVR tables 0x8000, 0x8420 (password),
//    0x8080, the ready check, the first pass over the VR tables; CFPX:
//    waitForTuneConfig, the RF-driver tables, extended functions and
//    receiver attenuator, port disable, the NVR tables, 0x8180, 0xBA80, the
//    ready check, the VR tables and the CFP2-ACO register sequence;
//    CFP2-DCO: cfp2DcoMode -> writePortEnable -> operating (the VR tables
//    every operatingTimeout).
//  - A failed MDIO transaction resets the module (reset); the tenth reset
//    in a row without reaching operating (or notPresent) makes the slot
//    faulty. A presence change during bring-up or service goes through
//    coolingOff (reinsertTimeout).
//
// Presence is published only from the module-ready states on. The module
// passwords are the setting misPasswordCandidates: never traced, logged or
// published.
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/core/XcvrConfigCliReactor.h"
#include "Vantrel/cfp2/Cfp2CliConfigSanitizerSm.h"
#include "Vantrel/status/XcvrIntfConfigSm.h"
#include "Vantrel/status/XcvrIntfStatusSm.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"

#include "Errdisable/Errdisable.h"
#include "Fru/Gpo.h"
#include "Hardware/Mdio.h"
#include "Hardware/Moduvar.h"
#include "Hardware/Phy.h"
#include "Interface/EthIntf.h"
#include "Interface/Interface.h"
#include "Lodestore/Lodestore.h"
#include "Moduvar/Cfp2DcoCtrlSm.h"
#include "Phy/Coherent.h"
#include "Vyr/Clock.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/Xcvr.h"

#include <array>
#include <map>
#include <memory>

namespace Moduvar {

VYR_ENUM( Cfp2CtrlState, std::uint8_t, init = 0, notPresent = 1, alreadyWarm = 2, waitForPower = 3,
          newModuleResetDelay = 4, warmup = 5, readXcvrType = 6, cfp2DcoMode = 7, waitForTuneConfig = 8,
          readTxRfDriverType = 9, readRxRfDriverType = 10, writeModExtFuncEnable = 11,
          enableRxAttenuator = 12, writeModFormatSel = 13, writePortDisable = 14, writeDelay = 15,
          readTable8000 = 16, reReadTable8000 = 17, readTable8420 = 18, writeMisPassword = 19,
          readTable8080 = 20, readTable8180 = 21, readTableBa80 = 22, readXcvrReady = 23,
          waitXcvrReady = 24, readingEeprom = 25, waitMdioWriteReady = 26, writeTxChannelSelection = 27,
          writeRxChannelSelection = 28, writeTxPowerCtrl = 29, writeTiaVoltage1 = 30, writeTiaVoltage2 = 31,
          writeTiaVoltage3 = 32, writeTiaVoltage4 = 33, writeRxPowerCtrlX = 34, writeRxPowerCtrlY = 35,
          writeTxFrequencyTuning = 36, waitTxFrequencyFineTuning = 37, writeRxFrequencyTuning = 38,
          waitRxFrequencyFineTuning = 39, readOclaroModulationDepth = 40, writeRxSubsystemCtrl = 41,
          writeTxDriverCtrl = 42, handleHostRfDisable = 43, waitHandleHostRfDisableDone = 44,
          handleHostRfEnable = 45, waitHandleHostRfEnableDone = 46, disableBeforeFrequencyTuning = 47,
          writePortEnable = 48, operating = 49, reset = 50, coolingOff = 51, faulty = 52, diags = 53,
          invalid = 54 )
VYR_ENUM( Cfp2AccessState, std::uint8_t, notAccessing = 0, reading = 1, writing = 2, readingTableA000 = 3,
          readingTableA200 = 4, readingTableA280 = 5, readingTableA400 = 6, readingTableB000 = 7,
          readingTableB180 = 8, readingTableB300 = 9, readingTableB400 = 10, readingTableB480 = 11,
          readingTableBB00 = 12, readingTableBB80 = 13 )
VYR_ENUM( Cfp2MisPassword, std::uint8_t, defaultMisPassword = 0, passwordUnknown = 1 )
VYR_ENUM( ErrdisabledCauseType, std::uint8_t, xcvrFrequencyMisconfigured = 0, xcvrDisabled = 1 )
VYR_ENUM( WritePortEnableSubState, std::uint8_t, none = 0, oclaroModulationDepth = 1 )

// One module password: two 16-bit words, written to 0xA000 and 0xA001.
using Cfp2MisPasswordWords = std::array< std::uint16_t, 2 >;
// The candidates, one per value of Cfp2MisPassword.
using Cfp2MisPasswordCandidates = std::array< Cfp2MisPasswordWords, 2 >;
// The candidates a controller starts with.
Cfp2MisPasswordCandidates defaultMisPasswordCandidates();

// The done flag of a power-good wait.
#define POWER_GOOD_STATUS_FIELDS( A, P, C, E, O ) A( bool, done, false )
VYR_ENTITY_CLASS( PowerGoodStatus, Vyr::Entity, POWER_GOOD_STATUS_FIELDS )
Vyr::Ptr< PowerGoodStatus > powerGoodStatusFactory( std::string const & name );

// Watches a slot's power good and reports it in a PowerGoodStatus.
class PowerGoodWaitSm : public Vyr::PtrInterface {
 public:
   PowerGoodWaitSm( Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > hwStatus,
                    Vyr::Ptr< PowerGoodStatus > powerGoodStatus );
   ~PowerGoodWaitSm() override;
   static Vyr::Ptr< PowerGoodWaitSm > PowerGoodWaitSmIs(
      Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > hwStatus, Vyr::Ptr< PowerGoodStatus > status );
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > const & hwStatus() const { return hwStatus_; }
   Vyr::Ptr< PowerGoodStatus > const & powerGoodStatus() const { return powerGoodStatus_; }
   void start() { handlePowerGood(); }
   void handlePowerGood();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   class VyrHwStatus;
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > hwStatus_;
   Vyr::Ptr< PowerGoodStatus > powerGoodStatus_;
   std::unique_ptr< VyrHwStatus > vyrHwStatus_;
};

class Cfp2CtrlSm;

// The CFP2-ACO tuning state of a slot.
class CfpxTuneSm : public Vyr::PtrInterface {
 public:
   static constexpr Vyr::Seconds fineTuneFrequencyMaxTimeout = 90.0;
   static constexpr Vyr::Seconds fineTuneFrequencyTimeout = 0.3;
   static constexpr Vyr::Seconds handleHostRfTimeout = 0.3;
   static constexpr Vyr::Seconds hostRfHandlingMaxTimeout = 45.0;
   static constexpr Vyr::Seconds hostRfHandlingTimeout = 0.15;
   static constexpr Vyr::Seconds modLoPwrMaxTimeout = 45.0;

   CfpxTuneSm( Cfp2CtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > tuneConfig,
               Vyr::Ptr< Xcvr::CfpxTuneStatus > tuneStatus );
   ~CfpxTuneSm() override;
   static Vyr::Ptr< CfpxTuneSm > CfpxTuneSmIs( Cfp2CtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > tuneConfig,
                                              Vyr::Ptr< Xcvr::CfpxTuneStatus > tuneStatus );
   Cfp2CtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< Xcvr::CfpxTuneConfig const > const & tuneConfig() const { return tuneConfig_; }
   Vyr::Ptr< Xcvr::CfpxTuneStatus > const & tuneStatus() const { return tuneStatus_; }
   bool isAmpTunePending() const;

   Xcvr::ReadRxLosGenerationId currReadRxLosRequest = 0;
   Vyr::Seconds fineTuneFrequencyStartTime = 0.0;
   Vyr::Seconds modLoPwrDoneStartTime = 0.0;
   Vyr::Seconds hostRfHandlingStartTime = 0.0;

 private:
   Cfp2CtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::CfpxTuneConfig const > tuneConfig_;
   Vyr::Ptr< Xcvr::CfpxTuneStatus > tuneStatus_;
};

// The slot's objects, in the order the agent hands them in.
struct Cfp2CtrlSmHandles {
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > status;
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig const > config;
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig > configRt;
   Vyr::Ptr< Hardware::UbokRequest > mdioRequest;
   Vyr::Ptr< Vyr::Clock const > clock;
   Vyr::Ptr< Lodestore::EntityManager > entityManager;
   Vyr::Ptr< Xcvr::Cfp2NewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::Cfp2Config const > xcvrConfig;
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > ethIntfStatusDir;
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > ethIntfConfigDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Errdisable::CauseStatus > causeStatus;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< Vyr::Dir const > gpoDir;
   Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > phyCliConfigDir;
   Vyr::Ptr< Phy::Coherent::PhyCoherentStatusDir > phyCoherentStatusDir;
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > xcvrEthPhyIntfSeqStatusCbDir;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrMisconfiguredCause;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > perfMonSmConfigDir;
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > perfMonSmStatusDir;
   bool operator==( Cfp2CtrlSmHandles const & ) const = default;
};

#define CFP2_CTRL_SM_FIELDS( A, P, C, E, O )                                      \
   C( std::string, std::uint8_t, cfp2Lane, Vyr::hidden )                          \
   A( std::uint16_t, laneDisabledMap, 0x3ff, Vyr::hidden )                        \
   A( std::uint16_t, cfgLaneDisabledMap, 0x3ff, Vyr::hidden )                     \
   A( bool, mode100G, false, Vyr::hidden )                                        \
   A( bool, hwPresence, false, Vyr::hidden )                                      \
   A( std::uint32_t, presenceCount, 0, Vyr::hidden )                              \
   A( Vyr::Seconds, lastPresenceChange, 0.0, Vyr::hidden )                        \
   A( std::uint8_t, lastChecksum, 0, Vyr::hidden )                                \
   A( std::uint32_t, badEepromChecksumEvents, 0, Vyr::hidden )                    \
   A( Vyr::Seconds, lastBadEepromChecksumEvent, 0.0, Vyr::hidden )                \
   C( std::uint32_t, std::uint32_t, rxLosEvents, Vyr::hidden )                    \
   C( std::uint8_t, Vyr::Seconds, lastRxLosEvent, Vyr::hidden )                   \
   C( std::uint8_t, std::uint32_t, rxLosEventsSinceInsertion, Vyr::hidden )       \
   C( std::uint8_t, std::uint32_t, txFaultEvents, Vyr::hidden )                   \
   C( std::uint8_t, Vyr::Seconds, lastTxFaultEvent, Vyr::hidden )                 \
   C( std::uint8_t, std::uint32_t, txFaultEventsSinceInsertion, Vyr::hidden )     \
   A( Cfp2CtrlState, ctrlState, Cfp2CtrlState::init, Vyr::hidden )                \
   A( Cfp2CtrlState, nextStateAfterWait, Cfp2CtrlState::init, Vyr::hidden )       \
   A( Cfp2AccessState, accessingState, Cfp2AccessState::notAccessing, Vyr::hidden ) \
   A( Cfp2MisPassword, passwordAttempt, Cfp2MisPassword::defaultMisPassword, Vyr::hidden ) \
   A( std::uint8_t, resetCount, 0, Vyr::hidden )                                  \
   A( std::uint8_t, maxConsecutiveResetCount, 10, Vyr::hidden )                   \
   A( bool, cfp2Enabled, false, Vyr::hidden )                                     \
   A( bool, pendingInterrupt, false, Vyr::hidden )                                \
   A( bool, pendingExtPhySignalInterrupt, false, Vyr::hidden )                    \
   A( std::uint16_t, rxLos, 0, Vyr::hidden )                                      \
   A( std::uint16_t, txFault, 0, Vyr::hidden )                                    \
   A( Vyr::Seconds, warmupTimeout, 2.75, Vyr::hidden )                            \
   A( Vyr::Seconds, reinsertTimeout, 0.5, Vyr::hidden )                           \
   A( Vyr::Seconds, mdioWriteTimeout, 0.15, Vyr::hidden )                         \
   A( Vyr::Seconds, operatingTimeout, 1.0, Vyr::hidden )                          \
   A( Vyr::Seconds, powerUpTxTurnOnTimeoutMax, 0.0, Vyr::hidden )                 \
   A( Vyr::Seconds, resetTimeout, 0.1, Vyr::hidden )                              \
   A( Vyr::Seconds, mdioWriteReadyStartTime, 0.0, Vyr::hidden )                   \
   A( WritePortEnableSubState, writePortEnableSubState, WritePortEnableSubState::none, Vyr::hidden ) \
   A( std::uint16_t, nonOifCompliantWriteData, 0, Vyr::hidden )                   \
   A( bool, initialized, false, Vyr::hidden )

class Cfp2CtrlSm : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using S = Cfp2CtrlState;
   static constexpr std::uint16_t defaultLaneDisabledMap = 0x3ff;
   static constexpr std::uint8_t defaultMaxResetCount = 10;
   static constexpr Vyr::Seconds defaultWarmupTimeout = 2.75;
   static constexpr Vyr::Seconds defaultWarmupTimeoutDco = 5.0;
   static constexpr Vyr::Seconds defaultReinsertTimeout = 0.5;
   static constexpr Vyr::Seconds defaultMdioWriteTimeout = 0.15;
   static constexpr Vyr::Seconds defaultOperatingTimeout = 1.0;
   static constexpr Vyr::Seconds powerUpTxTurnOnTimeoutMaxCfp2 = 30.0;
   static constexpr Vyr::Seconds powerUpTxTurnOnTimeoutMaxCfpx = 45.0;
   static constexpr Vyr::Seconds defaultResetTimeout = 0.1;
   static constexpr Vyr::Seconds mdioWriteReadyMaxTimeout = 90.0;
   static constexpr Vyr::Seconds mdioWriteReadyTimeout = 0.15;
   static constexpr std::uint8_t mmd = 1;

   explicit Cfp2CtrlSm( Cfp2CtrlSmHandles h );
   ~Cfp2CtrlSm() override;
   static Vyr::Ptr< Cfp2CtrlSm > Cfp2CtrlSmIs( Cfp2CtrlSmHandles h );
   static std::string instanceKey( Cfp2CtrlSmHandles const & h ) {
      return h.status ? h.status->name() : std::string();
   }
   auto inputs() const { return std::tie( h_ ); }
   VYR_FIELDS( CFP2_CTRL_SM_FIELDS )

   std::string name() const { return h_.status ? h_.status->name() : std::string(); }
   Cfp2CtrlSmHandles const & handles() const { return h_; }
   void hasNotificationActiveIs( bool on ) override;
   // Marks or revives the controller's own reactors; a reactor made later
   // (the CFP2-DCO controller's) takes the same state.
   void vyrDoZombieReactors( bool zombie );
   void notifierIs( Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > const & status );
   bool isPolling() const { return ctrlState() == S::operating; }
   std::string ethName( std::uint8_t lane ) const { return ethName_.count( lane ) ? ethName_.at( lane ) : std::string(); }

   // The module passwords tried: configuration of the controller. Reading
   // them back is not offered.
   void misPasswordCandidatesIs( Cfp2MisPasswordCandidates const & c );

   // The operations reachable by name through the type registry; the state
   // change and the table setter refuse a bad call from outside.
   static void registerOps( Vyr::TypeRegistrar< Cfp2CtrlSm > & type );
   // doChangeState from outside: refused (with a trace) for a value that is
   // no state or is invalid; false when refused.
   bool doChangeStateChecked( std::uint32_t value );
   // The table setter from outside: refused for a table the controller does
   // not keep, or more than 256 bytes.
   bool idEepromContentsChecked( std::uint32_t table, Pelin::Bytes const & bytes );

   // ---------------------------------------------------------------- machine
   void doChangeState( Cfp2CtrlState s );
   void handleTimeout();
   void handleMdioRequest();
   void doWaitBeforeNextState( Cfp2CtrlState next );
   // ---------------------------------------------------------------- presence, reset, power
   void handleModAbs();
   void beginNewModuleReset();
   void handleHwModulePresentChanged();
   void handleForceModuleRemovedChanged();
   void configureSlotPower();
   void handlePowerGoodWaitStatus();
   bool powerEnableSupported() const;
   void handleResetStatus();
   void doResetCfp2();
   bool lowPower() const;
   void lowPowerIs( bool on );
   void handleXcvrPresence();
   void doUpdateLodestoreStatus();
   void doUpdateXcvrStatusPresence( bool present );
   Vyr::Ptr< PowerGoodWaitSm > const & powerGoodWaitSm() const { return powerGoodWaitSm_; }
   Vyr::Ptr< PowerGoodWaitSm > powerGoodWaitSmIs( Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerStatus const > const & s,
                                                  Vyr::Ptr< PowerGoodStatus > const & p );
   void powerGoodWaitSmDel();
   Vyr::Ptr< PowerGoodStatus > const & powerGoodWaitStatus() const { return powerGoodWaitStatus_; }
   void powerGoodWaitStatusIs( Vyr::Ptr< PowerGoodStatus > const & p );
   void powerGoodWaitStatusDel();
   // ---------------------------------------------------------------- events
   void handleInt();
   void doProcessStatus();
   bool doProcessOutstandingEvents();
   void doUpdateEventStats();
   // ---------------------------------------------------------------- interfaces
   void handleEnabledStateLocal( Quilo::IntfId const & intf );
   void handleLinkLocal( Quilo::IntfId const & intf );
   void handlePhySignalStatus( Quilo::IntfId const & intf );
   Interface::PhySignalStatus extPhySignalStatus( Quilo::IntfId const & intf ) const;
   bool isPhySignalGood() const;
   void doConfigureLaneMap();
   void doUpdateEthIntfStatus( bool present );
   void doErrdisableIntf( bool errdisable, ErrdisabledCauseType cause );
   // ---------------------------------------------------------------- MDIO
   void doReadW8Table( std::uint16_t table, std::uint32_t count );
   void doReadW16Table( std::uint16_t table );
   void doReadXcvrReady();
   void doWriteDisablePorts();
   void doWrite32BytePassword( std::uint16_t first, std::uint16_t second );
   void doWriteW16Register( std::uint16_t reg, std::uint16_t value );
   void doWriteOclaroModulationDepth();
   Vyr::Ptr< Hal::Buf > const & tmpEepromTable() const { return tmpEepromTable_; }
   Vyr::Ptr< Hal::Buf > tmpEepromTableIs( std::uint32_t size );
   Vyr::Ptr< Hal::Buf > tmpEepromTableDel();
   // ---------------------------------------------------------------- tuning
   Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry const > const & cfpxTuneConfigDir() const { return cfpxTuneConfigDir_; }
   void cfpxTuneConfigDirIs( Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry const > const & d );
   void handleTuneConfigDir();
   Vyr::Ptr< CfpxTuneSm > const & cfpxTuneSm() const { return cfpxTuneSm_; }
   Vyr::Ptr< CfpxTuneSm > cfpxTuneSmIs( Cfp2CtrlSm * sm, Vyr::Ptr< Xcvr::CfpxTuneConfig const > const & c,
                                        Vyr::Ptr< Xcvr::CfpxTuneStatus > const & s );
   Vyr::Ptr< CfpxTuneSm > cfpxTuneSmDel();
   void doConfigTuningParamCapabilities( bool rxAmplitude, bool rxPreEmphasis, bool txInputEqualization );
   // ---------------------------------------------------------------- command line
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli );
   void xcvrConfigCliDel();
   Xcvr::XcvrConfigCli const * xcvrConfigCli() const;
   void handleXcvrConfigCli();
   void handleOverrideMediaType();
   void handleOperationalMode();
   // The performance-monitoring command line of a CFP2-DCO module (made by
   // the CFP2-DCO start, kept until the controller goes): keep-or-replace
   // and removal.
   Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig() const { return cfp2CliConfig_; }
   Vyr::Ptr< Cfp2CliConfig > cfp2CliConfigIs( std::string const & name );
   Vyr::Ptr< Cfp2CliConfig > cfp2CliConfigDel();
   Vyr::Ptr< Cfp2CliConfigSanitizerSm > const & cfp2CliConfigSanitizerSm() const { return cfp2CliConfigSanitizerSm_; }
   Vyr::Ptr< Cfp2CliConfigSanitizerSm > cfp2CliConfigSanitizerSmIs( Vyr::Ptr< Xcvr::Cfp2NewStatus > const & status,
                                                                   Vyr::Ptr< Xcvr::Cfp2Config const > const & config,
                                                                   Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                                                   Vyr::Ptr< Cfp2CliConfig > const & cli );
   Vyr::Ptr< Cfp2CliConfigSanitizerSm > cfp2CliConfigSanitizerSmDel();
   // ---------------------------------------------------------------- CFP2-DCO
   void handleCfp2Dco();
   void cfp2DcoControllerStart();
   void cfp2DcoControllerStop( bool present );
   void cfp2DcoControllerStateChange();
   void cfp2DcoDomUpdated();
   Vyr::Ptr< Cfp2DcoCtrlSm > cfp2DcoCtrlSm() const;
   Vyr::Ptr< Cfp2DcoCtrlSm > cfp2DcoCtrlSmIs( Cfp2DcoCtrlSmArgs args );
   Vyr::Ptr< Cfp2DcoCtrlSm > cfp2DcoCtrlSmDel();

   IntfConfigReactor * intfConfigReactor( Quilo::IntfId const & i ) const;
   IntfStatusReactor * intfStatusReactor( Quilo::IntfId const & i ) const;
   bool clockArmed() const;
   Vyr::Seconds clockDeadline() const;

 private:
   void handleInitialized();
   void doCleanup();
   void doPrepareToDie();
   void armClock( Vyr::Seconds delay );
   void disarmClock();
   Vyr::Seconds now() const;
   Hardware::UbokRequest & begin();
   void start();
   bool isCfp2Module() const;
   bool isLoopback() const;
   std::uint8_t mediaType() const;
   Xcvr::CfpMsaMisIdEepromContents * contents() const;
   Xcvr::Cfp2SlotCapabilities const & slotCaps() const;
   // Per-state steps.
   void doEntry( Cfp2CtrlState s );
   void doBringUpCompletion();
   void doAcoEntry( Cfp2CtrlState s );
   void doAcoCompletion();
   void doAcoTimeout();
   void doOperatingCompletion();
   void doOperatingTimeout();
   void doResetRelease();
   void doClassify();
   void doCheckTable8000();
   void doCheckLock();
   void doCheckTable8080();
   void doCheckTable8180();
   void doReadySkews();
   void doReadyCheck();
   void doStartTablePass();
   bool doTableChain();
   void doEndOfPass();
   void doEndOfFirstPass();
   void doModLoPwrDecision();
   void doPublish8BitTable( Xcvr::CfpMsaMisTableId id );
   void doPublish16BitTable( Xcvr::CfpMsaMisTableId id );
   void doBadChecksum( Xcvr::CfpMsaMisTableId id, char const * which );
   std::uint16_t firstWordRead() const;
   void doWriteTia( unsigned i, std::uint16_t reg );
   void doPassWriteDone();
   void doLogIncompatible();

   Cfp2CtrlSmHandles h_;
   Cfp2MisPasswordCandidates misPasswordCandidates_;
   std::map< std::uint8_t, std::string > ethName_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::Moduvar::Cfp2ControllerStatus > > vyrStatus_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::Moduvar::Cfp2ControllerConfig > > vyrConfigRt_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, Hardware::UbokRequest > > vyrMdioRequest_;
   std::unique_ptr< Vyr::ClockReactor< Cfp2CtrlSm > > vyrClock_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, Xcvr::Cfp2NewStatus > > vyrXcvrStatus_;
   std::unique_ptr< Vantrel::XcvrConfigCliReactor< Cfp2CtrlSm > > vyrXcvrConfigCli_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, PowerGoodStatus > > vyrPowerGoodWaitStatus_;
   std::unique_ptr< Vantrel::AgentReactor< Cfp2CtrlSm, Cfp2DcoCtrlSm > > vyrCfp2DcoCtrlSm_;
   Vyr::Ptr< PowerGoodWaitSm > powerGoodWaitSm_;
   Vyr::Ptr< PowerGoodStatus > powerGoodWaitStatus_;
   Vyr::Ptr< Xcvr::Cfp2MediaTypeSm > mediaTypeSm_;
   Vyr::Ptr< Xcvr::Cfp2VendorInfoSm > vendorInfoSm_;
   std::map< Quilo::IntfId, std::unique_ptr< IntfConfigReactor > > intfConfigReactor_;
   IntfStatusReactorMap intfStatusReactor_;
   Vyr::Ptr< Hal::Buf > tmpEepromTable_;
   Vyr::Ptr< CfpxTuneSm > cfpxTuneSm_;
   Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry const > cfpxTuneConfigDir_;
   Vyr::Ptr< Cfp2DcoCtrlSm > cfp2DcoCtrlSmHeld_;
   Vyr::Ptr< Cfp2CliConfig > cfp2CliConfig_;
   Vyr::Ptr< Cfp2CliConfigSanitizerSm > cfp2CliConfigSanitizerSm_;
   // The words of the read under way (the request's sink fills the buffer).
   bool active_ = false;
   bool zombie_ = false;
   // The reactors the controller made on its own handles (empty ones null).
   std::array< Vyr::NotifieeConst *, 7 > ownReactors() const;
   // A write in operating ended: what was held back starts once the
   // write-ready wait has entered operating again.
   bool outstandingOnEntry_ = false;
   friend class Cfp2CtrlSmTest;
};

} // namespace Moduvar
