#pragma once
// The queue of PHY register accesses that an operation machine hands to its
// transport. The machine (the client) cancels and opens the queue, adds its
// reads and writes, starts it, and waits for status to become succeeded or
// failed; the transport runs the accesses front to back and stops at the
// first failure, with failureCause written before status. A read stores its
// word at the destination its client gave; the destination's owner may be
// held with the access, so it stays valid for as long as the access does.
//
// SfpMraTestClient queues single accesses given as descriptors (a debugging
// aid, reachable by type name). A read descriptor rebuilt from its text
// carries its destination only as a number: the client never writes through
// it, and stores every word it reads in a buffer of its own.
#include "Vantrel/phy/HalAqratePhy.h"
#include "Vantrel/phy/SfpPhyOpBaseSm.h"

#include <deque>
#include <vector>

namespace Moduvar {

namespace SfpMraUbokTypes {
VYR_ENUM( Status, std::uint8_t, idle = 0, inProgress = 1, failed = 2, succeeded = 3, aborted = 4 )
VYR_ENUM( State, std::uint8_t, opened = 0, started = 1, cancelled = 2, finished = 3 )
VYR_ENUM( Operation, std::uint8_t, unknown = 0, read = 1, write = 2 )
VYR_ENUM( OpStatus, std::uint8_t, idle = 0, started = 1, finished = 2, failed = 3 )
} // namespace SfpMraUbokTypes

using U16Ptr = std::uint16_t *;

class SfpMraUbok : public Vyr::PtrInterface {
 public:
   using Status = SfpMraUbokTypes::Status;
   using State = SfpMraUbokTypes::State;
   using Cause = SfpPhyOpTypes::FailureCause;
   struct Attr : Vyr::PtrInterface::Attr {
      static constexpr std::string_view status = "status";
      static constexpr std::string_view state = "state";
   };

   class MraOp : public Vyr::PtrInterface {
    public:
      using Operation = SfpMraUbokTypes::Operation;
      using OpStatus = SfpMraUbokTypes::OpStatus;
      MraOp( Operation op, HalAqratePhy::Mmd mmd, HalAqratePhy::RegAddr addr, U16Ptr dest, std::uint16_t word,
             Vyr::Ptr< Vyr::PtrInterface const > destOwner = {} )
            : op_( op ), mmd_( mmd ), addr_( addr ), dest_( dest ), writeWord_( word ),
              destOwner_( std::move( destOwner ) ) {}
      Operation op() const { return op_; }
      HalAqratePhy::Mmd mmd() const { return mmd_; }
      HalAqratePhy::RegAddr addr() const { return addr_; }
      U16Ptr dest() const { return dest_; }
      std::uint16_t writeWord() const { return writeWord_; }
      OpStatus opStatus() const { return opStatus_; }
      void opStatusIs( OpStatus s ) { opStatus_ = s; }

    private:
      Operation op_;
      HalAqratePhy::Mmd mmd_;
      HalAqratePhy::RegAddr addr_;
      U16Ptr dest_;
      std::uint16_t writeWord_;
      Vyr::Ptr< Vyr::PtrInterface const > destOwner_;
      OpStatus opStatus_ = OpStatus::idle;
   };
   using Entry = std::pair< std::uint32_t, Vyr::Ptr< MraOp > >;

   static Vyr::Ptr< SfpMraUbok > SfpMraUbokIs();

   Status status() const { return status_; }
   void statusIs( Status s );
   Cause failureCause() const { return failureCause_; }
   void failureCauseIs( Cause c ) { failureCause_ = c; }
   State state() const { return state_; }
   void stateIs( State s );

   // Only while the queue is opened (an internal invariant).
   void addReadOp( HalAqratePhy::Mmd mmd, HalAqratePhy::RegAddr addr, U16Ptr dest,
                   Vyr::Ptr< Vyr::PtrInterface const > destOwner = {} );
   void addWriteOp( HalAqratePhy::Mmd mmd, HalAqratePhy::RegAddr addr, std::uint16_t word );

   std::vector< Entry > const & opq() const { return opq_; }
   Vyr::Ptr< MraOp > opqFront() const { return opq_.empty() ? nullptr : opq_.front().second; }
   Vyr::Ptr< MraOp > opqBack() const { return opq_.empty() ? nullptr : opq_.back().second; }
   void opqEnq( Vyr::Ptr< MraOp > const & op );
   Vyr::Ptr< MraOp > opqDeq();
   void opqDelAll() { opq_.clear(); }

 private:
   Status status_ = Status::idle;
   Cause failureCause_ = Cause::none;
   State state_ = State::opened;
   std::vector< Entry > opq_;
   std::uint32_t nextIndex_ = 0;
};

class SfpMraTestClient : public Vyr::PtrInterface {
 public:
   struct ReadDesc {
      HalAqratePhy::Mmd mmd;
      HalAqratePhy::RegAddr addr;
      // The destination as a number: shown, compared, never written through.
      std::uintptr_t wordPtr = 0;
      bool operator==( ReadDesc const & ) const = default;
      std::string text() const;
      static std::optional< ReadDesc > fromText( std::string_view t );
   };
   struct WriteDesc {
      HalAqratePhy::Mmd mmd;
      HalAqratePhy::RegAddr addr;
      std::uint16_t word = 0;
      bool operator==( WriteDesc const & ) const = default;
      std::string text() const;
      static std::optional< WriteDesc > fromText( std::string_view t );
   };

   explicit SfpMraTestClient( Vyr::Ptr< SfpMraUbok > mraUbok );
   static Vyr::Ptr< SfpMraTestClient > SfpMraTestClientIs( Vyr::Ptr< SfpMraUbok > mraUbok );
   Vyr::Ptr< SfpMraUbok > const & mraUbok() const { return mraUbok_; }

   // Queue one access; refused (false, with a trace) unless the queue is
   // opened. A read's word lands in readWords() at the index returned by
   // readWordCount() before the call.
   bool readOpIs( ReadDesc const & d );
   bool writeOpIs( WriteDesc const & d );
   std::size_t readWordCount() const { return words_->words.size(); }
   std::uint16_t readWord( std::size_t i ) const { return i < words_->words.size() ? words_->words[ i ] : 0; }

 private:
   // The words read, owned by the client and held by each of its reads.
   struct Words : Vyr::PtrInterface {
      std::deque< std::uint16_t > words;
   };
   Vyr::Ptr< SfpMraUbok > mraUbok_;
   Vyr::Ptr< Words > words_;
};

} // namespace Moduvar
