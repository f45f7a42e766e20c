#pragma once
// The reactor on the outside performance-monitoring agent's status entry of
// one CMIS slot, which turns its polling requests into operations.
#include "Vantrel/cmis/OsfpOperSm.h"

#include <memory>

namespace Moduvar {

// Watches one slot's performance-monitoring status entry: a polling request
// whose completed flag is set (an interval has ended) queues
// perfMonPollingRequest on the controller, which freezes, collects and
// unfreezes. A request with the flag clear is the monitor's to serve.
class CmisPerfMonReactorSm : public Vyr::PtrInterface {
 public:
   CmisPerfMonReactorSm( OsfpCtrlSm * ctrlSm,
                         Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus );
   ~CmisPerfMonReactorSm() override;
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   // The controller is going: polling requests reach nothing any more.
   void ctrlSmDel() { ctrlSm_ = nullptr; }
   Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus() const {
      return perfMonSmStatus_;
   }
   Pelin::String name() const;
   void handlePollingRequest();
   // Runs once at creation: a request already there is handled.
   void handleInitialized();
   bool initialized() const { return initialized_; }
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrPerfMonSmStatus;
   OsfpCtrlSm * ctrlSm_;
   Vyr::Ptr< Xcvr::PerfMonSmStatus const > perfMonSmStatus_;
   std::unique_ptr< VyrPerfMonSmStatus > vyrPerfMonSmStatus_;
   bool initialized_ = false;
};

Vyr::Ptr< CmisPerfMonReactorSm > CmisPerfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus );

} // namespace Moduvar
