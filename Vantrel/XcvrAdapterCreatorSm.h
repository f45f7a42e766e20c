#pragma once
// Per-slot adapter-creator configuration: which form factor an adapter in the
// slot carries, and a generation that tells the slot's creator to look again.
#include "Misc/Platform.h"

#define ADAPTER_CREATOR_CONFIG_FIELDS( A, P, C, E, O )                            \
   A( Xcvr::XcvrType, adaptedXcvrType, Xcvr::XcvrType::unknown )
VYR_ENTITY_CLASS( XcvrAdapterCreatorConfig, Zumb::GenerationEntity,
                  ADAPTER_CREATOR_CONFIG_FIELDS )

#define ADAPTER_CREATOR_CONFIG_DIR_FIELDS( A, P, C, E, O )                        \
   E( XcvrAdapterCreatorConfig, adapterCreatorConfig )
VYR_ENTITY_CLASS( XcvrAdapterCreatorConfigDir, Vyr::Entity,
                  ADAPTER_CREATOR_CONFIG_DIR_FIELDS )
