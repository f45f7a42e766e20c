#include "Xcvr/Sff8436.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Xcvr {

namespace {

// Power classes 1-4 (byte 129 bits 7-6) and 5-7 (bits 1-0), in watts.
constexpr double classPower[] = { 0, 1.5, 2.0, 2.5, 3.5, 4.0, 4.5, 5.0 };

} // namespace

bool isSff8436Identifier( std::uint8_t id ) {
   return id == sffIdQsfp || id == sffIdQsfpPlus || id == sffIdQsfp28;
}

bool isSfpIdentifier( std::uint8_t id ) { return id == sffIdSfp || id == sffIdDwdmSfp; }

void Sff8436IdEepromContents::pageIs( Sff8436PageId id, Pelin::Bytes const & bytes ) {
   auto const i = static_cast< unsigned >( id );
   Page & p = i < namedPages ? named_[ i ] : others_[ id ];
   p.fill( 0 );
   std::copy_n( bytes.begin(), std::min( bytes.size(), p.size() ), p.begin() );
   if ( i < namedPages ) read_ = static_cast< std::uint8_t >( read_ | ( 1u << i ) );
}

void Sff8436IdEepromContents::clear() {
   read_ = 0;
   others_.clear();
   powerClass8_.valueIs( 0 );
}

// The same pages read, with the same bytes.
bool Sff8436IdEepromContents::operator==( Sff8436IdEepromContents const & o ) const {
   if ( read_ != o.read_ || powerClass8_.value() != o.powerClass8_.value() || !( others_ == o.others_ ) ) {
      return false;
   }
   for ( unsigned i = 0; i < namedPages; ++i ) {
      if ( ( ( read_ >> i ) & 1u ) && named_[ i ] != o.named_[ i ] ) return false;
   }
   return true;
}

std::uint8_t Sff8436IdEepromContents::sum( unsigned from, unsigned to, Sff8436PageId upper ) const {
   Page const * p = page( from < 128 ? Sff8436PageId::lowerPage00 : upper );
   if ( !p ) return 0;
   unsigned s = 0;
   for ( unsigned off = from; off <= to; ++off ) s += ( *p )[ off & 0x7f ];
   return static_cast< std::uint8_t >( s & 0xff );
}

std::string Sff8436IdEepromContents::text( unsigned offset, unsigned len ) const {
   std::string s( len, '\0' );
   if ( offset >= 128 && offset + len <= 256 ) {
      // Within upper page 00h: copied in one piece (zeros when not read).
      if ( Page const * p = page( Sff8436PageId::upperPage00 ) ) {
         std::copy_n( p->begin() + ( offset & 0x7f ), len, s.begin() );
      }
      return s;
   }
   for ( unsigned i = 0; i < len; ++i ) s[ i ] = static_cast< char >( byte( offset + i ) );
   return s;
}

std::uint8_t Sff8436IdEepromContents::baseChecksum( Sff8436PageId id ) const {
   return id == Sff8436PageId::upperPage00 ? byte( 191 ) : 0;
}

std::uint8_t Sff8436IdEepromContents::baseChecksumCalculated( Sff8436PageId id ) const {
   return id == Sff8436PageId::upperPage00 ? sum( 128, 190, Sff8436PageId::upperPage00 ) : 0;
}

std::uint8_t Sff8436IdEepromContents::extendedChecksum() const { return byte( 223 ); }

std::uint8_t Sff8436IdEepromContents::extendedChecksumCalculated() const {
   return sum( 192, 222, Sff8436PageId::upperPage00 );
}

bool Sff8436IdEepromContents::checksumValid( Sff8436PageId id ) const {
   if ( id != Sff8436PageId::upperPage00 ) return true;
   if ( !hasPage( id ) ) return false;
   return baseChecksum( id ) == baseChecksumCalculated( id ) &&
          extendedChecksum() == extendedChecksumCalculated();
}

namespace {
// The vendor fields of upper page 00h: where each lies and how long it is.
struct VendorField {
   std::string VendorInfo::*field;
   unsigned offset, len;
};
constexpr VendorField vendorFields[] = {
   { &VendorInfo::vendorName, 148, 16 }, { &VendorInfo::vendorPn, 168, 16 },
   { &VendorInfo::vendorRev, 184, 2 },   { &VendorInfo::vendorSn, 196, 16 },
   { &VendorInfo::dateCode, 212, 8 },
};
} // namespace

