// The tunable laser and the coherent pages: channel grids and frequency
// ranges, the VDM parameter formats and their decoding, the tunable laser
// advertisement (page 04h) and tuning status (page 12h), the VDM group
// count (page 2Fh), configuration and threshold pages, and the coherent
// flags and thresholds (pages 30h, 33h).
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"
#include "Xcvr/CmisKeptPage.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace Xcvr {

namespace {
using CmisEepromDetail::areaBytes;
using CmisEepromDetail::be16;
using CmisEepromDetail::clearNotes;
using CmisEepromDetail::noteKey;
using CmisEepromDetail::up;
using CmisEepromDetail::up16;
using CmisEepromDetail::upS16;

// ------------------------------------------------ VDM parameter formats
enum class VdmFormat : std::uint8_t { u16, s16, f16 };
struct VdmParam {
   std::uint8_t observable;  // CMIS observable type ID; 0 for non-VDM types
   EnhancedDomParamType type;
   char const * name;
   char const * units;
   VdmFormat format;
   double scale;
   bool perfMon;
};
namespace P = EnhancedDomParam;
constexpr VdmParam vdmParams[] = {
   { 1, P::laserAge, "laserAge", "%", VdmFormat::u16, 1.0, false },
   { 2, P::tecCurrent, "tecCurrent", "%", VdmFormat::s16, 100.0 / 32767, false },
   { 3, P::laserFrequencyError, "laserFrequencyError", "MHz", VdmFormat::s16, 10.0, false },
   { 4, P::laserTemperature, "laserTemperature", "C", VdmFormat::s16, 1.0 / 256, false },
   { 5, P::esnrMedia, "esnrMedia", "dB", VdmFormat::u16, 1.0 / 256, true },
   { 6, P::esnrHost, "esnrHost", "dB", VdmFormat::u16, 1.0 / 256, false },
   { 7, P::ltpMedia, "ltpMedia", "dB", VdmFormat::u16, 1.0 / 256, false },
   { 8, P::ltpHost, "ltpHost", "dB", VdmFormat::u16, 1.0 / 256, false },
   { 15, P::preFecBerMedia, "preFecBerMedia", "", VdmFormat::f16, 1.0, true },
   { 16, P::preFecBerHost, "preFecBerHost", "", VdmFormat::f16, 1.0, false },
   { 23, P::erroredFramesMedia, "erroredFramesMedia", "", VdmFormat::f16, 1.0, true },
   { 24, P::erroredFramesHost, "erroredFramesHost", "", VdmFormat::f16, 1.0, false },
   { 128, 35, "modulatorBiasXI", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 129, 36, "modulatorBiasXQ", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 130, 37, "modulatorBiasYI", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 131, 38, "modulatorBiasYQ", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 132, 39, "modulatorBiasXPhase", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 133, 40, "modulatorBiasYPhase", "%", VdmFormat::u16, 100.0 / 65535, false },
   { 134, P::cdHighGranularity, "cdHighGranularity", "ps/nm", VdmFormat::s16, 1.0, false },
   { 135, P::cdLowGranularity, "cdLowGranularity", "ps/nm", VdmFormat::s16, 20.0, false },
   { 136, P::dgd, "dgd", "ps", VdmFormat::u16, 0.01, false },
   { 137, P::sopmd, "sopmd", "ps^2", VdmFormat::u16, 0.01, false },
   { 138, P::pdl, "pdl", "dB", VdmFormat::u16, 0.1, false },
   { 139, P::osnr, "osnr", "dB", VdmFormat::u16, 0.1, false },
   { 140, P::esnrCoherent, "esnrCoherent", "dB", VdmFormat::u16, 0.1, false },
   { 141, P::carrierFrequencyOffset, "carrierFrequencyOffset", "MHz", VdmFormat::s16, 1.0, true },
   { 142, P::evm, "evm", "%", VdmFormat::u16, 100.0 / 65535, true },
   { 143, P::txPower, "txPower", "dBm", VdmFormat::s16, 0.01, true },
   { 144, P::rxTotalPower, "rxTotalPower", "dBm", VdmFormat::s16, 0.01, true },
   { 145, P::rxSignalPower, "rxSignalPower", "dBm", VdmFormat::s16, 0.01, true },
   { 146, P::sopRateOfChange, "sopRateOfChange", "krad/s", VdmFormat::u16, 1.0, true },
   { 147, P::mer, "mer", "dB", VdmFormat::u16, 0.1, true },
   { 148, P::clockRecoveryLoop, "clockRecoveryLoop", "%", VdmFormat::s16, 100.0 / 32767, true },
   // Not VDM instances, but filed in the same tables.
   { 0, P::auxLaserTemperature, "auxLaserTemperature", "C", VdmFormat::s16, 1.0 / 256, false },
   { 0, P::laserFrequency, "laserFrequency", "GHz", VdmFormat::u16, 1.0, false },
};

// Each type's entry of the table (its first, should one repeat), by type:
// the decoding of every VDM sample looks its type up.
constexpr auto vdmParamIndex = [] {
   std::array< std::uint8_t, 256 > index{};
   index.fill( 0xFF );
   for ( std::size_t i = 0; i < std::size( vdmParams ); ++i ) {
      auto & at = index[ static_cast< std::uint8_t >( vdmParams[ i ].type ) ];
      if ( at == 0xFF ) at = static_cast< std::uint8_t >( i );
   }
   return index;
}();
static_assert( std::size( vdmParams ) < 0xFF );
static_assert( sizeof( EnhancedDomParamType ) == 1 );

VdmParam const * vdmParam( EnhancedDomParamType t ) {
   std::uint8_t const i = vdmParamIndex[ static_cast< std::uint8_t >( t ) ];
   return i == 0xFF ? nullptr : &vdmParams[ i ];
}

} // namespace

