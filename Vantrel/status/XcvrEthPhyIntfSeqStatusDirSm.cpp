#include "Vantrel/status/XcvrEthPhyIntfSeqStatusDirSm.h"

#include <vector>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "XcvrSequenceStatusSm" );
std::string lastMountPath;  // the path mounted last

} // namespace

std::optional< std::string > xcvrEthPhyIntfSeqStatusMountPathFor( std::string const & slice ) {
   if ( slice.empty() || slice.find( '/' ) != std::string::npos || slice.find( ".." ) != std::string::npos ) {
      return std::nullopt;
   }
   return "interface/sorvan/eth/seq/slice/" + slice;
}

std::string const & xcvrEthPhyIntfSeqStatusMountPath() { return lastMountPath; }

// ---------------------------------------------------------------- directory machine
class XcvrEthPhyIntfSeqStatusDirSm::VyrXcvrEthPhyIntfSeqStatusCbDir
      : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusDirSm, XcvrEthPhyIntfSeqStatusCbDir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::xcvrEthPhyIntfSeqStatusCb ) owner()->handleXcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( key ) );
   }
};

class XcvrEthPhyIntfSeqStatusDirSm::VyrEthIntfSeqStatusMountPoint
      : public Vantrel::AgentReactor< XcvrEthPhyIntfSeqStatusDirSm, Vyr::Dir > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleEthPhyIntfSeqStatusDir( key );
   }
};

XcvrEthPhyIntfSeqStatusDirSm::XcvrEthPhyIntfSeqStatusDirSm( Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
                                                            Vyr::Ptr< Vyr::Dir const > mountPoint )
      : registry_( std::move( registry ) ), mountPoint_( std::move( mountPoint ) ) {
   if ( registry_ ) {
      vyrXcvrEthPhyIntfSeqStatusCbDir_ = std::make_unique< VyrXcvrEthPhyIntfSeqStatusCbDir >( registry_, this );
   }
   if ( mountPoint_ ) {
      vyrEthIntfSeqStatusMountPoint_ = std::make_unique< VyrEthIntfSeqStatusMountPoint >( mountPoint_, this );
   }
   initialized_ = true;
   handleEthPhyIntfSeqStatusDir();
}

XcvrEthPhyIntfSeqStatusDirSm::~XcvrEthPhyIntfSeqStatusDirSm() {
   vyrDoZombieReactors( true );
   xcvrEthPhyIntfSeqStatusPhyAgentSmDelAll();
}

void XcvrEthPhyIntfSeqStatusDirSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrEthPhyIntfSeqStatusCbDir_ ) vyrXcvrEthPhyIntfSeqStatusCbDir_->hasNotificationActiveIs( on );
   if ( vyrEthIntfSeqStatusMountPoint_ ) vyrEthIntfSeqStatusMountPoint_->hasNotificationActiveIs( on );
   for ( auto & [ n, sm ] : phyAgents_ ) sm->hasNotificationActiveIs( on );
}

void XcvrEthPhyIntfSeqStatusDirSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrXcvrEthPhyIntfSeqStatusCbDir_ ) vyrXcvrEthPhyIntfSeqStatusCbDir_->isZombieIs( zombie );
   if ( vyrEthIntfSeqStatusMountPoint_ ) vyrEthIntfSeqStatusMountPoint_->isZombieIs( zombie );
}

void XcvrEthPhyIntfSeqStatusDirSm::handleEthPhyIntfSeqStatusDir() {
   VTRACE( tr, 5, "void Moduvar::XcvrEthPhyIntfSeqStatusDirSm::handleEthPhyIntfSeqStatusDir()" );
   if ( !initialized_ ) return;
   if ( !mountPoint_ ) {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusDir mounted dir is not available " );
      return;
   }
   std::vector< std::string > names;
   for ( auto const & [ n, e ] : mountPoint_->entities() ) names.push_back( n );
   for ( auto const & n : names ) handleEthPhyIntfSeqStatusDir( n );
}

void XcvrEthPhyIntfSeqStatusDirSm::handleEthPhyIntfSeqStatusDir( std::string const & name ) {
   if ( !initialized_ ) return;
   auto const entry = mountPoint_ ? Vyr::ptrCast< Interface::EthPhyIntfSeqStatusDirEntry const >(
                                       mountPoint_->entityPtr( name ) )
                                  : Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const >();
   if ( entry ) {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusDir {} added ", name );
      xcvrEthPhyIntfSeqStatusPhyAgentSmIs( name, registry_, entry );
   } else {
      VTRACE( tr, 4, "handleEthPhyIntfSeqStatusDir {} deleted or not ready ", name );
      xcvrEthPhyIntfSeqStatusPhyAgentSmDel( name );
   }
}

