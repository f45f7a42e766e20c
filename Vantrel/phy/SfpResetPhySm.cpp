#include "Vantrel/phy/SfpResetPhySm.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

Vyr::Ptr< SfpResetPhyConfig > SfpResetPhyConfig::SfpResetPhyConfigIs() {
   auto c = Vyr::make< SfpResetPhyConfig >();
   c->hasNotificationActiveIs( true );
   return c;
}

Vyr::Ptr< SfpResetPhyStatus > SfpResetPhyStatus::SfpResetPhyStatusIs() {
   auto s = Vyr::make< SfpResetPhyStatus >();
   s->hasNotificationActiveIs( true );
   return s;
}

SfpResetPhyBaseSm::SfpResetPhyBaseSm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                                      Vyr::Ptr< SfpResetPhyStatus > status )
      : SfpPhyOpBaseSm( std::move( name ), OpType::resetPhy, config, status ), resetConfig_( std::move( config ) ),
        resetStatus_( std::move( status ) ) {}

void SfpResetPhyBaseSm::startOp() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   doReset();
}

void SfpResetPhyBaseSm::resetDone( Result result, Cause cause ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   opDone( result, cause );
}

// ---------------------------------------------------------------- pin reset
SfpTxDisableResetPhySm::SfpTxDisableResetPhySm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                                                Vyr::Ptr< SfpResetPhyStatus > status,
                                                Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt )
      : SfpResetPhyBaseSm( std::move( name ), std::move( config ), std::move( status ) ),
        configRt_( std::move( configRt ) ) {
   if ( auto const & c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< SfpTxDisableResetPhySm > >(
         c, this, &SfpTxDisableResetPhySm::handleTimeout );
   }
   handleInitialized();
}

SfpTxDisableResetPhySm::~SfpTxDisableResetPhySm() {
   doCleanup();
   clock_.reset();
}

Vyr::Ptr< SfpTxDisableResetPhySm > SfpTxDisableResetPhySm::SfpTxDisableResetPhySmIs(
   std::string name, Vyr::Ptr< SfpResetPhyConfig const > config, Vyr::Ptr< SfpResetPhyStatus > status,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt ) {
   auto m = Vyr::make< SfpTxDisableResetPhySm >( std::move( name ), std::move( config ), std::move( status ),
                                                 std::move( configRt ) );
   m->hasNotificationActiveIs( true );
   return m;
}

void SfpTxDisableResetPhySm::handleInitialized() {
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
   initialized_ = true;
   handleRequestGen();
}

void SfpTxDisableResetPhySm::hasNotificationActiveIs( bool on ) {
   SfpResetPhyBaseSm::hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void SfpTxDisableResetPhySm::armClock( Vyr::Seconds in ) {
   if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() + in );
}

void SfpTxDisableResetPhySm::doCleanup() {
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
}

void SfpTxDisableResetPhySm::assertReset() {
   if ( configRt_ ) configRt_->txDisableIs( true );
}

void SfpTxDisableResetPhySm::deassertReset() {
   if ( configRt_ ) configRt_->txDisableIs( false );
}

void SfpTxDisableResetPhySm::doReset() {
   state_ = InternalState::inReset;
   assertReset();
   armClock( resetHoldTime_ );
}

void SfpTxDisableResetPhySm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ ) return;
   VTRACE( sfpPhyTrace(), 4, "SfpTxDisableResetPhySm::handleTimeout {} state {}", name(), toString( state_ ) );
   switch ( state_ ) {
    case InternalState::inReset:
      deassertReset();
      armClock( resetReadyTime_ );
      state_ = InternalState::warmup;
      break;
    case InternalState::warmup:
      state_ = InternalState::unknown;
      resetDone( Result::success, Cause::none );
      break;
    case InternalState::unknown: break;
   }
}

// ---------------------------------------------------------------- soft reset
SfpMraResetPhySm::SfpMraResetPhySm( std::string name, Vyr::Ptr< SfpResetPhyConfig const > config,
                                    Vyr::Ptr< SfpResetPhyStatus > status,
                                    Vyr::Ptr< Hardware::UbokRequest > smbusRequest )
      : SfpResetPhyBaseSm( std::move( name ), std::move( config ), std::move( status ) ),
        smbusRequest_( std::move( smbusRequest ) ) {
   if ( auto const & c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< SfpMraResetPhySm > >( c, this, &SfpMraResetPhySm::handleTimeout );
   }
   handleInitialized();
}