// ---------------------------------------------------------------- tuning, VDM

std::pair< double, double > ChannelBoundary::frequencyRange() const {
   if ( lowChannel == 0 && highChannel == 0 ) return { 0.0, 0.0 };
   double const s = gridSpacingGHz( gridSpacing );
   return { 193100.0 + lowChannel * s, 193100.0 + highChannel * s };
}

double gridSpacingGHz( std::uint8_t g ) {
   static constexpr double ghz[] = { 3.125, 6.25, 12.5, 25.0, 50.0, 100.0, 33.0, 75.0 };
   return g < std::size( ghz ) ? ghz[ g ] : 0.0;
}

std::string stringValue( EnhancedDomParamType t ) {
   if ( auto const p = vdmParam( t ) ) return p->name;
   return fmt::format( "type{}", t );
}

EnhancedDomParamType vdmObservableParamType( std::uint8_t observableId ) {
   if ( observableId == 0 ) return EnhancedDomParam::unknown;
   for ( auto const & p : vdmParams ) {
      if ( p.observable == observableId ) return p.type;
   }
   return EnhancedDomParam::unknown;
}

PerfMonParamId getPerfMonParamId( EnhancedDomParamType base ) {
   if ( base > 252 ) return {};
   return { static_cast< EnhancedDomParamType >( base + 1 ),
            static_cast< EnhancedDomParamType >( base + 2 ),
            static_cast< EnhancedDomParamType >( base + 3 ) };
}

EnhancedDomParamScope EnhancedDomParameterHelper::parameterScope( EnhancedDomParamType t ) const {
   CmisVdmConfig c;
   c.paramType = t;
   return c.scope();
}

PerfMonParamId EnhancedDomParameterHelper::perfMonParamId( EnhancedDomParamType t ) const {
   auto const p = vdmParam( t );
   if ( !p || !p->perfMon || type_ == XcvrType::sfpDd ) {
      return { noPerfMonParam, noPerfMonParam, noPerfMonParam };
   }
   return getPerfMonParamId( t );
}

std::string EnhancedDomParameterHelper::parameterUnits( EnhancedDomParamType t ) const {
   auto const p = vdmParam( t );
   return p ? std::string( p->units ) : std::string();
}

