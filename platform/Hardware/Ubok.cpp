#include "Hardware/Ubok.h"

#include <cassert>

namespace Hardware {

void UbokRequest::clear() {
   for ( auto & op : ops_ ) {
      op.data.clear();
      spare_.push_back( std::move( op.data ) );
   }
   ops_.clear();
   readSinks_.clear();
   state_ = idle;
   status_ = statusNone;
   failedOp_ = 0;
}

Pelin::Bytes UbokRequest::spareData() {
   if ( spare_.empty() ) return {};
   Pelin::Bytes b = std::move( spare_.back() );
   spare_.pop_back();
   return b;
}

std::uint32_t UbokOp::accesses() const {
   if ( len == 0 || accessSize == 0 || accessSize >= len ) return 1;
   return ( len + accessSize - 1 ) / accessSize;
}

std::size_t UbokRequest::makeReadOp( std::uint64_t addr, std::uint32_t len, std::uint32_t accessSize ) {
   ops_.push_back( { UbokOp::Kind::read, addr, len, spareData(), false, accessSize ? accessSize : len } );
   return ops_.size() - 1;
}

std::size_t UbokRequest::makeReadOp16( std::uint64_t addr ) {
   ops_.push_back( { UbokOp::Kind::read, addr, 2, spareData(), true, 2 } );
   return ops_.size() - 1;
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, std::uint8_t byte ) {
   Pelin::Bytes data = spareData();
   data.push_back( byte );
   ops_.push_back( { UbokOp::Kind::write, addr, 1, std::move( data ), false, 1 } );
   return ops_.size() - 1;
}

std::size_t UbokRequest::makeWriteOp16( std::uint64_t addr, std::uint16_t word ) {
   Pelin::Bytes data = spareData();
   data.push_back( static_cast< std::uint8_t >( word >> 8 ) );
   data.push_back( static_cast< std::uint8_t >( word & 0xff ) );
   ops_.push_back( { UbokOp::Kind::write, addr, 2, std::move( data ), true, 2 } );
   return ops_.size() - 1;
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes ) {
   return makeWriteOp( addr, bytes, 0 );
}

std::size_t UbokRequest::makeWriteOp( std::uint64_t addr, Pelin::Bytes const & bytes,
                                      std::uint32_t accessSize ) {
   Pelin::Bytes data = spareData();
   data.assign( bytes.begin(), bytes.end() );
   auto const len = static_cast< std::uint32_t >( bytes.size() );
   ops_.push_back( { UbokOp::Kind::write, addr, len, std::move( data ), false, accessSize ? accessSize : len } );
   return ops_.size() - 1;
}

std::uint16_t UbokOp::word() const {
   if ( data.size() < 2 ) return 0;
   if ( readByteSwap == ReadByteSwap::swap ) return static_cast< std::uint16_t >( ( data[ 0 ] << 8 ) | data[ 1 ] );
   return static_cast< std::uint16_t >( data[ 0 ] | ( data[ 1 ] << 8 ) );
}

std::size_t UbokRequest::makeReadOp( Smbus::UbokAddress const & a, std::uint32_t len, ReadByteSwap swap ) {
   UbokOp op{ UbokOp::Kind::read, a.value(), len, {}, len == 2, len };
   op.addrSize = a.addrSize();
   op.readByteSwap = swap;
   ops_.push_back( std::move( op ) );
   return ops_.size() - 1;
}

std::size_t UbokRequest::makeWriteOp( Smbus::UbokAddress const & a, std::uint16_t word, WriteByteSwap swap ) {
   auto const hi = static_cast< std::uint8_t >( word >> 8 ), lo = static_cast< std::uint8_t >( word & 0xff );
   UbokOp op{ UbokOp::Kind::write, a.value(), 2,
              swap == WriteByteSwap::swap ? Pelin::Bytes{ hi, lo } : Pelin::Bytes{ lo, hi }, true, 2 };
   op.addrSize = a.addrSize();
   ops_.push_back( std::move( op ) );
   return ops_.size() - 1;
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
      for ( auto const & sink : readSinks_ ) {
         if ( sink.op < ops_.size() && sink.fn ) sink.fn( ops_[ sink.op ].data );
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
