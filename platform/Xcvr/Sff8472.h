#pragma once
// What the memory of an SFP, SFP+ or SFP28 module (SFF-8472) says, beyond the
// identification page decoded by XcvrSff8472IdEepromContents (Xcvr.h). The
// decoders look only at the bytes they are given; a short buffer reads 0x00
// where it ends, so module data never stops the agent.
//
// Register positions (SFF-8472):
//    A0h (device 0x50)  0 identifier, 2 connector, 3-10 compliance codes (3:
//                       10G Ethernet, 6: 1G Ethernet, 8: SFP+ cable
//                       technology), 20-35 vendor name, 36 extended
//                       compliance, 40-55 part number, 56-59 revision, 63
//                       CC_BASE over 0-62, 64-65 options (64 power level
//                       declaration, 65 bit 5 rate select), 68-83 serial
//                       number, 84-91 date code, 92 diagnostic monitoring
//                       type, 93 enhanced options, 95 CC_EXT over 64-94
//    A2h (device 0x51)  0-39 alarm and warning thresholds (temperature, Vcc,
//                       TX bias, TX power, RX power: high alarm, low alarm,
//                       high warning, low warning, 16 bits each), 56-91
//                       external calibration constants, 96-105 monitors
//                       (temperature, Vcc, TX bias, TX power, RX power), 110
//                       status/control, 112-113 alarm flags, 116-117 warning
//                       flags, 118-119 extended status/control, 127 page
//                       select; page 02h 128-145 tunable-module registers
#include "Xcvr/Xcvr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Xcvr {

// The register key of A2h byte n in the status's register data.
constexpr std::uint16_t sff8472RegisterKey( unsigned a2Offset ) {
   return static_cast< std::uint16_t >( 0xA200 + a2Offset );
}

// A2h bytes 112-117: alarm flags (112-113) and warning flags (116-117), each
// pair as one 16-bit word, the lower address in the upper half. Bits 15-6:
// temperature high and low, Vcc high and low, TX bias high and low, TX power
// high and low, RX power high and low.
class Sff8472StatusContents {
 public:
   static constexpr unsigned first = 112;
   static constexpr std::size_t size = 6;
   Sff8472StatusContents() = default;
   // The six bytes are kept by value (a short buffer leaves zeros): decoding
   // a poll's flags allocates nothing.
   explicit Sff8472StatusContents( Pelin::Bytes const & b ) {
      std::copy_n( b.begin(), std::min( b.size(), size ), b_.begin() );
   }
   std::uint16_t alarmStatus() const { return static_cast< std::uint16_t >( b_[ 0 ] << 8 | b_[ 1 ] ); }
   std::uint16_t warnStatus() const { return static_cast< std::uint16_t >( b_[ 4 ] << 8 | b_[ 5 ] ); }

 private:
   std::array< std::uint8_t, size > b_{};
};

// A2h byte 110, status/control: bit 7 TX_DISABLE state, bit 6 soft
// TX_DISABLE select (written), bit 5 RS(1) state, bit 4 RS(0) state, bit 3
// soft RS(0) select (written), bit 2 TX_FAULT state, bit 1 RX_LOS state,
// bit 0 Data_Ready_Bar.
class Sff8472StatusOrControl {
 public:
   static constexpr std::uint8_t offset = 110;
   explicit Sff8472StatusOrControl( std::uint8_t v = 0 ) : v_( v ) {}
   std::uint8_t value() const { return v_; }
   bool txDisableState() const { return v_ & 0x80; }
   bool softTxDisableSelect() const { return v_ & 0x40; }
   bool txFaultState() const { return v_ & 0x04; }
   bool rxLosState() const { return v_ & 0x02; }
   void softTxDisableSelectIs( bool on ) { bit( 0x40, on ); }
   void softRateSelect0Is( bool on ) { bit( 0x08, on ); }
   // Soft RS(0) for a lane rate: set for the higher rate of the module's
   // family (25G of a 10G/25G module, 50G of a 25G/50G one), clear otherwise.
   void rateSelect0SpeedIs( SerdesSpeed speed, bool dualRate50G ) {
      softRateSelect0Is( speed == ( dualRate50G ? 3 : 2 ) );
   }

 private:
   void bit( std::uint8_t m, bool on ) { v_ = static_cast< std::uint8_t >( on ? v_ | m : v_ & ~m ); }
   std::uint8_t v_;
};

// A2h byte 118, extended control: bit 3 soft RS(1) select, bit 1 power
// level operation state (read only), bit 0 power level select.
class Sff8472PowerControl {
 public:
   static constexpr std::uint8_t offset = 118;
   explicit Sff8472PowerControl( std::uint8_t v = 0 ) : v_( v ) {}
   std::uint8_t value() const { return v_; }
   bool highPowerSelected() const { return v_ & 0x01; }
   void enableHighPowerClass( bool on ) {
      v_ = static_cast< std::uint8_t >( on ? v_ | 0x01 : v_ & ~0x01 );
   }

