#pragma once
// Asynchronous hardware access. A request is filled with read and write
// operations, started with stateIs( started ), and completes later through the
// event loop: its state becomes completed and its status success or failure.
#include "Vyr/Vyr.h"

namespace Hardware {

VYR_ENUM( SmbusSpeed, std::uint8_t, speed100kHz = 0, speed400kHz = 1, speed1MHz = 2 )

// A 64-bit address: the two-wire device address in the upper 32 bits and the
// register offset in the lower bits (for MDIO: the MMD in bits 16 and up).
inline std::uint64_t ubokAddr( std::uint32_t device, std::uint32_t offset ) {
   return ( static_cast< std::uint64_t >( device ) << 32 ) | offset;
}

// How the two bytes of a 16-bit register value travel. A read with
// ReadByteSwap 0 delivers the word as the bytes land in a little-endian word
// (the first byte read is the low byte), with 1 the first byte is the high
// byte. A write with WriteByteSwap 1 sends the high byte first, with 0 the
// low byte first.
enum class ReadByteSwap : std::uint8_t { none = 0, swap = 1 };
enum class WriteByteSwap : std::uint8_t { none = 0, swap = 1 };

// One operation of a request. A read or a write moves len bytes in accesses
// of accessSize bytes each: one bus transaction per access, its offset moving
// on by the bytes already moved (a block read or write of len bytes is one
// transaction, a byte-by-byte one len of them).
struct UbokOp {
   enum class Kind { read, write };
   Kind kind;
   std::uint64_t addr;
   std::uint32_t len;
   Pelin::Bytes data;  // write payload, or read result
   bool wordAccess = false;
   std::uint32_t accessSize = 1;
   // Bytes of the register address on the bus (most significant first).
   std::uint8_t addrSize = 1;
   ReadByteSwap readByteSwap = ReadByteSwap::swap;
   // The 16-bit value of a two-byte read, as its byte-swap option delivers it.
   std::uint16_t word() const;
   // Bus transactions the operation takes (at least one).
   std::uint32_t accesses() const {
      if ( len == 0 || accessSize == 0 || accessSize >= len ) return 1;
      return ( len + accessSize - 1 ) / accessSize;
   }
};

// A request's operations: kept in the object blocks, as requests are made
// by the dozen in a bring-up.
using UbokOps = std::vector< UbokOp, Vyr::ObjectBlockAllocator< UbokOp > >;

class UbokAccess;

} // namespace Hardware

namespace Smbus {
// A register address with its width on the bus: the device in the upper 32
// bits, the register in the lower ones, 1 to 4 address bytes.
class UbokAddress {
 public:
   UbokAddress( std::uint32_t device, std::uint32_t reg )
         : value_( ( static_cast< std::uint64_t >( device ) << 32 ) | reg ) {}
   std::uint64_t value() const { return value_; }
   std::uint8_t addrSize() const { return addrSize_; }
   void addrSizeIs( std::uint8_t n ) { addrSize_ = n < 1 ? 1 : n > 4 ? 4 : n; }

 private:
   std::uint64_t value_;
   std::uint8_t addrSize_ = 1;
};
} // namespace Smbus

namespace Hardware {

class UbokRequest : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t idle = 0, started = 1, completed = 2;
   static constexpr std::uint8_t statusNone = 0, statusFailure = 2, statusSuccess = 3;

   explicit UbokRequest( UbokAccess * access ) : access_( access ) {}
   struct Attr : Vyr::PtrInterface::Attr {
      static constexpr std::string_view state = "state";
   };

