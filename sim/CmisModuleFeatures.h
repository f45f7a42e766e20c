#pragma once
// What a CMIS module does beyond its states and data paths, for the module
// features the host tunes and watches:
//
// Tunable laser (page 12h, bank 0, present when the image has the page):
//    128-135 grid-spacing select per media lane (spacing code bits 7-4,
//            fine-tuning enable bit 0), 136-151 channel number and 152-167
//            fine-tuning offset (signed, two bytes a lane, high byte first),
//            200-215 target output power (signed 0.01 dBm, two bytes a lane)
//            are writable. Once a write to a lane's tuning controls is over
//            the lane tunes: accepted only while the lane's transmitter is
//            disabled (page 10h byte 130), it shows TuningInProgress (byte
//            222+lane bit 1) for laserTuneTime and then the new frequency
//            (168+4 x lane, MHz, four bytes) and the latched TuneComplete
//            flag (230+lane bit 0); refused, the latched TuningNotAccepted
//            flag (bit 3).
//
// Coherent FEC degrade (page 30h, present when the image has it): bytes
//    160-167 the detected and excessive raise and clear thresholds (F16,
//    two bytes each) and 168 the control (bit 1 excessive, bit 0 detected
//    monitor on) are writable. The module compares the pre-FEC bit-error
//    ratio the test sets (preFecBerIs) with them and holds the FEC flags of
//    channel 0 (page 33h byte 131: bit 1 excessive, bit 0 detected degrade):
//    raised at or above the raise threshold, cleared at or below the clear
//    one, always clear while the monitor is off.
//
// CDB (command data block), when page 01h advertises CDB instances (byte
//    163 bits 7-6; page 9Fh is made up when the image lacks it): the password
//    (lower 122-125) and page 9Fh 128-255 are writable. A write that ends
//    at or past byte 129 (the command id's low byte) starts the command of
//    128-135 (id, EPL length, LPL length, check code, reply length, reply
//    check code) with the LPL at 136 on; lower byte 37 shows it busy (bit
//    7) for cdbBusyTime, then its result (01h success, 46h no privilege
//    when the password was not the module's, 42h an unknown command), the
//    reply at 134-255, and the latched command-complete flag (lower byte 8
//    bit 6). Commands: 0000h query status, 0041h firmware-management
//    features (reply byte 136: bit 0 abort, bit 1 download, bit 2 hitless
//    run), 0101h start, 0103h write block, 0107h complete a download,
//    0109h run, 010Ah commit, 0102h abort. The commands the module has seen
//    are kept for the tests.
#include "Vyr/Clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sim {

class CmisModule;

class CmisModuleFeatures {
 public:
   explicit CmisModuleFeatures( CmisModule & module ) : module_( module ) {}
   ~CmisModuleFeatures() { stop(); }

   static constexpr std::uint8_t laserPage = 0x12;
   static constexpr std::uint8_t coherentFlagsPage = 0x30;
   static constexpr std::uint8_t coherentLaneFlagsPage = 0x33;
   static constexpr std::uint8_t cdbPage = 0x9F;
   static constexpr std::uint8_t cdbStatusByte = 37;
   static constexpr std::uint8_t passwordByte = 122;  // 122-125
   static constexpr std::uint32_t defaultPassword = 0x00001011;

   // Bus hooks of the module.
   bool writable( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) const;
   void written( std::uint8_t bank, std::uint8_t page, std::uint8_t offset );
   void writeDone();
   // Reset: timers off, a tuning or CDB command under way dropped (the
   // written controls keep their values).
   void reset();
   void stop();

   // Laser.
   void laserTuneTimeIs( Vyr::Seconds s ) { tuneTime_ = s; }
   Vyr::Seconds laserTuneTime() const { return tuneTime_; }
   unsigned laserTunings() const { return tunings_; }
   bool laserTuning( unsigned lane ) const;
   // FEC degrade.
   void preFecBerIs( double ber );
   double preFecBer() const { return ber_; }
   // CDB.
   void cdbPasswordIs( std::uint32_t p ) { password_ = p; }
   void cdbBusyTimeIs( Vyr::Seconds s ) { busyTime_ = s; }
   std::vector< std::uint16_t > const & cdbCommands() const { return commands_; }
   // The password the host last wrote (lower 122-125).
   std::uint32_t cdbHostPassword() const;

 private:
   std::uint8_t peek( std::uint8_t page, std::uint8_t offset ) const;
   void poke( std::uint8_t page, std::uint8_t offset, std::uint8_t v );
   void startTuning( unsigned lane );
   void tuned( unsigned lane );
   void updateFecFlags();
   void startCdbCommand();
   void finishCdbCommand();
   Vyr::EventLoop::TimerId after( Vyr::Seconds d, std::function< void() > fn );
   void cancel( Vyr::EventLoop::TimerId & id );

   CmisModule & module_;
   Vyr::Seconds tuneTime_ = 1.0;
   unsigned tunings_ = 0;
   std::uint8_t tuneWritten_ = 0;  // lanes whose controls the current write touched
   std::array< Vyr::EventLoop::TimerId, 8 > tuneTimer_{};
   double ber_ = 0.0;
   std::array< bool, 2 > fecRaised_{};  // detected, excessive
   std::uint32_t password_ = defaultPassword;
   Vyr::Seconds busyTime_ = 0.02;
   bool cdbTriggered_ = false;
   Vyr::EventLoop::TimerId cdbTimer_ = 0;
   std::vector< std::uint16_t > commands_;
   Vyr::EventLoop * loop_ = nullptr;
};

} // namespace Sim
