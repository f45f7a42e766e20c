#include "Vantrel/sfp/SfpSignalModeUtils.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/status/XcvrUtil.h"

namespace SfpSignalMode {

namespace {
Vyr::TraceHandle const tr( "SfpSignalModeUtils" );

std::string cleaned( std::string const & s ) { return cleanupString( s.c_str() ); }
} // namespace

Vyr::LogHandle & TxDisableSignal::logHandle() const { return SfpLog::TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED; }
Vyr::LogHandle & TxFaultSignal::logHandle() const { return SfpLog::TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED; }
Vyr::LogHandle & RxLosSignal::logHandle() const { return SfpLog::TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED; }

Xcvr::SfpSignalCapabilities getSoftwareSignalCapabilities( std::string const & slot, bool present,
                                                           Xcvr::XcvrSff8472IdEepromContents const * id ) {
   Xcvr::SfpSignalCapabilities c;
   if ( !present || !id ) return c;
   std::uint8_t const eo = id->enhancedOptions();
   c.txDisable = ( eo >> 6 ) & 1;
   c.txFault = ( eo >> 5 ) & 1;
   c.rxLos = ( eo >> 4 ) & 1;
   VTRACE( tr, 7, "{} module soft signals txDisable: {} txFault: {} rxLos: {}", slot, c.txDisable,
           c.txFault, c.rxLos );
   return c;
}

void logSfpSignalUnsupported( Vyr::LogHandle & h, std::string const & slot, Xcvr::XcvrType slotType,
                              Xcvr::VendorInfo const & v ) {
   Vyr::log( h, slot, std::string( toString( slotType ) ), cleaned( v.vendorName ), cleaned( v.vendorPn ),
             cleaned( v.vendorRev ), cleaned( v.vendorSn ) );
}

void resolveSfpSignalMode( Signal const & s, Xcvr::SfpResolvedSignalModes & r,
                           Xcvr::SfpSignalCapabilities const & slotCaps,
                           Xcvr::SfpSignalCapabilities const & moduleCaps, bool loggingAllowed,
                           std::string const & slot, Xcvr::XcvrType slotType, Xcvr::VendorInfo const & v ) {
   Xcvr::SfpSignalMode m;
   if ( s.getSignalMode( slotCaps ) != 0 && !s.pinVeto() ) {
      m = Xcvr::SfpSignalMode::sfpSignalModeHw;
   } else if ( s.getSignalMode( moduleCaps ) != 0 ) {
      m = Xcvr::SfpSignalMode::sfpSignalModeSw;
   } else {
      if ( loggingAllowed ) logSfpSignalUnsupported( s.logHandle(), slot, slotType, v );
      m = Xcvr::SfpSignalMode::sfpSignalModeUnsupported;
   }
   s.setSignalMode( r, m );
}

namespace {
// The rule over the descriptors given, in their order.
template< class Each >
Xcvr::SfpResolvedSignalModes resolveEach( Xcvr::SfpSignalCapabilities const & slotCaps,
                                          Xcvr::SfpSignalCapabilities const & moduleCaps, Each const & signals,
                                          bool loggingAllowed, std::string const & slot, Xcvr::XcvrType slotType,
                                          Xcvr::VendorInfo const & v ) {
   VTRACE( tr, 7,
           "{}, logging allowed: {}, xcvrType: {}, slot signal capabilities -> txDisable: {}, txFault: {}, "
           "rxLos: {}",
           slot, loggingAllowed, toString( slotType ), slotCaps.txDisable, slotCaps.txFault, slotCaps.rxLos );
   Xcvr::SfpResolvedSignalModes r;
   for ( auto const & s : signals ) {
      resolveSfpSignalMode( *s, r, slotCaps, moduleCaps, loggingAllowed, slot, slotType, v );
   }
   VTRACE( tr, 7, "{} resolved txDisable: {} txFault: {} rxLos: {}", slot, toString( r.txDisable ),
           toString( r.txFault ), toString( r.rxLos ) );
   return r;
}
} // namespace

Xcvr::SfpResolvedSignalModes resolveSfpSignalModes( Xcvr::SfpSignalCapabilities const & slotCaps,
                                                    Xcvr::SfpSignalCapabilities const & moduleCaps,
                                                    Signals const & signals, bool loggingAllowed,
                                                    std::string const & slot, Xcvr::XcvrType slotType,
                                                    Xcvr::VendorInfo const & v ) {
   return resolveEach( slotCaps, moduleCaps, signals, loggingAllowed, slot, slotType, v );
}

Xcvr::SfpResolvedSignalModes resolveAllSfpSignalModes(
   Xcvr::SfpSignalCapabilities const & slotCaps, Xcvr::SfpSignalCapabilities const & moduleCaps,
   bool txDisableVeto, bool rxLosVeto, bool txFaultVeto, bool loggingAllowed, std::string const & slot,
   Xcvr::XcvrType slotType, Xcvr::VendorInfo const & v ) {
   // The three descriptors on the stack: resolved on every presence change
   // and module, with nothing to allocate.
   TxDisableSignal const txDisable( txDisableVeto );
   RxLosSignal const rxLos( rxLosVeto );
   TxFaultSignal const txFault( txFaultVeto );
   Signal const * const signals[] = { &txDisable, &rxLos, &txFault };
   return resolveEach( slotCaps, moduleCaps, signals, loggingAllowed, slot, slotType, v );
}

} // namespace SfpSignalMode