   void clear();
   // A read of len bytes in accesses of accessSize bytes (0: all of them in
   // one).
   std::size_t makeReadOp( std::uint64_t addr, std::uint32_t len, std::uint32_t accessSize ) {
      opIs( nextOp(), UbokOp::Kind::read, addr, len, false, accessSize ? accessSize : len );
      return built_ - 1;
   }
   // A read of len bytes in one transaction.
   std::size_t makeReadOp( std::uint64_t addr, std::uint32_t len ) {
      return makeReadOp( addr, len, len );
   }
   // Hands the bytes of read operation op to sink when the request succeeds,
   // before the completion is reported. keep is held with the sink: what the
   // sink writes into, so that a sink capturing a plain pointer to it stays
   // valid (and small enough to be stored without an allocation). clear()
   // drops the sinks: none of them is called again. What they keep is let go
   // when the request is refilled with other sinks, when it next starts for
   // the places its new filling did not reach, or when it goes.
   using ReadSink = std::function< void( Pelin::Bytes const & ) >;
   void readSinkIs( std::size_t op, ReadSink sink, Vyr::Ptr< Vyr::PtrInterface const > keep = {} );
   // The same for a plain function called with target: a request refilled
   // with the same sinks for every poll sets them again without building
   // anything.
   using ReadCopy = void ( * )( void * target, Pelin::Bytes const & bytes );
   void readSinkIs( std::size_t op, ReadCopy copy, void * target,
                    Vyr::Ptr< Vyr::PtrInterface const > const & keep );
   // makeReadOp( addr, len, accessSize ) and readSinkIs( op, copy, target,
   // keep ) in one.
   std::size_t makeReadOp( std::uint64_t addr, std::uint32_t len, std::uint32_t accessSize, ReadCopy copy,
                           void * target, Vyr::Ptr< Vyr::PtrInterface const > const & keep );
   std::size_t makeReadOp8( std::uint64_t addr ) { return makeReadOp( addr, 1 ); }
   std::size_t makeReadOp16( std::uint64_t addr );
   std::size_t makeWriteOp( std::uint64_t addr, std::uint8_t byte );
   std::size_t makeWriteOp16( std::uint64_t addr, std::uint16_t word );
   // A write of the bytes in one transaction.
   std::size_t makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes );
   // A write of the bytes in accesses of accessSize bytes (0: all of them in
   // one).
   std::size_t makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes, std::uint32_t accessSize );
   // A 16-bit register read or write at an address of its own width; the
   // read's word is then result( op ).word().
   std::size_t makeReadOp( Smbus::UbokAddress const & a, std::uint32_t len, ReadByteSwap swap );
   std::size_t makeWriteOp( Smbus::UbokAddress const & a, std::uint16_t word, WriteByteSwap swap );

   UbokOps const & ops() const {
      settle();
      return ops_;
   }
   UbokOps & opsMutable() {
      settle();
      return ops_;
   }
   Pelin::Bytes const & result( std::size_t i ) const { return ops().at( i ).data; }
   UbokOp const & op( std::size_t i ) const { return ops().at( i ); }
   std::uint8_t resultByte( std::size_t i ) const;
   std::uint16_t resultWord( std::size_t i ) const;

   Vyr::Seconds writeDelay() const { return writeDelay_; }
   void writeDelayIs( Vyr::Seconds d ) { writeDelay_ = d; }

   std::uint8_t state() const { return state_; }
   // Starting a request hands it to its access object; it never completes
   // inside this call.
   void stateIs( std::uint8_t s );
   std::uint8_t status() const { return status_; }
   std::size_t failedOp() const { return failedOp_; }

   // Called by the access object (through the loop) when the bus is done.
   void complete( bool ok, std::size_t failedOp = 0 );
   UbokAccess * access() const { return access_; }
   void accessIs( UbokAccess * a ) { access_ = a; }

 private:
   UbokAccess * access_;
   // A request refilled for every poll reuses what its last filling left:
   // clear() only rewinds, each new operation is written over the one in its
   // place (its byte buffer's storage kept), and the operations the new
   // filling did not reach go when the operations are next looked at.
   // The usual case of a refilled request inline, kept lean: the growth is
   // out of line.
   UbokOp & nextOp() {
      if ( built_ < ops_.size() ) [[likely]] {
         UbokOp & op = ops_[ built_++ ];
         op.data.clear();
         return op;
      }
      return grownOp();
   }
   UbokOp & grownOp();
   // Every field of an operation, as a new one of its kind starts.
   static void opIs( UbokOp & op, UbokOp::Kind kind, std::uint64_t addr, std::uint32_t len,
                     bool wordAccess, std::uint32_t accessSize ) {
      op.kind = kind;
      op.addr = addr;
      op.len = len;
      op.wordAccess = wordAccess;
      op.accessSize = accessSize;
      op.addrSize = 1;
      op.readByteSwap = ReadByteSwap::swap;
   }
   void settle() const {
      if ( built_ < ops_.size() ) trim();
   }
   void trim() const;
   // A buffer for an operation added beyond the last filling: one a trimmed
   // operation left behind (empty, its storage kept).
   Pelin::Bytes spareData();

   mutable UbokOps ops_;
   // The operations of the current filling: ops_[ 0, built_ ).
   mutable std::size_t built_ = 0;
   mutable std::vector< Pelin::Bytes, Vyr::ObjectBlockAllocator< Pelin::Bytes > > spare_;
   struct Sink {
      std::size_t op = 0;
      ReadSink fn;
      ReadCopy copy = nullptr;
      void * target = nullptr;
      Vyr::Ptr< Vyr::PtrInterface const > keep;
   };
   Sink & nextSink();
   Sink & grownSink();
   void sinkIs( Sink & s, std::size_t op, ReadCopy copy, void * target,
                Vyr::Ptr< Vyr::PtrInterface const > const & keep );
   // The sinks of the current filling: readSinks_[ 0, sinks_ ); the rest are
   // left from an earlier one, never called.
   std::vector< Sink, Vyr::ObjectBlockAllocator< Sink > > readSinks_;
   std::size_t sinks_ = 0;
   Vyr::Seconds writeDelay_ = 0.0;
   std::uint8_t state_ = idle;
   std::uint8_t status_ = statusNone;
   std::size_t failedOp_ = 0;
};

// The access object of a slot: creates requests and serves them.
class UbokAccess : public Vyr::PtrInterface {
 public:
   Vyr::Ptr< UbokRequest > newRequest() { return Vyr::make< UbokRequest >( this ); }
   virtual void submit( Vyr::Ptr< UbokRequest > const & r ) = 0;
   // Cancels a started request (e.g. its owner is going away).
   virtual void withdraw( UbokRequest * r ) {}
   virtual bool isSmbus() const { return true; }
   SmbusSpeed requestedSpeed() const { return requestedSpeed_; }
   virtual void requestedSpeedIs( SmbusSpeed s ) { requestedSpeed_ = s; }

 private:
   SmbusSpeed requestedSpeed_ = SmbusSpeed::speed100kHz;
};

} // namespace Hardware

namespace Smbus {
using Ubok = Hardware::UbokAccess;
}

namespace SmbusUbok {
// Access descriptor of a slot: which accelerator and device it reaches, and
// the access object behind it.
class UbokDesc : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit UbokDesc( std::string const & n ) : Vyr::Entity( n ) {}
#define UBOK_DESC_FIELDS( A, P, C, E, O )                                         \
   A( std::uint32_t, accelId, 0 )                                                 \
   A( std::uint32_t, busId, 0 )                                                   \
   A( std::uint32_t, deviceId, 0x50 )                                             \
   A( std::uint32_t, writeDelayMs, 0 )                                            \
   P( Hardware::UbokAccess, ubok )
   VYR_FIELDS( UBOK_DESC_FIELDS )
};
} // namespace SmbusUbok
