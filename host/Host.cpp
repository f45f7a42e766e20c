#include "host/Host.h"

#include "sim/ModuleFactory.h"
#include "sim/ModuleImage.h"
#include "sim/PagedModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include "Hardware/XcvrLaneMgr.h"
#include "Interface/EthIntf.h"
#include "Rellu/Rellu.h"
#include "Xcvr/LaneConfig.h"

#include <dlfcn.h>

#include <cmath>
#include <set>
#include <sstream>

namespace VantrelHost {

struct Host::Slot {
   SlotDesc desc;
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > hwStatus;
   Vyr::Ptr< Sim::SlotAccess > access;
   std::unique_ptr< Sim::SlotHardware > hardware;
};

namespace {

char const * runtimeCollection( SlotKind k ) {
   switch ( k ) {
    case SlotKind::sfp: return "sfpPlusControllerConfig";
    case SlotKind::qsfp: return "qsfpPlusControllerConfig";
    case SlotKind::mbo: return "mboControllerConfig";
    case SlotKind::cfp2: return "cfp2ControllerConfig";
    case SlotKind::sfpDd: return "sfpDdControllerConfig";
    default: return "osfpControllerConfig";
   }
}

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

} // namespace

Host::Host( SwitchDesc desc, HostOptions opts )
      : desc_( std::move( desc ) ), opts_( opts ), loop_( opts.realTime ) {
}

void Host::deleteAgent() {
   if ( agent_ ) {
      invoke( *agent_, "moduvarAgentSmDel" );
      invoke( *agent_, "xcvrTempSensorAgentSmDel" );
      invoke( *agent_, "perfMonCreatorSmDel" );
      invoke( *agent_, "domFallbackThresholdDirDel" );
   }
   agent_ = nullptr;
   // Machines retired through the loop go now.
   loop_.runPending();
}

void Host::addInterfaces( SlotDesc const & s ) {
   auto fru = Vyr::ptrCast< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( fruIntfConfigDir_ );
   if ( !fru ) return;
   std::vector< IntfDesc > intfs = s.interfaceConfig;
   if ( intfs.empty() ) {
      // The lanes split evenly, one speed configuration each.
      unsigned const perIntf = s.lanes / s.interfaces;
      for ( unsigned i = 0; i < s.interfaces; ++i ) {
         SpeedConfigDesc sc;
         for ( unsigned l = 0; l < perIntf; ++l ) sc.lanes.push_back( i * perIntf + l );
         intfs.push_back( { s.name + "/" + std::to_string( i * perIntf + 1 ), { sc } } );
      }
   }
   for ( auto const & intf : intfs ) {
      std::string const & name = intf.name;
      auto fruIntf = fru->xcvrFruIntfConfigIs( Quilo::IntfId( name ) );
      for ( auto const & sc : intf.speedConfigs ) {
         auto speed = fruIntf->speedConfigIs(
            Hardware::XcvrLaneMgr::FruSpeedConfigId( static_cast< std::uint8_t >( sc.id ) ) );
         for ( std::size_t l = 0; l < sc.lanes.size(); ++l ) {
            speed->laneConfigIs( static_cast< Xcvr::LaneId >( l ), s.name,
                                 static_cast< Xcvr::LaneId >( sc.lanes[ l ] ) );
         }
         for ( unsigned sp : sc.speeds ) speed->supportedSpeedIs( static_cast< std::uint8_t >( sp ), true );
         for ( auto const & sub : sc.subordinates ) speed->subordinateIntfIs( Quilo::IntfId( sub ), true );
      }
      auto cfg = Vyr::make< Interface::EthPhyIntfConfig >( name );
      cfg->enabledIs( true );
      ethIntfConfigDir_->entityIs( cfg );
      auto st = Vyr::make< Interface::EthPhyIntfStatus >( name );
      st->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
      ethIntfStatusDir_->entityIs( st );
      intfXcvrStatusDir_->entityIs( Vyr::make< Interface::EthIntfXcvrStatus >( name ) );
   }
   fru->managedXcvrSlotIs( s.name, true );
}

void Host::startLaneMgr() {
   laneMgr_ = Vyr::ptrCast< Vyr::Entity >( create( "Vantrel::XcvrLaneMgr", "xcvrLaneMgr" ) );
   if ( !laneMgr_ ) return;
   auto const & a = rootArgs_;
   invoke( *laneMgr_, "xcvrLaneMgrStartupSmIs",
           { std::string( "hardware/xcvrLaneMgr/config" ), a[ 25 ], a[ 6 ], a[ 7 ], a[ 8 ], a[ 3 ],
             a[ 4 ], a[ 5 ], a[ 21 ], a[ 22 ], a[ 33 ], a[ 18 ], a[ 1 ] } );
}

bool Host::restartAgent( unsigned startupMode, std::string * error ) {
   deleteAgent();
   startupModeStatus_->startupModeIs( static_cast< std::uint8_t >( startupMode ) );
   startupModeConfig_->startupCompleteIs( false );
   if ( auto reload = rootArgs_.size() > 18 ? std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &rootArgs_[ 18 ] )
                                            : nullptr ) {
      if ( *reload ) Vyr::attributeSet( **reload, "relluReloadUnderway", startupMode == 2 );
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

Host::~Host() {
   // The agents go first, while everything they watch still exists.
   if ( laneMgr_ ) invoke( *laneMgr_, "xcvrLaneMgrStartupSmDel" );
   laneMgr_ = nullptr;
   deleteAgent();
   rootArgs_.clear();
   statusHelper_ = nullptr;
   slots_.clear();
   accels_.clear();
   keep_.clear();
}

Vyr::Ptr< Vyr::PtrInterface > Host::create( std::string const & type, std::string const & name ) {
   auto p = Vyr::TypeRegistry::instance().create( type, Vyr::Args( { name } ) );
   if ( p ) keep_.push_back( p );
   return p;
}

std::optional< Vyr::Value > Host::invoke( Vyr::PtrInterface & obj, std::string const & op,
                                          std::vector< Vyr::Value > args ) {
   try {
      return Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( args ) ) );
   } catch ( Vyr::Args::ArgError const & e ) {
      std::fprintf( stderr, "vantrel-host: %s: %s\n", op.c_str(), e.what() );
      return std::nullopt;
   }
}

