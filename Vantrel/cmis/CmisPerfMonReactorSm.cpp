#include "Vantrel/cmis/CmisPerfMonReactorSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisPerfMonReactorSm::VyrPerfMonSmStatus
      : public Vantrel::AgentReactor< CmisPerfMonReactorSm, Xcvr::PerfMonSmStatus > {
 public:
   VyrPerfMonSmStatus( Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & w, CmisPerfMonReactorSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::pollingRequest } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::pollingRequest ) owner()->handlePollingRequest();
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
   r->handleInitialized();
   return r;
}

Pelin::String CmisPerfMonReactorSm::name() const {
   return perfMonSmStatus_ ? Pelin::String( perfMonSmStatus_->name() ) : Pelin::String();
}

void CmisPerfMonReactorSm::handleInitialized() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonReactorSm::handleInitialized()", name(), 5 );
   handlePollingRequest();
   initialized_ = true;
}

void CmisPerfMonReactorSm::handlePollingRequest() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonReactorSm::handlePollingRequest()", name(), 5 );
   if ( !ctrlSm_ || !perfMonSmStatus_ ) return;
   Xcvr::PerfMonEvent const req = perfMonSmStatus_->pollingRequest();
   VTRACE( moduvarSmTrace(), 9, "handlePollingRequest{} pollingRequest gen id: {} completed: {}", name(),
           req.generationId, req.completed );
   if ( !ctrlSm_->initialized() ) {
      VTRACE( moduvarSmTrace(), 9, "{} ctrlSm not yet initialized, so returning.", name() );
      return;
   }
   if ( !req.completed ) return;
   VTRACE( moduvarSmTrace(), 9, " scheduling perfMonPollingRequest event for {}", name() );
   ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
   ctrlSm_->maybeTriggerEvent();
}

void CmisPerfMonReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrPerfMonSmStatus_ ) vyrPerfMonSmStatus_->hasNotificationActiveIs( on );
}

} // namespace Moduvar
