#pragma once
// The rest of the platform the agent is handed: directories and entities of
// the interface, line-system, error-disable, boot-stage, hitless-upgrade and
// utility libraries, as far as the agent uses them.
#include "Hardware/Moduvar.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"

namespace Zumb {
#define GENERATION_FIELDS( A, P, C, E, O )                                        \
   A( std::uint32_t, generationId, 0 )                                            \
   A( bool, generationValid, false )
class GenerationEntity : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit GenerationEntity( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( GENERATION_FIELDS )
   void generationIs( std::uint32_t id, bool valid ) {
      bool changed = id != generationId() || valid != generationValid();
      generationId_ = id;
      generationValid_ = valid;
      if ( changed ) notify( "generation" );
   }
};
VYR_ENTITY_CLASS( TimerWheel, Vyr::Entity, VYR_NO_FIELDS )
} // namespace Zumb

namespace Interface {
VYR_ENTITY_CLASS( EthPhyIntfStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( EthPhyIntfConfigDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( EthIntfXcvrStatusDirEntry, Vyr::Dir, VYR_NO_FIELDS )
namespace Capabilities {
VYR_ENTITY_CLASS( InputCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
}
namespace Autoneg {
VYR_ENTITY_CLASS( PhyAutonegStatusDir, Vyr::Dir, VYR_NO_FIELDS )
}
} // namespace Interface

namespace Rellu {
VYR_ENTITY_CLASS( RelluStatus, Vyr::Entity, VYR_NO_FIELDS )
}
namespace Stage {
#define COMPLETION_FIELDS( A, P, C, E, O ) C( std::string, std::uint32_t, stageCompleted )
VYR_ENTITY_CLASS( CompletionStatusDir, Vyr::Entity, COMPLETION_FIELDS )
}
namespace Redundancy {
VYR_ENTITY_CLASS( RedundancyStatus, Vyr::Entity, VYR_NO_FIELDS )
}

namespace AgentBase {
// Reports completed boot stages: each completion is counted and timed in the
// boot-stage completion directory.
class StagesHelperBase : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
#define STAGES_FIELDS( A, P, C, E, O )                                            \
   P( Stage::CompletionStatusDir, completionStatusDir )                           \
   C( std::string, double, completedAt )
   explicit StagesHelperBase( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( STAGES_FIELDS )
   virtual void doStageComplete( std::string const & stage );
};
} // namespace AgentBase

namespace Agent {
VYR_ENTITY_CLASS( StartupStatus, Vyr::Entity, VYR_NO_FIELDS )
#define STARTUP_MODE_CONFIG_FIELDS( A, P, C, E, O ) A( bool, startupComplete, false )
VYR_ENTITY_CLASS( StartupModeConfig, Vyr::Entity, STARTUP_MODE_CONFIG_FIELDS )
#define STARTUP_MODE_STATUS_FIELDS( A, P, C, E, O ) A( std::uint8_t, startupMode, 0 )
VYR_ENTITY_CLASS( StartupModeStatus, Vyr::Entity, STARTUP_MODE_STATUS_FIELDS )
} // namespace Agent

namespace XcvrAgentProvider {
VYR_ENTITY_CLASS( Provider, Vyr::Entity, VYR_NO_FIELDS )
}

namespace Errdisable {
// intfStatus: the interfaces err-disabled for the cause, with the time.
#define CAUSE_FIELDS( A, P, C, E, O )                                             \
   C( std::string, std::string, intfCause )                                       \
   C( std::string, double, intfStatus )
VYR_ENTITY_CLASS( CauseStatus, Vyr::Entity, CAUSE_FIELDS )
VYR_ENTITY_CLASS( Config, Vyr::Entity, VYR_NO_FIELDS )
} // namespace Errdisable

namespace Lodestore {
VYR_ENTITY_CLASS( EntityManager, Vyr::Dir, VYR_NO_FIELDS )
}

namespace Hardware::Phy {
VYR_ENTITY_CLASS( PhyCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )
}
namespace Phy::Coherent {
VYR_ENTITY_CLASS( PhyCoherentStatusDir, Vyr::Dir, VYR_NO_FIELDS )
}

namespace LineSystem {
VYR_ENTITY_CLASS( LineSystemCliConfig, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( LineSystemCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( LineSystemStatusDir, Vyr::Dir, VYR_NO_FIELDS )
} // namespace LineSystem

namespace Environment::Temperature {
VYR_ENTITY_CLASS( Config, Vyr::Entity, VYR_NO_FIELDS )
}

namespace Xcvr {
VYR_ENTITY_CLASS( CfpxTuneConfigDirEntry, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrConfigCli, Vyr::Entity, VYR_NO_FIELDS )
// Sanitized command-line values of a CMIS slot, as the sanitizer writes them
// into the slot's CmisCliConfig. States: 1 is a valid (resolved) setting.
struct CmisFrequencyTuningCliConfig {
#define CMIS_FREQUENCY_TUNING_CLI_FIELDS( A )                                     \
   A( double, frequencyGhz, 0.0 )                                                 \
   A( std::uint8_t, state, 0 )
   VYR_STRUCT_FIELDS( CmisFrequencyTuningCliConfig, CMIS_FREQUENCY_TUNING_CLI_FIELDS )
};
struct PerfMonSanitizedCliConfig {
#define PERF_MON_SANITIZED_CLI_FIELDS( A ) A( std::uint8_t, state, 0 )
   VYR_STRUCT_FIELDS( PerfMonSanitizedCliConfig, PERF_MON_SANITIZED_CLI_FIELDS )
};
// requestType 0: no request.
struct CmisFwManagementRequest {
#define CMIS_FW_MANAGEMENT_REQUEST_FIELDS( A ) A( std::uint8_t, requestType, 0 )
   VYR_STRUCT_FIELDS( CmisFwManagementRequest, CMIS_FW_MANAGEMENT_REQUEST_FIELDS )
};
struct SquelchConfig {
#define SQUELCH_CONFIG_FIELDS( A )                                                \
   A( bool, valid, false )                                                        \
   A( bool, autoSquelchEnabled, false )                                           \
   A( bool, moduleDefault, false )                                                \
   A( bool, overrideApplied, false )
   VYR_STRUCT_FIELDS( SquelchConfig, SQUELCH_CONFIG_FIELDS )
};
VYR_ENTITY_CLASS( TestPatternConfig, Vyr::Entity, VYR_NO_FIELDS )
namespace CmisLoopback {
VYR_ENTITY_CLASS( Config, Vyr::Entity, VYR_NO_FIELDS )
}
namespace CoherentCmis {
struct CmisFecDegradeSanitizedConfig {
#define CMIS_FEC_DEGRADE_SANITIZED_FIELDS( A ) A( bool, valid, false )
   VYR_STRUCT_FIELDS( CmisFecDegradeSanitizedConfig, CMIS_FEC_DEGRADE_SANITIZED_FIELDS )
};
} // namespace CoherentCmis
VYR_ENTITY_CLASS( XcvrConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrCmisCdbCli, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrCmisCdbConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrPerfMonDir, Vyr::Dir, VYR_NO_FIELDS )
// One slot's performance-monitoring registration: the registered parameters
// (type to lane) and a generation raised after each registration.
#define PERFMON_SM_CONFIG_FIELDS( A, P, C, E, O )                                 \
   C( std::string, std::uint8_t, perfMonParamConfig )                             \
   A( std::uint32_t, generation, 0 )
VYR_ENTITY_CLASS( PerfMonSmConfig, Vyr::Entity, PERFMON_SM_CONFIG_FIELDS )
// The outside agent's entry for one slot: it raises the generation to ask for
// a poll.
#define PERFMON_SM_STATUS_FIELDS( A, P, C, E, O )                                 \
   A( std::uint32_t, pollingRequestGeneration, 0 )
VYR_ENTITY_CLASS( PerfMonSmStatus, Vyr::Entity, PERFMON_SM_STATUS_FIELDS )
#define PERFMON_CONFIG_FIELDS( A, P, C, E, O )                                    \
   A( double, perfMonPeriodConfig, 0.0 )                                          \
   E( PerfMonSmConfig, perfMonSmConfig )
VYR_ENTITY_CLASS( PerfMonSmConfigDir, Vyr::Dir, PERFMON_CONFIG_FIELDS )
#define PERFMON_STATUS_DIR_FIELDS( A, P, C, E, O ) E( PerfMonSmStatus, perfMonSmStatus )
VYR_ENTITY_CLASS( PerfMonSmStatusDir, Vyr::Dir, PERFMON_STATUS_DIR_FIELDS )
VYR_ENTITY_CLASS( TestPatternStatusDir, Vyr::Dir, VYR_NO_FIELDS )
// What a slot's adapter carries, as the adapter machines report it.
#define ADAPTER_STATUS_FIELDS( A, P, C, E, O )                                    \
   A( XcvrType, slotType, XcvrType::unknown )                                     \
   A( XcvrType, adaptedXcvrType, XcvrType::unknown )
VYR_ENTITY_CLASS( XcvrAdapterStatus, Vyr::Entity, ADAPTER_STATUS_FIELDS )
#define ADAPTER_STATUS_DIR_FIELDS( A, P, C, E, O ) E( XcvrAdapterStatus, adapterStatus )
class XcvrAdapterStatusDir : public Vyr::Dir {
 public:
   using Base = Vyr::Dir;
   explicit XcvrAdapterStatusDir( std::string const & n ) : Vyr::Dir( n ) {}
   VYR_FIELDS( ADAPTER_STATUS_DIR_FIELDS )
   // The slot's adapter status, created when absent.
   Vyr::Ptr< XcvrAdapterStatus > adapterStatusIs( std::string const & slot, XcvrType slotType ) {
      auto s = adapterStatusIs( slot );
      s->slotTypeIs( slotType );
      return s;
   }
};
VYR_ENTITY_CLASS( XcvrErrorDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisCdbCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisFwStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( TuningExceptionData, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( DomThresholdOverrideDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrAutoTuningConfigDir, Vyr::Dir, VYR_NO_FIELDS )
#define LANE_CONFIG_DIR_FIELDS( A, P, C, E, O )                                   \
   A( bool, xcvrLaneConfigReady, false )                                          \
   E( XcvrLaneConfig, xcvrLaneConfig )
VYR_ENTITY_CLASS( XcvrLaneConfigDir, Vyr::Dir, LANE_CONFIG_DIR_FIELDS )
namespace CoherentCmis {
// Which FEC-degrade monitors the coherent interface of a module has.
struct FecDegradeCapabilities {
#define FEC_DEGRADE_CAPABILITIES_FIELDS( A )                                      \
   A( bool, excessiveDegradeSupport, false )                                      \
   A( bool, detectedDegradeSupport, false )
   VYR_STRUCT_FIELDS( FecDegradeCapabilities, FEC_DEGRADE_CAPABILITIES_FIELDS )
};
#define FEC_DEGRADE_STATUS_DIR_FIELDS( A, P, C, E, O )                            \
   C( std::string, FecDegradeCapabilities, capabilities )
VYR_ENTITY_CLASS( FecDegradeStatusDir, Vyr::Dir, FEC_DEGRADE_STATUS_DIR_FIELDS )
#define CMIS_COHERENT_STATUS_DIR_FIELDS( A, P, C, E, O )                          \
   O( FecDegradeStatusDir, fecDegradeStatusDir )
VYR_ENTITY_CLASS( CmisCoherentStatusDir, Vyr::Dir, CMIS_COHERENT_STATUS_DIR_FIELDS )
} // namespace CoherentCmis

// The platform's performance-monitoring creator: here it only keeps the
// directories it is built over.
class PerfMonCreatorSm : public Vyr::PtrInterface {
 public:
   PerfMonCreatorSm( Vyr::Ptr< PerfMonSmConfigDir const > c, Vyr::Ptr< PerfMonSmStatusDir > s,
                     Vyr::Ptr< XcvrPerfMonDir > d )
         : config( std::move( c ) ), status( std::move( s ) ), perfMonDir( std::move( d ) ) {}
   static Vyr::Ptr< PerfMonCreatorSm > PerfMonCreatorSmIs(
      Vyr::Ptr< PerfMonSmConfigDir const > c, Vyr::Ptr< PerfMonSmStatusDir > s,
      Vyr::Ptr< XcvrPerfMonDir > d ) {
      return Vyr::make< PerfMonCreatorSm >( std::move( c ), std::move( s ), std::move( d ) );
   }
   Vyr::Ptr< PerfMonSmConfigDir const > config;
   Vyr::Ptr< PerfMonSmStatusDir > status;
   Vyr::Ptr< XcvrPerfMonDir > perfMonDir;
};

// The platform's creator of per-slot status entities over the topology.
class SlotStatusXcvrCreator : public Vyr::PtrInterface {
 public:
   SlotStatusXcvrCreator( std::string slotId, Vyr::Ptr< Vyr::Dir const > topo,
                          Vyr::Ptr< Vyr::Dir > statusDir, Vyr::Ptr< AllConfigDir const > cfg,
                          Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intf )
         : slotId( std::move( slotId ) ), topoDir( std::move( topo ) ),
           xcvrStatusDir( std::move( statusDir ) ), xcvrConfigDir( std::move( cfg ) ),
           intfXcvrStatusDir( std::move( intf ) ) {}
   std::string slotId;
   Vyr::Ptr< Vyr::Dir const > topoDir;
   Vyr::Ptr< Vyr::Dir > xcvrStatusDir;
   Vyr::Ptr< AllConfigDir const > xcvrConfigDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
};
} // namespace Xcvr

namespace Hardware::L1Topology {
class EntryPointHelper : public Vyr::PtrInterface {
 public:
   explicit EntryPointHelper( Vyr::Ptr< Vyr::Dir const > topo ) : topoDir( std::move( topo ) ) {}
   Vyr::Ptr< Vyr::Dir const > topoDir;
};
} // namespace Hardware::L1Topology
