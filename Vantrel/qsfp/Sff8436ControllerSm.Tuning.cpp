// The QSFP controller's signal tuning: the sources of the tuning values, the
// module's default values read once per insertion, the tuning write in
// operation, and the tuning exceptions matched to the module.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.Internal.h"

#include "Vantrel/qsfp/XcvrTuningExceptionSm.h"

namespace Moduvar {

using QsfpCtrlDetail::qsfpTuningExceptionToggle;

namespace {

Vyr::TraceHandle const tr( "Sff8436ControllerSm" );

// A tuning opinion as traced: its value, "moduleDefault", or "-" for none.
std::string tuningText( Xcvr::TuningValue const & v ) {
   if ( v.valid ) return std::to_string( unsigned( v.value ) );
   return v.moduleDefault ? "moduleDefault" : "-";
}

std::string tuningText( Xcvr::LaneTuningParameter const & p ) {
   return "txInputEqualization " + tuningText( p.txInputEqualization ) + " rxOutputPreEmphasis " +
          tuningText( p.rxOutputPreEmphasis ) + " rxOutputAmplitude " + tuningText( p.rxOutputAmplitude ) +
          " txInputAdaptiveEqEnable " + tuningText( p.txInputAdaptiveEqEnable ) + " rxOutputPostEmphasis " +
          tuningText( p.rxOutputPostEmphasis );
}

} // namespace

// ---------------------------------------------------------------- signal tuning
TuningSources QsfpPlusCtrlSm::tuningSources() const { return { Vyr::Ptr< Xcvr::XcvrConfigCli const >( xcvrConfigCli() ), h_.xcvrConfig, h_.xcvrStatus }; }

// The module defaults are read once per insertion, of a QSFP28 optical module.
bool QsfpPlusCtrlSm::defaultTuningReadWanted() const {
   auto const & id = h_.xcvrStatus->sff8436IdEepromContents();
   return !h_.xcvrStatus->defaultTuningValuesRead() && id.identifier() == 0x11 && Xcvr::isOpticalModule( id );
}

void QsfpPlusCtrlSm::doProcessDomDefaultTuningValues() {
   VTRACE( tr, 9, "Processing module default tuning value of {}", name() );
   auto & st = *h_.xcvrStatus;
   tuning_.collectReads( *h_.smbusRequest );
   processTuningValues( TuningValueKind::moduleDefault, qsfpBufSpan( tuning_.signalConditioningValues() ), st );
   auto const & id = st.sff8436IdEepromContents();
   Xcvr::TuningParamCapabilities caps;
   caps.rxAmplitudeSupported = Xcvr::rxOutputAmplitudeSupported( id );
   caps.rxPreEmphasisSupported = Xcvr::rxOutputEmphasisSupported( id );
   caps.txInputEqualizationSupported = Xcvr::txInputEqualizationFixedSupported( id );
   st.xcvrTuningParamCapabilitiesIs( caps );
   doMaybeUpdateTuningExceptions();
   st.defaultTuningValuesReadIs( true );
}

void QsfpPlusCtrlSm::doWriteTuningValues() {
   begin();
   tuning_.doMaybeUpdateSignalConditioning( *h_.smbusRequest, tuningSources(), false, pageSelectZero() );
   start();
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatus() const {
   return vyrTuningExceptionStatus_ ? vyrTuningExceptionStatus_->status() : nullptr;
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatusIs() {
   if ( vyrTuningExceptionStatus_ ) return vyrTuningExceptionStatus_->status();
   auto s = Vyr::make< Xcvr::TuningExceptionStatus >( name() );
   s->hasNotificationActiveIs( true );
   vyrTuningExceptionStatus_ = std::make_unique< VyrTuningExceptionStatus >( s, this );
   doMaybeUpdateTuningExceptions();
   tuning_.pendingTuningExceptionUpdateIs( true );
   return s;
}

Vyr::Ptr< XcvrTuningExceptionSm > QsfpPlusCtrlSm::xcvrTuningExceptionSmIs() {
   if ( xcvrTuningExceptionSm_ ) return xcvrTuningExceptionSm_;
   xcvrTuningExceptionSm_ = XcvrTuningExceptionSm::XcvrTuningExceptionSmIs(
      h_.sliceModelName, h_.xcvrSlotType, h_.tuningExceptionData, h_.xcvrStatus, tuningExceptionStatus() );
   return xcvrTuningExceptionSm_;
}

Vyr::Ptr< Xcvr::TuningExceptionStatus > QsfpPlusCtrlSm::tuningExceptionStatusDel() {
   if ( !vyrTuningExceptionStatus_ ) return nullptr;
   auto s = vyrTuningExceptionStatus_->status();
   vyrTuningExceptionStatus_->isZombieIs( true );
   vyrTuningExceptionStatus_->ownerIs( nullptr );
   vyrTuningExceptionStatus_.reset();
   return s;
}

Vyr::Ptr< XcvrTuningExceptionSm > QsfpPlusCtrlSm::xcvrTuningExceptionSmDel() {
   auto m = std::exchange( xcvrTuningExceptionSm_, nullptr );
   if ( m ) m->hasNotificationActiveIs( false );
   return m;
}

void QsfpPlusCtrlSm::handleTuningExceptionsChange() {
   doMaybeUpdateTuningExceptions();
   tuning_.pendingTuningExceptionUpdateIs( true );
}

// The matched rule's values go to all four lanes (no opinion when none
// matched). Without tuning exceptions one rule stays built in: the maker's
// 100G CWDM4 modules keep their own TX input equalization.
void QsfpPlusCtrlSm::doMaybeUpdateTuningExceptions() {
   auto & st = *h_.xcvrStatus;
   if ( qsfpTuningExceptionToggle() ) {
      auto status = tuningExceptionStatus();
      if ( !status ) return;
      auto const p = status->laneTuningParameter();
      if ( status->valid() ) {
         VTRACE( tr, 7, "{} matched with a tuning exception entry with tuning values {}", name(),
                 tuningText( p ) );
      }
      for ( Xcvr::LaneId l = 0; l < 4; ++l ) {
         st.txInputEqualizationExceptionIs( l, p.txInputEqualization );
         st.rxOutputPreEmphasisExceptionIs( l, p.rxOutputPreEmphasis );
         st.rxOutputAmplitudeExceptionIs( l, p.rxOutputAmplitude );
      }
   } else if ( isQsfp100gKvrCwdm4( st ) ) {
      for ( Xcvr::LaneId l = 0; l < 4; ++l ) st.txInputEqualizationExceptionIs( l, Xcvr::TuningValue::keepDefault() );
   }
}

} // namespace Moduvar
