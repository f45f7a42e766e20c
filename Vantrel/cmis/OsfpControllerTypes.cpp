#include "Vantrel/cmis/OsfpControllerTypes.h"

#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

Vyr::TraceHandle const & moduvarSmTrace() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   return h;
}

// ---------------------------------------------------------------- CmisSmTrace

CmisSmTrace::CmisSmTrace( char const * func, Pelin::String const & smName, int level )
      : func_( func ? func : "" ), smName_( smName ), level_( level ) {
   int const lvl = level_ == 9 ? 9 : 5;
   VTRACE( moduvarSmTrace(), lvl, "In {} {}", func_, smName_ );
}

CmisSmTrace::~CmisSmTrace() {
   int const lvl = level_ == 9 ? 9 : 6;
   VTRACE( moduvarSmTrace(), lvl, "Out {} {}", func_, smName_ );
}

void clearSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   VANTREL_ASSERT( req, "req" );
   req->clear();
}

// ---------------------------------------------------------------- OsfpCommonSmData

OsfpCommonSmData::~OsfpCommonSmData() {
   localLineSystemCliConfigDel();
   cmisConfigCliDel();
}

Vyr::Ptr< OsfpCommonSmData > OsfpCommonSmData::OsfpCommonSmDataIs( Pelin::String const & name ) {
   auto r = Vyr::make< OsfpCommonSmData >( name );
   r->hasNotificationActiveIs( true );
   return r;
}

Vyr::Ptr< OsfpCommonSmData > osfpCommonSmDataFactory( Pelin::String const & name ) {
   return OsfpCommonSmData::OsfpCommonSmDataIs( name );
}

Vyr::Ptr< CmisCliConfig > const & OsfpCommonSmData::cmisConfigCliIs( Pelin::String const & n ) {
   if ( cmisConfigCli_ && cmisConfigCli_->name() == n ) return cmisConfigCli_;
   auto c = Vyr::make< CmisCliConfig >( n );
   c->hasNotificationActiveIs( true );
   cmisConfigCli_ = c;
   notify( "cmisConfigCli" );
   return cmisConfigCli_;
}

Vyr::Ptr< CmisCliConfig > OsfpCommonSmData::cmisConfigCliDel() {
   Vyr::Ptr< CmisCliConfig > old = std::move( cmisConfigCli_ );
   cmisConfigCli_ = nullptr;
   if ( old ) notify( "cmisConfigCli" );
   return old;
}

Vyr::Ptr< LineSystem::LineSystemCliConfig > const & OsfpCommonSmData::localLineSystemCliConfigIs(
   Pelin::String const & n ) {
   if ( localLineSystemCliConfig_ && localLineSystemCliConfig_->name() == n ) {
      return localLineSystemCliConfig_;
   }
   auto c = Vyr::make< LineSystem::LineSystemCliConfig >( n );
   c->hasNotificationActiveIs( true );
   localLineSystemCliConfig_ = c;
   notify( "localLineSystemCliConfig" );
   return localLineSystemCliConfig_;
}

Vyr::Ptr< LineSystem::LineSystemCliConfig > OsfpCommonSmData::localLineSystemCliConfigDel() {
   Vyr::Ptr< LineSystem::LineSystemCliConfig > old = std::move( localLineSystemCliConfig_ );
   localLineSystemCliConfig_ = nullptr;
   if ( old ) notify( "localLineSystemCliConfig" );
   return old;
}

bool OsfpCommonSmData::relluReloadUnderway() const {
   auto const & s = xcvrAgentRelluReloadStatus();
   return s && s->relluReloadUnderway();
}

void OsfpCommonSmData::relluReloadUnderwayIs( bool v ) {
   if ( auto const & s = xcvrAgentRelluReloadStatus() ) s->relluReloadUnderwayIs( v );
}

// ---------------------------------------------------------------- OsfpBaseSm

// Keeps the record alive for the machine; it reacts to nothing.
class OsfpBaseSm::VyrOcsd : public Vantrel::AgentReactor< OsfpBaseSm, OsfpCommonSmData > {
 public:
   using AgentReactor::AgentReactor;
   Vyr::Ptr< OsfpCommonSmData > record() const {
      return Vyr::Ptr< OsfpCommonSmData >( const_cast< OsfpCommonSmData * >( notifier() ) );
   }

 protected:
   void handle( std::string_view, std::string const & ) override {}
};

OsfpBaseSm::OsfpBaseSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm )
      : ctrlSm_( ctrlSm ), iCtrlSm_( ctrlSm ) {
   if ( ocsd ) {
      vyrOcsd_ = std::make_unique< VyrOcsd >( ocsd, this );
      vyrOcsd_->hasNotificationActiveIs( true );
   }
   clockIs( ctrlSm ? ctrlSm->clock() : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ) );
}

OsfpBaseSm::~OsfpBaseSm() {
   vyrDoZombieReactors( true );
   if ( vyrOcsd_ ) vyrOcsd_->ownerIs( nullptr );
   if ( vyrRequest_ ) vyrRequest_->ownerIs( nullptr );
   if ( clock_ ) clock_->ownerIs( nullptr );
}

