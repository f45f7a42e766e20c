// The agent in the simulated switch: loading its library, the objects its
// children take (by the names of their parameters), its status helper and
// publishers, its creation, deletion and restart, and the lane manager.
#include "host/Host.Internal.h"

#include "Xcvr/LaneConfig.h"
#include "XcvrAgentProvider/XcvrAgentProvider.h"

#include <dlfcn.h>

namespace VantrelHost {

namespace {

// Loads the agent library once per process; its types register themselves.
bool loadLibrary( std::string const & path, std::string * error ) {
   void * h = dlopen( path.c_str(), RTLD_NOW | RTLD_GLOBAL );
   if ( !h ) {
      if ( error ) *error = std::string( "cannot load the agent library: " ) + dlerror();
      return false;
   }
   return true;
}

Vyr::Value v( Vyr::Ptr< Vyr::PtrInterface > const & p ) { return p; }

Vyr::PtrInterface * objectOf( Vyr::Value const & v ) {
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &v );
   return p ? p->ptr() : nullptr;
}

// The object handed to the lane manager under another name than the root's.
constexpr struct {
   char const * param;
   char const * rootName;
} laneMgrAliases[] = { { "allXcvrConfigDir", "moduvarConfigDir" } };

} // namespace

void Host::deleteAgent() {
   if ( agent_ ) {
      invoke( *agent_, "moduvarAgentSmDel" );
      invoke( *agent_, "xcvrTempSensorAgentSmDel" );
      invoke( *agent_, "perfMonCreatorSmDel" );
      invoke( *agent_, "domFallbackThresholdDirDel" );
   }
   agent_ = nullptr;
   tuningExceptionReader_ = nullptr;
   // Machines retired through the loop go now.
   loop_.runPending();
}

bool Host::startLaneMgr( std::string * error ) {
   laneMgr_ = Vyr::ptrCast< Vyr::Entity >( create( "Vantrel::XcvrLaneMgr", "xcvrLaneMgr" ) );
   if ( !laneMgr_ ) return true;
   // The lane manager takes objects of the root, and the path of its mount.
   Objects objects = rootObjects_;
   objects[ "path" ] = std::string( fruIntfConfigPath );
   for ( auto const & a : laneMgrAliases ) {
      auto it = rootObjects_.find( a.rootName );
      if ( it != rootObjects_.end() ) objects[ a.param ] = it->second;
   }
   return invoke( *laneMgr_, "xcvrLaneMgrStartupSmIs", objects, error ).has_value();
}

void Host::rootObjectIs( std::string const & name, Vyr::Value v ) {
   rootObjects_[ name ] = std::move( v );
}

bool Host::restartAgent( unsigned startupMode, std::string * error,
                         std::function< void() > const & whileDown ) {
   deleteAgent();
   if ( whileDown ) whileDown();
   startupModeStatus_->startupModeIs( static_cast< std::uint8_t >( startupMode ) );
   startupModeConfig_->startupCompleteIs( false );
   auto reload = rootObjects_.find( "xcvrAgentRelluReloadStatus" );
   if ( reload != rootObjects_.end() ) {
      if ( auto r = objectOf( reload->second ) ) {
         Vyr::attributeSet( *r, "relluReloadUnderway", startupMode == 2 );
      }
   }
   auto rellu = rootObjects_.find( "relluStatus" );
   if ( rellu != rootObjects_.end() ) {
      if ( auto r = objectOf( rellu->second ) ) Vyr::attributeSet( *r, "hitlessReloadInProgress", startupMode == 2 );
   }
   if ( !createAgent( error ) ) return false;
   auto root = rootSm();
   if ( !root ) {
      if ( error ) *error = "the agent has no root state machine";
      return false;
   }
   Vyr::attributeSet( *root, "resetReady", true );
   invoke( *root, "handleReady" );
   return true;
}

