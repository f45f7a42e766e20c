#include "Vantrel/status/Rj45ConfigDirSm.h"

#include "Interface/IntfXcvrStatusDir.h"

#include <array>
#include <utility>

namespace Moduvar {

namespace {

Vyr::TraceHandle const tr( "RJ45ConfigDirSm" );
Vyr::TraceHandle const flitlog( "Flitlog" );

// The BASE-T media types of a copper port and the transceiver type each
// reports; anything else is the unknown media type.
constexpr std::array< std::string_view, 4 > baseTMediaTypes = { "1000BASE-T", "2.5GBASE-T", "5GBASE-T",
                                                                "10GBASE-T" };

} // namespace

std::optional< std::string > rj45XcvrTypeText( std::string const & mediaType ) {
   for ( auto const m : baseTMediaTypes ) {
      if ( m == mediaType ) return std::string( m );
   }
   return std::nullopt;
}

// ---------------------------------------------------------------- reactors
class Rj45ConfigDirSm::VyrEthIntfXcvrStatusDir
      : public Vantrel::AgentReactor< Rj45ConfigDirSm, Interface::EthIntfXcvrStatusDirEntry > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::entity ) owner()->handleEthIntfXcvrStatus( Quilo::IntfId( key ) );
   }
};

class Rj45ConfigDirSm::VyrRj45ConfigDir : public Vantrel::AgentReactor< Rj45ConfigDirSm, Xcvr::Rj45CellConfig > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( attr == Attr::xcvrConfig ) owner()->handleRj45Config( key );
   }
};

// One port's configuration: its media type publishes the port again, and so
// does starting to watch a configuration.
class Rj45ConfigDirSm::VyrRj45Config : public Vantrel::AgentReactor< Rj45ConfigDirSm, Xcvr::Rj45Config > {
 public:
   using AgentReactor::AgentReactor;
   void notifierIs( Vyr::Ptr< Xcvr::Rj45Config const > const & c ) {
      if ( c.ptr() == notifier() ) return;
      NotifieeConst::notifierIs( c.ptr() );
      handleLocalMediaType();
   }
   void handleLocalMediaType() {
      if ( isZombie() || !owner() || !notifier() ) return;
      VTRACE( tr, 1, "void Moduvar::Rj45ConfigDirSm::VyrRj45Config::handleLocalMediaType()" );
      owner()->updateStatuses( notifier()->name() );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::localMediaType ) handleLocalMediaType();
   }
};

// ---------------------------------------------------------------- lifetime
Rj45ConfigDirSm::Rj45ConfigDirSm( Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
                                  Vyr::Ptr< Xcvr::Rj45CellConfig const > rj45ConfigDir,
                                  Vyr::Ptr< Vyr::Dir > statusDir )
      : intfDir_( std::move( ethIntfXcvrStatusDir ) ),
        rj45ConfigDir_( std::move( rj45ConfigDir ) ),
        statusDir_( std::move( statusDir ) ) {
   if ( intfDir_ ) vyrEthIntfXcvrStatusDir_ = std::make_unique< VyrEthIntfXcvrStatusDir >( intfDir_, this );
   if ( rj45ConfigDir_ ) vyrRj45ConfigDir_ = std::make_unique< VyrRj45ConfigDir >( rj45ConfigDir_, this );
   handleInitialized();
}

Rj45ConfigDirSm::~Rj45ConfigDirSm() {
   vyrDoZombieReactors( true );
   rj45ConfigDelAll();
}

void Rj45ConfigDirSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrEthIntfXcvrStatusDir_ ) vyrEthIntfXcvrStatusDir_->hasNotificationActiveIs( on );
   if ( vyrRj45ConfigDir_ ) vyrRj45ConfigDir_->hasNotificationActiveIs( on );
   for ( auto & [ n, r ] : vyrRj45Config_ ) r->hasNotificationActiveIs( on );
}

void Rj45ConfigDirSm::vyrDoZombieReactors( bool zombie ) {
   zombie_ = zombie;
   if ( vyrEthIntfXcvrStatusDir_ ) vyrEthIntfXcvrStatusDir_->isZombieIs( zombie );
   if ( vyrRj45ConfigDir_ ) vyrRj45ConfigDir_->isZombieIs( zombie );
   for ( auto & [ n, r ] : vyrRj45Config_ ) r->isZombieIs( zombie );
}

// At start every port is published, then watched (the new watch publishes
// it once more).
void Rj45ConfigDirSm::handleInitialized() {
   VTRACE( tr, 1, "void Moduvar::Rj45ConfigDirSm::handleInitialized()" );
   if ( !rj45ConfigDir_ ) return;
   std::vector< Vyr::Ptr< Xcvr::Rj45Config const > > configs;
   for ( auto const & [ port, c ] : rj45ConfigDir_->xcvrConfigMap() ) {
      if ( c ) configs.emplace_back( c );
   }
   for ( auto const & c : configs ) updateStatuses( c->name() );
   for ( auto const & c : configs ) rj45ConfigIs( c );
}

void Rj45ConfigDirSm::updateStatuses( std::string const & port ) {
   auto const config = rj45ConfigDir_ ? rj45ConfigDir_->xcvrConfig( port ) : Vyr::Ptr< Xcvr::Rj45Config >();
   // The configuration and its status entity come from the platform, which
   // makes an entity for every port it configures; a port without either is
   // refused with a trace and left alone.
   if ( !config ) {
      VTRACE( tr, 0, "{} updateStatuses: no configuration", port );
      return;
   }
   std::string const mediaType = rj45XcvrTypeText( config->localMediaType() ).value_or( std::string() );
   VTRACE( flitlog, 1, "{} void Moduvar::Rj45ConfigDirSm::updateStatuses(Pelin::String) localMediaType: {}", port,
           mediaType.empty() ? "unknown" : mediaType );
   auto const status = statusDir_ ? Vyr::ptrCast< Xcvr::Rj45NewStatus >( statusDir_->entityPtr( port ) )
                                  : Vyr::Ptr< Xcvr::Rj45NewStatus >();
   if ( !status ) {
      VTRACE( tr, 0, "{} updateStatuses: no RJ45 transceiver status", port );
      return;
   }
   // A fixed port detects what it is configured for.
   status->mediaTypeIs( mediaType );
   status->detectedMediaTypeIs( mediaType );
   updateEthIntfXcvrStatus( Quilo::IntfId( port ), mediaType );
}

