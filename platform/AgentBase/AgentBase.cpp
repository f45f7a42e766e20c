#include "AgentBase/AgentBase.h"

namespace AgentBase {
void StagesHelperBase::doStageComplete( std::string const & stage ) {
   completedAtIs( stage, Vyr::System::currentTime() );
   if ( auto d = completionStatusDir() ) {
      d->stageCompletedIs( stage, d->stageCompleted( stage ).value_or( 0 ) + 1 );
   }
}

namespace {
Vyr::TypeRegistrar< StagesHelperBase > regStagesHelperBase( "AgentBase::StagesHelperBase" );
} // namespace

} // namespace AgentBase

// The reflected fields' visits of the classes declared in AgentBase.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace AgentBase {
VYR_FIELDS_VISIT( StagesHelperBase, STAGES_FIELDS )
} // namespace AgentBase
