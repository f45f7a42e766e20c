#include "host/Host.h"

#include "host/CliConfig.h"
#include "sim/SfpBaseTModule.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/IntfNames.h"

#include "Cell/Cell.h"
#include "XcvrAgentProvider/XcvrAgentProvider.h"

#include "sim/CmisModule.h"
#include "sim/ModuleFactory.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/Cfp2Module.h"
#include "sim/SimulatedUbokDesc.h"
#include "sim/ModuleImage.h"
#include "sim/PagedModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include "Hardware/XcvrLaneMgr.h"
#include "Interface/EthIntf.h"
#include "Rellu/Rellu.h"
#include "Vyr/JsonText.h"
#include "Xcvr/LaneConfig.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "sim/MboModule.h"
#include "sim/QsfpModule.h"
#include "sim/SfpModule.h"
#include "Environment/Temperature.h"
#include "Errdisable/Errdisable.h"

#include <fmt/format.h>
#include <set>
#include <sstream>

namespace VantrelHost {

struct Host::Slot {
   SlotDesc desc;
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > hwStatus;
   Vyr::Ptr< Sim::SlotAccess > access;
   std::unique_ptr< Sim::SlotHardware > hardware;
   // When the module the cage holds was inserted.
   Vyr::Seconds insertedAt = 0;
   // When the command line last gave the module back after taking it as
   // removed: its controller brings it up as after an insertion.
   Vyr::Seconds givenBackAt = 0;
};

// The transceiver configuration cells of the six slot families.
struct Host::Cells {
   Vyr::Ptr< Xcvr::SfpCellConfig > sfp;
   Vyr::Ptr< Xcvr::QsfpCellConfig > qsfp;
   Vyr::Ptr< Xcvr::Rj45CellConfig > rj45;
   Vyr::Ptr< Xcvr::MboCellConfig > mbo;
   Vyr::Ptr< Xcvr::Cfp2CellConfig > cfp2;
   Vyr::Ptr< Xcvr::CmisCellConfig > cmis;
};

// The PHYs of one QSFP slot's interfaces, played by the host: they watch the
// slot's transceiver status (or the status in use, when an adapter carries
// an SFP in the cage) and report a ready signal a little after the module
// is in service (present and warm), not ready otherwise or while the host
// holds them back.
class Host::QsfpPhys : public Vyr::NotifieeConst {
 public:
   QsfpPhys( Vyr::EventLoop & loop ) : loop_( loop ), inUse_( this ) {
      using A = Xcvr::XcvrNewStatus::Attr;
      attributesOfInterestIs( { A::statusInUse, A::warm, A::presence } );
   }
   ~QsfpPhys() override {
      if ( timer_ ) loop_.cancel( timer_ );
      inUse_.notifierIs( nullptr );
   }
   std::vector< Vyr::Ptr< Interface::EthPhyIntfStatus > > phys;

   void statusIs( Vyr::Ptr< Xcvr::XcvrNewStatus > const & st ) {
      if ( st == status_ ) return;
      status_ = st;
      notifierIs( st.ptr() );
      followInUse();
      update();
   }
   void heldIs( bool held ) {
      held_ = held;
      if ( !timer_ ) apply();
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      using A = Xcvr::XcvrNewStatus::Attr;
      if ( attr == A::statusInUse ) followInUse();
      if ( attr == A::warm || attr == A::presence || attr == A::statusInUse ) update();
   }

