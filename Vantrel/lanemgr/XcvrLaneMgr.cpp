// The lane manager: root entity, start-up machine, lane manager core and
// slot status reactor; the interface machine and lane status machines (lane
// writes, the enable rule, transmitter-fault and loss-of-signal reporting);
// and speed-group reconfiguration (the choice of an interface's speed
// configuration, the debounce of link-mode changes and the two-pass regroup:
// every deactivation before any activation, so freed lanes are free when the
// next owner takes them).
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

using Interface::PhySignalStatus;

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
      if ( attr == Attr::presence ) owner()->handlePresence();
   }
};

class XcvrStatusSm::VyrConfig : public AgentReactor< XcvrStatusSm, Xcvr::XcvrConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      // The interface names of a configuration that has them (mid-board and
      // CMIS slots).
      static_assert( Xcvr::MboConfig::Attr::intfName == Xcvr::CmisConfig::Attr::intfName );
      if ( attr == Xcvr::CmisConfig::Attr::intfName ) owner()->handlePresence();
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
      Vyr::keepsHeld< Vyr::sameOrRefuse >( *e, "ethIntfSm " + id.toString(), ethIntfConfig,
                                           ethIntfStatus, ethIntfXcvrStatus, fruIntfConfig,
                                           intfCapabilities );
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
      Vyr::keepsHeld< Vyr::sameOrRefuse >( *s, "xcvrStatusSm " + status->name(), status, config );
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
   watch( xcvrStatusDir_.ptr(), Vyr::Dir::Attr::entity, &XcvrLaneMgrSm::handleXcvrStatusEntry );
   // A slot is only taken up with its configuration, whichever comes last.
   watch( xcvrConfigDir_.ptr(), Xcvr::AllConfigDir::Attr::xcvrConfig,
          &XcvrLaneMgrSm::handleXcvrStatusEntry );
   watch( ethIntfConfigDir_.ptr(), Interface::EthPhyIntfConfigDir::Attr::entity,
          &XcvrLaneMgrSm::handleIntfConfigEntry );
   watch( ethIntfStatusDir_.ptr(), Interface::EthPhyIntfStatusDir::Attr::entity,
          &XcvrLaneMgrSm::handleIntfStatusEntry );
   watch( intfXcvrStatusDir_.ptr(), Interface::EthIntfXcvrStatusDirEntry::Attr::entity,
          &XcvrLaneMgrSm::handleIntfXcvrStatusEntry );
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
      if ( attr == Attr::ready ) owner()->handleConfigReady();
   }
};

class XcvrLaneMgrStartupSm::VyrXcvrStatusDir : public AgentReactor< XcvrLaneMgrStartupSm, Vyr::Dir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleXcvrStatusEntry( key );
   }
};

Vyr::Signature const & XcvrLaneMgrStartupArgs::signature() {
#define XLM_SIG_H( T, n ) Vyr::param< Vyr::Ptr< T > >( #n ),
#define XLM_SIG_S( n ) Vyr::param< std::string >( #n ),
   static Vyr::Signature const sig = { XCVR_LANE_MGR_STARTUP_ARGS( XLM_SIG_H, XLM_SIG_S ) };
#undef XLM_SIG_H
#undef XLM_SIG_S
   return sig;
}

XcvrLaneMgrStartupArgs XcvrLaneMgrStartupArgs::fromArgs( Vyr::Args const & a ) {
   Vyr::checkArguments( "xcvrLaneMgrStartupSmIs", signature(), a );
   XcvrLaneMgrStartupArgs r;
   std::size_t i = 0;
#define XLM_FROM_H( T, n ) r.n = a.ptr< T >( i++ );
#define XLM_FROM_S( n ) r.n = a.str( i++ );
   XCVR_LANE_MGR_STARTUP_ARGS( XLM_FROM_H, XLM_FROM_S )
#undef XLM_FROM_H
#undef XLM_FROM_S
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
// LaneStatusSm
// ======================================================================

class LaneStatusSm::VyrStatus : public AgentReactor< LaneStatusSm, Xcvr::XcvrLaneStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::flagData ) owner()->handleLaneStatus();
   }
};

class LaneStatusSm::VyrXcvrStatus : public AgentReactor< LaneStatusSm, Xcvr::XcvrNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::presence ) owner()->clearCountSinceInsertion();
   }
};

LaneStatusSm::LaneStatusSm( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                            Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                            Vyr::Ptr< Xcvr::LaneConfig > const & config,
                            Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus, bool used,
                            EthIntfSm * ethIntfSm, bool intfEnabled )
      : intfLane_( intfLane ), xcvrLane_( xcvrLane ), status_( status ), config_( config ),
        xcvrStatus_( xcvrStatus ), used_( used ), ethIntfSm_( ethIntfSm ),
        intfEnabled_( intfEnabled ) {
   if ( status_ ) statusReactor_ = std::make_unique< VyrStatus >( status_, this );
   if ( xcvrStatus_ ) {
      xcvrStatusReactor_ = std::make_unique< VyrXcvrStatus >(
         Vyr::Ptr< Xcvr::XcvrNewStatus const >( xcvrStatus_ ), this );
   }
   writeTxEnable();
   handleInitialized();
}

LaneStatusSm::~LaneStatusSm() {
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
}

std::string const & LaneStatusSm::intfName() const {
   static std::string const none;
   return ethIntfSm_ ? ethIntfSm_->intfId().toString() : none;
}

void LaneStatusSm::writeTxEnable() {
   if ( config_ ) config_->txEnableIs( used_ && intfEnabled_ );
}

void LaneStatusSm::intfEnabledIs( bool enabled ) {
   if ( enabled == intfEnabled_ ) return;
   intfEnabled_ = enabled;
   writeTxEnable();
}

void LaneStatusSm::ethIntfSmDel() {
   ethIntfSm_ = nullptr;
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
}

void LaneStatusSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::LaneStatusSm::handleInitialized() {} Lane: {} Used: {}", intfName(),
           intfLane_, used_ );
   VANTREL_ASSERT( ethIntfSm(), "lane status machine without its interface" );
   handleLaneStatus();
   initialized_ = true;
}

