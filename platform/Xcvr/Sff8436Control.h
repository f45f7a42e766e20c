#pragma once
// The SFF-8636 control registers a QSFP controller configures, and what the
// identification memory says of them.
//
//    lower 87      Rx rate select, 2 bits a lane (lane 4 in bits 7-6 ...
//                  lane 1 in bits 1-0); 88 the same for Tx
//    lower 98      CDR control: Tx CDR of lanes 4-1 in bits 7-4, Rx CDR of
//                  lanes 4-1 in bits 3-0 (1: on)
//    lower 113     cable configuration: far-end implementation bits 6-4,
//                  near-end implementation bits 3-0
//    page 03h 234-235  Tx input equalization, 238-239 Rx output amplitude,
//                  236-237 Rx output emphasis: one 4-bit code a lane, the
//                  first byte lane 1 in bits 7-4 and lane 2 in bits 3-0, the
//                  second lanes 3 and 4
//    lower 100-104 interrupt masks of flag bytes 3-7; page 03h 242-245 the
//                  masks of the receive power and transmit bias flags
//    page 00h 129  extended identifier: bit 3 Tx CDR present, bit 2 Rx CDR
//                  present
//    page 00h 193  bit 2 programmable Tx input equalization, bit 1
//                  programmable Rx output emphasis, bit 0 programmable Rx
//                  output amplitude
//    page 00h 194  bit 7 Tx CDR on/off control, bit 6 Rx CDR on/off control
//    page 00h 195  bit 5 rate select implemented
//    page 00h 141  extended rate select compliance (bit 1: version 2)
#include "Xcvr/Sff8436.h"
#include "Xcvr/TuningException.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Xcvr {

// The lane rate a QSFP28 module is set to: 1 the slowest group, 2 the 100G
// group (25G lanes), 3 the fastest; 0 unknown.
using SerdesSpeed = std::uint8_t;

// Bytes 87-88: every lane of both directions carries the same rate code (the
// lane rate, 1-3).
class Sff8436RateSelectContents {
 public:
   static constexpr std::size_t size = 2;
   Sff8436RateSelectContents() = default;
   explicit Sff8436RateSelectContents( Pelin::Bytes const & b )
         : Sff8436RateSelectContents( std::span< std::uint8_t const >( b ) ) {}
   explicit Sff8436RateSelectContents( std::span< std::uint8_t const > b );
   // The rate of every lane, or 0 when they differ or are not a rate.
   SerdesSpeed rateSelectSpeed() const;
   void rateSelectSpeedIs( SerdesSpeed s );
   Pelin::Bytes bytes() const { return { rx_, tx_ }; }

 private:
   std::uint8_t rx_ = 0, tx_ = 0;
};

// Byte 98: all CDRs on (0xFF) or all off (0x00); anything else is a mixed
// setting this controller does not make (isValid false).
class Sff8436CdrControlContents {
 public:
   static constexpr std::uint8_t allOn = 0xFF;
   Sff8436CdrControlContents() = default;
   explicit Sff8436CdrControlContents( Pelin::Bytes const & b )
         : Sff8436CdrControlContents( std::span< std::uint8_t const >( b ) ) {}
   explicit Sff8436CdrControlContents( std::span< std::uint8_t const > b )
         : v_( b.empty() ? 0 : b[ 0 ] ), valid_( !b.empty() && ( v_ == 0 || v_ == allOn ) ) {}
   bool isValid() const { return valid_; }
   bool cdrOn() const { return valid_ && v_ == allOn; }
   void cdrOnIs( bool on ) {
      v_ = on ? allOn : 0;
      valid_ = true;
   }
   std::uint8_t value() const { return v_; }

 private:
   std::uint8_t v_ = 0;
   bool valid_ = false;
};

// Byte 113.
class Sff8436CableConfiguration {
 public:
   Sff8436CableConfiguration() = default;
   explicit Sff8436CableConfiguration( Pelin::Bytes const & b ) : v_( b.empty() ? 0 : b[ 0 ] ) {}
   std::uint8_t farEnd() const { return ( v_ >> 4 ) & 0x07; }
   std::uint8_t nearEnd() const { return v_ & 0x0F; }
   std::uint8_t value() const { return v_; }

