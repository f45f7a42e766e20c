// The lane manager's start-up: the FRU configuration mounted and made
// ready, the lane configurations of the managed slots, then the core.
// (Part of Vantrel/XcvrLaneMgr: traces and assertions name that source.)
#include "Vantrel/lanemgr/XcvrLaneMgr.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vyr/Error.h"

#include <stdexcept>

namespace Vantrel {

#define LTRACE( lvl, ... ) VTRACE( laneMgrTrace(), lvl, __VA_ARGS__ )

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

} // namespace Vantrel