void Rj45ConfigDirSm::updateEthIntfXcvrStatus( Quilo::IntfId const & intf, std::string const & mediaType ) {
   VTRACE( tr, 1, "{} void Moduvar::Rj45ConfigDirSm::updateEthIntfXcvrStatus(Quilo::IntfId, Xcvr::MediaType)",
           intf.toString() );
   auto const entry = intfDir_ ? Interface::intfXcvrStatus( *intfDir_, intf ) : Vyr::Ptr< Interface::EthIntfXcvrStatus >();
   if ( !entry ) return;
   entry->xcvrPresenceIs( Interface::XcvrPresence::xcvrPresent );
   entry->fixedIs( true );
   if ( auto const text = rj45XcvrTypeText( mediaType ) ) {
      entry->xcvrTypeIs( *text );
   } else {
      // The type it had stays: the unknown media type says nothing new.
      VTRACE( flitlog, 1, "{} mediaType unknown on RJ45 interface", intf.toString() );
   }
}

void Rj45ConfigDirSm::handleEthIntfXcvrStatus( Quilo::IntfId const & intf ) {
   VTRACE( tr, 1, "{} void Moduvar::Rj45ConfigDirSm::handleEthIntfXcvrStatus(Quilo::IntfId)", intf.toString() );
   auto const config =
      rj45ConfigDir_ ? rj45ConfigDir_->xcvrConfig( intf.toString() ) : Vyr::Ptr< Xcvr::Rj45Config >();
   if ( config ) updateEthIntfXcvrStatus( intf, config->localMediaType() );
}

void Rj45ConfigDirSm::handleRj45Config( std::string const & port ) {
   auto const config = rj45ConfigDir_ ? rj45ConfigDir_->xcvrConfig( port ) : Vyr::Ptr< Xcvr::Rj45Config >();
   if ( config ) rj45ConfigIs( config );
   else rj45ConfigDel( port );
}

void Rj45ConfigDirSm::rj45ConfigIs( Vyr::Ptr< Xcvr::Rj45Config const > const & config ) {
   if ( !config ) return;
   auto & r = vyrRj45Config_[ config->name() ];
   if ( !r ) {
      r = std::make_unique< VyrRj45Config >( Vyr::Ptr< Xcvr::Rj45Config const >(), this );
      r->isZombieIs( zombie_ );
   }
   // Taken from the collection first: the first publication may run a
   // handler that changes the collection.
   VyrRj45Config * const reactor = r.get();
   reactor->notifierIs( config );
}

void Rj45ConfigDirSm::rj45ConfigDel( std::string const & port ) {
   auto it = vyrRj45Config_.find( port );
   if ( it == vyrRj45Config_.end() ) return;
   auto r = std::move( it->second );
   vyrRj45Config_.erase( it );
   r->isZombieIs( true );
   r->hasNotificationActiveIs( false );
}

void Rj45ConfigDirSm::rj45ConfigDelAll() {
   while ( !vyrRj45Config_.empty() ) rj45ConfigDel( vyrRj45Config_.begin()->first );
}

Vyr::Ptr< Rj45ConfigDirSm > rj45ConfigDirSmFactory(
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > ethIntfXcvrStatusDir,
   Vyr::Ptr< Xcvr::Rj45CellConfig const > rj45ConfigDir, Vyr::Ptr< Vyr::Dir > statusDir ) {
   auto sm = Vyr::make< Rj45ConfigDirSm >( std::move( ethIntfXcvrStatusDir ), std::move( rj45ConfigDir ),
                                           std::move( statusDir ) );
   sm->hasNotificationActiveIs( true );
   return sm;
}

namespace {
// The host creates it by type name, its arguments by parameter name.
struct Registration {
   Vyr::TypeRegistrar< Rj45ConfigDirSm > sm{ "Moduvar::Rj45ConfigDirSm" };
   Registration() {
      auto const make = []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return rj45ConfigDirSmFactory( a.ptr< Interface::EthIntfXcvrStatusDirEntry >( 0 ),
                                        a.ptr< Xcvr::Rj45CellConfig const >( 1 ), a.ptr< Vyr::Dir >( 2 ) );
      };
      sm.factory( make );
      // The factory's parameters, published under its name (and the
      // factory reachable by it): the host builds the arguments by name.
      sm.op( "rj45ConfigDirSmFactory",
             { Vyr::param< Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > >( "ethIntfXcvrStatusDir" ),
               Vyr::param< Vyr::Ptr< Xcvr::Rj45CellConfig const > >( "rj45ConfigDir" ),
               Vyr::param< Vyr::Ptr< Vyr::Dir > >( "statusDir" ) },
             [ make ]( Rj45ConfigDirSm &, Vyr::Args const & a ) { return make( a ); } );
      sm.op( "updateStatuses", { Vyr::param< std::string >( "port" ) },
             []( Rj45ConfigDirSm & s, Vyr::Args const & a ) { s.updateStatuses( a.str( 0 ) ); } );
   }
} registration;
} // namespace

} // namespace Moduvar