bool Host::loadAgent( std::string * error ) {
   std::string lib = opts_.library.empty() ? VANTREL_LIBRARY_PATH : opts_.library;
   if ( !loadLibrary( lib, error ) ) return false;
   auto & reg = Vyr::TypeRegistry::instance();
   if ( !reg.type( "VantrelAgent" ) ) {
      if ( error ) *error = lib + ": the library registers no type VantrelAgent";
      return false;
   }
   if ( !createStatusHelper( lib, error ) || !createStatusPublishers( error ) ) return false;
   buildAgentObjects();
   // The switch file's command-line configuration is in place before the
   // agent first looks (an agent restarted later finds it as it was left).
   if ( !cliApplied_ ) {
      cliApplied_ = true;
      for ( auto const & section : desc_.cli ) {
         if ( !applyCliConfig( section, error ) ) return false;
      }
   }
   return createAgent( error );
}

// Per-slot status entities come from the agent's status helper.
bool Host::createStatusHelper( std::string const & lib, std::string * error ) {
   statusHelper_ = Vyr::ptrCast< Vyr::Entity >( create( "Xcvr::XcvrStatusHelper", "statusHelper" ) );
   if ( !statusHelper_ ) {
      if ( error ) *error = lib + ": no type Xcvr::XcvrStatusHelper";
      return false;
   }
   std::pair< char const *, Vyr::Value > const attrs[] = {
      { "xgc", v( xgc_ ) },
      { "statusDir", v( xcvrStatusDir_ ) },
      { "attnTable", v( create( "Xcvr::ModelToAttenuation", "attn" ) ) },
      { "sfpConfigDir", v( cells_->sfp ) },
      { "qsfpConfigDir", v( cells_->qsfp ) },
      { "rj45ConfigDir", v( cells_->rj45 ) },
      { "mboConfigDir", v( cells_->mbo ) },
      { "cfp2ConfigDir", v( cells_->cfp2 ) },
      { "cmisConfigDir", v( cells_->cmis ) },
   };
   for ( auto const & [ name, value ] : attrs ) Vyr::attributeSet( *statusHelper_, name, value );
   invoke( *statusHelper_, "doCreateStatusEntries" );
   return true;
}

// Beside the controllers, the agent's publishers of per-interface status:
// the reactor that keeps an entry for every configured interface, and the
// RJ45 ports' status. Created by type name, their arguments by the names
// their factories publish; they live as long as the switch, across agent
// restarts.
bool Host::createStatusPublishers( std::string * error ) {
   Objects const objects = {
      { "ethPhyIntfConfigDir", v( ethIntfConfigDir_ ) },
      { "ethIntfXcvrStatusDir", v( intfXcvrStatusDir_ ) },
      { "sfpConfigDir", v( cells_->sfp ) },
      { "generationId", std::int64_t( 1 ) },
      { "rj45ConfigDir", v( cells_->rj45 ) },
      { "statusDir", v( xcvrStatusDir_ ) },
   };
   intfXcvrStatusReactor_ =
      createByFactory( "Xcvr::IntfXcvrStatusReactor", "intfXcvrStatusReactorFactory", objects, error );
   if ( !intfXcvrStatusReactor_ ) return false;
   rj45ConfigDirSm_ = createByFactory( "Moduvar::Rj45ConfigDirSm", "rj45ConfigDirSmFactory", objects, error );
   return bool( rj45ConfigDirSm_ );
}

Vyr::Ptr< Vyr::PtrInterface > Host::createByFactory( std::string const & type, std::string const & factory,
                                                     Objects const & objects, std::string * error ) {
   auto const * rec = Vyr::TypeRegistry::instance().type( type );
   auto const * sig = rec ? rec->signature( factory ) : nullptr;
   if ( !sig ) {
      if ( error ) *error = "the agent registers no type " + type + " whose " + factory + " publishes its parameters";
      return {};
   }
   auto args = arguments( *sig, factory, objects, error );
   if ( !args ) return {};
   try {
      Vyr::SideScope side( Vyr::ExecSide::agent );
      auto p = Vyr::TypeRegistry::instance().create( type, Vyr::Args( std::move( *args ) ) );
      if ( !p && error ) *error = "cannot create " + type;
      return p;
   } catch ( Vyr::Args::ArgError const & e ) {
      if ( error ) *error = e.what();
      return {};
   }
}

