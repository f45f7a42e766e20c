#pragma once
// An SFP, SFP+ or SFP28 module (SFF-8472 management interface) on the paged
// memory.
//
// Memory map: device 0x50 is A0h (256 bytes, read only); device 0x51 is A2h:
// bytes 0-127, then bytes 128-255 of the A2h page selected by A2h byte 127.
// A2h answers when the image holds it, or when A0h says the module has
// diagnostics (byte 92 bit 6) or soft signals (byte 93 bits 6-3); a module
// whose image lacks A2h then answers from a default page of our own:
// thresholds, monitors (30 degrees C, 3.3 V, 6 mA, 0.5 mW out, 0.4 mW in)
// and, for an externally calibrated module, unit calibration constants
// (slopes 1, offsets 0, RX power polynomial x), so its raw values read the
// same as an internally calibrated one's. Captures shorter than their page
// read 0x00 where they end (ModuleImage).
//
// A2h byte 110 (status/control) is the module's own: bit 7 reads the
// transmitter's disable state (the TX_DISABLE pin or the soft TX_DISABLE
// select), bit 6 the soft TX_DISABLE select and bit 3 the soft RS(0) select
// as last written, bit 4 the RS(0) state, bit 2 TX_FAULT, bit 1 RX_LOS;
// bit 0 (Data_Ready_Bar) reads 0. Byte 118: bit 3 soft RS(1) select and bit
// 0 power level select are written, bit 1 reads the power level in force.
// Writable: A2h 110 bits 6 and 3, 118 bits 3 and 0, 127 (page select), and
// bytes 128-255 of A2h page 02h when the image holds it (the tunable
// module's channel at 144-145). Other writes are acknowledged and ignored.
//
// Faults and conditions on demand: rxLosIs and txFaultIs drive the RX_LOS
// and TX_FAULT outputs (the slot's pins) and their soft bits together.
//
// Alarm and warning flags (112-113, 116-117) read set while a monitor is
// beyond the module's own threshold (A2h 0-39; a block of zeros is none);
// they are not latched. While the transmitter is off, TX bias and TX power
// read 0 and raise no flag.
//
// DOM values move: every read that covers the monitors (A2h 96-105) first
// steps the temperature and the RX power by a small amount up and down
// around their values, so pollers see values that change between reads.
#include "sim/PagedModule.h"

#include <array>

namespace Sim {

class SfpModule : public PagedModule {
 public:
   static constexpr std::uint8_t statusControlByte = 110;
   static constexpr std::uint8_t extControlByte = 118;
   static constexpr std::uint8_t softTxDisableSelect = 0x40;
   static constexpr std::uint8_t softRs0Select = 0x08;
   static constexpr std::uint8_t softRs1Select = 0x08;
   static constexpr std::uint8_t powerLevelSelect = 0x01;
   static constexpr std::uint8_t tuningPage = 0x02;

   explicit SfpModule( ModuleImage const & image );

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
              std::size_t len ) override;

   bool a2Present() const { return a2Present_; }
   // Whether the image lacked A2h and the default page answers for it.
   bool defaultA2() const { return defaultA2_; }
   // The transmitter is off: the TX_DISABLE pin or the soft select.
   bool transmitterDisabled() const;
   bool softTxDisabled() const;
   bool highPowerSelected() const;
   // The tunable module's channel as last written (A2h page 02h 144-145).
   std::uint16_t channel() const;

   // Alarm (112-113) and warning (116-117) flag bits a test raises, on top
   // of those the monitors raise against the module's thresholds.
   void flagsIs( std::uint8_t b112, std::uint8_t b113, std::uint8_t b116, std::uint8_t b117 );
   void rxLosIs( bool on );
   void txFaultIs( bool on );
   // The module runs around this temperature from now on (degrees C).
   void temperatureIs( double celsius );
   bool rxLos() const { return rxLos_; }
   bool txFault() const { return txFault_; }

 protected:
   bool acknowledges( std::uint8_t device ) const override;
   bool writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                  std::uint8_t offset ) const override;
   void onWrite( std::uint8_t device, std::uint8_t bank, std::uint8_t page, std::uint8_t offset,
                 std::uint8_t value ) override;

 private:
   void fillDefaultA2( bool external );
   void refreshStatus();
   void refreshFlags();
   void refreshTransmitter();
   void stepDom();
   void word( std::uint8_t offset, std::uint16_t v );
   std::uint16_t word( std::uint8_t offset ) const;

   bool a2Present_ = false;
   bool defaultA2_ = false;
   bool rxLos_ = false;
   bool txFault_ = false;
   // What the host last wrote to the select bits of 110 and 118.
   std::uint8_t selects110_ = 0;
   std::uint8_t selects118_ = 0;
   std::uint16_t baseTemperature_ = 0, baseRxPower_ = 0, baseBias_ = 0, baseTxPower_ = 0;
   std::array< std::uint8_t, 4 > forcedFlags_{};
   unsigned domStep_ = 0;
};

} // namespace Sim