SfpMraResetPhySm::~SfpMraResetPhySm() {
   doCleanup();
   clock_.reset();
   vyrMraUbok_.reset();
   transport_ = {};
   mraUbok_ = nullptr;
}

Vyr::Ptr< SfpMraResetPhySm > SfpMraResetPhySm::SfpMraResetPhySmIs( std::string name,
                                                                  Vyr::Ptr< SfpResetPhyConfig const > config,
                                                                  Vyr::Ptr< SfpResetPhyStatus > status,
                                                                  Vyr::Ptr< Hardware::UbokRequest > smbusRequest ) {
   auto m = Vyr::make< SfpMraResetPhySm >( std::move( name ), std::move( config ), std::move( status ),
                                           std::move( smbusRequest ) );
   m->hasNotificationActiveIs( true );
   return m;
}

void SfpMraResetPhySm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   mraUbok_ = SfpMraUbok::SfpMraUbokIs();
   vyrMraUbok_ = std::make_unique< SfpAttrReactor< SfpMraResetPhySm > >( mraUbok_.ptr(), this, SfpMraUbok::Attr::status,
                                                                        &SfpMraResetPhySm::handleMraStatus );
   transport_ = sfpMraTransportIs( name(), mraUbok_, smbusRequest_, true, resetReadyTime_ );
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
   initialized_ = true;
   handleRequestGen();
}

void SfpMraResetPhySm::hasNotificationActiveIs( bool on ) {
   SfpResetPhyBaseSm::hasNotificationActiveIs( on );
   if ( vyrMraUbok_ ) vyrMraUbok_->hasNotificationActiveIs( on );
   transport_.hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void SfpMraResetPhySm::doCleanup() {
   if ( mraUbok_ ) mraUbok_->stateIs( SfpMraUbok::State::cancelled );
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
}

void SfpMraResetPhySm::doReset() {
   if ( clock_ ) clock_->timeMinIs( Vyr::never );
   assertReset();
}

void SfpMraResetPhySm::assertReset() {
   state_ = InternalState::writeReset;
   mraUbok_->stateIs( SfpMraUbok::State::cancelled );
   mraUbok_->stateIs( SfpMraUbok::State::opened );
   mraUbok_->addWriteOp( HalAqratePhy::GlobalStandardControl1::mmd(), HalAqratePhy::GlobalStandardControl1::addr(),
                         softResetValue );
   mraUbok_->stateIs( SfpMraUbok::State::started );
}

void SfpMraResetPhySm::handleMraStatus() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto const status = mraUbok_->status();
   VTRACE( sfpPhyTrace(), 4, "SfpMraResetPhySm::handleMraStatus {} state {} status {}", name(), toString( state_ ),
           toString( status ) );
   if ( status == SfpMraUbok::Status::idle ) return;
   if ( status == SfpMraUbok::Status::aborted ) return;  // our own cancel, in any state
   VANTREL_ASSERT( state_ == InternalState::writeReset,
                   "mraUbok()->status() == SfpMraUbok::idle() || state() == writeReset()" );
   switch ( status ) {
    case SfpMraUbok::Status::failed:
      SFP_PHY_DUOLOG( 0, "SfpMraResetPhySm::handleMraStatus: {} reset failed, cause:{}", name(),
              toString( mraUbok_->failureCause() ) );
      state_ = InternalState::unknown;
      resetDone( Result::failed, mraUbok_->failureCause() );
      break;
    case SfpMraUbok::Status::succeeded:
      // The mailbox has already waited out the ready time.
      if ( clock_ ) {
         clock_->timeMinIs( Vyr::System::currentTime() + ( transport_.direct ? resetReadyTime_ : 0.0 ) );
      }
      state_ = InternalState::warmup;
      VTRACE( sfpPhyTrace(), 4, "SfpMraResetPhySm::handleMraStatus {} write of reset succeeded ", name() );
      break;
    default: break;
   }
}

void SfpMraResetPhySm::handleTimeout() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ ) return;
   VTRACE( sfpPhyTrace(), 4, "SfpMraResetPhySm::handleTimeout {} state {}", name(), toString( state_ ) );
   switch ( state_ ) {
    case InternalState::writeReset: VANTREL_ASSERT( false, "state() != writeReset()" ); break;
    case InternalState::warmup:
      state_ = InternalState::unknown;
      resetDone( Result::success, Cause::none );
      break;
    case InternalState::unknown: break;
   }
}

} // namespace Moduvar