// The platform's provider: for each SFP slot, the object that makes the
// slot's EEPROM reader for when the slot is read through the driver (here
// it reads the simulated module through the slot's access object).
Vyr::Ptr< Vyr::PtrInterface > Host::ethtoolProvider() {
   auto p = Vyr::ptrCast< XcvrAgentProvider::Provider >( create( "XcvrAgentProvider::Provider", "provider" ) );
   if ( !p ) return {};
   auto coll = p->sfpEthtoolProviderCollectionIs();
   for ( auto const & [ name, slot ] : slots_ ) {
      if ( slot->desc.kind != SlotKind::sfp || !slot->access ) continue;
      coll->sfpEthtoolProviderIs( name )->accessIs( slot->access );
   }
   return p;
}

// The layer-1 topology of the switch: its one slice, whose generation
// ("SlotGeneration") is valid from the start; no interface is placed, so all
// are in the slice's default subdomain.
Vyr::Ptr< Vyr::Dir > Host::topology() {
   auto topo = Vyr::make< Vyr::Dir >( "topology" );
   auto slices = Vyr::make< Vyr::Dir >( "slice" );
   auto slice = Vyr::make< Vyr::Dir >( sliceName );
   slotGeneration_ = Vyr::make< Zumb::GenerationEntity >( "SlotGeneration" );
   slotGeneration_->hasNotificationActiveIs( true );
   slotGeneration_->generationIs( 1, true );
   slice->entityIs( slotGeneration_ );
   slices->entityIs( slice );
   topo->entityIs( slices );
   return topo;
}

