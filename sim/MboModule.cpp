#include "sim/MboModule.h"

#include "Vyr/Clock.h"

#include <cmath>
#include <cstring>

namespace Sim {

namespace L = Xcvr::MboLayout;

namespace {
void putText( std::array< std::uint8_t, 128 > & page, unsigned offset, std::string const & s, unsigned len ) {
   for ( unsigned i = 0; i < len; ++i ) page[ offset - 128 + i ] = i < s.size() ? static_cast< std::uint8_t >( s[ i ] ) : ' ';
}
void putWord( std::uint8_t * p, unsigned v ) {
   p[ 0 ] = static_cast< std::uint8_t >( v >> 8 );
   p[ 1 ] = static_cast< std::uint8_t >( v );
}
std::uint32_t laneMask( unsigned lanes ) { return lanes >= 32 ? 0xFFFFFFFFu : ( 1u << lanes ) - 1; }
} // namespace

MboModule::MboModule( Xcvr::MboFamily family, std::uint8_t txDevice, std::uint8_t rxDevice )
      : family_( family ), txId_( txDevice ), rxId_( rxDevice ), lanes_( L::family( family ).lanes ) {
   for ( Device * d : { &tx_, &rx_ } ) {
      d->upper[ 0x00 ] = {};
      d->upper[ 0x02 ] = {};
   }
   tx_.upper[ 0x01 ] = {};
   auto & id = tx_.upper[ 0x00 ];
   putText( id, L::vendorName, "SIMOPTICS", 16 );
   putText( id, L::vendorPn, toString( family ).data(), 16 );
   putText( id, L::vendorSn, "MBO" + std::to_string( txDevice ) + "X" + std::to_string( rxDevice ), 16 );
   rx_.upper[ 0x00 ] = id;
   // Thresholds: temperature 75 / -5 alarm, 70 / 0 warning; 3.6 / 3.0 V, 3.5 / 3.1 V.
   auto & th = tx_.upper[ 0x01 ];
   putWord( &th[ 0 ], static_cast< unsigned >( 75 * 256 ) );
   putWord( &th[ 2 ], static_cast< unsigned >( static_cast< std::uint16_t >( -5 * 256 ) ) );
   putWord( &th[ 4 ], static_cast< unsigned >( 70 * 256 ) );
   putWord( &th[ 6 ], 0 );
   putWord( &th[ 8 ], 36000 );
   putWord( &th[ 10 ], 30000 );
   putWord( &th[ 12 ], 35000 );
   putWord( &th[ 14 ], 31000 );
   for ( unsigned l = 0; l < lanes_; ++l ) {
      rx_.upper[ 0x02 ][ l ] = 3;
      rx_.upper[ 0x02 ][ 24 + l ] = 1;
      tx_.upper[ 0x02 ][ l ] = 2;
   }
   refreshMonitors();
}

MboModule::Device * MboModule::device( std::uint8_t id ) {
   if ( id == txId_ ) return &tx_;
   if ( id == rxId_ ) return &rx_;
   return nullptr;
}

MboModule::Device const * MboModule::device( std::uint8_t id ) const {
   return const_cast< MboModule * >( this )->device( id );
}

void MboModule::handleReset() {
   if ( reset() ) return;
   releasedAt_ = Vyr::System::currentTime();
   for ( Device * d : { &tx_, &rx_ } ) {
      d->selected = 0;
      d->latched = 0;
   }
   refreshInterrupt();
}

bool MboModule::dataReady() const {
   return !notReadyHeld_ && Vyr::System::currentTime() >= releasedAt_ + readyDelay;
}

void MboModule::refreshMonitors() {
   std::int32_t const t = static_cast< std::int32_t >( std::lround( temperature_ * 256.0 ) );
   putWord( &tx_.lower[ L::temperature ], static_cast< std::uint16_t >( static_cast< std::int16_t >( t ) ) );
   putWord( &tx_.lower[ L::vcc ], 33000 );
   for ( unsigned l = 0; l < lanes_; ++l ) {
      putWord( &tx_.lower[ L::laneMonitors + 2 * l ], laneTxDisabled( l ) ? 0 : 3000 );
      putWord( &rx_.lower[ L::laneMonitors + 2 * l ], ( rxLos_ >> l ) & 1 ? 0 : 5000 );
   }
}

void MboModule::temperatureIs( double celsius ) {
   temperature_ = std::fmax( -128.0, std::fmin( 127.99, celsius ) );
   refreshMonitors();
}

void MboModule::laneRxLosIs( unsigned lane, bool on ) {
   if ( lane >= lanes_ ) return;
   if ( on ) rxLos_ |= 1u << lane;
   else rxLos_ &= ~( 1u << lane );
   if ( on ) rx_.latched |= 1u << lane;
   refreshMonitors();
   refreshInterrupt();
}

void MboModule::laneTxFaultIs( unsigned lane, bool on ) {
   if ( lane >= lanes_ ) return;
   if ( on ) txFault_ |= 1u << lane;
   else txFault_ &= ~( 1u << lane );
   if ( on ) tx_.latched |= 1u << lane;
   refreshInterrupt();
}

bool MboModule::laneTxDisabled( unsigned lane ) const {
   return lane < 24 && ( tx_.lower[ L::txDisable + lane / 8 ] >> ( lane % 8 ) & 1 );
}

// A latched flag holds the interrupt output asserted while its lane's bit
// of the device's interrupt-mask bytes (95-97) lets it through (1: the
// lane interrupts; all 0 after power-on) and, for receiver LOS, its bit of
// the LOS alarm mask (100-102) does not hold it back (1: masked).
void MboModule::refreshInterrupt() {
   bool on = false;
   auto bits = []( Device const & d, unsigned offset ) {
      std::uint32_t b = 0;
      for ( unsigned k = 0; k < 3; ++k ) b |= std::uint32_t( d.lower[ offset + k ] ) << ( 8 * k );
      return b;
   };
   // A family without interrupt-mask registers always interrupts.
   bool const masks = L::family( family_ ).interruptMasks;
   std::uint32_t const all = laneMask( lanes_ );
   if ( tx_.latched & ( masks ? bits( tx_, L::interruptMask ) : all ) & all ) on = true;
   if ( rx_.latched & ( masks ? bits( rx_, L::interruptMask ) : all ) & ~bits( rx_, L::rxLosMask ) & all ) on = true;
   interruptIs( on );
}

std::uint8_t MboModule::byteAt( Device & d, bool tx, unsigned offset, bool consume ) {
   if ( offset >= 128 ) {
      auto it = d.upper.find( d.selected );
      return it == d.upper.end() ? 0 : it->second[ offset - 128 ];
   }
   if ( offset == L::status ) return dataReady() ? 0 : L::dataNotReadyBit;
   if ( offset >= L::flags && offset < L::flags + 3u ) {
      unsigned const k = offset - L::flags;
      std::uint32_t const now = tx ? txFault_ : rxLos_;
      std::uint8_t const b = static_cast< std::uint8_t >( ( d.latched | now ) >> ( 8 * k ) );
      if ( consume ) {
         d.latched &= ~( 0xFFu << ( 8 * k ) );
         d.latched |= now & ( 0xFFu << ( 8 * k ) );
         if ( k == 0 ) ++d.flagReads;
      }
      return b;
   }
   if ( offset == L::pageSelect ) return d.selected;
   return d.lower[ offset ];
}

bool MboModule::read( std::uint8_t dev, std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( reset() ) return false;
   Device * d = device( dev );
   if ( !d ) return false;
   for ( std::size_t i = 0; i < len; ++i ) {
      unsigned const o = ( offset + i ) & 0xFF;
      out[ i ] = byteAt( *d, d == &tx_, o, true );
   }
   refreshInterrupt();
   return true;
}

bool MboModule::write( std::uint8_t dev, std::uint8_t offset, std::uint8_t const * data, std::size_t len ) {
   if ( reset() ) return false;
   Device * d = device( dev );
   if ( !d ) return false;
   for ( std::size_t i = 0; i < len; ++i ) {
      unsigned const o = ( offset + i ) & 0xFF;
      if ( o == L::pageSelect ) d->selected = data[ i ];
      else if ( o >= 128 ) continue;  // the upper pages are read only
      else if ( o == L::status || ( o >= L::flags && o < L::flags + 3u ) ) continue;
      else d->lower[ o ] = data[ i ];
   }
   refreshMonitors();
   refreshInterrupt();
   return true;
}

std::uint8_t MboModule::peek( std::uint8_t dev, std::uint8_t page, std::uint8_t offset ) const {
   Device const * d = device( dev );
   if ( !d ) return 0;
   if ( offset < 128 ) return d->lower[ offset ];
   auto it = d->upper.find( page );
   return it == d->upper.end() ? 0 : it->second[ offset - 128 ];
}

unsigned MboModule::flagReads( std::uint8_t dev ) const {
   Device const * d = device( dev );
   return d ? d->flagReads : 0;
}

} // namespace Sim