Vyr::Ptr< Vyr::PtrInterface > Host::rootSm() const {
   if ( !agent_ ) return {};
   auto a = Vyr::attributeGet( *agent_, "moduvarAgentSm" );
   if ( !a ) return {};
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*a );
   return p ? *p : Vyr::Ptr< Vyr::PtrInterface >();
}

Sim::SlotHardware * Host::slotHardware( std::string const & slot ) const {
   auto it = slots_.find( slot );
   return it == slots_.end() ? nullptr : it->second->hardware.get();
}

Sim::SlotAccess * Host::slotAccess( std::string const & slot ) const {
   auto it = slots_.find( slot );
   return it == slots_.end() ? nullptr : it->second->access.ptr();
}

bool Host::buildObjects( std::string * error ) {
   clock_ = Vyr::make< Vyr::Clock >( "clock" );
   Vyr::activityManager().clock = clock_;
   hwStatusDir_ = Vyr::make< Hardware::Moduvar::AllStatusDir >( "moduvarStatus" );
   hwConfigDir_ = Vyr::make< Hardware::Moduvar::AllConfigDir >( "moduvarConfig" );
   hwConfigRt_ = Vyr::make< Hardware::Moduvar::ConfigDir >( "moduvarConfigRt" );
   // The status directory of a fixed system is named "all".
   xcvrStatusDir_ = Vyr::make< Vyr::Dir >( "all" );
   xcvrConfigDir_ = Vyr::make< Xcvr::AllConfigDir >( "xcvrConfig" );
   xgc_ = Vyr::make< Xcvr::Xgc >( "xgc" );
   completion_ = Vyr::make< Stage::CompletionStatusDir >( "bootCompletion" );
   stages_ = Vyr::make< AgentBase::StagesHelperBase >( "bootStages" );
   stages_->completionStatusDirIs( completion_ );
   startupModeConfig_ = Vyr::make< Agent::StartupModeConfig >( "startupModeConfig" );
   startupModeStatus_ = Vyr::make< Agent::StartupModeStatus >( "startupModeStatus" );
   startupModeStatus_->startupModeIs( static_cast< std::uint8_t >( desc_.startupMode ) );

   ethIntfStatusDir_ = Vyr::make< Interface::EthPhyIntfStatusDir >( "ethIntfStatus" );
   ethIntfConfigDir_ = Vyr::make< Interface::EthPhyIntfConfigDir >( "ethIntfConfig" );
   intfXcvrStatusDir_ = Vyr::make< Interface::EthIntfXcvrStatusDirEntry >( "intfXcvrStatus" );
   entityManager_ = Vyr::make< Lodestore::EntityManager >( "entityManager" );
   {
      auto fru = Vyr::make< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( "hardware/xcvrLaneMgr/config" );
      fruIntfConfigDir_ = fru;
   }

   auto sfpCell = Vyr::make< Xcvr::SfpCellConfig >( "sfp" );
   auto qsfpCell = Vyr::make< Xcvr::QsfpCellConfig >( "qsfp" );
   auto rj45Cell = Vyr::make< Xcvr::Rj45CellConfig >( "rj45" );
   auto mboCell = Vyr::make< Xcvr::MboCellConfig >( "mbo" );
   auto cfp2Cell = Vyr::make< Xcvr::Cfp2CellConfig >( "cfp2" );
   auto cmisCell = Vyr::make< Xcvr::CmisCellConfig >( "cmis" );
   sfpCell->generationIdIs( 1 );
   qsfpCell->generationIdIs( 1 );
   rj45Cell->generationIdIs( 1 );
   mboCell->generationIdIs( 1 );
   cfp2Cell->generationIdIs( 1 );
   cmisCell->generationIdIs( 1 );
   keep_.insert( keep_.end(), { sfpCell, qsfpCell, rj45Cell, mboCell, cfp2Cell, cmisCell } );

   hwConfigDir_->generationIdIs( 1 );
   for ( auto const & s : desc_.slots ) {
      auto slot = std::make_unique< Slot >();
      slot->desc = s;
      Vyr::Ptr< Xcvr::XcvrConfig > xcfg;
      Vyr::Ptr< Hardware::Moduvar::ControllerConfig > hwCfg;
      switch ( s.kind ) {
       case SlotKind::sfp:
         slot->hwStatus = hwStatusDir_->sfpPlusControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->sfpPlusControllerConfigIs( s.name );
         xcfg = sfpCell->xcvrConfigIs( s.name );
         break;
       case SlotKind::qsfp:
         slot->hwStatus = hwStatusDir_->qsfpPlusControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->qsfpPlusControllerConfigIs( s.name );
         xcfg = qsfpCell->xcvrConfigIs( s.name );
         break;
       case SlotKind::mbo:
         slot->hwStatus = hwStatusDir_->mboControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->mboControllerConfigIs( s.name );
         xcfg = mboCell->xcvrConfigIs( s.name );
         break;
       case SlotKind::cfp2:
         slot->hwStatus = hwStatusDir_->cfp2ControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->cfp2ControllerConfigIs( s.name );
         xcfg = cfp2Cell->xcvrConfigIs( s.name );
         break;
       case SlotKind::sfpDd:
         slot->hwStatus = hwStatusDir_->sfpDdControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->sfpDdControllerInputConfigIs( s.name );
         break;
       case SlotKind::osfp:
       case SlotKind::qsfpDd:
       case SlotKind::qsfpCmis:
       case SlotKind::dsfp:
         slot->hwStatus = hwStatusDir_->osfpControllerStatusIs( s.name );
         hwCfg = hwConfigDir_->cmisControllerInputConfigIs( s.name );
         break;
       case SlotKind::rj45: {
         auto c = rj45Cell->xcvrConfigIs( s.name );
         c->localMediaTypeIs( s.mediaType.empty() ? "1000BASE-T" : s.mediaType );
         xcfg = c;
         break;
       }
      }
      if ( isCmisSlot( s.kind ) ) {
         auto c = cmisCell->xcvrConfigIs( s.name );
         c->slotTypeIs( slotKindName( s.kind ) );
         c->cmisSlotCapabilitiesIs( s.capabilities );
         c->allottedPowerWIs( s.maxPowerW );
         // Interfaces share the lanes evenly: Ethernet5/1 on lanes 0-3 and
         // Ethernet5/5 on lanes 4-7 for two interfaces of eight lanes.
         unsigned const perIntf = s.lanes / s.interfaces;
         for ( unsigned lane = 0; lane < s.lanes; ++lane ) {
            unsigned first = lane / perIntf * perIntf;
            c->intfNameIs( static_cast< std::uint8_t >( lane ), s.name + "/" + std::to_string( first + 1 ) );
         }
         // Interfaces spelt out: a lane belongs to the interface whose speed
         // configuration 0 carries it, unless that interface gives way to
         // another one in its configuration 0.
         std::set< std::string > subordinate;
         for ( auto const & intf : s.interfaceConfig ) {
            for ( auto const & sc : intf.speedConfigs ) {
               if ( sc.id == 0 ) subordinate.insert( sc.subordinates.begin(), sc.subordinates.end() );
            }
         }
         for ( auto const & intf : s.interfaceConfig ) {
            if ( subordinate.count( intf.name ) ) continue;
            for ( auto const & sc : intf.speedConfigs ) {
               if ( sc.id != 0 ) continue;
               for ( unsigned lane : sc.lanes ) c->intfNameIs( static_cast< std::uint8_t >( lane ), intf.name );
            }
         }
         addInterfaces( s );
         c->readyIs( true );
         xcfg = c;
      }
      if ( xcfg ) {
         xcfg->maxChannelsIs( s.lanes );
         xcvrConfigDir_->xcvrConfigIs( s.name, xcfg );
      }
      if ( hwCfg ) {
         hwCfg->generationIdIs( 1 );
         hwCfg->slotCapabilitiesIs( s.capabilities );
         hwCfg->maxPowerMilliwattsIs( static_cast< std::uint32_t >( std::lround( s.maxPowerW * 1000 ) ) );
         slot->hwStatus->generationIdIs( 1 );
         int accelId = s.accel >= 0 ? s.accel : 100000 + static_cast< int >( slots_.size() );
         auto & accel = accels_[ accelId ];
         if ( !accel ) {
            accel = Vyr::make< Sim::SmbusAccelerator >(
               s.accel >= 0 ? "smbus" + std::to_string( accelId ) : "smbus-" + s.name );
            accel->logFileIs( opts_.busLog );
         }
         slot->access = Vyr::make< Sim::SlotAccess >( s.name, accel );
         auto desc = Vyr::make< SmbusUbok::UbokDesc >( s.name );
         desc->accelIdIs( static_cast< std::uint32_t >( accelId ) );
         desc->ubokIs( slot->access );
         hwCfg->ubokDescIs( desc );
         slot->hardware = std::make_unique< Sim::SlotHardware >(
            s.name, slot->hwStatus, slot->access, hwConfigRt_, runtimeCollection( s.kind ) );
      }
      slots_[ s.name ] = std::move( slot );
   }
   for ( auto const & s : desc_.slots ) {
      if ( s.module && !insertModule( s.name, s.module->image, error ) ) return false;
   }
   if ( auto fru = Vyr::ptrCast< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( fruIntfConfigDir_ ) ) {
      fru->readyIs( true );
      entityManager_->entityIs( fru );
   }
   // Cell configurations for the status helper.
   cells_ = { sfpCell, qsfpCell, rj45Cell, mboCell, cfp2Cell, cmisCell };
   xcvrConfigDir_->readyIs( opts_.xcvrConfigReady );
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

   // Per-slot status entities come from the agent's status helper.
   statusHelper_ = Vyr::ptrCast< Vyr::Entity >( create( "Xcvr::XcvrStatusHelper", "statusHelper" ) );
   if ( !statusHelper_ ) {
      if ( error ) *error = lib + ": no type Xcvr::XcvrStatusHelper";
      return false;
   }
   char const * cellAttrs[] = { "sfpConfigDir", "qsfpConfigDir", "rj45ConfigDir",
                                "mboConfigDir", "cfp2ConfigDir", "cmisConfigDir" };
   Vyr::attributeSet( *statusHelper_, "xgc", v( xgc_ ) );
   Vyr::attributeSet( *statusHelper_, "statusDir", v( xcvrStatusDir_ ) );
   Vyr::attributeSet( *statusHelper_, "attnTable", v( create( "Xcvr::ModelToAttenuation", "attn" ) ) );
   for ( std::size_t i = 0; i < cells_.size(); ++i ) {
      Vyr::attributeSet( *statusHelper_, cellAttrs[ i ], v( cells_[ i ] ) );
   }
   invoke( *statusHelper_, "doCreateStatusEntries" );

   auto mk = [ this ]( char const * type, char const * name ) { return v( create( type, name ) ); };
   auto reloadStatus = create( "XcvrAgentRelluReloadStatus", "xcvrAgentRelluReloadStatus" );
   if ( reloadStatus && desc_.startupMode == 2 ) {
      Vyr::attributeSet( *reloadStatus, "relluReloadUnderway", true );
   }
   // The lane manager fills the lane configuration and marks it ready.
   laneConfigDir_ = Vyr::make< Xcvr::XcvrLaneConfigDir >( "xcvrLaneConfig" );
   auto cause = [ this ]( char const * name ) { return v( create( "Errdisable::CauseStatus", name ) ); };
   rootArgs_ = {
      v( hwStatusDir_ ), v( hwConfigDir_ ), v( hwConfigRt_ ), v( xcvrStatusDir_ ),
      v( xcvrConfigDir_ ), v( laneConfigDir_ ), v( ethIntfStatusDir_ ), v( ethIntfConfigDir_ ),
      v( intfXcvrStatusDir_ ), v( xgc_ ),
      mk( "Rellu::RelluStatus", "relluStatus" ), v( completion_ ),
      mk( "Redundancy::RedundancyStatus", "redundancyStatus" ), v( stages_ ), v( clock_ ),
      mk( "Agent::StartupStatus", "startupStatus" ), v( startupModeConfig_ ),
      v( startupModeStatus_ ), v( reloadStatus ),
      mk( "XcvrAgentProvider::Provider", "provider" ), cause( "xcvrDisable" ),
      mk( "Interface::Capabilities::InputCapabilitiesDir", "capabilities" ),
      mk( "Interface::Autoneg::PhyAutonegStatusDir", "phyAutonegStatus" ), cause( "overheat" ),
      mk( "Vyr::Dir", "gpo" ), v( entityManager_ ),
      mk( "Xcvr::CfpxTuneConfigDirEntry", "cfpxTuneConfig" ),
      mk( "Xcvr::XcvrConfigCliDir", "xcvrConfigCli" ),
      mk( "Hardware::Phy::PhyCliConfigDir", "phyCliConfig" ),
      mk( "Phy::Coherent::PhyCoherentStatusDir", "phyCoherentStatus" ),
      cause( "xcvrPowerUnsupported" ), cause( "xcvrMisconfigured" ), v( statusHelper_ ),
      mk( "XcvrEthPhyIntfSeqStatusCbDir", "xcvrEthPhyIntfSeqStatusCb" ),
      mk( "Xcvr::XcvrPerfMonDir", "xcvrPerfMon" ), mk( "Xcvr::PerfMonSmConfigDir", "perfMonSmConfig" ),
      mk( "Xcvr::PerfMonSmStatusDir", "perfMonSmStatus" ),
      mk( "LineSystem::LineSystemCliConfigDir", "lineSystemCliConfig" ),
      mk( "LineSystem::LineSystemStatusDir", "lineSystemStatus" ),
      mk( "Xcvr::TestPatternStatusDir", "testPatternStatus" ),
      mk( "Xcvr::XcvrAdapterStatusDir", "adapterStatus" ), mk( "Xcvr::XcvrErrorDir", "xcvrError" ),
      mk( "Xcvr::XcvrCmisCdbConfigCliDir", "xcvrCmisCdbConfigCli" ),
      mk( "Xcvr::CmisCdbCapabilitiesDir", "cmisCdbCapabilities" ),
      mk( "Xcvr::CmisFwStatusDir", "cmisFwStatus" ),
      mk( "Xcvr::CoherentCmis::CmisCoherentStatusDir", "cmisCoherentStatus" ),
      std::string( "1" ), mk( "Vyr::Dir", "topology" ), mk( "Vyr::Dir", "subdomainIntfSlotConfig" ),
      mk( "Vyr::Dir", "subdomainIntfSlotStatus" ), mk( "Zumb::GenerationEntity", "l1CardPowerGeneration" ),
      mk( "Xcvr::TuningExceptionData", "tuningExceptionData" ),
   };
   for ( std::size_t i = 0; i < rootArgs_.size(); ++i ) {
      if ( std::holds_alternative< Vyr::Ptr< Vyr::PtrInterface > >( rootArgs_[ i ] ) &&
           !std::get< Vyr::Ptr< Vyr::PtrInterface > >( rootArgs_[ i ] ) ) {
         if ( error ) *error = "cannot create state-database object " + std::to_string( i + 1 );
         return false;
      }
   }

   tempSensorArgs_ = { v( xcvrConfigDir_ ), v( xcvrStatusDir_ ),
                       mk( "Environment::Temperature::Config", "tempConfig" ),
                       mk( "Vyr::Dir", "tempSensorStatus" ), v( xgc_ ), mk( "Xcvr::XgcInit", "xgcInit" ),
                       cause( "xcvrOverheat" ), mk( "Errdisable::Config", "errdisableConfig" ),
                       rootArgs_[ 6 ] };
   return createAgent( error );
}

