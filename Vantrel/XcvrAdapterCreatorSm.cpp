#include "Vantrel/XcvrAdapterCreatorSm.h"

namespace {
Vyr::TypeRegistrar< XcvrAdapterCreatorConfig > cfgType( "XcvrAdapterCreatorConfig",
                                                        "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< XcvrAdapterCreatorConfigDir > dirType( "XcvrAdapterCreatorConfigDir" );
} // namespace