void LaneStatusSm::handleLaneStatus() {
   LTRACE( 5, "handleLaneStatus {} Lane: {}", intfName(), intfLane_ );
   if ( !ethIntfSm_ ) return;
   updateLaneEventStats();
   Xcvr::LaneFlags const flags = status_ ? status_->flagData() : Xcvr::LaneFlags{};
   ethIntfSm_->updateTxFault( flags.txFault && used_, intfLane_ );
   ethIntfSm_->updateLocalFault( flags.rxLos && used_, intfLane_ );
}

void LaneStatusSm::updateLaneEventStats() {
   LTRACE( 5, "updateLaneEventStats {} Lane: {}", intfName(), intfLane_ );
   if ( !status_ || !xcvrStatus_ ) return;
   Xcvr::LaneFlags const & flags = status_->flagData();
   Xcvr::LaneEventStats stats = xcvrStatus_->laneStats( xcvrLane_ ).value_or( Xcvr::LaneEventStats{} );
   Vyr::Seconds const now = Vyr::System::currentTime();
   if ( flags.rxLos != stats.rxLos ) {
      ++stats.rxLosEvents;
      stats.lastRxLosEvent = now;
      ++stats.rxLosEventsSinceInsertion;
   }
   stats.rxLos = flags.rxLos;
   if ( flags.txFault != stats.txFault ) {
      ++stats.txFaultEvents;
      stats.lastTxFaultEvent = now;
      ++stats.txFaultEventsSinceInsertion;
   }
   stats.txFault = flags.txFault;
   if ( Xcvr::isCmisType( xcvrStatus_->xcvrType() ) ) {
      for ( std::size_t k = 0; k < Xcvr::furtherLaneFlags; ++k ) {
         stats.conditionStat( k ).updateIs( Zumb::Event{ flags.furtherFlag( k ), now } );
      }
   }
   xcvrStatus_->laneStatsIs( xcvrLane_, stats );
}

void LaneStatusSm::clearCountSinceInsertion() {
   LTRACE( 5, "clearCountSinceInsertion {} Lane: {}", intfName(), intfLane_ );
   if ( !xcvrStatus_ ) return;
   Xcvr::LaneEventStats stats = xcvrStatus_->laneStats( xcvrLane_ ).value_or( Xcvr::LaneEventStats{} );
   stats.rxLosEventsSinceInsertion = 0;
   stats.txFaultEventsSinceInsertion = 0;
   if ( Xcvr::isCmisType( xcvrStatus_->xcvrType() ) ) {
      // Every condition counter starts again with the new module, the last
      // one included.
      for ( std::size_t k = 0; k < Xcvr::furtherLaneFlags; ++k ) stats.conditionStat( k ).count = 0;
   }
   xcvrStatus_->laneStatsIs( xcvrLane_, stats );
}

void LaneStatusSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( xcvrStatusReactor_ ) xcvrStatusReactor_->hasNotificationActiveIs( on );
}

// ======================================================================
// EthIntfSm
// ======================================================================

class EthIntfSm::VyrEthIntfConfig : public AgentReactor< EthIntfSm, Interface::EthPhyIntfConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::enabled ) owner()->handleEnabledStateLocal();
   }
};

class EthIntfSm::VyrEthIntfStatus : public AgentReactor< EthIntfSm, Interface::EthPhyIntfStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::linkMode ) owner()->handleLinkModeStatus();
      else if ( attr == Attr::rawPhyLinkStatus ) owner()->handleRawPhyLinkStatus();
      else if ( attr == Attr::phyLinkModeCapabilities ) owner()->handlePhyLinkModeCapabilities();
      else if ( attr == Attr::phySignalStatus ) owner()->handleEnabledStateLocal();
   }
};

class EthIntfSm::VyrEthIntfXcvrStatus : public AgentReactor< EthIntfSm, Interface::EthIntfXcvrStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::xcvrPresence ) owner()->handleXcvrPresence();
   }
};

EthIntfSm::EthIntfSm(
   Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > const & ethIntfXcvrStatus,
   Vyr::Ptr< HXLM::XcvrFruIntfConfig const > const & fruIntfConfig,
   Vyr::Ptr< Vyr::Dir > const & xcvrStatusDir, Vyr::Ptr< Xcvr::AllConfigDir const > const & xcvrConfigDir,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir, XcvrLaneMgrSm * xcvrLaneMgrSm,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & intfCapabilities,
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCbDir > const & xcvrEthPhyIntfSeqStatusCbDir,
   Vyr::Ptr< ::XcvrAgentRelluReloadStatus const > const & xcvrAgentRelluReloadStatus )
      : ethIntfConfig_( ethIntfConfig ), ethIntfStatus_( ethIntfStatus ),
        ethIntfXcvrStatus_( ethIntfXcvrStatus ), fruIntfConfig_( fruIntfConfig ),
        xcvrStatusDir_( xcvrStatusDir ), xcvrConfigDir_( xcvrConfigDir ),
        xcvrLaneConfigDir_( xcvrLaneConfigDir ), xcvrLaneMgrSm_( xcvrLaneMgrSm ),
        intfCapabilities_( intfCapabilities ),
        intfId_( ethIntfConfig ? ethIntfConfig->intfId() : Quilo::IntfId() ),
        xcvrEthPhyIntfSeqStatusCbDir_( xcvrEthPhyIntfSeqStatusCbDir ),
        xcvrAgentRelluReloadStatus_( xcvrAgentRelluReloadStatus ) {
   if ( ethIntfConfig_ ) configReactor_ = std::make_unique< VyrEthIntfConfig >( ethIntfConfig_, this );
   if ( ethIntfStatus_ ) statusReactor_ = std::make_unique< VyrEthIntfStatus >( ethIntfStatus_, this );
   if ( ethIntfXcvrStatus_ ) {
      xcvrStatusReactor_ = std::make_unique< VyrEthIntfXcvrStatus >(
         Vyr::Ptr< Interface::EthIntfXcvrStatus const >( ethIntfXcvrStatus_ ), this );
   }
   handleInitialized();
}

