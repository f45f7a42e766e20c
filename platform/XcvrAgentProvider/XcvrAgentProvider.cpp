#include "XcvrAgentProvider/XcvrAgentProvider.h"

namespace XcvrAgentProvider {

Vyr::Ptr< Moduvar::SfpEepromReader const > SfpEthtoolProvider::newSfpEepromReader() const {
   return Vyr::make< Moduvar::SfpEepromReader >( access() );
}

namespace {
Vyr::TypeRegistrar< Provider > regProvider( "XcvrAgentProvider::Provider" );
} // namespace

} // namespace XcvrAgentProvider
