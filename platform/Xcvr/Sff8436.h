#pragma once
// What the memory of a QSFP, QSFP+ or QSFP28 module (SFF-8436 / SFF-8636)
// says. The decoders look only at the bytes they are given; a buffer that is
// short reads 0x00 where it ends, so module data never stops the agent.
//
// Register positions (SFF-8636):
//    lower page   0 identifier, 1 revision compliance, 2 status (bit 2 flat
//                 memory, bit 1 IntL (0 asserted), bit 0 Data_Not_Ready),
//                 3-14 latched flags (3 LOS: Tx 7-4, Rx 3-0; 4 Tx adaptive
//                 equalisation fault 7-4, Tx fault 3-0; 5 CDR loss of lock:
//                 Tx 7-4, Rx 3-0; 6 temperature alarms and warnings 7-4,
//                 Initialization Complete bit 0; 7 supply voltage 7-4; 9-10
//                 receive power, 11-12 transmit bias, 13-14 transmit power,
//                 two lanes a byte (first lane bits 7-4: high alarm, low
//                 alarm, high warning, low warning; second lane bits 3-0)),
//                 22-23 temperature (signed, 1/256 degree C), 26-27 supply
//                 voltage (100 uV), 34-41 receive power, 42-49 transmit bias
//                 (2 uA), 50-57 transmit power (0.1 uW), 86 Tx disable, 93
//                 power control, 100-106 masks, 107 maximum power of power
//                 class 8 (0.1 W), 127 page select
//    page 00h     128 identifier, 129 extended identifier (bits 7-6 power
//                 classes 1-4, bit 5 power class 8, bits 1-0 classes 5-7),
//                 130 connector, 131-138 compliance codes, 147 device
//                 technology, 148-163 vendor name, 165-167 OUI, 168-183 part
//                 number, 184-185 revision, 191 CC_BASE over 128-190, 192
//                 extended compliance, 196-211 serial number, 212-219 date
//                 code, 220 diagnostic monitoring type, 221 enhanced options
//                 (bit 4 Initialization Complete flag implemented), 223
//                 CC_EXT over 192-222
//    page 03h     128-135 temperature, 144-151 supply voltage, 176-183
//                 receive power, 184-191 transmit bias, 192-199 transmit
//                 power thresholds (high alarm, low alarm, high warning, low
//                 warning, 16 bits each)
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/Xcvr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <vector>

namespace Xcvr {

// The key under which a QSFP module's memory is kept page by page.
VYR_ENUM( Sff8436PageId, std::uint8_t, lowerPage00 = 0, upperPage00 = 1, upperPage02 = 2,
          upperPage03 = 3, upperPage20 = 4, upperPage21 = 5 )

inline constexpr std::uint8_t sffIdQsfp = 0x0C;
// SFF-8024 identifiers: sffIdQsfp, sffIdQsfpPlus, sffIdQsfp28 (the QSFP
// family), sffIdSfp and sffIdDwdmSfp (CmisEeprom.h).
bool isSff8436Identifier( std::uint8_t id );
bool isSfpIdentifier( std::uint8_t id );

// The first bytes of a QSFP-to-SFP adapter's memory as read while the SFP
// behind it is held in reset. A QSFP28-to-SFP28 adapter (QSA28) answers with
// its own identification then (a QSFP identifier), where a passive adapter
// lets the SFP's own (0x03, 0x0B) through.
class Qsa28IdEepromContents {
 public:
   explicit Qsa28IdEepromContents( Pelin::Bytes bytes ) : bytes_( std::move( bytes ) ) {}
   bool qsa28() const { return !bytes_.empty() && isSff8436Identifier( bytes_[ 0 ] ); }

 private:
   Pelin::Bytes bytes_;
};

// Bytes 0-6 of the lower page: identifier, revision, status and the first
// latched flags.
class Sff8436ModuleInfoContents {
 public:
   static constexpr std::size_t size = 7;
   Sff8436ModuleInfoContents() = default;
   // Bytes beyond the seventh are not kept; missing ones read as 0.
   explicit Sff8436ModuleInfoContents( Pelin::Bytes const & b ) {
      std::copy_n( b.begin(), std::min( b.size(), size ), b_.begin() );
   }
   std::uint8_t identifier0() const { return at( 0 ); }
   std::uint8_t revision() const { return at( 1 ); }
   std::uint8_t statusByte() const { return at( 2 ); }
   bool flatMem() const { return at( 2 ) & 0x04; }
   bool intL() const { return !( at( 2 ) & 0x02 ); }  // true: asserted
   bool dataNotReady() const { return at( 2 ) & 0x01; }
   bool initComplete() const { return at( 6 ) & 0x01; }