EthIntfSm::~EthIntfSm() {
   handleDel();
   configReactor_.reset();
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
   laneStatusSmDelAll();
}

Vyr::Ptr< LaneStatusSm > EthIntfSm::laneStatusSm( Xcvr::LaneId intfLane ) const {
   auto it = laneStatusSm_.find( intfLane );
   return it == laneStatusSm_.end() ? Vyr::Ptr< LaneStatusSm >() : it->second;
}

void EthIntfSm::ethIntfStatusIs( Vyr::Ptr< Interface::EthPhyIntfStatus const > const & status ) {
   if ( status == ethIntfStatus_ ) return;
   LTRACE( 5, "ethIntfStatusIs {} {}", intfId_.toString(), status ? "appeared" : "gone" );
   ethIntfStatus_ = status;
   statusReactor_ = status ? std::make_unique< VyrEthIntfStatus >( status, this ) : nullptr;
   if ( !managing_ ) return;
   // The link mode may now ask for another grouping; the enables depend on
   // the PHY signal status that just became known (or unknown).
   handleLinkModeStatus();
   handleEnabledStateLocal();
}

void EthIntfSm::ethIntfXcvrStatusIs( Vyr::Ptr< Interface::EthIntfXcvrStatus > const & status ) {
   if ( status == ethIntfXcvrStatus_ ) return;
   LTRACE( 5, "ethIntfXcvrStatusIs {} {}", intfId_.toString(), status ? "appeared" : "gone" );
   ethIntfXcvrStatus_ = status;
   xcvrStatusReactor_ = status ? std::make_unique< VyrEthIntfXcvrStatus >(
                                    Vyr::Ptr< Interface::EthIntfXcvrStatus const >( status ), this )
                               : nullptr;
   if ( status ) handleXcvrPresence();
}

void EthIntfSm::xcvrLaneMgrSmDel() {
   xcvrLaneMgrSm_ = nullptr;
   configReactor_.reset();
   statusReactor_.reset();
   xcvrStatusReactor_.reset();
   laneStatusSmDelAll();
}

void EthIntfSm::modeIs( SmMode mode ) {
   if ( mode == mode_ ) return;
   mode_ = mode;
   handleMode();
}

void EthIntfSm::handleMode() {
   LTRACE( 5, "handleMode {} mode {}", intfId_.toString(), toString( mode_ ) );
   switch ( mode_ ) {
    case SmMode::smModeNone:
      VANTREL_ASSERT( initialized() == false, "mode none after initialisation" );
      VANTREL_ASSERT( managing() == false, "mode none while managing" );
      break;
    case SmMode::smModeInactive:
      doStopManaging();
      VANTREL_ASSERT( managing() == false, "inactive while managing" );
      break;
    case SmMode::smModeActive:
      doStartManaging();
      if ( !managing_ ) {
         // Only a grouping that cannot be run gets here (refused and
         // traced in doStartManaging): the interface stays inactive.
         mode_ = SmMode::smModeInactive;
      }
      break;
   }
}

void EthIntfSm::doStartManaging() {
   LTRACE( 5, "doStartManaging {}", intfId_.toString() );
   VANTREL_ASSERT( laneStatusSms() == 0, "lane machines left from an earlier activation" );
   VANTREL_ASSERT( currentConfigId() == HXLM::FruSpeedConfigId::null(), "activated twice" );
   VANTREL_ASSERT( !localFaultSummary(), "local fault summary left from an earlier activation" );
   VANTREL_ASSERT( !txFaultSummary(), "tx fault summary left from an earlier activation" );
   auto config = getTargetConfig();
   if ( !config ) {
      LTRACE( 0, "doStartManaging {} refused: no speed configuration to activate", intfId_.toString() );
      return;
   }
   // One bit per interface lane, indexed by the lane itself.
   std::uint32_t size = 0;
   if ( !config->laneConfigMap().empty() ) size = config->laneConfigMap().rbegin()->first + 1u;
   localFaultSummaryIs( 0, size, Zumb::HBitmap::BitState::bitSet );
   txFaultSummaryIs( 0, size, Zumb::HBitmap::BitState::bitSet );
   for ( auto const & [ intfLane, lc ] : config->laneConfigMap() ) {
      LTRACE( 6, "doStartManaging slotLane {}", lc->xcvrLane() );
      auto xcvrStatus = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >(
                                            xcvrStatusDir_->entityPtr( lc->xcvrSlot() ) )
                                       : Vyr::Ptr< Xcvr::XcvrNewStatus >();
      auto xcvrLaneConfig = xcvrLaneConfigDir_ ? xcvrLaneConfigDir_->xcvrLaneConfig( lc->xcvrSlot() )
                                               : Vyr::Ptr< Xcvr::XcvrLaneConfig >();
      auto laneStatus = xcvrStatus ? xcvrStatus->laneStatus( std::to_string( lc->xcvrLane() ) )
                                   : Vyr::Ptr< Xcvr::XcvrLaneStatus >();
      auto laneConfig = xcvrLaneConfig ? xcvrLaneConfig->laneConfig( lc->xcvrLane() )
                                       : Vyr::Ptr< Xcvr::LaneConfig >();
      if ( !xcvrStatus || !laneStatus || !laneConfig ) {
         // The FRU configuration names a lane that the slot does not have
         // (yet): the lane is left out, and its fault bits stay clear.
         LTRACE( 0, "doStartManaging {} lane {} skipped: slot {} lane {} has no {}", intfId_.toString(),
                 intfLane, lc->xcvrSlot(), lc->xcvrLane(),
                 !xcvrStatus ? "transceiver status" : !laneStatus ? "lane status" : "lane configuration" );
         continue;
      }
      auto xc = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( xcvrStatus->name() ) : std::nullopt;
      populateLaneConfigLinkModeData( *laneConfig );
      bool enabled = false;
      if ( xc && *xc ) {
         enabled = getIntfEnabled( ( *xc )->extPhyPresent() );
      } else {
         LTRACE( 5, "doStartManaging {} xcvrConfig: NULL", intfId_.toString() );
      }
      laneStatusSmIs( intfLane, lc->xcvrLane(), laneStatus, laneConfig, xcvrStatus, lc->used(), enabled );
   }
   for ( std::uint32_t bit = 0; bit < size; ++bit ) {
      if ( laneStatusSm( static_cast< Xcvr::LaneId >( bit ) ) ) continue;
      txFaultSummary_->clearBit( bit );
      localFaultSummary_->clearBit( bit );
   }
   currentConfigId_ = config->id();
   managing_ = true;
   reportTxFault();
   reportLocalFault();
   handleEnabledStateLocal();
}

