#include "Xcvr/Sff8472.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

namespace Xcvr {

namespace {

std::uint8_t sum( std::array< std::uint8_t, 256 > const & b, unsigned first, unsigned last ) {
   unsigned s = 0;
   for ( unsigned i = first; i <= last; ++i ) s += b[ i ];
   return static_cast< std::uint8_t >( s & 0xFF );
}

Pelin::Bytes const noBytes;

// A module as its A0h names it: vendor name and part number without the
// blanks that pad them.
struct ModuleIdentity {
   std::string_view vendorName, vendorPn;
};

// Modules whose pin is not usable for its signal: the module drives or reads
// that contact for a purpose of its own, so the slot must serve the signal
// otherwise (the soft bits of A2h byte 110, or not at all). The entries are
// made-up identities (vendor "EXAMPLE OPTICS"), standing for the modules
// known to do this; no real module carries them.
constexpr ModuleIdentity txDisablePinUnusable[] = {
   { "EXAMPLE OPTICS", "EXO-10G-MRAT" },
};
constexpr ModuleIdentity rxLosPinUnusable[] = {
   { "EXAMPLE OPTICS", "EXO-1G-RAX" },
};
// 10GBASE-T modules whose PHY is reached by register access (programming
// model 3: the mailbox at A2h bytes 250-255 or the direct address 0x25)
// rather than at device 0x56; made-up as above.
constexpr ModuleIdentity registerAccessPhy[] = {
   { "EXAMPLE OPTICS", "EXO-10G-T-MRA" },
};

// The field without the blanks (spaces, tabs) around it; one pass over the
// characters from each end.
std::string_view unpadded( std::string const & s ) {
   auto const blank = []( char c ) { return c == ' ' || c == '\t'; };
   std::size_t first = 0, last = s.size();
   while ( first < last && blank( s[ first ] ) ) ++first;
   while ( last > first && blank( s[ last - 1 ] ) ) --last;
   return std::string_view( s ).substr( first, last - first );
}

template< std::size_t N >
bool listed( XcvrSff8472IdEepromContents const * c, ModuleIdentity const ( &table )[ N ] ) {
   if ( !c || !c->hasContents() ) return false;
   VendorInfo const & v = c->vendorInfo();
   // The part number is looked at only for a vendor the table names.
   std::string_view const name = unpadded( v.vendorName );
   if ( std::none_of( std::begin( table ), std::end( table ),
                      [ & ]( ModuleIdentity const & m ) { return m.vendorName == name; } ) ) {
      return false;
   }
   std::string_view const pn = unpadded( v.vendorPn );
   return std::any_of( std::begin( table ), std::end( table ),
                       [ & ]( ModuleIdentity const & m ) { return m.vendorName == name && m.vendorPn == pn; } );
}

} // namespace

// ---------------------------------------------------------------- A0h
void XcvrSff8472IdEepromContents::contentsIs( Pelin::Bytes const & a0 ) {
   a0_.fill( 0 );
   std::memcpy( a0_.data(), a0.data(), std::min< std::size_t >( a0.size(), a0_.size() ) );
   has_ = !a0.empty();
   bytes_.assign( a0.begin(), a0.begin() + std::min< std::size_t >( a0.size(), a0_.size() ) );
   // The fields decoded where they are kept (no temporaries moved in).
   if ( !has_ ) {
      vendorInfo_ = {};
   } else {
      textInto( vendorInfo_.vendorName, 20, 16 );
      textInto( vendorInfo_.vendorPn, 40, 16 );
      textInto( vendorInfo_.vendorRev, 56, 4 );
      textInto( vendorInfo_.vendorSn, 68, 16 );
      textInto( vendorInfo_.dateCode, 84, 8 );
   }
   pageChecksumValidIs( 0, has_ && storedCcBase() == calculatedCcBase() &&
                              storedCcExt() == calculatedCcExt() );
}

void XcvrSff8472IdEepromContents::clear() {
   a0_.fill( 0 );
   bytes_.clear();
   has_ = false;
   vendorInfo_ = {};
   pageChecksumValidDelAll();
}

void XcvrSff8472IdEepromContents::textInto( std::string & s, unsigned offset, unsigned len ) const {
   // Unprintable bytes (a blank field of 0x00, junk) and those past the
   // page read as blanks. A field of the page's (16 bytes at most) is made
   // in a buffer of its own and stored in one assignment.
   auto const at = [ this ]( unsigned i ) -> char {
      std::uint8_t const c = i < a0_.size() ? a0_[ i ] : 0;
      return c >= 0x20 && c < 0x7F ? static_cast< char >( c ) : ' ';
   };
   char field[ 16 ];
   if ( len > sizeof field ) {
      s.assign( len, ' ' );
      for ( unsigned i = 0; i < len; ++i ) s[ i ] = at( offset + i );
      return;
   }
   for ( unsigned i = 0; i < len; ++i ) field[ i ] = at( offset + i );
   s.assign( field, len );
}

std::string XcvrSff8472IdEepromContents::text( unsigned offset, unsigned len ) const {
   std::string s;
   textInto( s, offset, len );
   return s;
}

std::uint8_t XcvrSff8472IdEepromContents::calculatedCcBase() const { return sum( a0_, 0, 62 ); }
std::uint8_t XcvrSff8472IdEepromContents::calculatedCcExt() const { return sum( a0_, 64, 94 ); }

// Byte 64 bit 7: level 4 (the stand-in takes 2.5 W for it); bit 5: level 3
// (2.0 W); bit 1: level 2 (1.5 W); none: level 1 (1.0 W).
double XcvrSff8472IdEepromContents::powerCharacteristic() const {
   std::uint8_t b = byte( 64 );
   if ( b & 0x80 ) return 2.5;
   if ( b & 0x20 ) return 2.0;
   if ( b & 0x02 ) return 1.5;
   return 1.0;
}

std::string sff8472MediaType( XcvrSff8472IdEepromContents const & c ) {
   std::uint8_t const tenG = c.byte( 3 ), oneG = c.byte( 6 ), cable = c.byte( 8 ), ext = c.byte( 36 );
   switch ( ext ) {
    case 0x02: return "25GBASE-SR";
    case 0x03: return "25GBASE-LR";
    case 0x04: return "25GBASE-ER";
    case 0x0B: return "25GBASE-CR";  // CA-L
    case 0x0C:                       // CA-S
    case 0x0D:                       // CA-N
      // Cable classes: taken from a cable (byte 8 bit 2 passive, bit 3
      // active) only.
      if ( cable & 0x0C ) return "25GBASE-CR";
      break;
    case 0x16:
    case 0x1C: return "10GBASE-T";
    default: break;
   }
   // A cable says so in byte 8 (bit 2 passive, bit 3 active); some cables
   // also set optical codes in byte 3 (a passive cable with 0x81), which a
   // cable never is, so the cable bits come first.
   // A passive cable without an extended code runs at the nominal rate of
   // byte 12 (100 Mb/s units); 0xFF there puts it in byte 66 (250 Mb/s
   // units), as for a 25.78 Gb/s cable.
   if ( ( cable & 0x04 ) && c.byte( 12 ) == 0xFF && c.byte( 66 ) >= 100 ) return "25GBASE-CR";
   if ( cable & 0x04 ) return "10GBASE-CR";
   if ( cable & 0x08 ) return "10GBASE-CRA";
   if ( tenG & 0x80 ) return "10GBASE-ER";
   if ( tenG & 0x40 ) return "10GBASE-LRM";
   if ( tenG & 0x20 ) return "10GBASE-LR";
   if ( tenG & 0x10 ) return "10GBASE-SR";
   // 10G optics without a 10G Ethernet code (nominal rate, byte 12, in
   // 100 Mb/s units): named by their laser wavelength (bytes 60-61, nm). A
   // 1550 nm module for 80 km or more (byte 14, km) is a ZR module, a shorter
   // one ER; an 850 nm one is a limited-reach SR module.
   if ( c.byte( 12 ) >= 100 && tenG == 0 && oneG == 0 ) {
      unsigned const nm = static_cast< unsigned >( c.byte( 60 ) ) << 8 | c.byte( 61 );
      if ( nm >= 1500 && nm <= 1600 ) return c.byte( 14 ) >= 80 ? "10GBASE-ZR" : "10GBASE-ER";
      if ( nm >= 840 && nm <= 860 ) return "10GBASE-SRL";
   }
   if ( oneG & 0x08 ) return "1000BASE-T";
   if ( oneG & 0x04 ) return "1000BASE-CX";
   if ( oneG & 0x02 ) return "1000BASE-LX";
   if ( oneG & 0x01 ) return "1000BASE-SX";
   if ( oneG & 0x20 ) return "100BASE-FX";
   return "Unknown";
}

// ---------------------------------------------------------------- monitors
std::uint16_t Sff8472Monitors::word( unsigned offset ) const {
   auto at = [ this ]( unsigned i ) -> unsigned { return i < b_.size() ? b_[ i ] : 0; };
   return static_cast< std::uint16_t >( at( offset ) << 8 | at( offset + 1 ) );
}

float Sff8472Monitors::real( unsigned offset ) const {
   std::uint32_t u = static_cast< std::uint32_t >( word( offset ) ) << 16 | word( offset + 2 );
   float f;
   std::memcpy( &f, &u, sizeof f );
   return std::isfinite( f ) ? f : 0.0f;
}

double Sff8472Monitors::temperatureC( unsigned offset ) const {
   double raw = static_cast< std::int16_t >( word( offset ) );
   if ( external_ ) raw = raw * slope( 84 ) + offsetAt( 86 );
   return raw / 256.0;
}

double Sff8472Monitors::vccV( unsigned offset ) const {
   double raw = word( offset );
   if ( external_ ) raw = raw * slope( 88 ) + offsetAt( 90 );
   return raw * 0.0001;
}

double Sff8472Monitors::txBiasMa( unsigned offset ) const {
   double raw = word( offset );
   if ( external_ ) raw = raw * slope( 76 ) + offsetAt( 78 );
   return raw * 0.002;
}

double Sff8472Monitors::txPowerMw( unsigned offset ) const {
   double raw = word( offset );
   if ( external_ ) raw = raw * slope( 80 ) + offsetAt( 82 );
   return raw * 0.0001;
}

// Externally calibrated: RX power = Rx_PWR(4)·raw⁴ + ... + Rx_PWR(0), the
// five constants as single-precision reals at 56 (4) down to 72 (0).
double Sff8472Monitors::rxPowerMw( unsigned offset ) const {
   double raw = word( offset );
   if ( external_ ) {
      double r = 0;
      for ( unsigned k = 0; k < 5; ++k ) r = r * raw + real( 56 + 4 * k );
      raw = r;
   }
   return std::max( raw, 0.0 ) * 0.0001;
}

Sff8472Thresholds Sff8472Monitors::temperatureThresholds() const {
   return { temperatureC( 0 ), temperatureC( 2 ), temperatureC( 4 ), temperatureC( 6 ) };
}

Sff8472Thresholds Sff8472Monitors::rxPowerThresholds() const {
   return { rxPowerMw( 32 ), rxPowerMw( 34 ), rxPowerMw( 36 ), rxPowerMw( 38 ) };
}

void updateSfpDomThresholdWithTorlexData( Pelin::Bytes & block,
                                          std::array< double, 8 > const & dBm ) {
   if ( block.size() < 40 ) return;
   // Byte offset of each value: TX high warning 28, low warning 30, high
   // alarm 24, low alarm 26; RX 36, 38, 32, 34.
   static constexpr unsigned at[ 8 ] = { 28, 30, 24, 26, 36, 38, 32, 34 };
   for ( unsigned i = 0; i < 8; ++i ) {
      double const raw = std::pow( 10.0, dBm[ i ] / 10.0 ) * 10000.0;
      auto const v = static_cast< std::uint16_t >( std::clamp( std::lround( raw ), 0l, 65535l ) );
      block[ at[ i ] ] = static_cast< std::uint8_t >( v >> 8 );
      block[ at[ i ] + 1 ] = static_cast< std::uint8_t >( v );
   }
}

// ---------------------------------------------------------------- the status
void SfpNewStatus::idEepromContentsIs( std::uint8_t page, Pelin::Bytes const & bytes ) {
   if ( page == 0 ) {
      a0_ = bytes;
      if ( a0_.size() > 256 ) a0_.resize( 256 );
      auto & c = sff8472IdEepromContentsPtrIs();
      if ( a0_.empty() ) {
         c->clear();
         // The diagnostics belong to the module whose page went: none stay.
         registerDataDelAll();
         temperatureIs( 0.0 );
         voltageIs( 0.0 );
         txBiasIs( 0.0 );
         txPowerIs( 0.0 );
         rxPowerIs( 0.0 );
      } else {
         c->contentsIs( a0_ );
      }
      auto v = c->pageChecksumValid( 0 );
      if ( v ) idEepromChecksumValidIs( 0, *v );
      else idEepromChecksumValidDel( 0 );
   } else if ( page == 1 ) {
      a2_ = bytes;
      if ( a2_.size() > 256 ) a2_.resize( 256 );
   } else {
      return;
   }
   notify( Attr::idEepromContents );
}

void SfpNewStatus::idEepromA2ByteIs( std::uint8_t offset, std::uint8_t value ) {
   // The byte it already holds: nothing changed, nobody is told.
   if ( offset < a2_.size() && a2_[ offset ] == value ) return;
   if ( a2_.size() <= offset ) a2_.resize( std::size_t( offset ) + 1, 0 );
   a2_[ offset ] = value;
   notify( Attr::idEepromContents );
}

Pelin::Bytes const & SfpNewStatus::idEepromContents( std::uint8_t page ) const {
   if ( page == 0 ) return a0_;
   if ( page == 1 ) return a2_;
   return noBytes;
}

void SfpNewStatus::clearIdEepromContents() {
   idEepromContentsIs( 1, {} );
   idEepromContentsIs( 0, {} );
}

void SfpNewStatus::registerDataIs( std::uint8_t first, Pelin::Bytes const & bytes ) {
   std::size_t const n = std::min< std::size_t >( bytes.size(), 256u - first );
   // The name's bits made once: a change nobody listens to costs a test.
   static constexpr std::uint64_t bits = attrBits( Attr::registerData );
   if ( !hasNotifieesForBits( bits ) ) {
      // Nobody to tell: each register held is overwritten where it stands,
      // the run of registers that follow the one found taken in step.
      // Registers past the last one held are added at the end.
      std::size_t i = 0;
      auto hint = registerData_.begin();
      while ( i < n ) {
         std::uint16_t const k = sff8472RegisterKey( first + unsigned( i ) );
         auto [ it, fresh ] = hint == registerData_.end() ? registerData_.try_emplace( k, bytes[ i ] )
                                                           : registerData_.try_emplace( hint, k, bytes[ i ] );
         if ( !fresh ) it->second = bytes[ i ];
         auto const end = registerData_.end();
         for ( ++it, ++i; i < n && it != end && it->first == sff8472RegisterKey( first + unsigned( i ) ); ++it, ++i ) {
            it->second = bytes[ i ];
         }
         hint = it;
      }
   } else {
      // The registers of a block lie next to each other: each is looked for
      // where the one before it ended (a watcher told of a change may have
      // moved the entries; the hint is then only a miss).
      std::size_t at = 0;
      for ( std::size_t i = 0; i < n; ++i ) {
         std::uint16_t const k = sff8472RegisterKey( static_cast< unsigned >( first + i ) );
         std::uint8_t const v = bytes[ i ];
         auto const hint =
            registerData_.begin() + static_cast< std::ptrdiff_t >( std::min( at, registerData_.size() ) );
         auto [ it, fresh ] = registerData_.try_emplace( hint, k, v );
         at = static_cast< std::size_t >( it - registerData_.begin() ) + 1;
         if ( !fresh ) {
            if ( it->second == v ) continue;
            it->second = v;
         }
         if ( hasNotifieesForBits( bits ) ) notifyWithBits( Attr::registerData, bits, Vyr::keyToString( k ) );
      }
   }
   if ( first <= 105 && first + bytes.size() > 96 ) decodeMonitors( first, bytes );
}

// The monitors from the bytes just read; the calibration constants (56-91)
// of an externally calibrated module come from the registers when the read
// did not cover them.
void SfpNewStatus::decodeMonitors( std::uint8_t first, Pelin::Bytes const & bytes ) {
   auto const * c = sff8472IdEepromContents();
   bool const external = c && c->domExternallyCalibrated();
   // One buffer for every status and every poll, made once: a poll
   // allocates nothing here. All five values are decoded before the first
   // is published, since a watcher of a published value may decode another
   // status's monitors into the same buffer.
   static Pelin::Bytes a2( 106, 0 );
   std::fill( a2.begin(), a2.end(), std::uint8_t( 0 ) );
   if ( external && first > 56 ) {
      for ( unsigned off = 56; off < 92; ++off ) a2[ off ] = registerData( sff8472RegisterKey( off ) ).value_or( 0 );
   }
   if ( first < a2.size() ) {
      std::copy_n( bytes.begin(), std::min( bytes.size(), a2.size() - first ), a2.begin() + first );
   }
   Sff8472Monitors const m( a2, external );
   double const temperature = m.temperatureC();
   double const vcc = m.vccV();
   double const bias = m.txBiasMa();
   double const txPower = m.txPowerMw();
   double const rxPower = m.rxPowerMw();
   temperatureIs( temperature );
   voltageIs( vcc );
   txBiasIs( bias );
   txPowerIs( txPower );
   rxPowerIs( rxPower );
}

bool SfpNewStatus::isOpticalModule() const {
   auto const * c = sff8472IdEepromContents();
   if ( !c || !c->hasContents() ) return false;
   if ( c->byte( 2 ) == 0x21 ) return false;  // copper pigtail
   if ( c->byte( 8 ) & 0x0C ) return false;   // passive or active cable
   return !isBaseT10G() && !isBaseT1000();
}

bool SfpNewStatus::isBaseT10G() const {
   auto const * c = sff8472IdEepromContents();
   return c && ( c->byte( 36 ) == 0x16 || c->byte( 36 ) == 0x1C );
}

bool SfpNewStatus::isBaseT1000() const {
   auto const * c = sff8472IdEepromContents();
   return c && !isBaseT10G() && ( c->byte( 6 ) & 0x08 );
}

XcvrBaseTProgrammingModel SfpNewStatus::sfpPhyProgrammingModel() const {
   if ( isBaseT10G() ) {
      return listed( sff8472IdEepromContents(), registerAccessPhy ) ? XcvrBaseTProgrammingModel::programmingModel3
                                                                    : XcvrBaseTProgrammingModel::programmingModel2;
   }
   if ( isBaseT1000() ) return XcvrBaseTProgrammingModel::programmingModel1;
   return XcvrBaseTProgrammingModel::none;
}

bool SfpNewStatus::isSfp10gMrat() const { return listed( sff8472IdEepromContents(), txDisablePinUnusable ); }

bool SfpNewStatus::isSfp1gRax() const { return listed( sff8472IdEepromContents(), rxLosPinUnusable ); }

double SfpNewStatus::powerCharacteristic() const {
   auto const * c = sff8472IdEepromContents();
   return c && c->hasContents() ? c->powerCharacteristic() : 0.0;
}

bool SfpNewStatus::assertRateSelect0() const {
   auto const * c = sff8472IdEepromContents();
   return c && c->rateSelectImplemented();
}

bool SfpNewStatus::assertRateSelect1() const { return assertRateSelect0(); }

bool SfpNewStatus::isSupportedMediaType( std::string const & m ) {
   static constexpr std::string_view known[] = {
      "25GBASE-SR", "25GBASE-LR",  "25GBASE-ER",  "25GBASE-CR", "10GBASE-T",   "10GBASE-ER",
      "10GBASE-LRM", "10GBASE-LR", "10GBASE-SR",  "10GBASE-ZR", "10GBASE-SRL", "10GBASE-CR", "10GBASE-CRA", "1000BASE-T",
      "1000BASE-CX", "1000BASE-LX", "1000BASE-SX", "100BASE-FX" };
   return std::find( std::begin( known ), std::end( known ), m ) != std::end( known );
}

void SfpNewStatus::applyMediaType() {
   mediaTypeIs( overrideMediaType().empty() || detectedMediaType().empty() ? detectedMediaType()
                                                                           : overrideMediaType() );
}

SfpRateSelectSupport SfpNewStatus::rateSelectSupport() const {
   auto const * c = sff8472IdEepromContents();
   if ( !c || !c->hasContents() ) return {};
   return { c->rateSelectImplemented(), ( c->enhancedOptions() & 0x08 ) != 0, c->byte( 13 ) != 0 };
}

bool SfpNewStatus::is50GDualRateModule() const {
   auto const * c = sff8472IdEepromContents();
   return c && c->byte( 13 ) == 0x20;
}

bool SfpNewStatus::is25GDualRateModule() const {
   auto const * c = sff8472IdEepromContents();
   if ( !c || c->byte( 13 ) == 0 || is50GDualRateModule() ) return false;
   switch ( c->byte( 36 ) ) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0B:
    case 0x0C:
    case 0x0D: return true;
    default: return false;
   }
}

