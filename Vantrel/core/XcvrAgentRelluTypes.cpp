#include "Vantrel/core/XcvrAgentRelluTypes.h"

Vyr::Ptr< XcvrAgentRelluReloadStatus > xcvrAgentRelluReloadStatusFactory() {
   auto s = Vyr::make< XcvrAgentRelluReloadStatus >();
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< XcvrAgentRelluReloadStatus > XcvrAgentRelluReloadStatus::XcvrAgentRelluReloadStatusIs() {
   return xcvrAgentRelluReloadStatusFactory();
}

namespace {
struct Registration {
   Vyr::TypeRegistrar< XcvrAgentRelluReloadStatus > reloadStatus{ "XcvrAgentRelluReloadStatus" };
   Registration() {
      // The status has no name: a name the host passes along is not kept.
      reloadStatus.factory( []( Vyr::Args const & ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return xcvrAgentRelluReloadStatusFactory();
      } );
   }
} registration;
} // namespace

// The reflected fields' visits of the classes declared in XcvrAgentRelluTypes.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
VYR_FIELDS_VISIT( XcvrAgentRelluReloadStatus, XCVR_RELLU_RELOAD_FIELDS )
