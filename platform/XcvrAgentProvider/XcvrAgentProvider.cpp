#include "XcvrAgentProvider/XcvrAgentProvider.h"

namespace XcvrAgentProvider {

namespace {
Vyr::TypeRegistrar< Provider > regProvider( "XcvrAgentProvider::Provider" );
} // namespace

} // namespace XcvrAgentProvider
