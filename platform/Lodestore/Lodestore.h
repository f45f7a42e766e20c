#pragma once
// Mounts of the in-memory state database. The entity manager holds the
// mounted entities by path, either flat ("hardware/xcvrLaneMgr/config") or in
// nested directories (hardware, then xcvrLaneMgr, then config). A mount is
// asynchronous, as a real one is: it completes from the event loop, at once
// when the entity is there, otherwise as soon as it appears.
#include "Vyr/Vyr.h"

#include <memory>

namespace Lodestore {

VYR_ENTITY_CLASS( EntityManager, Vyr::Dir, VYR_NO_FIELDS )

class DirMounter : public Vyr::PtrInterface {
 public:
   enum class State { idle, requested, complete, stopped };

   // mountPath: where the entity lives; name: the mounting agent's own name
   // for the mount; typeName: the type the mount expects; flags: "r" (read
   // only) or "w".
   DirMounter( std::string mountPath, std::string name, std::string typeName, std::string flags,
               Vyr::Ptr< EntityManager > entityManager, Vyr::Ptr< Vyr::Clock const > clock );
   ~DirMounter() override;

   std::string const & mountPath() const { return mountPath_; }
   std::string const & mountName() const { return name_; }
   std::string const & typeName() const { return typeName_; }
   std::string const & flags() const { return flags_; }
   bool readOnly() const { return flags_.find( 'w' ) == std::string::npos; }
   Vyr::Ptr< EntityManager > const & entityManager() const { return entityManager_; }
   Vyr::Ptr< Vyr::Clock const > const & clock() const { return clock_; }
   State state() const { return state_; }
   // The mounted entity, once complete.
   Vyr::Ptr< Vyr::Entity const > const & entity() const { return entity_; }
   // Whether the mounted entity is of the expected type (or derives from it).
   bool typeMatches( Vyr::Entity const & e ) const;

   // Issues the mount request; completion follows from the loop. Starting a
   // mount that is under way or complete changes nothing.
   void start();
   // Abandons the mount: nothing completes afterwards.
   void stop();

 protected:
   virtual void handleMountRequest() {}
   // The mount has completed with this entity (of any type: the caller checks).
   virtual void handleComplete( Vyr::Ptr< Vyr::Entity const > const & entity ) {}
   // The entity was already in place when the mount was resolved.
   virtual void handleExistingDirEntry( Vyr::Ptr< Vyr::Entity const > const & entity ) {}

 private:
   class DirWatcher;
   void resolve();
   Vyr::Ptr< Vyr::Entity > lookup( Vyr::Dir const *& deepest ) const;

   std::string const mountPath_;
   std::string const name_;
   std::string const typeName_;
   std::string const flags_;
   Vyr::Ptr< EntityManager > const entityManager_;
   Vyr::Ptr< Vyr::Clock const > const clock_;
   State state_ = State::idle;
   bool waited_ = false;
   Vyr::Ptr< Vyr::Entity const > entity_;
   std::unique_ptr< DirWatcher > watcher_;
};

} // namespace Lodestore
