#pragma once
// Error-disable: the status per cause and the configuration.
#include "Vyr/Vyr.h"

namespace Errdisable {
// intfStatus: the interfaces err-disabled for the cause, with the time.
#define CAUSE_FIELDS( A, P, C, E, O )                                             \
   C( std::string, std::string, intfCause )                                       \
   C( std::string, double, intfStatus )
VYR_ENTITY_CLASS( CauseStatus, Vyr::Entity, CAUSE_FIELDS )
VYR_ENTITY_CLASS( Config, Vyr::Entity, VYR_NO_FIELDS )
} // namespace Errdisable
