// Root entity, start-up machine, lane manager core and slot status reactor.
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/agent/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

Vyr::TraceHandle const & laneMgrTrace() {
   static Vyr::TraceHandle const h( "XcvrLaneMgr" );
   return h;
}

Vyr::TraceHandle const & laneMgrFlitlog() {
   static Vyr::TraceHandle const h( "Flitlog" );
   return h;
}

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

namespace {

// Which interface starts on which lane: CMIS and mid-board configurations
// carry the map; other kinds have none.
std::map< Xcvr::LaneId, std::string > intfNameMapOf( Xcvr::XcvrConfig const * c ) {
   if ( auto cmis = dynamic_cast< Xcvr::CmisConfig const * >( c ) ) return cmis->intfNameMap();
   if ( auto mbo = dynamic_cast< Xcvr::MboConfig const * >( c ) ) return mbo->intfNameMap();
   return {};
}

// The numeric media type the auto-negotiation update takes; only CMIS
// statuses carry one.
std::uint8_t mediaTypeCode( Xcvr::XcvrNewStatus const & s ) {
   auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( &s );
   return cmis ? cmis->cmisMediaType() : 0;
}

// The text published for the unknown media type (no module).
std::string const & unknownMediaTypeString() {
   static std::string const s = "Unknown";
   return s;
}

} // namespace

// ======================================================================
// XcvrStatusSm
// ======================================================================

class XcvrStatusSm::VyrStatus : public AgentReactor< XcvrStatusSm, Xcvr::XcvrNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == "presence" ) owner()->handlePresence();
   }
};

class XcvrStatusSm::VyrConfig : public AgentReactor< XcvrStatusSm, Xcvr::XcvrConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == "intfName" ) owner()->handlePresence();
   }
};

XcvrStatusSm::XcvrStatusSm( XcvrLaneMgrSm * laneMgrSm,
                            Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status,
                            Vyr::Ptr< Xcvr::XcvrConfig const > const & config )
      : laneMgrSm_( laneMgrSm ), status_( status ), config_( config ) {
   if ( status_ ) statusReactor_ = std::make_unique< VyrStatus >( status_, this );
   if ( config_ ) configReactor_ = std::make_unique< VyrConfig >( config_, this );
   handleInitialized();
}

XcvrStatusSm::~XcvrStatusSm() {
   statusReactor_.reset();
   configReactor_.reset();
}

std::map< Xcvr::LaneId, std::string > XcvrStatusSm::intfNames() const {
   return intfNameMapOf( config_.ptr() );
}

bool XcvrStatusSm::namesIntf( std::string const & intfName ) const {
   for ( auto const & [ lane, name ] : intfNames() ) {
      if ( name == intfName ) return true;
   }
   return false;
}

void XcvrStatusSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::XcvrStatusSm::handleInitialized() {}", name() );
   handlePresence();
   maybeSetHwXcvrSlotType();
}

void XcvrStatusSm::handlePresence() {
   LTRACE( 5, "handlePresence {}", name() );
   if ( !status_ || !laneMgrSm_ ) return;
   bool const present = status_->presence() == Xcvr::XcvrPresence::xcvrPresent;
   for ( auto const & [ lane, intfName ] : intfNames() ) {
      LTRACE( 7, "handlePresence Processing presence for {} lane {}", name(), lane );
      Quilo::IntfId const intfId( intfName );
      auto eis = laneMgrSm_->ethIntfSm( intfId );
      // An interface whose entities have not appeared yet is brought up to
      // date when they do (the lane manager re-runs this then).
      if ( !eis || !eis->ethIntfXcvrStatus() ) {
         LTRACE( 6, "handlePresence {} skipped: no interface transceiver status yet", intfName );
         continue;
      }
      auto const & xs = eis->ethIntfXcvrStatus();
      auto const laneStatus = status_->laneStatus( std::to_string( lane ) );
      Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
      if ( auto d = laneMgrSm_->capabilitiesDir() ) caps = Interface::Capabilities::intfCapabilities( *d, intfId );
      Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > autoneg;
      if ( auto d = laneMgrSm_->phyAutonegStatusDir() ) autoneg = Interface::Autoneg::phyAutonegStatus( *d, intfId );
      if ( present ) {
         LTRACE( 1, "XcvrStatusSm updating eth intf- xcvr present {}", intfName );
         VTRACE( laneMgrFlitlog(), 1, "XcvrStatusSm updating eth intf- xcvr present {}", intfName );
         xs->xcvrTypeIs( status_->mediaType() );
         doUpdateEthPhyIntfCapabilities( status_, intfId, xs, lane, laneMgrSm_->capabilitiesDir(), caps );
         doUpdateAutonegState( mediaTypeCode( *status_ ),
                               laneStatus && laneStatus->flagData().rxLos, 0,
                               eis->ethIntfConfig(), eis->ethIntfStatus(), autoneg );
         xs->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
      } else {
         LTRACE( 1, "XcvrStatusSm updating eth intf- xcvr not present {}", intfName );
         VTRACE( laneMgrFlitlog(), 1, "XcvrStatusSm updating eth intf- xcvr not present {}", intfName );
         doUpdateEthPhyIntfCapabilities( status_, intfId, xs, 0, laneMgrSm_->capabilitiesDir(), caps );
         doUpdateAutonegState( 0, false, 0, eis->ethIntfConfig(), eis->ethIntfStatus(), autoneg );
         xs->xcvrTypeIs( unknownMediaTypeString() );
         xs->mediaFecStandardDelAll();
         xs->xcvrPresenceIs( Interface::XcvrPresence::xcvrNotPresent );
      }
   }
}

