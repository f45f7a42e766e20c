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
#include "Interface/EthIntf.h"
#include "Vyr/Clock.h"
#include "Xcvr/Sff8472.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <functional>
#include <memory>

namespace Moduvar {

class SfpEepromReader : public Vyr::PtrInterface {
 public:
   using Done = std::function< void( bool ok, Pelin::Bytes const & a0 ) >;
   explicit SfpEepromReader( Vyr::Ptr< Hardware::UbokAccess > const & access );
   ~SfpEepromReader() override;
   // Reads A0h (256 bytes at 0x50) and reports once through done, from the
   // loop. A read still running is abandoned.
   void readA0( Done done ) const;
   void cancel() const;

 private:
   struct Watcher;
   void completed() const;
   Vyr::Ptr< Hardware::UbokAccess > access_;
   Vyr::Ptr< Hardware::UbokRequest > request_;
   std::unique_ptr< Watcher > watcher_;
   // The read under way belongs to whoever asked for it, not to the reader.
   mutable Done done_;
};

// The construction inputs of the machine, in the order of its factory.
struct SfpEthtoolSmArgs {
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt;
   Vyr::Ptr< Zumb::TimerWheel const > timerWheel;
   Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus;
   Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus;
   Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig;
   Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus;
   Vyr::Ptr< Xcvr::Xgc const > xgc;
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir;
   Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir;
   Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause;
   Vyr::Ptr< SfpEepromReader const > eepromReader;
   bool operator==( SfpEthtoolSmArgs const & ) const = default;
};

class SfpEthtoolSm : public Vyr::PtrInterface {
 public:
   // Time from a module seen to its memory read.
   static constexpr Vyr::Seconds settleTime = 0.3;

   SfpEthtoolSm( SfpEthtoolSmArgs a );
   ~SfpEthtoolSm() override;
   static Vyr::Ptr< SfpEthtoolSm > SfpEthtoolSmIs(
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > status,
      Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > configRt,
      Vyr::Ptr< Zumb::TimerWheel const > timerWheel, Vyr::Ptr< Xcvr::SfpNewStatus > xcvrStatus,
      Vyr::Ptr< Xcvr::SfpConfig const > xcvrConfig, Vyr::Ptr< Interface::EthPhyIntfStatus const > ethIntfStatus,
      Vyr::Ptr< Interface::EthPhyIntfConfig const > ethIntfConfig,
      Vyr::Ptr< Interface::EthIntfXcvrStatus > ethIntfXcvrStatus, Vyr::Ptr< Xcvr::Xgc const > xgc,
      Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > capabilitiesDir,
      Vyr::Ptr< Interface::Autoneg::PhyAutonegStatusDir > phyAutonegStatusDir,
      Vyr::Ptr< Errdisable::CauseStatus > xcvrPowerUnsupportedCause,
      Vyr::Ptr< SfpEepromReader const > eepromReader );
   // What the machine was built from, in the factory's order.
   SfpEthtoolSmArgs const & args() const { return a_; }
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & c ) { xcvrConfigCli_ = c; }
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & xcvrConfigCli() const { return xcvrConfigCli_; }
   void start();
   bool started() const { return started_; }
   std::uint32_t reads() const { return reads_; }
   Hardware::Moduvar::SfpPlusControllerStatus const * status() const { return status_.ptr(); }
   Hardware::Moduvar::SfpPlusControllerConfig * configRt() const { return configRt_.ptr(); }
   Zumb::TimerWheel const * timerWheel() const { return a_.timerWheel.ptr(); }
   Xcvr::SfpNewStatus * xcvrStatus() const { return xcvrStatus_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 private:
   struct Watcher;
   void handlePresence();
   void handleTimeout();
   void handleRead( bool ok, Pelin::Bytes const & a0 );
   void publishAbsent();

   SfpEthtoolSmArgs const a_;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerStatus const > const & status_ = a_.status;
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > const & configRt_ = a_.configRt;
   Vyr::Ptr< Xcvr::SfpNewStatus > const & xcvrStatus_ = a_.xcvrStatus;
   Vyr::Ptr< SfpEepromReader const > const & reader_ = a_.eepromReader;
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCli_;
   Vyr::Ptr< Xcvr::SfpVendorInfoSm > vendorInfoSm_;
   Vyr::Ptr< Xcvr::SfpMediaTypeSm > mediaTypeSm_;
   std::unique_ptr< Watcher > watcher_;
   std::unique_ptr< Vyr::ClockReactor< SfpEthtoolSm > > clock_;
   bool started_ = false;
   std::uint32_t reads_ = 0;
};

} // namespace Moduvar