// The objects the agent's children take, by the names of their parameters.
// The host does not know their order: each operation publishes it.
void Host::buildAgentObjects() {
   auto mk = [ this ]( char const * type, char const * name ) { return v( create( type, name ) ); };
   auto cause = [ this ]( char const * name ) { return v( create( "Errdisable::CauseStatus", name ) ); };
   // One overheat cause: the temperature sensors error-disable interfaces in
   // it, and the QSFP controllers hold a module in low power while one of its
   // active interfaces is listed there.
   auto const overheatCause = cause( "xcvrOverheat" );
   // A hitless reload is in progress while the agent restarts in its mode 2.
   auto relluStatus = create( "Rellu::RelluStatus", "relluStatus" );
   if ( relluStatus && desc_.startupMode == 2 ) Vyr::attributeSet( *relluStatus, "hitlessReloadInProgress", true );
   auto reloadStatus = create( "XcvrAgentRelluReloadStatus", "xcvrAgentRelluReloadStatus" );
   if ( reloadStatus && desc_.startupMode == 2 ) {
      Vyr::attributeSet( *reloadStatus, "relluReloadUnderway", true );
   }
   if ( reloadStatus ) reloadEnd_ = std::make_unique< ReloadEnd >( loop_, startupModeConfig_, reloadStatus );
   // The lane manager fills the lane configuration and marks it ready.
   laneConfigDir_ = Vyr::make< Xcvr::XcvrLaneConfigDir >( "xcvrLaneConfig" );
   rootObjects_ = {
      { "moduvarStatusDir", v( hwStatusDir_ ) },
      { "moduvarConfigDir", v( hwConfigDir_ ) },
      { "moduvarConfigRt", v( hwConfigRt_ ) },
      { "xcvrStatusDir", v( xcvrStatusDir_ ) },
      { "xcvrConfigDir", v( xcvrConfigDir_ ) },
      { "xcvrLaneConfigDir", v( laneConfigDir_ ) },
      { "ethIntfStatusDir", v( ethIntfStatusDir_ ) },
      { "ethIntfConfigDir", v( ethIntfConfigDir_ ) },
      { "intfXcvrStatusDir", v( intfXcvrStatusDir_ ) },
      { "xgc", v( xgc_ ) },
      { "relluStatus", v( relluStatus ) },
      { "bootCompletionStatusDir", v( completion_ ) },
      { "redundancyStatus", mk( "Redundancy::RedundancyStatus", "redundancyStatus" ) },
      { "bootStagesHelper", v( stages_ ) },
      { "clock", v( clock_ ) },
      { "startupStatus", mk( "Agent::StartupStatus", "startupStatus" ) },
      { "startupModeConfig", v( startupModeConfig_ ) },
      { "startupModeStatus", v( startupModeStatus_ ) },
      { "xcvrAgentRelluReloadStatus", v( reloadStatus ) },
      { "provider", v( ethtoolProvider() ) },
      { "xcvrDisableCause", cause( "xcvrDisable" ) },
      { "capabilitiesDir", mk( "Interface::Capabilities::InputCapabilitiesDir", "capabilities" ) },
      { "phyAutonegStatusDir", mk( "Interface::Autoneg::PhyAutonegStatusDir", "phyAutonegStatus" ) },
      { "overheatCauseStatus", overheatCause },
      { "gpoDir", mk( "Vyr::Dir", "gpo" ) },
      { "entityManager", v( entityManager_ ) },
      { "cfpxTuneConfigDir", mk( "Xcvr::CfpxTuneConfigDirEntry", "cfpxTuneConfig" ) },
      { "xcvrConfigCliDir", mk( "Xcvr::XcvrConfigCliDir", "xcvrConfigCli" ) },
      { "phyCliConfigDir", mk( "Hardware::Phy::PhyCliConfigDir", "phyCliConfig" ) },
      { "phyCoherentStatusDir", mk( "Phy::Coherent::PhyCoherentStatusDir", "phyCoherentStatus" ) },
      { "xcvrPowerUnsupportedCause", cause( "xcvrPowerUnsupported" ) },
      { "xcvrMisconfiguredCause", cause( "xcvrMisconfigured" ) },
      { "statusHelper", v( statusHelper_ ) },
      { "xcvrEthPhyIntfSeqStatusCbDir", mk( "XcvrEthPhyIntfSeqStatusCbDir", "xcvrEthPhyIntfSeqStatusCb" ) },
      { "xcvrPerfMonDir", mk( "Xcvr::XcvrPerfMonDir", "xcvrPerfMon" ) },
      { "perfMonSmConfigDir", mk( "Xcvr::PerfMonSmConfigDir", "perfMonSmConfig" ) },
      { "perfMonSmStatusDir", mk( "Xcvr::PerfMonSmStatusDir", "perfMonSmStatus" ) },
      { "lineSystemCliConfigDir", mk( "LineSystem::LineSystemCliConfigDir", "lineSystemCliConfig" ) },
      { "lineSystemStatusDir", mk( "LineSystem::LineSystemStatusDir", "lineSystemStatus" ) },
      { "testPatternStatusDir", mk( "Xcvr::TestPatternStatusDir", "testPatternStatus" ) },
      { "adapterStatusDir", mk( "Xcvr::XcvrAdapterStatusDir", "adapterStatus" ) },
      { "xcvrErrorDir", mk( "Xcvr::XcvrErrorDir", "xcvrError" ) },
      { "xcvrCmisCdbConfigCliDir", mk( "Xcvr::XcvrCmisCdbConfigCliDir", "xcvrCmisCdbConfigCli" ) },
      { "cmisCdbCapabilitiesDir", mk( "Xcvr::CmisCdbCapabilitiesDir", "cmisCdbCapabilities" ) },
      { "cmisFwStatusDir", mk( "Xcvr::CmisFwStatusDir", "cmisFwStatus" ) },
      { "cmisCoherentStatusDir", mk( "Xcvr::CoherentCmis::CmisCoherentStatusDir", "cmisCoherentStatus" ) },
      { "slotId", std::string( sliceName ) },
      { "topoDir", v( topology() ) },
      { "subdomainIntfSlotConfigDir", mk( "Vyr::Dir", "subdomainIntfSlotConfig" ) },
      { "subdomainIntfSlotStatusDir", mk( "Vyr::Dir", "subdomainIntfSlotStatus" ) },
      { "l1CardPowerGeneration", mk( "Zumb::GenerationEntity", "l1CardPowerGeneration" ) },
      { "tuningExceptionData", mk( "Xcvr::TuningExceptionData", "tuningExceptionData" ) },
   };
   // The coherent status directory holds the FEC-degrade directory, as the
   // state database mounts it: the agent fills its entries per interface.
   if ( auto const coherent = Vyr::ptrCast< Xcvr::CoherentCmis::CmisCoherentStatusDir >(
           std::get< Vyr::Ptr< Vyr::PtrInterface > >( rootObjects_[ "cmisCoherentStatusDir" ] ) ) ) {
      coherent->fecDegradeStatusDirIs();
   }
   buildTemperatureObjects();
   tempSensorObjects_ = {
      { "allXcvrConfig", v( xcvrConfigDir_ ) },
      { "allXcvrStatus", v( xcvrStatusDir_ ) },
      { "envTempConfig", v( envTempConfig_ ) },
      { "envTempStatus", v( tempSensorStatusDir_ ) },
      { "xgc", v( xgc_ ) },
      { "xgcinit", v( xgcInit_ ) },
      { "overheatCauseStatus", overheatCause },
      { "errDisableConfig", v( errDisableConfig_ ) },
      { "ethIntfStatusDir", v( ethIntfStatusDir_ ) },
   };
   fillCfpxTuneConfig();
}

