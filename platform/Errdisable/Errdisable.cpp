#include "Errdisable/Errdisable.h"

namespace Errdisable {

namespace {
Vyr::TypeRegistrar< CauseStatus > regCauseStatus( "Errdisable::CauseStatus" );
Vyr::TypeRegistrar< Config > regConfig( "Errdisable::Config" );
} // namespace

} // namespace Errdisable

// The reflected fields' visits of the classes declared in Errdisable.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Errdisable {
VYR_FIELDS_VISIT( CauseStatus, CAUSE_FIELDS )
VYR_FIELDS_VISIT( Config, ERRDISABLE_CONFIG_FIELDS )
} // namespace Errdisable
