// The lane manager: root entity, lane manager core and its speed-group
// regroup (the debounce of link-mode changes and the two-pass regroup: every
// deactivation before any activation, so freed lanes are free when the next
// owner takes them). Its other classes are in the XcvrLaneMgr.*.cpp files
// beside this one; all of them are the one source Vantrel/XcvrLaneMgr that
// traces and assertions name.
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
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
// XcvrLaneMgr
// ======================================================================

XcvrLaneMgr::XcvrLaneMgr( std::string const & name ) : Vyr::Entity( name ) {}

XcvrLaneMgr::~XcvrLaneMgr() { xcvrLaneMgrStartupSmDel(); }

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

// The reflected fields' visits of the classes declared in XcvrLaneMgr.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Vantrel {
VYR_FIELDS_VISIT( IntfReconfigHelper, INTF_RECONFIG_HELPER_FIELDS )
VYR_FIELDS_VISIT( XcvrLaneMgr, XCVR_LANE_MGR_FIELDS )
} // namespace Vantrel