void XcvrStatusSm::maybeSetHwXcvrSlotType() {
   LTRACE( 5, "maybeSetHwXcvrSlotType {}", name() );
   if ( !status_ || !laneMgrSm_ ) return;
   auto const type = status_->xcvrType();
   if ( type != Xcvr::XcvrType::osfp && type != Xcvr::XcvrType::qsfpDd ) return;
   auto const names = intfNames();
   if ( names.empty() ) return;
   // The primary interface (lane 0) and its FRU configuration decide for the
   // whole slot; without them there is nothing sound to publish.
   auto primary = names.find( 0 );
   auto const & fru = laneMgrSm_->fruIntfConfigDir();
   auto fic = primary != names.end() && fru ? fru->xcvrFruIntfConfig( Quilo::IntfId( primary->second ) )
                                            : Vyr::Ptr< HXLM::XcvrFruIntfConfig >();
   if ( !fic ) {
      LTRACE( 6, "maybeSetHwXcvrSlotType {}: no primary interface configuration", name() );
      return;
   }
   constexpr HXLM::PortSpeed highestSpeed = 20;
   bool capable = false;
   for ( auto const & [ id, sc ] : fic->speedConfigMap() ) {
      capable = capable || sc->supportedSpeed( highestSpeed ).value_or( false );
   }
   using T = Xcvr::HwXcvrSlotType;
   T const slotType = type == Xcvr::XcvrType::osfp
                         ? ( capable ? T::hwXcvrSlotTypeOsfpHighSpeed : T::hwXcvrSlotTypeOsfp )
                         : ( capable ? T::hwXcvrSlotTypeQsfpDdHighSpeed : T::hwXcvrSlotTypeQsfpDd );
   for ( auto const & [ lane, intfName ] : names ) {
      auto eis = laneMgrSm_->ethIntfSm( Quilo::IntfId( intfName ) );
      if ( !eis || !eis->ethIntfXcvrStatus() ) continue;
      eis->ethIntfXcvrStatus()->hwXcvrSlotTypeIs( slotType );
      LTRACE( 1, "XcvrStatusSm updating ethIntfXcvrStatus.hwXcvrSlotType to {}for interface {}",
              toString( slotType ), intfName );
   }
}

void XcvrStatusSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( configReactor_ ) configReactor_->hasNotificationActiveIs( on );
}

// ======================================================================
// XcvrLaneMgrSm
// ======================================================================

// Watches one collection of a directory for entries that come and go.
class XcvrLaneMgrSm::VyrDir : public AgentReactor< XcvrLaneMgrSm > {
 public:
   using Handler = void ( XcvrLaneMgrSm::* )( std::string const & );
   VyrDir( Vyr::Ptr< Vyr::PtrInterface const > const & d, std::string_view collection,
           XcvrLaneMgrSm * owner, Handler h )
         : AgentReactor( d, owner ), collection_( collection ), handler_( h ) {}

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == collection_ ) ( owner()->*handler_ )( key );
   }

 private:
   std::string_view collection_;
   Handler handler_;
};

XcvrLaneMgrSm::XcvrLaneMgrSm(
   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & fruIntfConfigDir,
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethIntfStatusDir,
   Vyr::Ptr< Interface::EthPhyIntfConfigDir const > const & ethIntfConfigDir,
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & intfXcvrStatusDir,
   Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir, Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > const & phyAutonegStatusDir,
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir,
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus )
      : fruIntfConfigDir_( fruIntfConfigDir ), ethIntfStatusDir_( ethIntfStatusDir ),
        ethIntfConfigDir_( ethIntfConfigDir ), intfXcvrStatusDir_( intfXcvrStatusDir ),
        xcvrStatusDir_( xcvrStatusDir ), xcvrConfigDir_( xcvrConfigDir ),
        xcvrLaneConfigDir_( xcvrLaneConfigDir ), capabilitiesDir_( capabilitiesDir ),
        phyAutonegStatusDir_( phyAutonegStatusDir ),
        xcvrEthPhyIntfSeqStatusCbDir_( xcvrEthPhyIntfSeqStatusCbDir ),
        xcvrAgentRelluReloadStatus_( xcvrAgentRelluReloadStatus ) {
   handleInitialized();
}

XcvrLaneMgrSm::~XcvrLaneMgrSm() {
   dirReactors_.clear();
   if ( reconfigTimer_ ) reconfigTimer_->ownerIs( nullptr );
   ethIntfSmDelAll();
   xcvrStatusSmDelAll();
   reconfigHelper_ = nullptr;
   reconfigTimer_.reset();
}

Vyr::Ptr< Xcvr::XcvrNewStatus > XcvrLaneMgrSm::xcvrStatus( std::string const & slot ) const {
   if ( !xcvrStatusDir_ ) return {};
   return Vyr::ptrCast< Xcvr::XcvrNewStatus >( xcvrStatusDir_->entityPtr( slot ) );
}

