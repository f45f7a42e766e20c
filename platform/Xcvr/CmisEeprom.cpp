#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisKeptPage.h"

#include <fmt/format.h>

#include <cctype>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace Xcvr {

namespace {

constexpr std::size_t pageSize = 128;

Vyr::TraceHandle tr( "CmisEepromParser" );

// Bytes in place: a page of the raw store or part of one.
using ByteView = std::span< std::uint8_t const >;

std::uint16_t be16( ByteView p, unsigned offset ) {
   return static_cast< std::uint16_t >( ( p[ offset ] << 8 ) | p[ offset + 1 ] );
}

std::int16_t bes16( ByteView p, unsigned offset ) {
   return static_cast< std::int16_t >( be16( p, offset ) );
}

// Byte of an upper page by its offset in the 256-byte window.
std::uint8_t up( Pelin::Bytes const & p, unsigned offset ) { return p[ offset - 128 ]; }
std::uint16_t up16( Pelin::Bytes const & p, unsigned offset ) { return be16( p, offset - 128 ); }
std::int16_t upS16( Pelin::Bytes const & p, unsigned offset ) { return bes16( p, offset - 128 ); }

// A fixed-width text field: trailing blanks and NULs go, anything that is not
// printable shows as '?' so that a corrupt field cannot break a log line.
// The field is trimmed in place first and the text made once, at its length.
std::string text( Pelin::Bytes const & p, unsigned offset, unsigned len ) {
   std::uint8_t const * const f = p.data() + ( offset - 128 );
   unsigned n = len;
   while ( n > 0 && ( f[ n - 1 ] == ' ' || f[ n - 1 ] == 0 ) ) --n;
   std::string s( n, '?' );
   for ( unsigned i = 0; i < n; ++i ) {
      char const c = static_cast< char >( f[ i ] );
      if ( c >= 0x20 && c <= 0x7e ) s[ i ] = c;
   }
   return s;
}

std::string hex( std::uint8_t v ) { return fmt::format( "0x{:02x}", v ); }

// The vendor OUI as "xx:xx:xx" (lower-case hexadecimal).
std::string ouiText( std::uint8_t a, std::uint8_t b, std::uint8_t c ) {
   static constexpr char digits[] = "0123456789abcdef";
   std::string s( 8, ':' );
   std::uint8_t const bytes[] = { a, b, c };
   for ( unsigned i = 0; i < 3; ++i ) {
      s[ 3 * i ] = digits[ bytes[ i ] >> 4 ];
      s[ 3 * i + 1 ] = digits[ bytes[ i ] & 0xf ];
   }
   return s;
}

std::string named( char const * n, std::uint8_t code ) {
   return n ? std::string( n ) : fmt::format( "unknown ({})", hex( code ) );
}

// CMIS MaxDuration codes: the upper end of each code's range.
constexpr Vyr::Seconds maxDurationBounds[] = {
   0.001, 0.005, 0.01, 0.05, 0.1, 0.5, 1.0, 5.0, 10.0, 60.0, 300.0, 600.0, 3000.0,
};
constexpr std::uint8_t maxDurationOpenEnded = 13;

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

// ---------------------------------------------------------------- pages

std::string CmisPage::toString() const { return stringValue( *this ); }

std::string stringValue( CmisPage p ) {
   if ( p == cmisLowerPage ) return "lower";
   return fmt::format( "page{:02X}h", p.value );
}

bool isCmisIdentifier( std::uint8_t id ) {
   return id == sffIdQsfpDd || id == sffIdOsfp || id == sffIdQsfpCmis || id == sffIdDsfp ||
          id == sffIdSfpDd;
}

std::string identifierName( std::uint8_t id ) {
   char const * n = nullptr;
   switch ( id ) {
    case sffIdSfp: n = "SFP"; break;
    case sffIdDwdmSfp: n = "DWDM SFP"; break;
    case sffIdQsfpPlus: n = "QSFP+"; break;
    case sffIdQsfp28: n = "QSFP28"; break;
    case sffIdQsfpDd: n = "QSFP-DD"; break;
    case sffIdOsfp: n = "OSFP"; break;
    case sffIdSfpDd: n = "SFP-DD"; break;
    case sffIdDsfp: n = "DSFP"; break;
    case sffIdQsfpCmis: n = "QSFP+ or later with CMIS"; break;
    default: break;
   }
   return named( n, id );
}

std::uint8_t identifierMaxLanes( std::uint8_t id ) {
   switch ( id ) {
    case sffIdQsfpDd:
    case sffIdOsfp: return 8;
    case sffIdQsfpCmis: return 4;
    case sffIdSfpDd:
    case sffIdDsfp: return 2;
    default: return 0;
   }
}

// ---------------------------------------------------------------- module

Vyr::Seconds CmisMaxDuration::durationUpperBound() const {
   if ( code < maxDurationOpenEnded ) return maxDurationBounds[ code ];
   // CMIS leaves code 13 open-ended (at least 50 minutes). A wait with no end
   // would poll a module that never gets ready for ever, never counting the
   // time-out nor configuring it: take twice the lower bound as its end.
   if ( code == maxDurationOpenEnded ) return 2.0 * durationLowerBound();
   return 0.0;
}

std::string stringValue( CmisMaxDuration d ) {
   auto secs = []( Vyr::Seconds t ) {
      return t < 1.0 ? fmt::format( "{} ms", t * 1000.0 ) : fmt::format( "{} s", t );
   };
   if ( !d.valid() ) return fmt::format( "{} (reserved)", d.code );
   if ( d.code == maxDurationOpenEnded ) {
      return fmt::format( "{} (at least {})", d.code, secs( d.durationLowerBound() ) );
   }
   if ( d.code == 0 ) return fmt::format( "{} (below {})", d.code, secs( d.durationUpperBound() ) );
   return fmt::format( "{} ({} to {})", d.code, secs( d.durationLowerBound() ),
                       secs( d.durationUpperBound() ) );
}

CmisMaxDuration CmisMaxDuration::encodeDuration( Vyr::Seconds d ) {
   for ( std::uint8_t c = 0; c < maxDurationOpenEnded; ++c ) {
      if ( d <= maxDurationBounds[ c ] ) return { c };
   }
   return { maxDurationOpenEnded };
}

Vyr::Seconds CmisMaxDuration::durationLowerBound() const {
   if ( code == 0 || code > maxDurationOpenEnded ) return 0.0;
   return maxDurationBounds[ code - 1 ];
}

double CmisModulePowerCharacteristics::powerClassToWattage( XcvrType type ) const {
   if ( maxPower ) return maxPower * 0.25;
   if ( powerClass == 0 || powerClass > 8 ) return 0.0;
   // The small form factors have classes of their own.
   static constexpr double small[] = { 0.5, 1.0, 1.5, 2.0, 3.5, 5.0, 7.0, 7.0 };
   static constexpr double large[] = { 1.5, 3.5, 7.0, 8.0, 10.0, 12.0, 14.0, 14.0 };
   bool const isSmall = type == XcvrType::sfpDd || type == XcvrType::dsfp;
   return ( isSmall ? small : large )[ powerClass - 1 ];
}

// ---------------------------------------------------------------- media

std::string moduleMediaTypeName( std::uint8_t code ) {
   static char const * const names[] = { "undefined", "MMF", "SMF", "passive copper",
                                         "active cable", "BASE-T" };
   return named( code < std::size( names ) ? names[ code ] : nullptr, code );
}

std::string mediaInterfaceTechnologyName( std::uint8_t code ) {
   static char const * const names[] = {
      "850 nm VCSEL", "1310 nm VCSEL", "1550 nm VCSEL", "1310 nm FP", "1310 nm DFB",
      "1550 nm DFB", "1310 nm EML", "1550 nm EML", "others", "1490 nm DFB",
      "copper cable unequalized", "copper cable passive equalized",
      "copper cable near and far end limiting active equalizers",
      "copper cable far end limiting active equalizers",
      "copper cable near end limiting active equalizers",
      "copper cable linear active equalizers", "C-band tunable laser", "L-band tunable laser",
   };
   return named( code < std::size( names ) ? names[ code ] : nullptr, code );
}

bool isCopperMediaInterfaceTechnology( std::uint8_t code ) { return code >= 0x0A && code <= 0x0F; }

namespace {

struct Code {
   std::uint8_t code;
   char const * name;
   Interface::EthSpeed speed;
   std::uint8_t lanes;
   bool copper;
};
using S = Interface::EthSpeed;
constexpr Code hostCodes[] = {
   { 0x01, "1000BASE-CX", S::speed1Gbps, 1, true },
   { 0x02, "XAUI", S::speed10Gbps, 4, false },
   { 0x04, "SFI", S::speed10Gbps, 1, false },
   { 0x05, "25GAUI C2M", S::speed25Gbps, 1, false },
   { 0x06, "XLAUI C2M", S::speed40Gbps, 4, false },
   { 0x08, "LAUI-2 C2M", S::speed50Gbps, 2, false },
   { 0x09, "50GAUI-2 C2M", S::speed50Gbps, 2, false },
   { 0x0A, "50GAUI-1 C2M", S::speed50Gbps, 1, false },
   { 0x0B, "CAUI-4 C2M", S::speed100Gbps, 4, false },
   { 0x0C, "100GAUI-4 C2M", S::speed100Gbps, 4, false },
   { 0x0D, "100GAUI-2 C2M", S::speed100Gbps, 2, false },
   { 0x0E, "200GAUI-8 C2M", S::speed200Gbps, 8, false },
   { 0x0F, "200GAUI-4 C2M", S::speed200Gbps, 4, false },
   { 0x10, "400GAUI-16 C2M", S::speed400Gbps, 16, false },
   { 0x11, "400GAUI-8 C2M", S::speed400Gbps, 8, false },
   { 0x14, "25GBASE-CR CA-L", S::speed25Gbps, 1, true },
   { 0x15, "25GBASE-CR CA-S", S::speed25Gbps, 1, true },
   { 0x16, "25GBASE-CR CA-N", S::speed25Gbps, 1, true },
   { 0x17, "40GBASE-CR4", S::speed40Gbps, 4, true },
   { 0x18, "50GBASE-CR", S::speed50Gbps, 1, true },
   { 0x1A, "100GBASE-CR4", S::speed100Gbps, 4, true },
   { 0x1B, "100GBASE-CR2", S::speed100Gbps, 2, true },
   { 0x1C, "200GBASE-CR4", S::speed200Gbps, 4, true },
   { 0x1D, "400GBASE-CR8", S::speed400Gbps, 8, true },
   { 0x4B, "100GAUI-1-S C2M", S::speed100Gbps, 1, false },
   { 0x4C, "100GAUI-1-L C2M", S::speed100Gbps, 1, false },
   { 0x4D, "200GAUI-2-S C2M", S::speed200Gbps, 2, false },
   { 0x4E, "200GAUI-2-L C2M", S::speed200Gbps, 2, false },
   { 0x4F, "400GAUI-4-S C2M", S::speed400Gbps, 4, false },
   { 0x50, "400GAUI-4-L C2M", S::speed400Gbps, 4, false },
   { 0x51, "800G S C2M", S::speed800Gbps, 8, false },
   { 0x52, "800G L C2M", S::speed800Gbps, 8, false },
   { 0x53, "800GBASE-CR8", S::speed800Gbps, 8, true },
};
constexpr Code smfCodes[] = {
   { 0x04, "10GBASE-LR", S::speed10Gbps, 1, false },
   { 0x07, "25GBASE-LR", S::speed25Gbps, 1, false },
   { 0x09, "40GBASE-LR4", S::speed40Gbps, 4, false },
   { 0x0D, "100GBASE-LR4", S::speed100Gbps, 4, false },
   { 0x0F, "100G PSM4", S::speed100Gbps, 4, false },
   { 0x10, "100G CWDM4", S::speed100Gbps, 4, false },
   { 0x14, "100GBASE-DR", S::speed100Gbps, 1, false },
   { 0x15, "100G-FR", S::speed100Gbps, 1, false },
   { 0x16, "100G-LR", S::speed100Gbps, 1, false },
   { 0x17, "200GBASE-DR4", S::speed200Gbps, 4, false },
   { 0x18, "200GBASE-FR4", S::speed200Gbps, 4, false },
   { 0x1A, "400GBASE-FR8", S::speed400Gbps, 8, false },
   { 0x1B, "400GBASE-LR8", S::speed400Gbps, 8, false },
   { 0x1C, "400GBASE-DR4", S::speed400Gbps, 4, false },
   { 0x1D, "400G-FR4", S::speed400Gbps, 4, false },
   { 0x1E, "400G-LR4-10", S::speed400Gbps, 4, false },
   { 0x3E, "400ZR DWDM amplified", S::speed400Gbps, 1, false },
   { 0x3F, "400ZR single wavelength unamplified", S::speed400Gbps, 1, false },
   { 0x46, "ZR400-OFEC-16QAM", S::speed400Gbps, 1, false },
   { 0x47, "ZR300-OFEC-8QAM", S::speed400Gbps, 1, false },
   { 0x48, "ZR200-OFEC-QPSK", S::speed200Gbps, 1, false },
   { 0x49, "ZR100-OFEC-QPSK", S::speed100Gbps, 1, false },
};
constexpr Code mmfCodes[] = {
   { 0x01, "10GBASE-SW", S::speed10Gbps, 1, false },
   { 0x02, "10GBASE-SR", S::speed10Gbps, 1, false },
   { 0x03, "25GBASE-SR", S::speed25Gbps, 1, false },
   { 0x04, "40GBASE-SR4", S::speed40Gbps, 4, false },
   { 0x05, "40GE SWDM4 MSA", S::speed40Gbps, 4, false },
   { 0x06, "40GE BiDi", S::speed40Gbps, 2, false },
   { 0x07, "50GBASE-SR", S::speed50Gbps, 1, false },
   { 0x08, "100GBASE-SR10", S::speed100Gbps, 10, false },
   { 0x09, "100GBASE-SR4", S::speed100Gbps, 4, false },
   { 0x0A, "100GE SWDM4 MSA", S::speed100Gbps, 4, false },
   { 0x0B, "100GE BiDi", S::speed100Gbps, 2, false },
   { 0x0C, "100GBASE-SR2", S::speed100Gbps, 2, false },
   { 0x0D, "100GBASE-SR1", S::speed100Gbps, 1, false },
   { 0x0E, "200GBASE-SR4", S::speed200Gbps, 4, false },
   { 0x0F, "400GBASE-SR16", S::speed400Gbps, 16, false },
   { 0x10, "400GBASE-SR8", S::speed400Gbps, 8, false },
   { 0x11, "400GBASE-SR4", S::speed400Gbps, 4, false },
};

template< std::size_t N >
Code const * find( Code const ( &table )[ N ], std::uint8_t code ) {
   for ( auto const & c : table ) {
      if ( c.code == code ) return &c;
   }
   return nullptr;
}

Interface::EthLaneCount laneCount( std::uint8_t lanes ) {
   switch ( lanes ) {
    case 1: return Interface::EthLaneCount::laneCount1;
    case 2: return Interface::EthLaneCount::laneCount2;
    case 4: return Interface::EthLaneCount::laneCount4;
    case 8: return Interface::EthLaneCount::laneCount8;
    default: return Interface::EthLaneCount::laneCountUnknown;
   }
}

} // namespace

std::string hostInterfaceName( std::uint8_t code ) {
   auto const c = find( hostCodes, code );
   return named( c ? c->name : nullptr, code );
}

std::string mediaInterfaceName( std::uint8_t moduleMediaType, std::uint8_t code ) {
   Code const * c = nullptr;
   switch ( moduleMediaType ) {
    case cmisMediaSmf: c = find( smfCodes, code ); break;
    case cmisMediaMmf: c = find( mmfCodes, code ); break;
    case cmisMediaPassiveCopper:
      if ( code == 0x01 ) return "copper cable";
      break;
    case cmisMediaActiveCable:
      switch ( code ) {
       case 0x01: return "active cable, BER < 1e-12";
       case 0x02: return "active cable, BER < 5e-5";
       case 0x03: return "active cable, BER < 2.4e-4";
       case 0x04: return "active cable, BER < 1e-6";
       default: break;
      }
      break;
    case cmisMediaBaseT:
      if ( code == 0x01 ) return "1000BASE-T";
      if ( code == 0x04 ) return "10GBASE-T";
      break;
    default: break;
   }
   return named( c ? c->name : nullptr, code );
}

bool is800gMediaType( MediaType t ) {
   return t == MediaType::mediaType800gOptical || t == MediaType::mediaType2x400gDr4;
}

bool XcvrNewStatus::isTorlexModule( std::string const & vendorName ) {
   return isTorlexVendor( vendorName );
}

bool isOpticalMediaType( MediaType t ) {
   switch ( t ) {
    case MediaType::mediaType400gDr4:
    case MediaType::mediaType2x400gDr4:
    case MediaType::mediaType400gFr4:
    case MediaType::mediaTypeQsfpCmisOptical:
    case MediaType::mediaTypeSfpDdOptical:
    case MediaType::mediaTypeActiveOptical:
    case MediaType::mediaTypeOptical:
    case MediaType::mediaType800gOptical:
    case MediaType::mediaTypePols:
    case MediaType::mediaTypeMultiMode:
    case MediaType::mediaType400gZr:
    case MediaType::mediaTypeCoherent: return true;
    default: return false;
   }
}

bool isCoherentMediaType( MediaType t ) {
   return t == MediaType::mediaType400gZr || t == MediaType::mediaTypeCoherent;
}

std::uint8_t mediaTypeLineSideChannels( MediaType t ) {
   switch ( t ) {
    case MediaType::mediaType400gDr4:
    case MediaType::mediaTypeQsfpCmisCopper: return 4;
    case MediaType::mediaTypeSfpDdCopper: return 2;
    case MediaType::mediaTypeCopper:
    case MediaType::mediaType800gCopper:
    case MediaType::mediaTypeKorvid:
    case MediaType::mediaType2x400gDr4: return 8;
    case MediaType::mediaType400gFr4:
    case MediaType::mediaTypePols:
    case MediaType::mediaType400gZr:
    case MediaType::mediaTypeCoherent: return 1;
    default: return 0;  // the module's first application says
   }
}

bool CmisApplicationEntry::is800gCopperHostElectricalEntry() const {
   return copper && speed == Interface::EthSpeed::speed800Gbps;
}

bool CmisApplicationEntry::is800gC2MHostElectricalEntry() const {
   return !copper && speed == Interface::EthSpeed::speed800Gbps;
}

CmisApplicationEntry CmisApplication::hostElectricalEntry() const {
   CmisApplicationEntry e;
   e.interfaceId = hostInterfaceId;
   if ( auto const c = find( hostCodes, hostInterfaceId ) ) {
      e.speed = c->speed;
      e.laneCount = laneCount( c->lanes );
      e.copper = c->copper;
   } else {
      e.laneCount = laneCount( hostLaneCount );
   }
   return e;
}

bool CmisApplication::isFragmented( std::uint8_t lanes ) const {
   if ( hostLaneCount == 0 ) return true;
   unsigned covered = 0;
   unsigned lane = 0;
   while ( lane < lanes && lane < 8 ) {
      if ( hostStartLaneSupported( static_cast< std::uint8_t >( lane ) ) &&
           lane + hostLaneCount <= lanes ) {
         covered += hostLaneCount;
         lane += hostLaneCount;
      } else {
         ++lane;
      }
   }
   return covered < lanes;
}

std::uint8_t CmisBaseRegisterHelper::txDisableMapToRegister( std::uint8_t map, XcvrType ) {
   return map;
}

std::uint8_t CmisBaseRegisterHelper::registerToTxDisableMap( std::uint8_t reg, XcvrType ) {
   return reg;
}

std::uint8_t CmisApplication::mediaLaneStarts() const {
   if ( mediaLaneAssignmentKnown() ) return mediaLaneAssignment;
   if ( mediaLaneCount == 0 ) return 0;
   std::uint8_t starts = 0;
   for ( unsigned lane = 0; lane + mediaLaneCount <= 8; lane += mediaLaneCount ) {
      starts = static_cast< std::uint8_t >( starts | 1u << lane );
   }
   return starts;
}

std::string CmisApplication::hostInterfaceName() const {
   return Xcvr::hostInterfaceName( hostInterfaceId );
}

std::string CmisApplication::mediaInterfaceName() const {
   return Xcvr::mediaInterfaceName( moduleMediaType, mediaInterfaceId );
}

std::optional< CmisCoherentApplication > CmisCoherentApplicationApi::getCoherentApplication(
   std::uint8_t mediaInterfaceId, CmisVendorType ) {
   CmisCoherentFec fec;
   if ( mediaInterfaceId == 0x3E || mediaInterfaceId == 0x3F ) fec = CmisCoherentFec::coherentFecC;
   else if ( mediaInterfaceId >= 0x46 && mediaInterfaceId <= 0x49 ) fec = CmisCoherentFec::coherentFecO;
   else return std::nullopt;
   return CmisCoherentApplication{ mediaInterfaceId, fec,
                                   mediaInterfaceName( cmisMediaSmf, mediaInterfaceId ) };
}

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

// ---------------------------------------------------------------- decoded

std::string CmisDecodedEepromContents::versionString() const {
   return fmt::format( "{}.{}", revision() >> 4, revision() & 0xf );
}

VendorInfo CmisDecodedEepromContents::vendorInfo() const {
   VendorInfo v;
   v.vendorName = vendorName();
   v.vendorPn = vendorPn();
   v.vendorRev = vendorRev();
   v.vendorSn = vendorSn();
   v.dateCode = dateCode();
   return v;
}

std::uint8_t CmisDecodedEepromContents::advertisedMediaLanes() const {
   unsigned lanes = 0;
   for ( auto const & [ code, a ] : applicationMap() ) {
      if ( !a.mediaLaneAssignmentKnown() ) continue;
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         if ( a.mediaLaneAssignment >> lane & 1 ) lanes = std::max( lanes, lane + a.mediaLaneCount );
      }
   }
   return static_cast< std::uint8_t >( std::min( lanes, 8u ) );
}