 private:
   std::uint8_t v_ = 0;
};

// The two register bytes of one tuning control, lanes 0-3 (channels 1-4).
struct Sff8436TuningEntry {
   std::uint8_t byte0 = 0, byte1 = 0;
   std::uint8_t lane( unsigned l ) const;  // the lane's 4-bit code
   void laneIs( unsigned l, std::uint8_t code );
   bool operator==( Sff8436TuningEntry const & ) const = default;
};

// One tuning control of page 03h with its entry: where its registers are and
// its largest code (SFF-8636: Tx input equalization up to 10 dB, codes 0-10;
// Rx output emphasis up to 7 dB, codes 0-7; Rx output amplitude codes 0-3).
class Sff8436Tuning {
 public:
   Sff8436Tuning( TuningType t, Sff8436TuningEntry e ) : type_( t ), entry_( e ) {}
   TuningType type() const { return type_; }
   std::uint8_t page() const { return 3; }
   std::uint8_t offset() const;
   std::uint8_t maxValue() const;
   Sff8436TuningEntry const & entry() const { return entry_; }

 private:
   TuningType type_;
   Sff8436TuningEntry entry_;
};
using Sff8436TuningPtr = std::shared_ptr< Sff8436Tuning const >;
Sff8436TuningPtr sff8436InputEqualizationFactory( Sff8436TuningEntry e );
Sff8436TuningPtr sff8436OutputEmphasisControlFactory( Sff8436TuningEntry e );
Sff8436TuningPtr sff8436OutputDiffAmpControlFactory( Sff8436TuningEntry e );
// The control of a QSFP tuning type (0-2); null for the others.
Sff8436TuningPtr sff8436TuningFactory( TuningType t, Sff8436TuningEntry e );

// Interrupt masks (a set bit keeps the flag from asserting IntL).
//
// A lane-based mask: bit n for lane n (lanes 0-3, channels 1-4).
struct Sff8436LaneBasedMask {
   std::uint8_t lanes = 0;
   bool operator==( Sff8436LaneBasedMask const & ) const = default;
};

// Lower bytes 100-104, the masks of flag bytes 3-7:
//    100  Tx LOS of lanes 4-1 in bits 7-4, Rx LOS of lanes 4-1 in bits 3-0
//    101  Tx adaptive equalization fault bits 7-4, Tx fault bits 3-0
//    102  Tx CDR loss of lock bits 7-4, Rx CDR loss of lock bits 3-0
//    103  temperature: high alarm, low alarm, high warning, low warning in
//         bits 7-4
//    104  supply voltage: the same
class Sff8436AlarmMaskContents {
 public:
   static constexpr std::size_t size = 5;
   Sff8436AlarmMaskContents() = default;
   // Missing bytes read as 0.
   explicit Sff8436AlarmMaskContents( Pelin::Bytes const & b );
   Sff8436LaneBasedMask txLosAlarmsMask() const { return { std::uint8_t( b_[ 0 ] >> 4 ) }; }
   Sff8436LaneBasedMask rxLosAlarmsMask() const { return { std::uint8_t( b_[ 0 ] & 0x0F ) }; }
   Sff8436LaneBasedMask txFaultAlarmsMask() const { return { std::uint8_t( b_[ 1 ] & 0x0F ) }; }
   void txLosAlarmsMaskIs( Sff8436LaneBasedMask m ) { high( 0, m ); }
   void rxLosAlarmsMaskIs( Sff8436LaneBasedMask m ) { low( 0, m ); }
   void txFaultAlarmsMaskIs( Sff8436LaneBasedMask m ) { low( 1, m ); }
   // The mask bits 7-4 of byte 103 or 104 as given (0xF0: all four).
   void tempAlarmsMaskIs( std::uint8_t bits ) { b_[ 3 ] = std::uint8_t( ( b_[ 3 ] & 0x0F ) | ( bits & 0xF0 ) ); }
   void vccAlarmsMaskIs( std::uint8_t bits ) { b_[ 4 ] = std::uint8_t( ( b_[ 4 ] & 0x0F ) | ( bits & 0xF0 ) ); }
   Pelin::Bytes bytes() const { return { b_.begin(), b_.end() }; }

