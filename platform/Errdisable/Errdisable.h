#pragma once
// Error-disable: the status per cause and the configuration.
#include "Vyr/Vyr.h"

namespace Errdisable {
// intfStatus: the interfaces err-disabled for the cause, with the time.
#define CAUSE_FIELDS( A, P, C, E, O )                                             \
   C( std::string, std::string, intfCause )                                       \
   C( std::string, double, intfStatus )
VYR_ENTITY_CLASS( CauseStatus, Vyr::Entity, CAUSE_FIELDS )
// disabled: the causes switched off (cause name to true): no interface is
// error-disabled for them.
#define ERRDISABLE_CONFIG_FIELDS( A, P, C, E, O ) C( std::string, bool, disabled )
VYR_ENTITY_CLASS( Config, Vyr::Entity, ERRDISABLE_CONFIG_FIELDS )
} // namespace Errdisable