bool XcvrLaneMgrSm::managedXcvr( std::string const & slot ) const {
   auto s = xcvrStatus( slot );
   if ( !s ) {
      LTRACE( 6, "managedXcvr {}: no transceiver status (yet)", slot );
      return false;
   }
   return s->xcvrType() == Xcvr::XcvrType::mbo || Xcvr::isCmisType( s->xcvrType() );
}

Vyr::Ptr< EthIntfSm > XcvrLaneMgrSm::ethIntfSm( Quilo::IntfId const & intfId ) const {
   auto it = ethIntfSm_.find( intfId );
   return it == ethIntfSm_.end() ? Vyr::Ptr< EthIntfSm >() : it->second;
}

Vyr::Ptr< EthIntfSm > XcvrLaneMgrSm::ethIntfSmIs(
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
   Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities ) {
   if ( !ethIntfConfig ) throw std::invalid_argument( "ethIntfSmIs: null interface configuration" );
   auto const id = ethIntfConfig->intfId();
   if ( auto e = ethIntfSm( id ) ) {
      if ( e->ethIntfConfig() != ethIntfConfig ||
           !e->sameArgs( ethIntfStatus.ptr(), ethIntfXcvrStatus.ptr(), fruIntfConfig.ptr(),
                         intfCapabilities.ptr() ) ) {
         throw Vyr::ReinstantiationError( "ethIntfSm " + id.toString() + " exists with other arguments" );
      }
      return e;
   }
   auto e = Vyr::make< EthIntfSm >( ethIntfConfig, ethIntfStatus, ethIntfXcvrStatus, fruIntfConfig,
                                    xcvrStatusDir_, xcvrConfigDir_, xcvrLaneConfigDir_, this,
                                    intfCapabilities, xcvrEthPhyIntfSeqStatusCbDir_,
                                    xcvrAgentRelluReloadStatus_ );
   ethIntfSm_[ id ] = e;
   e->hasNotificationActiveIs( true );
   return e;
}

void XcvrLaneMgrSm::ethIntfSmDel( Quilo::IntfId const & intfId ) {
   auto it = ethIntfSm_.find( intfId );
   if ( it == ethIntfSm_.end() ) return;
   auto e = it->second;
   ethIntfSm_.erase( it );
   e->hasNotificationActiveIs( false );
   e->xcvrLaneMgrSmDel();
}

void XcvrLaneMgrSm::ethIntfSmDelAll() {
   while ( !ethIntfSm_.empty() ) ethIntfSmDel( ethIntfSm_.begin()->first );
}

Vyr::Ptr< XcvrStatusSm > XcvrLaneMgrSm::xcvrStatusSm( std::string const & slot ) const {
   auto it = xcvrStatusSm_.find( slot );
   return it == xcvrStatusSm_.end() ? Vyr::Ptr< XcvrStatusSm >() : it->second;
}

Vyr::Ptr< XcvrStatusSm > XcvrLaneMgrSm::xcvrStatusSmIs(
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & status,
   Vyr::Ptr< Xcvr::XcvrConfig const > const & config ) {
   if ( !status ) throw std::invalid_argument( "xcvrStatusSmIs: null transceiver status" );
   if ( auto s = xcvrStatusSm( status->name() ) ) {
      if ( s->status() != status || s->config() != config ) {
         throw Vyr::ReinstantiationError( "xcvrStatusSm " + status->name() +
                                          " exists with other arguments" );
      }
      return s;
   }
   auto s = Vyr::make< XcvrStatusSm >( this, status, config );
   xcvrStatusSm_[ status->name() ] = s;
   s->hasNotificationActiveIs( true );
   return s;
}

void XcvrLaneMgrSm::xcvrStatusSmDel( std::string const & slot ) {
   auto it = xcvrStatusSm_.find( slot );
   if ( it == xcvrStatusSm_.end() ) return;
   auto s = it->second;
   xcvrStatusSm_.erase( it );
   s->hasNotificationActiveIs( false );
   s->laneMgrSmDel();
}

void XcvrLaneMgrSm::xcvrStatusSmDelAll() {
   while ( !xcvrStatusSm_.empty() ) xcvrStatusSmDel( xcvrStatusSm_.begin()->first );
}

