// The hand-off of a CFP2-DCO module to the platform's CFP2-DCO controller:
// the decision, the start and the stop, and what the controller takes over
// from the platform controller's reports.
#include "Vantrel/cfp2/Cfp2Internal.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using S = Cfp2CtrlState;
} // namespace

void Cfp2CtrlSm::handleCfp2Dco() {
   auto & st = *h_.xcvrStatus;
   if ( !slotCaps().cfp2DcoSupported ) {
      VTRACE( tr, 0, "{} ERROR: xcvrType is {}. Slot does not supports CFP2-DCO", name(), unsigned( st.identifier() ) );
      doChangeState( S::faulty );
      doErrdisableIntf( true, ErrdisabledCauseType::xcvrDisabled );
      return;
   }
   st.xcvrTuningParamCapabilitiesIs( Xcvr::TuningParamCapabilities{} );
   if ( isLoopback() ) {
      VTRACE( tr, 5, "{} is a CFP2-Dco loopback", name() );
      doErrdisableIntf( false, ErrdisabledCauseType::xcvrDisabled );
      powerUpTxTurnOnTimeoutMaxIs( powerUpTxTurnOnTimeoutMaxCfp2 );
      doChangeState( st.presence() == Xcvr::XcvrPresence::xcvrPresent ? S::reReadTable8000 : S::writePortDisable );
      return;
   }
   doErrdisableIntf( false, ErrdisabledCauseType::xcvrDisabled );
   doChangeState( S::cfp2DcoMode );
}

void Cfp2CtrlSm::cfp2DcoControllerStart() {
   Vyr::Ptr< MdioBokImpl::BokImpl > bok;
   auto desc = h_.config ? h_.config->ubokDesc() : Vyr::Ptr< SmbusUbok::UbokDesc >();
   if ( desc && Cfp2Detail::simulation() ) {
      // A simulated switch carries the implementation on the descriptor; a
      // descriptor without one (or with something else there) gives none.
      auto const v = Vyr::attributeGet( *desc, "bokImpl" );
      auto const * p = v ? std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*v ) : nullptr;
      if ( p ) bok = Vyr::Ptr< MdioBokImpl::BokImpl >( dynamic_cast< MdioBokImpl::BokImpl * >( p->ptr() ) );
   } else if ( desc && desc->ubok() ) {
      if ( auto const * mdio = dynamic_cast< VmqMdio::Ubok const * >( desc->ubok().ptr() ) ) bok = mdio->bokImpl();
   }
   if ( !bok ) {
      VTRACE( tr, 0, "{} failed to create cfp2DcoCtrlSm (null bokImpl)", name() );
      return;
   }
   VTRACE( tr, 5, "{} start cfp2DcoCtrlSm {}", name(), name() );
   if ( h_.phyCoherentStatusDir ) {
      for ( auto const & [ lane, intfName ] : ethName_ ) {
         auto p = Vyr::make< Phy::Coherent::PhyCoherentStatus >( intfName );
         p->generationIs( h_.phyCoherentStatusDir->generation() );
         h_.phyCoherentStatusDir->entityIs( p );
      }
   }
   bool const warm = h_.xcvrStatus->warm();
   // The performance-monitoring command line: what it settles on, the
   // module's performance-monitoring status, and the sanitizer that joins
   // them (kept by the stop; a later start keeps what did not change).
   auto cli = cfp2CliConfigIs( h_.xcvrStatus->name() );
   h_.xcvrStatus->performanceMonitoringStatusIs( h_.xcvrStatus->name() );
   cfp2CliConfigSanitizerSmIs( h_.xcvrStatus, h_.xcvrConfig, h_.xgc, cli );
   Cfp2DcoCtrlSmArgs a{ name(),
                        h_.entityManager,
                        h_.configRt,
                        bok,
                        h_.xcvrStatus,
                        h_.xcvrConfig,
                        h_.xgc,
                        h_.phyCliConfigDir,
                        h_.phyCoherentStatusDir,
                        h_.ethIntfConfigDir,
                        h_.ethIntfStatusDir,
                        h_.xcvrMisconfiguredCause,
                        h_.perfMonSmConfigDir,
                        h_.perfMonSmStatusDir,
                        warm };
   auto sm = cfp2DcoCtrlSmIs( std::move( a ) );
   if ( sm ) sm->restart();
}

