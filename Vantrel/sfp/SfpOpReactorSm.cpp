#include "Vantrel/sfp/SfpOpReactorSm.h"

#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "SfpOpReactorSm" );
using Model = Xcvr::XcvrBaseTProgrammingModel;
} // namespace

SfpOpReactorSm::SfpOpReactorSm( std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback,
                                Xcvr::XcvrBaseTProgrammingModel pgmModel,
                                Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
                                Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                                Vyr::Seconds resetReadyTime )
      : Vyr::Entity( name ),
        callback_( std::move( callback ) ),
        smbusUbokDesc_( std::move( smbusUbokDesc ) ),
        configRt_( std::move( configRt ) ) {
   pgmModelIs( pgmModel );
   resetReadyTimeIs( resetReadyTime );
   if ( auto const & c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< SfpOpReactorSm > >( c, this, &SfpOpReactorSm::handleTimeout );
   }
}

SfpOpReactorSm::~SfpOpReactorSm() {
   if ( clock_ ) clock_->isZombieIs( true );
}

Vyr::Ptr< SfpOpReactorSm > SfpOpReactorSm::SfpOpReactorSmIs(
   std::string const & name, Vyr::Ptr< SfpOpReactorCallback > callback, Xcvr::XcvrBaseTProgrammingModel pgmModel,
   Vyr::Ptr< SmbusUbok::UbokDesc const > smbusUbokDesc,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt, Vyr::Seconds resetReadyTime ) {
   auto r = Vyr::make< SfpOpReactorSm >( name, std::move( callback ), pgmModel, std::move( smbusUbokDesc ),
                                         std::move( configRt ), resetReadyTime );
   r->hasNotificationActiveIs( true );
   return r;
}

bool SfpOpReactorSm::sameAs( std::string const & name, SfpOpReactorCallback const * callback,
                             Xcvr::XcvrBaseTProgrammingModel pgmModel, SmbusUbok::UbokDesc const * desc,
                             Hardware::Moduvar::SfpPlusControllerConfig const * configRt,
                             Vyr::Seconds resetReadyTime ) const {
   return this->name() == name && callback_.ptr() == callback && this->pgmModel() == pgmModel &&
          smbusUbokDesc_.ptr() == desc && configRt_.ptr() == configRt && this->resetReadyTime() == resetReadyTime;
}

void SfpOpReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::Entity::hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
   if ( !on ) {
      // Nothing is reported once the owner has let go.
      outcomes_.clear();
      resetPhase_ = ResetPhase::idle;
      resetDeadline_ = Vyr::never;
      readActiveIs( false );
      programActiveIs( false );
      resetActiveIs( false );
      if ( clock_ ) clock_->timeMinIs( Vyr::never );
   }
}

void SfpOpReactorSm::post( std::function< void() > outcome ) {
   outcomes_.push_back( std::move( outcome ) );
   if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() );
}

void SfpOpReactorSm::doReadPhy() {
   VANTREL_ASSERT( pgmModel() == Model::programmingModel3, "pgmModel() == Xcvr::programmingModel3()" );
   VANTREL_ASSERT( smbusUbokDesc(), "smbusUbokDesc()" );
   VANTREL_ASSERT( !readActive(), "read sm already active" );
   readActiveIs( true );
   VTRACE( tr, 4, "{} PHY read: the mailbox of this PHY is not driven; the read fails", name() );
   post( [ this ] {
      readActiveIs( false );
      if ( callback_ ) callback_->readOpDone( Result::failed, Cause::opError, Xcvr::XcvrBaseTProgramState::notProgrammed );
   } );
}

void SfpOpReactorSm::doProgramPhy( Xcvr::XcvrBaseTProgramState target ) {
   VANTREL_ASSERT( target != Xcvr::XcvrBaseTProgramState::notProgrammed, "target != notProgrammed" );
   VANTREL_ASSERT( !programActive(), "program sm already active" );
   programActiveIs( true );
   VTRACE( tr, 4, "{} PHY program to {}: the mailbox of this PHY is not driven; the program fails", name(),
           toString( target ) );
   post( [ this ] {
      programActiveIs( false );
      if ( callback_ ) callback_->programOpDone( Result::failed, Cause::opError );
   } );
}

void SfpOpReactorSm::doResetPhy() {
   VANTREL_ASSERT( !resetActive(), "!( mraResetSm() || txDisableResetSm() ) && \"reset sm already active\"" );
   resetActiveIs( true );
   if ( pgmModel() == Model::programmingModel3 ) {
      VANTREL_ASSERT( smbusUbokDesc(), "smbusUbokDesc()" );
      VTRACE( tr, 4, "{} PHY soft reset: the mailbox of this PHY is not driven; the reset fails", name() );
      post( [ this ] {
         resetActiveIs( false );
         if ( callback_ ) callback_->resetOpDone( Result::failed, Cause::opError );
      } );
      return;
   }
   VANTREL_ASSERT( configRt(), "configRt()" );
   VTRACE( tr, 4, "{} PHY reset: TX_DISABLE asserted for {} s", name(), resetHoldTime() );
   configRt_->txDisableIs( true );
   resetPhase_ = ResetPhase::holding;
   resetDeadline_ = Vyr::System::currentTime() + resetHoldTime();
   if ( clock_ ) clock_->timeMinIs( outcomes_.empty() ? resetDeadline_ : Vyr::System::currentTime() );
}

void SfpOpReactorSm::handleTimeout() {
   Vyr::Seconds const now = Vyr::System::currentTime();
   // The reset's own wait first: an outcome reported below may start
   // another reset.
   if ( resetPhase_ != ResetPhase::idle && now >= resetDeadline_ ) {
      if ( resetPhase_ == ResetPhase::holding ) {
         VTRACE( tr, 4, "{} PHY reset: TX_DISABLE released, ready in {} s", name(), resetReadyTime() );
         configRt_->txDisableIs( false );
         resetPhase_ = ResetPhase::warming;
         resetDeadline_ = now + resetReadyTime();
      } else {
         resetPhase_ = ResetPhase::idle;
         resetDeadline_ = Vyr::never;
         outcomes_.push_back( [ this ] {
            resetActiveIs( false );
            if ( callback_ ) callback_->resetOpDone( Result::success, Cause::none );
         } );
      }
   }
   // Each outcome runs from the loop, one by one; one may release the
   // reactor's last reference, so nothing is touched after it.
   Vyr::Ptr< SfpOpReactorSm > self;
   if ( references() > 0 ) self = Vyr::Ptr< SfpOpReactorSm >( this );
   while ( !outcomes_.empty() && hasNotificationActive() ) {
      auto outcome = std::move( outcomes_.front() );
      outcomes_.pop_front();
      outcome();
   }
   if ( clock_ && hasNotificationActive() ) clock_->timeMinIs( outcomes_.empty() ? resetDeadline_ : now );
}

} // namespace Moduvar