void EthIntfSm::doStopManaging() {
   LTRACE( 5, "doStopManaging {}", intfId_.toString() );
   laneStatusSmDelAll();
   txFaultSummaryDel();
   localFaultSummaryDel();
   currentConfigId_ = HXLM::FruSpeedConfigId::null();
   managing_ = false;
}

void EthIntfSm::populateLaneConfigLinkModeData( Xcvr::LaneConfig & laneConfig ) const {
   laneConfig.linkModeIs( ethIntfStatus_ ? ethIntfStatus_->linkMode() : 0 );
   laneConfig.startLaneIs( primaryLane_ );
   LTRACE( 6, "{} populateLaneConfigLinkModeData set laneConfig {} => linkMode: {}, startLane: {}",
           intfId_.toString(), laneConfig.name(), laneConfig.linkMode(), laneConfig.startLane() );
}

void EthIntfSm::findPrimaryLane() {
   LTRACE( 5, "findPrimaryLane {}", intfId_.toString() );
   // The lane manager creates a machine only for a grouping with lane 0 of
   // speed configuration 0.
   auto first = fruIntfConfig_ ? fruIntfConfig_->speedConfig( HXLM::FruSpeedConfigId( 0 ) )
                               : Vyr::Ptr< HXLM::XcvrFruSpeedConfig >();
   auto firstLane = first ? first->laneConfig( 0 ) : Vyr::Ptr< HXLM::XcvrFruLaneConfig >();
   if ( !firstLane ) return;
   primaryLane_ = firstLane->xcvrLane();
   primarySlotStatus_ = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::XcvrNewStatus >(
                                            xcvrStatusDir_->entityPtr( firstLane->xcvrSlot() ) )
                                       : Vyr::Ptr< Xcvr::XcvrNewStatus >();
   LTRACE( 6, "findPrimaryLane {} slot: {} lane: {}", intfId_.toString(), firstLane->xcvrSlot(),
           primaryLane_ );
}

void EthIntfSm::registerPhySeqStatusCb() {
   auto const & dir = xcvrEthPhyIntfSeqStatusCbDir_;
   if ( !dir ) return;
   auto const laneMgr = Moduvar::MultiLaneXcvrType::laneMgr;
   auto old = dir->xcvrEthPhyIntfSeqStatusCb( intfId_ );
   if ( !old ) {
      dir->xcvrEthPhyIntfSeqStatusCbIs( intfId_, laneMgr, this );
      return;
   }
   if ( old->xcvrType() == laneMgr && old->parentReactor() == this ) return;
   // Take the registration over. An earlier registrant other than an
   // interface machine (a QSFP controller in an adapter) stays reachable as
   // the adapter; an interface machine that is going away is no adapter.
   Vyr::PtrInterface * adapter =
      old->xcvrType() == laneMgr ? old->adapterReactor() : old->parentReactor();
   auto const & oldCopy = old->ethPhyIntfSeqStatusCopy();
   std::optional< PhySignalStatus > signal;
   if ( oldCopy ) signal = oldCopy->extPhySignalStatus();
   dir->xcvrEthPhyIntfSeqStatusCbDel( intfId_ );
   auto cb = dir->xcvrEthPhyIntfSeqStatusCbIs( intfId_, laneMgr, this );
   cb->adapterReactorIs( adapter );
   if ( signal ) cb->ethPhyIntfSeqStatusCopyIs( intfId_ )->extPhySignalStatusIs( *signal );
}

void EthIntfSm::handleInitialized() {
   LTRACE( 5, "void Vantrel::EthIntfSm::handleInitialized() {}", intfId_.toString() );
   VANTREL_ASSERT( mode() == SmMode::smModeNone, "initialised twice" );
   findPrimaryLane();
   handleMode();
   registerPhySeqStatusCb();
   initialized_ = true;
}

bool EthIntfSm::getIntfEnabled( bool extPhyPresent ) const {
   auto extSignal = PhySignalStatus::phySignalNotReady;
   if ( extPhyPresent && xcvrEthPhyIntfSeqStatusCbDir_ ) {
      auto cb = xcvrEthPhyIntfSeqStatusCbDir_->xcvrEthPhyIntfSeqStatusCb( intfId_ );
      if ( cb && cb->ethPhyIntfSeqStatusCopy() ) {
         extSignal = cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus();
         LTRACE( 5, "getIntfEnabled {} extPhyPresent: true extPhySignalStatus: {}", intfId_.toString(),
                 toString( extSignal ) );
      }
   }
   // During a hitless reload the PHY agents may not have republished yet:
   // unknown counts as ready then, so running lanes are not switched off.
   bool const lenient = xcvrAgentRelluReloadStatus_ && xcvrAgentRelluReloadStatus_->relluReloadUnderway();
   auto const phy = ethIntfStatus_ ? ethIntfStatus_->phySignalStatus()
                                   : PhySignalStatus::phySignalStatusUnknown;
   auto ready = [ lenient ]( PhySignalStatus s ) {
      return lenient ? s != PhySignalStatus::phySignalNotReady : s == PhySignalStatus::phySignalReady;
   };
   bool const enabled = ethIntfConfig_ && ethIntfConfig_->enabled();
   bool const result = enabled && ready( phy ) && ( !extPhyPresent || ready( extSignal ) );
   LTRACE( 0,
           "EthIntfSm {} -> treatUnknownAsReady: {}, phySignalStatus: {}, extPhyPresent: {}, "
           "extPhySignalStatus: {}, enabled: {} , final intfEnabled result: {}",
           intfId_.toString(), lenient, toString( phy ), extPhyPresent, toString( extSignal ), enabled,
           result );
   return result;
}

