#include "sim/QsfpToSfpAdapter.h"

#include <algorithm>
#include <cstring>

namespace Sim {

Pelin::Bytes const & QsfpToSfpAdapter::qsa28Identification() {
   static Pelin::Bytes const id = { 0x11, 0x00, 0x07, 0x00 };
   return id;
}

QsfpToSfpAdapter::QsfpToSfpAdapter( Kind kind, Vyr::Ptr< Module > sfp )
      : kind_( kind ), sfp_( std::move( sfp ) ), watcher_( this ) {
   if ( !sfp_ ) return;
   watcher_.notifierIs( sfp_.ptr() );
   interruptIs( sfp_->rxLosOut() );
   handleReset();
}

QsfpToSfpAdapter::~QsfpToSfpAdapter() { watcher_.notifierIs( nullptr ); }

void QsfpToSfpAdapter::Watcher::onAttribute( std::string_view attr, std::string const & ) {
   if ( attr == Module::Attr::rxLos ) owner->interruptIs( owner->sfp_->rxLosOut() );
}

bool QsfpToSfpAdapter::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( ownMemoryAnswers() ) {
      if ( device != 0x50 || offset + len > 256 ) return false;
      auto const & id = qsa28Identification();
      std::memset( out, 0, len );
      for ( std::size_t i = 0; i < len; ++i ) {
         if ( offset + i < id.size() ) out[ i ] = id[ offset + i ];
      }
      return true;
   }
   return sfp_ && sfp_->read( device, offset, out, len );
}

bool QsfpToSfpAdapter::write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
                              std::size_t len ) {
   if ( ownMemoryAnswers() ) return device == 0x50;  // acknowledged, kept nowhere
   return sfp_ && sfp_->write( device, offset, data, len );
}

bool QsfpToSfpAdapter::readWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize, std::uint8_t * out,
                                 std::size_t len ) {
   if ( ownMemoryAnswers() ) return Module::readWide( device, reg, addrSize, out, len );
   return sfp_ && sfp_->readWide( device, reg, addrSize, out, len );
}

bool QsfpToSfpAdapter::writeWide( std::uint8_t device, std::uint32_t reg, unsigned addrSize,
                                  std::uint8_t const * data, std::size_t len ) {
   if ( ownMemoryAnswers() ) return Module::writeWide( device, reg, addrSize, data, len );
   return sfp_ && sfp_->writeWide( device, reg, addrSize, data, len );
}

void QsfpToSfpAdapter::handleReset() {
   if ( sfp_ && kind_ == Kind::qsa ) sfp_->txDisableIs( reset() );
}

} // namespace Sim