Pelin::String CmisVdmConfig::units() const {
   auto const p = vdmParam( paramType );
   return p ? p->units : "";
}

EnhancedDomParamScope CmisVdmConfig::scope() const {
   // The synthesized parameters are the module's; every VDM instance belongs
   // to a lane.
   return paramType == EnhancedDomParam::auxLaserTemperature ||
                paramType == EnhancedDomParam::laserFrequency
             ? 0
             : 1;
}

bool CmisVdmConfig::perfMon() const {
   auto const p = vdmParam( paramType );
   return p && p->perfMon;
}

CmisRegAddr CmisVdmConfig::regAddr() const {
   if ( paramType == EnhancedDomParam::laserFrequency ) {
      return CmisRegAddr::upper( 0, 0x12, 168, 4 );
   }
   auto const group = static_cast< std::uint16_t >( id / 64 );
   auto const index = static_cast< std::uint8_t >( id % 64 );
   return CmisRegAddr::upper( 0, static_cast< std::uint16_t >( 0x24 + group ),
                              static_cast< std::uint8_t >( 128 + 2 * index ), 2 );
}

double decodeF16( std::uint16_t raw ) {
   int const exponent = raw >> 11;
   int const mantissa = raw & 0x7ff;
   return mantissa * std::pow( 10.0, exponent - 24 );
}

double decodeEnhancedDomPower( std::int16_t raw ) { return raw * 0.01; }

// ---------------------------------------------------------------- tunable laser