void XcvrEthPhyIntfSeqStatusDirSm::handleXcvrEthPhyIntfSeqStatusCb() {
   if ( !initialized_ || !registry_ ) return;
   std::vector< Quilo::IntfId > ids;
   for ( auto const & [ id, cb ] : registry_->xcvrEthPhyIntfSeqStatusCbMap() ) ids.push_back( id );
   for ( auto const & id : ids ) handleXcvrEthPhyIntfSeqStatusCb( id );
}

void XcvrEthPhyIntfSeqStatusDirSm::handleXcvrEthPhyIntfSeqStatusCb( Quilo::IntfId const & intf ) {
   if ( !initialized_ ) return;
   VTRACE( tr, 5, "handleXcvrEthPhyIntfSeqStatusCb {}", intf.toString() );
   if ( !mountPoint_ ) return;
   // Names first: a machine's handler may change the directory.
   std::vector< std::string > names;
   for ( auto const & [ n, e ] : mountPoint_->entities() ) names.push_back( n );
   for ( auto const & n : names ) {
      auto const sm = xcvrEthPhyIntfSeqStatusPhyAgentSm( n );
      if ( sm && sm->isIntf( intf ) ) sm->handleEthPhyIntfSeqStatusPhyAgent( intf );
   }
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm >
XcvrEthPhyIntfSeqStatusDirSm::xcvrEthPhyIntfSeqStatusPhyAgentSm( std::string const & name ) const {
   auto it = phyAgents_.find( name );
   return it == phyAgents_.end() ? Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm >() : it->second;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm > XcvrEthPhyIntfSeqStatusDirSm::xcvrEthPhyIntfSeqStatusPhyAgentSmIs(
   std::string const & name, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & registry,
   Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry const > const & entry ) {
   if ( auto const sm = xcvrEthPhyIntfSeqStatusPhyAgentSm( name ) ) {
      if ( sm->xcvrEthPhyIntfSeqStatusCbDir() == registry && sm->epssPhyAgentColl() == entry ) return sm;
      xcvrEthPhyIntfSeqStatusPhyAgentSmDel( name );
   }
   // Made before it is held: its first scan makes relays, whose owners may
   // change the registry; the registry's changes reach it as soon as it is
   // held.
   auto sm = XcvrEthPhyIntfSeqStatusPhyAgentSm::XcvrEthPhyIntfSeqStatusPhyAgentSmIs( name, registry, entry );
   phyAgents_[ name ] = sm;
   return sm;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusPhyAgentSm >
XcvrEthPhyIntfSeqStatusDirSm::xcvrEthPhyIntfSeqStatusPhyAgentSmDel( std::string const & name ) {
   auto it = phyAgents_.find( name );
   if ( it == phyAgents_.end() ) return {};
   auto sm = std::move( it->second );
   phyAgents_.erase( it );
   sm->vyrDoZombieReactors( true );
   sm->hasNotificationActiveIs( false );
   return sm;
}

void XcvrEthPhyIntfSeqStatusDirSm::xcvrEthPhyIntfSeqStatusPhyAgentSmDelAll() {
   while ( !phyAgents_.empty() ) xcvrEthPhyIntfSeqStatusPhyAgentSmDel( phyAgents_.begin()->first );
}

// ---------------------------------------------------------------- mounter
namespace {
std::string mountPathOf( Hardware::Moduvar::AllConfigDir const * d ) {
   // The platform names the hardware configuration directory after its slice.
   auto const p = xcvrEthPhyIntfSeqStatusMountPathFor( d ? d->name() : std::string() );
   return p.value_or( std::string() );
}
} // namespace

XcvrEthPhyIntfSeqStatusDirMounter::XcvrEthPhyIntfSeqStatusDirMounter(
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > moduvarConfigDir, Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry,
   Vyr::Ptr< Lodestore::EntityManager > entityManager )
      : Lodestore::DirMounter( mountPathOf( moduvarConfigDir.ptr() ), std::string(), "Vyr::Dir", "ri",
                               std::move( entityManager ), Vyr::activityManager().clock ),
        moduvarConfigDir_( std::move( moduvarConfigDir ) ),
        registry_( std::move( registry ) ) {
   handleInitialized();
}

XcvrEthPhyIntfSeqStatusDirMounter::~XcvrEthPhyIntfSeqStatusDirMounter() {
   stop();
   xcvrEthPhyIntfSeqStatusDirSmDel();
}

void XcvrEthPhyIntfSeqStatusDirMounter::hasNotificationActiveIs( bool on ) {
   Lodestore::DirMounter::hasNotificationActiveIs( on );
   if ( dirSm_ ) dirSm_->hasNotificationActiveIs( on );
}

void XcvrEthPhyIntfSeqStatusDirMounter::handleInitialized() {
   VTRACE( tr, 5, "void Moduvar::XcvrEthPhyIntfSeqStatusDirMounter::handleInitialized()" );
   if ( initialized_ ) {
      VTRACE( tr, 4, "void Moduvar::XcvrEthPhyIntfSeqStatusDirMounter::handleInitialized() already initialized - "
                     "ignoring." );
      return;
   }
   initialized_ = true;
   notify( "initialized" );
   // The path is built from the platform's slice name: one that would lead
   // it out of the slice's place ("/", "..") is refused, and nothing is
   // mounted.
   if ( mountPath().empty() ) {
      VTRACE( tr, 0, "handleInitialized: slice name \"{}\" refused for the sequence-status mount path; nothing "
                     "mounted",
              moduvarConfigDir_ ? moduvarConfigDir_->name() : std::string() );
      return;
   }
   lastMountPath = DirMounter::mountPath();
   start();
}

void XcvrEthPhyIntfSeqStatusDirMounter::doMountsComplete( Vyr::Ptr< Vyr::Entity const > const & entity ) {
   VTRACE( tr, 4, "void Moduvar::XcvrEthPhyIntfSeqStatusDirMounter::doMountsComplete()" );
   xcvrEthPhyIntfSeqStatusDirSmIs( registry_, Vyr::ptrCast< Vyr::Dir const >( entity ) );
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > XcvrEthPhyIntfSeqStatusDirMounter::xcvrEthPhyIntfSeqStatusDirSmIs(
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > const & registry, Vyr::Ptr< Vyr::Dir const > const & dir ) {
   if ( dirSm_ && dirSm_->xcvrEthPhyIntfSeqStatusCbDir() == registry && dirSm_->ethIntfSeqStatusMountPoint() == dir ) {
      return dirSm_;
   }
   xcvrEthPhyIntfSeqStatusDirSmDel();
   auto sm = Vyr::make< XcvrEthPhyIntfSeqStatusDirSm >( registry, dir );
   sm->hasNotificationActiveIs( true );
   dirSm_ = sm;
   notify( "xcvrEthPhyIntfSeqStatusDirSm" );
   return dirSm_;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirSm > XcvrEthPhyIntfSeqStatusDirMounter::xcvrEthPhyIntfSeqStatusDirSmDel() {
   if ( !dirSm_ ) return {};
   auto sm = std::move( dirSm_ );
   dirSm_ = nullptr;
   notify( "xcvrEthPhyIntfSeqStatusDirSm" );
   sm->vyrDoZombieReactors( true );
   sm->hasNotificationActiveIs( false );
   return sm;
}

Vyr::Ptr< XcvrEthPhyIntfSeqStatusDirMounter > xcvrEthPhyIntfSeqStatusDirMounterFactory(
   Vyr::Ptr< Hardware::Moduvar::AllConfigDir const > moduvarConfigDir,
   Vyr::Ptr< XcvrEthPhyIntfSeqStatusCbDir > registry, Vyr::Ptr< Lodestore::EntityManager > entityManager ) {
   auto m = Vyr::make< XcvrEthPhyIntfSeqStatusDirMounter >( std::move( moduvarConfigDir ), std::move( registry ),
                                                           std::move( entityManager ) );
   m->hasNotificationActiveIs( true );
   return m;
}

namespace {
struct Registration {
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusDirMounter > mounter{ "Moduvar::XcvrEthPhyIntfSeqStatusDirMounter" };
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusDirSm > dirSm{ "Moduvar::XcvrEthPhyIntfSeqStatusDirSm" };
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusPhyAgentSm > phyAgent{ "Moduvar::XcvrEthPhyIntfSeqStatusPhyAgentSm" };
   Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusSm > relay{ "Moduvar::XcvrEthPhyIntfSeqStatusSm" };
} registration;
} // namespace

} // namespace Moduvar
