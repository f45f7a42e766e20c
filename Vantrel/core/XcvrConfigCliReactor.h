#pragma once
// The reactor a transceiver controller keeps on its slot's command-line
// configuration. The controller names the handlers a configuration runs when
// it comes, in their order, and the handler each changed setting runs. A
// handler runs only while the reactor is live (not marked a zombie, its
// back-pointer set): the controller clears the back-pointer when it detaches
// the configuration, so a late notification reaches no handler.
#include "Vyr/Vyr.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <span>
#include <string_view>

namespace Vantrel {

template< class Owner >
class XcvrConfigCliReactor : public Vyr::NotifieeConst {
 public:
   using Handler = void ( Owner::* )();
   struct OnChange {
      std::string_view attr;
      Handler handler;
   };

   XcvrConfigCliReactor( Owner * owner, std::span< Handler const > onArrival,
                         std::span< OnChange const > onChange )
         : owner_( owner ), onArrival_( onArrival ), onChange_( onChange ) {}
   ~XcvrConfigCliReactor() override { isZombieIs( true ); }
   // A reactor for owner with its notification switched on.
   static std::unique_ptr< XcvrConfigCliReactor > made( Owner * owner, std::span< Handler const > onArrival,
                                                        std::span< OnChange const > onChange ) {
      auto r = std::make_unique< XcvrConfigCliReactor >( owner, onArrival, onChange );
      r->hasNotificationActiveIs( true );
      return r;
   }

   void ownerIs( Owner * o ) { owner_ = o; }
   Xcvr::XcvrConfigCli const * config() const {
      return static_cast< Xcvr::XcvrConfigCli const * >( notifierRaw() );
   }
   // Keeps only a command-line configuration; a new one runs the arrival
   // handlers in order.
   void notifierIs( Vyr::PtrInterface const * entity ) {
      auto const * c = dynamic_cast< Xcvr::XcvrConfigCli const * >( entity );
      if ( c == config() ) return;
      Vyr::NotifieeConst::notifierIs( c );
      if ( !c ) return;
      for ( Handler h : onArrival_ ) {
         if ( live() ) ( owner_->*h )();
      }
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( !live() ) return;
      Vyr::SideScope side( Vyr::ExecSide::agent );
      for ( auto const & c : onChange_ ) {
         if ( attr == c.attr ) {
            ( owner_->*c.handler )();
            return;
         }
      }
   }

 private:
   bool live() const { return !isZombie() && owner_; }
   Owner * owner_;
   std::span< Handler const > onArrival_;
   std::span< OnChange const > onChange_;
};

} // namespace Vantrel