bool EthIntfSm::laneEnabled( Xcvr::XcvrNewStatus const & slotStatus ) const {
   auto cmis = dynamic_cast< Xcvr::CmisStatus const * >( &slotStatus );
   if ( cmis && cmis->cmisMediaType() == Xcvr::mediaTypePols ) {
      // A line-system module carries no client signal: only the
      // administrative state counts.
      return ethIntfConfig_ && ethIntfConfig_->enabled();
   }
   auto xc = xcvrConfigDir_ ? xcvrConfigDir_->xcvrConfig( slotStatus.name() ) : std::nullopt;
   if ( !xc || !*xc ) {
      // Without the slot's configuration the external-PHY arrangement is
      // unknown: the lane's transmitter stays off.
      LTRACE( 5, "handleEnabledStateLocal {} xcvrConfig: NULL", intfId_.toString() );
      VTRACE( laneMgrFlitlog(), 5, "handleEnabledStateLocal {} xcvrConfig: NULL", intfId_.toString() );
      return false;
   }
   return getIntfEnabled( ( *xc )->extPhyPresent() );
}

void EthIntfSm::handleEnabledStateLocal() {
   LTRACE( 5, "handleEnabledStateLocal {} enabled: {} phySignalStatus: {}", intfId_.toString(),
           ethIntfConfig_ && ethIntfConfig_->enabled(),
           ethIntfStatus_ ? toString( ethIntfStatus_->phySignalStatus() ) : std::string_view( "none" ) );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
      if ( !sm->xcvrStatus() ) continue;
      sm->intfEnabledIs( laneEnabled( *sm->xcvrStatus() ) );
   }
}

void EthIntfSm::handleRawPhyLinkStatus() {
   LTRACE( 5, "handleRawPhyLinkStatus {} status: {}", intfId_.toString(),
           ethIntfStatus_ ? toString( ethIntfStatus_->rawPhyLinkStatus() ) : std::string_view( "none" ) );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
      if ( sm->used() && sm->config() ) sm->config()->signalChangeInc();
   }
}

void EthIntfSm::handlePhyLinkModeCapabilities() {
   LTRACE( 5, "handlePhyLinkModeCapabilities {}", intfId_.toString() );
   doUpdateEthPhyIntfCapabilities( primarySlotStatus_, intfId_, ethIntfXcvrStatus_, primaryLane_,
                                   xcvrLaneMgrSm_ ? xcvrLaneMgrSm_->capabilitiesDir()
                                                  : Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir >(),
                                   intfCapabilities_ );
}

void EthIntfSm::handleXcvrPresence() {
   LTRACE( 5, "handleXcvrPresence {} presence: {}", intfId_.toString(),
           ethIntfXcvrStatus_ ? toString( ethIntfXcvrStatus_->xcvrPresence() ) : std::string_view( "none" ) );
   reportLocalFault();
   reportTxFault();
}

void EthIntfSm::handleDel() {
   LTRACE( 5, "void Vantrel::EthIntfSm::handleDel() {}", intfId_.toString() );
   // Only our own registration is withdrawn: a successor may already own it.
   auto const & dir = xcvrEthPhyIntfSeqStatusCbDir_;
   auto cb = dir ? dir->xcvrEthPhyIntfSeqStatusCb( intfId_ ) : nullptr;
   if ( cb && cb->parentReactor() == this ) Moduvar::doCleanupXcvrEpssCb( dir, intfId_ );
}

Vyr::Ptr< HXLM::XcvrFruSpeedConfig > EthIntfSm::getCurrentConfig() const {
   LTRACE( 5, "getCurrentConfig {}", intfId_.toString() );
   if ( currentConfigId_.isNull() || !fruIntfConfig_ ) return {};
   return fruIntfConfig_->speedConfig( currentConfigId_ );
}

Vyr::Ptr< LaneStatusSm > EthIntfSm::laneStatusSmIs( Xcvr::LaneId intfLane, Xcvr::LaneId xcvrLane,
                                                    Vyr::Ptr< Xcvr::XcvrLaneStatus const > const & status,
                                                    Vyr::Ptr< Xcvr::LaneConfig > const & config,
                                                    Vyr::Ptr< Xcvr::XcvrNewStatus > const & xcvrStatus,
                                                    bool used, bool intfEnabled ) {
   if ( auto sm = laneStatusSm( intfLane ) ) {
      Vyr::keepsHeld< Vyr::sameOrRefuse >(
         *sm, "laneStatusSm " + std::to_string( intfLane ) + " of " + intfId_.toString(), xcvrLane,
         status, config, xcvrStatus, used, intfEnabled );
      return sm;
   }
   auto sm = Vyr::make< LaneStatusSm >( intfLane, xcvrLane, status, config, xcvrStatus, used, this,
                                        intfEnabled );
   laneStatusSm_[ intfLane ] = sm;
   sm->hasNotificationActiveIs( true );
   return sm;
}

void EthIntfSm::laneStatusSmDel( Xcvr::LaneId intfLane ) {
   auto it = laneStatusSm_.find( intfLane );
   if ( it == laneStatusSm_.end() ) return;
   auto sm = it->second;
   laneStatusSm_.erase( it );
   sm->hasNotificationActiveIs( false );
   sm->ethIntfSmDel();
}

void EthIntfSm::laneStatusSmDelAll() {
   while ( !laneStatusSm_.empty() ) laneStatusSmDel( laneStatusSm_.begin()->first );
}

void EthIntfSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( configReactor_ ) configReactor_->hasNotificationActiveIs( on );
   if ( statusReactor_ ) statusReactor_->hasNotificationActiveIs( on );
   if ( xcvrStatusReactor_ ) xcvrStatusReactor_->hasNotificationActiveIs( on );
   for ( auto const & [ lane, sm ] : laneStatusSm_ ) sm->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- faults