bool XcvrLaneMgrSm::maybeCreateEthIntfSm( HXLM::XcvrFruIntfConfig const & fic ) {
   auto const id = fic.intfId();
   if ( ethIntfSmHas( id ) ) return false;
   // The primary lane of every interface is lane 0 of speed configuration 0;
   // a grouping without it cannot be run.
   auto first = fic.speedConfig( HXLM::FruSpeedConfigId( 0 ) );
   auto firstLane = first ? first->laneConfig( 0 ) : Vyr::Ptr< HXLM::XcvrFruLaneConfig >();
   if ( !firstLane ) {
      LTRACE( 0, "handleInitialized {} refused: no speed configuration 0 with interface lane 0",
              id.toString() );
      return false;
   }
   if ( !managedXcvr( firstLane->xcvrSlot() ) ) return false;
   auto config = ethIntfConfigDir_ ? Vyr::ptrCast< Interface::EthPhyIntfConfig const >(
                                        ethIntfConfigDir_->entityPtr( id.toString() ) )
                                   : Vyr::Ptr< Interface::EthPhyIntfConfig const >();
   if ( !config ) {
      LTRACE( 6, "handleInitialized {} waits for its interface configuration", id.toString() );
      return false;
   }
   auto status = ethIntfStatusDir_ ? Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
                                        ethIntfStatusDir_->entityPtr( id.toString() ) )
                                   : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
   auto xcvrStatus = intfXcvrStatusDir_ ? Vyr::ptrCast< Interface::EthIntfXcvrStatus >(
                                             intfXcvrStatusDir_->entityPtr( id.toString() ) )
                                        : Vyr::Ptr< Interface::EthIntfXcvrStatus >();
   if ( phyAutonegStatusDir_ ) Interface::Autoneg::phyAutonegStatusIs( *phyAutonegStatusDir_, id );
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps;
   if ( capabilitiesDir_ ) caps = Interface::Capabilities::intfCapabilitiesIs( *capabilitiesDir_, id, true );
   ethIntfSmIs( config, status, xcvrStatus, Vyr::Ptr< HXLM::XcvrFruIntfConfig const >( &fic ), caps );
   return true;
}

bool XcvrLaneMgrSm::maybeCreateXcvrStatusSm( std::string const & slot ) {
   if ( xcvrStatusSm( slot ) || !managedXcvr( slot ) ) return false;
   LTRACE( 6, "handleInitialized handling managed slot {}", slot );
   auto xc = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( slot ) : std::nullopt;
   if ( !xc || !*xc ) {
      LTRACE( 0, "handleInitialized managed slot {} refused: no transceiver configuration", slot );
      return false;
   }
   xcvrStatusSmIs( xcvrStatus( slot ), *xc );
   return true;
}

void XcvrLaneMgrSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::XcvrLaneMgrSm::handleInitialized()" );
   reconfigTimerIs( Vyr::activityManager().clock );
   reconfigHelperIs( this );
   if ( fruIntfConfigDir_ ) {
      for ( auto const & [ id, fic ] : fruIntfConfigDir_->xcvrFruIntfConfigMap() ) {
         if ( maybeCreateEthIntfSm( *fic ) ) reconfigHelper_->ethIntfIs( id, true );
      }
      for ( auto const & [ slot, unused ] : fruIntfConfigDir_->managedXcvrSlotMap() ) {
         maybeCreateXcvrStatusSm( slot );
      }
   }
   // What appears later (an interface's entities, a slot's status) is taken
   // up as it comes rather than never.
   auto watch = [ this ]( Vyr::PtrInterface const * d, std::string_view collection, VyrDir::Handler h ) {
      if ( !d ) return;
      dirReactors_.push_back(
         std::make_unique< VyrDir >( Vyr::Ptr< Vyr::PtrInterface const >( d ), collection, this, h ) );
   };
   watch( xcvrStatusDir_.ptr(), "entity", &XcvrLaneMgrSm::handleXcvrStatusEntry );
   // A slot is only taken up with its configuration, whichever comes last.
   watch( xcvrConfigDir_.ptr(), "xcvrConfig", &XcvrLaneMgrSm::handleXcvrStatusEntry );
   watch( ethIntfConfigDir_.ptr(), "entity", &XcvrLaneMgrSm::handleIntfConfigEntry );
   watch( ethIntfStatusDir_.ptr(), "entity", &XcvrLaneMgrSm::handleIntfStatusEntry );
   watch( intfXcvrStatusDir_.ptr(), "entity", &XcvrLaneMgrSm::handleIntfXcvrStatusEntry );
   doReconfigureInterfaces();
   initialized_ = true;
}

void XcvrLaneMgrSm::handleXcvrStatusEntry( std::string const & name ) {
   if ( !fruIntfConfigDir_ || !xcvrStatus( name ) ) return;
   LTRACE( 5, "handleXcvrStatusEntry {}", name );
   for ( auto const & [ id, fic ] : fruIntfConfigDir_->xcvrFruIntfConfigMap() ) {
      auto first = fic->speedConfig( HXLM::FruSpeedConfigId( 0 ) );
      auto lane = first ? first->laneConfig( 0 ) : Vyr::Ptr< HXLM::XcvrFruLaneConfig >();
      if ( lane && lane->xcvrSlot() == name && maybeCreateEthIntfSm( *fic ) ) {
         doMaybeReconfigureInterface( id );
      }
   }
   if ( fruIntfConfigDir_->managedXcvrSlot( name ) ) maybeCreateXcvrStatusSm( name );
}

void XcvrLaneMgrSm::handleIntfConfigEntry( std::string const & name ) {
   Quilo::IntfId const id( name );
   if ( ethIntfSmHas( id ) || !fruIntfConfigDir_ ) return;
   auto fic = fruIntfConfigDir_->xcvrFruIntfConfig( id );
   if ( fic && maybeCreateEthIntfSm( *fic ) ) {
      LTRACE( 5, "handleIntfConfigEntry {} took up", name );
      doMaybeReconfigureInterface( id );
      for ( auto const & [ slot, s ] : xcvrStatusSm_ ) {
         if ( s->namesIntf( name ) ) s->handlePresence();
      }
   }
}