SerdesSpeed SfpNewStatus::rateSelectSpeedHelper( Pelin::Bytes const & byte110,
                                                 Pelin::Bytes const & byte118 ) const {
   bool const rs0 = !byte110.empty() && ( byte110[ 0 ] & 0x08 );
   bool const rs1 = !byte118.empty() && ( byte118[ 0 ] & 0x08 );
   if ( rs0 != rs1 ) return 0;
   if ( is50GDualRateModule() ) return rs0 ? 3 : 2;
   if ( is25GDualRateModule() ) return rs0 ? 2 : 1;
   return 0;
}

bool SfpNewStatus::isTunable() const {
   auto const * c = sff8472IdEepromContents();
   return c && ( c->byte( 65 ) & 0x40 );
}

SfpTuningCapabilities SfpNewStatus::tuningCapabilities() const {
   auto word = [ this ]( unsigned off ) -> std::uint32_t {
      return std::uint32_t( registerData( sff8472RegisterKey( off ) ).value_or( 0 ) ) << 8 |
             registerData( sff8472RegisterKey( off + 1 ) ).value_or( 0 );
   };
   SfpTuningCapabilities t;
   t.firstFrequency = word( 132 ) * 10000 + word( 134 );
   t.lastFrequency = word( 136 ) * 10000 + word( 138 );
   t.grid.gridSpacing = word( 140 );
   t.grid.tuningRange = t.lastFrequency > t.firstFrequency ? t.lastFrequency - t.firstFrequency : 0;
   return t;
}