void CmisDecodedEepromContents::clear() {
#define CMIS_DECODED_CLEAR_A( T, n, d ) n##Is( d );
#define CMIS_DECODED_CLEAR_C( K, V, n, ... ) n##DelAll();
#define CMIS_DECODED_CLEAR_NONE( ... )
   CMIS_DECODED_EEPROM_FIELDS( CMIS_DECODED_CLEAR_A, CMIS_DECODED_CLEAR_NONE,
                               CMIS_DECODED_CLEAR_C, CMIS_DECODED_CLEAR_NONE,
                               CMIS_DECODED_CLEAR_NONE )
#undef CMIS_DECODED_CLEAR_A
#undef CMIS_DECODED_CLEAR_C
#undef CMIS_DECODED_CLEAR_NONE
   testPatternContentsDel();
}

bool CmisDecodedEepromContents::copper() const {
   if ( moduleMediaType() == cmisMediaPassiveCopper ) return true;
   if ( moduleMediaType() == cmisMediaActiveCable || moduleMediaType() == cmisMediaUndefined ) {
      return isCopperMediaInterfaceTechnology( mediaInterfaceTechnology() );
   }
   return false;
}

void CmisDecodedEepromContents::invalidFieldNote( std::string const & field,
                                                  std::string const & why ) {
   invalidFieldIs( field, why );
   validIs( false );
}

