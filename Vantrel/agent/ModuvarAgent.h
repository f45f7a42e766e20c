#pragma once
// The agent's root entity and root state machine. The host creates
// VantrelAgent by type name and hands it the state-database objects; the root
// state machine keeps them, watches the slots, and reports start-up
// completion once every transceiver is warm.
#include "Agent/Agent.h"
#include "AgentBase/AgentBase.h"
#include "Errdisable/Errdisable.h"
#include "Hardware/L1Topology.h"
#include "Hardware/Moduvar.h"
#include "Hardware/Phy.h"
#include "Interface/Interface.h"
#include "LineSystem/LineSystem.h"
#include "Lodestore/Lodestore.h"
#include "Phy/Coherent.h"
#include "Redundancy/Redundancy.h"
#include "Rellu/Rellu.h"
#include "Stage/Stage.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"
#include "XcvrAgentProvider/XcvrAgentProvider.h"
#include "Zumb/Zumb.h"
#include "Vantrel/qsfp/QsfpPortControllerSelectorSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/TindlePortUpdater.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Moduvar/SfpEthtool.h"
#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/cmis/CmisKorvidAutoTuningSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/mbo/MboControllerSm.h"
#include "Vantrel/agent/XcvrBusySmbusAccel.h"
#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/core/XcvrAgentRelluTypes.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusDirSm.h"
#include "Vantrel/status/XcvrEthPhyIntfSeqStatusTypes.h"
#include "Vantrel/status/XcvrStatusHelper.h"
#include "Vantrel/temp/XcvrTempSensorSm.h"

#include <memory>

