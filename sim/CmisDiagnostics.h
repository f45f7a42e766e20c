#pragma once
// The module diagnostics of a CMIS module (pages 13h and 14h of bank 0),
// present while the image holds page 13h: PRBS pattern generators and
// checkers, loopback controls, and the diagnostics results the host reads
// by selector.
//
// Writable: page 13h bytes 144-183 (generator and checker controls 144-175,
// clocking 176-179, loopback controls 180-183) and 206-239 (loss-of-lock
// masks, user pattern), and page 14h byte 128 (the diagnostics selector).
// A reset returns them to the image's values and stops every checker.
//
// Checkers (page 13h 160 host side, 168 media side: a bit a lane). A lane's
// checker starts counting when its enable bit is set (or set again): its
// total bit count grows at lineRate with the virtual time, its error count
// grows only when a test adds errors (checkerErrorsAdd). lockLostIs holds a
// lane out of lock: its live loss of lock shows in the least significant bit
// of its total bit count, and the latched loss-of-lock flags (page 14h 138
// host, 139 media, a bit a lane, clear on read) are raised.
//
// Results (page 14h 192-255), for the selector last written, as of the
// moment the host reads them: 1 bit error ratios (F16, host lanes 1-8 then
// media lanes 1-8), 2 and 3 the host checker's error and total bit counts,
// 4 and 5 the media checker's (eight bytes a lane, big-endian); any other
// selector reads as zeros.
#include "sim/PagedModule.h"

#include "Vyr/Clock.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Sim {

class CmisDiagnostics {
 public:
   static constexpr std::uint8_t controlPage = 0x13;
   static constexpr std::uint8_t resultsPage = 0x14;
   static constexpr std::uint8_t hostCheckerEnableByte = 160;
   static constexpr std::uint8_t mediaCheckerEnableByte = 168;
   static constexpr std::uint8_t loopbackControlsByte = 180;  // 180-183
   static constexpr std::uint8_t selectorByte = 128;
   static constexpr std::uint8_t hostLolFlagsByte = 138;
   static constexpr std::uint8_t mediaLolFlagsByte = 139;
   static constexpr std::uint8_t dataByte = 192;
   // Bits a checker lane sees in a second (a 53.125 Gb/s lane).
   static constexpr double lineRate = 53.125e9;

   CmisDiagnostics( PagedModule & module, ModuleImage const & image )
         : module_( module ), image_( image ) {}

   bool present() const;
   bool writable( std::uint8_t bank, std::uint8_t page, std::uint8_t offset ) const;
   void onWrite( std::uint8_t bank, std::uint8_t page, std::uint8_t offset, std::uint8_t value );
   void onRead( std::uint8_t bank, std::uint8_t page, std::uint8_t offset );
   // Before a read: the results of the selected selector, as of now.
   void refreshResults();
   void restoreDefaults();

   // Faults and values on demand; media false is the host side.
   void checkerErrorsAdd( bool media, std::uint8_t lane, std::uint64_t errors );
   void lockLostIs( bool media, std::uint8_t lanes );
   std::uint64_t checkerErrors( bool media, std::uint8_t lane ) const;
   std::uint64_t checkerBits( bool media, std::uint8_t lane ) const;
   // Bits of a page 13h control byte the module does not take (a lane that
   // cannot be enabled, a pattern or clock it keeps): whatever is written,
   // the bits of mask read as those of value. A reset keeps them.
   void controlBitsStuckIs( std::uint8_t offset, std::uint8_t mask, std::uint8_t value );
   // The four loopback control bytes as the module holds them.
   std::array< std::uint8_t, 4 > loopbackControls() const;
   // Selector writes the module has seen.
   unsigned selectorWrites() const { return selectorWrites_; }

 private:
   struct Lane {
      bool running = false;
      Vyr::Seconds since = 0;
      std::uint64_t errors = 0;
   };
   std::uint8_t enableByte( bool media ) const;
   void checkersWritten( bool media, std::uint8_t value );

   PagedModule & module_;
   ModuleImage const & image_;
   std::array< std::array< Lane, 8 >, 2 > lanes_{};
   std::array< std::uint8_t, 2 > lockLost_{};
   std::array< std::pair< std::uint8_t, std::uint8_t >, 128 > stuck_{};  // mask, value
   unsigned selectorWrites_ = 0;
};

} // namespace Sim
