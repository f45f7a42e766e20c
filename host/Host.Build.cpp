// Building the simulated switch from the switch file: the state-database
// directories, the transceiver configuration cells, each slot with its
// hardware status and configuration, its transceiver configuration, its
// interfaces and the simulated hardware behind it, and the modules that
// sit in it from the start.
#include "host/Host.Internal.h"

#include "Cell/Cell.h"
#include "Hardware/XcvrLaneMgr.h"
#include "Interface/EthIntf.h"
#include "Xcvr/IntfNames.h"
#include "sim/Cfp2Module.h"
#include "sim/MboModule.h"
#include "sim/SimulatedUbokDesc.h"
#include "sim/SmbusAccelerator.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace VantrelHost {

namespace {

// The run-time configuration collection a slot's pins follow.
std::string runtimeCollection( SlotKind k ) {
   using A = Hardware::Moduvar::ConfigDir::Attr;
   switch ( k ) {
    case SlotKind::sfp: return std::string( A::sfpPlusControllerConfig );
    case SlotKind::qsfp: return std::string( A::qsfpPlusControllerConfig );
    case SlotKind::mbo: return std::string( A::mboControllerConfig );
    case SlotKind::cfp2: return std::string( A::cfp2ControllerConfig );
    case SlotKind::sfpDd: return std::string( A::sfpDdControllerConfig );
    default: return std::string( A::osfpControllerConfig );
   }
}

} // namespace

void Host::addInterfaces( SlotDesc const & s ) {
   auto fru = Vyr::ptrCast< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( fruIntfConfigDir_ );
   if ( !fru ) return;
   std::vector< IntfDesc > intfs = s.interfaceConfig;
   if ( intfs.empty() ) {
      // The lanes split evenly, one speed configuration each, at the slot's speed.
      unsigned const perIntf = s.lanes / s.interfaces;
      for ( unsigned i = 0; i < s.interfaces; ++i ) {
         SpeedConfigDesc sc;
         for ( unsigned l = 0; l < perIntf; ++l ) sc.lanes.push_back( i * perIntf + l );
         intfs.push_back( { intfName( s.name, i * perIntf ), { sc }, s.speedGbps } );
      }
   }
   for ( auto const & intf : intfs ) {
      std::string const & name = intf.name;
      slotIntfs_[ s.name ].push_back( name );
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
      // The configured speed is the interface's link mode, configured and (as
      // the PHY would report it) running; the lane manager hands it to the
      // slot's lane configuration.
      std::uint8_t mode = 0;
      if ( intf.speedGbps && !intf.speedConfigs.empty() ) {
         mode = linkModeFor( intf.speedGbps,
                             static_cast< unsigned >( intf.speedConfigs.front().lanes.size() ) )
                   .value_or( 0 );
      }
      auto cfg = Vyr::make< Interface::EthPhyIntfConfig >( name );
      cfg->enabledIs( true );
      cfg->linkModeLocalIs( mode );
      ethIntfConfigDir_->entityIs( cfg );
      auto st = Vyr::make< Interface::EthPhyIntfStatus >( name );
      st->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
      st->linkModeIs( mode );
      ethIntfStatusDir_->entityIs( st );
   }
   fru->managedXcvrSlotIs( s.name, true );
}

namespace {

// The Interface::EthSpeed of an Ethernet speed in Gb/s (0: none).
std::uint8_t ethSpeedFor( unsigned gbps ) {
   switch ( gbps ) {
    case 10: return 6;
    case 25: return 7;
    case 40: return 8;
    case 50: return 9;
    case 100: return 10;
    case 200: return 11;
    case 400: return 12;
    case 800: return 13;
    default: return 0;
   }
}

} // namespace