namespace Moduvar {

// The 52 construction handles of the root, in argument order:
// A( type, name, default, watched ); slotId is a value, every other one a
// handle. This list is the one place that orders them: the registered
// signature of moduvarAgentSmIs, by which the host builds its argument list,
// comes from it, and the handles are declared and reflected from it.
#define MODUVAR_AGENT_HANDLES( A )                                                 \
   A( Vyr::Ptr< Hardware::Moduvar::AllStatusDir const >, moduvarStatusDir, {}, 1 ) \
   A( Vyr::Ptr< Hardware::Moduvar::AllConfigDir >, moduvarConfigDir, {}, 1 )       \
   A( Vyr::Ptr< Hardware::Moduvar::ConfigDir >, moduvarConfigRt, {}, 0 )           \
   A( Vyr::Ptr< Vyr::Dir >, xcvrStatusDir, {}, 0 )                                 \
   A( Vyr::Ptr< Xcvr::AllConfigDir const >, xcvrConfigDir, {}, 1 )                 \
   A( Vyr::Ptr< Xcvr::XcvrLaneConfigDir >, xcvrLaneConfigDir, {}, 1 )              \
   A( Vyr::Ptr< Interface::EthPhyIntfStatusDir const >, ethIntfStatusDir, {}, 0 )  \
   A( Vyr::Ptr< Interface::EthPhyIntfConfigDir const >, ethIntfConfigDir, {}, 0 )  \
   A( Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry >, intfXcvrStatusDir, {}, 0 ) \
   A( Vyr::Ptr< Xcvr::Xgc const >, xgc, {}, 1 )                                    \
   A( Vyr::Ptr< Rellu::RelluStatus const >, relluStatus, {}, 0 )                   \
   A( Vyr::Ptr< Stage::CompletionStatusDir const >, bootCompletionStatusDir, {}, 0 )\
   A( Vyr::Ptr< Redundancy::RedundancyStatus const >, redundancyStatus, {}, 0 )    \
   A( Vyr::Ptr< AgentBase::StagesHelperBase >, bootStagesHelper, {}, 0 )           \
   A( Vyr::Ptr< Vyr::Clock const >, clock, {}, 1 )                                 \
   A( Vyr::Ptr< Agent::StartupStatus >, startupStatus, {}, 0 )                     \
   A( Vyr::Ptr< Agent::StartupModeConfig >, startupModeConfig, {}, 0 )             \
   A( Vyr::Ptr< Agent::StartupModeStatus >, startupModeStatus, {}, 0 )             \
   A( Vyr::Ptr< XcvrAgentRelluReloadStatus >, xcvrAgentRelluReloadStatus, {}, 0 )  \
   A( Vyr::Ptr< XcvrAgentProvider::Provider const >, provider, {}, 0 )             \
   A( Vyr::Ptr< Errdisable::CauseStatus >, xcvrDisableCause, {}, 0 )               \
   A( Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir >, capabilitiesDir, {}, 0 )\
   A( Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir >, phyAutonegStatusDir, {}, 0 )\
   A( Vyr::Ptr< Errdisable::CauseStatus >, overheatCauseStatus, {}, 0 )            \
   A( Vyr::Ptr< Vyr::Dir const >, gpoDir, {}, 0 )                                  \
   A( Vyr::Ptr< Lodestore::EntityManager >, entityManager, {}, 0 )                 \
   A( Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry const >, cfpxTuneConfigDir, {}, 1 )   \
   A( Vyr::Ptr< Xcvr::XcvrConfigCliDir const >, xcvrConfigCliDir, {}, 1 )          \
   A( Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const >, phyCliConfigDir, {}, 0 )   \
   A( Vyr::Ptr< Phy::Coherent::PhyCoherentStatusDir >, phyCoherentStatusDir, {}, 0 )\
   A( Vyr::Ptr< Errdisable::CauseStatus >, xcvrPowerUnsupportedCause, {}, 0 )      \
   A( Vyr::Ptr< Errdisable::CauseStatus >, xcvrMisconfiguredCause, {}, 0 )         \
   A( Vyr::Ptr< Xcvr::XcvrStatusHelper const >, statusHelper, {}, 0 )              \
   A( Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir >, xcvrEthPhyIntfSeqStatusCbDir, {}, 0 )\
   A( Vyr::Ptr< Xcvr::XcvrPerfMonDir >, xcvrPerfMonDir, {}, 0 )                    \
   A( Vyr::Ptr< Xcvr::PerfMonSmConfigDir >, perfMonSmConfigDir, {}, 0 )            \
   A( Vyr::Ptr< Xcvr::PerfMonSmStatusDir const >, perfMonSmStatusDir, {}, 0 )      \
   A( Vyr::Ptr< LineSystem::LineSystemCliConfigDir >, lineSystemCliConfigDir, {}, 1 )\
   A( Vyr::Ptr< LineSystem::LineSystemStatusDir >, lineSystemStatusDir, {}, 0 )    \
   A( Vyr::Ptr< Xcvr::TestPatternStatusDir >, testPatternStatusDir, {}, 0 )        \
   A( Vyr::Ptr< Xcvr::XcvrAdapterStatusDir >, adapterStatusDir, {}, 0 )            \
   A( Vyr::Ptr< Xcvr::XcvrErrorDir >, xcvrErrorDir, {}, 0 )                        \
   A( Vyr::Ptr< Xcvr::XcvrCmisCdbConfigCliDir const >, xcvrCmisCdbConfigCliDir, {}, 1 )\
   A( Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir >, cmisCdbCapabilitiesDir, {}, 0 )    \
   A( Vyr::Ptr< Xcvr::CmisFwStatusDir >, cmisFwStatusDir, {}, 0 )                  \
   A( Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir >, cmisCoherentStatusDir, {}, 0 ) \
   A( std::string, slotId, "", 0 )                                                 \
   A( Vyr::Ptr< Vyr::Dir const >, topoDir, {}, 0 )                                 \
   A( Vyr::Ptr< Vyr::Dir >, subdomainIntfSlotConfigDir, {}, 0 )                    \
   A( Vyr::Ptr< Vyr::Dir >, subdomainIntfSlotStatusDir, {}, 0 )                    \
   A( Vyr::Ptr< Zumb::GenerationEntity const >, l1CardPowerGeneration, {}, 0 )     \
   A( Vyr::Ptr< Xcvr::TuningExceptionData const >, tuningExceptionData, {}, 0 )

struct ModuvarAgentSmHandles {
   // Each handle by its name (the root reflects them as its own, read only);
   // identity of handles, value of the slot id.
   VYR_STRUCT_FIELDS( ModuvarAgentSmHandles, MODUVAR_AGENT_HANDLES )
#define MA_COUNT( ... ) +1
   static constexpr std::size_t count = 0 MODUVAR_AGENT_HANDLES( MA_COUNT );
#undef MA_COUNT
   static_assert( count == 52, "moduvarAgentSmIs takes 52 arguments" );
   // The parameters of moduvarAgentSmIs: names and types, in argument order.
   static Vyr::Signature const & signature();
   // From the 52 reflected arguments; an argument of the wrong type is refused.
   static ModuvarAgentSmHandles fromArgs( Vyr::Args const & a );
};

// Where the agent's start-up stands. The handlers stay gated by the writable
// initialized and resetReady; the phase follows what they did:
//  constructing     the constructor runs, handleInitialized has not ended
//  waitingForReady  initialised; no handleReady with resetReady yet
//  pollingWarmth    the all-warm timer is armed until every controller is warm
//  startupComplete  every controller was warm: "XcvrWarm" is reported
// A later handleReady with resetReady polls again.
VYR_ENUM( ModuvarStartupPhase, std::uint8_t, constructing, waitingForReady, pollingWarmth,
          startupComplete )

// The root's attributes: h, its 52 handles (reflected first, each by its name),
// then what the host reads and writes by name, then its own members.
// adapterConfigDir, slotStatusXcvrCreator and entryPointHelper are rebuilt
// for other inputs; the machines of a slot are refused other inputs (the
// dispatch removes them before a new set-up).
#define MODUVAR_AGENT_FIELDS( A, P, C, E, O )                                     \
   A( ModuvarAgentSmHandles, h, {}, Vyr::input | Vyr::flatten )                   \
   A( std::string, name, "", Vyr::readOnly )                                      \
   A( Vyr::Seconds, allWarmTimeout, 1.0 )                                         \
   A( bool, resetReady, false )                                                   \
   A( bool, initialized, false )                                                  \
   P( Zumb::TimerWheel, timerWheel )                                              \
   P( Xcvr::DomThresholdOverrideDir const, domFallbackThresholdDir )              \
   P( XcvrAdapterCreatorConfigDir, adapterConfigDir, Vyr::readOnly | Vyr::sameOrReplace ) \
   O( Xcvr::XcvrAutoTuningConfigDir, xcvrAutoTuningConfigDir, Vyr::hidden )       \
   P( Xcvr::SlotStatusXcvrCreator, slotStatusXcvrCreator, Vyr::hidden | Vyr::sameOrReplace ) \
   P( Hardware::L1Topology::EntryPointHelper, entryPointHelper,                   \
      Vyr::hidden | Vyr::sameOrReplace )                                          \
   E( OsfpCtrlSm, osfpCtrlSm, Vyr::hidden | Vyr::sameOrRefuse )                   \
   E( QsfpPlusCtrlSm, qsfpPlusCtrlSm, Vyr::hidden | Vyr::sameOrRefuse )           \
   E( SfpPlusCtrlSm, sfpPlusCtrlSm, Vyr::hidden | Vyr::sameOrRefuse )             \
   E( Cfp2CtrlSm, cfp2CtrlSm, Vyr::hidden | Vyr::sameOrRefuse )                   \
   E( XcvrAdapterCreatorSm, adapterCreatorSm, Vyr::hidden | Vyr::sameOrRefuse )   \
   E( OsfpCommonSmData, osfpCommonSmData, Vyr::hidden )                           \
   E( CmisKorvidAutoTuningSm, cmisKorvidAutoTuningSm, Vyr::hidden | Vyr::sameOrRefuse ) \
   P( XcvrEthPhyIntfSeqStatusDirMounter, xcvrEthPhyIntfSeqStatusDirMounter,       \
      Vyr::hidden | Vyr::sameOrReplace )

class ModuvarAgentSm : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
   explicit ModuvarAgentSm( ModuvarAgentSmHandles h );
   ~ModuvarAgentSm() override;
   VYR_FIELDS( MODUVAR_AGENT_FIELDS )

#define MA_GET( T, n, d, w ) T const & n() const { return h_.n; }
   MODUVAR_AGENT_HANDLES( MA_GET )
#undef MA_GET