VendorInfo Sff8436IdEepromContents::vendorInfo() const {
   VendorInfo v;
   for ( auto const & f : vendorFields ) v.*f.field = text( f.offset, f.len );
   return v;
}

bool Sff8436IdEepromContents::describesVendor( VendorInfo const & v ) const {
   Page const * p = page( Sff8436PageId::upperPage00 );
   // The text( offset, len ) of each field against the field.
   auto const same = [ p ]( std::string const & s, unsigned offset, unsigned len ) {
      if ( s.size() != len ) return false;
      for ( unsigned i = 0; i < len; ++i ) {
         std::uint8_t const b = p ? ( *p )[ ( offset + i ) & 0x7f ] : 0;
         if ( static_cast< std::uint8_t >( s[ i ] ) != b ) return false;
      }
      return true;
   };
   return std::all_of( std::begin( vendorFields ), std::end( vendorFields ),
                       [ & ]( VendorField const & f ) { return same( v.*f.field, f.offset, f.len ); } );
}

unsigned Sff8436IdEepromContents::powerClass() const {
   std::uint8_t ext = extendedIdentifier();
   if ( ext & 0x20 ) return 8;
   if ( ext & 0x03 ) return 4u + ( ext & 0x03 );
   return 1u + ( ext >> 6 );
}

double Sff8436IdEepromContents::maxPowerW() const {
   unsigned c = powerClass();
   if ( c == 8 ) return powerClass8_.maxPowerW();
   return classPower[ c ];
}

namespace {

// A flag byte's two lanes per flag: bits 1-0 the high alarms of its first
// and second lane (bits 7 and 3), 3-2 the low alarms, 5-4 the high
// warnings, 7-6 the low warnings.
constexpr std::array< std::uint8_t, 256 > laneFlagPairs = [] {
   std::array< std::uint8_t, 256 > t{};
   for ( unsigned v = 0; v < 256; ++v ) {
      unsigned p = 0;
      for ( unsigned f = 0; f < 4; ++f ) {
         unsigned const bit = 3 - f;  // high alarm first
         p |= ( ( ( v >> ( 4 + bit ) ) & 1u ) | ( ( ( v >> bit ) & 1u ) << 1 ) ) << ( 2 * f );
      }
      t[ v ] = static_cast< std::uint8_t >( p );
   }
   return t;
}();

} // namespace

Sff8436LaneAlarms Sff8436StatusContents::lanes( unsigned offset ) const {
   unsigned const a = laneFlagPairs[ at( offset ) ], b = laneFlagPairs[ at( offset + 1 ) ];
   auto const flag = [ a, b ]( unsigned f ) {
      return static_cast< std::uint8_t >( ( ( a >> ( 2 * f ) ) & 3u ) | ( ( ( b >> ( 2 * f ) ) & 3u ) << 2 ) );
   };
   Sff8436LaneAlarms r;
   r.highAlarm = flag( 0 );
   r.lowAlarm = flag( 1 );
   r.highWarn = flag( 2 );
   r.lowWarn = flag( 3 );
   return r;
}

std::uint16_t Sff8436MonitorContents::word( unsigned offset ) const {
   unsigned i = offset - first;
   if ( i + 1 >= b_.size() ) return 0;
   return static_cast< std::uint16_t >( ( b_[ i ] << 8 ) | b_[ i + 1 ] );
}

Sff8436Thresholds Sff8436ThresholdContents::group( unsigned offset, double unit,
                                                   bool isSigned ) const {
   auto value = [ & ]( unsigned off ) {
      unsigned i = off - 128;
      if ( i + 1 >= b_.size() ) return 0.0;
      auto w = static_cast< std::uint16_t >( ( b_[ i ] << 8 ) | b_[ i + 1 ] );
      return ( isSigned ? static_cast< std::int16_t >( w ) : w ) * unit;
   };
   return { value( offset ), value( offset + 2 ), value( offset + 4 ), value( offset + 6 ) };
}

} // namespace Xcvr

