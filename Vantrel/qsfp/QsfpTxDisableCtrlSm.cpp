#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ModuvarSm" );
Vyr::TypeRegistrar< QsfpTxDisableCtrlSm > txDisableType( "Moduvar::QsfpTxDisableCtrlSm" );
} // namespace

Vyr::Ptr< QsfpTxDisableCtrlSm > QsfpTxDisableCtrlSm::QsfpTxDisableCtrlSmIs( std::string const & name,
                                                                          QsfpPlusCtrlSm * parent ) {
   auto m = Vyr::make< QsfpTxDisableCtrlSm >( name, parent );
   m->hasNotificationActiveIs( true );
   return m;
}

QsfpTxDisableCtrlSm::QsfpTxDisableCtrlSm( std::string const & name, QsfpPlusCtrlSm * parent )
      : name_( name ), parent_( parent ) {
   if ( auto c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< QsfpTxDisableCtrlSm > >(
         c, this, &QsfpTxDisableCtrlSm::handleSubstateTransition );
      handleSubstateTransition();
   }
}

QsfpTxDisableCtrlSm::~QsfpTxDisableCtrlSm() {
   cleanup();
   if ( clock_ ) clock_->ownerIs( nullptr );
}

void QsfpTxDisableCtrlSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void QsfpTxDisableCtrlSm::arm( Vyr::Seconds at ) {
   if ( clock_ ) clock_->timeMinIs( at );
}

void QsfpTxDisableCtrlSm::substateIs( Substate s ) {
   VTRACE( tr, 7, "{} old substate {} new substate {}", name_, toString( substate_ ), toString( s ) );
   substate_ = s;
}

void QsfpTxDisableCtrlSm::postWriteCycleCountIs( std::uint32_t n ) {
   if ( n == postWriteCycleCount_ ) return;
   postWriteCycleCount_ = n;
   restoreCtrlState();
}

std::uint32_t QsfpTxDisableCtrlSm::postWriteCycleCountInc( std::uint32_t n ) {
   postWriteCycleCountIs( postWriteCycleCount_ + n );
   return postWriteCycleCount_;
}

void QsfpTxDisableCtrlSm::activate( QsfpCtrlState state ) {
   savedCtrlState_ = state;
   std::uint8_t const media = parent_ ? parent_->mediaTypeCode() : 0;
   if ( setWaittimeByMediaType_ && media != 0 ) {
      if ( media == mediaTypePsm4 ) {
         txEnableWaittime_ = psm4TxEnableWaittime;
         txDisableWaittime_ = psm4TxDisableWaittime;
      } else {
         txEnableWaittime_ = 0;
         txDisableWaittime_ = 0;
      }
      VTRACE( tr, 7, "{} post txDis assert time {} post txDis deassert time {}", name_, txDisableWaittime_,
              txEnableWaittime_ );
   } else {
      txDisableWaittime_ = defaultTxDisableWaittime_;
      txEnableWaittime_ = defaultTxEnableWaittime_;
      VTRACE( tr, 7, "{} Warning: waittime is statically configured {} {}", name_, txDisableWaittime_,
              txEnableWaittime_ );
   }
   VTRACE( tr, 7, "{} saved ctrl state {}", name_, toString( state ) );
   substateIs( Substate::inWrite );
}

void QsfpTxDisableCtrlSm::postTxDisableWrite( std::uint8_t status ) {
   if ( status == Hardware::UbokRequest::statusFailure ) {
      VTRACE( tr, 5, "{} smbus transaction failed", name_ );
      postWriteCycleCountInc( 1 );
      return;
   }
   if ( substate_ == Substate::inWrite ) {
      VTRACE( tr, 7, "{} start postwrite sequence", name_ );
      startTime_ = Vyr::System::currentTime();
      handleSubstateTransition();
      return;
   }
   VTRACE( tr, 5, "{} call ignored; substate {}", name_, toString( substate_ ) );
}

void QsfpTxDisableCtrlSm::handleSubstateTransition() {
   Vyr::Seconds const now = Vyr::System::currentTime();
   switch ( substate_ ) {
    case Substate::initial:
      substateIs( Substate::idle );
      arm( now );
      break;
    case Substate::idle: break;
    case Substate::inWrite:
      substateIs( Substate::postWrite );
      arm( now + getTimeout() );
      break;
    case Substate::postWrite:
      substateIs( Substate::completed );
      arm( now );
      break;
    case Substate::completed: postWriteCycleCountInc( 1 ); break;
    default:
      VTRACE( tr, 0, "{} invalid state", name_ );
      VANTREL_ASSERT( false, " not a valid substate " );
   }
}

Vyr::Seconds QsfpTxDisableCtrlSm::getTimeout() const {
   Vyr::Seconds const t = ( parent_ && parent_->laneEnabledMap() != 0 ) ? txDisableWaittime_ : txEnableWaittime_;
   VTRACE( tr, 7, "{} timeout {}", name_, t );
   return t;
}

void QsfpTxDisableCtrlSm::restoreCtrlState() {
   substateIs( Substate::idle );
   if ( !parent_ ) return;
   if ( parent_->ctrlState() == QsfpCtrlState::doWriteEnableExtension ) {
      parent_->ctrlStateIs( savedCtrlState_ );
      VTRACE( tr, 7, "{} restore original ctrl state {}", name_, toString( savedCtrlState_ ) );
      parent_->handleSmbusRequest();
   } else {
      VTRACE( tr, 7, "{} current ctrl state is {} do nothing", name_, toString( parent_->ctrlState() ) );
   }
}

void QsfpTxDisableCtrlSm::reset() {
   arm( Vyr::never );
   substateIs( Substate::idle );
}

void QsfpTxDisableCtrlSm::cleanup() {
   VTRACE( tr, 9, "{} cleanup", name_ );
   arm( Vyr::never );
}

} // namespace Moduvar
