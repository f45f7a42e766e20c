// An SFP module behind a QSFP-to-SFP adapter (identifier 0x03 or 0x0B): the
// adapter's type is read while the module is held in reset, then the slot
// is handed to the adapter once the release is confirmed. The controller
// waits in sfpMode until the module goes.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

#include "Vantrel/status/XcvrStatusHelper.h"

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

void QsfpPlusCtrlSm::doStartSwizzlerSm() {
   auto & st = *h_.xcvrStatus;
   if ( st.presence() != Xcvr::XcvrPresence::xcvrPresent && !h_.relluReloadUnderway ) {
      // The 28G kind of adapter shows another identifier in reset than
      // after the release.
      std::uint8_t const inReset = swizzlerTypeData_.empty() ? 0 : swizzlerTypeData_[ 0 ];
      std::uint8_t const released = moduleInfo_.empty() ? 0 : moduleInfo_[ 0 ];
      bool qsa28 = false;
      if ( inReset != released ) {
         VTRACE( tr, 1, "reset/unreset eeprom mismatch is detected on interface {}, assuming QSA28 ", name() );
         qsa28 = true;
      }
      if ( qsa28 ) VTRACE( tr, 1, "QSA28 is detected on interface {}", name() );
      st.qsa28Is( qsa28 );
   }
   doChangeState( S::sfpMode );
   st.adapterPresentIs( true );
   // The nested SFP controller of the adapter is not part of this agent yet:
   // the slot says an adapter is present and the SFP behind it is left alone.
   VTRACE( tr, 1, "{} QSFP-to-SFP adapter present; the SFP behind it is not run", name() );
   st.xcvrStateIs( Xcvr::qsfpXcvrState( h_.xcvrStatus ) );
}

void QsfpPlusCtrlSm::doSwizzlerCleanup() {
   auto & st = *h_.xcvrStatus;
   st.adapterPresentIs( false );
   st.qsa28Is( false );
}

} // namespace Moduvar
