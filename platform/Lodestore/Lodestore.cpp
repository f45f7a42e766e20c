#include "Lodestore/Lodestore.h"

#include <sstream>

namespace Lodestore {

// Waits for the next change of the deepest directory on the mount path.
class DirMounter::DirWatcher : public Vyr::NotifieeConst {
 public:
   DirWatcher( Vyr::Dir const * dir, DirMounter * owner ) : owner_( owner ) { notifierIs( dir ); }
   ~DirWatcher() override { isZombieIs( true ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( isZombie() || attr != Vyr::Dir::Attr::entity ) return;
      // Resolve from the loop: never re-point this watcher inside its own
      // callback.
      Vyr::Ptr< DirMounter > self( owner_ );
      if ( auto loop = Vyr::EventLoop::current() ) {
         loop->post( [ self ] { self->resolve(); } );
      } else {
         self->resolve();
      }
   }

 private:
   DirMounter * owner_;
};

DirMounter::DirMounter( std::string mountPath, std::string name, std::string typeName,
                        std::string flags, Vyr::Ptr< EntityManager > entityManager,
                        Vyr::Ptr< Vyr::Clock const > clock )
      : mountPath_( std::move( mountPath ) ), name_( std::move( name ) ),
        typeName_( std::move( typeName ) ), flags_( std::move( flags ) ),
        entityManager_( std::move( entityManager ) ), clock_( std::move( clock ) ) {}

DirMounter::~DirMounter() { watcher_.reset(); }

bool DirMounter::typeMatches( Vyr::Entity const & e ) const {
   for ( auto t = e.fwkType(); t; t = t->base() ) {
      if ( t->name == typeName_ ) return true;
   }
   auto want = Vyr::TypeRegistry::instance().type( typeName_ );
   auto have = Vyr::TypeRegistry::instance().type( typeid( e ) );
   return want && have == want;
}

void DirMounter::start() {
   if ( state_ != State::idle ) return;
   state_ = State::requested;
   handleMountRequest();
   Vyr::Ptr< DirMounter > self( this );
   if ( auto loop = Vyr::EventLoop::current() ) {
      loop->post( [ self ] { self->resolve(); } );
   } else {
      resolve();
   }
}

void DirMounter::stop() {
   state_ = State::stopped;
   watcher_.reset();
}

Vyr::Ptr< Vyr::Entity > DirMounter::lookup( Vyr::Dir const *& deepest ) const {
   deepest = entityManager_.ptr();
   if ( !deepest ) return {};
   if ( auto e = deepest->entityPtr( mountPath_ ) ) return e;
   std::istringstream in( mountPath_ );
   std::string part;
   Vyr::Ptr< Vyr::Entity > e;
   while ( std::getline( in, part, '/' ) ) {
      if ( part.empty() ) continue;
      if ( e ) {
         auto d = dynamic_cast< Vyr::Dir const * >( e.ptr() );
         if ( !d ) return {};
         deepest = d;
      }
      e = deepest->entityPtr( part );
      if ( !e ) return {};
   }
   return e;
}

void DirMounter::resolve() {
   if ( state_ != State::requested ) return;
   Vyr::Dir const * deepest = nullptr;
   auto e = lookup( deepest );
   if ( !e ) {
      // Not there yet: wait for the deepest directory on the way to change.
      waited_ = true;
      if ( !watcher_ || watcher_->notifierRaw() != deepest ) {
         watcher_ = deepest ? std::make_unique< DirWatcher >( deepest, this ) : nullptr;
      }
      return;
   }
   watcher_.reset();
   state_ = State::complete;
   entity_ = e;
   if ( !waited_ ) handleExistingDirEntry( entity_ );
   handleComplete( entity_ );
}

namespace {
Vyr::TypeRegistrar< EntityManager > regEntityManager( "Lodestore::EntityManager" );
Vyr::TypeRegistrar< DirMounter > regMounter( "Lodestore::DirMounter" );
}

} // namespace Lodestore

// The reflected fields' visits of the classes declared in Lodestore.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Lodestore {
VYR_FIELDS_VISIT( EntityManager, VYR_NO_FIELDS )
} // namespace Lodestore
