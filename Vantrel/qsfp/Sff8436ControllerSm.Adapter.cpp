// An SFP module behind a QSFP-to-SFP adapter (identifier 0x03 or 0x0B): the
// adapter's type is read while the module is held in reset, then the slot
// is handed to the adapter once the release is confirmed. The controller
// waits in sfpMode until the module goes, while the adapter manager runs
// the SFP with an SFP controller of its own.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/status/XcvrStatusHelper.h"

#include <algorithm>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;
} // namespace

void QsfpPlusCtrlSm::doReadSwizzlerType() {
   auto & type = *swizzlerTypeDataIs( 4 );
   qsfpBufEmpty( type );
   type.lengthIs( type.size() );
   begin();
   ops_.byte = readOp( 0, 4 );
   start();
}

// Whether the adapter kind in the status was recorded for this module: by an
// earlier start (the adapter is marked present) or by the state kept across
// a hitless upgrade (a QSA28 recorded). A restart that came before the
// adapter was identified finds neither, and identifies it.
bool QsfpPlusCtrlSm::adapterKindKnown() const {
   auto const & st = *h_.xcvrStatus;
   return st.adapterPresent() || st.swizzled() || st.qsa28();
}

// An SFP behind an adapter is published in the nested SFP status (the
// slot's status in use), not in the QSFP status's own presence: a module in
// service there is present all the same, for the take-over after a restart
// as for a QSFP.
bool QsfpPlusCtrlSm::keptPresent() const {
   auto const & st = *h_.xcvrStatus;
   if ( st.presence() == Xcvr::XcvrPresence::xcvrPresent ) return true;
   auto const nested = st.sfpStatus();
   return nested && st.adapterPresent() && nested->presence() == Xcvr::XcvrPresence::xcvrPresent;
}