   // Where start-up stands (changed, and traced, by the start-up itself).
   ModuvarStartupPhase startupPhase() const { return startupPhase_; }
   // Deadline of the all-warm timer (never when disarmed).
   Vyr::Seconds allWarmDeadline() const;

   // The slice's generation: watched from the root's initialisation; a new
   // entity (or a new generation of it), when valid, runs the subdomain pass.
   void slotGenerationIs( Vyr::Ptr< Zumb::GenerationEntity const > const & g );
   Vyr::Ptr< Zumb::GenerationEntity const > slotGenerationDel();
   Zumb::GenerationEntity const * slotGeneration() const;

   // Start-up.
   void handleInitialized();
   void handleReady();
   void handleTimeout();
   void handlePerformanceMonitoringPeriodConfig();
   void handleXcvrLaneConfigReady();
   void handleSubdomainStatusDir();
   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > xcvrBusySmbusAccelStatusIs();
   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > xcvrBusySmbusAccelStatusDel();
   void handleBusySmbusAccelChange( Xcvr::PomvexAccelId accelId );

   // Per-kind all-slot handlers and per-slot handlers.
   void handleSfpPlus();
   void handleQsfpPlus();
   void handleMbo();
   void handleCfp2();
   void handleCmis();
   void handleSfpDd();
   void handleCfpxTuneConfig();
   void handleSfpPlus( std::string const & slot );
   void handleQsfpPlus( std::string const & slot );
   // Creates the slot's QSFP controller from its handles; false when the
   // slot lacks one.
   Vyr::Ptr< Moduvar::QsfpPlusCtrlSm > qsfpPlusCtrlSmFactoryStub( std::string const & slot );
   // Creates the SFP slot's controller from its handles; false when the slot
   // lacks one (traced).
   bool sfpPlusCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType slotType );
   // The platform's ethtool-based machine of an SFP slot read through the
   // driver: built (not started) on a timer wheel of its own and filed.
   void createSfpEthtoolSm( std::string const & slot );
   // The slot's reader from the platform's ethtool provider of the slot;
   // empty (traced) when the provider has none for it.
   Vyr::Ptr< SfpEepromReader const > createSfpEthtoolEepromReader( std::string const & slot ) const;
   // Files the slot's machine, keyed by its hardware status; one held with
   // other inputs is refused.
   Vyr::Ptr< SfpEthtoolSm > sfpEthtoolSmIs(
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > const & status,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt,
      Vyr::Ptr< Zumb::TimerWheel const > const & timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::SfpConfig const > const & xcvrConfig,
      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
      Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
      Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus, Vyr::Ptr< Xcvr::Xgc const > const & xgc,
      Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
      Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir,
      Vyr::Ptr< Errdisable::CauseStatus > const & xcvrPowerUnsupportedCause,
      Vyr::Ptr< SfpEepromReader const > const & eepromReader );
   void sfpEthtoolSmDelAll();
   // Manufacturing: on the product "quorrelfen" the interfaces of ports 1 to
   // 48 get the 1G link mode added to their link-mode capabilities.
   void enable1GOnQuorrelSfpPorts_ManufacturingHook();
   Vyr::Ptr< SfpEthtoolSm > sfpEthtoolSm( std::string const & slot ) const {
      auto it = sfpEthtoolSm_.find( slot );
      return it == sfpEthtoolSm_.end() ? Vyr::Ptr< SfpEthtoolSm >() : it->second;
   }
   Vyr::Ptr< SfpEthtoolSm > sfpEthtoolSmDel( std::string const & slot );

   // Tindle-capable QSFP ports: the port's run-time configuration and its
   // port controller selector, which has the root create and remove either
   // the port's QSFP controller or its Tindle port updater.
   void tindlePortEntryPoint( std::string const & name );
   Vyr::Ptr< QsfpPortControllerSelectorSm > qsfpPortControllerSelectorSmIs( std::string const & name,
                                                                           ModuvarAgentSm * owner );
   Vyr::Ptr< QsfpPortControllerSelectorSm > qsfpPortControllerSelectorSm( std::string const & name ) const;
   Vyr::Ptr< QsfpPortControllerSelectorSm > qsfpPortControllerSelectorSmDel( std::string const & name );
   void qsfpPortControllerSelectorSmDelAll();
   void tindlePortUpdaterFactoryStub( std::string const & name );
   Vyr::Ptr< TindlePortUpdater >
   tindlePortUpdaterIs( std::string const & name,
                        Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > const & configRt,
                        Vyr::Ptr< Xcvr::QsfpNewStatus > const & xcvrStatus,
                        Vyr::Ptr< Xcvr::QsfpConfig const > const & xcvrConfig,
                        Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & ethIntfXcvrStatusDir,
                        Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir );
   Vyr::Ptr< TindlePortUpdater > tindlePortUpdater( std::string const & name ) const;
   // Removes the updater; its withdrawal of the port's publication happens
   // now, before anything takes the port over.
   Vyr::Ptr< TindlePortUpdater > tindlePortUpdaterDel( std::string const & name );
   void tindlePortUpdaterDelAll();
   // Removes the port's QSFP controller for a Tindle port updater that takes
   // over: released at once, so that the controller's last words on the
   // slot's status come before the updater's publication.
   void qsfpPlusCtrlSmRemove( std::string const & name );
   void handleMbo( std::string const & slot );
   // The mid-board controllers, by slot name.
   Vyr::Ptr< MboCtrlSm > mboCtrlSm( std::string const & slot ) const {
      auto it = mboCtrlSm_.find( slot );
      return it == mboCtrlSm_.end() ? Vyr::Ptr< MboCtrlSm >() : it->second;
   }
   std::map< std::string, Vyr::Ptr< MboCtrlSm > > const & mboCtrlSms() const { return mboCtrlSm_; }
   Vyr::Ptr< MboCtrlSm > mboCtrlSmDel( std::string const & slot );
   void handleCfp2( std::string const & slot );
   // A CFP2 slot: its run-time configuration and controller.
   void handleCfp2Slot( std::string const & slot );
   void handleCmis( std::string const & slot );
   void handleSfpDd( std::string const & slot );

   // CMIS slots: set-up, per-slot machines and their removal.
   // False when the slot is refused (traced): no controller is made for it.
   bool cmisCtrlSmFactoryStub( std::string const & slot, Xcvr::XcvrType type );
   void createAdapterCreatorSm( std::string const & slot );

   // Command-line routing entry points.
   void handleXcvrConfigCli( std::string const & intf );
   // The command-line configuration kept for an interface, if any.
   Vyr::Ptr< Xcvr::XcvrConfigCli const > qsfpConfigCli( std::string const & intf ) const;
   // The interface of an SFP slot: the one its configuration names on lane 0,
   // else the slot's name.
   std::string sfpIntfName( std::string const & slot, Vyr::Ptr< Xcvr::SfpConfig const > const & c ) const;
   // The interface a slot's SFP controller serves: for an SFP module behind
   // the adapter of a CMIS cage the cage's first interface, else as above.
   std::string sfpCtrlIntfName( std::string const & slot, SfpPlusCtrlSm const & sm ) const;
   std::string cmisCageIntfName( std::string const & slot ) const;
   void handleLineSystemCliConfig( std::string const & port );
   // The transceiver an interface is on, by the interface names of the
   // transceiver configurations (empty when none names it).
   std::string xcvrNameOfIntf( std::string const & intf ) const;
   void handleXcvrCmisCdbConfigCli( std::string const & slot );

   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );
   bool isZombie() const { return zombie_; }
   // What a walk over the held reactors and machines takes, by attribute,
   // in its order.
   std::vector< std::string > walkOrder( Vantrel::OwnerWalk walk ) const;

   // Per-kind status reactors of the slots whose hardware status exists.
   std::size_t statusReactorCount() const;

 private:
   class Reactor;
   class VyrModuvarStatusDir;
   class VyrModuvarConfigDir;
   class VyrXcvrConfigDir;
   class VyrXcvrLaneConfigDir;
   class VyrXgc;
   class VyrCfpxTuneConfigDir;
   class VyrXcvrConfigCliDir;
   class VyrLineSystemCliConfigDir;
   class VyrXcvrCmisCdbConfigCliDir;
   class VyrSlotGeneration;
   class VyrControllerStatus;
   using VyrClock = Vyr::ClockReactor< ModuvarAgentSm >;

   enum class SlotKind { sfpPlus, qsfpPlus, mbo, cfp2, osfp, sfpDd };
   void handleSlot( SlotKind kind, std::string const & slot );
   void handleAllSlots( SlotKind kind );
   void controllerStatusIs( SlotKind kind, std::string const & slot,
                            Vyr::Ptr< Hardware::Moduvar::ControllerStatus const > const & s );
   void controllerStatusDel( SlotKind kind, std::string const & slot );
   void doUpkeepStatusReactor( SlotKind kind, std::string const & slot );
   Hardware::Moduvar::ControllerStatus const * hwStatus( SlotKind kind,
                                                         std::string const & slot ) const;
   std::vector< std::string > inputConfigSlots( SlotKind kind ) const;
   bool xcvrConfigReady() const;
   void startupPhaseIs( ModuvarStartupPhase p );
   void doArmAllWarmTimer();
   void doRestoreKeptState();
   void doRenewCmisMachines();
   void handleCmisSlot( std::string const & slot );
   void handleQsfpSlot( std::string const & slot );
   void handleSfpSlot( std::string const & slot );
   void handleSfpDdSlot( std::string const & slot );
   void handleMboSlot( std::string const & slot );
   char const * missingCmisSlotHandle() const;
   Vyr::Ptr< Xcvr::CmisStatus > cmisSlotStatus( std::string const & slot, char const * handler );
   void retireCmisSlotMachines( std::string const & slot );
   // Machines leave through the loop: none is destroyed inside a callback
   // that may run on its own stack.
   void doRetire( Vyr::Ptr< Vyr::PtrInterface > const & p );
   // Everything the root holds that reacts or runs, in one order (see the
   // definition); each walk takes the rows marked for it.
   template< class F >
   void forEachHeld( F && f );
   bool allWarm();
   // The port's transceiver configuration declares it Tindle-port capable.
   bool tindlePortCapable( std::string const & slot ) const;

   // The CMIS slot set-up in its steps (cmisCtrlSmFactoryStub): what they
   // gather, then the record filled from it.
   struct CmisSlotParts {
      bool sfpDd = false;
      Vyr::Ptr< Hardware::Moduvar::SfpDdControllerConfig > sfpDdCfgRt;
      Vyr::Ptr< Hardware::Moduvar::SfpDdControllerStatus > sfpDdSts;
      Vyr::Ptr< Hardware::Moduvar::OsfpControllerConfig > cmisCfgRt;
      Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus > cmisSts;
      Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig > cfg;
      Vyr::Ptr< Xcvr::CmisConfig const > pC;
      Vyr::Ptr< Xcvr::CmisStatus > pS;
      Vyr::Ptr< SmbusUbok::UbokDesc > desc;
      Vyr::Ptr< Smbus::Ubok > smbusUbok;
      Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus;
      Vyr::Ptr< CmisHwAgnosticControllerConfig > pinConfig;
      Vyr::Ptr< CmisHwAgnosticControllerStatus > pinStatus;
      Vyr::Ptr< CmisHwSpecificControllerHolder > holder;
   };
   CmisSlotParts cmisSlotParts( std::string const & slot, Xcvr::XcvrType type ) const;
   std::optional< Vyr::Ptr< Smbus::Ubok > > cmisSlotSmbusUbok(
      std::string const & slot, Vyr::Ptr< SmbusUbok::UbokDesc > const & desc ) const;
   Vyr::Ptr< Xcvr::CmisErrorStatus > cmisSlotErrorStatusIs( std::string const & slot );
   void doCreateKorvidAutoTuning( std::string const & slot, Xcvr::CmisConfig const & pC,
                                  Xcvr::CmisStatus const & pS );
   void doCreateCmisPinLayer( std::string const & slot, CmisSlotParts & p ) const;
   void doFillCmisRecord( OsfpCommonSmData & r, std::string const & slot, CmisSlotParts const & p );
   void doFillCmisRecordCliConfig( OsfpCommonSmData & r, std::string const & slot,
                                   Xcvr::CmisConfig const & pC );
   // The busy-accelerator record watched by the root; empty without a reactor.
   Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus > busySmbusAccelStatus() const {
      return xcvrBusySmbusAccel_ ? xcvrBusySmbusAccel_->xcvrBusySmbusAccelStatus()
                                 : Vyr::Ptr< Xcvr::XcvrBusySmbusAccelStatus >();
   }

   ModuvarStartupPhase startupPhase_ = ModuvarStartupPhase::constructing;
   bool zombie_ = false;

   std::unique_ptr< VyrModuvarStatusDir > vyrModuvarStatusDir_;
   std::unique_ptr< VyrModuvarConfigDir > vyrModuvarConfigDir_;
   std::unique_ptr< VyrXcvrConfigDir > vyrXcvrConfigDir_;
   std::unique_ptr< VyrXcvrLaneConfigDir > vyrXcvrLaneConfigDir_;
   std::unique_ptr< VyrXgc > vyrXgc_;
   std::unique_ptr< VyrClock > vyrClock_;
   std::unique_ptr< VyrCfpxTuneConfigDir > vyrCfpxTuneConfigDir_;
   std::unique_ptr< VyrXcvrConfigCliDir > vyrXcvrConfigCliDir_;
   std::unique_ptr< VyrLineSystemCliConfigDir > vyrLineSystemCliConfigDir_;
   std::unique_ptr< VyrXcvrCmisCdbConfigCliDir > vyrXcvrCmisCdbConfigCliDir_;
   std::unique_ptr< VyrSlotGeneration > slotGeneration_;
   std::unique_ptr< XcvrBusySmbusAccel > xcvrBusySmbusAccel_;


   // The ethtool-based SFP machines, keyed by slot name.
   std::map< std::string, Vyr::Ptr< SfpEthtoolSm > > sfpEthtoolSm_;
   // Tindle-capable ports: their selectors and Tindle port updaters, by port
   // name (no reflection: the host never reaches them by name).
   std::map< std::string, Vyr::Ptr< QsfpPortControllerSelectorSm > > qsfpPortControllerSelectorSm_;
   std::map< std::string, Vyr::Ptr< TindlePortUpdater > > tindlePortUpdater_;
   // The mid-board controllers, by slot name.
   std::map< std::string, Vyr::Ptr< MboCtrlSm > > mboCtrlSm_;
   // Status reactors per slot kind, keyed by slot name.
   std::map< std::string, std::unique_ptr< VyrControllerStatus > > statusReactors_[ 6 ];
};

