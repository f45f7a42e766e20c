// An SFP module behind a QSFP-to-SFP adapter (identifier 0x03 or 0x0B): the
// adapter's type is read while the module is held in reset, then the slot
// is handed to the adapter once the release is confirmed. The controller
// waits in sfpMode until the module goes.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/status/XcvrStatusHelper.h"

#include <algorithm>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;
} // namespace

void QsfpPlusCtrlSm::doReadSwizzlerType() {
   swizzlerTypeData_.assign( 4, 0 );
   begin();
   ops_.byte = readOp( 0, 4 );
   start();
}

// The adapter is identified once per insertion: a QSA28 (its own memory
// answers in reset, or what it shows in reset differs from what the SFP
// shows after the release) cannot pass the SFP's TX_DISABLE pin on. A start
// for a module already known (the status says present, or a hitless reload
// took the slot over) keeps the adapter kind recorded in the status.
void QsfpPlusCtrlSm::doStartSwizzlerSm() {
   auto & st = *h_.xcvrStatus;
   bool txDisableUsable = false;
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent || h_.relluReloadUnderway ) {
      txDisableUsable = !st.qsa28();
   } else {
      bool qsa28 = false;
      if ( Xcvr::Qsa28IdEepromContents( swizzlerTypeData_ ).qsa28() ) {
         VTRACE( tr, 1, "QSA28 is detected on interface {}", name() );
         qsa28 = true;
      } else {
         bool const same = !swizzlerTypeData_.empty() && swizzlerTypeData_.size() <= moduleInfo_.size() &&
                           std::equal( swizzlerTypeData_.begin(), swizzlerTypeData_.end(), moduleInfo_.begin() );
         if ( !same ) {
            VTRACE( tr, 1, "reset/unreset eeprom mismatch is detected on interface {}, assuming QSA28 ", name() );
            qsa28 = true;
         }
      }
      txDisableUsable = !qsa28;
      st.qsa28Is( qsa28 );
   }
   doChangeState( S::sfpMode );
   if ( !st.sfpStatus() ) {
      auto cfg = st.sfpConfigIs();
      cfg->xumIs( st.xum() );
      cfg->extPhyPresentIs( h_.xcvrConfig && h_.xcvrConfig->extPhyPresent() );
      auto caps = cfg->sfpSlotCapabilities();
      caps.txDisablePin = txDisableUsable ? 1 : 0;
      caps.txFaultPin = 1;
      caps.rxLosPin = 1;
      cfg->sfpSlotCapabilitiesIs( caps );
      auto sfp = st.sfpStatusIs();
      sfp->xcvrConfigIs( cfg );
      sfp->swappabilityIs( Xcvr::XcvrSwappability::pluggable );
      sfp->xgcIs( st.xgc() );
      sfp->xumIs( st.xum() );
      sfp->fruGenerationIdIs( st.fruGenerationId() );
      sfp->swizzledIs( true );
      sfp->qsa28Is( st.qsa28() );
      sfp->inAdapterIs( true );
      sfp->readyIs( true );
   }
   // The cage now holds an SFP: its status is the nested one. No SFP
   // controller of this agent runs the module behind the adapter yet, so the
   // slot is handed over as it stands and counts as warm.
   st.typeInUseIs( Xcvr::XcvrType::sfpPlus );
   st.statusInUseIs( st.sfpStatus() );
   st.sfpStatus()->warmIs( true );
   st.swizzledIs( true );
   st.adapterPresentIs( true );
   VTRACE( tr, 1, "{} QSFP-to-SFP adapter present (qsa28: {}); the SFP behind it is not run", name(), st.qsa28() );
   st.xcvrStateIs( Xcvr::qsfpXcvrState( h_.xcvrStatus ) );
}

// The nested SFP status and configuration go with the module.
void QsfpPlusCtrlSm::doSwizzlerStatusCleanup() {
   auto & st = *h_.xcvrStatus;
   st.typeInUseIs( Xcvr::XcvrType::qsfpPlus );
   st.statusInUseDel();
   st.sfpStatusDel();
   st.sfpConfigDel();
}

} // namespace Moduvar