// The interfaces of a QSFP slot: the lanes split evenly (Ethernet1/1 on
// lanes 0-3 for one interface of four lanes), or as spelt out (first lane
// of speed configuration 0). Each is named in the slot configuration's link
// map under its first lane + 1, enabled. Its PHY status runs at the
// interface's speed (one interface over four lanes: 100G, unless the switch
// file gives the interfaces) with the link mode of that speed among its
// capabilities; its signal follows the module (QsfpPhys).
void Host::addQsfpInterfaces( SlotDesc const & s, Hardware::Moduvar::QsfpPlusControllerConfig & cfg ) {
   struct Intf {
      unsigned lane;
      std::string name;
      unsigned gbps, lanes;
   };
   std::vector< Intf > intfs;
   if ( s.interfaceConfig.empty() ) {
      unsigned const perIntf = std::max( 1u, s.lanes / std::max( 1u, s.interfaces ) );
      unsigned const gbps = s.speedGbps ? s.speedGbps : perIntf == 4 ? 100 : 0;
      for ( unsigned i = 0; i < s.interfaces; ++i ) {
         intfs.push_back( { i * perIntf, intfName( s.name, i * perIntf ), gbps, perIntf } );
      }
   } else {
      for ( auto const & intf : s.interfaceConfig ) {
         unsigned first = 0, lanes = 0;
         for ( auto const & sc : intf.speedConfigs ) {
            if ( sc.id == 0 && !sc.lanes.empty() ) {
               first = sc.lanes.front();
               lanes = static_cast< unsigned >( sc.lanes.size() );
            }
         }
         intfs.push_back( { first, intf.name, intf.speedGbps, lanes } );
      }
   }
   auto & phys = qsfpPhys_[ s.name ];
   if ( !phys ) phys = std::make_unique< QsfpPhys >( loop_ );
   auto x = cells_->qsfp->xcvrConfig( s.name );
   for ( auto const & [ lane, name, gbps, lanes ] : intfs ) {
      slotIntfs_[ s.name ].push_back( name );
      cfg.linkIs( lane + 1, name );
      if ( x ) x->intfNameIs( static_cast< std::uint8_t >( lane ), name );
      if ( !ethIntfConfigDir_->entityPtr( name ) ) {
         auto c = Vyr::make< Interface::EthPhyIntfConfig >( name );
         c->enabledIs( true );
         ethIntfConfigDir_->entityIs( c );
      }
      auto st = Vyr::ptrCast< Interface::EthPhyIntfStatus >( ethIntfStatusDir_->entityPtr( name ) );
      if ( !st ) {
         st = Vyr::make< Interface::EthPhyIntfStatus >( name );
         st->phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady );
         st->activeIs( true );
         st->speedIs( ethSpeedFor( gbps ) );
         if ( auto mode = linkModeFor( gbps, lanes ) ) st->phyLinkModeCapabilitiesIs( std::uint64_t( 1 ) << *mode );
         ethIntfStatusDir_->entityIs( st );
      }
      phys->phys.push_back( st );
   }
}


// The one interface of an SFP slot, named like the slot: enabled, its PHY
// signal ready, running the slot's speed over one lane when one is set.
void Host::addSfpInterface( SlotDesc const & s ) {
   auto const & name = s.name;
   slotIntfs_[ s.name ].push_back( name );
   if ( auto x = cells_->sfp->xcvrConfig( s.name ) ) x->intfNameIs( 0, name );
   std::uint8_t const mode = s.speedGbps ? linkModeFor( s.speedGbps, 1 ).value_or( 0 ) : 0;
   if ( !ethIntfConfigDir_->entityPtr( name ) ) {
      auto c = Vyr::make< Interface::EthPhyIntfConfig >( name );
      c->enabledIs( true );
      c->linkModeLocalIs( mode );
      ethIntfConfigDir_->entityIs( c );
   }
   if ( !ethIntfStatusDir_->entityPtr( name ) ) {
      auto st = Vyr::make< Interface::EthPhyIntfStatus >( name );
      st->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
      st->activeIs( true );
      st->linkModeIs( mode );
      ethIntfStatusDir_->entityIs( st );
   }
}

// The one interface of an RJ45 port, named like the port: configured and
// enabled (its transceiver status comes from the agent).
void Host::addRj45Interface( SlotDesc const & s ) {
   slotIntfs_[ s.name ].push_back( s.name );
   if ( ethIntfConfigDir_->entityPtr( s.name ) ) return;
   auto c = Vyr::make< Interface::EthPhyIntfConfig >( s.name );
   c->enabledIs( true );
   ethIntfConfigDir_->entityIs( c );
}