void CmisDecodedEepromContents::laneDomInfoLanesIs( std::span< DomInfo const > values ) {
   cmisLanesIs( laneDomInfo_, values, [ this ]( LaneId lane ) {
      if ( hasNotifieesForBits( VYR_ATTR_BITS_( laneDomInfo ) ) ) {
         notifyWithBits( Attr::laneDomInfo, VYR_ATTR_BITS_( laneDomInfo ), laneKeyText( lane ) );
      }
   } );
}

Vyr::Ptr< CmisDecodedEepromContents > cmisDecodedEepromContentsFactory( std::string const & name ) {
   return Vyr::make< CmisDecodedEepromContents >( name );
}

Vyr::Ptr< CmisRawEepromContents > cmisRawEepromContentsFactory( std::string const & name ) {
   return Vyr::make< CmisRawEepromContents >( name );
}

// ---------------------------------------------------------------- registers

Pelin::Bytes const * cmisKeptPage( CmisRawEepromContents const & raw, std::uint16_t bank,
                                   std::uint16_t page, std::uint8_t offset ) {
   auto const at = [ & ]( CmisBankAndPage const & bp ) { return raw.memoryPtr( bp ); };
   if ( offset < 128 ) return at( CmisBankAndPage::lowerMemory() );
   Pelin::Bytes const * bytes = at( { bank, page } );
   // Pages read without a bank select live under bank 0xFFFF; page 00h
   // has no bank at all.
   if ( !bytes && bank != CmisBankAndPage::noBank ) bytes = at( { CmisBankAndPage::noBank, page } );
   if ( !bytes && page == 0 ) bytes = at( { 0, 0 } );
   return bytes;
}

