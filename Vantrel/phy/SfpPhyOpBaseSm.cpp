#include "Vantrel/phy/SfpPhyOpBaseSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

Vyr::TraceHandle const & sfpPhyTrace() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   return h;
}

Vyr::TraceHandle const & sfpPhyDuologTrace() {
   static Vyr::TraceHandle const h( "Duolog" );
   return h;
}

SfpPhyOpBaseSm::SfpPhyOpBaseSm( std::string name, OpType opType, Vyr::Ptr< SfpOpConfig const > config,
                                Vyr::Ptr< SfpOpStatus > status )
      : name_( std::move( name ) ), opType_( opType ), config_( std::move( config ) ), status_( std::move( status ) ) {
   if ( config_ ) {
      vyrConfig_ = std::make_unique< SfpAttrReactor< SfpPhyOpBaseSm > >(
         config_.ptr(), this, SfpOpConfig::Attr::requestGen, &SfpPhyOpBaseSm::handleRequestGen );
   }
}

SfpPhyOpBaseSm::~SfpPhyOpBaseSm() {
   doMaybeCancel();
   vyrConfig_.reset();
}

void SfpPhyOpBaseSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrConfig_ ) vyrConfig_->hasNotificationActiveIs( on );
}

void SfpPhyOpBaseSm::retire() {
   doCleanup();
   hasNotificationActiveIs( false );
   doMaybeCancel();
}

void SfpPhyOpBaseSm::handleRequestGen() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   if ( !config_ || !status_ ) return;
   if ( config_->requestGen() == status_->requestGenAck() ) return;
   VANTREL_ASSERT( opState_ == InternalState::done, "opState() == done() && \"request while an op is started\"" );
   opState_ = InternalState::started;
   status_->resultIs( Result::unknown );
   status_->failureCauseIs( Cause::none );
   VTRACE( sfpPhyTrace(), 9, "SfpPhyOpBaseSm::handleRequestGen {} initiate op {}", name_, toString( opType_ ) );
   startOp();
}

void SfpPhyOpBaseSm::opDone( Result result, Cause cause ) {
   VTRACE( sfpPhyTrace(), 9, "SfpPhyOpBaseSm::opDone {} complete op {}", name_, toString( opType_ ) );
   opState_ = InternalState::done;
   if ( !status_ ) return;
   status_->resultIs( result );
   status_->failureCauseIs( cause );
   // The requester may run (and drop this machine) inside this call.
   Vyr::Ptr< SfpOpStatus > const status = status_;
   status->requestGenAckIs( config_ ? config_->requestGen() : status->requestGenAck() );
}

void SfpPhyOpBaseSm::doMaybeCancel() {
   if ( opState_ == InternalState::started ) opDone( Result::failed, Cause::opCanceled );
}

} // namespace Moduvar
