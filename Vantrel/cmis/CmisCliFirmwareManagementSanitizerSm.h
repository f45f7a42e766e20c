#pragma once
// The firmware-management request sanitizer of a CMIS slot: checks one
// command-line request, in a fixed order, against the module's CDB
// capabilities and firmware status, writes its verdict (result codes 1-5
// with a time stamp) into the slot's firmware status, and publishes an
// accepted request as fwManagementConfig of the slot's CmisCliConfig.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/CmisStatus.h"

namespace Moduvar {

class CmisCliFirmwareManagementSanitizerSm : public Vyr::PtrInterface {
 public:
   CmisCliFirmwareManagementSanitizerSm( Xcvr::CmisFwManagementRequest const & fwCliRequest,
                                         Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                         Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
                                         Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir,
                                         Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   static Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > CmisCliFirmwareManagementSanitizerSmIs(
      Xcvr::CmisFwManagementRequest const & fwCliRequest, Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
      Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir, Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const {
      return std::tie( fwCliRequest_, xcvrStatus_, cmisCdbCapabilitiesDir_, cmisFwStatusDir_, cmisConfigCli_ );
   }
   Xcvr::CmisFwManagementRequest const & fwCliRequest() const { return fwCliRequest_; }
   Pelin::String name() const { return xcvrStatus_ ? xcvrStatus_->name() : Pelin::String(); }
   // Runs the checks once.
   void handleFwManagementConfig();
   void start() { handleFwManagementConfig(); }
   // Records a verdict in the slot's firmware status (none: nothing).
   void writeFirmwareCliSanitizerStatus( Xcvr::CmisFwCliSanitizerResult result );
   void vyrDoZombieReactors( bool z ) { deleting_ = z; }
   // The "CmisCdbFeatures" toggle (Xcvr.json, default on), read once per
   // process; tests may forget it.
   static bool cdbFeaturesToggleEnabled();
   static void cdbFeaturesToggleForget();

 private:
   Xcvr::CmisFwManagementRequest const fwCliRequest_;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > cmisCdbCapabilitiesDir_;
   Vyr::Ptr< Xcvr::CmisFwStatusDir > cmisFwStatusDir_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   bool deleting_ = false;
};

} // namespace Moduvar
