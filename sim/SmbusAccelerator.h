#pragma once
// An SMBus accelerator shared by several slots. It serves their requests one
// at a time in arrival order, so a busy bus shows in everybody's latency.
//
// Bus time of one operation, in bit times at the slot's speed (every byte is
// 8 bits and an acknowledge):
//    write of n bytes:  start + device address + offset + n bytes + stop
//                       = 1 + 9 + 9 + 9n + 1 = 20 + 9n bits
//    read of n bytes:   start + device address + offset + repeated start
//                       + device address + n bytes + stop
//                       = 1 + 9 + 9 + 1 + 9 + 9n + 1 = 30 + 9n bits
//                       per transaction: an operation in accesses of a bytes
//                       is ceil(n / a) transactions, a read 30 ceil(n / a) + 9n
//                       bits, a write 20 ceil(n / a) + 9n (a block read of
//                       128 bytes 1182 bits, the same 128 bytes read byte by
//                       byte 4992; 8 bytes written in one block 92 bits,
//                       byte by byte 232)
// and after every write operation the request's writeDelay(). Each operation
// reaches the module at the end of its bus time; the request completes
// (through the event loop, never inside stateIs) when its last operation and
// write delay are over, or fails at the first operation that is not
// acknowledged. A failing operation takes its full bus time: the controller
// gives up at the end of it.
//
// Faults: failNext( n ) and stopAnswering( true ) here apply to every slot;
// the same on a SlotAccess to that slot only. Both fail a transaction at its
// first operation. A module removed (or replaced) while its transaction is on
// the bus fails the operations that were still to come.
#include "Hardware/Ubok.h"

#include <cstdio>
#include <deque>
#include <string>

namespace Sim {

class SlotAccess;

class SmbusAccelerator : public Vyr::PtrInterface {
 public:
   static constexpr unsigned bitsPerByte = 9;  // 8 data bits and the acknowledge
   static constexpr unsigned startBits = 1;
   static constexpr unsigned stopBits = 1;
   static constexpr std::size_t defaultLogLimit = 100000;

   static double bitsPerSecond( Hardware::SmbusSpeed s );
   static unsigned opBits( Hardware::UbokOp const & op );
   // The whole request's bus time at speed s, write delays included.
   static Vyr::Seconds busTime( Hardware::UbokRequest const & r, Hardware::SmbusSpeed s );

   explicit SmbusAccelerator( std::string name = "smbus" );
   ~SmbusAccelerator() override;

   std::string const & name() const { return name_; }

   void submit( SlotAccess * slot, Vyr::Ptr< Hardware::UbokRequest > const & r );
   // Forgets a request (its owner is going away): it will not complete.
   void withdraw( Hardware::UbokRequest const * r );
   // Forgets every request of a slot.
   void withdrawAll( SlotAccess const * slot );
   // Requests queued, the one on the bus included.
   std::size_t pending() const { return queue_.size(); }
   bool busy() const { return serving_; }

   void failNext( unsigned n ) { failNext_ = n; }
   unsigned failNextCount() const { return failNext_; }
   void stopAnswering( bool on ) { stopped_ = on; }
   bool answering() const { return !stopped_; }

   // Counters: transactions put on the bus (requests, failed ones included),
   // failed ones, data bytes moved by acknowledged operations, and time the
   // bus was busy.
   std::uint64_t transactions() const { return transactions_; }
   std::uint64_t failures() const { return failures_; }
   std::uint64_t bytes() const { return bytes_; }
   Vyr::Seconds busyTime() const { return busyTime_; }

   // Transaction log: one entry per operation put on the bus, with the
   // bytes of each of its transactions (accessSize: len for a block read or
   // write, 1 for a byte-by-byte one).
   struct LogEntry {
      Vyr::Seconds time;  // end of the operation
      std::string slot;
      std::uint8_t device;
      std::uint32_t offset;
      bool write;
      Pelin::Bytes data;  // written, or read back (empty when not acknowledged)
      std::uint32_t len;
      bool ok;
      std::uint32_t accessSize;
   };
   std::deque< LogEntry > const & log() const { return log_; }
   void clearLog() { log_.clear(); }
   // Oldest entries are dropped beyond this many.
   void logLimitIs( std::size_t n ) { logLimit_ = n; }
   // Also write each entry as one line (for --bus-log); null stops it.
   void logFileIs( std::FILE * f ) { logFile_ = f; }
   static std::string logLine( LogEntry const & e );

 private:
   struct Job {
      SlotAccess * slot;
      Vyr::Ptr< Hardware::UbokRequest > request;
      std::uint64_t moduleGeneration = 0;
      Hardware::SmbusSpeed speed = Hardware::SmbusSpeed::speed100kHz;
      bool forcedFault = false;
      Vyr::Seconds start = 0;
   };

   void startNext();
   void onTimer();
   bool perform( Job & job, Hardware::UbokOp & op );
   void finish( bool ok, std::size_t failedOp );
   void dropCurrent();
   void record( LogEntry e );
   Vyr::Seconds now() const;

   std::string name_;
   std::deque< Job > queue_;
   bool serving_ = false;   // queue_.front() is on the bus
   std::size_t opIndex_ = 0;  // its next operation; == ops().size(): write delay of the last
   Vyr::ClockReactor< SmbusAccelerator > timer_;

   unsigned failNext_ = 0;
   bool stopped_ = false;
   std::uint64_t transactions_ = 0, failures_ = 0, bytes_ = 0;
   Vyr::Seconds busyTime_ = 0;
   std::deque< LogEntry > log_;
   std::size_t logLimit_ = defaultLogLimit;
   std::FILE * logFile_ = nullptr;
};

} // namespace Sim
