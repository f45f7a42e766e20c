#pragma once
// The QSFP controller's transaction buffers: counted Hal::Buf objects whose
// length is the part of them in use (what the last read brought, or what is
// to be written).

#include "Xcvr/Cmis.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace Moduvar {

// The buffer held in b, made with that size when there is none, else given
// that size.
inline Vyr::Ptr< Hal::Buf > const & qsfpBufIs( Vyr::Ptr< Hal::Buf > & b, std::uint32_t size ) {
   if ( b ) b->sizeIs( size );
   else b = Hal::bufFactory( size );
   return b;
}

// The buffer taken out of b.
inline Vyr::Ptr< Hal::Buf > qsfpBufDel( Vyr::Ptr< Hal::Buf > & b ) {
   Vyr::Ptr< Hal::Buf > old = std::move( b );
   b = nullptr;
   return old;
}

// The bytes in use: the first length() bytes; none without a buffer.
inline Pelin::Bytes qsfpBufBytes( Vyr::Ptr< Hal::Buf > const & b ) {
   if ( !b ) return {};
   Pelin::Bytes bytes = b->data();
   if ( b->length() < bytes.size() ) bytes.resize( b->length() );
   return bytes;
}

// The same bytes where the buffer holds them, without a copy.
inline std::span< std::uint8_t const > qsfpBufSpan( Vyr::Ptr< Hal::Buf > const & b ) {
   if ( !b ) return {};
   auto const & d = b->data();
   return { d.data(), std::min< std::size_t >( b->length(), d.size() ) };
}

// The buffer holding exactly these bytes: the rest of it zero, its length
// theirs.
inline void qsfpBufFill( Hal::Buf & b, Pelin::Bytes const & bytes ) {
   auto const size = b.size();
   if ( bytes.size() == size ) {
      // They cover the whole buffer: nothing to zero first.
      b.dataIs( 0, bytes );
      b.lengthIs( size );
      return;
   }
   b.sizeIs( 0 );
   b.sizeIs( size );
   b.dataIs( 0, bytes );
   b.lengthIs( static_cast< std::uint32_t >( bytes.size() ) );
}

// The buffer emptied: no byte in use, its contents zero, its size kept.
inline void qsfpBufEmpty( Hal::Buf & b ) { qsfpBufFill( b, {} ); }

} // namespace Moduvar