 private:
   std::uint8_t at( std::size_t i ) const { return i < b_.size() ? b_[ i ] : 0; }
   std::array< std::uint8_t, size > b_{};
};

// Upper page 00h byte 221.
class Sff8436EnhancedOptions {
 public:
   Sff8436EnhancedOptions() = default;
   explicit Sff8436EnhancedOptions( std::uint8_t v ) : v_( v ) {}
   bool initCompleteImplemented() const { return v_ & 0x10; }
   std::uint8_t value() const { return v_; }

 private:
   std::uint8_t v_ = 0;
};

// Lower byte 107: the maximum power of a power class 8 module, 0.1 W a unit.
class Sff8436PowerClass8Contents {
 public:
   void valueIs( std::uint8_t v ) { v_ = v; }
   std::uint8_t value() const { return v_; }
   double maxPowerW() const { return v_ / 10.0; }

 private:
   std::uint8_t v_ = 0;
};

// The identification memory: the pages as read, keyed by Sff8436PageId, with
// the checksums of upper page 00h (the only page that carries them).
class Sff8436IdEepromContents {
 public:
   using Page = std::array< std::uint8_t, 128 >;

   void pageIs( Sff8436PageId id, Pelin::Bytes const & bytes );
   void clear();
   bool hasPage( Sff8436PageId id ) const { return page( id ) != nullptr; }
   // A byte at its memory offset (0-127 lower page, 128-255 the given upper
   // page); 0x00 where nothing was read.
   std::uint8_t byte( unsigned offset, Sff8436PageId upper = Sff8436PageId::upperPage00 ) const {
      if ( offset > 255 ) return 0;
      Page const * p = page( offset < 128 ? Sff8436PageId::lowerPage00 : upper );
      return p ? ( *p )[ offset & 0x7f ] : 0;
   }
   std::string text( unsigned offset, unsigned len ) const;  // upper page 00h

   // Stored and calculated checksums of a page (upper page 00h: CC_BASE over
   // 128-190); pages without a checksum give 0 for both.
   std::uint8_t baseChecksum( Sff8436PageId id ) const;
   std::uint8_t baseChecksumCalculated( Sff8436PageId id ) const;
   std::uint8_t extendedChecksum() const;            // CC_EXT
   std::uint8_t extendedChecksumCalculated() const;  // over 192-222
   // Both checksums of upper page 00h hold; other pages have none to fail.
   bool checksumValid( Sff8436PageId id ) const;

   std::uint8_t identifier() const { return byte( 128 ); }
   std::uint8_t extendedIdentifier() const { return byte( 129 ); }
   // Byte 147 bits 7-4, the transmitter technology: 1010b a copper cable
   // unequalized, 1011b a copper cable with passive equalisation.
   bool passiveCopperCable() const {
      std::uint8_t const tech = byte( 147 ) >> 4;
      return tech == 0x0a || tech == 0x0b;
   }
   // Byte 220, diagnostic monitoring type: bit 5 temperature monitoring
   // implemented, bit 4 supply voltage monitoring implemented, bit 3 receive
   // power measured as average (else OMA), bit 2 transmit power measured.
   std::uint8_t diagnosticMonitoringType() const { return byte( 220 ); }
   VendorInfo vendorInfo() const;
   // vendorInfo() would give v: compared where the bytes lie, no text made.
   bool describesVendor( VendorInfo const & v ) const;
   Sff8436EnhancedOptions enhancedOptions() const { return Sff8436EnhancedOptions( byte( 221 ) ); }
   // The power class (1-8) byte 129 declares, and the power it allows.
   unsigned powerClass() const;
   double maxPowerW() const;
   Sff8436PowerClass8Contents & powerClass8() { return powerClass8_; }
   Sff8436PowerClass8Contents const & powerClass8() const { return powerClass8_; }

   bool operator==( Sff8436IdEepromContents const & o ) const;

 private:
   // The page as read, or null; one look-up for a run of bytes of it.
   Page const * page( Sff8436PageId id ) const {
      auto const i = static_cast< unsigned >( id );
      if ( i < namedPages ) return ( read_ >> i ) & 1u ? &named_[ i ] : nullptr;
      auto it = others_.find( id );
      return it == others_.end() ? nullptr : &it->second;
   }
   // Bytes from..to (inclusive) of one 128-byte page (memory offsets of a
   // single half), summed modulo 256; 0 for a page not read.
   std::uint8_t sum( unsigned from, unsigned to, Sff8436PageId upper ) const;

