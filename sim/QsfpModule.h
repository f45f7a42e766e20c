#pragma once
// A QSFP, QSFP+ or QSFP28 module (SFF-8436 / SFF-8636 management interface)
// on the paged memory.
//
// Memory map (device 0x50 only): lower page 0-127; upper page 00h, 02h, 03h,
// 20h or 21h at 128-255 as byte 127 selects. A flat-memory module (byte 2
// bit 2) has upper page 00h only: writes to byte 127 are acknowledged and
// ignored and the upper half always reads page 00h.
//
// Life of the module:
//    held in reset      not acknowledged; a reset returns the controls and
//                       the page select to the image's values and clears
//                       every latched flag
//    initialising       answers, Data_Not_Ready (byte 2 bit 0) set, for
//                       initTime after reset ends (and after power-on)
//    ready              Data_Not_Ready clear; the latched Initialization
//                       Complete flag (byte 6 bit 0) is raised once
// A real module finishes its initialisation this way whatever the capture's
// status bytes held when it was taken, so the model sets byte 2 bit 0 and
// byte 6 bit 0 itself and does not take them from the image.
// notReadyInits( n ) keeps Data_Not_Ready set through the next n
// initialisations (a module that does not get ready after a reset);
// noInitCompleteInits( n ) leaves Initialization Complete low through them.
//
// Latched flags (bytes 3-14) clear on read. A condition that lasts
// (conditionIs) latches its flag again right after the read that cleared it,
// as a latched flag whose cause persists does. IntL (the interrupt output,
// byte 2 bit 1 reads 0 while asserted) is asserted while a flag is set and not
// masked by its mask byte (100-104 for flag bytes 3-7; the Initialization
// Complete flag has no mask).
//
// Monitor flags (temperature and Vcc in bytes 6-7, per lane receive power,
// transmit bias and transmit power in 9-14) latch whenever a monitor is
// beyond the module's own threshold (upper page 03h; a block of zeros is
// none) at a read and when the temperature is set, so one whose monitor stays beyond reads set again after
// the read that cleared it. A lane whose transmitter is off (byte 86, or the
// module in low power unless it is of power class 1) sends no light: its
// transmit bias and power read 0 and raise no flag.
//
// Writable: lower bytes 86-99 (transmitter disable, rate select, application
// select, power control, CDR control), 100-106 (masks), 127 (page select,
// paged modules only); upper page 02h (user EEPROM) and upper page 03h bytes
// 226-255 (controls and masks). Everything else acknowledges writes and keeps
// its value.
//
// Low power: the module is in low-power mode while Power_override (byte 93
// bit 0) is clear and the LPMode pin is asserted, or while Power_override and
// Power_set (bit 1) are set.
//
// DOM values move: every read that covers monitor bytes (22-57) first steps
// the temperature, supply voltage and each lane's receive power, bias and
// transmit power by a small amount up and down around the image's values, so
// pollers see values that change between reads.
//
// A line-system amplifier (extended compliance, byte 131 bit 7, with code
// 0x80 in byte 192) runs its booster (lane 0) and pre-amplifier (lane 1) as
// byte 86 lets it: upper page 00h byte 230 reports the booster's data-path
// state in bits 7-4 and the pre-amplifier's in bits 3-0 (CMIS codes:
// activated 4 while its transmitter is enabled, deactivated 1 otherwise),
// unless a test holds the byte (dataPathStatesHold).
//
// Timers run on Vyr::EventLoop::current() and are cancelled by a reset and by
// the destructor. Without an event loop initialisation completes at once.
#include "sim/PagedModule.h"

#include "Vyr/Clock.h"

#include <optional>
#include <string_view>

namespace Sim {

class QsfpModule : public PagedModule {
 public:
   // The module runs at this temperature from now on (degrees C).
   void temperatureIs( double celsius );
   enum class Phase : std::uint8_t { held, initialising, ready };
   static std::string_view name( Phase p );

   // SFF-8024 identifiers of modules managed through SFF-8436 / SFF-8636.
   static bool isQsfpIdentifier( std::uint8_t id );