namespace {

// The bytes of an area where the raw store keeps them (no copy); nothing
// unless all are there.
std::optional< ByteView > areaBytes( CmisRawEepromContents const * raw, CmisRegAddr const & a ) {
   if ( a.size() == 0 ) return ByteView();
   unsigned const first = a.addr();
   unsigned const last = first + a.size();  // one past
   if ( last > 256 || ( first < 128 && last > 128 ) || !raw ) return std::nullopt;
   Pelin::Bytes const * bytes =
      cmisKeptPage( *raw, a.bank(), a.page(), static_cast< std::uint8_t >( first ) );
   std::size_t const from = first < 128 ? first : first - 128u;
   if ( !bytes || from + a.size() > bytes->size() ) return std::nullopt;
   return ByteView( bytes->data() + from, a.size() );
}

} // namespace

std::optional< std::uint8_t > CmisBaseRegisterParser::reg8( std::uint16_t bank,
                                                           std::uint16_t page,
                                                           std::uint8_t offset ) const {
   if ( !raw_ ) return std::nullopt;
   Pelin::Bytes const * bytes = cmisKeptPage( *raw_, bank, page, offset );
   std::size_t const index = offset < 128 ? offset : offset - 128u;
   if ( !bytes || index >= bytes->size() ) return std::nullopt;
   return ( *bytes )[ index ];
}

std::optional< Pelin::Bytes > CmisBaseRegisterParser::regBytes( CmisRegAddr const & a ) const {
   auto const v = areaBytes( raw_.ptr(), a );
   if ( !v ) return std::nullopt;
   return Pelin::Bytes( v->begin(), v->end() );
}

// ---------------------------------------------------------------- base parser

namespace {

// Notes of one page start with its name; a new decode of the page drops
// them first.
void clearNotes( CmisDecodedEepromContents & d, std::string const & prefix ) {
   std::vector< std::string > gone;
   for ( auto const & [ k, v ] : d.invalidFieldMap() ) {
      if ( k.compare( 0, prefix.size(), prefix ) == 0 ) gone.push_back( k );
   }
   for ( auto const & k : gone ) d.invalidFieldDel( k );
}

std::string noteKey( CmisPage p, std::string const & field ) {
   return stringValue( p ) + "." + field;
}

CmisMaxDuration duration( std::uint8_t nibble ) {
   CmisMaxDuration d;
   d.code = nibble & 0x0f;
   return d;
}

} // namespace

std::vector< CmisBankAndPage > CmisBaseEepromParser::getDiagPages() const {
   return { { 0, 0x13 }, { 0, 0x14 } };
}

std::vector< CmisBankAndPage > CmisBaseEepromParser::getTunableTxPages() const {
   return { { 0, 0x04 }, { 0, 0x12 } };
}

std::uint8_t CmisBaseEepromParser::maxLanes() const {
   auto const n = decoded_ ? identifierMaxLanes( decoded_->identifier() ) : 0;
   return n ? n : 8;
}

void CmisBaseEepromParser::updateValid() {
   decoded_->validIs( decoded_->invalidFieldMap().empty() &&
                      isCmisIdentifier( decoded_->identifier() ) );
}

Pelin::Bytes const * CmisBaseEepromParser::page( CmisBankAndPage const & bp,
                                                 char const * what ) {
   Pelin::Bytes const * bytes = nullptr;
   if ( raw() ) {
      bytes = raw()->memoryPtr( bp );
      if ( !bytes && bp.bank != CmisBankAndPage::noBank ) {
         bytes = raw()->memoryPtr( { CmisBankAndPage::noBank, bp.page } );
      }
      if ( !bytes && bp.page == 0 ) bytes = raw()->memoryPtr( { 0, 0 } );
   }
   if ( !bytes ) {
      decoded_->invalidFieldNote( noteKey( CmisPage( bp.page ), what ), "not read" );
      return nullptr;
   }
   if ( bytes->size() < pageSize ) {
      decoded_->invalidFieldNote( noteKey( CmisPage( bp.page ), what ),
                                  fmt::format( "short ({} bytes)", bytes->size() ) );
      return nullptr;
   }
   return bytes;
}

void CmisBaseEepromParser::checksumIs( CmisPage p, Pelin::Bytes const & bytes, unsigned from,
                                      unsigned at ) {
   unsigned sum = 0;
   for ( unsigned off = from; off < at; ++off ) sum += up( bytes, off );
   auto const calculated = static_cast< std::uint8_t >( sum & 0xff );
   auto const actual = up( bytes, at );
   decoded_->checksumIs( p, actual );
   decoded_->checksumCalculatedIs( p, calculated );
   decoded_->checksumValidIs( p, actual == calculated );
}

void CmisBaseEepromParser::parseLowerPage00h() {
   auto & d = *decoded_;
   clearNotes( d, "lower." );
   Pelin::Bytes const * const lower =
      raw() ? raw()->memoryPtr( CmisBankAndPage::lowerMemory() ) : nullptr;
   if ( !lower || lower->empty() ) {
      d.invalidFieldNote( "lower.memory", "not read" );
      return;
   }
   auto const & b = *lower;
   d.identifierIs( b[ 0 ] );
   if ( !isCmisIdentifier( b[ 0 ] ) ) {
      d.invalidFieldNote( "lower.identifier", "unsupported identifier " + identifierName( b[ 0 ] ) );
   }
   // The reader reads the identifier alone first; the rest follows.
   if ( b.size() == 1 ) {
      updateValid();
      return;
   }
   if ( b.size() < pageSize ) {
      d.invalidFieldNote( "lower.memory", fmt::format( "short ({} bytes)", b.size() ) );
      updateValid();
      return;
   }
   d.revisionIs( b[ 1 ] );
   unsigned const major = b[ 1 ] >> 4;
   if ( major < 3 || major > 5 ) {
      d.invalidFieldNote( "lower.revision", fmt::format( "unsupported CMIS revision {}.{}",
                                                         major, b[ 1 ] & 0xf ) );
   }
   d.flatMemoryIs( b[ 2 ] & 0x80 );
   d.moduleStatusIs( b[ 3 ] );
   if ( d.moduleStateValue() < 1 || d.moduleStateValue() > 5 ) {
      d.invalidFieldNote( "lower.moduleState",
                          fmt::format( "reserved module state {}", d.moduleStateValue() ) );
   }
   parseModuleFaultCause( b[ 1 ] );
   d.globalControlIs( b[ 26 ] );
   d.moduleMediaTypeIs( b[ 85 ] );
   if ( b[ 85 ] > cmisMediaBaseT ) {
      d.invalidFieldNote( "lower.moduleMediaType", "unknown module media type " + hex( b[ 85 ] ) );
   }
   parseTemperature();
   parseVoltage();
   parseApplications();
   updateValid();
}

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

namespace {
// Sets the entries of one packed lane table of d in place, lanes in order
// from 0 found without a search, notifying a made or changed entry as the
// table's own setter does.
class LaneSetter {
 public:
   // bits: Vyr::PtrInterface::attrBits( attr ), made by the compiler (CMIS_LANE_SETTER).
   LaneSetter( CmisDecodedEepromContents const & d, std::string_view attr, std::uint64_t bits )
         : d_( d ), attr_( attr ), bits_( bits ) {}
   template< class M, class V >
   void set( M & m, LaneId lane, V const & v ) {
      if ( cmisLaneIs( m, at_, lane, v ) && d_.hasNotifieesForBits( bits_ ) ) {
         d_.notifyWithBits( attr_, bits_, laneKeyText( lane ) );
      }
   }

 private:
   CmisDecodedEepromContents const & d_;
   std::string_view attr_;
   std::uint64_t bits_;
   std::size_t at_ = 0;
};

// The setter of the table named by the constant attr.
#define CMIS_LANE_SETTER( d, attr )                                               \
   LaneSetter( d, attr, std::integral_constant< std::uint64_t, Vyr::PtrInterface::attrBits( attr ) >::value )

// Reads the entries of one packed lane table, lanes in order from 0 found
// without a search.
template< class M >
class LaneReader {
 public:
   explicit LaneReader( M const & m ) : m_( m ) {}
   auto value( LaneId lane ) -> std::optional< typename M::value_type::second_type > {
      if ( at_ < m_.size() && ( m_.begin() + std::ptrdiff_t( at_ ) )->first == lane ) {
         return ( m_.begin() + std::ptrdiff_t( at_++ ) )->second;
      }
      auto const it = m_.find( lane );
      if ( it == m_.end() ) return std::nullopt;
      at_ = static_cast< std::size_t >( it - m_.begin() ) + 1;
      return it->second;
   }

 private:
   M const & m_;
   std::size_t at_ = 0;
};
} // namespace