Vyr::Ptr< OsfpCommonSmData > OsfpBaseSm::ocsd() const {
   return vyrOcsd_ ? vyrOcsd_->record() : Vyr::Ptr< OsfpCommonSmData >();
}

Pelin::String OsfpBaseSm::name() const {
   return vyrOcsd_ && vyrOcsd_->notifier() ? vyrOcsd_->notifier()->name() : Pelin::String();
}

void OsfpBaseSm::outstandingRequestIs( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   if ( req.ptr() == outstandingRequest_.ptr() && ( vyrRequest_ || !req ) ) return;
   outstandingRequest_ = req;
   vyrRequest_.reset();
   if ( req ) {
      vyrRequest_ = std::make_unique< VyrSmbusRequest< OsfpBaseSm > >(
         req, this, &OsfpBaseSm::handleSmbusRequest );
      vyrRequest_->hasNotificationActiveIs( hasNotificationActive() );
   }
}

void OsfpBaseSm::doStartSmbusRequest( Vyr::Ptr< Hardware::UbokRequest > const & req ) {
   VANTREL_ASSERT( req, "req" );
   outstandingRequestIs( req );
   if ( ctrlSm_ ) ctrlSm_->eventNotificationMaskedIs( true );
   req->stateIs( Hardware::UbokRequest::started );
}

void OsfpBaseSm::timeMinIs( Vyr::Seconds t ) {
   if ( clock_ ) clock_->timeMinIs( t );
}

Vyr::Seconds OsfpBaseSm::timeMin() const { return clock_ ? clock_->timeMin() : Vyr::never; }

void OsfpBaseSm::clockIs( Vyr::Ptr< Vyr::Clock const > const & clock ) {
   // The machine's timer lives on the event loop; a null clock still gets a
   // reactor so that every machine has its timer.
   if ( clock_ && clock_->notifier().ptr() == clock.ptr() ) return;
   if ( !clock_ ) {
      clock_ = std::make_unique< Vyr::ClockReactor< OsfpBaseSm > >(
         clock, this, &OsfpBaseSm::handleTimeoutReaction );
   } else {
      clock_->notifierIs( clock );
   }
   if ( !clock_->isZombie() ) handleTimeoutReaction();
}

void OsfpBaseSm::handleTimeoutReaction() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( !initialized_ ) {
      timeMinIs( Vyr::never );
      initialized_ = true;
      return;
   }
   Vyr::Ptr< OsfpBaseSm > keep( this );  // the handler may end the machine
   handleTimeout();
}

std::uint8_t OsfpBaseSm::smbusRequestHelperWithPageInfo(
   std::optional< Xcvr::CmisBankAndPage > const & page ) {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( outstandingRequest_, "outstandingRequest()" );
   Vyr::Ptr< OsfpBaseSm > keep( this );
   Vyr::Ptr< Hardware::UbokRequest > req = outstandingRequest_;
   std::uint8_t const status = req->status();
   VTRACE( moduvarSmTrace(), 7, "{} SMBus request status: {}", name(), status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      if ( ctrlSm_ ) ctrlSm_->processSmbusSuccess();
      onSmbusSuccess( page );
      // Done with the bus for now: let held-back triggers through. Only the
      // active machine's mask is its own to clear (a machine that ended has
      // had it cleared by the scheduler, and its successor may have set it).
      if ( ctrlSm_ && ctrlSm_->activeSm().ptr() == this &&
           req->state() != Hardware::UbokRequest::started ) {
         ctrlSm_->eventNotificationMaskedIs( false );
      }
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      bool const retry = ctrlSm_ ? ctrlSm_->processSmbusFailure() : false;
      if ( retry ) {
         req->stateIs( Hardware::UbokRequest::completed );
         ctrlSm_->eventNotificationMaskedIs( false );
         timeMinIs( Vyr::System::currentTime() + ctrlSm_->smbusRetryInterval() );
         onSmbusFail();
      } else {
         onSmbusFatal();
      }
   }
   return status;
}

void OsfpBaseSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrOcsd_ ) vyrOcsd_->hasNotificationActiveIs( on );
   if ( vyrRequest_ ) vyrRequest_->hasNotificationActiveIs( on );
   if ( clock_ ) clock_->hasNotificationActiveIs( on );
}

void OsfpBaseSm::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   if ( vyrOcsd_ ) vyrOcsd_->isZombieIs( true );
   if ( vyrRequest_ ) vyrRequest_->isZombieIs( true );
   if ( clock_ ) clock_->isZombieIs( true );
}

// ---------------------------------------------------------------- SmbusLocalData

Vyr::Ptr< SmbusLocalData > SmbusLocalData::SmbusLocalDataIs() {
   auto d = Vyr::make< SmbusLocalData >();
   d->hasNotificationActiveIs( true );
   return d;
}

Vyr::Ptr< SmbusLocalData > smbusLocalDataFactory() { return SmbusLocalData::SmbusLocalDataIs(); }

} // namespace Moduvar