   // Lower memory.
   static constexpr std::uint8_t statusByte = 2;
   static constexpr std::uint8_t dataNotReadyBit = 0x01;
   static constexpr std::uint8_t intLBit = 0x02;  // 0: IntL asserted
   static constexpr std::uint8_t flatMemoryBit = 0x04;
   static constexpr std::uint8_t firstFlagByte = 3;  // bytes 3-14, latched
   static constexpr std::uint8_t lastFlagByte = 14;
   static constexpr std::uint8_t initFlagByte = 6;
   static constexpr std::uint8_t initCompleteBit = 0x01;
   static constexpr std::uint8_t temperatureMsb = 22;
   static constexpr std::uint8_t txDisableByte = 86;
   static constexpr std::uint8_t powerControlByte = 93;
   static constexpr std::uint8_t powerOverrideBit = 0x01;
   static constexpr std::uint8_t powerSetBit = 0x02;
   static constexpr std::uint8_t firstMaskByte = 100;  // 100-104 mask flags 3-7
   static constexpr std::uint8_t lastMaskByte = 106;

   // Time from the end of reset (or power-on) to Data_Not_Ready clearing.
   static constexpr Vyr::Seconds initTime = 0.5;

   explicit QsfpModule( ModuleImage const & image );
   ~QsfpModule() override;

   bool read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
              std::size_t len ) override;
   bool write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
               std::size_t len ) override;
   PageRef selected( std::uint8_t device ) const override;

   Phase phase() const { return phase_; }
   bool flatMemory() const { return flat_; }
   bool lowPowerMode() const;
   // Byte 86 as last written: a set bit disables that lane's transmitter.
   std::uint8_t txDisabled() const { return peek( deviceA0, 0, 0, txDisableByte ); }
   bool lineSystem() const { return lineSystem_; }
   static constexpr std::uint8_t lsDataPathByte = 230;
   // Holds byte 230 at the value given, whatever byte 86 says.
   void dataPathStatesHold( std::uint8_t value );

   // Every acknowledged write of device 0x50, byte by byte in bus order: the
   // page of an upper-half byte (the page selected when the write began; 0
   // for the lower half) and the length of the write it was part of.
   struct Write {
      Vyr::Seconds at = 0;
      std::uint8_t page = 0;
      std::uint8_t offset = 0;
      std::uint8_t value = 0;
      std::size_t len = 0;
   };
   std::vector< Write > const & writes() const { return writes_; }
   void writesClear() { writes_.clear(); }

   // A QSFP28-to-SFP28 adapter: while the module is held in reset, the
   // first bytes of device 0x50 read as the adapter's own identification.
   void identificationInResetIs( Pelin::Bytes bytes ) { inResetId_ = std::move( bytes ); }

   // Faults on demand.
   // Data_Not_Ready stays set through the next n initialisations.
   void notReadyInits( unsigned n ) { notReadyInits_ = n; }
   // The next n initialisations end with Data_Not_Ready clear but never
   // latch the Initialization Complete flag (byte 6 bit 0).
   void noInitCompleteInits( unsigned n ) { noInitCompleteInits_ = n; }
   // A lasting condition: bits of flag byte (3-14) that latch again after
   // every read while on.
   void conditionIs( std::uint8_t flagByte, std::uint8_t bits, bool on );
   // A one-off event: latch bits of flag byte (3-14) now.
   void latch( std::uint8_t flagByte, std::uint8_t bits );

 protected:
   bool acknowledges( std::uint8_t device ) const override;
   bool writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                  std::uint8_t offset ) const override;
   void onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                std::uint8_t offset ) override;
   void handleReset() override;

 private:
   void restoreDefaults();
   void startInit();
   void finishInit();
   void disarm();
   void updateInterrupt();
   void stepDom();
   void putTemperature( double celsius );
   void updateDataPathStates();
   void raiseMonitorFlags();
   // Lanes whose transmitter is off: disabled (byte 86), or the whole module
   // in low power unless it is of power class 1.
   std::uint8_t darkLanes() const;

   ModuleImage image_;  // the power-on values of the writable bytes and DOM
   bool flat_ = false;
   bool lineSystem_ = false;
   bool dataPathHeld_ = false;
   Phase phase_ = Phase::held;
   unsigned notReadyInits_ = 0;
   unsigned noInitCompleteInits_ = 0;
   std::array< std::uint8_t, lastFlagByte + 1 > conditions_{};
   unsigned domStep_ = 0;
   // The temperature the switch file set (degrees C); none: the image's,
   // moving around it.
   std::optional< double > temperatureSet_;
   std::vector< Write > writes_;
   Pelin::Bytes inResetId_;
   // An SFP behind a passive adapter: byte 2 is the SFP's own (its
   // connector), no QSFP status byte.
   bool sfpBehindAdapter() const;
   Vyr::EventLoop * loop_ = nullptr;
   Vyr::EventLoop::TimerId timer_ = 0;
};

} // namespace Sim