Vyr::Ptr< ModuvarAgentSm > moduvarAgentSmFactory( ModuvarAgentSmHandles h );
inline Vyr::Ptr< ModuvarAgentSm > ModuvarAgentSmIs( ModuvarAgentSmHandles h ) {
   return moduvarAgentSmFactory( std::move( h ) );
}

} // namespace Moduvar

// The root entity the host creates by type name. Its children are rebuilt for
// other inputs; the directory of DOM fallback thresholds is made once.
#define VANTREL_AGENT_FIELDS( A, P, C, E, O )                                     \
   P( Moduvar::ModuvarAgentSm, moduvarAgentSm, Vyr::readOnly | Vyr::sameOrReplace ) \
   P( XcvrTempSensorAgentSm, xcvrTempSensorAgentSm, Vyr::readOnly | Vyr::sameOrReplace ) \
   P( Xcvr::PerfMonCreatorSm, perfMonCreatorSm, Vyr::readOnly | Vyr::sameOrReplace ) \
   P( Xcvr::DomThresholdOverrideDir, domFallbackThresholdDir,                     \
      Vyr::readOnly | Vyr::createIfAbsent | Vyr::parented )
class VantrelAgent : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit VantrelAgent( std::string const & name ) : Vyr::Entity( name ) {}
   ~VantrelAgent() override;
   VYR_FIELDS( VANTREL_AGENT_FIELDS )
};

Vyr::Ptr< VantrelAgent > vantrelAgentFactory( std::string const & name );
inline Vyr::Ptr< VantrelAgent > VantrelAgentIs( std::string const & name ) {
   return vantrelAgentFactory( name );
}