void XcvrLaneMgrSm::handleIntfStatusEntry( std::string const & name ) {
   auto eis = ethIntfSm( Quilo::IntfId( name ) );
   if ( !eis ) return;
   eis->ethIntfStatusIs( Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
      ethIntfStatusDir_->entityPtr( name ) ) );
}

void XcvrLaneMgrSm::handleIntfXcvrStatusEntry( std::string const & name ) {
   auto eis = ethIntfSm( Quilo::IntfId( name ) );
   if ( !eis ) return;
   auto xs = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( intfXcvrStatusDir_->entityPtr( name ) );
   if ( xs == eis->ethIntfXcvrStatus() ) return;
   eis->ethIntfXcvrStatusIs( xs );
   if ( !xs ) return;
   for ( auto const & [ slot, s ] : xcvrStatusSm_ ) {
      if ( s->namesIntf( name ) ) {
         s->handlePresence();
         s->maybeSetHwXcvrSlotType();
      }
   }
}

void XcvrLaneMgrSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   for ( auto const & [ id, e ] : ethIntfSm_ ) e->hasNotificationActiveIs( on );
   for ( auto const & [ slot, s ] : xcvrStatusSm_ ) s->hasNotificationActiveIs( on );
   if ( reconfigTimer_ ) reconfigTimer_->hasNotificationActiveIs( on );
   for ( auto const & r : dirReactors_ ) r->hasNotificationActiveIs( on );
}

// ======================================================================
// ConfigDirMounter
// ======================================================================

ConfigDirMounter::ConfigDirMounter( std::string const & path,
                                    Vyr::Ptr< Lodestore::EntityManager > const & em,
                                    Vyr::Ptr< Vyr::Clock const > const & clock,
                                    XcvrLaneMgrStartupSm * parent )
      : Lodestore::DirMounter( mountPathName, path, mountTypeName, "r", em, clock ),
        parent_( parent ) {}

void ConfigDirMounter::handleComplete( Vyr::Ptr< Vyr::Entity const > const & entity ) {
   LTRACE( 5, "handleComplete" );
   if ( !parent_ ) return;
   auto dir = Vyr::ptrCast< HXLM::XcvrFruIntfConfigDir const >( entity );
   if ( entity && !dir ) {
      LTRACE( 0, "handleComplete {} is not a {}: not used", mountPathName, mountTypeName );
   }
   parent_->fruConfigDirIs( dir );
}

// ======================================================================
// XcvrLaneMgrStartupSm
// ======================================================================

class XcvrLaneMgrStartupSm::VyrFruConfigDir
      : public AgentReactor< XcvrLaneMgrStartupSm, HXLM::XcvrFruIntfConfigDir > {
 public:
   using AgentReactor::AgentReactor;
   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > dir() const {
      return Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >( notifier() );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == "ready" ) owner()->handleConfigReady();
   }
};

class XcvrLaneMgrStartupSm::VyrXcvrStatusDir : public AgentReactor< XcvrLaneMgrStartupSm, Vyr::Dir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == "entity" ) owner()->handleXcvrStatusEntry( key );
   }
};

XcvrLaneMgrStartupArgs XcvrLaneMgrStartupArgs::fromArgs( Vyr::Args const & a ) {
   if ( a.size() != 13 ) {
      throw Vyr::Args::ArgError( "xcvrLaneMgrStartupSmIs takes 13 arguments, not " +
                                 std::to_string( a.size() ) );
   }
   XcvrLaneMgrStartupArgs r;
   r.path = a.str( 0 );
   r.entityManager = a.ptr< Lodestore::EntityManager >( 1 );
   r.ethIntfStatusDir = a.ptr< Interface::EthPhyIntfStatusDir const >( 2 );
   r.ethIntfConfigDir = a.ptr< Interface::EthPhyIntfConfigDir const >( 3 );
   r.intfXcvrStatusDir = a.ptr< Interface::EthIntfXcvrStatusDirEntry >( 4 );
   r.xcvrStatusDir = a.ptr< Vyr::Dir >( 5 );
   r.xcvrConfigDir = a.ptr< Xcvr::AllConfigDir const >( 6 );
   r.xcvrLaneConfigDir = a.ptr< Xcvr::XcvrLaneConfigDir >( 7 );
   r.capabilitiesDir = a.ptr< Interface::Capabilities::InputCapabilitiesDir >( 8 );
   r.phyAutonegStatusDir = a.ptr< Interface::Autoneg::PhyAutonegStatusDir >( 9 );
   r.xcvrEthPhyIntfSeqStatusCbDir = a.ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir >( 10 );
   r.xcvrAgentRelluReloadStatus = a.ptr< ::XcvrAgentRelluReloadStatus const >( 11 );
   r.allXcvrConfigDir = a.ptr< Hardware::Moduvar::AllConfigDir const >( 12 );
   return r;
}

XcvrLaneMgrStartupSm::XcvrLaneMgrStartupSm( XcvrLaneMgrStartupArgs args ) : args_( std::move( args ) ) {
   handleInitialized();
}

XcvrLaneMgrStartupSm::~XcvrLaneMgrStartupSm() { stop(); }