bool Host::createAgent( std::string * error ) {
   auto & reg = Vyr::TypeRegistry::instance();
   agent_ = Vyr::ptrCast< Vyr::Entity >( reg.create( "VantrelAgent", Vyr::Args( { std::string( "vantrel" ) } ) ) );
   if ( !agent_ ) {
      if ( error ) *error = "cannot create VantrelAgent";
      return false;
   }
   if ( !invoke( *agent_, "moduvarAgentSmIs", rootArgs_ ) ) {
      if ( error ) *error = "moduvarAgentSmIs refused its arguments";
      return false;
   }
   invoke( *agent_, "xcvrTempSensorAgentSmIs", tempSensorArgs_ );
   invoke( *agent_, "perfMonCreatorSmIs", { rootArgs_[ 35 ], rootArgs_[ 36 ], rootArgs_[ 34 ] } );
   invoke( *agent_, "domFallbackThresholdDirIs" );
   return true;
}

bool Host::start( std::string * error, bool resetReady ) {
   if ( started_ ) return true;
   Rellu::keptStateDirIs( desc_.keptStateDir );
   if ( !buildObjects( error ) || !loadAgent( error ) ) return false;
   started_ = true;
   auto root = rootSm();
   if ( !root ) {
      if ( error ) *error = "the agent has no root state machine";
      return false;
   }
   if ( opts_.xcvrConfigReady ) startLaneMgr();
   if ( resetReady ) Vyr::attributeSet( *root, "resetReady", true );
   invoke( *root, "handleReady" );
   scheduleEvents();
   return true;
}