namespace {

Vyr::Ptr< Zumb::Bitmap > const & summaryIs( Vyr::Ptr< Zumb::Bitmap > & b, std::uint64_t id,
                                            std::uint32_t size, Zumb::HBitmap::BitState initial ) {
   if ( !b || b->id() != id || b->size() != size || b->initialState() != initial ) {
      b = Vyr::make< Zumb::Bitmap >( id, size, initial );
   }
   return b;
}

} // namespace

Vyr::Ptr< Zumb::Bitmap > const & EthIntfSm::txFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                             Zumb::HBitmap::BitState initial ) {
   return summaryIs( txFaultSummary_, id, size, initial );
}

Vyr::Ptr< Zumb::Bitmap > const & EthIntfSm::localFaultSummaryIs( std::uint64_t id, std::uint32_t size,
                                                                Zumb::HBitmap::BitState initial ) {
   return summaryIs( localFaultSummary_, id, size, initial );
}

void EthIntfSm::updateTxFault( bool fault, Xcvr::LaneId intfLane ) {
   LTRACE( 5, "updateTxFault {} Lane:{} Fault:{} init:{}", intfId_.toString(), intfLane, fault,
           initialized_ );
   VANTREL_ASSERT( txFaultSummary(), "lane update while not managing" );
   if ( fault ) txFaultSummary_->setBit( intfLane );
   else txFaultSummary_->clearBit( intfLane );
   reportTxFault();
}

void EthIntfSm::updateLocalFault( bool fault, Xcvr::LaneId intfLane ) {
   LTRACE( 5, "updateLocalFault {}:{} :{} init:{}", intfId_.toString(), intfLane, fault, initialized_ );
   VANTREL_ASSERT( localFaultSummary(), "lane update while not managing" );
   if ( fault ) localFaultSummary_->setBit( intfLane );
   else localFaultSummary_->clearBit( intfLane );
   reportLocalFault();
}

void EthIntfSm::reportTxFault() {
   LTRACE( 5, "reportTxFault {}", intfId_.toString() );
   auto const & xs = ethIntfXcvrStatus_;
   if ( !xs ) return;
   using S = Interface::TxFaultStatus;
   S next;
   std::string_view text, fast;
   if ( xs->xcvrPresence() == Interface::XcvrPresence::xcvrPresent ) {
      if ( !managing_ ) return;
      VANTREL_ASSERT( txFaultSummary(), "managing without a tx fault summary" );
      bool const fault = txFaultSummary_->numBitsInSetState() > 0;
      LTRACE( 6, "reportTxFault txFault: {}", fault );
      next = fault ? S::txFaultDetected : S::txFaultNotDetected;
      text = fault ? " tx fault detected" : " tx fault not detected";
      fast = fault ? "TXFAULT now true on " : "TXFAULT now false on ";
   } else {
      next = S::txFaultUnknown;
      text = " xcvr not present - tx fault unknown";
      fast = "TXFAULT now unknown on ";
   }
   if ( xs->txFaultStatus() == next ) return;
   LTRACE( 4, "{}{}", intfId_.toString(), text );
   VTRACE( laneMgrFlitlog(), 4, "{}{}", fast, intfId_.toString() );
   xs->txFaultStatusIs( next );
   xs->txFaultStatusChangeTimeIs( Vyr::System::currentTime() );
   xs->txFaultStatusChangesIs( xs->txFaultStatusChanges() + 1 );
}

void EthIntfSm::reportLocalFault() {
   LTRACE( 5, "reportLocalFault {}", intfId_.toString() );
   auto const & xs = ethIntfXcvrStatus_;
   if ( !xs ) return;
   using S = Interface::LocalFaultStatus;
   S next;
   std::string_view text, fast;
   if ( xs->xcvrPresence() == Interface::XcvrPresence::xcvrPresent ) {
      if ( !managing_ ) return;
      VANTREL_ASSERT( localFaultSummary(), "managing without a local fault summary" );
      bool const fault = localFaultSummary_->numBitsInSetState() > 0;
      next = fault ? S::localFaultDetected : S::localFaultNotDetected;
      text = fault ? " local fault detected" : " local fault not detected";
      fast = fault ? "RXLOS now true on " : "RXLOS now false on ";
   } else {
      next = S::localFaultUnknown;
      text = " xcvr not present - local fault unknown";
      fast = "RXLOS now unknown on ";
   }
   if ( xs->localFaultStatus() == next ) return;
   LTRACE( 4, "{}{}", intfId_.toString(), text );
   VTRACE( laneMgrFlitlog(), 4, "{}{}", fast, intfId_.toString() );
   xs->localFaultStatusIs( next );
   xs->localFaultStatusChangeTimeIs( Vyr::System::currentTime() );
   xs->localFaultStatusChangesIs( xs->localFaultStatusChanges() + 1 );
}


// ======================================================================
// Speed-group reconfiguration
// ======================================================================

std::optional< HXLM::PortSpeed > linkModeToSpeed( Interface::EthLinkMode linkMode ) {
   LTRACE( 5, "linkModeToSpeed linkMode: {}", linkMode );
   // Port speed by link mode, for link modes 1 to 26; 0xFF: no port speed.
   static constexpr std::uint8_t table[] = {
      0xFF,                    // 0 unknown
      0,  8,  2,  2,  2,  2,   // 1 - 6
      3,  3,  6,  7,  8,  9,   // 7 - 12
      12, 10, 13, 14, 15, 16,  // 13 - 18
      17, 19, 18, 20,          // 19 - 22
      2,  2,  2,  2,           // 23 - 26
   };
   if ( linkMode < std::size( table ) ) {
      if ( table[ linkMode ] == 0xFF ) return std::nullopt;
      return table[ linkMode ];
   }
   if ( linkMode <= 32 ) {
      LTRACE( 0, "linkModeToSpeed Received unexpected non-standard mode: {}", linkMode );
      return std::nullopt;
   }
   return 0;
}