Vyr::Ptr< Cfp2DcoCtrlSm > Cfp2CtrlSm::cfp2DcoCtrlSm() const {
   auto const * r = static_cast< Cfp2Detail::DcoReactor const * >( vyrCfp2DcoCtrlSm_.get() );
   return r ? r->held : Vyr::Ptr< Cfp2DcoCtrlSm >();
}

Vyr::Ptr< Cfp2DcoCtrlSm > Cfp2CtrlSm::cfp2DcoCtrlSmIs( Cfp2DcoCtrlSmArgs args ) {
   if ( auto held = cfp2DcoCtrlSm(); held && held->args() == args ) return held;
   auto sm = Cfp2DcoCtrlSm::Cfp2DcoCtrlSmIs( std::move( args ) );
   if ( vyrCfp2DcoCtrlSm_ ) {
      vyrCfp2DcoCtrlSm_->isZombieIs( true );
      vyrCfp2DcoCtrlSm_->ownerIs( nullptr );
   }
   vyrCfp2DcoCtrlSm_ = std::make_unique< Cfp2Detail::DcoReactor >( sm, this );
   vyrCfp2DcoCtrlSm_->hasNotificationActiveIs( true );
   // A zombie controller's new reactor is a zombie too: it hears nothing.
   if ( zombie_ ) vyrCfp2DcoCtrlSm_->isZombieIs( true );
   cfp2DcoControllerStateChange();
   cfp2DcoDomUpdated();
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< Cfp2DcoCtrlSm > Cfp2CtrlSm::cfp2DcoCtrlSmDel() {
   auto held = cfp2DcoCtrlSm();
   if ( vyrCfp2DcoCtrlSm_ ) {
      vyrCfp2DcoCtrlSm_->isZombieIs( true );
      vyrCfp2DcoCtrlSm_->ownerIs( nullptr );
      vyrCfp2DcoCtrlSm_->hasNotificationActiveIs( false );
      vyrCfp2DcoCtrlSm_.reset();
   }
   return held;
}

void Cfp2CtrlSm::cfp2DcoControllerStateChange() {
   auto sm = cfp2DcoCtrlSm();
   if ( !sm ) return;
   VTRACE( tr, 5, "{} state changed to {}", name(), toString( sm->ctrlState() ) );
   if ( sm->ctrlState() == Cfp2DcoCtrlState::CtrlState::ready &&
        h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
      doUpdateXcvrStatusPresence( true );
      h_.xcvrStatus->generationIdInc( 1 );
   }
}

void Cfp2CtrlSm::cfp2DcoDomUpdated() {
   auto sm = cfp2DcoCtrlSm();
   if ( !sm ) return;
   VTRACE( tr, 7, "{} cfp2DcoDomUpdated", name() );
   doProcessStatus();
   badEepromChecksumEventsIs( sm->badEepromChecksumEvents() );
   lastBadEepromChecksumEventIs( sm->lastBadEepromChecksumEvent() );
   doUpdateEventStats();
}

void Cfp2CtrlSm::cfp2DcoControllerStop( bool present ) {
   if ( cfp2DcoCtrlSm() ) {
      VTRACE( tr, 5, "{} stop cfp2DcoCtrlSm {}", name(), name() );
      if ( h_.perfMonSmConfigDir ) h_.perfMonSmConfigDir->perfMonSmConfigDel( name() );
      cfp2DcoCtrlSmDel();
      if ( h_.phyCoherentStatusDir ) {
         for ( auto const & [ lane, intfName ] : ethName_ ) h_.phyCoherentStatusDir->entityDel( intfName );
      }
   }
   // A module that has gone loses what the platform controller published of
   // it; one still present keeps it for its next identification.
   auto & st = *h_.xcvrStatus;
   if ( !present && st.cfp2DcoInitialized() ) {
      if ( auto dco = st.cfp2DcoNewStatus() ) dco->cfp2DcoEepromContentsIs( Vyr::Ptr< Xcvr::Cfp2DcoEepromContents >() );
      st.cfp2DcoNewStatusDel();
      st.cfp2DcoInitializedIs( false );
   }
}

} // namespace Moduvar