bool Host::buildObjects( std::string * error ) {
   buildDirectories();
   buildCells();
   hwConfigDir_->generationIdIs( 1 );
   for ( auto const & s : desc_.slots ) buildSlot( s );
   statusDirWatcher_ = std::make_unique< StatusDirWatcher >( xcvrStatusDir_, qsfpPhys_ );
   for ( auto const & s : desc_.slots ) {
      if ( s.module && !insertModule( s.name, s.module->image, error, s.module->adapter ) ) return false;
   }
   if ( auto fru = Vyr::ptrCast< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( fruIntfConfigDir_ ) ) {
      fru->readyIs( true );
      entityManager_->entityIs( fru );
   }
   for ( auto const & a : desc_.phyAgents ) {
      auto const e = phyAgentIs( a.name, a.generationId );
      for ( auto const & [ intf, sig ] : a.interfaces ) e->ethPhyIntfSeqStatusIs( intf )->extPhySignalStatusIs( sig );
   }
   // Every configured interface names the transceiver it belongs to.
   for ( auto const & [ name, cfg ] : xcvrConfigDir_->xcvrConfigMap() ) {
      if ( !cfg ) continue;
      for ( auto const & [ lane, intf ] : Xcvr::intfNamesOf( *cfg ) ) {
         if ( !intf.empty() ) xcvrConfigDir_->intfToXcvrNameIs( Quilo::IntfId( intf ), name );
      }
   }
   xcvrConfigDir_->extPhyPresentIs( !desc_.phyAgents.empty() );
   xcvrConfigDir_->readyIs( opts_.xcvrConfigReady );
   return true;
}

// The state-database directories of the switch, empty.
void Host::buildDirectories() {
   clock_ = Vyr::make< Vyr::Clock >( "clock" );
   Vyr::activityManager().clock = clock_;
   hwStatusDir_ = Vyr::make< Hardware::Moduvar::AllStatusDir >( "moduvarStatus" );
   // Named after the slice it configures.
   hwConfigDir_ = Vyr::make< Hardware::Moduvar::AllConfigDir >( sliceName );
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
   Cell::productIs( desc_.product );

   ethIntfStatusDir_ = Vyr::make< Interface::EthPhyIntfStatusDir >( "ethIntfStatus" );
   ethIntfConfigDir_ = Vyr::make< Interface::EthPhyIntfConfigDir >( "ethIntfConfig" );
   intfXcvrStatusDir_ = Vyr::make< Interface::EthIntfXcvrStatusDirEntry >( "intfXcvrStatus" );
   entityManager_ = Vyr::make< Lodestore::EntityManager >( "entityManager" );
   fruIntfConfigDir_ = Vyr::make< Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir >( fruIntfConfigPath );
}

// One transceiver configuration cell per slot family, generation 1.
void Host::buildCells() {
   cells_ = std::make_unique< Cells >();
   cells_->sfp = Vyr::make< Xcvr::SfpCellConfig >( "sfp" );
   cells_->qsfp = Vyr::make< Xcvr::QsfpCellConfig >( "qsfp" );
   cells_->rj45 = Vyr::make< Xcvr::Rj45CellConfig >( "rj45" );
   cells_->mbo = Vyr::make< Xcvr::MboCellConfig >( "mbo" );
   cells_->cfp2 = Vyr::make< Xcvr::Cfp2CellConfig >( "cfp2" );
   cells_->cmis = Vyr::make< Xcvr::CmisCellConfig >( "cmis" );
   cells_->sfp->generationIdIs( 1 );
   cells_->qsfp->generationIdIs( 1 );
   cells_->rj45->generationIdIs( 1 );
   cells_->mbo->generationIdIs( 1 );
   cells_->cfp2->generationIdIs( 1 );
   cells_->cmis->generationIdIs( 1 );
}

