#include "Vantrel/mbo/ProxyXcvrSm.h"

#include <stdexcept>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "ProxyXcvrSm" );
} // namespace

class ProxyXcvrSm::VyrProxyStatus : public Vantrel::AgentReactor< ProxyXcvrSm, Xcvr::MboNewStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      auto * p = owner();
      if ( attr == Attr::presence ) p->handlePresenceChange();
      else if ( attr == Attr::generationId ) p->handleGenerationIdChange();
      else if ( attr == Attr::idEepromValid ) p->handleIdEepromValidChange();
      else if ( attr == Attr::interruptCountValid ) p->handleInterruptCountValidChange();
      else if ( attr == Attr::resetCountValid ) p->handleResetCountValidChange();
      else if ( attr == Attr::eventStatsValid ) p->handleEventStatsValidChange();
      else if ( attr == Attr::lastDomUpdateTime ) p->handleLastDomUpdateTimeChange();
      else if ( attr == Attr::xcvrStats ) p->handleXcvrStatsChange();
      else if ( attr == Attr::xcvrMgrCapabilities ) p->handleXcvrMgrCapabilitesChange();
      else if ( attr == Attr::xcvrTuningParamCapabilities ) p->handleXcvrTuningParamCapabilitiesChange();
      else if ( attr == Attr::pageContents ) p->handlePageContentsChange();
      else if ( attr == Attr::warm ) p->handleWarm();
   }
};

ProxyXcvrSm::ProxyXcvrSm( std::string const & proxyName ) : proxyName_( proxyName ) {}

ProxyXcvrSm::~ProxyXcvrSm() {
   if ( vyrProxyStatus_ ) {
      vyrProxyStatus_->isZombieIs( true );
      vyrProxyStatus_->ownerIs( nullptr );
   }
}

Vyr::Ptr< ProxyXcvrSm > ProxyXcvrSm::ProxyXcvrSmIs( std::string const & proxyName ) {
   auto p = Vyr::make< ProxyXcvrSm >( proxyName );
   p->hasNotificationActiveIs( true );
   return p;
}

void ProxyXcvrSm::xcvrStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & s ) {
   if ( !s ) throw std::invalid_argument( "ProxyXcvrSm::xcvrStatusIs: null status" );
   xcvrStatus_[ s->name() ] = s;
}

void ProxyXcvrSm::xcvrConfigIs( Vyr::Ptr< Xcvr::MboConfig const > const & c ) {
   if ( !c ) throw std::invalid_argument( "ProxyXcvrSm::xcvrConfigIs: null configuration" );
   xcvrConfig_[ c->name() ] = c;
}

void ProxyXcvrSm::proxyStatusIs( Vyr::Ptr< Xcvr::MboNewStatus > const & s ) {
   bool const changed = s.ptr() != proxyStatus_.ptr();
   proxyStatus_ = s;
   if ( !vyrProxyStatus_ ) {
      vyrProxyStatus_ = std::make_unique< VyrProxyStatus >( s, this );
      vyrProxyStatus_->hasNotificationActiveIs( hasNotificationActive() );
   } else if ( changed ) {
      vyrProxyStatus_->notifierIs( s.ptr() );
   }
   if ( changed && s ) copyAll();
}

Vyr::Ptr< Xcvr::MboNewStatus > ProxyXcvrSm::proxyStatusDel() {
   if ( vyrProxyStatus_ ) vyrProxyStatus_->hasNotificationActiveIs( false );
   return std::exchange( proxyStatus_, nullptr );
}

template< class F >
void ProxyXcvrSm::forEachTarget( F && f ) {
   if ( !proxyStatus_ ) return;
   for ( auto const & [ n, target ] : xcvrStatus_ ) {
      if ( n == proxyStatus_->name() || !target ) continue;
      f( *target );
   }
}

void ProxyXcvrSm::copyAll() {
   VTRACE( tr, 5, "{}: copying {} to its other names", proxyName_, proxyStatus_->name() );
   handlePresenceChange();
   handleGenerationIdChange();
   handleIdEepromValidChange();
   handleInterruptCountValidChange();
   handleResetCountValidChange();
   handleEventStatsValidChange();
   handleLastDomUpdateTimeChange();
   handleXcvrStatsChange();
   handleXcvrMgrCapabilitesChange();
   handleXcvrTuningParamCapabilitiesChange();
   handlePageContentsChange();
   handleWarm();
}

void ProxyXcvrSm::handlePresenceChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.presenceIs( proxyStatus_->presence() ); } );
}
void ProxyXcvrSm::handleGenerationIdChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.generationIdIs( proxyStatus_->generationId() ); } );
}
void ProxyXcvrSm::handleIdEepromValidChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.idEepromValidIs( proxyStatus_->idEepromValid() ); } );
}
void ProxyXcvrSm::handleInterruptCountValidChange() {
   forEachTarget(
      [ this ]( Xcvr::MboNewStatus & t ) { t.interruptCountValidIs( proxyStatus_->interruptCountValid() ); } );
}
void ProxyXcvrSm::handleResetCountValidChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.resetCountValidIs( proxyStatus_->resetCountValid() ); } );
}
void ProxyXcvrSm::handleEventStatsValidChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.eventStatsValidIs( proxyStatus_->eventStatsValid() ); } );
}
// The module temperature goes with the DOM update time, ahead of it: the
// temperature sensor of every name reads it when the time changes, so a hot
// module error-disables the interfaces of all its names.
void ProxyXcvrSm::handleLastDomUpdateTimeChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) {
      t.temperatureIs( proxyStatus_->temperature() );
      t.lastDomUpdateTimeIs( proxyStatus_->lastDomUpdateTime() );
   } );
}
void ProxyXcvrSm::handleXcvrStatsChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.xcvrStatsIs( proxyStatus_->xcvrStats() ); } );
}
void ProxyXcvrSm::handleXcvrMgrCapabilitesChange() {
   forEachTarget(
      [ this ]( Xcvr::MboNewStatus & t ) { t.xcvrMgrCapabilitiesIs( proxyStatus_->xcvrMgrCapabilities() ); } );
}
void ProxyXcvrSm::handleXcvrTuningParamCapabilitiesChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) {
      t.xcvrTuningParamCapabilitiesIs( proxyStatus_->xcvrTuningParamCapabilities() );
   } );
}
void ProxyXcvrSm::handlePageContentsChange() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) {
      auto const & pc = proxyStatus_->pageContents();
      t.pageContentsIs( pc );
      if ( pc ) {
         t.detectedMediaTypeIs( pc->mediaType() );
         t.mediaTypeIs( pc->mediaType() );
      }
   } );
}
void ProxyXcvrSm::handleWarm() {
   forEachTarget( [ this ]( Xcvr::MboNewStatus & t ) { t.warmIs( proxyStatus_->warm() ); } );
}

void ProxyXcvrSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrProxyStatus_ && proxyStatus_ ) vyrProxyStatus_->hasNotificationActiveIs( on );
}

void ProxyXcvrSm::vyrDoZombieReactors( bool zombie ) {
   if ( vyrProxyStatus_ ) vyrProxyStatus_->isZombieIs( zombie );
}

} // namespace Moduvar
