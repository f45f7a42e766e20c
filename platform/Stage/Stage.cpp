#include "Stage/Stage.h"

namespace Stage {

namespace {
Vyr::TypeRegistrar< CompletionStatusDir > regCompletionStatusDir( "Stage::CompletionStatusDir" );
} // namespace

} // namespace Stage