 private:
   std::uint8_t v_;
};

// A2h bytes 118-119, extended status/control; byte 118 bit 3 is the soft
// RS(1) select, bit 0 the power level select.
class Sff8472ExtStatusOrControl {
 public:
   static constexpr std::uint8_t offset = 118;
   explicit Sff8472ExtStatusOrControl( Pelin::Bytes b ) : b_( std::move( b ) ) {
      b_.resize( 2, 0 );
   }
   Pelin::Bytes const & bytes() const { return b_; }
   // Soft RS(1) for a lane rate, as rateSelect0SpeedIs.
   void rateSelect1SpeedIs( SerdesSpeed speed, bool dualRate50G ) {
      bool const on = speed == ( dualRate50G ? 3 : 2 );
      b_[ 0 ] = static_cast< std::uint8_t >( on ? b_[ 0 ] | 0x08 : b_[ 0 ] & ~0x08 );
   }

 private:
   Pelin::Bytes b_;
};

// One monitor's four thresholds, in the monitor's unit.
struct Sff8472Thresholds {
   double highAlarm = 0, lowAlarm = 0, highWarn = 0, lowWarn = 0;
   bool operator==( Sff8472Thresholds const & ) const = default;
};

// Monitor values from A2h bytes: temperature (degrees C), Vcc (V), TX bias
// (mA), TX and RX power (mW), with the calibration A0h byte 92 names.
// bytes: A2h from byte 0 (at least up to what is asked for; 0x00 beyond).
class Sff8472Monitors {
 public:
   Sff8472Monitors( Pelin::Bytes const & a2, bool externallyCalibrated )
         : b_( a2 ), external_( externallyCalibrated ) {}
   double temperatureC( unsigned offset = 96 ) const;
   double vccV( unsigned offset = 98 ) const;
   double txBiasMa( unsigned offset = 100 ) const;
   double txPowerMw( unsigned offset = 102 ) const;
   double rxPowerMw( unsigned offset = 104 ) const;
   Sff8472Thresholds temperatureThresholds() const;
   Sff8472Thresholds rxPowerThresholds() const;

 private:
   std::uint16_t word( unsigned offset ) const;
   double slope( unsigned offset ) const { return word( offset ) / 256.0; }
   double offsetAt( unsigned offset ) const { return static_cast< std::int16_t >( word( offset ) ); }
   float real( unsigned offset ) const;
   Pelin::Bytes const & b_;
   bool external_;
};

// Writes the eight power thresholds (dBm, in the order of
// domThresholdOverrideValues: TX high warning, low warning, high alarm, low
// alarm, then the same of RX) into A2h threshold bytes 24-39 of block (0.1 uW
// units); a block shorter than 40 bytes is left alone.
void updateSfpDomThresholdWithTorlexData( Pelin::Bytes & block,
                                          std::array< double, 8 > const & dBm );

// The media type A0h names ("10GBASE-SR", "1000BASE-T", "10GBASE-CR", ...;
// "Unknown" when it names none).
std::string sff8472MediaType( XcvrSff8472IdEepromContents const & c );

// The platform's detectors bound to an SFP status: each watches the status's
// A0h contents and publishes what it decodes (the vendor information; the
// media type, also as the detected one).
class SfpVendorInfoSm : public Vyr::PtrInterface {
 public:
   explicit SfpVendorInfoSm( Vyr::Ptr< SfpNewStatus > const & status );
   ~SfpVendorInfoSm() override;
   static Vyr::Ptr< SfpVendorInfoSm > SfpVendorInfoSmIs( Vyr::Ptr< SfpNewStatus > const & status );
   SfpNewStatus * status() const { return status_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 private:
   struct Watcher;
   void update();
   Vyr::Ptr< SfpNewStatus > status_;
   std::unique_ptr< Watcher > watcher_;
};

class SfpMediaTypeSm : public Vyr::PtrInterface {
 public:
   explicit SfpMediaTypeSm( Vyr::Ptr< SfpNewStatus > const & status );
   ~SfpMediaTypeSm() override;
   static Vyr::Ptr< SfpMediaTypeSm > SfpMediaTypeSmIs( Vyr::Ptr< SfpNewStatus > const & status );
   SfpNewStatus * status() const { return status_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 private:
   struct Watcher;
   void update();
   Vyr::Ptr< SfpNewStatus > status_;
   std::unique_ptr< Watcher > watcher_;
};

} // namespace Xcvr