// ======================================================================
// EthIntfSm: target configuration and link-mode changes
// ======================================================================

Vyr::Ptr< HXLM::XcvrFruSpeedConfig > EthIntfSm::getTargetConfig() const {
   auto const statusMode = ethIntfStatus_ ? ethIntfStatus_->linkMode() : Interface::EthLinkMode( 0 );
   auto const configMode = ethIntfConfig_ ? ethIntfConfig_->linkMode() : Interface::EthLinkMode( 0 );
   LTRACE( 5, "getTargetConfig {} ePIS linkMode {} ePIC linkMode {}", intfId_.toString(), statusMode,
           configMode );
   if ( !fruIntfConfig_ ) return {};
   auto const speed = linkModeToSpeed( statusMode != 0 ? statusMode : configMode );
   // A link mode without a port speed is served like a speed that no
   // grouping lists: by speed configuration 0.
   Vyr::Ptr< HXLM::XcvrFruSpeedConfig > result;
   if ( speed ) {
      for ( auto const & [ id, sc ] : fruIntfConfig_->speedConfigMap() ) {
         if ( sc->supportedSpeed( *speed ) ) result = sc;
      }
   }
   if ( !result ) result = fruIntfConfig_->speedConfig( HXLM::FruSpeedConfigId( 0 ) );
   return result;
}

void EthIntfSm::handleLinkModeStatus() {
   LTRACE( 5, "handleLinkModeStatus {}", intfId_.toString() );
   auto theConfig = getTargetConfig();
   if ( !theConfig ) {
      LTRACE( 0, "handleLinkModeStatus {}: no speed configuration", intfId_.toString() );
      return;
   }
   if ( currentConfigId_ == theConfig->id() || mode_ != SmMode::smModeActive ) {
      for ( auto const & [ lane, sm ] : laneStatusSm_ ) {
         if ( sm->config() ) populateLaneConfigLinkModeData( *sm->config() );
      }
      return;
   }
   if ( xcvrLaneMgrSm_ ) xcvrLaneMgrSm_->doMaybeReconfigureInterface( intfId_ );
}

// ======================================================================
// IntfReconfigHelper
// ======================================================================

Vyr::Ptr< LaneReconfigInfo > IntfReconfigHelper::reconfigInfo( Quilo::IntfId const & intfId ) const {
   auto it = reconfigInfo_.find( intfId );
   return it == reconfigInfo_.end() ? Vyr::Ptr< LaneReconfigInfo >() : it->second;
}

Vyr::Ptr< LaneReconfigInfo > IntfReconfigHelper::reconfigInfoIs( Quilo::IntfId const & intfId,
                                                                 HXLM::FruSpeedConfigId currentConfigId,
                                                                 HXLM::FruSpeedConfigId targetConfigId,
                                                                 bool currentActive ) {
   if ( auto r = reconfigInfo( intfId ) ) {
      Vyr::keepsHeld< Vyr::sameOrRefuse >( *r, "reconfigInfo " + intfId.toString(), currentConfigId,
                                           targetConfigId, currentActive );
      return r;
   }
   auto r = Vyr::make< LaneReconfigInfo >( intfId, currentConfigId, targetConfigId, currentActive );
   reconfigInfo_[ intfId ] = r;
   return r;
}

void IntfReconfigHelper::addReconfigInfo( Quilo::IntfId const & intfId ) {
   if ( reconfigInfo( intfId ) ) return;
   if ( collecting_.count( intfId ) ) {
      LTRACE( 0, "addReconfigInfo subordinate cycle through {} refused: the subordinate "
                 "configuration loops back to it", intfId.toString() );
      return;
   }
   auto eis = laneMgrSm_ ? laneMgrSm_->ethIntfSm( intfId ) : Vyr::Ptr< EthIntfSm >();
   if ( !eis ) {
      LTRACE( 0, "addReconfigInfo {} refused: not a managed interface", intfId.toString() );
      return;
   }
   auto target = eis->getTargetConfig();
   if ( !target ) {
      LTRACE( 0, "addReconfigInfo {} refused: no speed configuration", intfId.toString() );
      return;
   }
   bool const currentActive = eis->mode() == SmMode::smModeActive;
   auto current = eis->getCurrentConfig();
   collecting_.insert( intfId );
   if ( current ) {
      for ( auto const & [ sub, unused ] : current->subordinateIntfMap() ) addReconfigInfo( sub );
   }
   for ( auto const & [ sub, unused ] : target->subordinateIntfMap() ) addReconfigInfo( sub );
   collecting_.erase( intfId );
   reconfigInfoIs( intfId, current ? current->id() : HXLM::FruSpeedConfigId::null(), target->id(),
                   currentActive );
}

void IntfReconfigHelper::calcNewConfiguration() {
   collecting_.clear();
   for ( auto const & [ id, unused ] : ethIntf_ ) addReconfigInfo( id );
   auto const & configDir = laneMgrSm_ ? laneMgrSm_->fruIntfConfigDir()
                                       : Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >();
   VANTREL_ASSERT( configDir, "regrouping without a FRU configuration" );
   for ( auto const & [ id, info ] : reconfigInfo_ ) {
      auto intfConfig = configDir->xcvrFruIntfConfig( id );
      auto target = intfConfig ? intfConfig->speedConfig( info->targetConfigId() )
                               : Vyr::Ptr< HXLM::XcvrFruSpeedConfig >();
      if ( !target ) {
         LTRACE( 0, "Skipping subordinates due to invalid config {}", id.toString() );
         continue;
      }
      for ( auto const & [ sub, unused ] : target->subordinateIntfMap() ) {
         // Subordinates without a record were refused while collecting.
         if ( auto subInfo = reconfigInfo( sub ) ) subInfo->targetActiveIs( false );
      }
   }
}

// ======================================================================
// XcvrLaneMgrSm: debounce and the regroup pass
// ======================================================================