void Host::scheduleEvents() {
   for ( auto const & e : desc_.events ) {
      loop_.schedule( e.at, [ this, e ] {
         std::string err;
         switch ( e.action ) {
          case EventDesc::Action::insert:
            if ( !insertModule( e.slot, e.image, &err ) ) {
               std::fprintf( stderr, "vantrel-host: %s\n", err.c_str() );
            }
            break;
          case EventDesc::Action::remove: removeModule( e.slot ); break;
          case EventDesc::Action::failNext:
            if ( auto a = slotAccess( e.slot ) ) a->failNext( e.count ? e.count : 1 );
            break;
          case EventDesc::Action::stopAnswering:
            if ( auto a = slotAccess( e.slot ) ) a->stopAnswering( true );
            break;
          case EventDesc::Action::resumeAnswering:
            if ( auto a = slotAccess( e.slot ) ) a->stopAnswering( false );
            break;
          case EventDesc::Action::restartAgent:
            if ( !restartAgent( e.count, &err ) ) std::fprintf( stderr, "vantrel-host: %s\n", err.c_str() );
            break;
         }
      } );
   }
}

bool Host::insertModule( std::string const & slot, std::string const & image, std::string * error ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) {
      if ( error ) *error = "slot " + slot + " takes no module";
      return false;
   }
   auto img = Sim::ModuleImage::load( image, error );
   if ( !img ) return false;
   it->second->hardware->insert( Sim::ModuleFactory::makeModule( *img ) );
   return true;
}