std::uint32_t getMinGridSpacing( GridSpacingCapabilities const & g ) { return g.gridSpacing; }

std::uint32_t SfpNewStatus::currentChannel() const {
   return std::uint32_t( registerData( sff8472RegisterKey( 144 ) ).value_or( 0 ) ) << 8 |
          registerData( sff8472RegisterKey( 145 ) ).value_or( 0 );
}

bool SfpNewStatus::isFreqTuningPending() const {
   return isTunable() && wantedChannel() != 0 && wantedChannel() != currentChannel();
}

SfpResolvedTuningStatus updateResolvedTuningStatus( SfpTuningConfig const * config, SfpNewStatus & status ) {
   std::uint32_t const want = config ? config->channel : 0;
   status.wantedChannelIs( want );
   return { want != 0, want, want != 0 && status.currentChannel() == want };
}

// ---------------------------------------------------------------- detectors
struct SfpVendorInfoSm::Watcher : Vyr::NotifieeConst {
   explicit Watcher( SfpVendorInfoSm * o ) : owner( o ) {
      attributesOfInterestIs( { SfpNewStatus::Attr::idEepromContents } );
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr == SfpNewStatus::Attr::idEepromContents && owner ) owner->update();
   }
   SfpVendorInfoSm * owner;
};

SfpVendorInfoSm::SfpVendorInfoSm( Vyr::Ptr< SfpNewStatus > const & status )
      : status_( status ), watcher_( std::make_unique< Watcher >( this ) ) {
   watcher_->notifierIs( status_.ptr() );
   update();
}