Vyr::Ptr< IntfReconfigHelper > const & XcvrLaneMgrSm::reconfigHelperIs( XcvrLaneMgrSm * owner ) {
   if ( !reconfigHelper_ || reconfigHelper_->laneMgrSm() != owner ) {
      reconfigHelper_ = Vyr::make< IntfReconfigHelper >( owner );
      reconfigHelper_->hasNotificationActiveIs( true );
   }
   return reconfigHelper_;
}

bool XcvrLaneMgrSm::reconfigTimerArmed() const {
   return reconfigTimer_ && reconfigTimer_->timeMin() != Vyr::never;
}

void XcvrLaneMgrSm::reconfigTimerIs( Vyr::Ptr< Vyr::Clock const > const & clock ) {
   if ( reconfigTimer_ && reconfigTimer_->notifier() == clock ) return;
   if ( reconfigTimer_ ) {
      reconfigTimer_->ownerIs( nullptr );
      reconfigTimer_.reset();
   }
   if ( !clock ) return;
   reconfigTimer_ = std::make_unique< Timer >( clock, this, &XcvrLaneMgrSm::handleReconfigTimer );
   // A newly attached timer runs once at once; nothing is pending yet.
   handleReconfigTimer();
}

Vyr::Ptr< Vyr::Clock const > XcvrLaneMgrSm::reconfigTimerDel() {
   if ( !reconfigTimer_ ) return {};
   auto clock = reconfigTimer_->notifier();
   reconfigTimer_->ownerIs( nullptr );
   reconfigTimer_.reset();
   return clock;
}

void XcvrLaneMgrSm::doMaybeReconfigureInterface( Quilo::IntfId const & intfId ) {
   LTRACE( 5, "doMaybeReconfigureInterface {}", intfId.toString() );
   if ( !reconfigHelper_ ) reconfigHelperIs( this );
   reconfigHelper_->ethIntfIs( intfId, true );
   // Without the activity manager's clock the loop's own time still serves.
   if ( !reconfigTimer_ ) {
      reconfigTimer_ = std::make_unique< Timer >( Vyr::Ptr< Vyr::Clock const >(), this,
                                                  &XcvrLaneMgrSm::handleReconfigTimer );
   }
   reconfigTimer_->timeMinIs( Vyr::System::currentTime() + reconfigDelay_ );
}

void XcvrLaneMgrSm::handleReconfigTimer() {
   LTRACE( 5, "handleReconfigTimer" );
   doReconfigureInterfaces();
}

void XcvrLaneMgrSm::doReconfigureInterfaces() {
   LTRACE( 5, "doReconfigureInterfaces" );
   if ( !reconfigHelper_ ) return;
   // Taken out before the pass: a request made while interfaces start or
   // stop belongs to the next pass, not to this one.
   auto helper = reconfigHelper_;
   reconfigHelper_ = nullptr;
   LTRACE( 6, "doReconfigureInterfaces Num ethIntfs: {}", helper->ethIntfMap().size() );
   helper->calcNewConfiguration();
   for ( auto const & [ id, info ] : helper->reconfigInfoMap() ) {
      auto eis = ethIntfSm( id );
      VANTREL_ASSERT( eis, "regroup record without its interface machine" );
      LTRACE( 6,
              "doReconfigureInterfaces  {} needsReconfig: {} mode: {} currentConfig: {} "
              "currentActive: {} targetConfig: {} targetActive: {}",
              id.toString(), info->needsReconfig(), toString( eis->mode() ),
              info->currentConfigId().toString(), info->currentActive(),
              info->targetConfigId().toString(), info->targetActive() );
      if ( info->needsReconfig() ) {
         eis->modeIs( SmMode::smModeInactive );
      } else {
         LTRACE( 6, "doReconfigureInterfaces {} does not require any changes in mode {}", id.toString(),
                 toString( eis->mode() ) );
      }
   }
   LTRACE( 6, "doReconfigureInterfaces Activating interfaces for new config " );
   for ( auto const & [ id, info ] : helper->reconfigInfoMap() ) {
      auto eis = ethIntfSm( id );
      VANTREL_ASSERT( eis, "regroup record without its interface machine" );
      if ( info->needsReconfig() ) {
         eis->modeIs( info->targetActive() ? SmMode::smModeActive : SmMode::smModeInactive );
      }
   }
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
      root.op( "xcvrLaneMgrStartupSmIs", XcvrLaneMgrStartupArgs::signature(),
               []( XcvrLaneMgr & m, Vyr::Args const & a ) {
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
      startup.op( "fruConfigDirIs",
                  { Vyr::optionalParam< Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const > >( "fruConfigDir" ) },
                  []( XcvrLaneMgrStartupSm & s, Vyr::Args const & a ) {
         s.fruConfigDirIs( a.size() ? a.ptr< HXLM::XcvrFruIntfConfigDir const >( 0 )
                                    : Vyr::Ptr< HXLM::XcvrFruIntfConfigDir const >() );
      } );
      startup.op( "fruConfigDirDel", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) { s.fruConfigDirDel(); } );
      startup.op( "laneMgrSm", []( XcvrLaneMgrStartupSm & s, Vyr::Args const & ) {
         return asValue( s.laneMgrSm().ptr() );
      } );
      intf.op( "handleEnabledStateLocal", []( EthIntfSm & e, Vyr::Args const & ) { e.handleEnabledStateLocal(); } );
      // Start-up initialises an interface machine once; a second time from
      // outside is refused.
      intf.op( "handleInitialized", []( EthIntfSm & e, Vyr::Args const & ) {
         if ( e.mode() != SmMode::smModeNone ) {
            throw Vyr::Args::ArgError( "handleInitialized: " + e.intfId().toString() + " is initialised already" );
         }
         e.handleInitialized();
      } );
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
      core.op( "doMaybeReconfigureInterface", { Vyr::param< std::string >( "intf" ) },
               []( XcvrLaneMgrSm & m, Vyr::Args const & a ) {
         m.doMaybeReconfigureInterface( Quilo::IntfId( a.str( 0 ) ) );
      } );
      slot.op( "handlePresence", []( XcvrStatusSm & s, Vyr::Args const & ) { s.handlePresence(); } );
   }
} registration;

} // namespace

} // namespace Vantrel
