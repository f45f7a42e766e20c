#pragma once
// The platform's detectors bound to a QSFP status. Each watches the ID
// EEPROM contents published into the status (idEepromContentsIs,
// clearIdEepromContents, actualIdEepromContentsIs: watchers are told
// "idEepromContents", with the page as key, or no key when the contents
// were replaced whole) and publishes what it decodes of upper page 00h:
//
//    QsfpMediaTypeSm         the media type: detectedMediaType (the name) and
//                            mediaTypeCode (the number, also its own
//                            detectedMediaType()), and mediaType as the
//                            override in force makes it
//    QsfpVendorInfoSm        vendorInfo (name, part number, revision, serial
//                            number, date code)
//    QsfpDomCapabilitiesSm   domCapabilities (which monitors the module has)
//
// Without upper page 00h each publishes the empty value. A detector decodes
// once when it is made, so a status that already holds contents (a module
// taken over after a restart) is described at once.
#include "Xcvr/Sff8436.h"
#include "Xcvr/Xcvr.h"

#include <cstdint>
#include <memory>

namespace Xcvr {

class QsfpIdEepromDetector : public Vyr::PtrInterface {
 public:
   explicit QsfpIdEepromDetector( Vyr::Ptr< QsfpNewStatus > const & status );
   ~QsfpIdEepromDetector() override;
   QsfpNewStatus * status() const { return status_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 protected:
   // Called when upper page 00h may have changed; also once by the factory.
   virtual void update() = 0;
   Vyr::Ptr< QsfpNewStatus > status_;

 private:
   struct Watcher;
   std::unique_ptr< Watcher > watcher_;
};

class QsfpMediaTypeSm : public QsfpIdEepromDetector {
 public:
   using QsfpIdEepromDetector::QsfpIdEepromDetector;
   static Vyr::Ptr< QsfpMediaTypeSm > QsfpMediaTypeSmIs( Vyr::Ptr< QsfpNewStatus > const & status );
   // The media type the module declares, a MediaType number (14 a
   // line-system amplifier module; 0 none determined).
   std::uint8_t detectedMediaType() const { return detected_; }

 protected:
   void update() override;

 private:
   std::uint8_t detected_ = 0;
};

class QsfpVendorInfoSm : public QsfpIdEepromDetector {
 public:
   using QsfpIdEepromDetector::QsfpIdEepromDetector;
   static Vyr::Ptr< QsfpVendorInfoSm > QsfpVendorInfoSmIs( Vyr::Ptr< QsfpNewStatus > const & status );

 protected:
   void update() override;
};

class QsfpDomCapabilitiesSm : public QsfpIdEepromDetector {
 public:
   using QsfpIdEepromDetector::QsfpIdEepromDetector;
   static Vyr::Ptr< QsfpDomCapabilitiesSm > QsfpDomCapabilitiesSmIs( Vyr::Ptr< QsfpNewStatus > const & status );

 protected:
   void update() override;
};

} // namespace Xcvr
