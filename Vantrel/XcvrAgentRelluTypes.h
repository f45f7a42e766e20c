#pragma once
// Hitless-reload status of the agent: set by the host while a reload is under
// way, read by the controllers to take modules over without a reset.
#include "Vyr/Vyr.h"

#define XCVR_RELLU_RELOAD_FIELDS( A, P, C, E, O ) A( bool, relluReloadUnderway, false )
VYR_ENTITY_CLASS( XcvrAgentRelluReloadStatus, Vyr::Entity, XCVR_RELLU_RELOAD_FIELDS )
