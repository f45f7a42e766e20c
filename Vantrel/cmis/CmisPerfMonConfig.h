#pragma once
// Performance monitoring of a CMIS slot as the slot reactor sees it: the
// reactor on the outside agent's status entry of the slot, which turns its
// polling requests into operations, and the helper that registers the
// module's monitored parameters. The slot reactor's own handlers for this
// (handlePerformanceMonitoringConfig, handlePerfMonSmStatus) are in the .cpp.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <memory>

namespace Moduvar {

// Watches one slot's performance-monitoring status entry: a raised polling
// request generation queues perfMonPollingRequest on the controller.
class CmisPerfMonReactorSm : public Vyr::PtrInterface {
 public:
   CmisPerfMonReactorSm( OsfpCtrlSm * ctrlSm,
                         Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus );
   ~CmisPerfMonReactorSm() override;
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus() const {
      return perfMonSmStatus_;
   }
   void handlePollingRequest();
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrPerfMonSmStatus;
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::PerfMonSmStatus const > perfMonSmStatus_;
   std::unique_ptr< VyrPerfMonSmStatus > vyrPerfMonSmStatus_;
};

Vyr::Ptr< CmisPerfMonReactorSm > CmisPerfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus );

// Registers the module's monitored parameters in the slot's configuration
// entry. The parameters are the module's lanes (one receive power parameter
// each, up to its channel count) until the enhanced-DOM decoder publishes
// the module's own list.
class CmisPerfMonHelper : public Vyr::PtrInterface {
 public:
   CmisPerfMonHelper( Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
                      Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
                      Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig )
         : parameterDirEntry_( parameterDirEntry ), xcvrStatus_( xcvrStatus ),
           perfMonSmConfig_( perfMonSmConfig ) {}
   void registerPerfMonParameters();

 private:
   Vyr::Ptr< Vyr::Entity const > parameterDirEntry_;
   Vyr::Ptr< Xcvr::CmisStatus const > xcvrStatus_;
   Vyr::Ptr< Xcvr::PerfMonSmConfig > perfMonSmConfig_;
};

Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig );

} // namespace Moduvar