// The adapter is identified once per insertion: a QSA28 (its own memory
// answers in reset, or what it shows in reset differs from what the SFP
// shows after the release) cannot pass the SFP's TX_DISABLE pin on. A start
// for a module already known (the status says present, or a hitless reload
// took the slot over, and the adapter kind is recorded) keeps the kind the
// status holds; a start after the read in reset decides it from that read.
void QsfpPlusCtrlSm::doStartSwizzlerSm() {
   auto & st = *h_.xcvrStatus;
   bool txDisableUsable = false;
   bool const identified = ctrlState() == S::checkingSwizzlerType;
   if ( !identified && ( keptPresent() || relluReloadUnderway() ) ) {
      txDisableUsable = !st.qsa28();
   } else {
      bool qsa28 = false;
      if ( Xcvr::Qsa28IdEepromContents( qsfpBufBytes( swizzlerTypeData_ ) ).qsa28() ) {
         VTRACE( tr, 1, "QSA28 is detected on interface {}", name() );
         qsa28 = true;
      } else {
         auto const & info = moduleInfo_->data();
         Pelin::Bytes const swizzlerType = qsfpBufBytes( swizzlerTypeData_ );
         bool const same = !swizzlerType.empty() && swizzlerType.size() <= info.size() &&
                           std::equal( swizzlerType.begin(), swizzlerType.end(), info.begin() );
         if ( !same ) {
            VTRACE( tr, 1, "reset/unreset eeprom mismatch is detected on interface {}, assuming QSA28 ", name() );
            qsa28 = true;
         }
      }
      txDisableUsable = !qsa28;
      st.qsa28Is( qsa28 );
   }
   doChangeState( S::sfpMode );
   // A nested status left by an earlier controller was made for the adapter
   // then in the cage: an adapter identified now gives it its TX_DISABLE
   // pin (a QSA28 has none).
   if ( identified && st.sfpStatus() && st.sfpConfig() ) {
      auto cfg = st.sfpConfig();
      auto caps = cfg->sfpSlotCapabilities();
      caps.txDisablePin = txDisableUsable ? 1 : 0;
      cfg->sfpSlotCapabilitiesIs( caps );
      st.sfpStatus()->sfpSlotCapabilitiesIs( caps );
      st.sfpStatus()->qsa28Is( st.qsa28() );
   }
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
      // The status publishes the slot's capabilities as its configuration
      // states them (a QSA28 has no TX_DISABLE pin).
      sfp->sfpSlotCapabilitiesIs( caps );
      sfp->swappabilityIs( Xcvr::XcvrSwappability::pluggable );
      sfp->xgcIs( st.xgc() );
      sfp->xumIs( st.xum() );
      sfp->fruGenerationIdIs( st.fruGenerationId() );
      sfp->swizzledIs( true );
      sfp->qsa28Is( st.qsa28() );
      sfp->inAdapterIs( true );
      sfp->readyIs( true );
   }
   // What the cage can feed is the SFP's power budget, as for an SFP slot of
   // its own (0: no limit known); renewed on every start, as the slot's
   // configuration may have changed since the nested status was made.
   st.sfpStatus()->maxPowerSupportedWIs( maxPowerW() );
   // The cage now holds an SFP: its status is the nested one, published by
   // the SFP controller the adapter manager runs on it.
   st.typeInUseIs( Xcvr::XcvrType::sfpPlus );
   st.statusInUseIs( st.sfpStatus() );
   QsfpToSfpSwizzlerHandles a;
   a.name = name();
   a.qsfpHwStatus = h_.status;
   a.qsfpHwConfig = h_.configRt;
   a.smbusRequest = h_.smbusRequest;
   a.clock = h_.clock;
   a.qsfpXcvrStatus = h_.xcvrStatus;
   a.qsfpXcvrConfig = h_.xcvrConfig;
   a.ethIntfStatusDir = h_.ethIntfStatusDir;
   a.ethIntfConfigDir = h_.ethIntfConfigDir;
   a.intfXcvrStatusDir = h_.intfXcvrStatusDir;
   a.relluRestart = relluReloadUnderway();
   a.capabilitiesDir = h_.capabilitiesDir;
   a.phyAutonegStatusDir = h_.phyAutonegStatusDir;
   a.xcvrEthPhyIntfSeqStatusCbDir = h_.xcvrEthPhyIntfSeqStatusCbDir;
   a.xgc = h_.xgc;
   a.sfpXcvrStatus = st.sfpStatus();
   a.sfpXcvrConfig = st.sfpConfig();
   a.xcvrPowerUnsupportedCause = h_.xcvrPowerUnsupportedCause;
   a.adapterStatus = h_.adapterStatus;
   if ( h_.config ) a.smbusUbokDesc = h_.config->ubokDesc();
   auto swizzler = qsfpToSfpSwizzlerIs( std::move( a ) );
   st.swizzledIs( true );
   st.adapterPresentIs( true );
   VTRACE( tr, 1, "{} QSFP-to-SFP adapter present (qsa28: {})", name(), st.qsa28() );
   st.xcvrStateIs( Xcvr::qsfpXcvrState( h_.xcvrStatus ) );
   if ( swizzler && swizzler->sfpPlusCtrlSm() ) {
      if ( auto const * cli = xcvrConfigCli() ) swizzler->sfpPlusCtrlSm()->xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const >( cli ) );
   }
}

Vyr::Ptr< QsfpToSfpSwizzler > QsfpPlusCtrlSm::qsfpToSfpSwizzlerIs( QsfpToSfpSwizzlerHandles h ) {
   if ( qsfpToSfpSwizzler_ && qsfpToSfpSwizzler_->handles() == h ) return qsfpToSfpSwizzler_;
   qsfpToSfpSwizzlerDel();
   qsfpToSfpSwizzler_ = QsfpToSfpSwizzler::QsfpToSfpSwizzlerIs( std::move( h ) );
   return qsfpToSfpSwizzler_;
}

// The SFP controller behind the adapter is told of the cage's lines as they
// are now (a removal reaches it before it goes), then it is released with
// its manager.
void QsfpPlusCtrlSm::qsfpToSfpSwizzlerDel() {
   if ( !qsfpToSfpSwizzler_ ) return;
   auto s = std::move( qsfpToSfpSwizzler_ );
   if ( auto * c = s->converter() ) c->handleRemoval();
   s->sfpPlusCtrlSmDel();
   s->hasNotificationActiveIs( false );
}

// The nested SFP status and configuration go with the module.
void QsfpPlusCtrlSm::doSwizzlerStatusCleanup() {
   qsfpToSfpSwizzlerDel();
   auto & st = *h_.xcvrStatus;
   st.typeInUseIs( Xcvr::XcvrType::qsfpPlus );
   st.statusInUseDel();
   st.sfpStatusDel();
   st.sfpConfigDel();
}

} // namespace Moduvar
