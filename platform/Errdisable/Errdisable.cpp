#include "Errdisable/Errdisable.h"

namespace Errdisable {

namespace {
Vyr::TypeRegistrar< CauseStatus > regCauseStatus( "Errdisable::CauseStatus" );
Vyr::TypeRegistrar< Config > regConfig( "Errdisable::Config" );
} // namespace

} // namespace Errdisable