 private:
   // The nested status an adapter's module is published in.
   struct InUse : Vyr::NotifieeConst {
      explicit InUse( QsfpPhys * o ) : owner( o ) {
         attributesOfInterestIs( { Xcvr::XcvrNewStatus::Attr::warm, Xcvr::XcvrNewStatus::Attr::presence } );
      }
      void onAttribute( std::string_view attr, std::string const & ) override {
         using A = Xcvr::XcvrNewStatus::Attr;
         if ( attr == A::warm || attr == A::presence ) owner->update();
      }
      QsfpPhys * owner;
   };
   Xcvr::XcvrNewStatus const * served() const {
      if ( !status_ ) return nullptr;
      auto const & nested = status_->statusInUse();
      return nested && nested.ptr() != status_.ptr() ? nested.ptr() : status_.ptr();
   }
   void followInUse() {
      auto const * s = served();
      inUse_.notifierIs( s != status_.ptr() ? s : nullptr );
   }
   bool inService() const {
      auto const * s = served();
      return s && s->warm() && s->presence() == Xcvr::XcvrPresence::xcvrPresent;
   }
   void update() {
      bool const now = inService();
      if ( now == serving_ ) return;
      serving_ = now;
      if ( timer_ ) loop_.cancel( timer_ );
      timer_ = 0;
      if ( !now ) {
         apply();
         return;
      }
      Vyr::SideScope side( Vyr::ExecSide::host );
      timer_ = loop_.schedule( loop_.now() + phyReadyDelay, [ this ] {
         Vyr::SideScope side( Vyr::ExecSide::host );
         timer_ = 0;
         apply();
      } );
   }
   void apply() {
      auto const v = serving_ && !held_ ? Interface::PhySignalStatus::phySignalReady
                                        : Interface::PhySignalStatus::phySignalNotReady;
      for ( auto const & p : phys ) {
         if ( p->phySignalStatus() != v ) p->phySignalStatusIs( v );
      }
   }

   Vyr::EventLoop & loop_;
   Vyr::Ptr< Xcvr::XcvrNewStatus > status_;
   InUse inUse_;
   Vyr::EventLoop::TimerId timer_ = 0;
   bool serving_ = false;
   bool held_ = false;
};

// Hands each QSFP slot's transceiver status, when it appears in the status
// directory, to the PHYs of the slot.
class Host::StatusDirWatcher : public Vyr::NotifieeConst {
 public:
   StatusDirWatcher( Vyr::Ptr< Vyr::Dir > const & dir,
                     std::map< std::string, std::unique_ptr< QsfpPhys > > & phys )
         : dir_( dir ), phys_( phys ) {
      notifierIs( dir.ptr() );
      for ( auto const & [ n, e ] : dir->entities() ) onAttribute( Vyr::Dir::Attr::entity, n );
   }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      if ( attr != Vyr::Dir::Attr::entity ) return;
      auto it = phys_.find( key );
      if ( it == phys_.end() ) return;
      it->second->statusIs( Vyr::ptrCast< Xcvr::XcvrNewStatus >( dir_->entityPtr( key ) ) );
   }

 private:
   Vyr::Ptr< Vyr::Dir > dir_;
   std::map< std::string, std::unique_ptr< QsfpPhys > > & phys_;
};

// Ends a hitless reload as the switch's platform does: once the agent reports
// its start-up complete (every module taken over and warm), the reload status
// reads false again, so that the controllers go back to their normal rules
// (transmitters following their interfaces, CDR correction, resets). The
// flag is cleared from the loop, not inside the agent's own report.
class Host::ReloadEnd : public Vyr::NotifieeConst {
 public:
   ReloadEnd( Vyr::EventLoop & loop, Vyr::Ptr< Agent::StartupModeConfig > const & cfg,
              Vyr::Ptr< Vyr::PtrInterface > const & reload )
         : loop_( loop ), cfg_( cfg ), reload_( reload ) {
      notifierIs( cfg.ptr() );
   }
   ~ReloadEnd() override {
      if ( timer_ ) loop_.cancel( timer_ );
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr != Agent::StartupModeConfig::Attr::startupComplete || !cfg_->startupComplete() ) return;
      if ( timer_ || !underway() ) return;
      Vyr::SideScope side( Vyr::ExecSide::host );
      timer_ = loop_.schedule( loop_.now(), [ this ] {
         Vyr::SideScope side( Vyr::ExecSide::host );
         timer_ = 0;
         if ( cfg_->startupComplete() && underway() ) Vyr::attributeSet( *reload_, "relluReloadUnderway", false );
      } );
   }

 private:
   bool underway() const {
      auto v = Vyr::attributeGet( *reload_, "relluReloadUnderway" );
      auto b = v ? std::get_if< bool >( &*v ) : nullptr;
      return b && *b;
   }
   Vyr::EventLoop & loop_;
   Vyr::Ptr< Agent::StartupModeConfig > cfg_;
   Vyr::Ptr< Vyr::PtrInterface > reload_;
   Vyr::EventLoop::TimerId timer_ = 0;
};

