#pragma once
// The platform's ethtool-based SFP machine and its EEPROM reader, as small
// stand-ins. On the real platform the reader asks the operating system's
// driver for the module memory; here it reads page A0h through the slot's
// access object, the way the driver would fetch it. The machine publishes
// what it reads: the module present (its A0h contents, vendor information,
// media type) once the page's checksums hold, not present on removal, and
// the transmitter let on while the module is published present.
#include "Errdisable/Errdisable.h"
#include "Hardware/Moduvar.h"
#include "Vyr/Clock.h"
#include "Xcvr/Sff8472.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <functional>
#include <memory>

namespace Moduvar {

class SfpEepromReader : public Vyr::PtrInterface {
 public:
   using Done = std::function< void( bool ok, std::vector< std::uint8_t > const & a0 ) >;
   explicit SfpEepromReader( Vyr::Ptr< Hardware::UbokAccess > const & access );
   ~SfpEepromReader() override;
   // Reads A0h (256 bytes at 0x50) and reports once through done, from the
   // loop. A read still running is abandoned.
   void readA0( Done done );
   void cancel();

 private:
   struct Watcher;
   void completed();
   Vyr::Ptr< Hardware::UbokAccess > access_;
   Vyr::Ptr< Hardware::UbokRequest > request_;
   std::unique_ptr< Watcher > watcher_;
   Done done_;
};

class SfpEthtoolSm : public Vyr::PtrInterface {
 public:
   // Time from a module seen to its memory read.
   static constexpr Vyr::Seconds settleTime = 0.3;

   SfpEthtoolSm( Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status,
                 Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
                 Vyr::Ptr< Zumb::TimerWheel const > timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus,
                 Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig, Vyr::Ptr< Xcvr::Xgc const > xgc,
                 Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause,
                 Vyr::Ptr< SfpEepromReader > eepromReader );
   ~SfpEthtoolSm() override;
   static Vyr::Ptr< SfpEthtoolSm > SfpEthtoolSmIs(
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
      Vyr::Ptr< Zumb::TimerWheel const > timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus,
      Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig, Vyr::Ptr< Xcvr::Xgc const > xgc,
      Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause,
      Vyr::Ptr< SfpEepromReader > eepromReader );
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & c ) { xcvrConfigCli_ = c; }
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & xcvrConfigCli() const { return xcvrConfigCli_; }
   void start();
   bool started() const { return started_; }
   std::uint32_t reads() const { return reads_; }
   Hardware::Moduvar::SfpPlusControllerStatus const * status() const { return status_.ptr(); }
   Hardware::Moduvar::SfpPlusControllerConfig * configRt() const { return configRt_.ptr(); }
   Zumb::TimerWheel const * timerWheel() const { return timerWheel_.ptr(); }
   Xcvr::SfpNewStatus * xcvrStatus() const { return xcvrStatus_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 private:
   struct Watcher;
   void handlePresence();
   void handleTimeout();
   void handleRead( bool ok, std::vector< std::uint8_t > const & a0 );
   void publishAbsent();

   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt_;
   Vyr::Ptr< Zumb::TimerWheel const > timerWheel_;
   Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::Xgc const > xgc_;
   Vyr::Ptr< Errdisable::CauseStatus > cause_;
   Vyr::Ptr< SfpEepromReader > reader_;
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCli_;
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > vendorInfoSm_;
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > mediaTypeSm_;
   std::unique_ptr< Watcher > watcher_;
   std::unique_ptr< Vyr::ClockReactor< SfpEthtoolSm > > clock_;
   bool started_ = false;
   std::uint32_t reads_ = 0;
};

} // namespace Moduvar
