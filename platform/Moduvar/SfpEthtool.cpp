#include "Moduvar/SfpEthtool.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "SfpEthtoolSm" );
} // namespace

// ---------------------------------------------------------------- reader
struct SfpEepromReader::Watcher : Vyr::NotifieeConst {
   explicit Watcher( SfpEepromReader * o ) : owner( o ) {}
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( owner && attr == Hardware::UbokRequest::Attr::state ) owner->completed();
   }
   SfpEepromReader * owner;
};

SfpEepromReader::SfpEepromReader( Vyr::Ptr< Hardware::UbokAccess > const & access )
      : access_( access ), watcher_( std::make_unique< Watcher >( this ) ) {
   if ( access_ ) {
      request_ = access_->newRequest();
      watcher_->notifierIs( request_.ptr() );
   }
}

SfpEepromReader::~SfpEepromReader() {
   watcher_->owner = nullptr;
   cancel();
}

void SfpEepromReader::cancel() const {
   done_ = nullptr;
   if ( !request_ ) return;
   if ( request_->state() == Hardware::UbokRequest::started && request_->access() ) {
      request_->access()->withdraw( request_.ptr() );
   }
   request_->stateIs( Hardware::UbokRequest::completed );
}

void SfpEepromReader::readA0( Done done ) const {
   if ( !request_ ) {
      if ( auto l = Vyr::EventLoop::current() ) {
         l->post( [ d = std::move( done ) ] { d( false, {} ); } );
      }
      return;
   }
   cancel();
   done_ = std::move( done );
   request_->clear();
   request_->stateIs( Hardware::UbokRequest::idle );
   request_->makeReadOp( Hardware::ubokAddr( 0x50, 0 ), 256 );
   request_->stateIs( Hardware::UbokRequest::started );
}

void SfpEepromReader::completed() const {
   if ( request_->state() != Hardware::UbokRequest::completed || !done_ ) return;
   auto done = std::move( done_ );
   done_ = nullptr;
   bool const ok = request_->status() == Hardware::UbokRequest::statusSuccess;
   auto const & d = request_->result( 0 );
   done( ok, Pelin::Bytes( d.begin(), d.end() ) );
}

// ---------------------------------------------------------------- machine
struct SfpEthtoolSm::Watcher : Vyr::NotifieeConst {
   explicit Watcher( SfpEthtoolSm * o ) : owner( o ) {}
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( owner && attr == Hardware::Moduvar::SfpPlusControllerStatus::Attr::presenceStatus ) owner->handlePresence();
   }
   SfpEthtoolSm * owner;
};

SfpEthtoolSm::SfpEthtoolSm( SfpEthtoolSmArgs a )
      : a_( std::move( a ) ), watcher_( std::make_unique< Watcher >( this ) ) {
   if ( xcvrStatus_ ) {
      vendorInfoSm_ = Xcvr::SfpVendorInfoSm::SfpVendorInfoSmIs( xcvrStatus_ );
      mediaTypeSm_ = Xcvr::SfpMediaTypeSm::SfpMediaTypeSmIs( xcvrStatus_ );
   }
   if ( auto const & c = Vyr::activityManager().clock ) {
      clock_ = std::make_unique< Vyr::ClockReactor< SfpEthtoolSm > >( c, this, &SfpEthtoolSm::handleTimeout );
   }
}

SfpEthtoolSm::~SfpEthtoolSm() {
   watcher_->owner = nullptr;
   watcher_->notifierIs( nullptr );
   if ( clock_ ) clock_->isZombieIs( true );
   if ( reader_ ) reader_->cancel();
}

Vyr::Ptr< SfpEthtoolSm > SfpEthtoolSm::SfpEthtoolSmIs(
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status,
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt, Vyr::Ptr< Zumb::TimerWheel const > timerWheel,
   Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus, Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus,
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig,
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus, Vyr::Ptr< Xcvr::Xgc const > xgc,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir,
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir,
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause, Vyr::Ptr< SfpEepromReader const > eepromReader ) {
   auto sm = Vyr::make< SfpEthtoolSm >( SfpEthtoolSmArgs{
      std::move( status ), std::move( configRt ), std::move( timerWheel ), std::move( xcvrStatus ),
      std::move( xcvrConfig ), std::move( ethIntfStatus ), std::move( ethIntfConfig ), std::move( ethIntfXcvrStatus ),
      std::move( xgc ), std::move( capabilitiesDir ), std::move( phyAutonegStatusDir ),
      std::move( xcvrPowerUnsupportedCause ), std::move( eepromReader ) } );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void SfpEthtoolSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   watcher_->hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
   if ( vendorInfoSm_ ) vendorInfoSm_->hasNotificationActiveIs( on );
   if ( mediaTypeSm_ ) mediaTypeSm_->hasNotificationActiveIs( on );
}

void SfpEthtoolSm::start() {
   if ( started_ ) return;
   started_ = true;
   watcher_->notifierIs( status_.ptr() );
   handlePresence();
}

void SfpEthtoolSm::handlePresence() {
   if ( !started_ || !status_ ) return;
   if ( reader_ ) reader_->cancel();
   if ( !status_->modulePresent() ) {
      if ( clock_ ) clock_->timeMinIs( Vyr::never );
      publishAbsent();
      return;
   }
   if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() + settleTime );
}

void SfpEthtoolSm::handleTimeout() {
   if ( !reader_ || !status_ || !status_->modulePresent() ) return;
   ++reads_;
   // The destructor cancels the read, so the reader never calls a machine
   // that is gone.
   reader_->readA0(
      [ this ]( bool ok, Pelin::Bytes const & a0 ) { handleRead( ok, a0 ); } );
}

void SfpEthtoolSm::handleRead( bool ok, Pelin::Bytes const & a0 ) {
   if ( !xcvrStatus_ || !status_ || !status_->modulePresent() ) return;
   auto & st = *xcvrStatus_;
   if ( !ok ) {
      VTRACE( tr, 1, "{} module memory not read; tried again", status_->name() );
      if ( clock_ ) clock_->timeMinIs( Vyr::System::currentTime() + 5.0 );
      return;
   }
   st.idEepromContentsIs( 0, a0 );
   auto valid = st.idEepromChecksumValid( 0 );
   st.warmIs( true );
   if ( !( valid && *valid ) ) {
      VTRACE( tr, 1, "{} module memory fails its checksums; not published", status_->name() );
      return;
   }
   if ( st.presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      st.presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      st.presenceChangesInc();
      st.lastPresenceChangeIs( Vyr::System::currentTime() );
      st.generationIdInc();
   }
   if ( configRt_ ) configRt_->txDisableIs( false );
}

void SfpEthtoolSm::publishAbsent() {
   if ( configRt_ ) configRt_->txDisableIs( true );
   if ( !xcvrStatus_ ) return;
   auto & st = *xcvrStatus_;
   st.warmIs( true );
   if ( st.presence() == Xcvr::XcvrPresence::xcvrNotPresent ) {
      // A module never published present (its memory failed its checksums)
      // still had its memory read: the empty slot keeps nothing of it.
      if ( !st.idEepromContents( 0 ).empty() ) st.idEepromContentsIs( 0, {} );
      return;
   }
   st.presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   st.presenceChangesInc();
   st.lastPresenceChangeIs( Vyr::System::currentTime() );
   st.idEepromContentsIs( 0, {} );
   st.generationIdInc();
}

} // namespace Moduvar