void XcvrLaneMgrStartupSm::stop() {
   xcvrStatusDirReactor_.reset();
   if ( fruConfigDir_ ) fruConfigDir_->ownerIs( nullptr );
   fruConfigDir_.reset();
   dirMounterDel();
   laneMgrSmDel();
}

Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > XcvrLaneMgrStartupSm::fruConfigDir() const {
   return fruConfigDir_ ? fruConfigDir_->dir() : Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >();
}

void XcvrLaneMgrStartupSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::XcvrLaneMgrStartupSm::handleInitialized()" );
   dirMounterIs( args_.path, args_.entityManager, Vyr::activityManager().clock );
   dirMounter_->start();
   initialized_ = true;
}

Vyr::Ptr< ConfigDirMounter > const & XcvrLaneMgrStartupSm::dirMounterIs(
   std::string const & path, Vyr::Ptr< Lodestore::EntityManager > const & em,
   Vyr::Ptr< Vyr::Clock const > const & clock ) {
   if ( dirMounter_ && dirMounter_->mountName() == path && dirMounter_->entityManager() == em &&
        dirMounter_->clock() == clock ) {
      return dirMounter_;
   }
   dirMounterDel();
   dirMounter_ = Vyr::make< ConfigDirMounter >( path, em, clock, this );
   dirMounter_->hasNotificationActiveIs( true );
   return dirMounter_;
}

void XcvrLaneMgrStartupSm::dirMounterDel() {
   if ( !dirMounter_ ) return;
   dirMounter_->parentIs( nullptr );
   dirMounter_->stop();
   dirMounter_ = nullptr;
}

void XcvrLaneMgrStartupSm::fruConfigDirIs( Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & dir ) {
   if ( fruConfigDir_ && fruConfigDir_->notifierRaw() == dir.ptr() ) return;
   if ( !dir ) {
      if ( !fruConfigDir_ ) return;
      fruConfigDirDel();
      return;
   }
   // The reactor of a replaced directory is detached before the new one
   // runs, so a stale ready flag cannot call back.
   if ( fruConfigDir_ ) fruConfigDir_->ownerIs( nullptr );
   fruConfigDir_ = std::make_unique< VyrFruConfigDir >( dir, this );
   handleConfigReady();
   handleConfigMounted();
}

void XcvrLaneMgrStartupSm::fruConfigDirDel() {
   if ( !fruConfigDir_ ) return;
   fruConfigDir_->ownerIs( nullptr );
   fruConfigDir_.reset();
   handleConfigMounted();
}

void XcvrLaneMgrStartupSm::handleConfigMounted() {
   LTRACE( 5, "handleConfigMounted" );
   auto dir = fruConfigDir();
   if ( !dir ) {
      // Only reachable when the held directory was withdrawn: the running
      // lane manager stays as it is, there is nothing new to wait for.
      LTRACE( 6, "handleConfigMounted no configuration directory held" );
      return;
   }
   if ( dir->ready() ) {
      handleConfigReady();
   } else {
      LTRACE( 6, "handleConfigMounted Config is not ready" );
   }
}

void XcvrLaneMgrStartupSm::handleConfigReady() {
   LTRACE( 5, "handleConfigReady" );
   auto dir = fruConfigDir();
   if ( !dir || !dir->ready() ) return;
   LTRACE( 6, "handleConfigReady Config {} is ready", dir->name() );
   createXcvrLaneConfigs();
   laneMgrSmIs( dir );
   if ( args_.xcvrLaneConfigDir ) args_.xcvrLaneConfigDir->xcvrLaneConfigReadyIs( true );
   if ( !xcvrStatusDirReactor_ && args_.xcvrStatusDir ) {
      xcvrStatusDirReactor_ = std::make_unique< VyrXcvrStatusDir >(
         Vyr::Ptr< Vyr::Dir const >( args_.xcvrStatusDir ), this );
   }
}

void XcvrLaneMgrStartupSm::createCmisLaneConfig( Xcvr::CmisStatus const & status ) {
   auto xlc = args_.xcvrLaneConfigDir->xcvrLaneConfigIs( status.name() );
   for ( std::uint32_t lane = 0; lane < status.maxChannels(); ++lane ) {
      LTRACE( 7, "  Created CMIS xcvrLaneConfig[ {} ]->lane( {} )", status.name(), lane );
      xlc->laneConfigIs( static_cast< Xcvr::LaneId >( lane ) );
   }
}

