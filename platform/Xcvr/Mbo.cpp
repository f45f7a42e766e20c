#include "Xcvr/Mbo.h"

#include <cmath>
#include <limits>

namespace Xcvr {

namespace MboLayout {
Family const & family( MboFamily f ) {
   static Family const avago{ 12, true, true, true, false, "12x25GBASE-SR" };
   static Family const fbo{ 12, false, false, true, false, "12x10GBASE-SR" };
   static Family const finisar{ 24, true, false, false, true, "24x25GBASE-SR" };
   switch ( f ) {
    case MboFamily::FBOxD1xSL1Lxx: return fbo;
    case MboFamily::Finisar300m: return finisar;
    case MboFamily::AvagoAFBRXXRxyZ: break;
   }
   return avago;
}
} // namespace MboLayout

namespace {
constexpr double minusInf = -std::numeric_limits< double >::infinity();
unsigned flagBytes( unsigned lanes ) { return ( lanes + 7 ) / 8; }
} // namespace

MboEepromContents::MboEepromContents( std::string const & familyName, MboFamily f, std::uint8_t dev0,
                                      std::uint8_t dev1 )
      : Vyr::Entity( familyName ), family_( f ) {
   familyName_ = familyName;
   txDeviceId_ = dev0;
   rxDeviceId_ = dev1;
   numLanes_ = MboLayout::family( f ).lanes;
   mediaType_ = MboLayout::family( f ).mediaType;
}

void MboEepromContents::initialize() {
   namespace L = MboLayout;
   using L::lowerPage;
   L::Family const & fam = L::family( family_ );
   std::uint8_t const tx = txDeviceId(), rx = rxDeviceId();
   unsigned const nFlag = flagBytes( fam.lanes );
   auto field = [ & ]( std::uint8_t dev, std::uint8_t page, unsigned off, unsigned bytes ) {
      return MboRegField{ MboPageId{ dev, page }, static_cast< std::uint8_t >( off ),
                          static_cast< std::uint16_t >( bytes * 8 ) };
   };
   domParams_ = {};
   domThresholdParams_ = {};
   statusParams_ = {};
   interruptMaskParams_ = {};
   rxLosMaskParams_ = {};
   txDisableParams_.clear();
   memory_.clear();
   selectedPage_.clear();
   // Status: the data-ready bytes once, the latched flags twice.
   statusParams_.add( field( tx, lowerPage, L::status, 1 ), false );
   statusParams_.add( field( tx, lowerPage, L::flags, nFlag ), true );
   statusParams_.add( field( rx, lowerPage, L::status, 1 ), false );
   statusParams_.add( field( rx, lowerPage, L::flags, nFlag ), true );
   domParams_.add( field( tx, lowerPage, L::temperature, 2 ), false );
   domParams_.add( field( tx, lowerPage, L::vcc, 2 ), false );
   domParams_.add( field( tx, lowerPage, L::laneMonitors, 2u * fam.lanes ), false );
   domParams_.add( field( rx, lowerPage, L::laneMonitors, 2u * fam.lanes ), false );
   if ( fam.domThresholds ) {
      domThresholdParams_.add( field( tx, 0x01, L::tempThresholds, 8 ), false );
      domThresholdParams_.add( field( tx, 0x01, L::vccThresholds, 8 ), false );
   }
   if ( fam.interruptMasks ) {
      for ( unsigned k = 0; k < nFlag; ++k ) interruptMaskParams_.add( field( tx, lowerPage, L::interruptMask + k, 1 ), false );
      for ( unsigned k = 0; k < nFlag; ++k ) interruptMaskParams_.add( field( rx, lowerPage, L::interruptMask + k, 1 ), false );
   }
   if ( fam.rxLosMasks ) {
      for ( unsigned k = 0; k < nFlag; ++k ) {
         rxLosMaskParams_.add( field( rx, lowerPage, L::rxLosMask + k, 1 ), false, static_cast< std::uint8_t >( k ) );
      }
   }
   if ( fam.wideTxDisable ) {
      txDisableParams_[ 0 ] = field( tx, lowerPage, L::txDisable, nFlag );
   } else {
      for ( unsigned k = 0; k < nFlag; ++k ) {
         txDisableParams_[ static_cast< std::uint8_t >( 8 * k ) ] = field( tx, lowerPage, L::txDisable + k, 1 );
      }
   }
   for ( auto dev : { tx, rx } ) {
      for ( std::uint8_t page : { lowerPage, std::uint8_t( 0x00 ), std::uint8_t( 0x02 ) } ) {
         memory_.emplace( MboPageId{ dev, page }, MboMemoryPage( MboPageId{ dev, page } ) );
      }
      selectedPage_[ dev ] = 0x00;
   }
   if ( fam.domThresholds ) memory_.emplace( MboPageId{ tx, 0x01 }, MboMemoryPage( MboPageId{ tx, 0x01 } ) );
   rxLosAlarmsMask_ = MboLaneArray( fam.lanes );
}

MboMemoryPage const * MboEepromContents::readPage( MboPageId id ) const {
   auto p = memoryPage( id );
   return p && p->isRead() ? p : nullptr;
}

std::uint8_t MboEepromContents::byteAt( MboPageId id, unsigned offset ) const {
   auto p = memoryPage( id );
   return p ? p->byteAt( offset ) : 0;
}

MboLaneArray MboEepromContents::laneFlags( std::uint8_t device, std::uint8_t offset ) const {
   MboLaneArray a( numLanes() );
   auto p = readPage( MboPageId{ device, MboLayout::lowerPage } );
   if ( !p ) return a;
   for ( unsigned lane = 0; lane < numLanes(); ++lane ) {
      a.laneIs( lane, p->byteAt( offset + lane / 8 ) & ( 1u << ( lane % 8 ) ) );
   }
   return a;
}

bool MboEepromContents::dataNotReady() const {
   for ( auto dev : { txDeviceId(), rxDeviceId() } ) {
      if ( byteAt( MboPageId{ dev, MboLayout::lowerPage }, MboLayout::status ) & MboLayout::dataNotReadyBit ) {
         return true;
      }
   }
   return false;
}

bool MboEepromContents::txDisable( std::uint8_t lane ) const {
   if ( lane >= 24 ) return false;
   if ( auto p = readPage( MboPageId{ txDeviceId(), MboLayout::lowerPage } ) ) {
      return p->byteAt( MboLayout::txDisable + lane / 8 ) & ( 1u << ( lane % 8 ) );
   }
   return txDisableBits_ & ( 1u << lane );
}

void MboEepromContents::txDisableIs( std::uint8_t lane, bool on ) {
   if ( lane >= 24 ) return;
   if ( on ) txDisableBits_ |= 1u << lane;
   else txDisableBits_ &= ~( 1u << lane );
   auto p = memoryPage( MboPageId{ txDeviceId(), MboLayout::lowerPage } );
   if ( !p || !p->isRead() ) return;
   Pelin::Bytes b = p->contents();
   unsigned const i = MboLayout::txDisable + lane / 8;
   std::uint8_t const bit = static_cast< std::uint8_t >( 1u << ( lane % 8 ) );
   b[ i ] = static_cast< std::uint8_t >( on ? ( b[ i ] | bit ) : ( b[ i ] & ~bit ) );
   p->contentsIs( b );
}

std::uint8_t MboEepromContents::amplitude( std::uint8_t lane ) const {
   return byteAt( MboPageId{ rxDeviceId(), 0x02 }, MboLayout::amplitude + lane );
}
std::uint8_t MboEepromContents::preEmphasis( std::uint8_t lane ) const {
   return byteAt( MboPageId{ rxDeviceId(), 0x02 }, MboLayout::preEmphasis + lane );
}
std::uint8_t MboEepromContents::txEqualization( std::uint8_t lane ) const {
   return byteAt( MboPageId{ txDeviceId(), 0x02 }, MboLayout::equalization + lane );
}

namespace {
double signedTemp( std::uint8_t hi, std::uint8_t lo ) {
   return static_cast< std::int16_t >( static_cast< std::uint16_t >( hi << 8 | lo ) ) / 256.0;
}
} // namespace

double MboEepromContents::temperature() const {
   auto p = readPage( MboPageId{ txDeviceId(), MboLayout::lowerPage } );
   if ( !p ) return minusInf;
   return signedTemp( p->byteAt( MboLayout::temperature ), p->byteAt( MboLayout::temperature + 1 ) );
}

double MboEepromContents::voltage() const {
   auto p = readPage( MboPageId{ txDeviceId(), MboLayout::lowerPage } );
   if ( !p ) return minusInf;
   return ( p->byteAt( MboLayout::vcc ) << 8 | p->byteAt( MboLayout::vcc + 1 ) ) * 0.0001;
}

std::vector< double > MboEepromContents::txBias() const {
   std::vector< double > out;
   auto p = readPage( MboPageId{ txDeviceId(), MboLayout::lowerPage } );
   if ( !p ) return out;
   for ( unsigned l = 0; l < numLanes(); ++l ) {
      unsigned const o = MboLayout::laneMonitors + 2 * l;
      out.push_back( ( p->byteAt( o ) << 8 | p->byteAt( o + 1 ) ) * 0.002 );
   }
   return out;
}

std::vector< double > MboEepromContents::rxPower() const {
   std::vector< double > out;
   auto p = readPage( MboPageId{ rxDeviceId(), MboLayout::lowerPage } );
   if ( !p ) return out;
   for ( unsigned l = 0; l < numLanes(); ++l ) {
      unsigned const o = MboLayout::laneMonitors + 2 * l;
      out.push_back( ( p->byteAt( o ) << 8 | p->byteAt( o + 1 ) ) * 0.0001 );
   }
   return out;
}

double MboEepromContents::temperatureHighAlarm() const {
   auto p = readPage( MboPageId{ txDeviceId(), 0x01 } );
   if ( !p ) return minusInf;
   return signedTemp( p->byteAt( MboLayout::tempThresholds ), p->byteAt( MboLayout::tempThresholds + 1 ) );
}

std::string MboEepromContents::text( unsigned offset, unsigned len ) const {
   auto p = readPage( MboPageId{ txDeviceId(), 0x00 } );
   if ( !p ) return {};
   std::string s;
   for ( unsigned i = 0; i < len; ++i ) {
      char const c = static_cast< char >( p->byteAt( offset + i ) );
      s.push_back( c >= 0x20 && c < 0x7F ? c : ' ' );
   }
   while ( !s.empty() && s.back() == ' ' ) s.pop_back();
   return s;
}

void MboEepromContents::visitFields( Vyr::FieldVisitor & v ) {
   Base::visitFields( v );
   VYR_FIELD_VISITS( MBO_EEPROM_FIELDS )
   double const t = temperature(), volt = voltage();
   Vyr::ReadOnlyRef< double > rt( t ), rv( volt );
   v.field( "temperature", rt );
   v.field( "voltage", rv );
   std::vector< bool > los, flt;
   auto const l = rxLos(), f = fault();
   for ( unsigned i = 0; i < numLanes(); ++i ) {
      los.push_back( l.lane( i ) );
      flt.push_back( f.lane( i ) );
   }
   std::string const vn = vendorName(), pn = vendorPn(), sn = vendorSn();
   Vyr::ReadOnlyRef< std::string > rvn( vn ), rpn( pn ), rsn( sn );
   v.field( "vendorName", rvn );
   v.field( "vendorPn", rpn );
   v.field( "vendorSn", rsn );
   std::string losText, faultText;
   for ( unsigned i = 0; i < numLanes(); ++i ) {
      losText.push_back( los[ i ] ? '1' : '0' );
      faultText.push_back( flt[ i ] ? '1' : '0' );
   }
   Vyr::ReadOnlyRef< std::string > rl( losText ), rf( faultText );
   v.field( "rxLosLanes", rl );
   v.field( "txFaultLanes", rf );
}

} // namespace Xcvr