// The objects of a slot that depend on its kind; any of them may be absent.
struct Host::SlotObjects {
   Vyr::Ptr< Hardware::Moduvar::ControllerStatus > hwStatus;
   Vyr::Ptr< Hardware::Moduvar::ControllerConfig > hwCfg;
   Vyr::Ptr< Xcvr::XcvrConfig > xcfg;
};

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

// No object: nothing, or an empty handle.
bool isEmpty( Vyr::Value const & v ) {
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &v );
   return std::holds_alternative< std::monostate >( v ) || ( p && !*p );
}

// An RJ45 port's configured media type: the switch file's name, the
// unknown media type as none.
std::string rj45LocalMediaType( std::string const & name ) { return name == "unknown" ? std::string() : name; }

// Where the lane manager mounts the FRU interface configuration.
constexpr char const * fruIntfConfigPath = "hardware/xcvrLaneMgr/config";

// The object handed to the lane manager under another name than the root's.
constexpr struct {
   char const * param;
   char const * rootName;
} laneMgrAliases[] = { { "allXcvrConfigDir", "moduvarConfigDir" } };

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
   tuningExceptionReader_ = nullptr;
   // Machines retired through the loop go now.
   loop_.runPending();
}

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

bool Host::phySignalHeldNotReadyIs( std::string const & slot, bool held ) {
   auto it = qsfpPhys_.find( slot );
   if ( it == qsfpPhys_.end() ) return false;
   it->second->heldIs( held );
   return true;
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

Host::~Host() {
   // The agents go first, while everything they watch still exists.
   if ( laneMgr_ ) invoke( *laneMgr_, "xcvrLaneMgrStartupSmDel" );
   laneMgr_ = nullptr;
   deleteAgent();
   rootObjects_.clear();
   tempSensorObjects_.clear();
   statusHelper_ = nullptr;
   rj45ConfigDirSm_ = nullptr;
   intfXcvrStatusReactor_ = nullptr;
   statusDirWatcher_.reset();
   reloadEnd_.reset();
   qsfpPhys_.clear();
   slots_.clear();
   accels_.clear();
   keep_.clear();
   // Every toggle's default is on: what the switch set reads as it again.
   for ( auto const & t : desc_.toggles ) Xcvr::toggleStateIs( t.first, true );
}

Vyr::Ptr< Vyr::PtrInterface > Host::create( std::string const & type, std::string const & name ) {
   auto p = Vyr::TypeRegistry::instance().create( type, Vyr::Args( { name } ) );
   if ( p ) keep_.push_back( p );
   return p;
}

std::optional< Vyr::Value > Host::invoke( Vyr::PtrInterface & obj, std::string const & op,
                                          std::vector< Vyr::Value > args ) {
   try {
      Vyr::SideScope side( Vyr::ExecSide::agent );
      return Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( args ) ) );
   } catch ( Vyr::Args::ArgError const & e ) {
      std::fprintf( stderr, "vantrel-host: %s: %s\n", op.c_str(), e.what() );
      return std::nullopt;
   }
}

std::optional< std::vector< Vyr::Value > > Host::arguments( Vyr::PtrInterface const & obj,
                                                            std::string_view op,
                                                            Objects const & objects,
                                                            std::string * error ) {
   auto fail = [ & ]( std::string const & why ) -> std::optional< std::vector< Vyr::Value > > {
      if ( error ) *error = std::string( op ) + ": " + why;
      return std::nullopt;
   };
   auto type = obj.fwkType();
   auto sig = type ? type->signature( op ) : nullptr;
   if ( !sig ) {
      return fail( "the type " + ( type ? type->name : std::string( "of the object" ) ) +
                   " publishes no parameters for it" );
   }
   return arguments( *sig, op, objects, error );
}