void CmisBaseEepromParser::parseLaneFlags( std::uint8_t option ) {
   auto const a = laneFlagsArea();
   auto const b = areaBytes( raw().ptr(), a );
   if ( !b ) return;
   auto & d = *decoded_;
   auto const at = [ & ]( unsigned offset ) { return ( *b )[ offset - a.addr() ]; };
   bool const losAsLevel = option & 1;
   std::uint8_t const lanes = std::min< std::uint8_t >( maxLanes(), 8 );
   // A lane's flags are its bit of each byte: the lanes whose bits changed
   // since the last decoding (every lane when there was none like it).
   auto & from = laneFlagsFrom_;
   std::uint8_t changed = 0xff;
   if ( from.valid && from.option == option && from.lanes == lanes && from.bytes.size() == b->size() ) {
      changed = 0;
      // Mostly the same bytes: one comparison says so.
      if ( !std::equal( b->begin(), b->end(), from.bytes.begin() ) ) {
         for ( std::size_t i = 0; i < b->size(); ++i ) changed |= static_cast< std::uint8_t >( from.bytes[ i ] ^ ( *b )[ i ] );
      }
   }
   if ( changed ) from.bytes.assign( b->begin(), b->end() );
   from.option = option;
   from.lanes = lanes;
   from.valid = true;
   // Lane after lane, each table as its setter would set and notify it.
   using D = CmisDecodedEepromContents;
   LaneSetter flags = CMIS_LANE_SETTER( d, D::Attr::laneFlags ),
              rxStatus = CMIS_LANE_SETTER( d, D::Attr::rxOutputStatus ),
              rxValue = CMIS_LANE_SETTER( d, D::Attr::rxOutputValue ),
              txStatus = CMIS_LANE_SETTER( d, D::Attr::txOutputStatus );
   LaneReader< decltype( d.rxAutoSquelchDisable_ ) > autoSquelchDisabled( d.rxAutoSquelchDisable_ );
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      auto const bit = [ & ]( unsigned offset ) { return ( at( offset ) >> lane & 1 ) != 0; };
      if ( !( changed >> lane & 1 ) ) {
         // The same bits: only the squelch state of an output without a
         // valid signal takes something else in (the auto-squelch setting).
         if ( !bit( 132 ) ) {
            bool const squelched = !autoSquelchDisabled.value( lane ).value_or( false );
            rxValue.set( d.rxOutputValue_, lane, squelched ? cmisRxOutputSquelched : cmisRxOutputSignal );
         }
         continue;
      }
      LaneFlags f;
      f.dataPathStateChanged = bit( 134 );
      f.txFault = bit( 135 );
      f.txLos = bit( 136 );
      f.txCdrLol = bit( 137 );
      f.txAdaptiveEqFault = bit( 138 );
      f.txPowerHighAlarm = bit( 139 );
      f.txPowerLowAlarm = bit( 140 );
      f.txPowerHighWarn = bit( 141 );
      f.txPowerLowWarn = bit( 142 );
      f.txBiasHighAlarm = bit( 143 );
      f.txBiasLowAlarm = bit( 144 );
      f.txBiasHighWarn = bit( 145 );
      f.txBiasLowWarn = bit( 146 );
      f.rxLos = bit( 147 ) || ( losAsLevel && !bit( 132 ) );
      f.rxCdrLol = bit( 148 );
      f.rxPowerHighAlarm = bit( 149 );
      f.rxPowerLowAlarm = bit( 150 );
      f.rxPowerHighWarn = bit( 151 );
      f.rxPowerLowWarn = bit( 152 );
      flags.set( d.laneFlags_, lane, f );
      rxStatus.set( d.rxOutputStatus_, lane, std::uint8_t( bit( 132 ) ? cmisOutputStatusValid : cmisOutputStatusInvalid ) );
      bool const squelched = !bit( 132 ) && !autoSquelchDisabled.value( lane ).value_or( false );
      rxValue.set( d.rxOutputValue_, lane, std::uint8_t( squelched ? cmisRxOutputSquelched : cmisRxOutputSignal ) );
      txStatus.set( d.txOutputStatus_, lane, std::uint8_t( bit( 133 ) ? cmisOutputStatusValid : cmisOutputStatusInvalid ) );
   }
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

void CmisBaseEepromParser::parseConfigErrorCodes() {
   auto const b = areaBytes( raw().ptr(), configErrorCodesArea() );
   if ( !b ) return;
   auto & d = *decoded_;
   std::uint8_t const lanes = std::min< std::uint8_t >( maxLanes(), 8 );
   // The same codes as last decoded: the table holds them already.
   auto & from = configErrorCodesFrom_;
   if ( from.same( *b, lanes ) ) return;
   // Recorded before the table is written, valid once it is: a watcher of
   // the table that decodes again meanwhile decodes in full.
   from.bytes.assign( b->begin(), b->end() );
   from.lanes = lanes;
   from.valid = false;
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      std::uint8_t const c = from.bytes[ lane / 2 ];
      d.configErrorCodeIs( lane, valueToConfigErrorCode( lane % 2 ? c >> 4 : c & 0x0f ) );
   }
   from.valid = true;
}

void CmisBaseEepromParser::reparseArea( CmisRegAddr const & area ) {
   if ( area.isLowerMemory() ) {
      // Lower memory is decoded field by field; the polled areas are these.
      unsigned const from = area.addr();
      unsigned const to = from + area.size();
      auto const covers = [ & ]( unsigned a, unsigned n ) { return from < a + n && a < to; };
      if ( covers( 3, 1 ) || covers( 41, 1 ) ) parseModuleState();
      if ( covers( 14, 2 ) ) parseTemperature();
      if ( covers( 16, 2 ) ) parseVoltage();
      if ( covers( 26, 1 ) ) {
         if ( auto const b = areaBytes( raw().ptr(), moduleGlobalControlRegAddr() ) ) {
            decoded_->globalControlIs( ( *b )[ 0 ] );
         }
      }
      return;
   }
   if ( area.page() == 0 && area.bank() == CmisBankAndPage::noBank ) {
      parseUpperPage00h();
      return;
   }
   parseUpperPage( area.bankAndPage() );
}

void CmisBaseEepromParser::parseActiveControlSet() {
   auto & d = *decoded_;
   auto const bytes = areaBytes( raw().ptr(), activeControlSetArea() );
   auto & from = activeControlSetFrom_;
   if ( !bytes ) {
      from.valid = false;
      d.txInputAdaptiveEqEnableDelAll();
      d.txInputEqualizationDelAll();
      d.rxOutputPostEmphasisDelAll();
      d.rxOutputPreEmphasisDelAll();
      d.rxOutputAmplitudeDelAll();
      return;
   }
   // The same set as last decoded: the tables hold it already.
   std::uint8_t const lanes = maxLanes();
   if ( from.valid && from.lanes == lanes && std::ranges::equal( from.bytes, *bytes ) ) return;
   from.bytes.assign( bytes->begin(), bytes->end() );
   from.lanes = lanes;
   from.valid = true;
   CmisControlSet const set( from.bytes, lanes );
   // Read again every poll: entries are overwritten (an unchanged value
   // tells nobody), and only lanes beyond the set go.
   auto const dropFrom = [ & ]( auto const & map, auto del ) {
      std::vector< ChannelId > gone;
      for ( auto const & [ lane, v ] : map ) {
         if ( lane >= set.lanes() ) gone.push_back( lane );
      }
      for ( auto lane : gone ) del( lane );
   };
   dropFrom( d.txInputAdaptiveEqEnableMap(), [ & ]( ChannelId l ) { d.txInputAdaptiveEqEnableDel( l ); } );
   dropFrom( d.txInputEqualizationMap(), [ & ]( ChannelId l ) { d.txInputEqualizationDel( l ); } );
   dropFrom( d.rxOutputPostEmphasisMap(), [ & ]( ChannelId l ) { d.rxOutputPostEmphasisDel( l ); } );
   dropFrom( d.rxOutputPreEmphasisMap(), [ & ]( ChannelId l ) { d.rxOutputPreEmphasisDel( l ); } );
   dropFrom( d.rxOutputAmplitudeMap(), [ & ]( ChannelId l ) { d.rxOutputAmplitudeDel( l ); } );
   // Lane after lane, each field as its setter would set and notify it.
   using D = CmisDecodedEepromContents;
   LaneSetter adaptiveEq = CMIS_LANE_SETTER( d, D::Attr::txInputAdaptiveEqEnable ),
              inputEq = CMIS_LANE_SETTER( d, D::Attr::txInputEqualization ),
              post = CMIS_LANE_SETTER( d, D::Attr::rxOutputPostEmphasis ),
              pre = CMIS_LANE_SETTER( d, D::Attr::rxOutputPreEmphasis ),
              amplitude = CMIS_LANE_SETTER( d, D::Attr::rxOutputAmplitude );
   for ( CmisLane lane = 0; lane < set.lanes(); ++lane ) {
      auto const t = set.tuning( lane );
      adaptiveEq.set( d.txInputAdaptiveEqEnable_, lane, t.txInputAdaptiveEqEnable );
      inputEq.set( d.txInputEqualization_, lane, t.txInputEqualization );
      post.set( d.rxOutputPostEmphasis_, lane, t.rxOutputPostEmphasis );
      pre.set( d.rxOutputPreEmphasis_, lane, t.rxOutputPreEmphasis );
      amplitude.set( d.rxOutputAmplitude_, lane, t.rxOutputAmplitude );
   }
}

