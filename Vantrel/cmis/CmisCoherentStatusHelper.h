#pragma once
// The FEC-degrade status of a coherent CMIS module's interface (the one the
// slot names for lane 0): a short-lived helper that the sanitizer makes on
// each change of the FEC-degrade configuration and the enhanced-DOM parse on
// each monitor poll. It
//  - creates the interface's status entity while the command line enables a
//    monitor and removes it when none is (maybeCreateCmisFecDegradeStatusEntity);
//  - writes the operational status of each monitor: in force, with the
//    configured thresholds, only when the module is present, advertises the
//    monitor and the sanitized configuration enables it
//    (updateCmisFecDegradeOperationalStatus);
//  - writes the alarm status of each monitor from lane 0's degrade flags (0
//    not enabled, 1 no degrade, 2 degrade, 3 module not present, 4 enabled
//    but not in force) and logs an alarm raised (any -> 2) or recovered
//    (2 -> 1) with the threshold as "{:.2e}" (updateCmisFecDegradeAlarmStatus).
// A slot whose lane 0 has no coherent statistics yet reads as no degrade.
#include "Vyr/Vyr.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/Xcvr.h"
#include "Quilo/Quilo.h"

namespace Moduvar {

class CmisCoherentStatusHelper : public Vyr::PtrInterface {
 public:
   using Config = Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig;
   CmisCoherentStatusHelper( Vyr::Ptr< Xcvr::CmisStatus const > st, Vyr::Ptr< Xcvr::CmisConfig const > cfg,
                             Vyr::Ptr< Xcvr::XcvrConfigCli const > cli, Config const & degrade,
                             Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > dir );
   static Vyr::Ptr< CmisCoherentStatusHelper > CmisCoherentStatusHelperIs(
      Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
      Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli, Config const & degrade,
      Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & dir );

   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus() const { return status_; }
   Pelin::String name() const { return status_ ? status_->name() : Pelin::String(); }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return config_; }
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & xcvrConfigCli() const { return cli_; }
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & cmisCoherentStatusDir() const { return dir_; }
   Config const & fecDegradeSanitizedConfig() const { return degrade_; }
   Xcvr::FecDegradeCliConfig const & fecDegradeConfig() const { return fecDegradeConfig_; }
   Vyr::Ptr< Xcvr::CoherentCmis::FecDegradeStatusDir > const & fecDegradeStatusDir() const {
      return fecDegradeStatusDir_;
   }

   void handleInitialized();
   void updateCmisFecDegradeStatus();
   void maybeCreateCmisFecDegradeStatusEntity( Quilo::IntfId const & intf );
   void updateCmisFecDegradeOperationalStatus( Quilo::IntfId const & intf );
   void updateCmisFecDegradeAlarmStatus( Quilo::IntfId const & intf );
   // How many full updates this helper ran.
   std::uint32_t updates() const { return updates_; }

 private:
   bool present() const;
   Vyr::Ptr< Xcvr::CmisStatus const > status_;
   Vyr::Ptr< Xcvr::CmisConfig const > config_;
   Vyr::Ptr< Xcvr::XcvrConfigCli const > cli_;
   Config degrade_;
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > dir_;
   Xcvr::FecDegradeCliConfig fecDegradeConfig_{};
   Vyr::Ptr< Xcvr::CoherentCmis::FecDegradeStatusDir > fecDegradeStatusDir_;
   std::uint32_t updates_ = 0;
};

Vyr::Ptr< CmisCoherentStatusHelper > cmisCoherentStatusHelperFactory(
   Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli,
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig const & degrade,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & dir );

} // namespace Moduvar