void XcvrLaneMgrStartupSm::createXcvrLaneConfigs() {
   LTRACE( 5, "createXcvrLaneConfigs" );
   if ( !args_.xcvrLaneConfigDir || !args_.xcvrStatusDir ) return;
   for ( auto const & [ name, e ] : args_.xcvrStatusDir->entities() ) {
      auto s = dynamic_cast< Xcvr::XcvrNewStatus const * >( e.ptr() );
      if ( !s || !Xcvr::isCmisType( s->xcvrType() ) ) continue;
      auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( s );
      if ( !cmis ) {
         LTRACE( 0, "createXcvrLaneConfigs {} has a CMIS type but no CMIS status: no lanes", name );
         continue;
      }
      createCmisLaneConfig( *cmis );
   }
   if ( !args_.allXcvrConfigDir ) return;
   for ( auto const & [ key, mboConfig ] : args_.allXcvrConfigDir->mboControllerConfigMap() ) {
      auto const & names = mboConfig->xcvrNameMap();
      if ( names.size() != 1 && names.size() != 2 ) {
         LTRACE( 0, "createXcvrLaneConfigs MBO {} refused: {} transceiver names, not 1 or 2", key,
                 names.size() );
         continue;
      }
      LTRACE( 7, "Handle MBO {}", mboConfig->name() );
      for ( auto const & [ index, name ] : names ) {
         auto status = Vyr::ptrCast< Xcvr::MboNewStatus >( args_.xcvrStatusDir->entityPtr( name ) );
         if ( name.empty() || !status ) {
            LTRACE( 0, "createXcvrLaneConfigs MBO {} name '{}' refused: no mid-board status", key, name );
            continue;
         }
         auto xlc = args_.xcvrLaneConfigDir->xcvrLaneConfigIs( name );
         LTRACE( 7, "Created MBO xcvrLaneConfig[ {} ]", name );
         for ( std::uint32_t lane = 0; lane < status->maxChannels(); ++lane ) {
            LTRACE( 7, "  Created MBO xcvrLaneConfig[ {} ]->lane( {} )", name, lane );
            xlc->laneConfigIs( static_cast< Xcvr::LaneId >( lane ) );
         }
      }
   }
}

void XcvrLaneMgrStartupSm::handleXcvrStatusEntry( std::string const & name ) {
   // A CMIS slot whose status appears after start-up (a slot added or
   // replaced later) gets its full set of lanes, as at start-up.
   auto cmis = Vyr::ptrCast< Xcvr::CmisStatus const >( args_.xcvrStatusDir->entityPtr( name ) );
   if ( !cmis || !Xcvr::isCmisType( cmis->xcvrType() ) || !args_.xcvrLaneConfigDir ) return;
   LTRACE( 5, "handleXcvrStatusEntry {}", name );
   createCmisLaneConfig( *cmis );
}

Vyr::Ptr< XcvrLaneMgrSm > const & XcvrLaneMgrStartupSm::laneMgrSmIs(
   Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > const & dir ) {
   if ( laneMgrSm_ && laneMgrSm_->fruIntfConfigDir() == dir ) return laneMgrSm_;
   // The new manager is built before the old one goes: its interface
   // machines take the registrations over (keeping an adapter's), and the
   // old ones then leave registrations they no longer own alone.
   auto old = laneMgrSm_;
   laneMgrSm_ = Vyr::make< XcvrLaneMgrSm >(
      dir, args_.ethIntfStatusDir, args_.ethIntfConfigDir, args_.intfXcvrStatusDir,
      args_.xcvrStatusDir, args_.xcvrConfigDir, args_.xcvrLaneConfigDir, args_.capabilitiesDir,
      args_.phyAutonegStatusDir, args_.xcvrEthPhyIntfSeqStatusCbDir, args_.xcvrAgentRelluReloadStatus );
   laneMgrSm_->hasNotificationActiveIs( true );
   if ( old ) old->hasNotificationActiveIs( false );
   return laneMgrSm_;
}

void XcvrLaneMgrStartupSm::laneMgrSmDel() {
   if ( !laneMgrSm_ ) return;
   auto old = laneMgrSm_;
   laneMgrSm_ = nullptr;
   old->hasNotificationActiveIs( false );
}

void XcvrLaneMgrStartupSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( fruConfigDir_ ) fruConfigDir_->hasNotificationActiveIs( on );
   if ( dirMounter_ ) dirMounter_->hasNotificationActiveIs( on );
   if ( laneMgrSm_ ) laneMgrSm_->hasNotificationActiveIs( on );
   if ( xcvrStatusDirReactor_ ) xcvrStatusDirReactor_->hasNotificationActiveIs( on );
}

// ======================================================================
// XcvrLaneMgr
// ======================================================================

XcvrLaneMgr::XcvrLaneMgr( std::string const & name ) : Vyr::Entity( name ) {}

XcvrLaneMgr::~XcvrLaneMgr() { xcvrLaneMgrStartupSmDel(); }

Vyr::Ptr< XcvrLaneMgrStartupSm > const & XcvrLaneMgr::xcvrLaneMgrStartupSmIs( XcvrLaneMgrStartupArgs args ) {
   if ( startupSm_ && startupSm_->args() == args ) return startupSm_;
   auto old = startupSm_;
   startupSm_ = Vyr::make< XcvrLaneMgrStartupSm >( std::move( args ) );
   if ( old ) {
      old->hasNotificationActiveIs( false );
      old->stop();
   }
   old = nullptr;
   notify( "xcvrLaneMgrStartupSm" );
   startupSm_->hasNotificationActiveIs( true );
   return startupSm_;
}

Vyr::Ptr< XcvrLaneMgrStartupSm > XcvrLaneMgr::xcvrLaneMgrStartupSmDel() {
   auto s = startupSm_;
   if ( !s ) return s;
   startupSm_ = nullptr;
   s->hasNotificationActiveIs( false );
   s->stop();
   notify( "xcvrLaneMgrStartupSm" );
   return s;
}