std::optional< std::vector< Vyr::Value > > Host::arguments( Vyr::Signature const & sig_, std::string_view op,
                                                            Objects const & objects, std::string * error ) {
   auto fail = [ & ]( std::string const & why ) -> std::optional< std::vector< Vyr::Value > > {
      if ( error ) *error = std::string( op ) + ": " + why;
      return std::nullopt;
   };
   auto const * sig = &sig_;
   std::vector< Vyr::Value > args;
   args.reserve( sig->size() );
   for ( auto const & p : *sig ) {
      auto it = objects.find( p.name );
      bool const missing = it == objects.end() || isEmpty( it->second );
      // An optional parameter without an object ends the list.
      if ( missing && p.optional ) break;
      if ( missing ) return fail( "no object for parameter " + p.name + " (" + p.typeName() + ")" );
      if ( !p.fits( it->second ) ) {
         return fail( "the object for parameter " + p.name + " is " + Vyr::valueTypeName( it->second ) +
                      ", not " + p.typeName() );
      }
      args.push_back( it->second );
   }
   return args;
}

std::optional< Vyr::Value > Host::invoke( Vyr::PtrInterface & obj, std::string const & op,
                                          Objects const & objects, std::string * error ) {
   auto args = arguments( obj, op, objects, error );
   if ( !args ) return std::nullopt;
   try {
      Vyr::SideScope side( Vyr::ExecSide::agent );
      auto r = Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( *args ) ) );
      if ( !r && error ) *error = op + ": no such operation";
      return r;
   } catch ( Vyr::Args::ArgError const & e ) {
      if ( error ) *error = e.what();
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

std::optional< bool > Host::hardwarePresence( std::string const & slot ) const {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hwStatus ) return std::nullopt;
   return it->second->hwStatus->modulePresent();
}

// Every controller identifies and publishes a module it takes within 9 s
// of its insertion, of the agent's start or of the command line giving it
// back: an SFP within 2 s, a QSFP or
// CMIS module within about 6.5 s, a mid-board module within 7.5 s, a CFP2
// module within 6.5 s, or 8.5 s in a slot that also runs CFP2-DCO modules
// (its warm-up is 5 s there). A module not published present sooner is not
// taken (damaged, of another kind than its cage, given up).
constexpr Vyr::Seconds bringUpWindow = 10.0;

bool Host::bringingUp( std::string const & slot ) const {
   auto const it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   Vyr::Seconds const since = std::max( { it->second->insertedAt, it->second->givenBackAt, agentCreatedAt_ } );
   return loop_.now() - since < bringUpWindow;
}