namespace Xcvr {

namespace {

// SFF-8024 extended compliance codes (upper page 00h byte 192) the media
// type names, for modules whose byte 131 sets its extended bit (7).
std::string extendedMediaName( std::uint8_t code ) {
   switch ( code ) {
    case 0x01: return "100G-AOC";
    case 0x02: return "100GBASE-SR4";
    case 0x03: return "100GBASE-LR4";
    case 0x04: return "100GBASE-ER4";
    case 0x05: return "100GBASE-SR10";
    case 0x06: return "100G-CWDM4";
    case 0x07: return "100G-PSM4";
    case 0x08: return "100G-ACC";
    case 0x0b: return "100GBASE-CR4";
    case 0x10: return "40GBASE-ER4";
    case 0x17: return "100G-CLR4";
    case 0x18: return "100G-AOC";
    case 0x19: return "100G-ACC";
    case 0x1a: return "100GE-DWDM2";
    case 0x1f: return "40GBASE-SWDM4";
    case 0x20: return "100GBASE-SWDM4";
    case 0x21: return "100G-PAM4-BIDI";
    case 0x40: return "40GBASE-LM4";
    case qsfpLsExtendedCompliance: return "QSFP-LS";
    default: return {};
   }
}

} // namespace

DomCapabilities sff8436DomCapabilities( Sff8436IdEepromContents const & c ) {
   DomCapabilities d;
   if ( !c.hasPage( Sff8436PageId::upperPage00 ) ) return d;
   std::uint8_t const t = c.diagnosticMonitoringType();
   d.temperatureMonitor = t & 0x20;
   d.voltageMonitor = t & 0x10;
   d.txPowerMonitor = t & 0x04;
   d.rxPowerMonitor = !c.passiveCopperCable();
   d.txBiasMonitor = !c.passiveCopperCable();
   return d;
}

std::string sff8436MediaType( Sff8436IdEepromContents const & c, bool bit7IsPsm4 ) {
   std::uint8_t comp = c.byte( 131 );
   if ( comp & 0x80 ) {
      auto n = extendedMediaName( c.byte( 192 ) );
      if ( !n.empty() ) return n;
      if ( bit7IsPsm4 ) return "100G-PSM4";
   }
   if ( comp & 0x04 ) return "40GBASE-SR4";
   if ( comp & 0x02 ) return "40GBASE-LR4";
   if ( comp & 0x08 ) return "40GBASE-CR4";
   if ( comp & 0x01 ) return "40G-ACTIVE";
   if ( comp & 0x10 ) return "10GBASE-SR";
   if ( comp & 0x20 ) return "10GBASE-LR";
   if ( comp & 0x40 ) return "10GBASE-LRM";
   // A QSFP+ copper cable assembly that names no compliance code at all (many
   // direct-attach and breakout cables): its transmitter technology (byte
   // 147 bits 7-4, 1010b to 1111b) says copper, and four copper lanes of a
   // QSFP+ are 40GBASE-CR4.
   bool const qsfpPlus = c.identifier() == 0x0C || c.identifier() == 0x0D;
   if ( comp != 0 || !qsfpPlus ) return "Unknown";
   unsigned const technology = c.byte( 147 ) >> 4;
   if ( technology >= 0x0A ) return "40GBASE-CR4";
   // A QSFP+ optic without a code is named by its laser (the technology:
   // 0000b 850 nm VCSEL; 0001b, 0011b, 0100b, 0110b the 1310 nm lasers), its
   // lane rate (byte 140, 100 Mb/s units) and its reaches (byte 142 km of
   // single-mode, byte 143 2 m units of OM3), as uncoded SFP optics are by
   // their wavelength: 850 nm at 20 Gb/s a lane is the two-lane short-reach
   // module (40GBASE-SR2); a 1310 nm laser at 10 Gb/s a lane for at most
   // 2 km of single-mode that reaches over OM3 too is 40GBASE-LM4. Any other
   // stays unknown: its bytes name no one module type.
   unsigned const laneRate = c.byte( 140 ), smfKm = c.byte( 142 ), om3 = c.byte( 143 );
   if ( technology == 0x0 && laneRate >= 200 && laneRate < 255 && smfKm == 0 && om3 > 0 ) return "40GBASE-SR2";
   bool const nm1310 = technology == 0x1 || technology == 0x3 || technology == 0x4 || technology == 0x6;
   if ( nm1310 && laneRate >= 100 && laneRate < 200 && smfKm >= 1 && smfKm <= 2 && om3 > 0 ) return "40GBASE-LM4";
   return "Unknown";
}

QsfpNewStatus::QsfpNewStatus( std::string const & n )
      : XcvrNewStatus( n, XcvrType::qsfpPlus ),
        idEeprom_( std::make_unique< Sff8436IdEepromContents >() ) {}

QsfpNewStatus::~QsfpNewStatus() = default;

void QsfpNewStatus::idEepromContentsIs( std::uint8_t page, Pelin::Bytes const & bytes ) {
   if ( page > static_cast< std::uint8_t >( Sff8436PageId::upperPage21 ) ) return;
   auto id = static_cast< Sff8436PageId >( page );
   if ( id == Sff8436PageId::upperPage00 ) {
      if ( sfpAdapterHeld() ) {
         if ( sfpIdEeprom_ == bytes ) return;
         sfpIdEeprom_ = bytes;
         if ( hasNotifiees() ) notify( Attr::idEepromContents, "sfp" );
         return;
      }
      sfpIdEeprom_.clear();
   }
   if ( bytes.empty() ) {
      Sff8436IdEepromContents kept;
      for ( std::uint8_t p = 0; p <= static_cast< std::uint8_t >( Sff8436PageId::upperPage21 ); ++p ) {
         auto other = static_cast< Sff8436PageId >( p );
         if ( other == id || !idEeprom_->hasPage( other ) ) continue;
         Pelin::Bytes b;
         for ( unsigned off = 0; off < 128; ++off ) {
            b.push_back( idEeprom_->byte( other == Sff8436PageId::lowerPage00 ? off : 128 + off, other ) );
         }
         kept.pageIs( other, b );
      }
      kept.powerClass8().valueIs( idEeprom_->powerClass8().value() );
      *idEeprom_ = kept;
      if ( id == Sff8436PageId::upperPage00 ) clearMonitors();
   } else {
      idEeprom_->pageIs( id, bytes );
   }
   publishIdentification();
   if ( hasNotifiees() ) notify( Attr::idEepromContents, std::to_string( page ) );
}

void QsfpNewStatus::clearIdEepromContents() {
   idEeprom_->clear();
   sfpIdEeprom_.clear();
   clearMonitors();
   publishIdentification();
   notify( Attr::idEepromContents );
}

void QsfpNewStatus::actualIdEepromContentsIs( Sff8436IdEepromContents const & c ) {
   *idEeprom_ = c;
   publishIdentification();
   notify( Attr::idEepromContents );
}

void QsfpNewStatus::idEepromPowerClass8Is( std::uint8_t value ) {
   idEeprom_->powerClass8().valueIs( value );
   publishIdentification();
   notify( Attr::idEepromContents );
}

bool QsfpNewStatus::noMonitoring() const {
   auto const & c = *idEeprom_;
   if ( !c.hasPage( Sff8436PageId::upperPage00 ) || !c.passiveCopperCable() ) return false;
   return sff8436DomCapabilities( c ) == DomCapabilities{};
}

void QsfpNewStatus::publishIdentification() {
   auto const & c = *idEeprom_;
   if ( !c.hasPage( Sff8436PageId::upperPage00 ) ) {
      powerClassIs( 0 );
      maxPowerWIs( 0.0 );
      idEepromChecksumValidDelAll();
      return;
   }
   powerClassIs( static_cast< std::uint8_t >( c.powerClass() ) );
   maxPowerWIs( c.maxPowerW() );
   idEepromChecksumValidIs( static_cast< std::uint8_t >( Sff8436PageId::upperPage00 ),
                            c.checksumValid( Sff8436PageId::upperPage00 ) );
}

bool QsfpNewStatus::isSupportedMediaType( std::string const & name ) {
   for ( char const * n : { "40GBASE-SR4", "40GBASE-LR4", "40GBASE-CR4", "40G-ACTIVE", "10GBASE-SR", "10GBASE-LR",
                            "10GBASE-LRM", "40GBASE-SR2" } ) {
      if ( name == n ) return true;
   }
   for ( unsigned code = 0; code < 256; ++code ) {
      auto n = extendedMediaName( static_cast< std::uint8_t >( code ) );
      if ( !n.empty() && n == name ) return true;
   }
   return false;
}

void QsfpNewStatus::applyMediaType() {
   if ( detectedMediaType().empty() ) {
      mediaTypeIs( "" );
      return;
   }
   mediaTypeIs( overrideMediaType().empty() ? detectedMediaType() : overrideMediaType() );
}

// The monitor values describe the identified module: when its
// identification goes, they go with it.
void QsfpNewStatus::clearMonitors() {
   temperatureIs( 0.0 );
   voltageIs( 0.0 );
   rxPowerDelAll();
   txPowerDelAll();
   txBiasDelAll();
}

void QsfpNewStatus::domRegisterDataIs( Pelin::Bytes const & bytes, double now ) {
   Sff8436MonitorContents m( bytes );
   temperatureIs( m.temperatureC() );
   voltageIs( m.vccV() );
   for ( LaneId lane = 0; lane < 4; ++lane ) {
      rxPowerIs( lane, m.rxPowerMw( lane ) );
      txPowerIs( lane, m.txPowerMw( lane ) );
      txBiasIs( lane, m.txBiasMa( lane ) );
   }
   lastDomUpdateTimeIs( now );
}

} // namespace Xcvr

