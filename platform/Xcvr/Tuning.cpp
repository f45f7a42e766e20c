#include "Xcvr/Tuning.h"

namespace Xcvr {

Vyr::Ptr< CmisTuningSetConfig > cmisTuningSetConfigFactory( std::string const & name ) {
   return Vyr::make< CmisTuningSetConfig >( name );
}

Vyr::Ptr< CmisTuningSetConfig > cmisAutoTuningConfig( XcvrAutoTuningConfigDir const & dir,
                                                      std::string const & name ) {
   return Vyr::ptrCast< CmisTuningSetConfig >( dir.entityPtr( name ) );
}

Vyr::Ptr< CmisTuningSetConfig > cmisAutoTuningConfigIs( XcvrAutoTuningConfigDir & dir,
                                                        std::string const & name ) {
   if ( auto const existing = dir.entityPtr( name ) ) {
      return Vyr::ptrCast< CmisTuningSetConfig >( existing );
   }
   auto s = cmisTuningSetConfigFactory( name );
   dir.entityIs( s );
   return s;
}

std::string korvidXcvrNameFromParentXcvrName( std::string const & parent ) {
   return parent + "/Korvid";
}

namespace {
Vyr::TypeRegistrar< CmisTuningSetConfig > regTuningSet( "Xcvr::CmisTuningSetConfig",
                                                        "Zumb::GenerationEntity" );
} // namespace

} // namespace Xcvr

// The reflected fields' visits of the classes declared in Tuning.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisTuningSetConfig, CMIS_TUNING_SET_CONFIG_FIELDS )
} // namespace Xcvr