bool Host::removeModule( std::string const & slot ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   it->second->hardware->remove();
   return true;
}

void Host::runFor( Vyr::Seconds d ) { loop_.runFor( d ); }
void Host::runUntil( Vyr::Seconds t ) { loop_.runUntil( t ); }

std::optional< Vyr::Seconds > Host::xcvrWarmAt() const {
   return stages_ ? stages_->completedAt( "XcvrWarm" ) : std::nullopt;
}

unsigned Host::xcvrWarmCount() const {
   return completion_ ? completion_->stageCompleted( "XcvrWarm" ).value_or( 0 ) : 0;
}

bool Host::startupComplete() const {
   return startupModeConfig_ && startupModeConfig_->startupComplete();
}

std::string Host::statusJson() const {
   Vyr::JsonOut j;
   j.beginObject();
   j.key( "time" );
   j.number( loop_.now() );
   j.key( "xcvrWarm" );
   if ( auto t = xcvrWarmAt() ) j.number( *t );
   else j.null();
   j.key( "xcvrStatus" );
   j.beginObject();
   if ( xcvrStatusDir_ ) {
      for ( auto const & [ n, e ] : xcvrStatusDir_->entities() ) {
         j.key( n );
         Vyr::entityToJson( j, *e );
      }
   }
   j.endObject();
   j.endObject();
   return j.str() + "\n";
}

