// The module's state and monitors: its temperature and supply voltage, the
// module state and fault cause, the module flags, the lane monitors (Tx
// power and bias, Rx power), and the alarm and warning thresholds of page
// 02h.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"

#include <algorithm>
#include <array>
#include <span>

namespace Xcvr {

namespace {
using CmisEepromDetail::areaBytes;
using CmisEepromDetail::be16;
using CmisEepromDetail::bes16;
using CmisEepromDetail::clearNotes;
using CmisEepromDetail::up16;
using CmisEepromDetail::upS16;
} // namespace

void CmisBaseEepromParser::parseTemperature() {
   if ( auto const v = areaBytes( raw().ptr(), CmisRegAddr::lower( 14, 2 ) ) ) {
      decoded_->temperatureIs( bes16( *v, 0 ) / 256.0 );
   }
}

void CmisBaseEepromParser::parseModuleFaultCause( std::uint8_t revision ) {
   constexpr std::uint8_t faultCauseByte = 41;
   std::uint8_t cause = 0;
   if ( hasModuleFaultCause() && revision >= 0x50 ) {
      if ( auto const v = areaBytes( raw().ptr(), CmisRegAddr::lower( faultCauseByte, 1 ) ) ) cause = ( *v )[ 0 ];
   }
   decoded_->moduleFaultCauseIs( cause );
}

void CmisBaseEepromParser::parseModuleState( bool withFaultCause ) {
   auto const state = areaBytes( raw().ptr(), moduleStateRegAddr() );
   if ( !state ) return;
   decoded_->moduleStatusIs( ( *state )[ 0 ] );
   if ( withFaultCause ) parseModuleFaultCause( decoded_->revision() );
}

void CmisBaseEepromParser::parseModuleFlags() {
   auto const b = areaBytes( raw().ptr(), moduleFlagsArea() );
   if ( !b ) return;
   auto const bit = [ & ]( unsigned byte, unsigned n ) { return ( ( *b )[ byte - 8 ] >> n & 1 ) != 0; };
   CmisModuleFlags f;
   f.moduleStateChanged = bit( 8, 0 );
   f.moduleFirmwareFault = bit( 8, 1 );
   f.dataPathFirmwareFault = bit( 8, 2 );
   f.tempHighAlarm = bit( 9, 0 );
   f.tempLowAlarm = bit( 9, 1 );
   f.tempHighWarn = bit( 9, 2 );
   f.tempLowWarn = bit( 9, 3 );
   f.vccHighAlarm = bit( 9, 4 );
   f.vccLowAlarm = bit( 9, 5 );
   f.vccHighWarn = bit( 9, 6 );
   f.vccLowWarn = bit( 9, 7 );
   f.auxFlags = static_cast< std::uint16_t >( ( *b )[ 2 ] << 8 | ( *b )[ 3 ] );
   f.customFlags = static_cast< std::uint16_t >( ( *b )[ 4 ] << 8 | ( *b )[ 5 ] );
   decoded_->moduleFlagsIs( f );
}

void CmisBaseEepromParser::parseMonitors() {
   auto & d = *decoded_;
   if ( auto const m = areaBytes( raw().ptr(), moduleMonitorsArea() ) ) {
      d.temperatureIs( bes16( *m, 0 ) / 256.0 );
      d.voltageIs( be16( *m, 2 ) * 100e-6 );
      // Aux monitors as the module gives them (signed, units per kind).
      d.auxInfoIs( { static_cast< double >( bes16( *m, 4 ) ), static_cast< double >( bes16( *m, 6 ) ),
                     static_cast< double >( bes16( *m, 8 ) ) } );
   }
   auto const a = laneMonitorsArea();
   auto const l = areaBytes( raw().ptr(), a );
   if ( !l ) return;
   // Tx bias multiplier: page 01h byte 160 bits 4-3 (x1, x2, x4).
   unsigned const mult = 1u << std::min( 2u, unsigned( d.monitorAdvertisement() >> 3 & 0x3 ) );
   std::uint8_t const lanes = std::min< std::uint8_t >( maxLanes(), 8 );
   std::array< DomInfo, 8 > info;
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      DomInfo & i = info[ lane ];
      i.temperature = d.temperature();
      i.voltage = d.voltage();
      i.txPower = be16( *l, 2u * lane ) * 1e-4;
      i.txBias = be16( *l, 16u + 2u * lane ) * 2e-3 * mult;
      i.rxPower = be16( *l, 32u + 2u * lane ) * 1e-4;
   }
   d.laneDomInfoLanesIs( std::span< DomInfo const >( info.data(), lanes ) );
}

void CmisBaseEepromParser::parseVoltage() {
   if ( auto const v = areaBytes( raw().ptr(), CmisRegAddr::lower( 16, 2 ) ) ) {
      decoded_->voltageIs( be16( *v, 0 ) * 100e-6 );
   }
}

void CmisBaseEepromParser::parseUpperPage02h() {
   auto & d = *decoded_;
   clearNotes( d, "page02h." );
   auto const p = page( { 0, 0x02 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   auto set = [ & ]( unsigned at, auto conv ) {
      CmisThresholdSet s;
      s.highAlarm = conv( at );
      s.lowAlarm = conv( at + 2 );
      s.highWarn = conv( at + 4 );
      s.lowWarn = conv( at + 6 );
      return s;
   };
   auto const s16 = [ & ]( double scale ) {
      return [ &, scale ]( unsigned at ) { return upS16( *p, at ) * scale; };
   };
   auto const u16 = [ & ]( double scale ) {
      return [ &, scale ]( unsigned at ) { return up16( *p, at ) * scale; };
   };
   DomThreshold t;
   t.temperature = set( 128, s16( 1.0 / 256 ) );
   t.voltage = set( 136, u16( 100e-6 ) );
   t.txPower = set( 176, u16( 1e-4 ) );
   t.txBias = set( 184, u16( 0.002 ) );
   t.rxPower = set( 192, u16( 1e-4 ) );
   d.domThresholdIs( t );
   CmisAuxThreshold a;
   a.aux1 = set( 144, s16( 1.0 ) );
   a.aux2 = set( 152, s16( 1.0 ) );
   a.aux3 = set( 160, s16( 1.0 ) );
   d.auxThresholdIs( a );
   checksumIs( cmisPage02h, *p, 128, 255 );
   updateValid();
}

CmisModuleState CmisBaseEepromParser::valueToModuleState( std::uint8_t value ) {
   if ( value >= 1 && value <= 5 ) return static_cast< CmisModuleState >( value );
   return CmisModuleState::moduleStateUnknown;
}

} // namespace Xcvr
