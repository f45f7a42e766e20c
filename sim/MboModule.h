#pragma once
// A simulated mid-board optical module: two two-wire devices of 256 bytes
// (the transmitter device and the receiver device), each with a lower page
// and upper pages chosen by the page-select byte 0x7F, in the register
// layout of its part family (Xcvr::MboLayout):
//  - after reset is released its data is not ready for readyDelay (or
//    never, while it is held not ready);
//  - per lane a transmitter fault and a receiver LOS condition, latched into
//    the flag bytes (cleared by their read, set again while the condition
//    lasts); a latched flag asserts the interrupt output while the device's
//    interrupt-mask bytes let its lane through (1: interrupts; all 0 at
//    power-on) and, for LOS, its LOS alarm mask bit is clear;
//  - DOM: the module temperature (set with temperatureIs), 3.3 V, each
//    lane's bias (0 while its transmitter is disabled) and receive power (0
//    while the lane has LOS);
//  - transmitter disable per lane in bytes 86-88, as written.
// It does not acknowledge while in reset.
#include "sim/Module.h"
#include "Xcvr/Mbo.h"

#include <array>
#include <map>

namespace Sim {

class MboModule : public Module {
 public:
   static constexpr Vyr::Seconds readyDelay = 0.5;
   MboModule( Xcvr::MboFamily family, std::uint8_t txDevice, std::uint8_t rxDevice );

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) override;
   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data, std::size_t len ) override;

   unsigned lanes() const { return lanes_; }
   void temperatureIs( double celsius );
   // Holds the data not ready (the status byte says so) until released.
   void dataNotReadyHeldIs( bool held ) { notReadyHeld_ = held; }
   double temperature() const { return temperature_; }
   void laneRxLosIs( unsigned lane, bool on );
   void laneTxFaultIs( unsigned lane, bool on );
   bool laneTxDisabled( unsigned lane ) const;
   // Bytes as the module holds them now (no side effects of a read).
   std::uint8_t peek( std::uint8_t device, std::uint8_t page, std::uint8_t offset ) const;
   // How often each device's flag bytes were read.
   unsigned flagReads( std::uint8_t device ) const;

 protected:
   void handleReset() override;

 private:
   struct Device {
      std::array< std::uint8_t, 128 > lower{};
      std::map< std::uint8_t, std::array< std::uint8_t, 128 > > upper;
      std::uint8_t selected = 0;
      std::uint32_t latched = 0;
      unsigned flagReads = 0;
   };
   Device * device( std::uint8_t id );
   Device const * device( std::uint8_t id ) const;
   std::uint8_t byteAt( Device & d, bool tx, unsigned offset, bool consume );
   void refreshMonitors();
   void refreshInterrupt();
   bool dataReady() const;

   Xcvr::MboFamily family_;
   std::uint8_t txId_, rxId_;
   unsigned lanes_;
   Device tx_, rx_;
   double temperature_ = 40.0;
   std::uint32_t rxLos_ = 0, txFault_ = 0;
   Vyr::Seconds releasedAt_ = 0.0;
   bool notReadyHeld_ = false;
};

} // namespace Sim
