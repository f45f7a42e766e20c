// The QSFP controller's detectors: the platform's machines that turn the ID
// EEPROM contents the controller publishes into the media type, the vendor
// information and the DOM capabilities of the module. Made on the slot's
// transceiver status at initialisation and kept until the controller goes.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {

// The held detector when it watches st already; else a new one in its place.
template< class Sm, class Make >
Vyr::Ptr< Sm > detectorIs( Vyr::Ptr< Sm > & held, Vyr::Ptr< Xcvr::QsfpNewStatus > const & st, Make make ) {
   if ( held && held->status() == st.ptr() ) return held;
   if ( held ) held->hasNotificationActiveIs( false );
   held = make( st );
   held->hasNotificationActiveIs( true );
   return held;
}

template< class Sm >
Vyr::Ptr< Sm > detectorDel( Vyr::Ptr< Sm > & held ) {
   Vyr::Ptr< Sm > out = held;
   held = Vyr::Ptr< Sm >();
   if ( out ) out->hasNotificationActiveIs( false );
   return out;
}

} // namespace

Vyr::Ptr< Xcvr::QsfpMediaTypeSm > QsfpPlusCtrlSm::mediaTypeSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st ) {
   return detectorIs( mediaTypeSm_, st, &Xcvr::QsfpMediaTypeSm::QsfpMediaTypeSmIs );
}

Vyr::Ptr< Xcvr::QsfpMediaTypeSm > QsfpPlusCtrlSm::mediaTypeSmDel() { return detectorDel( mediaTypeSm_ ); }

Vyr::Ptr< Xcvr::QsfpVendorInfoSm > QsfpPlusCtrlSm::vendorInfoSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st ) {
   return detectorIs( vendorInfoSm_, st, &Xcvr::QsfpVendorInfoSm::QsfpVendorInfoSmIs );
}

Vyr::Ptr< Xcvr::QsfpVendorInfoSm > QsfpPlusCtrlSm::vendorInfoSmDel() { return detectorDel( vendorInfoSm_ ); }

Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm >
QsfpPlusCtrlSm::domCapabilitiesSmIs( Vyr::Ptr< Xcvr::QsfpNewStatus > const & st ) {
   return detectorIs( domCapabilitiesSm_, st, &Xcvr::QsfpDomCapabilitiesSm::QsfpDomCapabilitiesSmIs );
}

Vyr::Ptr< Xcvr::QsfpDomCapabilitiesSm > QsfpPlusCtrlSm::domCapabilitiesSmDel() {
   return detectorDel( domCapabilitiesSm_ );
}

} // namespace Moduvar
