#pragma once
// The rest of the platform the agent is handed: directories and entities of
// the interface, line-system, error-disable, boot-stage, hitless-upgrade and
// utility libraries, as far as the agent uses them.
#include "Hardware/Moduvar.h"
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
#define CAUSE_FIELDS( A, P, C, E, O ) C( std::string, std::string, intfCause )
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
VYR_ENTITY_CLASS( XcvrConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrCmisCdbCli, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrCmisCdbConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrPerfMonDir, Vyr::Dir, VYR_NO_FIELDS )
#define PERFMON_CONFIG_FIELDS( A, P, C, E, O ) A( double, perfMonPeriodConfig, 0.0 )
VYR_ENTITY_CLASS( PerfMonSmConfigDir, Vyr::Dir, PERFMON_CONFIG_FIELDS )
VYR_ENTITY_CLASS( PerfMonSmStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( TestPatternStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrAdapterStatus, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrAdapterStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrErrorDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisCdbCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisFwStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( TuningExceptionData, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( DomThresholdOverrideDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrAutoTuningConfigDir, Vyr::Dir, VYR_NO_FIELDS )
#define LANE_CONFIG_DIR_FIELDS( A, P, C, E, O ) A( bool, xcvrLaneConfigReady, false )
VYR_ENTITY_CLASS( XcvrLaneConfigDir, Vyr::Dir, LANE_CONFIG_DIR_FIELDS )
namespace CoherentCmis {
VYR_ENTITY_CLASS( CmisCoherentStatusDir, Vyr::Dir, VYR_NO_FIELDS )
}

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
