#pragma once
// Owner-checked attribute reactor: the base of every nested reactor class of
// the agent. It delivers nothing once marked a zombie or once its owner is
// cleared, so tear-down is safe against callbacks already under way.
#include "Vyr/Vyr.h"

namespace Vantrel {

template< class Owner, class Watched = Vyr::PtrInterface >
class AgentReactor : public Vyr::NotifieeConst {
 public:
   // The watched type's attribute names: a reactor compares attr with
   // Attr::x, which exists only when the watched type has x.
   using Attr = typename Watched::Attr;
   AgentReactor( Vyr::Ptr< Watched const > const & w, Owner * owner ) : owner_( owner ) {
      notifierIs( w.ptr() );
   }
   ~AgentReactor() override { isZombieIs( true ); }
   Owner * owner() const { return owner_; }
   void ownerIs( Owner * o ) { owner_ = o; }
   Watched const * notifier() const { return static_cast< Watched const * >( notifierRaw() ); }
   void onAttribute( std::string_view attr, std::string const & key ) final {
      if ( isZombie() || !owner_ ) return;
      Vyr::SideScope side( Vyr::ExecSide::agent );
      handle( attr, key );
   }

 protected:
   virtual void handle( std::string_view attr, std::string const & key ) = 0;

 private:
   Owner * owner_;
};

// Hands an owner each completion of its bus request (the request's state
// reaching `completed`); the owner reads the result from the request.
template< class Owner, class Request >
class RequestCompletionReactor : public AgentReactor< Owner, Request > {
 public:
   using AgentReactor< Owner, Request >::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr != Request::Attr::state ) return;
      if ( this->notifier()->state() != Request::completed ) return;
      this->owner()->handleSmbusRequest();
   }
};

// The walks an owner makes over the reactors and machines it holds. An
// owner keeps them in one list, in one order; each row says which walks
// take it.
enum OwnerWalk : unsigned {
   notified = 1,      // switching notification delivery on and off
   zombied = 2,       // marking reactors for deletion
   ownerCleared = 4,  // clearing a reactor's back-pointer to the owner
   tornDown = 8,      // deleting or dropping it in the owner's destructor
};

} // namespace Vantrel