   // The pages the key names in place (bit n of read_: page n read), any
   // other key aside.
   static constexpr unsigned namedPages = 6;
   std::array< Page, namedPages > named_{};
   std::uint8_t read_ = 0;
   std::map< Sff8436PageId, Page > others_;
   Sff8436PowerClass8Contents powerClass8_;
};

// The monitors a module has, from upper page 00h: temperature, supply
// voltage and transmit power as byte 220 declares them; receive power and
// transmit bias, which the memory map has no bit for, on every module but a
// passive copper cable. Nothing without upper page 00h.
DomCapabilities sff8436DomCapabilities( Sff8436IdEepromContents const & c );

// The media type the compliance codes of upper page 00h name
// ("100GBASE-SR4", "40GBASE-CR4", ...; "Unknown" when they name none).
// bit7IsPsm4: the global setting that byte 131 bit 7 without a known
// extended code in byte 192 means 100G PSM4.
std::string sff8436MediaType( Sff8436IdEepromContents const & c, bool bit7IsPsm4 = false );

// What one of the flag bytes says per lane: bit n for lane n.
struct Sff8436LaneAlarms {
   std::uint8_t highAlarm = 0, lowAlarm = 0, highWarn = 0, lowWarn = 0;
   bool operator==( Sff8436LaneAlarms const & ) const = default;
};

// Lower bytes 2-14: status and latched flags, bit n of each map for lane n.
class Sff8436StatusContents {
 public:
   static constexpr unsigned first = 2;
   static constexpr std::size_t size = 13;
   Sff8436StatusContents() = default;
   // The block's bytes are kept (a longer buffer's rest is past it).
   explicit Sff8436StatusContents( Pelin::Bytes const & b )
         : n_( static_cast< std::uint8_t >( b.size() < size ? b.size() : size ) ) {
      std::copy_n( b.begin(), n_, b_.begin() );
   }
   bool dataNotReady() const { return at( 2 ) & 0x01; }
   bool intL() const { return !( at( 2 ) & 0x02 ); }
   bool flatMem() const { return at( 2 ) & 0x04; }
   std::uint8_t rxLos() const { return at( 3 ) & 0x0f; }
   std::uint8_t txLos() const { return at( 3 ) >> 4; }
   std::uint8_t txFault() const { return at( 4 ) & 0x0f; }
   std::uint8_t txAdaptiveInputEqFault() const { return at( 4 ) >> 4; }
   std::uint8_t rxCdrLol() const { return at( 5 ) & 0x0f; }
   std::uint8_t txCdrLol() const { return at( 5 ) >> 4; }
   bool initComplete() const { return at( 6 ) & 0x01; }
   // Bits 3-0: high alarm, low alarm, high warning, low warning.
   std::uint8_t temperatureFlags() const { return at( 6 ) >> 4; }
   std::uint8_t vccFlags() const { return at( 7 ) >> 4; }
   // The module flags in one byte: bits 7-4 temperature, 3-0 supply voltage.
   std::uint8_t moduleStatus() const {
      return static_cast< std::uint8_t >( ( temperatureFlags() << 4 ) | vccFlags() );
   }
   Sff8436LaneAlarms rxPower() const { return lanes( 9 ); }
   Sff8436LaneAlarms txBias() const { return lanes( 11 ); }
   Sff8436LaneAlarms txPower() const { return lanes( 13 ); }

 private:
   std::uint8_t at( unsigned offset ) const {
      unsigned i = offset - first;
      return i < n_ ? b_[ i ] : 0;
   }
   Sff8436LaneAlarms lanes( unsigned offset ) const;
   std::array< std::uint8_t, size > b_{};
   std::uint8_t n_ = 0;
};

// Lower bytes 22-57: the monitors.
class Sff8436MonitorContents {
 public:
   static constexpr unsigned first = 22;
   static constexpr std::size_t size = 36;
   Sff8436MonitorContents() = default;
   // A view of the bytes, which outlive it: a poll decodes them in place.
   // Never of a temporary, which would be gone before the view is read.
   explicit Sff8436MonitorContents( Pelin::Bytes const & b ) : b_( b ) {}
   explicit Sff8436MonitorContents( Pelin::Bytes && ) = delete;
   double temperatureC() const { return static_cast< std::int16_t >( word( 22 ) ) / 256.0; }
   double vccV() const { return word( 26 ) * 0.0001; }
   double rxPowerMw( unsigned lane ) const { return word( 34 + 2 * lane ) * 0.0001; }
   double txBiasMa( unsigned lane ) const { return word( 42 + 2 * lane ) * 0.002; }
   double txPowerMw( unsigned lane ) const { return word( 50 + 2 * lane ) * 0.0001; }