Sim::SlotAccess * Host::slotAccess( std::string const & slot ) const {
   auto it = slots_.find( slot );
   return it == slots_.end() ? nullptr : it->second->access.ptr();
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

namespace {
bool listsCapability( std::string const & capabilities, std::string_view item );
} // namespace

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

namespace {
// Whether a capabilities text (items separated by commas) lists item.
bool listsCapability( std::string const & capabilities, std::string_view item ) {
   std::stringstream in( capabilities );
   std::string each;
   while ( std::getline( in, each, ',' ) ) {
      if ( each == item ) return true;
   }
   return false;
}
} // namespace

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

// The temperature sensors' objects: a sensor configuration
// ("DomTemperatureSensor<name>", with the switch file's limits) for every
// transceiver, the overheat switch, and the error-disable configuration.
void Host::buildTemperatureObjects() {
   auto const & t = desc_.temperature;
   envTempConfig_ = Vyr::make< Environment::Temperature::Config >( "tempConfig" );
   envTempConfig_->hasNotificationActiveIs( true );
   tempSensorStatusDir_ = Vyr::make< Vyr::Dir >( "tempSensorStatus" );
   xgcInit_ = Vyr::make< Xcvr::XgcInit >( "xgcInit" );
   xgcInit_->errDisableOnXcvrOverheatIs( t.errDisableOnOverheat );
   errDisableConfig_ = Vyr::make< Errdisable::Config >( "errdisableConfig" );
   for ( auto const & [ name, cfg ] : xcvrConfigDir_->xcvrConfigMap() ) {
      auto c = envTempConfig_->tempSensorConfigIs( "DomTemperatureSensor" + name );
      double limit = t.criticalThreshold;
      for ( auto const & [ n, l ] : t.limits ) {
         if ( n == name ) limit = l;
      }
      c->criticalThresholdIs( limit );
      c->targetTemperatureIs( t.targetTemperature );
   }
}

Vyr::Ptr< Errdisable::CauseStatus > Host::overheatCauseStatus() const {
   auto it = tempSensorObjects_.find( "overheatCauseStatus" );
   if ( it == tempSensorObjects_.end() ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   return p ? Vyr::ptrCast< Errdisable::CauseStatus >( *p ) : nullptr;
}

Vyr::Ptr< Vyr::PtrInterface > Host::tempSensorAgent() const {
   if ( !agent_ ) return {};
   auto a = Vyr::attributeGet( *agent_, "xcvrTempSensorAgentSm" );
   if ( !a ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*a );
   return p ? *p : nullptr;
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

// The PHY agents of the switch publish under the slice's sequence-status
// path, one entry per agent, which the agent mounts when the transceiver
// configuration says the switch has external PHYs.
Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > Host::phyAgentIs( std::string const & name,
                                                                     Fru::GenerationId generationId ) {
   Vyr::SideScope side( Vyr::ExecSide::host );
   if ( !seqStatusDir_ ) {
      seqStatusDir_ = Vyr::make< Vyr::Dir >( std::string( "interface/sorvan/eth/seq/slice/" ) + sliceName );
      entityManager_->entityIs( seqStatusDir_ );
   }
   auto e = Vyr::ptrCast< Interface::EthPhyIntfSeqStatusDirEntry >( seqStatusDir_->entityPtr( name ) );
   if ( !e ) {
      e = Vyr::make< Interface::EthPhyIntfSeqStatusDirEntry >( name );
      e->hasNotificationActiveIs( true );
      e->generationIdIs( generationId );
      seqStatusDir_->entityIs( e );
   }
   return e;
}

Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > Host::phyAgent( std::string const & name ) const {
   return seqStatusDir_ ? Vyr::ptrCast< Interface::EthPhyIntfSeqStatusDirEntry >( seqStatusDir_->entityPtr( name ) )
                        : Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry >();
}

void Host::extPhySignalStatusIs( std::string const & intf, Interface::PhySignalStatus s, std::string const & agent ) {
   auto const entry = phyAgentIs( agent );
   // External PHYs the switch did not declare: the configuration says so
   // now, and the agent, readied again, mounts their status. Called from
   // outside the loop: the mount, which completes from the loop, is let run
   // now, so the status below already reaches the relay.
   if ( !xcvrConfigDir_->extPhyPresent() ) {
      xcvrConfigDir_->extPhyPresentIs( true );
      if ( auto const root = rootSm() ) {
         invoke( *root, "handleReady" );
         loop_.runPending();
      }
   }
   Vyr::SideScope side( Vyr::ExecSide::host );
   entry->ethPhyIntfSeqStatusIs( intf )->extPhySignalStatusIs( s );
}

bool Host::start( std::string * error, bool resetReady ) {
   if ( started_ ) return true;
   Rellu::keptStateDirIs( desc_.keptStateDir );
   // The switch's toggles, in place before the agent first asks.
   for ( auto const & [ name, on ] : desc_.toggles ) Xcvr::toggleStateIs( name, on );
   if ( !buildObjects( error ) || !loadAgent( error ) ) return false;
   started_ = true;
   auto root = rootSm();
   if ( !root ) {
      if ( error ) *error = "the agent has no root state machine";
      return false;
   }
   if ( opts_.xcvrConfigReady && !startLaneMgr( error ) ) return false;
   if ( resetReady ) Vyr::attributeSet( *root, "resetReady", true );
   invoke( *root, "handleReady" );
   scheduleEvents();
   return true;
}

void Host::eventFailed( EventDesc const & e, std::string const & why ) {
   ++eventFailures_;
   std::fprintf( stderr, "vantrel-host: %s:%d: event at %.3f s failed: %s\n", desc_.file.c_str(), e.line,
                 loop_.now(), why.c_str() );
}

CliTargets Host::cliTargets() const {
   auto dir = [ this ]( char const * name ) -> Vyr::Ptr< Vyr::Dir > {
      auto it = rootObjects_.find( name );
      if ( it == rootObjects_.end() ) return {};
      auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
      return p ? Vyr::ptrCast< Vyr::Dir >( *p ) : nullptr;
   };
   CliTargets t;
   t.xgc = xgc_;
   t.xcvrConfigCliDir = dir( "xcvrConfigCliDir" );
   t.phyCliConfigDir = dir( "phyCliConfigDir" );
   t.lineSystemCliConfigDir = dir( "lineSystemCliConfigDir" );
   t.xcvrCmisCdbConfigCliDir = dir( "xcvrCmisCdbConfigCliDir" );
   return t;
}

bool Host::applyCliConfig( JsonValue const & section, std::string * error ) {
   Vyr::SideScope side( Vyr::ExecSide::host );
   return applyCliSection( section, cliTargets(), desc_.file, error );
}

void Host::scheduleEvents() {
   for ( auto const & e : desc_.events ) {
      loop_.schedule( e.at, [ this, e ] {
         std::string err;
         switch ( e.action ) {
          case EventDesc::Action::insert:
            if ( !insertModule( e.slot, e.image, &err, e.adapter ) ) eventFailed( e, err );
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
            if ( !restartAgent( e.count, &err ) ) eventFailed( e, err );
            break;
          case EventDesc::Action::phyNotReady:
          case EventDesc::Action::phyReady:
            if ( !phySignalHeldNotReadyIs( e.slot, e.action == EventDesc::Action::phyNotReady ) ) {
               eventFailed( e, "slot " + e.slot + " has no interfaces the host plays" );
            }
            break;
          case EventDesc::Action::configure: {
            std::vector< Slot * > held;
            for ( auto & [ name, s ] : slots_ ) {
               if ( forcedRemoved( name ) ) held.push_back( s.get() );
            }
            if ( !applyCliConfig( e.cli, &err ) ) eventFailed( e, err );
            for ( auto * s : held ) {
               if ( !forcedRemoved( s->desc.name ) ) s->givenBackAt = loop_.now();
            }
            break;
          }
          case EventDesc::Action::phyFailNext:
          case EventDesc::Action::phySlow: {
            auto it = slots_.find( e.slot );
            Vyr::Ptr< Sim::SfpBaseTModule > m;
            if ( it != slots_.end() && it->second->hardware ) {
               m = Vyr::ptrCast< Sim::SfpBaseTModule >( it->second->hardware->module() );
            }
            if ( !m || m->phyKind() != Sim::SfpBaseTModule::PhyKind::mra ) {
               eventFailed( e, "slot " + e.slot + " holds no copper SFP with a register-access PHY" );
            } else if ( e.action == EventDesc::Action::phyFailNext ) {
               m->phyFailNext( e.count ? e.count : 1 );
            } else {
               m->phySlowIs( e.factor );
            }
            break;
          }
          case EventDesc::Action::temperature:
            if ( !moduleTemperatureIs( e.slot, e.celsius ) ) {
               eventFailed( e, "slot " + e.slot + " holds no module whose temperature the host sets" );
            }
            break;
          case EventDesc::Action::extPhySignal:
          {
            // Inside the loop (no nested run): a mount this starts completes
            // after this event, and its relay hands the owner the status then.
            auto const entry = phyAgentIs( e.phyAgent );
            if ( !xcvrConfigDir_->extPhyPresent() ) {
               xcvrConfigDir_->extPhyPresentIs( true );
               if ( auto const root = rootSm() ) invoke( *root, "handleReady" );
            }
            Vyr::SideScope side( Vyr::ExecSide::host );
            entry->ethPhyIntfSeqStatusIs( e.slot )->extPhySignalStatusIs( e.signal );
          }
            break;
          case EventDesc::Action::mediaType:
            if ( !rj45MediaTypeIs( e.slot, e.mediaType ) ) eventFailed( e, "slot " + e.slot + " is no RJ45 port" );
            break;
          case EventDesc::Action::slowDataPath: {
            auto it = slots_.find( e.slot );
            Vyr::Ptr< Sim::CmisModule > m;
            if ( it != slots_.end() && it->second->hardware ) {
               m = Vyr::ptrCast< Sim::CmisModule >( it->second->hardware->module() );
            }
            if ( m ) m->dataPath().slowTransitions( e.factor );
            else eventFailed( e, "slot " + e.slot + " holds no CMIS module" );
            break;
          }
         }
      } );
   }
}

bool Host::insertModule( std::string const & slot, std::string const & image, std::string * error,
                         std::string const & adapter ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) {
      if ( error ) *error = "slot " + slot + " takes no module";
      return false;
   }
   auto const kind = it->second->desc.kind;
   if ( !adapter.empty() && ( !takesQsfpToSfpAdapter( kind ) || !knownAdapter( adapter ) ) ) {
      if ( error ) *error = "slot " + slot + " takes no adapter " + adapter;
      return false;
   }
   if ( kind == SlotKind::cfp2 ) {
      auto cfp2 = Sim::Cfp2Image::load( image, error );
      if ( !cfp2 ) return false;
      it->second->insertedAt = loop_.now();
      it->second->hardware->insert( Vyr::make< Sim::Cfp2Module >( std::move( *cfp2 ) ) );
      return true;
   }
   auto img = Sim::ModuleImage::load( image, error );
   if ( !img ) return false;
   if ( !adapter.empty() ) {
      auto sfp = Sim::ModuleFactory::makeModule( *img, Sim::ModuleFactory::Cage::sfp );
      auto kindOf = adapter == "qsa28" ? Sim::QsfpToSfpAdapter::Kind::qsa28 : Sim::QsfpToSfpAdapter::Kind::qsa;
      it->second->insertedAt = loop_.now();
      it->second->hardware->insert( Vyr::make< Sim::QsfpToSfpAdapter >( kindOf, sfp ) );
      return true;
   }
   auto cage = kind == SlotKind::qsfp  ? Sim::ModuleFactory::Cage::qsfp
               : kind == SlotKind::sfp ? Sim::ModuleFactory::Cage::sfp
                                       : Sim::ModuleFactory::Cage::any;
   auto module = Sim::ModuleFactory::makeModule( *img, cage );
   if ( auto cmis = Vyr::ptrCast< Sim::CmisModule >( module ) ) cmis->monitorsMoveIs( opts_.movingMonitors );
   it->second->insertedAt = loop_.now();
   it->second->hardware->insert( module );
   return true;
}

bool Host::rj45MediaTypeIs( std::string const & port, std::string const & mediaType ) {
   auto const c = cells_ ? cells_->rj45->xcvrConfig( port ) : Vyr::Ptr< Xcvr::Rj45Config >();
   if ( !c ) return false;
   Vyr::SideScope side( Vyr::ExecSide::host );
   c->localMediaTypeIs( rj45LocalMediaType( mediaType ) );
   return true;
}

bool Host::moduleTemperatureIs( std::string const & slot, double celsius ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   Vyr::SideScope side( Vyr::ExecSide::simulator );
   auto const & module = it->second->hardware->module();
   if ( auto m = Vyr::ptrCast< Sim::MboModule >( module ) ) {
      m->temperatureIs( celsius );
   } else if ( auto q = Vyr::ptrCast< Sim::QsfpModule >( module ) ) {
      q->temperatureIs( celsius );
   } else if ( auto f = Vyr::ptrCast< Sim::SfpModule >( module ) ) {
      f->temperatureIs( celsius );
   } else if ( auto c = Vyr::ptrCast< Sim::CmisModule >( module ) ) {
      c->temperatureIs( celsius );
   } else {
      return false;
   }
   return true;
}

bool Host::removeModule( std::string const & slot ) {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   it->second->hardware->remove();
   return true;
}

// ---------------------------------------------------------------- performance-monitoring agent

namespace {
bool isCmisKind( SlotKind k ) {
   return k == SlotKind::osfp || k == SlotKind::qsfpDd || k == SlotKind::qsfpCmis ||
          k == SlotKind::dsfp || k == SlotKind::sfpDd;
}
template< class T >
Vyr::Ptr< T > rootObject( Objects const & objects, std::string const & name ) {
   auto const it = objects.find( name );
   if ( it == objects.end() ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   return p ? Vyr::ptrCast< T >( *p ) : Vyr::Ptr< T >();
}
} // namespace

void Host::perfMonAgentIs( Vyr::Seconds period, std::FILE * out ) {
   if ( pmTimer_ ) loop_.cancel( pmTimer_ );
   pmTimer_ = 0;
   pmPeriod_ = period;
   pmOut_ = out;
   if ( period <= 0 ) return;
   perfMonAgentConfigure();
   pmTimer_ = loop_.schedule( loop_.now() + period, [ this ] {
      pmTimer_ = 0;
      perfMonAgentTick();
   } );
}

// The agent asks for performance monitoring through the global
// configuration's switch, as an operator would; each CMIS slot's sanitizer
// resolves it (on only while the slot's module offers performance
// monitoring). The agent's entry for a slot exists once the slot has
// registered its parameters, as an outside agent learns of them.
void Host::perfMonAgentConfigure() {
   auto const statusDir = rootObject< Xcvr::PerfMonSmStatusDir >( rootObjects_, "perfMonSmStatusDir" );
   auto const configDir = rootObject< Xcvr::PerfMonSmConfigDir >( rootObjects_, "perfMonSmConfigDir" );
   if ( xgc_ ) xgc_->performanceMonitoringEnabledIs( true );
   for ( auto const & s : desc_.slots ) {
      if ( !isCmisKind( s.kind ) ) continue;
      auto const st = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::CmisStatus >( xcvrStatusDir_->entityPtr( s.name ) )
                                     : Vyr::Ptr< Xcvr::CmisStatus >();
      bool const want = st && st->performanceMonitoringStatus();
      if ( !statusDir ) continue;
      bool const registered = want && configDir && configDir->perfMonSmConfig( s.name );
      if ( registered && !statusDir->perfMonSmStatus( s.name ) ) statusDir->perfMonSmStatusIs( s.name );
      if ( !registered && statusDir->perfMonSmStatus( s.name ) ) statusDir->perfMonSmStatusDel( s.name );
   }
}

void Host::perfMonAgentTick() {
   auto const statusDir = rootObject< Xcvr::PerfMonSmStatusDir >( rootObjects_, "perfMonSmStatusDir" );
   auto const configDir = rootObject< Xcvr::PerfMonSmConfigDir >( rootObjects_, "perfMonSmConfigDir" );
   auto const pmDir = rootObject< Xcvr::XcvrPerfMonDir >( rootObjects_, "xcvrPerfMonDir" );
   if ( !statusDir || !configDir || !pmDir ) return;
   perfMonAgentConfigure();
   ++pmGeneration_;
   for ( auto const & s : desc_.slots ) {
      if ( !isCmisKind( s.kind ) ) continue;
      auto const config = configDir->perfMonSmConfig( s.name );
      auto const status = statusDir->perfMonSmStatus( s.name );
      if ( !status ) continue;
      if ( config ) {
         // What the last interval's request brought.
         if ( pmOut_ && pmGeneration_ > 1 ) {
            auto const done = config->pollingDone();
            std::fprintf( pmOut_, "pm %.3f %s generation %u done %u%s", loop_.now(),
                          Vyr::printable( s.name ).c_str(), pmGeneration_ - 1, done.generationId,
                          done.completed ? " completed" : " not collected" );
            for ( auto const & [ key, o ] : config->polledObservablesMap() ) {
               std::fprintf( pmOut_, " %s=%g/%g/%g", key.toString().c_str(), o.first, o.second, o.third );
            }
            std::fputc( '\n', pmOut_ );
         }
         // The agent collects every parameter the slot registered.
         auto const entry = pmDir->pmCurrentDirIs( s.name )->parameterDirEntryIs( "parameters" );
         for ( auto const & [ type, c ] : config->perfMonParamConfigMap() ) entry->parameterIs( type, true );
      }
      status->pollingRequestIs( { pmGeneration_, true } );
   }
   pmTimer_ = loop_.schedule( loop_.now() + pmPeriod_, [ this ] {
      pmTimer_ = 0;
      perfMonAgentTick();
   } );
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

} // namespace VantrelHost
