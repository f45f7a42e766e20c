#include "Xcvr/Sff8436Detectors.h"

namespace Xcvr {

namespace {

// Only upper page 00h says what the detectors publish; a notification
// without a page replaced the contents whole.
bool touchesUpperPage00( std::string const & key ) {
   static std::string const upperPage00 = std::to_string( static_cast< unsigned >( Sff8436PageId::upperPage00 ) );
   return key.empty() || key == upperPage00;
}

} // namespace

struct QsfpIdEepromDetector::Watcher : Vyr::NotifieeConst {
   explicit Watcher( QsfpIdEepromDetector * o ) : owner( o ) {
      attributesOfInterestIs( { QsfpNewStatus::Attr::idEepromContents } );
   }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      if ( attr == QsfpNewStatus::Attr::idEepromContents && owner && touchesUpperPage00( key ) ) owner->update();
   }
   QsfpIdEepromDetector * owner;
};

QsfpIdEepromDetector::QsfpIdEepromDetector( Vyr::Ptr< QsfpNewStatus > const & status )
      : status_( status ), watcher_( std::make_unique< Watcher >( this ) ) {
   watcher_->notifierIs( status_.ptr() );
}

QsfpIdEepromDetector::~QsfpIdEepromDetector() {
   watcher_->owner = nullptr;
   watcher_->notifierIs( nullptr );
}

void QsfpIdEepromDetector::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   watcher_->hasNotificationActiveIs( on );
}

namespace {

// Made, described from the contents already published, and switched on.
template< class Sm >
Vyr::Ptr< Sm > makeDetector( Vyr::Ptr< QsfpNewStatus > const & status ) {
   auto sm = Vyr::make< Sm >( status );
   sm->hasNotificationActiveIs( true );
   return sm;
}

} // namespace

Vyr::Ptr< QsfpMediaTypeSm > QsfpMediaTypeSm::QsfpMediaTypeSmIs( Vyr::Ptr< QsfpNewStatus > const & status ) {
   auto sm = makeDetector< QsfpMediaTypeSm >( status );
   sm->update();
   return sm;
}

void QsfpMediaTypeSm::update() {
   if ( !status_ ) return;
   auto const & c = status_->sff8436IdEepromContents();
   if ( !c.hasPage( Sff8436PageId::upperPage00 ) ) {
      detected_ = 0;
      status_->mediaTypeCodeIs( 0 );
      status_->detectedMediaTypeIs( "" );
   } else {
      // Byte 131 bit 7 without a known extended code names PSM4 where the
      // global configuration says so.
      bool const bit7IsPsm4 = status_->xgc() && status_->xgc()->ethComplianceBit7IsPsm4();
      detected_ = sff8436MediaTypeCode( c, bit7IsPsm4 );
      status_->mediaTypeCodeIs( detected_ );
      status_->detectedMediaTypeIs( sff8436MediaType( c, bit7IsPsm4 ) );
   }
   status_->applyMediaType();
}

Vyr::Ptr< QsfpVendorInfoSm > QsfpVendorInfoSm::QsfpVendorInfoSmIs( Vyr::Ptr< QsfpNewStatus > const & status ) {
   auto sm = makeDetector< QsfpVendorInfoSm >( status );
   sm->update();
   return sm;
}

void QsfpVendorInfoSm::update() {
   if ( !status_ ) return;
   auto const & c = status_->sff8436IdEepromContents();
   if ( !c.hasPage( Sff8436PageId::upperPage00 ) ) {
      status_->vendorInfoIs( VendorInfo{} );
      return;
   }
   // Already published as the bytes say (a notification of the page that
   // left the vendor fields as they were): setting it again would change
   // nothing, so nothing is decoded.
   if ( c.describesVendor( status_->vendorInfo() ) ) return;
   status_->vendorInfoIs( c.vendorInfo() );
}

Vyr::Ptr< QsfpDomCapabilitiesSm >
QsfpDomCapabilitiesSm::QsfpDomCapabilitiesSmIs( Vyr::Ptr< QsfpNewStatus > const & status ) {
   auto sm = makeDetector< QsfpDomCapabilitiesSm >( status );
   sm->update();
   return sm;
}

void QsfpDomCapabilitiesSm::update() {
   if ( !status_ ) return;
   status_->domCapabilitiesIs( sff8436DomCapabilities( status_->sff8436IdEepromContents() ) );
}

} // namespace Xcvr