void CmisBaseEepromParser::parseUpperPage04h() {
   auto & d = *decoded_;
   clearNotes( d, "page04h." );
   auto const p = page( { 0, 0x04 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   CmisTunableLaserAdvertisement t;
   t.gridSpacingsSupported = up( *p, 128 );
   t.fineTuningSupported = up( *p, 129 ) & 0x01;
   t.fineTuningResolution = up16( *p, 190 );
   t.fineTuningLowOffset = upS16( *p, 192 );
   t.fineTuningHighOffset = upS16( *p, 194 );
   d.tunableLaserAdvertisementIs( t );
   d.supportedChannelBoundaryDelAll();
   for ( std::uint8_t g = 0; g < 8; ++g ) {
      if ( !( t.gridSpacingsSupported >> g & 1 ) ) continue;
      ChannelBoundary b;
      b.gridSpacing = g;
      b.lowChannel = upS16( *p, 130 + 4u * g );
      b.highChannel = upS16( *p, 132 + 4u * g );
      if ( b.lowChannel > b.highChannel ) {
         d.invalidFieldNote( noteKey( CmisPage( 0x04 ), fmt::format( "grid{}", g ) ),
                             fmt::format( "channel range {} to {} is empty", b.lowChannel,
                                          b.highChannel ) );
         continue;
      }
      d.supportedChannelBoundaryIs( g, b );
   }
   d.programmableOutputPowerIs( up( *p, 129 ) & 0x80 );
   d.outputPowerMinIs( upS16( *p, 196 ) );
   d.outputPowerMaxIs( upS16( *p, 198 ) );
   d.outputPowerTargetIs( upS16( *p, 200 ) );
   updateValid();
}

void CmisBaseEepromParser::parseUpperPage12h() {
   auto & d = *decoded_;
   clearNotes( d, "page12h." );
   if ( !page( { 0, 0x12 }, "memory" ) ) {
      updateValid();
      return;
   }
   for ( ChannelId c = 0; c < maxLanes(); ++c ) decodeTuningStatus( c );
   updateValid();
}

void CmisBaseEepromParser::decodeTuningStatus( ChannelId c ) {
   auto & d = *decoded_;
   auto const current = c < 8 ? reg8( 0, 0x12, static_cast< std::uint8_t >( 222 + c ) )
                              : std::nullopt;
   auto const latched = c < 8 ? reg8( 0, 0x12, static_cast< std::uint8_t >( 230 + c ) )
                              : std::nullopt;
   if ( current ) d.laserTuningCurrentStatusIs( c, { c, *current } );
   else d.laserTuningCurrentStatusDel( c );
   if ( latched ) d.laserTuningStatusIs( c, { c, *latched } );
   else d.laserTuningStatusDel( c );
}

// ---------------------------------------------------------------- CMIS parser

void CmisEepromParser::parseUpperPage2F() {
   auto & d = *decoded();
   clearNotes( d, "page2Fh." );
   auto const p = page( { 0, 0x2F }, "memory" );
   if ( !p ) {
      d.maxVdmPageGroupIs( 0 );
      updateValid();
      return;
   }
   d.maxVdmPageGroupIs( static_cast< std::uint8_t >( ( up( *p, 128 ) & 0x03 ) + 1 ) );
   updateValid();
}

void CmisEepromParser::parseVdmConfigPage( CmisVdmGroup g ) {
   auto & d = *decoded();
   CmisPage const pg( static_cast< std::uint16_t >( 0x20 + g ) );
   clearNotes( d, stringValue( pg ) + "." );
   // The group's earlier instances go whatever this page holds now.
   for ( unsigned i = 0; i < 64 && g < cmisMaxVdmGroups; ++i ) {
      d.vdmConfigDel( static_cast< std::uint8_t >( g * 64 + i ) );
   }
   if ( g >= d.maxVdmPageGroup() ) {
      d.invalidFieldNote( noteKey( pg, "group" ),
                          fmt::format( "VDM group {} not advertised ({} groups)", g,
                                       d.maxVdmPageGroup() ) );
      return;
   }
   auto const p = page( { 0, pg.value }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   for ( unsigned i = 0; i < 64; ++i ) {
      std::uint8_t const b0 = ( *p )[ 2 * i ];
      std::uint8_t const observable = ( *p )[ 2 * i + 1 ];
      if ( observable == 0 ) continue;  // unused descriptor
      std::uint8_t const lane = b0 & 0x0f;
      if ( lane >= 8 ) {
         d.invalidFieldNote( noteKey( pg, fmt::format( "descriptor{}", i ) ),
                             fmt::format( "lane {} out of range (0-7)", lane ) );
         continue;
      }
      auto const type = vdmObservableParamType( observable );
      if ( type == EnhancedDomParam::unknown ) continue;  // an observable we do not decode
      CmisVdmConfig c;
      c.id = static_cast< std::uint8_t >( g * 64 + i );
      c.observableId = observable;
      c.paramType = type;
      c.lane = lane;
      c.thresholdId = static_cast< std::uint8_t >( g * 16 + ( b0 >> 4 ) + 1 );
      d.vdmConfigIs( c.id, c );
   }
   updateValid();
}

void CmisEepromParser::parseVdmThresholdsPage( CmisVdmGroup g ) {
   auto & d = *decoded();
   CmisPage const pg( static_cast< std::uint16_t >( 0x28 + g ) );
   clearNotes( d, stringValue( pg ) + "." );
   for ( unsigned s = 0; s < 16 && g < cmisMaxVdmGroups; ++s ) {
      d.vdmThresholdsDel( static_cast< std::uint8_t >( g * 16 + s + 1 ) );
   }
   if ( g >= d.maxVdmPageGroup() ) {
      d.invalidFieldNote( noteKey( pg, "group" ),
                          fmt::format( "VDM group {} not advertised ({} groups)", g,
                                       d.maxVdmPageGroup() ) );
      return;
   }
   auto const p = page( { 0, pg.value }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   for ( unsigned s = 0; s < 16; ++s ) {
      CmisVdmThresholds t;
      t.highAlarm = be16( *p, 8 * s );
      t.lowAlarm = be16( *p, 8 * s + 2 );
      t.highWarn = be16( *p, 8 * s + 4 );
      t.lowWarn = be16( *p, 8 * s + 6 );
      d.vdmThresholdsIs( static_cast< std::uint8_t >( g * 16 + s + 1 ), t );
   }
   updateValid();
}

double CmisEepromParser::decodeVdmParamValue16b( EnhancedDomParamType t,
                                                 std::uint16_t raw ) const {
   auto const p = vdmParam( t );
   if ( !p ) return raw;
   switch ( p->format ) {
    case VdmFormat::u16: return raw * p->scale;
    case VdmFormat::s16: return static_cast< std::int16_t >( raw ) * p->scale;
    case VdmFormat::f16: return decodeF16( raw );
   }
   return raw;
}

double CmisEepromParser::decodeVdmParam( CmisVdmConfig const & c ) const {
   auto const a = c.regAddr();
   auto const bytes = areaBytes( raw().ptr(), a );
   if ( !bytes ) return std::numeric_limits< double >::quiet_NaN();
   if ( bytes->size() == 4 && c.paramType == EnhancedDomParam::laserFrequency ) {
      std::uint32_t const mhz = static_cast< std::uint32_t >( be16( *bytes, 0 ) ) << 16 |
                                be16( *bytes, 2 );
      return mhz / 1000.0;
   }
   if ( bytes->size() != 2 ) return std::numeric_limits< double >::quiet_NaN();
   return decodeVdmParamValue16b( c.paramType, be16( *bytes, 0 ) );
}

void CmisEepromParser::parseFrequencyTuningStatus( ChannelId c ) { decodeTuningStatus( c ); }

void CmisEepromParser::parseCoherentEvents( ChannelId c ) {
   auto & d = *decoded();
   // Page 33h holds the media lane flags, eight bytes a channel: Tx media,
   // Rx media, degrade faults, FEC; page 30h the FEC-degrade enables. Both
   // are upper pages of bank 0, each found once for the channel.
   auto const & r = raw();
   bool const held = c < 8 && r;
   Pelin::Bytes const * const media = held ? cmisKeptPage( *r, 0, 0x33, 128 ) : nullptr;
   Pelin::Bytes const * const enables = held ? cmisKeptPage( *r, 0, 0x30, 128 ) : nullptr;
   auto flag = [ & ]( Pelin::Bytes const * p, unsigned index ) -> std::optional< CmisChannelFlags > {
      if ( !p || index >= p->size() ) return std::nullopt;
      return CmisChannelFlags{ c, ( *p )[ index ] };
   };
   auto store = [ & ]( auto setter, auto deleter, std::optional< CmisChannelFlags > f ) {
      if ( f ) ( d.*setter )( c, *f );
      else ( d.*deleter )( c );
   };
   using D = CmisDecodedEepromContents;
   store( &D::coherentTxMediaAlarmsIs<>, &D::coherentTxMediaAlarmsDel<>, flag( media, 8u * c ) );
   store( &D::coherentRxMediaAlarmsIs<>, &D::coherentRxMediaAlarmsDel<>, flag( media, 8u * c + 1 ) );
   store( &D::coherentDegradeFaultsIs<>, &D::coherentDegradeFaultsDel<>, flag( media, 8u * c + 2 ) );
   store( &D::coherentFecAlarmsIs<>, &D::coherentFecAlarmsDel<>, flag( media, 8u * c + 3 ) );
   store( &D::coherentFecDegradeEnableIs<>, &D::coherentFecDegradeEnableDel<>, flag( enables, c ) );
}

void CmisEepromParser::parseCoherentConfigurableThresholds( ChannelId c ) {
   auto & d = *decoded();
   if ( c >= 8 ) {
      d.coherentThresholdsDel( c );
      return;
   }
   auto const b = areaBytes( raw().ptr(), CmisRegAddr::upper( 0, 0x30, static_cast< std::uint8_t >( 160 + 8 * c ), 8 ) );
   if ( !b ) {
      d.coherentThresholdsDel( c );
      return;
   }
   CmisCoherentThresholds t;
   t.detectedDegradeRaise = be16( *b, 0 );
   t.detectedDegradeClear = be16( *b, 2 );
   t.excessiveDegradeRaise = be16( *b, 4 );
   t.excessiveDegradeClear = be16( *b, 6 );
   d.coherentThresholdsIs( c, t );
}

} // namespace Xcvr