 private:
   void high( std::size_t i, Sff8436LaneBasedMask m ) {
      b_[ i ] = std::uint8_t( ( b_[ i ] & 0x0F ) | ( ( m.lanes & 0x0F ) << 4 ) );
   }
   void low( std::size_t i, Sff8436LaneBasedMask m ) {
      b_[ i ] = std::uint8_t( ( b_[ i ] & 0xF0 ) | ( m.lanes & 0x0F ) );
   }
   std::array< std::uint8_t, size > b_{};
};

// Upper page 03h bytes 242-245: per lane a nibble of high alarm (bit 3),
// low alarm (bit 2), high warning (bit 1) and low warning (bit 0) masks;
// 242 receive power of lane 1 (bits 7-4) and lane 2 (bits 3-0), 243 lanes 3
// and 4; 244-245 the same for transmit bias. The alarm masks set both alarms
// of the lanes given and leave the warnings as they are.
class Sff8436Page03AlarmMaskContents {
 public:
   static constexpr std::size_t size = 4;
   Sff8436Page03AlarmMaskContents() = default;
   explicit Sff8436Page03AlarmMaskContents( Pelin::Bytes const & b );
   void rxPwrAlarmsMaskIs( Sff8436LaneBasedMask m ) { alarms( 0, m ); }
   void txBiasAlarmsMaskIs( Sff8436LaneBasedMask m ) { alarms( 2, m ); }
   Sff8436LaneBasedMask rxPwrAlarmsMask() const { return alarmsOf( 0 ); }
   Sff8436LaneBasedMask txBiasAlarmsMask() const { return alarmsOf( 2 ); }
   Pelin::Bytes bytes() const { return { b_.begin(), b_.end() }; }

 private:
   static constexpr std::uint8_t alarmBits = 0x0C;  // of a lane's nibble
   void alarms( std::size_t first, Sff8436LaneBasedMask m );
   Sff8436LaneBasedMask alarmsOf( std::size_t first ) const;
   std::array< std::uint8_t, size > b_{};
};

// What the identification memory (upper page 00h) says of these controls.
inline bool txInputEqualizationFixedSupported( Sff8436IdEepromContents const & c ) {
   return c.byte( 193 ) & 0x04;
}
inline bool rxOutputEmphasisSupported( Sff8436IdEepromContents const & c ) { return c.byte( 193 ) & 0x02; }
inline bool rxOutputAmplitudeSupported( Sff8436IdEepromContents const & c ) { return c.byte( 193 ) & 0x01; }
inline bool txCdrPresent( Sff8436IdEepromContents const & c ) { return c.byte( 129 ) & 0x08; }
inline bool rxCdrPresent( Sff8436IdEepromContents const & c ) { return c.byte( 129 ) & 0x04; }
// Both CDRs can be switched on and off.
inline bool isCdrControlSupported( Sff8436IdEepromContents const & c ) {
   return ( c.byte( 194 ) & 0xC0 ) == 0xC0;
}
inline bool isExtRateSelectSupported( Sff8436IdEepromContents const & c ) {
   return ( c.byte( 195 ) & 0x20 ) && ( c.byte( 141 ) & 0x02 );
}
// A QSFP28 whose lane rate the host sets: extended rate select or CDR control.
inline bool is10GSerdesConfigurable( Sff8436IdEepromContents const & c ) {
   return c.identifier() == 0x11 && ( isExtRateSelectSupported( c ) || isCdrControlSupported( c ) );
}
// An optical module: its transmitter technology (byte 147 bits 7-4) is not
// one of the copper ones (1010b-1111b).
inline bool isOpticalModule( Sff8436IdEepromContents const & c ) { return ( c.byte( 147 ) >> 4 ) < 0x0A; }
// Any of the three tuning controls.
inline bool tuningParamsSupported( Sff8436IdEepromContents const & c ) {
   return txInputEqualizationFixedSupported( c ) || rxOutputEmphasisSupported( c ) ||
          rxOutputAmplitudeSupported( c );
}

} // namespace Xcvr