 private:
   std::uint16_t word( unsigned offset ) const;
   std::span< std::uint8_t const > b_;
};

// Thresholds of one monitor, in the monitor's unit.
struct Sff8436Thresholds {
   double highAlarm = 0, lowAlarm = 0, highWarn = 0, lowWarn = 0;
   bool operator==( Sff8436Thresholds const & ) const = default;
};

// Upper page 03h bytes 128-255: the thresholds.
class Sff8436ThresholdContents {
 public:
   Sff8436ThresholdContents() = default;
   explicit Sff8436ThresholdContents( Pelin::Bytes const & page ) : b_( page ) {}
   Sff8436Thresholds temperatureC() const { return group( 128, 1.0 / 256, true ); }
   Sff8436Thresholds vccV() const { return group( 144, 0.0001, false ); }
   Sff8436Thresholds rxPowerMw() const { return group( 176, 0.0001, false ); }
   Sff8436Thresholds txBiasMa() const { return group( 184, 0.002, false ); }
   Sff8436Thresholds txPowerMw() const { return group( 192, 0.0001, false ); }

 private:
   Sff8436Thresholds group( unsigned offset, double unit, bool isSigned ) const;
   Pelin::Bytes b_;
};

// Numeric media types of QSFP modules (the status's mediaTypeCode) that the
// controller acts on: 40GBASE-LR4 compliance (66), 100GE-DWDM2 (106), and
// the line-system amplifier modules (14, as for CMIS). A line-system module
// ("QSFP-LS") declares extended compliance (byte 131 bit 7) with the code
// qsfpLsExtendedCompliance in byte 192, one SFF-8024 leaves unassigned.
inline constexpr std::uint8_t qsfpMediaType40gLr4 = 66;
inline constexpr std::uint8_t qsfpMediaType100gDwdm2 = 106;
inline constexpr std::uint8_t qsfpMediaTypeLineSystem = 14;
inline constexpr std::uint8_t qsfpLsExtendedCompliance = 0x80;
// 100G PSM4 (88), 100GBASE-CR4 (84); every other named media type is 1 (0:
// none determined).
inline constexpr std::uint8_t qsfpMediaTypePsm4 = 88;
inline constexpr std::uint8_t qsfpMediaType100gCr4 = 84;
inline constexpr std::uint8_t qsfpMediaTypeOther = 1;
// A module that sets byte 131 bit 7 without a known extended code in byte
// 192 while that bit is not taken to mean PSM4: it may be an early PSM4.
inline constexpr std::uint8_t qsfpMediaTypeUnknownPsm4 = 62;
std::uint8_t sff8436MediaTypeCode( Sff8436IdEepromContents const & c, bool bit7IsPsm4 = false );

// Single monitor values: a raw power (0.1 uW) in dBm (-infinity for 0), a
// raw signed temperature (1/256 C) in C, a dBm value in the raw power unit
// (held within 0x0001-0xFFFF).
double decodeDomICPower( std::uint16_t raw );
double decodeDomICTemperature( std::uint16_t raw );
std::uint16_t decibelTo16BitDomValue( double dBm );
// A power threshold the module left unprogrammed (0x0000 or 0xFFFF).
bool fieldNeedsFallbackOverride( std::uint16_t raw );

// Page 03h bytes 128-199: the DOM thresholds as raw 16-bit values.
class Sff8436DomThresholdContents {
 public:
   static constexpr unsigned first = 128;
   static constexpr std::size_t size = 72;
   explicit Sff8436DomThresholdContents( Pelin::Bytes const & b ) : b_( b ) {}
   std::uint16_t rxPowerHighAlarm() const { return word( 176 ); }
   std::uint16_t rxPowerLowAlarm() const { return word( 178 ); }
   std::uint16_t rxPowerHighWarn() const { return word( 180 ); }
   std::uint16_t rxPowerLowWarn() const { return word( 182 ); }
   std::uint16_t txPowerHighAlarm() const { return word( 192 ); }
   std::uint16_t txPowerLowAlarm() const { return word( 194 ); }
   std::uint16_t txPowerHighWarn() const { return word( 196 ); }
   std::uint16_t txPowerLowWarn() const { return word( 198 ); }
   // The eight power thresholds in the writers' order: transmit high
   // warning, low warning, high alarm, low alarm, then the same of receive.
   std::array< std::uint16_t, 8 > powerThresholds() const;