namespace Xcvr {

namespace {

std::uint16_t be16( std::uint8_t const * p ) { return static_cast< std::uint16_t >( ( p[ 0 ] << 8 ) | p[ 1 ] ); }

// Where the eight power thresholds sit in page 03h, in the writers' order.
constexpr unsigned powerThresholdOffsets[ 8 ] = { 196, 198, 192, 194, 180, 182, 176, 178 };

// Bit error ratios are 16-bit floats: exponent bits 15-11 (bias 24),
// mantissa bits 10-0.
bool isBerType( std::uint8_t type ) { return type >= 19 && type <= 30; }
double decodeEnhancedValue( std::uint8_t type, std::uint16_t raw ) {
   if ( isBerType( type ) ) {
      int e = raw >> 11;
      int m = raw & 0x7ff;
      return m * std::pow( 10.0, e - 24 );
   }
   if ( type == 1 ) return static_cast< std::int16_t >( raw ) / 256.0;  // temperature
   return raw;
}

} // namespace

std::uint8_t sff8436MediaTypeCode( Sff8436IdEepromContents const & c, bool bit7IsPsm4 ) {
   if ( ( c.byte( 131 ) & 0x80 ) && extendedMediaName( c.byte( 192 ) ).empty() && !bit7IsPsm4 ) {
      return qsfpMediaTypeUnknownPsm4;
   }
   auto const name = sff8436MediaType( c, bit7IsPsm4 );
   if ( name == "40GBASE-LR4" ) return qsfpMediaType40gLr4;
   if ( name == "100GE-DWDM2" ) return qsfpMediaType100gDwdm2;
   if ( name == "100G-PSM4" ) return qsfpMediaTypePsm4;
   if ( name == "100GBASE-CR4" ) return qsfpMediaType100gCr4;
   if ( name == "QSFP-LS" ) return qsfpMediaTypeLineSystem;
   // Known, without handling of its own; 0 stays "not determined".
   if ( !name.empty() && name != "Unknown" ) return qsfpMediaTypeOther;
   return 0;
}

double decodeDomICPower( std::uint16_t raw ) {
   if ( raw == 0 ) return -std::numeric_limits< double >::infinity();
   return 10.0 * std::log10( raw * 0.0001 );
}

double decodeDomICTxBias( std::uint16_t raw ) { return raw * 0.002; }

namespace {
std::uint16_t be16At( Pelin::Bytes const & b, unsigned i ) {
   if ( i + 1 >= b.size() ) return 0;
   return static_cast< std::uint16_t >( ( b[ i ] << 8 ) | b[ i + 1 ] );
}
Sff8436RawThresholds groupAt( Pelin::Bytes const & b, unsigned i ) {
   return { be16At( b, i ), be16At( b, i + 2 ), be16At( b, i + 4 ), be16At( b, i + 6 ) };
}
} // namespace

std::uint16_t QsfpLsLaserTemperatureMonitoringContents::word( unsigned i ) const { return be16At( b_, i ); }
Sff8436RawThresholds QsfpLsLaserTemperatureThresholdContents::group( unsigned i ) const { return groupAt( b_, i ); }
Sff8436RawThresholds Sff8436AltDomThresholdContents::group( unsigned i ) const { return groupAt( b_, i ); }

double decodeDomICTemperature( std::uint16_t raw ) { return static_cast< std::int16_t >( raw ) / 256.0; }

std::uint16_t decibelTo16BitDomValue( double dBm ) {
   double raw = std::pow( 10.0, dBm / 10.0 ) / 0.0001;
   if ( !( raw >= 1.0 ) ) return 1;
   if ( raw >= 65535.0 ) return 0xffff;
   return static_cast< std::uint16_t >( std::lround( raw ) );
}

bool fieldNeedsFallbackOverride( std::uint16_t raw ) { return raw == 0 || raw == 0xffff; }

std::uint16_t Sff8436DomThresholdContents::word( unsigned offset ) const {
   unsigned i = offset - first;
   if ( i + 1 >= b_.size() ) return 0;
   return be16( &b_[ i ] );
}

std::array< std::uint16_t, 8 > Sff8436DomThresholdContents::powerThresholds() const {
   std::array< std::uint16_t, 8 > r{};
   for ( unsigned k = 0; k < 8; ++k ) r[ k ] = word( powerThresholdOffsets[ k ] );
   return r;
}

void updateQsfpDomThresholdBytes( Pelin::Bytes & block,
                                  std::array< std::uint16_t, 8 > const & raw ) {
   block.resize( Sff8436DomThresholdContents::size, 0 );
   for ( unsigned k = 0; k < 8; ++k ) {
      unsigned i = powerThresholdOffsets[ k ] - Sff8436DomThresholdContents::first;
      block[ i ] = static_cast< std::uint8_t >( raw[ k ] >> 8 );
      block[ i + 1 ] = static_cast< std::uint8_t >( raw[ k ] );
   }
}

void updateQsfpDomThresholdWithTorlexData( Pelin::Bytes & block,
                                           std::array< double, 8 > const & dBm ) {
   std::array< std::uint16_t, 8 > raw{};
   for ( unsigned k = 0; k < 8; ++k ) raw[ k ] = decibelTo16BitDomValue( dBm[ k ] );
   updateQsfpDomThresholdBytes( block, raw );
}

std::array< double, 8 > domThresholdOverrideValues( DomThresholdOverride const & o ) {
   auto const & tx = o.txPower();
   auto const & rx = o.rxPower();
   return { tx.highWarn, tx.lowWarn, tx.highAlarm, tx.lowAlarm,
            rx.highWarn, rx.lowWarn, rx.highAlarm, rx.lowAlarm };
}

bool matchesDomThresholdOverrideCriteria( DomThresholdOverride const & o, VendorInfo const & v ) {
   auto begins = []( std::string const & field, std::string const & crit ) {
      return field.compare( 0, crit.size(), crit ) == 0;
   };
   return begins( v.vendorName, o.vendorName() ) && begins( v.vendorPn, o.vendorPn() );
}

bool QsfpNewStatus::isEnhancedDomSupported() const {
   if ( !idEeprom_->hasPage( Sff8436PageId::upperPage00 ) ) return false;
   return idEeprom_->byte( 195 ) & 0x01;
}

void QsfpNewStatus::detectedDomThresholdDataIs( Pelin::Bytes const & bytes ) {
   detectedDomThreshold_ = bytes;
}

void QsfpNewStatus::domThresholdRegisterDataIs( Pelin::Bytes const & bytes ) {
   domThresholdRegister_ = bytes;
   if ( bytes.empty() ) {
      domThresholdIs( XcvrDomThreshold{} );
      return;
   }
   // The threshold decoder reads the whole upper page: bytes 128-199 at
   // their place, the rest 0.
   Pelin::Bytes page( 128, 0 );
   std::copy_n( bytes.begin(), std::min< std::size_t >( bytes.size(), 72 ), page.begin() );
   Sff8436ThresholdContents t( page );
   auto set = []( Sff8436Thresholds const & x ) {
      return XcvrThresholdSet{ x.highAlarm, x.lowAlarm, x.highWarn, x.lowWarn };
   };
   XcvrDomThreshold d;
   d.temperature = set( t.temperatureC() );
   d.voltage = set( t.vccV() );
   d.txPower = set( t.txPowerMw() );
   d.txBias = set( t.txBiasMa() );
   d.rxPower = set( t.rxPowerMw() );
   domThresholdIs( d );
}

void QsfpNewStatus::enhancedDomThresholdRegisterDataIs( unsigned set,
                                                        Pelin::Bytes const & bytes ) {
   if ( set < 1 || set > enhancedThresholds_.size() ) return;
   auto & t = enhancedThresholds_[ set - 1 ];
   t.fill( 0 );
   std::copy_n( bytes.begin(), std::min( bytes.size(), t.size() ), t.begin() );
   decodeEnhancedDom();
}

void QsfpNewStatus::enhancedDomParamConfigRegisterDataIs( unsigned param,
                                                          Pelin::Bytes const & bytes ) {
   if ( param < 1 || param > enhancedParamConfig_.size() ) return;
   auto & c = enhancedParamConfig_[ param - 1 ];
   c.fill( 0 );
   std::copy_n( bytes.begin(), std::min( bytes.size(), c.size() ), c.begin() );
   decodeEnhancedDom();
}

void QsfpNewStatus::enhancedDomRegisterDataIs( Pelin::Bytes const & bytes ) {
   enhancedValues_.fill( 0 );
   std::copy_n( bytes.begin(), std::min( bytes.size(), enhancedValues_.size() ), enhancedValues_.begin() );
   decodeEnhancedDom();
}

void QsfpNewStatus::clearEnhancedDom() {
   for ( auto & t : enhancedThresholds_ ) t.fill( 0 );
   for ( auto & c : enhancedParamConfig_ ) c.fill( 0 );
   enhancedValues_.fill( 0 );
   enhancedDomInfoDelAll();
   enhancedDomMappingDelAll();
   enhancedDomValuesAvailableIs( false );
   pm_ = Sff8436PerformanceMonitoring{};
}

// A parameter configuration: first byte bits 7-4 the threshold set (1-16, 0:
// the parameter is not configured), bit 3 the lane-specific flag, bits 1-0
// the lane; second byte the parameter type.
void QsfpNewStatus::decodeEnhancedDom() {
   for ( unsigned p = 1; p <= enhancedParamConfig_.size(); ++p ) {
      auto const & c = enhancedParamConfig_[ p - 1 ];
      unsigned set = c[ 0 ] >> 4;
      auto key = static_cast< std::uint8_t >( p );
      if ( set == 0 || c[ 1 ] == 0 ) {
         enhancedDomInfoDel( key );
         continue;
      }
      Sff8436EnhancedDomInfo info;
      info.valid = true;
      info.paramType = c[ 1 ];
      info.laneSpecific = c[ 0 ] & 0x08;
      info.lane = c[ 0 ] & 0x03;
      info.value = decodeEnhancedValue( info.paramType, be16( &enhancedValues_[ 2 * ( p - 1 ) ] ) );
      auto const & t = enhancedThresholds_[ set - 1 ];
      info.highAlarm = decodeEnhancedValue( info.paramType, be16( &t[ 0 ] ) );
      info.lowAlarm = decodeEnhancedValue( info.paramType, be16( &t[ 2 ] ) );
      info.highWarn = decodeEnhancedValue( info.paramType, be16( &t[ 4 ] ) );
      info.lowWarn = decodeEnhancedValue( info.paramType, be16( &t[ 6 ] ) );
      enhancedDomInfoIs( key, info );
   }
}

} // namespace Xcvr
