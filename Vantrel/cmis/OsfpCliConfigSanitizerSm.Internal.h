#pragma once
// What the source files of the command-line sanitizer (OsfpCliConfigSanitizerSm.cpp
// and its topic files) share and nobody else uses: the dropping of a nested
// reactor and the watcher of an interface's test-pattern capabilities.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

#include <memory>

namespace Moduvar {

namespace CmisCliSanitizerDetail {

// Drops a reactor: it is marked a zombie and forgets its owner first, so a
// callback already under way does nothing.
template< class R >
void dropReactor( std::unique_ptr< R > & r ) {
   if ( !r ) return;
   r->isZombieIs( true );
   r->ownerIs( nullptr );
   r.reset();
}

} // namespace CmisCliSanitizerDetail

// Watches one interface's test-pattern capabilities: a new generation of
// them re-runs the sanitization when the interface is the slot's primary one.
class CmisCliConfigSanitizer::VyrTestPatternCapsDir
      : public Vantrel::AgentReactor< CmisCliConfigSanitizer, Xcvr::TestPatternCapabilities > {
 public:
   VyrTestPatternCapsDir( Vyr::Ptr< Xcvr::TestPatternCapabilities const > const & caps, CmisCliConfigSanitizer * o,
                          Quilo::IntfId intf )
         : AgentReactor( caps, o ), intf_( std::move( intf ) ) {
      attributesOfInterestIs( { Xcvr::TestPatternCapabilities::Attr::generationId } );
   }
   Vyr::Ptr< Xcvr::TestPatternCapabilities const > caps() const {
      return Vyr::Ptr< Xcvr::TestPatternCapabilities const >( notifier() );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      auto * o = owner();
      if ( o->deleting() ) return;
      if ( attr == Xcvr::TestPatternCapabilities::Attr::generationId ) {
         o->vyr_handleTestPatternCapsDir_generationId( intf_ );
      }
   }

 private:
   Quilo::IntfId intf_;
};

} // namespace Moduvar