 private:
   std::uint16_t word( unsigned offset ) const;
   Pelin::Bytes b_;
};
// Write the eight power thresholds (in the order of powerThresholds) into a
// 72-byte threshold block, raw or in dBm.
void updateQsfpDomThresholdBytes( Pelin::Bytes & block,
                                  std::array< std::uint16_t, 8 > const & raw );
void updateQsfpDomThresholdWithTorlexData( Pelin::Bytes & block,
                                           std::array< double, 8 > const & dBm );
// ---------------------------------------------------------------- line system
// A line-system module (media type 14) is an optical amplifier with a booster
// and a pre-amplifier stage:
//    lower bytes 30-33     laser temperatures (signed, 1/256 degree C):
//                          booster 30-31, pre-amplifier 32-33
//    page 00h byte 230     data-path states (CMIS codes): booster bits 7-4,
//                          pre-amplifier bits 3-0
//    page 00h byte 237     power scaling exponent (signed): the module's
//                          power values and power thresholds are 10^exp
//                          times what their 0.1 uW encoding says
//    page 02h 230-253      alternative thresholds (high alarm, low alarm,
//                          high warning, low warning, 16 bits each):
//                          transmit bias 230-237, receive power 238-245,
//                          transmit power 246-253
//    page 03h 160-175      laser temperature thresholds (same order):
//                          booster 160-167, pre-amplifier 168-175
inline constexpr std::uint8_t qsfpLsDataPathByte = 230;
inline constexpr std::uint8_t qsfpLsScalingExponentByte = 237;

// Lower bytes 30-33 (the DOM block's offsets 8-11).
class QsfpLsLaserTemperatureMonitoringContents {
 public:
   static constexpr unsigned first = 30;
   static constexpr std::size_t size = 4;
   // b: the block from byte 30 on.
   explicit QsfpLsLaserTemperatureMonitoringContents( Pelin::Bytes const & b ) : b_( b ) {}
   std::uint16_t boosterLaserTemperature() const { return word( 0 ); }
   std::uint16_t preAmpLaserTemperature() const { return word( 2 ); }

 private:
   std::uint16_t word( unsigned i ) const;
   Pelin::Bytes b_;
};

// Four raw thresholds: high alarm, low alarm, high warning, low warning.
using Sff8436RawThresholds = std::array< std::uint16_t, 4 >;

// Page 03h bytes 160-175 (the threshold block's offsets 32-47).
class QsfpLsLaserTemperatureThresholdContents {
 public:
   static constexpr unsigned first = 160;
   static constexpr std::size_t size = 16;
   // b: the block from byte 160 on.
   explicit QsfpLsLaserTemperatureThresholdContents( Pelin::Bytes const & b ) : b_( b ) {}
   Sff8436RawThresholds booster() const { return group( 0 ); }
   Sff8436RawThresholds preAmp() const { return group( 8 ); }

 private:
   Sff8436RawThresholds group( unsigned i ) const;
   Pelin::Bytes b_;
};

// Page 02h bytes 230-253.
class Sff8436AltDomThresholdContents {
 public:
   static constexpr unsigned first = 230;
   static constexpr std::size_t size = 24;
   // b: the block from byte 230 on.
   explicit Sff8436AltDomThresholdContents( Pelin::Bytes const & b ) : b_( b ) {}
   Sff8436RawThresholds txBias() const { return group( 0 ); }
   Sff8436RawThresholds rxPower() const { return group( 8 ); }
   Sff8436RawThresholds txPower() const { return group( 16 ); }

 private:
   Sff8436RawThresholds group( unsigned i ) const;
   Pelin::Bytes b_;
};

// The power scaling exponent of a line-system module (page 00h byte 237).
struct HalQsfpLsDomScalingFactorExponent {
   std::int8_t exponent = 0;
   // A power decoded from the 0.1 uW encoding, scaled by 10^exponent (dBm).
   double addPowerScalar( double dBm ) const { return dBm + 10.0 * exponent; }
};

// A raw transmit bias (2 uA) in mA.
double decodeDomICTxBias( std::uint16_t raw );

// The eight values of an override or fallback record in the writers' order.
std::array< double, 8 > domThresholdOverrideValues( DomThresholdOverride const & o );
// The record's vendor criteria hold for the module.
bool matchesDomThresholdOverrideCriteria( DomThresholdOverride const & o, VendorInfo const & v );

} // namespace Xcvr
