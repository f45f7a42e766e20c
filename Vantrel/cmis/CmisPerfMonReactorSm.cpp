#include "Vantrel/cmis/CmisPerfMonReactorSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisPerfMonReactorSm::VyrPerfMonSmStatus
      : public Vantrel::AgentReactor< CmisPerfMonReactorSm, Xcvr::PerfMonSmStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::pollingRequestGeneration ) owner()->handlePollingRequest();
   }
};

CmisPerfMonReactorSm::CmisPerfMonReactorSm(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus )
      : ctrlSm_( ctrlSm ), perfMonSmStatus_( perfMonSmStatus ) {
   if ( perfMonSmStatus_ ) {
      vyrPerfMonSmStatus_ = std::make_unique< VyrPerfMonSmStatus >( perfMonSmStatus_, this );
   }
}

CmisPerfMonReactorSm::~CmisPerfMonReactorSm() {
   if ( vyrPerfMonSmStatus_ ) vyrPerfMonSmStatus_->ownerIs( nullptr );
}

Vyr::Ptr< CmisPerfMonReactorSm > CmisPerfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus ) {
   auto r = Vyr::make< CmisPerfMonReactorSm >( ctrlSm, perfMonSmStatus );
   r->hasNotificationActiveIs( true );
   return r;
}

void CmisPerfMonReactorSm::handlePollingRequest() {
   if ( !ctrlSm_ ) return;
   if ( !ctrlSm_->initialized() ) {
      VTRACE( moduvarSmTrace(), 1, "{} ctrlSm not yet initialized, so returning.", ctrlSm_->name() );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} scheduling perfMonPollingRequest event for {}",
           ctrlSm_->name(), perfMonSmStatus_ ? perfMonSmStatus_->name() : "" );
   ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
   ctrlSm_->maybeTriggerEvent();
}

void CmisPerfMonReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrPerfMonSmStatus_ ) vyrPerfMonSmStatus_->hasNotificationActiveIs( on );
}

} // namespace Moduvar
