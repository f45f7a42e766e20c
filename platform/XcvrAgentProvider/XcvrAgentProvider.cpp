#include "XcvrAgentProvider/XcvrAgentProvider.h"

namespace XcvrAgentProvider {

Vyr::Ptr< Moduvar::SfpEepromReader const > SfpEthtoolProvider::newSfpEepromReader() const {
   return Vyr::make< Moduvar::SfpEepromReader >( access() );
}

namespace {
Vyr::TypeRegistrar< Provider > regProvider( "XcvrAgentProvider::Provider" );
} // namespace

} // namespace XcvrAgentProvider

// The reflected fields' visits of the classes declared in XcvrAgentProvider.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace XcvrAgentProvider {
VYR_FIELDS_VISIT( SfpEthtoolProvider, SFP_ETHTOOL_PROVIDER_FIELDS )
VYR_FIELDS_VISIT( SfpEthtoolProviderCollection, SFP_ETHTOOL_PROVIDER_COLLECTION_FIELDS )
VYR_FIELDS_VISIT( Provider, PROVIDER_FIELDS )
} // namespace XcvrAgentProvider
