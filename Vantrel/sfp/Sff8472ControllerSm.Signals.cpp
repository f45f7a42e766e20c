// The SFP controller's transmitter and signals: the soft TX disable write
// with its retries, the signal modes (pin, soft bit or neither) of TX
// disable, TX_FAULT and RX_LOS, and the handlers of the two status pins.
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.Internal.h"

#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/sfp/SfpSignalModeUtils.h"

namespace Moduvar {

using SfpCtrlDetail::maxSwTxDisableRetries;
using SfpCtrlDetail::bufBytes;

namespace {

Vyr::TraceHandle const tr( "Sff8472ControllerSm" );

using S = SfpCtrlState;
using Mode = Xcvr::SfpSignalMode;

} // namespace

// ---------------------------------------------------------------- software TX disable
void SfpPlusCtrlSm::doSwTxDisable() {
   VANTREL_ASSERT( !bufBytes( statusOrControlBuf_ ).empty(), "statusOrControlBuf()" );
   VTRACE( tr, 5, "{} starting swTxDisable request {} ==> {}", name(), swTxDisabled(), desiredSwTxDisable() );
   txDisableWriteValIs( desiredSwTxDisable() );
   S const saved = swTxDisableSavedState();
   bool const value = saved == S::readingEeprom || saved == S::readingExtControl || desiredSwTxDisable();
   Xcvr::Sff8472StatusOrControl sc( statusOrControlBuf_->at( 0 ) );
   sc.softTxDisableSelectIs( value );
   begin();
   writeOp( deviceA2, Xcvr::Sff8472StatusOrControl::offset, sc.value() );
   start();
}

void SfpPlusCtrlSm::completeSwTxDisable( bool ok ) {
   if ( ok ) {
      S const saved = swTxDisableSavedState();
      bool const value = saved == S::readingEeprom || saved == S::readingExtControl || txDisableWriteVal();
      VTRACE( tr, 5, "{} completing swTxDisable request {} ==> {}", name(), swTxDisabled(), value );
      auto & soc = *statusOrControlBufIs( 1 );
      Xcvr::Sff8472StatusOrControl sc( soc.at( 0 ) );
      sc.softTxDisableSelectIs( value );
      soc.dataIs( 0, { sc.value() } );
      swTxDisableAttemptsIs( 0 );
      swTxDisabledIs( value );
   } else {
      swTxDisableAttemptsInc();
      if ( swTxDisableAttempts() <= maxSwTxDisableRetries ) {
         doSwTxDisable();
         return;
      }
      swTxDisableSupportedIs( false );
      VTRACE( tr, 0, "Disabling usage of software TX disable on {}", name() );
   }
   doResumeAfterSwTxDisable();
}

void SfpPlusCtrlSm::doResumeAfterSwTxDisable() {
   switch ( swTxDisableSavedState() ) {
    case S::readingExtControl: doDomPowerAndRateStep( false ); break;
    case S::readingEeprom: doMaybeGoIntoReadingDomThresholdsState(); break;
    case S::monitoring: doMaybeGoIntoMonitoringState(); break;
    default: VANTREL_ASSERT( false, "Updating swTxDisable from an unhandled state" ); break;
   }
}

// ---------------------------------------------------------------- signal modes
void SfpPlusCtrlSm::doUpdateModSignalSwCapabilities() {
   modSignalSwCapabilitiesIs( SfpSignalMode::getSoftwareSignalCapabilities(
      name(), hwPresence(), h_.xcvrStatus->sff8472IdEepromContents() ) );
}

bool SfpPlusCtrlSm::loggingAllowed() const { return h_.xcvrStatus->isOpticalModule() && hwPresence(); }

// The slot's pin is not used where the module has no such pin (the SFP
// side of a QSA28 adapter) or where the module seated uses it for something
// else; without a module nothing is vetoed.
bool SfpPlusCtrlSm::txDisableSignalPinVeto() const {
   return h_.qsa28 || ( hwPresence() && h_.xcvrStatus && h_.xcvrStatus->isSfp10gMrat() );
}

bool SfpPlusCtrlSm::rxLosSignalPinVeto() const {
   return hwPresence() && h_.xcvrStatus && h_.xcvrStatus->isSfp1gRax();
}

void SfpPlusCtrlSm::resolveSignalModes() {
   auto & st = *h_.xcvrStatus;
   Xcvr::SfpSignalCapabilities slot;  // no configuration: no usable pins
   if ( h_.xcvrConfig ) {
      auto const & c = h_.xcvrConfig->sfpSlotCapabilities();
      slot = { c.txDisablePin, c.txFaultPin, c.rxLosPin };
   }
   doUpdateModSignalSwCapabilities();
   // The slot type the logs name is the slot's own, as its adapter status
   // records it (a QSFP cage behind an adapter), not the SFP the controller
   // runs.
   Xcvr::XcvrType slotType = h_.slotType;
   if ( h_.adapterStatus && h_.adapterStatus->slotType() != Xcvr::XcvrType::unknown ) {
      slotType = h_.adapterStatus->slotType();
   }
   auto r = SfpSignalMode::resolveAllSfpSignalModes( slot, modSignalSwCapabilities(), txDisableSignalPinVeto(),
                                                     rxLosSignalPinVeto(), false, loggingAllowed(), name(),
                                                     slotType, st.vendorInfo() );
   st.resolvedSignalModesIs( r );
}

bool SfpPlusCtrlSm::requiresSwSignalPolling() const {
   auto const m = h_.xcvrStatus->resolvedSignalModes();
   return m.txFault == Mode::sfpSignalModeSw || m.rxLos == Mode::sfpSignalModeSw;
}

// A pin event is counted when the pin changes; the handlers also run at
// initialisation and on a new hardware status, where nothing happened.
void SfpPlusCtrlSm::handleTxFaultPinStatus() {
   if ( !initialized() || ctrlState() == S::init ) return;
   auto const mode = h_.xcvrStatus->resolvedSignalModes().txFault;
   VTRACE( tr, 7, "{} TX_FAULT resSignalMode: {}", name(), toString( mode ) );
   if ( mode != Mode::sfpSignalModeHw ) return;
   bool const pin = h_.status->txFaultStatus().level;
   if ( pin == txFaultState() ) return;
   txFaultEventsInc();
   txFaultEventsSinceInsertionInc();
   lastTxFaultEventIs( now() );
   txFaultStateIs( pin );
   if ( ctrlState() == S::monitoring ) doUpdateLodestoreStatus( false, true );
}

void SfpPlusCtrlSm::handleRxLosPinStatus() {
   if ( !initialized() || ctrlState() == S::init ) return;
   auto const mode = h_.xcvrStatus->resolvedSignalModes().rxLos;
   VTRACE( tr, 7, "{} RX_LOS resSignalMode: {}", name(), toString( mode ) );
   if ( mode != Mode::sfpSignalModeHw ) return;
   bool const pin = h_.status->rxLosStatus().level;
   if ( pin == rxLosState() ) return;
   rxLosEventsInc();
   rxLosEventsSinceInsertionInc();
   lastRxLosEventIs( now() );
   rxLosStateIs( pin );
   if ( ctrlState() == S::monitoring ) doUpdateLodestoreStatus( true, false );
}

} // namespace Moduvar
