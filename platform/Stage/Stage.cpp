#include "Stage/Stage.h"

namespace Stage {

namespace {
Vyr::TypeRegistrar< CompletionStatusDir > regCompletionStatusDir( "Stage::CompletionStatusDir" );
} // namespace

} // namespace Stage

// The reflected fields' visits of the classes declared in Stage.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Stage {
VYR_FIELDS_VISIT( CompletionStatusDir, COMPLETION_FIELDS )
} // namespace Stage