// A slot: its hardware status and configuration, its transceiver
// configuration, and the simulated hardware behind it.
void Host::buildSlot( SlotDesc const & s ) {
   auto slot = std::make_unique< Slot >();
   slot->desc = s;
   auto o = kindObjects( s );
   slot->hwStatus = o.hwStatus;
   if ( isCmisSlot( s.kind ) ) {
      o.xcfg = cmisXcvrConfig( s );
      // The cage's input configuration links each interface under its
      // first lane.
      if ( auto in = Vyr::ptrCast< Hardware::Moduvar::XcvrHwInputConfig >( o.hwCfg ) ) {
         std::set< std::string > linked;
         for ( auto const & [ lane, name ] : Xcvr::intfNamesOf( *o.xcfg ) ) {
            if ( linked.insert( name ).second ) in->linkIs( lane, name );
         }
      }
   }
   if ( o.xcfg ) {
      o.xcfg->maxChannelsIs( s.lanes );
      xcvrConfigDir_->xcvrConfigIs( s.name, o.xcfg );
   }
   if ( o.hwCfg ) attachSlotHardware( *slot, *o.hwCfg );
   if ( s.kind == SlotKind::qsfp ) {
      if ( auto q = Vyr::ptrCast< Hardware::Moduvar::QsfpPlusControllerConfig >( o.hwCfg ) ) {
         addQsfpInterfaces( s, *q );
      }
   }
   if ( s.kind == SlotKind::sfp ) addSfpInterface( s );
   if ( s.kind == SlotKind::rj45 ) addRj45Interface( s );
   if ( s.kind == SlotKind::mbo && s.mbo ) buildMboModule( *slot );
   if ( s.kind == SlotKind::cfp2 ) {
      addInterfaces( s );
      // A slot that switches its module's power reports power good a little
      // after it enables it.
      if ( slot->hardware && listsCapability( s.capabilities, "powerEnable" ) ) slot->hardware->powerEnableModelIs( 0.2 );
   }
   slots_[ s.name ] = std::move( slot );
}

// A mid-board module: the input configuration names its transceivers, each
// with its configuration (family, devices, lane-to-channel map, interfaces),
// and the module sits on the board from the start.
void Host::buildMboModule( Slot & slot ) {
   SlotDesc const & s = slot.desc;
   MboDesc const & d = *s.mbo;
   auto hwCfg = hwConfigDir_->mboControllerConfig( s.name );
   std::uint32_t index = 0;
   for ( auto const & n : d.names ) {
      auto c = cells_->mbo->xcvrConfigIs( n.name );
      c->familyIs( static_cast< std::uint8_t >( d.family ) );
      c->smbusDeviceIdIs( 0, static_cast< std::uint8_t >( d.txDevice ) );
      c->smbusDeviceIdIs( 1, static_cast< std::uint8_t >( d.rxDevice ) );
      auto const lanes = static_cast< unsigned >( n.channels.size() );
      unsigned const perIntf = lanes / n.interfaces;
      for ( unsigned lane = 0; lane < lanes; ++lane ) {
         Xcvr::ChannelDesc ch;
         ch.channel = static_cast< std::uint8_t >( n.channels[ lane ] );
         c->laneToChannelMappingIs( static_cast< Xcvr::LaneId >( lane ), ch );
         c->intfNameIs( static_cast< std::uint8_t >( lane ), intfName( n.name, lane / perIntf * perIntf ) );
      }
      c->maxChannelsIs( lanes );
      xcvrConfigDir_->xcvrConfigIs( n.name, c );
      if ( hwCfg ) hwCfg->xcvrNameIs( index++, n.name );
      SlotDesc intfs;
      intfs.name = n.name;
      intfs.lanes = lanes;
      intfs.interfaces = n.interfaces;
      intfs.speedGbps = n.speedGbps;
      addInterfaces( intfs );
      // The PHYs of the module's interfaces run them.
      for ( auto const & i : slotIntfs_[ n.name ] ) {
         if ( auto st = Vyr::ptrCast< Interface::EthPhyIntfStatus >( ethIntfStatusDir_->entityPtr( i ) ) ) st->activeIs( true );
      }
   }
   if ( !slot.hardware ) return;
   auto m = Vyr::make< Sim::MboModule >( static_cast< Xcvr::MboFamily >( d.family ),
                                         static_cast< std::uint8_t >( d.txDevice ),
                                         static_cast< std::uint8_t >( d.rxDevice ) );
   m->temperatureIs( d.temperature );
   slot.insertedAt = loop_.now();
   slot.hardware->insert( m );
}

