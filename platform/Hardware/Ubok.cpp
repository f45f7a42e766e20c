#include "Hardware/Ubok.h"

#include <cassert>

namespace Hardware {

void UbokRequest::clear() {
   built_ = 0;
   sinks_ = 0;
   state_ = idle;
   status_ = statusNone;
   failedOp_ = 0;
}

void UbokRequest::trim() const {
   for ( auto i = built_; i < ops_.size(); ++i ) {
      ops_[ i ].data.clear();
      spare_.push_back( std::move( ops_[ i ].data ) );
   }
   ops_.erase( ops_.begin() + static_cast< std::ptrdiff_t >( built_ ), ops_.end() );
}

Pelin::Bytes UbokRequest::spareData() {
   if ( spare_.empty() ) return {};
   Pelin::Bytes b = std::move( spare_.back() );
   spare_.pop_back();
   return b;
}

UbokOp & UbokRequest::grownOp() {
   // A new request takes room for a few operations at its first, instead
   // of moving them all at each of the first growths.
   if ( ops_.capacity() == 0 ) ops_.reserve( 4 );
   ops_.push_back( { UbokOp::Kind::read, 0, 0, spareData() } );
   ++built_;
   return ops_.back();
}

inline UbokRequest::Sink & UbokRequest::nextSink() {
   if ( sinks_ < readSinks_.size() ) [[likely]] return readSinks_[ sinks_++ ];
   return grownSink();
}

UbokRequest::Sink & UbokRequest::grownSink() {
   readSinks_.emplace_back();
   return readSinks_[ sinks_++ ];
}

void UbokRequest::readSinkIs( std::size_t op, ReadSink sink, Vyr::Ptr< Vyr::PtrInterface const > keep ) {
   Sink & s = nextSink();
   s.op = op;
   s.fn = std::move( sink );
   s.copy = nullptr;
   s.target = nullptr;
   s.keep = std::move( keep );
}

inline void UbokRequest::sinkIs( Sink & s, std::size_t op, ReadCopy copy, void * target,
                                 Vyr::Ptr< Vyr::PtrInterface const > const & keep ) {
   s.op = op;
   if ( s.fn ) [[unlikely]] s.fn = nullptr;
   s.copy = copy;
   s.target = target;
   // The same buffer as last time is held already.
   if ( s.keep.ptr() != keep.ptr() ) [[unlikely]] s.keep = keep;
}

void UbokRequest::readSinkIs( std::size_t op, ReadCopy copy, void * target,
                              Vyr::Ptr< Vyr::PtrInterface const > const & keep ) {
   sinkIs( nextSink(), op, copy, target, keep );
}

std::size_t UbokRequest::makeReadOp( std::uint64_t addr, std::uint32_t len, std::uint32_t accessSize,
                                     ReadCopy copy, void * target,
                                     Vyr::Ptr< Vyr::PtrInterface const > const & keep ) {
   opIs( nextOp(), UbokOp::Kind::read, addr, len, false, accessSize ? accessSize : len );
   std::size_t const op = built_ - 1;
   sinkIs( nextSink(), op, copy, target, keep );
   return op;
}

std::size_t UbokRequest::makeReadOp16( std::uint64_t addr ) {
   opIs( nextOp(), UbokOp::Kind::read, addr, 2, true, 2 );
   return built_ - 1;
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, std::uint8_t byte ) {
   UbokOp & op = nextOp();
   opIs( op, UbokOp::Kind::write, addr, 1, false, 1 );
   op.data.push_back( byte );
   return built_ - 1;
}

std::size_t UbokRequest::makeWriteOp16( std::uint64_t addr, std::uint16_t word ) {
   UbokOp & op = nextOp();
   opIs( op, UbokOp::Kind::write, addr, 2, true, 2 );
   op.data.push_back( static_cast< std::uint8_t >( word >> 8 ) );
   op.data.push_back( static_cast< std::uint8_t >( word & 0xff ) );
   return built_ - 1;
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes ) {
   return makeWriteOp( addr, bytes, 0 );
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes,
                                      std::uint32_t accessSize ) {
   auto const len = static_cast< std::uint32_t >( bytes.size() );
   UbokOp & op = nextOp();
   opIs( op, UbokOp::Kind::write, addr, len, false, accessSize ? accessSize : len );
   op.data.assign( bytes.begin(), bytes.end() );
   return built_ - 1;
}

std::uint16_t UbokOp::word() const {
   if ( data.size() < 2 ) return 0;
   if ( readByteSwap == ReadByteSwap::swap ) return static_cast< std::uint16_t >( ( data[ 0 ] << 8 ) | data[ 1 ] );
   return static_cast< std::uint16_t >( data[ 0 ] | ( data[ 1 ] << 8 ) );
}

std::size_t UbokRequest::makeReadOp( Smbus::UbokAddress const & a, std::uint32_t len, ReadByteSwap swap ) {
   UbokOp & op = nextOp();
   opIs( op, UbokOp::Kind::read, a.value(), len, len == 2, len );
   op.addrSize = a.addrSize();
   op.readByteSwap = swap;
   return built_ - 1;
}

std::size_t UbokRequest::makeWriteOp( Smbus::UbokAddress const & a, std::uint16_t word, WriteByteSwap swap ) {
   auto const hi = static_cast< std::uint8_t >( word >> 8 ), lo = static_cast< std::uint8_t >( word & 0xff );
   UbokOp & op = nextOp();
   opIs( op, UbokOp::Kind::write, a.value(), 2, true, 2 );
   op.addrSize = a.addrSize();
   op.data.push_back( swap == WriteByteSwap::swap ? hi : lo );
   op.data.push_back( swap == WriteByteSwap::swap ? lo : hi );
   return built_ - 1;
}

std::uint8_t UbokRequest::resultByte( std::size_t i ) const {
   auto const & d = result( i );
   return d.empty() ? 0 : d[ 0 ];
}

std::uint16_t UbokRequest::resultWord( std::size_t i ) const {
   auto const & d = result( i );
   if ( d.size() < 2 ) return 0;
   return static_cast< std::uint16_t >( ( d[ 0 ] << 8 ) | d[ 1 ] );
}

void UbokRequest::stateIs( std::uint8_t s ) {
   if ( s == state_ ) return;
   if ( s == started ) {
      assert( state_ != started && "request already started" );
      settle();
      // What the sinks of an earlier filling kept, and this one's do not,
      // is let go.
      for ( auto i = sinks_; i < readSinks_.size(); ++i ) {
         readSinks_[ i ].fn = nullptr;
         readSinks_[ i ].keep = nullptr;
      }
      state_ = started;
      status_ = statusNone;
      notify( Attr::state );
      if ( access_ ) {
         access_->submit( Vyr::Ptr< UbokRequest >( this ) );
      } else {
         // No access object: fail through the loop, never inline.
         Vyr::Ptr< UbokRequest > self( this );
         if ( auto l = Vyr::EventLoop::current() ) {
            l->post( [ self ] { self->complete( false ); } );
         }
      }
      return;
   }
   // Leaving a started request abandons it: its access object forgets it, so
   // neither its remaining operations nor its completion reach the owner's
   // next transaction on the same request.
   if ( state_ == started && access_ ) access_->withdraw( this );
   state_ = s;
   notify( Attr::state );
}

void UbokRequest::complete( bool ok, std::size_t failedOp ) {
   if ( state_ != started ) return;
   status_ = ok ? statusSuccess : statusFailure;
   failedOp_ = failedOp;
   state_ = completed;
   if ( ok ) {
      settle();
      for ( std::size_t i = 0; i < sinks_; ++i ) {
         auto const & sink = readSinks_[ i ];
         if ( sink.op >= ops_.size() ) continue;
         if ( sink.copy ) sink.copy( sink.target, ops_[ sink.op ].data );
         else if ( sink.fn ) sink.fn( ops_[ sink.op ].data );
      }
   }
   notify( Attr::state );
}

} // namespace Hardware

namespace SmbusUbok {
namespace {
Vyr::TypeRegistrar< UbokDesc > regUbokDesc( "SmbusUbok::UbokDesc" );
} // namespace
} // namespace SmbusUbok

// The reflected fields' visits of the classes declared in Ubok.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace SmbusUbok {
VYR_FIELDS_VISIT( UbokDesc, UBOK_DESC_FIELDS )
} // namespace SmbusUbok
