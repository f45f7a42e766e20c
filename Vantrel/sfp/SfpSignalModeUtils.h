#pragma once
// Which path each of an SFP's three low-speed signals takes: the slot's pin,
// the module's soft bit in A2h byte 110, or neither. One small descriptor
// class per signal lets one rule serve all three:
//   1. the slot has the pin and nothing vetoes it for this module: the pin;
//   2. otherwise the module implements the soft bit: software;
//   3. otherwise not supported, logged when logging is allowed.
#include "Xcvr/Xcvr.h"

#include <memory>
#include <string>
#include <vector>

namespace SfpSignalMode {

class Signal {
 public:
   explicit Signal( bool pinVeto ) : pinVeto_( pinVeto ) {}
   virtual ~Signal() = default;
   bool pinVeto() const { return pinVeto_; }
   virtual Vyr::LogHandle & logHandle() const = 0;
   virtual void setSignalMode( Xcvr::SfpResolvedSignalModes & r, Xcvr::SfpSignalMode m ) const = 0;
   virtual std::uint8_t getSignalMode( Xcvr::SfpSignalCapabilities const & c ) const = 0;

 private:
   bool pinVeto_;
};

class TxDisableSignal final : public Signal {
 public:
   using Signal::Signal;
   Vyr::LogHandle & logHandle() const override;
   void setSignalMode( Xcvr::SfpResolvedSignalModes & r, Xcvr::SfpSignalMode m ) const override {
      r.txDisable = m;
   }
   std::uint8_t getSignalMode( Xcvr::SfpSignalCapabilities const & c ) const override { return c.txDisable; }
};

class TxFaultSignal final : public Signal {
 public:
   using Signal::Signal;
   Vyr::LogHandle & logHandle() const override;
   void setSignalMode( Xcvr::SfpResolvedSignalModes & r, Xcvr::SfpSignalMode m ) const override {
      r.txFault = m;
   }
   std::uint8_t getSignalMode( Xcvr::SfpSignalCapabilities const & c ) const override { return c.txFault; }
};

class RxLosSignal final : public Signal {
 public:
   using Signal::Signal;
   Vyr::LogHandle & logHandle() const override;
   void setSignalMode( Xcvr::SfpResolvedSignalModes & r, Xcvr::SfpSignalMode m ) const override {
      r.rxLos = m;
   }
   std::uint8_t getSignalMode( Xcvr::SfpSignalCapabilities const & c ) const override { return c.rxLos; }
};

using Signals = std::vector< std::unique_ptr< Signal > >;

// The module's soft signals (A0h byte 93 bits 6, 5, 4); none without a module.
Xcvr::SfpSignalCapabilities getSoftwareSignalCapabilities( std::string const & slot, bool present,
                                                           Xcvr::XcvrSff8472IdEepromContents const * id );

void logSfpSignalUnsupported( Vyr::LogHandle & h, std::string const & slot, Xcvr::XcvrType slotType,
                              Xcvr::VendorInfo const & v );

void resolveSfpSignalMode( Signal const & s, Xcvr::SfpResolvedSignalModes & r,
                           Xcvr::SfpSignalCapabilities const & slotCaps,
                           Xcvr::SfpSignalCapabilities const & moduleCaps, bool loggingAllowed,
                           std::string const & slot, Xcvr::XcvrType slotType, Xcvr::VendorInfo const & v );

Xcvr::SfpResolvedSignalModes resolveSfpSignalModes( Xcvr::SfpSignalCapabilities const & slotCaps,
                                                    Xcvr::SfpSignalCapabilities const & moduleCaps,
                                                    Signals const & signals, bool loggingAllowed,
                                                    std::string const & slot, Xcvr::XcvrType slotType,
                                                    Xcvr::VendorInfo const & v );

// The descriptors in the order TX_DISABLE, RX_LOS, TX_FAULT (the order of
// their logs when several are unsupported).
Xcvr::SfpResolvedSignalModes resolveAllSfpSignalModes(
   Xcvr::SfpSignalCapabilities const & slotCaps, Xcvr::SfpSignalCapabilities const & moduleCaps,
   bool txDisableVeto, bool rxLosVeto, bool txFaultVeto, bool loggingAllowed, std::string const & slot,
   Xcvr::XcvrType slotType, Xcvr::VendorInfo const & v );

} // namespace SfpSignalMode
