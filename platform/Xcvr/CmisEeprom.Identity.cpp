// The module's identity and what it advertises: the identifier and its
// lane count, the MaxDuration codes, the power class, and the decoders of
// lower page 00h, upper page 00h (vendor fields, power, checksum) and upper
// page 01h (durations, tuning and monitor advertisements, checksum).
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"

#include <fmt/format.h>

namespace Xcvr {

namespace {
using CmisEepromDetail::clearNotes;
using CmisEepromDetail::hex;
using CmisEepromDetail::named;
using CmisEepromDetail::noteKey;
using CmisEepromDetail::pageSize;
using CmisEepromDetail::up;
using CmisEepromDetail::up16;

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

// CMIS MaxDuration codes: the upper end of each code's range.
constexpr Vyr::Seconds maxDurationBounds[] = {
   0.001, 0.005, 0.01, 0.05, 0.1, 0.5, 1.0, 5.0, 10.0, 60.0, 300.0, 600.0, 3000.0,
};
constexpr std::uint8_t maxDurationOpenEnded = 13;

CmisMaxDuration duration( std::uint8_t nibble ) {
   CmisMaxDuration d;
   d.code = nibble & 0x0f;
   return d;
}

} // namespace

// ---------------------------------------------------------------- identifier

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

// ---------------------------------------------------------------- pages 00h and 01h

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

} // namespace Xcvr