std::string Host::statusTable() const {
   std::ostringstream out;
   char line[ 512 ];
   std::snprintf( line, sizeof line, "%-14s %-9s %-9s %-8s %-16s %-16s %-18s %s\n", "slot", "kind",
                  "presence", "state", "media", "vendor", "part number", "temp" );
   out << line;
   for ( auto const & s : desc_.slots ) {
      auto e = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >( xcvrStatusDir_->entityPtr( s.name ) )
                              : Vyr::Ptr< Xcvr::XcvrNewStatus >();
      if ( !e ) {
         std::snprintf( line, sizeof line, "%-14s %-9s (no status entity)\n", s.name.c_str(),
                        slotKindName( s.kind ) );
         out << line;
         continue;
      }
      auto const & vi = e->vendorInfo();
      auto txt = []( std::string const & x ) { return x.empty() ? std::string( "-" ) : Vyr::printable( x ); };
      char state[ 16 ];
      std::snprintf( state, sizeof state, "%u/%u", e->xcvrState().state, e->xcvrState().reason );
      std::snprintf( line, sizeof line, "%-14s %-9s %-9s %-8s %-16s %-16s %-18s %.1f\n",
                     s.name.c_str(), slotKindName( s.kind ),
                     e->presence() == Xcvr::XcvrPresence::xcvrPresent      ? "present"
                     : e->presence() == Xcvr::XcvrPresence::xcvrNotPresent ? "absent"
                                                                            : "unknown",
                     state,
                     txt( e->mediaType() ).c_str(), txt( vi.vendorName ).c_str(),
                     txt( vi.vendorPn ).c_str(), e->temperature() );
      out << line;
   }
   return out.str();
}

} // namespace VantrelHost