// The CFP tuning configuration: an entry per CFP2 slot that runs CFPX
// modules (its TIA voltages from "cfpxTune"), valid for the input
// configuration's generation; the channel of the slot's lane-0 interface
// goes into the global tuning configuration.
void Host::fillCfpxTuneConfig() {
   auto const it = rootObjects_.find( "cfpxTuneConfigDir" );
   if ( it == rootObjects_.end() ) return;
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   auto dir = p ? Vyr::ptrCast< Xcvr::CfpxTuneConfigDirEntry >( *p ) : Vyr::Ptr< Xcvr::CfpxTuneConfigDirEntry >();
   if ( !dir ) return;
   for ( auto const & s : desc_.slots ) {
      if ( s.kind != SlotKind::cfp2 || !listsCapability( s.capabilities, "cfpx" ) ) continue;
      auto c = dir->cfpxTuneConfigIs( s.name );
      Xcvr::CfpxTiaOutputVoltageConfig tia;
      if ( s.cfpxTune ) {
         tia.tia1 = s.cfpxTune->tia[ 0 ];
         tia.tia2 = s.cfpxTune->tia[ 1 ];
         tia.tia3 = s.cfpxTune->tia[ 2 ];
         tia.tia4 = s.cfpxTune->tia[ 3 ];
         auto const intfs = slotIntfs_.find( s.name );
         if ( s.cfpxTune->channel && intfs != slotIntfs_.end() && !intfs->second.empty() ) {
            xgc_->tuningConfigIs( intfs->second.front() )->channelIs( s.cfpxTune->channel );
         }
      }
      c->tiaOutputVoltageIs( tia );
   }
   dir->generationIdIs( hwConfigDir_->generationId() );
}

// The agent and its children. A child whose operation finds an object
// missing, or of a type that does not fit, stops the start.
bool Host::createAgent( std::string * error ) {
   agentCreatedAt_ = loop_.now();
   auto & reg = Vyr::TypeRegistry::instance();
   agent_ = Vyr::ptrCast< Vyr::Entity >( reg.create( "VantrelAgent", Vyr::Args( { std::string( "vantrel" ) } ) ) );
   if ( !agent_ ) {
      if ( error ) *error = "cannot create VantrelAgent";
      return false;
   }
   std::pair< char const *, Objects const * > const children[] = {
      { "moduvarAgentSmIs", &rootObjects_ },
      { "xcvrTempSensorAgentSmIs", &tempSensorObjects_ },
      { "perfMonCreatorSmIs", &rootObjects_ },
   };
   for ( auto const & [ op, objects ] : children ) {
      if ( !invoke( *agent_, op, *objects, error ) ) return false;
   }
   invoke( *agent_, "domFallbackThresholdDirIs" );
   if ( desc_.temperature.lenientDelay ) {
      if ( auto a = Vyr::attributeGet( *agent_, "xcvrTempSensorAgentSm" ) ) {
         if ( auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*a ); p && *p ) {
            invoke( **p, "xcvrOverheatLenientDelayIs", std::vector< Vyr::Value >{ *desc_.temperature.lenientDelay } );
         }
      }
   }
   // The tuning-exception reader fills the data the root hands the slots.
   std::string const csv = desc_.tuningExceptionFile.empty()
                              ? std::string( VANTREL_SOURCE_DIR ) + "/examples/tuning/tuning-exceptions.csv"
                              : desc_.tuningExceptionFile;
   if ( reg.type( "Moduvar::XcvrTuningExceptionReaderSm" ) ) {
      tuningExceptionReader_ = reg.create( "Moduvar::XcvrTuningExceptionReaderSm",
                                           Vyr::Args( { csv, v( xgc_ ), rootObjects_.at( "tuningExceptionData" ) } ) );
   }
   return true;
}

} // namespace VantrelHost