void CmisBaseEepromParser::parseVoltage() {
   if ( auto const v = areaBytes( raw().ptr(), CmisRegAddr::lower( 16, 2 ) ) ) {
      decoded_->voltageIs( be16( *v, 0 ) * 100e-6 );
   }
}

void CmisBaseEepromParser::parseApplications() {
   parseApplicationTable();
   updateAcacia400GZr();
}

void CmisBaseEepromParser::updateAcacia400GZr() {
   // The vendor fields of a module sold under another brand name the brand,
   // not the maker: the mark goes by the 400ZR application alone, and the
   // users of the mark judge the vendor where they need to.
   auto & d = *decoded_;
   bool zr = false;
   for ( auto const & [ code, app ] : d.applicationMap() ) {
      if ( app.mediaInterfaceId == 0x3E || app.mediaInterfaceId == 0x3F ) zr = true;
   }
   d.acacia400GZrIs( zr ? 1 : 0 );
}

void CmisBaseEepromParser::parseApplicationTable() {
   auto & d = *decoded_;
   d.applicationDelAll();
   clearNotes( d, "application." );
   Pelin::Bytes const * const lower =
      raw() ? raw()->memoryPtr( CmisBankAndPage::lowerMemory() ) : nullptr;
   if ( !lower || lower->size() < pageSize ) return;
   Pelin::Bytes const * p01 = nullptr;
   if ( raw() ) {
      p01 = raw()->memoryPtr( { 0, 0x01 } );
      if ( p01 && p01->size() < pageSize ) p01 = nullptr;
   }
   bool ended = false;
   for ( std::uint8_t code = 1; code <= 8 && !ended; ++code ) {
      parseApplication( code, lower->data() + 86 + 4 * ( code - 1 ), ended );
   }
   // Applications 9 to 15 continue the table on page 01h.
   for ( std::uint8_t code = 9; code <= 15 && !ended && p01; ++code ) {
      parseApplication( code, p01->data() + ( 223 - 128 ) + 4 * ( code - 9 ), ended );
   }
   if ( !p01 ) return;
   // Media lane assignment, page 01h 176-190.
   for ( std::uint8_t code = 1; code <= 15; ++code ) {
      auto app = d.application( code );
      if ( !app ) continue;
      std::uint8_t const assign = up( *p01, 176 + code - 1 );
      app->mediaLaneAssignment = assign;
      if ( !app->mediaLaneAssignmentKnown() ) {
         // Modules that leave the assignment blank exist: the application
         // is kept, placeable wherever its media lanes fit.
         VTRACE( tr, 3, "application {}: no media lane assignment, taken as {}", code,
                 hex( app->mediaLaneStarts() ) );
         d.applicationIs( code, *app );
         continue;
      }
      bool fits = true;
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         if ( ( assign >> lane & 1 ) && lane + app->mediaLaneCount > 8 ) fits = false;
      }
      if ( !fits ) {
         d.invalidFieldNote( fmt::format( "application.{}", code ),
                             fmt::format( "media lane assignment {} does not fit {} lanes",
                                          hex( assign ), app->mediaLaneCount ) );
         d.applicationDel( code );
         continue;
      }
      d.applicationIs( code, *app );
   }
}

void CmisBaseEepromParser::parseApplication( std::uint8_t code, std::uint8_t const * b,
                                             bool & ended ) {
   auto & d = *decoded_;
   // The table ends at the first unused descriptor.
   if ( b[ 0 ] == 0xFF || b[ 0 ] == 0x00 ) {
      ended = true;
      return;
   }
   CmisApplication a;
   a.code = code;
   a.hostInterfaceId = b[ 0 ];
   a.mediaInterfaceId = b[ 1 ];
   a.hostLaneCount = b[ 2 ] >> 4;
   a.mediaLaneCount = b[ 2 ] & 0x0f;
   a.hostLaneAssignment = b[ 3 ];
   a.moduleMediaType = d.moduleMediaType();
   unsigned const lanes = maxLanes();
   std::string why;
   if ( a.hostLaneCount == 0 || a.hostLaneCount > lanes ) {
      why = fmt::format( "host lane count {} out of range (1-{})", a.hostLaneCount, lanes );
   } else if ( a.mediaLaneCount == 0 || a.mediaLaneCount > 8 ) {
      why = fmt::format( "media lane count {} out of range (1-8)", a.mediaLaneCount );
   } else if ( a.hostLaneAssignment == 0 ) {
      why = "no host lane may start it";
   } else {
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         if ( ( a.hostLaneAssignment >> lane & 1 ) && lane + a.hostLaneCount > lanes ) {
            why = fmt::format( "host lane assignment {} does not fit {} of {} lanes",
                               hex( a.hostLaneAssignment ), a.hostLaneCount, lanes );
            break;
         }
      }
   }
   if ( !why.empty() ) {
      d.invalidFieldNote( fmt::format( "application.{}", code ), why );
      return;
   }
   d.applicationIs( code, a );
}