SfpVendorInfoSm::~SfpVendorInfoSm() {
   watcher_->owner = nullptr;
   watcher_->notifierIs( nullptr );
}

Vyr::Ptr< SfpVendorInfoSm > SfpVendorInfoSm::SfpVendorInfoSmIs( Vyr::Ptr< SfpNewStatus > const & status ) {
   auto sm = Vyr::make< SfpVendorInfoSm >( status );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void SfpVendorInfoSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   watcher_->hasNotificationActiveIs( on );
}

void SfpVendorInfoSm::update() {
   if ( !status_ ) return;
   // Taken from where it stands (no copy made between).
   static VendorInfo const none;
   auto const * c = status_->sff8472IdEepromContents();
   status_->vendorInfoIs( c ? c->vendorInfo() : none );
}

struct SfpMediaTypeSm::Watcher : Vyr::NotifieeConst {
   explicit Watcher( SfpMediaTypeSm * o ) : owner( o ) {
      attributesOfInterestIs( { SfpNewStatus::Attr::idEepromContents } );
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr == SfpNewStatus::Attr::idEepromContents && owner ) owner->update();
   }
   SfpMediaTypeSm * owner;
};

SfpMediaTypeSm::SfpMediaTypeSm( Vyr::Ptr< SfpNewStatus > const & status )
      : status_( status ), watcher_( std::make_unique< Watcher >( this ) ) {
   watcher_->notifierIs( status_.ptr() );
   update();
}

SfpMediaTypeSm::~SfpMediaTypeSm() {
   watcher_->owner = nullptr;
   watcher_->notifierIs( nullptr );
}

Vyr::Ptr< SfpMediaTypeSm > SfpMediaTypeSm::SfpMediaTypeSmIs( Vyr::Ptr< SfpNewStatus > const & status ) {
   auto sm = Vyr::make< SfpMediaTypeSm >( status );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void SfpMediaTypeSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   watcher_->hasNotificationActiveIs( on );
}

void SfpMediaTypeSm::update() {
   if ( !status_ ) return;
   auto const * c = status_->sff8472IdEepromContents();
   std::string m = c && c->hasContents() ? sff8472MediaType( *c ) : std::string();
   status_->detectedMediaTypeIs( m );
   status_->applyMediaType();
}

} // namespace Xcvr