Vyr::Ptr< XcvrLaneMgr > xcvrLaneMgrFactory( std::string const & name ) {
   auto m = Vyr::make< XcvrLaneMgr >( name );
   m->hasNotificationActiveIs( true );
   return m;
}

// ======================================================================
// Reflection
// ======================================================================

namespace {

Vyr::Ptr< Vyr::PtrInterface > asValue( Vyr::PtrInterface * p ) { return Vyr::Ptr< Vyr::PtrInterface >( p ); }

struct Registration {
   Vyr::TypeRegistrar< XcvrLaneMgr > root{ "Vantrel::XcvrLaneMgr" };
   Vyr::TypeRegistrar< XcvrLaneMgrStartupSm > startup{ "Vantrel::XcvrLaneMgrStartupSm" };
   Vyr::TypeRegistrar< ConfigDirMounter > mounter{ "Vantrel::ConfigDirMounter", "Lodestore::DirMounter" };
   Vyr::TypeRegistrar< XcvrLaneMgrSm > core{ "Vantrel::XcvrLaneMgrSm" };
   Vyr::TypeRegistrar< XcvrStatusSm > slot{ "Vantrel::XcvrStatusSm" };
   Vyr::TypeRegistrar< EthIntfSm > intf{ "Vantrel::EthIntfSm" };
   Vyr::TypeRegistrar< LaneStatusSm > lane{ "Vantrel::LaneStatusSm" };
   Vyr::TypeRegistrar< IntfReconfigHelper > helper{ "Vantrel::IntfReconfigHelper" };
   Vyr::TypeRegistrar< LaneReconfigInfo > info{ "Vantrel::LaneReconfigInfo" };

   Registration() {
      root.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return xcvrLaneMgrFactory( a.size() ? a.str( 0 ) : std::string() );
      } );
      root.op( "xcvrLaneMgrStartupSmIs", []( XcvrLaneMgr & m, Vyr::Args const & a ) {
         return asValue( m.xcvrLaneMgrStartupSmIs( XcvrLaneMgrStartupArgs::fromArgs( a ) ).ptr() );
      } );
      root.op( "xcvrLaneMgrStartupSmDel", []( XcvrLaneMgr & m, Vyr::Args const & ) {
         return asValue( m.xcvrLaneMgrStartupSmDel().ptr() );
      } );
      startup.op( "handleInitialized", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) { s.handleInitialized(); } );
      startup.op( "handleConfigMounted", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) {
         if ( s.fruConfigDir() ) s.handleConfigMounted();
      } );
      startup.op( "handleConfigReady", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) { s.handleConfigReady(); } );
      startup.op( "createXcvrLaneConfigs",
                  []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) { s.createXcvrLaneConfigs(); } );
      startup.op( "fruConfigDirIs", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & a ) {
         s.fruConfigDirIs( a.size() ? a.ptr< HXLM::XcvrFruIntfConfigDir const >( 0 )
                                    : Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >() );
      } );
      startup.op( "fruConfigDirDel", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) { s.fruConfigDirDel(); } );
      startup.op( "laneMgrSm", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) {
         return asValue( s.laneMgrSm().ptr() );
      } );
      intf.op( "handleEnabledStateLocal", []( EthIntfSm & e, Vyr::Args const & ) { e.handleEnabledStateLocal(); } );
      intf.op( "handleInitialized", []( EthIntfSm & e, Vyr::Args const & ) { e.handleInitialized(); } );
      intf.op( "handleDel", []( EthIntfSm & e, Vyr::Args const & ) { e.handleDel(); } );
      intf.op( "handleRawPhyLinkStatus", []( EthIntfSm & e, Vyr::Args const & ) { e.handleRawPhyLinkStatus(); } );
      intf.op( "handlePhyLinkModeCapabilities",
               []( EthIntfSm & e, Vyr::Args const & ) { e.handlePhyLinkModeCapabilities(); } );
      intf.op( "handleXcvrPresence", []( EthIntfSm & e, Vyr::Args const & ) { e.handleXcvrPresence(); } );
      intf.op( "handleLinkModeStatus", []( EthIntfSm & e, Vyr::Args const & ) { e.handleLinkModeStatus(); } );
      intf.op( "reportTxFault", []( EthIntfSm & e, Vyr::Args const & ) { e.reportTxFault(); } );
      intf.op( "reportLocalFault", []( EthIntfSm & e, Vyr::Args const & ) { e.reportLocalFault(); } );
      intf.op( "mode", []( EthIntfSm & e, Vyr::Args const & ) { return std::string( toString( e.mode() ) ); } );
      core.op( "doReconfigureInterfaces",
               []( XcvrLaneMgrSm & m, Vyr::Args const & ) { m.doReconfigureInterfaces(); } );
      core.op( "doMaybeReconfigureInterface", []( XcvrLaneMgrSm & m, Vyr::Args const & a ) {
         m.doMaybeReconfigureInterface( Quilo::IntfId( a.str( 0 ) ) );
      } );
      slot.op( "handlePresence", []( XcvrStatusSm & s, Vyr::Args const & ) { s.handlePresence(); } );
   }
} registration;

} // namespace

} // namespace Vantrel