// The objects of a slot in the collections of its kind.
Host::SlotObjects Host::kindObjects( SlotDesc const & s ) {
   SlotObjects o;
   switch ( s.kind ) {
    case SlotKind::sfp:
      o.hwStatus = hwStatusDir_->sfpPlusControllerStatusIs( s.name );
      o.hwCfg = hwConfigDir_->sfpPlusControllerConfigIs( s.name );
      o.xcfg = Vyr::ptrCast< Xcvr::XcvrConfig >( sfpXcvrConfig( s ) );
      break;
    case SlotKind::qsfp:
      o.hwStatus = hwStatusDir_->qsfpPlusControllerStatusIs( s.name );
      o.hwCfg = hwConfigDir_->qsfpPlusControllerConfigIs( s.name );
      o.xcfg = cells_->qsfp->xcvrConfigIs( s.name );
      // The slot's capabilities text ("tindlePort": a Tindle-capable port).
      Vyr::ptrCast< Xcvr::QsfpConfig >( o.xcfg )->qsfpSlotCapabilitiesIs( s.capabilities );
      break;
    case SlotKind::mbo:
      // A slot without a module description has no input configuration
      // (the agent gives it no controller) and publishes its status under
      // the slot's name; one with a module publishes its transceivers'.
      o.hwStatus = hwStatusDir_->mboControllerStatusIs( s.name );
      if ( s.mbo ) o.hwCfg = hwConfigDir_->mboControllerConfigIs( s.name );
      else o.xcfg = cells_->mbo->xcvrConfigIs( s.name );
      break;
    case SlotKind::cfp2: {
      o.hwStatus = hwStatusDir_->cfp2ControllerStatusIs( s.name );
      auto hw = hwConfigDir_->cfp2ControllerConfigIs( s.name );
      o.hwCfg = hw;
      auto c = cells_->cfp2->xcvrConfigIs( s.name );
      c->cfp2SlotCapabilitiesIs( s.capabilities );
      c->powerEnableSupportedIs( listsCapability( s.capabilities, "powerEnable" ) );
      // The interfaces share the lanes evenly; each is named on its first
      // lane, and is the slot's link of that number.
      unsigned const perIntf = s.interfaces ? s.lanes / s.interfaces : s.lanes;
      for ( unsigned i = 0; i < s.interfaces; ++i ) {
         std::string const name = intfName( s.name, i * perIntf );
         c->intfNameIs( static_cast< std::uint8_t >( i * perIntf ), name );
         hw->linkIs( i + 1, name );
      }
      o.xcfg = c;
      break;
    }
    case SlotKind::sfpDd:
      o.hwStatus = hwStatusDir_->sfpDdControllerStatusIs( s.name );
      o.hwCfg = hwConfigDir_->sfpDdControllerInputConfigIs( s.name );
      break;
    case SlotKind::osfp:
    case SlotKind::qsfpDd:
    case SlotKind::qsfpCmis:
    case SlotKind::dsfp:
      o.hwStatus = hwStatusDir_->osfpControllerStatusIs( s.name );
      o.hwCfg = hwConfigDir_->cmisControllerInputConfigIs( s.name );
      break;
    case SlotKind::rj45: {
      auto c = cells_->rj45->xcvrConfigIs( s.name );
      c->localMediaTypeIs( rj45LocalMediaType( s.mediaType.empty() ? "1000BASE-T" : s.mediaType ) );
      o.xcfg = c;
      break;
    }
   }
   return o;
}

