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
