#include "Hardware/Moduvar.h"

namespace Hardware::Moduvar {

namespace {
Vyr::TypeRegistrar< SfpPlusControllerStatus > regSfpPlusControllerStatus(
   "Hardware::Moduvar::SfpPlusControllerStatus" );
Vyr::TypeRegistrar< QsfpPlusControllerStatus > regQsfpPlusControllerStatus(
   "Hardware::Moduvar::QsfpPlusControllerStatus" );
Vyr::TypeRegistrar< MboControllerStatus > regMboControllerStatus(
   "Hardware::Moduvar::MboControllerStatus" );
Vyr::TypeRegistrar< Cfp2ControllerStatus > regCfp2ControllerStatus(
   "Hardware::Moduvar::Cfp2ControllerStatus" );
Vyr::TypeRegistrar< OsfpControllerStatus > regOsfpControllerStatus(
   "Hardware::Moduvar::OsfpControllerStatus" );
Vyr::TypeRegistrar< SfpDdControllerStatus > regSfpDdControllerStatus(
   "Hardware::Moduvar::SfpDdControllerStatus" );
Vyr::TypeRegistrar< SfpPlusControllerConfig > regSfpPlusControllerConfig(
   "Hardware::Moduvar::SfpPlusControllerConfig" );
Vyr::TypeRegistrar< QsfpPlusControllerConfig > regQsfpPlusControllerConfig(
   "Hardware::Moduvar::QsfpPlusControllerConfig" );
Vyr::TypeRegistrar< MboControllerConfig > regMboControllerConfig(
   "Hardware::Moduvar::MboControllerConfig" );
Vyr::TypeRegistrar< Cfp2ControllerConfig > regCfp2ControllerConfig(
   "Hardware::Moduvar::Cfp2ControllerConfig" );
Vyr::TypeRegistrar< XcvrHwInputConfig > regXcvrHwInputConfig(
   "Hardware::Moduvar::XcvrHwInputConfig" );
Vyr::TypeRegistrar< OsfpControllerConfig > regOsfpControllerConfig(
   "Hardware::Moduvar::OsfpControllerConfig" );
Vyr::TypeRegistrar< SfpDdControllerConfig > regSfpDdControllerConfig(
   "Hardware::Moduvar::SfpDdControllerConfig" );
Vyr::TypeRegistrar< AllStatusDir > regAllStatusDir( "Hardware::Moduvar::AllStatusDir" );
Vyr::TypeRegistrar< AllConfigDir > regAllConfigDir( "Hardware::Moduvar::AllConfigDir" );
Vyr::TypeRegistrar< ConfigDir > regConfigDir( "Hardware::Moduvar::ConfigDir" );
} // namespace

} // namespace Hardware::Moduvar

namespace Hardware::Moduvar {

Vyr::Ptr< SfpPlusControllerStatus > sfpPlusControllerStatusFactory( std::string const & name ) {
   return Vyr::make< SfpPlusControllerStatus >( name );
}

Vyr::Ptr< SfpPlusControllerConfig > sfpPlusControllerConfigFactory( std::string const & name ) {
   return Vyr::make< SfpPlusControllerConfig >( name );
}

} // namespace Hardware::Moduvar

// The reflected fields' visits of the classes declared in Moduvar.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Hardware::Moduvar {
VYR_FIELDS_VISIT( ControllerStatus, HW_STATUS_FIELDS )
VYR_FIELDS_VISIT( PinLevelControllerStatus, HW_PIN_LEVEL_FIELDS )
VYR_FIELDS_VISIT( SfpPlusControllerStatus, SFP_STATUS_PINS )
VYR_FIELDS_VISIT( QsfpPlusControllerStatus, QSFP_STATUS_PINS )
VYR_FIELDS_VISIT( MboControllerStatus, MBO_STATUS_PINS )
VYR_FIELDS_VISIT( Cfp2ControllerStatus, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( OsfpControllerStatus, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( SfpDdControllerStatus, SFPDD_STATUS_PINS )
VYR_FIELDS_VISIT( ControllerConfig, HW_CONFIG_FIELDS )
VYR_FIELDS_VISIT( SfpPlusControllerConfig, SFP_PINS )
VYR_FIELDS_VISIT( QsfpPlusControllerConfig, QSFP_PINS )
VYR_FIELDS_VISIT( MboControllerConfig, MBO_PINS )
VYR_FIELDS_VISIT( Cfp2ControllerConfig, CFP2_PINS )
VYR_FIELDS_VISIT( XcvrHwInputConfig, XCVR_HW_INPUT_FIELDS )
VYR_FIELDS_VISIT( OsfpControllerConfig, OSFP_PINS )
VYR_FIELDS_VISIT( SfpDdControllerConfig, SFPDD_PINS )
VYR_FIELDS_VISIT( AllStatusDir, ALL_STATUS_FIELDS )
VYR_FIELDS_VISIT( AllConfigDir, ALL_CONFIG_FIELDS )
VYR_FIELDS_VISIT( ConfigDir, RT_CONFIG_FIELDS )
} // namespace Hardware::Moduvar