// The configuration of an SFP slot. Its capabilities text lists, separated
// by commas, what the slot lacks or does otherwise: "noTxDisablePin",
// "noTxFaultPin", "noRxLosPin", "blockRead=N" (bytes per module read),
// "ethtool" (read through the driver).
Vyr::Ptr< Xcvr::SfpConfig > Host::sfpXcvrConfig( SlotDesc const & s ) {
   auto c = cells_->sfp->xcvrConfigIs( s.name );
   Xcvr::SfpSlotCapabilities caps;
   std::stringstream in( s.capabilities );
   std::string item;
   while ( std::getline( in, item, ',' ) ) {
      if ( item == "noTxDisablePin" ) caps.txDisablePin = 0;
      else if ( item == "noTxFaultPin" ) caps.txFaultPin = 0;
      else if ( item == "noRxLosPin" ) caps.rxLosPin = 0;
      else if ( item == "ethtool" ) caps.ethtoolSupported = true;
      else if ( item.rfind( "blockRead=", 0 ) == 0 ) {
         caps.eepromBlockReadSize = static_cast< std::uint16_t >( std::strtoul( item.c_str() + 10, nullptr, 10 ) );
      }
   }
   c->sfpSlotCapabilitiesIs( caps );
   return c;
}

// The CMIS configuration of a slot: its interface of every lane, and the
// lane manager's interface configuration.
Vyr::Ptr< Xcvr::XcvrConfig > Host::cmisXcvrConfig( SlotDesc const & s ) {
   auto c = cells_->cmis->xcvrConfigIs( s.name );
   c->slotTypeIs( slotKindName( s.kind ) );
   c->cmisSlotCapabilitiesIs( s.capabilities );
   c->allottedPowerWIs( s.maxPowerW );
   // The slot's controller parameters, as the platform supplies them.
   c->paramIs( Vyr::make< Xcvr::CmisControllerParam >( s.name ) );
   // Interfaces share the lanes evenly: Ethernet5/1 on lanes 0-3 and
   // Ethernet5/5 on lanes 4-7 for two interfaces of eight lanes.
   unsigned const perIntf = s.lanes / s.interfaces;
   for ( unsigned lane = 0; lane < s.lanes; ++lane ) {
      unsigned first = lane / perIntf * perIntf;
      c->intfNameIs( static_cast< std::uint8_t >( lane ), intfName( s.name, first ) );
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
   return c;
}

// The simulated hardware of a slot with a controller: its SMBus accelerator
// (shared when the switch file says so), bus access and pins.
void Host::attachSlotHardware( Slot & slot, Hardware::Moduvar::ControllerConfig & hwCfg ) {
   SlotDesc const & s = slot.desc;
   hwCfg.generationIdIs( 1 );
   hwCfg.slotCapabilitiesIs( s.capabilities );
   hwCfg.maxPowerMilliwattsIs( static_cast< std::uint32_t >( std::lround( s.maxPowerW * 1000 ) ) );
   slot.hwStatus->generationIdIs( 1 );
   int accelId = s.accel >= 0 ? s.accel : 100000 + static_cast< int >( slots_.size() );
   auto & accel = accels_[ accelId ];
   if ( !accel ) {
      accel = Vyr::make< Sim::SmbusAccelerator >( s.accel >= 0 ? "smbus" + std::to_string( accelId )
                                                               : "smbus-" + s.name );
      accel->logFileIs( opts_.busLog );
   }
   slot.access = s.kind == SlotKind::cfp2 ? Vyr::make< Sim::Cfp2SlotAccess >( s.name, accel )
                                          : Vyr::make< Sim::SlotAccess >( s.name, accel );
   auto desc = Vyr::make< Sim::SimulatedUbokDesc >( s.name );
   desc->accelIdIs( static_cast< std::uint32_t >( accelId ) );
   desc->ubokIs( slot.access );
   // The simulated switch hands a CFP2 slot's MDIO access implementation
   // over on the descriptor as well.
   if ( auto const * mdio = dynamic_cast< VmqMdio::Ubok const * >( slot.access.ptr() ) ) {
      desc->bokImplIs( mdio->bokImpl() );
   }
   hwCfg.ubokDescIs( desc );
   slot.hardware = std::make_unique< Sim::SlotHardware >( s.name, slot.hwStatus, slot.access, hwConfigRt_,
                                                          runtimeCollection( s.kind ) );
   // Without the pin the cage never drives the module's TX_DISABLE.
   if ( s.kind == SlotKind::sfp && listsCapability( s.capabilities, "noTxDisablePin" ) ) {
      slot.hardware->txDisablePinIs( false );
   }
}

} // namespace VantrelHost