void CmisBaseEepromParser::parseUpperPage00h() {
   auto & d = *decoded_;
   clearNotes( d, "page00h." );
   auto const p = page( { CmisBankAndPage::noBank, 0 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   if ( d.identifier() == 0 ) d.identifierIs( up( *p, 128 ) );
   d.vendorNameIs( text( *p, 129, 16 ) );
   d.vendorOuiIs( ouiText( up( *p, 145 ), up( *p, 146 ), up( *p, 147 ) ) );
   d.vendorPnIs( text( *p, 148, 16 ) );
   d.vendorRevIs( text( *p, 164, 2 ) );
   d.vendorSnIs( text( *p, 166, 16 ) );
   d.dateCodeIs( text( *p, 182, 8 ) );
   d.vendorTypeIs( d.vendorName().empty() ? CmisVendorType::vendorTypeUnknown
                                          : CmisVendorType::vendorTypeGeneric );
   updateAcacia400GZr();
   CmisModulePowerCharacteristics pc;
   pc.powerClass = static_cast< std::uint8_t >( ( up( *p, 200 ) >> 5 ) + 1 );
   pc.maxPower = up( *p, 201 );
   d.powerCharacteristicsIs( pc );
   d.mediaInterfaceTechnologyIs( up( *p, 212 ) );
   checksumIs( cmisPage00h, *p, 128, 222 );
   updateValid();
}

void CmisBaseEepromParser::parseUpperPage( CmisBankAndPage const & bp ) {
   switch ( bp.page ) {
    case 0x00: parseUpperPage00h(); return;
    case 0x01: parseUpperPage01h(); return;
    case 0x02: parseUpperPage02h(); return;
    case 0x04: parseUpperPage04h(); return;
    case 0x10: parseUpperPage10h(); return;
    case 0x11: parseUpperPage11h(); return;
    case 0x12: parseUpperPage12h(); return;
    case 0x13: parseUpperPage13h(); return;
    default: break;
   }
   if ( auto const cmis = dynamic_cast< CmisEepromParser * >( this ) ) {
      if ( bp.page == 0x2F ) cmis->parseUpperPage2F();
      else if ( bp.page >= 0x20 && bp.page <= 0x23 ) {
         cmis->parseVdmConfigPage( static_cast< CmisVdmGroup >( bp.page - 0x20 ) );
      } else if ( bp.page >= 0x28 && bp.page <= 0x2B ) {
         cmis->parseVdmThresholdsPage( static_cast< CmisVdmGroup >( bp.page - 0x28 ) );
      }
   }
   // Everything else (VDM samples and flags, the coherent pages, vendor
   // pages) is read on demand through reg8 and the per-channel decoders.
}

void CmisBaseEepromParser::parseAll() {
   // Nothing of an earlier decode survives: fields, applications and notes
   // all come from the bytes the store holds now.
   decoded_->clear();
   laneFlagsFrom_.valid = false;
   activeControlSetFrom_.valid = false;
   dataPathStatesFrom_.valid = false;
   configErrorCodesFrom_.valid = false;
   parseLowerPage00h();
   if ( !raw() ) return;
   parseUpperPage00h();
   auto const cmis = dynamic_cast< CmisEepromParser * >( this );
   auto const isVdm = [ & ]( std::uint16_t pg ) { return cmis && pg >= 0x20 && pg <= 0x2F; };
   for ( auto const & [ bp, bytes ] : raw()->memoryMap() ) {
      if ( bp.isLowerMemory() || bp.page == 0 || isVdm( bp.page ) ) continue;
      parseUpperPage( bp );
   }
   // A paged module that lacks a page it must have says so.
   if ( !decoded_->flatMemory() ) {
      for ( auto const & bp : getRequiredUpperPages() ) {
         if ( !raw()->memoryPtr( bp ) ) parseUpperPage( bp );
      }
   }
   // VDM pages only mean something under the group count of page 2Fh.
   if ( cmis && raw()->memoryPtr( { 0, 0x2F } ) ) {
      cmis->parseUpperPage2F();
      for ( CmisVdmGroup g = 0; g < cmisMaxVdmGroups; ++g ) {
         if ( raw()->memoryPtr( { 0, static_cast< std::uint16_t >( 0x20 + g ) } ) ) {
            cmis->parseVdmConfigPage( g );
         }
         if ( raw()->memoryPtr( { 0, static_cast< std::uint16_t >( 0x28 + g ) } ) ) {
            cmis->parseVdmThresholdsPage( g );
         }
      }
   }
}

void CmisBaseEepromParser::parseUpperPage01h() {
   auto & d = *decoded_;
   clearNotes( d, "page01h." );
   auto const p = page( { 0, 0x01 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   d.supportedPagesIs( up( *p, 142 ) );
   d.maxDurationDpInitIs( duration( up( *p, 144 ) ) );
   d.maxDurationDpDeinitIs( duration( up( *p, 144 ) >> 4 ) );
   d.maxDurationModulePwrUpIs( duration( up( *p, 167 ) ) );
   d.maxDurationModulePwrDnIs( duration( up( *p, 167 ) >> 4 ) );
   d.maxDurationDpTxTurnOnIs( duration( up( *p, 168 ) ) );
   d.maxDurationDpTxTurnOffIs( duration( up( *p, 168 ) >> 4 ) );
   std::pair< char const *, CmisMaxDuration > const durations[] = {
      { "maxDurationDpInit", d.maxDurationDpInit() },
      { "maxDurationDpDeinit", d.maxDurationDpDeinit() },
      { "maxDurationModulePwrUp", d.maxDurationModulePwrUp() },
      { "maxDurationModulePwrDn", d.maxDurationModulePwrDn() },
      { "maxDurationDpTxTurnOn", d.maxDurationDpTxTurnOn() },
      { "maxDurationDpTxTurnOff", d.maxDurationDpTxTurnOff() },
   };
   for ( auto const & [ name, dur ] : durations ) {
      if ( !dur.valid() ) {
         d.invalidFieldNote( noteKey( cmisPage01h, name ),
                             fmt::format( "reserved MaxDuration code {}", dur.code ) );
      }
   }
   CmisTuningAdvertisement t;
   t.txInputEqMax = up( *p, 153 ) & 0x0f;
   t.rxOutputAmplitudeMax = up( *p, 153 ) >> 4;
   t.rxOutputPreCursorMax = up( *p, 154 ) & 0x0f;
   t.rxOutputPostCursorMax = up( *p, 154 ) >> 4;
   d.tuningAdvertisementIs( t );
   d.tunableTransmitterIs( up( *p, 155 ) & 0x40 );
   d.txDisableSupportedIs( up( *p, 155 ) & 0x02 );
   d.monitorAdvertisementIs( up16( *p, 159 ) );
   d.signalIntegrityAdvertisementIs( up16( *p, 161 ) );
   // Byte 159 bits 2-4: which aux monitors the module has; byte 145 bits
   // 0-2: what each of them measures.
   std::uint8_t const mon = up( *p, 159 );
   std::uint8_t const types = up( *p, 145 );
   using K = CmisAuxMonitorKind;
   d.aux1MonitorKindIs( !( mon & 0x04 )  ? K::auxMonitorNone
                        : types & 0x01   ? K::auxMonitorTecCurrent
                                         : K::auxMonitorCustom );
   d.aux2MonitorKindIs( !( mon & 0x08 )  ? K::auxMonitorNone
                        : types & 0x02   ? K::auxMonitorTecCurrent
                                         : K::auxMonitorLaserTemperature );
   d.aux3MonitorKindIs( !( mon & 0x10 )  ? K::auxMonitorNone
                        : types & 0x04   ? K::auxMonitorVcc2
                                         : K::auxMonitorLaserTemperature );
   d.cdbAdvertisementIs( static_cast< std::uint32_t >( up16( *p, 163 ) ) << 16 | up16( *p, 165 ) );
   checksumIs( cmisPage01h, *p, 130, 255 );
   parseApplications();
   updateValid();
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

void CmisBaseEepromParser::parseUpperPage10h() {
   auto & d = *decoded_;
   clearNotes( d, "page10h." );
   auto const p = page( { 0, 0x10 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   d.txDisableIs( up( *p, 130 ) );
   d.rxAutoSquelchDisableDelAll();
   for ( LaneId lane = 0; lane < maxLanes(); ++lane ) {
      d.rxAutoSquelchDisableIs( lane, up( *p, 139 ) >> lane & 1 );
   }
   updateValid();
}

void CmisBaseEepromParser::parseUpperPage11h() {
   auto & d = *decoded_;
   // The states and codes decoded here are decoded again at the next poll.
   dataPathStatesFrom_.valid = false;
   configErrorCodesFrom_.valid = false;
   clearNotes( d, "page11h." );
   auto const p = page( { 0, 0x11 }, "memory" );
   if ( !p ) {
      updateValid();
      return;
   }
   // Lanes are the parser's; the entries are overwritten in place.
   std::uint8_t const lanes = maxLanes();
   for ( LaneId lane = 0; lane < lanes; ++lane ) {
      std::uint8_t const b = up( *p, 128 + lane / 2 );
      d.dataPathStateIs( lane, lane % 2 ? b >> 4 : b & 0x0f );
      std::uint8_t const c = up( *p, 202 + lane / 2 );
      d.configErrorCodeIs( lane, valueToConfigErrorCode( lane % 2 ? c >> 4 : c & 0x0f ) );
   }
   parseActiveControlSet();
   updateValid();
}

void CmisBaseEepromParser::parseDataPathStates() {
   auto & d = *decoded_;
   CmisBankAndPage const bp{ 0, 0x11 };
   Pelin::Bytes const * const p = raw() ? raw()->memoryPtr( bp ) : nullptr;
   static std::string const prefix = "page11h.";
   auto const note = d.invalidFieldMap().lower_bound( prefix );
   bool const noted = note != d.invalidFieldMap().end() &&
                      note->first.compare( 0, prefix.size(), prefix ) == 0;
   if ( !p || p->size() < pageSize || noted ) {
      parseUpperPage11h();
      return;
   }
   std::uint8_t const lanes = maxLanes();
   // A nibble a lane from byte 128 on; the same bytes as last decoded: the
   // table holds them already.
   std::span< std::uint8_t const > const b( p->data(), ( lanes + 1u ) / 2u );
   auto & from = dataPathStatesFrom_;
   if ( !from.same( b, lanes ) ) {
      from.bytes.assign( b.begin(), b.end() );
      from.lanes = lanes;
      from.valid = false;
      for ( LaneId lane = 0; lane < lanes; ++lane ) {
         std::uint8_t const s = from.bytes[ lane / 2 ];
         d.dataPathStateIs( lane, lane % 2 ? s >> 4 : s & 0x0f );
      }
      from.valid = true;
   }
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

void CmisBaseEepromParser::parseUpperPage13h() {
   auto & d = *decoded_;
   clearNotes( d, "page13h." );
   auto const p = page( { 0, 0x13 }, "memory" );
   if ( !p ) {
      d.testPatternContentsDel();
      updateValid();
      return;
   }
   CmisTestPatternAdvertisement t;
   t.loopback = up( *p, 128 );
   t.clocking = up( *p, 129 );
   t.reporting = up( *p, 130 );
   t.fecLocation = up( *p, 131 );
   t.hostGenerator = up16( *p, 132 );
   t.hostChecker = up16( *p, 134 );
   t.mediaGenerator = up16( *p, 136 );
   t.mediaChecker = up16( *p, 138 );
   t.swapAndInvert = up( *p, 140 );
   t.perLane = up( *p, 141 );
   t.gating = up( *p, 142 );
   d.testPatternAdvertisementIs( t );
   // The page's contents as an object of their own: watchers of the object
   // see each byte that changes; a module that loses the page loses it.
   auto contents = d.testPatternContents();
   if ( !contents ) contents = Vyr::make< CmisTestPatternEepromContents >( d.name() );
#define CMIS_TEST_PATTERN_CONTENTS_SET( T, n, dflt ) contents->n##Is( t.n );
   CMIS_TEST_PATTERN_ADVERT_FIELDS( CMIS_TEST_PATTERN_CONTENTS_SET )
#undef CMIS_TEST_PATTERN_CONTENTS_SET
   // The controls: per side an enable byte and seven configuration bytes.
   auto const side = [ & ]( Vyr::Ptr< CmisTestPatternSideEepromContents > sc, unsigned at ) {
      if ( !sc ) sc = Vyr::make< CmisTestPatternSideEepromContents >( d.name() );
      for ( CmisLane lane = 0; lane < 8; ++lane ) {
         auto const bitOf = [ & ]( unsigned byte ) { return ( up( *p, byte ) >> lane & 1 ) != 0; };
         sc->laneEnabledIs( lane, bitOf( at ) );
         sc->laneInvertedIs( lane, bitOf( at + 1 ) );
         sc->laneSwappedIs( lane, bitOf( at + 2 ) );
         sc->laneFecEnabledIs( lane, bitOf( at + 3 ) );
         std::uint8_t const sel = up( *p, at + 4 + lane / 2 );
         sc->lanePatternSelectIs( lane, static_cast< std::uint8_t >( lane % 2 ? sel >> 4 : sel & 0x0F ) );
      }
      return sc;
   };
   contents->hostGeneratorContentsIs( side( contents->hostGeneratorContents(), 144 ) );
   contents->mediaGeneratorContentsIs( side( contents->mediaGeneratorContents(), 152 ) );
   contents->hostCheckerContentsIs( side( contents->hostCheckerContents(), 160 ) );
   contents->mediaCheckerContentsIs( side( contents->mediaCheckerContents(), 168 ) );
   contents->generatorClockIs( up( *p, 176 ) );
   contents->checkerClockIs( up( *p, 177 ) );
   d.testPatternContentsIs( contents );
   updateValid();
}

MediaType CmisBaseEepromParser::computeMediaType() const {
   auto const & d = *decoded_;
   auto const first = d.firstApplication();
   switch ( d.moduleMediaType() ) {
    case cmisMediaSmf:
      if ( !first ) return MediaType::mediaTypeUnknown;
      switch ( first->mediaInterfaceId ) {
       case 0x1C:
         // A module that places the DR4 application on two sets of media
         // lanes is two 400G-DR4 ports.
         return d.advertisedMediaLanes() >= 2 * first->mediaLaneCount
                   ? MediaType::mediaType2x400gDr4
                   : MediaType::mediaType400gDr4;
       case 0x1D: return MediaType::mediaType400gFr4;
       case 0x3E:
       case 0x3F: return MediaType::mediaType400gZr;
       default: break;
      }
      if ( CmisCoherentApplicationApi::getCoherentApplication( first->mediaInterfaceId,
                                                               d.vendorType() ) ) {
         return MediaType::mediaTypeCoherent;
      }
      return MediaType::mediaTypeUnknown;
    case cmisMediaMmf: return MediaType::mediaTypeMultiMode;
    case cmisMediaActiveCable:
      return d.copper() ? MediaType::mediaTypeActiveCopper : MediaType::mediaTypeActiveOptical;
    case cmisMediaBaseT: return MediaType::mediaTypeBaseT;
    case cmisMediaLineSystem:
      // Its amplifiers are run through the lane controls of page 10h.
      return d.flatMemory() ? MediaType::mediaTypeUnknown : MediaType::mediaTypePols;
    default:
      // Passive copper and undefined: the form factor decides (the reader's
      // fallback by identifier).
      return MediaType::mediaTypeUnknown;
   }
}

CmisModuleState CmisBaseEepromParser::valueToModuleState( std::uint8_t value ) {
   if ( value >= 1 && value <= 5 ) return static_cast< CmisModuleState >( value );
   return CmisModuleState::moduleStateUnknown;
}

// ---------------------------------------------------------------- CMIS parser

std::vector< CmisBankAndPage > CmisEepromParser::getRequiredUpperPages() const {
   return { { 0, 0x01 }, { 0, 0x02 }, { 0, 0x10 }, { 0, 0x11 } };
}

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

// ---------------------------------------------------------------- SFP-DD parser

std::vector< CmisBankAndPage > SfpDdEepromParser::getRequiredUpperPages() const {
   return { { 0, 0x01 }, { 0, 0x02 } };
}

Vyr::Ptr< CmisEepromParser > cmisEepromParserFactory(
   Vyr::Ptr< CmisRawEepromContents const > const & raw,
   Vyr::Ptr< CmisDecodedEepromContents > const & decoded ) {
   return Vyr::make< CmisEepromParser >( raw, decoded );
}

Vyr::Ptr< SfpDdEepromParser > sfpDdEepromParserFactory(
   Vyr::Ptr< CmisRawEepromContents const > const & raw,
   Vyr::Ptr< CmisDecodedEepromContents > const & decoded ) {
   return Vyr::make< SfpDdEepromParser >( raw, decoded );
}

} // namespace Xcvr

namespace Interface {

namespace {
struct LinkModeTraits {
   EthSpeed speed;
   EthLaneCount lanes;
};
LinkModeTraits linkModeTraits( EthLinkMode mode ) {
   using S = EthSpeed;
   using L = EthLaneCount;
   static constexpr LinkModeTraits table[] = {
      { S::speed10Gbps, L::laneCount1 },  { S::speed25Gbps, L::laneCount1 },   // 9, 10
      { S::speed40Gbps, L::laneCount4 },  { S::speed50Gbps, L::laneCount2 },   // 11, 12
      { S::speed50Gbps, L::laneCount1 },  { S::speed100Gbps, L::laneCount4 },  // 13, 14
      { S::speed100Gbps, L::laneCount1 }, { S::speed100Gbps, L::laneCount2 },  // 15, 16
      { S::speed200Gbps, L::laneCount8 }, { S::speed200Gbps, L::laneCount4 },  // 17, 18
      { S::speed200Gbps, L::laneCount2 }, { S::speed400Gbps, L::laneCount4 },  // 19, 20
      { S::speed400Gbps, L::laneCount8 }, { S::speed800Gbps, L::laneCount8 },  // 21, 22
   };
   if ( mode < 9 || mode > 22 ) return { S::speedUnknown, L::laneCountUnknown };
   return table[ mode - 9 ];
}
} // namespace

EthSpeed EthTypesApi::linkModeToEthSpeed( EthLinkMode mode ) {
   return linkModeTraits( mode ).speed;
}

EthLaneCount EthTypesApi::linkModeToEthLaneCount( EthLinkMode mode ) {
   return linkModeTraits( mode ).lanes;
}

unsigned EthTypesApi::speedGbps( EthSpeed speed ) {
   switch ( speed ) {
    case EthSpeed::speed1Gbps: return 1;
    case EthSpeed::speed10Gbps: return 10;
    case EthSpeed::speed25Gbps: return 25;
    case EthSpeed::speed40Gbps: return 40;
    case EthSpeed::speed50Gbps: return 50;
    case EthSpeed::speed100Gbps: return 100;
    case EthSpeed::speed200Gbps: return 200;
    case EthSpeed::speed400Gbps: return 400;
    case EthSpeed::speed800Gbps: return 800;
    default: return 0;
   }
}

bool EthTypesApi::isPam4Mode( EthSpeed speed, EthLaneCount lanes ) {
   unsigned const n = laneCountNumber( lanes );
   return n && speedGbps( speed ) / n >= 50;
}

} // namespace Interface

// The reflected fields' visits of the classes declared in CmisEeprom.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisTestPatternSideEepromContents, CMIS_TEST_PATTERN_SIDE_EEPROM_CONTENTS_FIELDS )
VYR_FIELDS_VISIT( CmisTestPatternEepromContents, CMIS_TEST_PATTERN_EEPROM_CONTENTS_FIELDS )
VYR_FIELDS_VISIT( CmisDecodedEepromContents, CMIS_DECODED_EEPROM_FIELDS )
} // namespace Xcvr
