#include "Xcvr/Cfp2.h"

#include <sstream>

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< CfpMsaMisIdEepromContents > regCfpMsaMisIdEepromContents(
   "Xcvr::CfpMsaMisIdEepromContents" );
Vyr::TypeRegistrar< CfpxTuneConfig > regCfpxTuneConfig( "Xcvr::CfpxTuneConfig" );

std::string trimmed( std::string s ) {
   while ( !s.empty() && ( s.back() == ' ' || s.back() == '\0' ) ) s.pop_back();
   std::size_t i = 0;
   while ( i < s.size() && s[ i ] == ' ' ) ++i;
   return s.substr( i );
}
} // namespace

Cfp2SlotCapabilities Cfp2SlotCapabilities::parse( std::string const & text ) {
   Cfp2SlotCapabilities c;
   if ( text.empty() ) return c;
   c.cfp2Supported = false;
   std::stringstream in( text );
   std::string item;
   while ( std::getline( in, item, ',' ) ) {
      item = trimmed( item );
      if ( item == "cfpx" ) c.cfpxSupported = true;
      else if ( item == "cfp2" ) c.cfp2Supported = true;
      else if ( item == "cfp2Dco" ) c.cfp2DcoSupported = true;
   }
   return c;
}

// ---------------------------------------------------------------- tables
void CfpMsaMisIdEepromContents::memoryIs( CfpMsaMisTableId id, std::uint16_t base, std::uint8_t width ) {
   memory_[ id ] = { base, width };
}

void CfpMsaMisIdEepromContents::contentsIs( CfpMsaMisTableId id, Pelin::Bytes const & bytes ) {
   if ( bytes.empty() ) tables_.erase( id );
   else tables_[ id ] = bytes;
   notify( Attr::contents );
}

Pelin::Bytes const & CfpMsaMisIdEepromContents::contents( CfpMsaMisTableId id ) const {
   static Pelin::Bytes const none;
   auto it = tables_.find( id );
   return it == tables_.end() ? none : it->second;
}

std::vector< CfpMsaMisTableId > CfpMsaMisIdEepromContents::tables() const {
   std::vector< CfpMsaMisTableId > out;
   for ( auto const & [ id, b ] : tables_ ) out.push_back( id );
   return out;
}

std::uint8_t CfpMsaMisIdEepromContents::nvrByte( CfpMsaMisTableId id, unsigned offset ) const {
   auto const & b = contents( id );
   return offset < b.size() ? b[ offset ] : 0;
}

namespace {
bool isNvrChecked( CfpMsaMisTableId id ) {
   return id == CfpMsaMisTableId::table8000 || id == CfpMsaMisTableId::table8080 ||
          id == CfpMsaMisTableId::table8180;
}
} // namespace

std::uint8_t CfpMsaMisIdEepromContents::checksum( CfpMsaMisTableId id ) const { return nvrByte( id, 0x7F ); }

std::uint8_t CfpMsaMisIdEepromContents::checksumCalculated( CfpMsaMisTableId id ) const {
   auto const & b = contents( id );
   unsigned sum = 0;
   for ( std::size_t i = 0; i < b.size() && i < 0x7F; ++i ) sum += b[ i ];
   return static_cast< std::uint8_t >( sum & 0xff );
}

bool CfpMsaMisIdEepromContents::checksumValid( CfpMsaMisTableId id ) const {
   if ( !isNvrChecked( id ) ) return true;
   if ( contents( id ).size() < 128 ) return false;
   return checksum( id ) == checksumCalculated( id );
}

bool CfpMsaMisIdEepromContents::holds( std::uint16_t reg ) const {
   for ( auto const & [ id, m ] : memory_ ) {
      if ( m.width != 16 || reg < m.base ) continue;
      auto it = tables_.find( id );
      if ( it == tables_.end() ) continue;
      if ( ( reg - m.base ) * 2u + 1 < it->second.size() ) return true;
   }
   return false;
}

std::uint16_t CfpMsaMisIdEepromContents::word( std::uint16_t reg ) const {
   for ( auto const & [ id, m ] : memory_ ) {
      if ( m.width != 16 || reg < m.base ) continue;
      auto it = tables_.find( id );
      if ( it == tables_.end() ) continue;
      std::size_t const i = ( reg - m.base ) * 2u;
      if ( i + 1 < it->second.size() ) {
         return static_cast< std::uint16_t >( it->second[ i ] | ( it->second[ i + 1 ] << 8 ) );
      }
   }
   return 0;
}

std::uint8_t CfpMsaMisIdEepromContents::networkLanes() const {
   return static_cast< std::uint8_t >( nvrByte( CfpMsaMisTableId::table8000, 0x09 ) >> 4 );
}

VendorInfo CfpMsaMisIdEepromContents::vendorInfo() const {
   auto text = [ this ]( unsigned at, unsigned len ) {
      std::string s;
      for ( unsigned i = 0; i < len; ++i ) {
         auto c = static_cast< char >( nvrByte( CfpMsaMisTableId::table8000, at + i ) );
         s.push_back( c >= 0x20 && c < 0x7f ? c : ' ' );
      }
      return trimmed( s );
   };
   VendorInfo v;
   if ( contents( CfpMsaMisTableId::table8000 ).empty() ) return v;
   v.vendorName = text( 0x21, 16 );
   v.vendorPn = text( 0x34, 16 );
   v.vendorSn = text( 0x44, 16 );
   v.dateCode = text( 0x54, 8 );
   v.vendorRev = text( 0x5C, 2 );
   return v;
}

bool CfpMsaMisIdEepromContents::isOclaroLinear() const {
   auto v = vendorInfo();
   return v.vendorName.rfind( "OCLARO", 0 ) == 0 && v.vendorPn.find( "LIN" ) != std::string::npos;
}

std::uint16_t CfpMsaMisIdEepromContents::rxLosStatus() const {
   std::uint16_t base = identifier() == 0x11 ? 0xA220 : 0xB1A0;
   std::uint16_t m = 0;
   for ( unsigned n = 0; n < 10; ++n ) {
      if ( word( static_cast< std::uint16_t >( base + n ) ) & 0x0080 ) m = static_cast< std::uint16_t >( m | ( 1u << n ) );
   }
   return m;
}

std::uint16_t CfpMsaMisIdEepromContents::txFaultStatus() const {
   std::uint16_t base = identifier() == 0x11 ? 0xA220 : 0xB1A0;
   std::uint16_t m = 0;
   for ( unsigned n = 0; n < 10; ++n ) {
      if ( word( static_cast< std::uint16_t >( base + n ) ) & 0x0004 ) m = static_cast< std::uint16_t >( m | ( 1u << n ) );
   }
   return m;
}

// ---------------------------------------------------------------- status
CfpMsaMisIdEepromContents & Cfp2NewStatus::actualIdEepromContentsIs( std::string const & name ) {
   return *cfpMsaMisIdEepromContentsPtrIs( name );
}

void Cfp2DcoEepromContents::bytesIs( Pelin::Bytes const & b ) {
   bytes_ = b;
   lengthIs( static_cast< std::uint32_t >( b.size() ) );
   unsigned sum = 0;
   for ( std::size_t i = 0; i < b.size() && i < 0x7F; ++i ) sum += b[ i ];
   checksumValidIs( b.size() >= 128 && b[ 0x7F ] == static_cast< std::uint8_t >( sum & 0xff ) );
}

void Cfp2NewStatus::idEepromContentsIs( CfpMsaMisTableId id, Pelin::Bytes const & bytes ) {
   auto * c = cfpMsaMisIdEepromContents();
   if ( !c ) return;
   c->contentsIs( id, bytes );
   if ( id == CfpMsaMisTableId::table8000 || id == CfpMsaMisTableId::table8080 ||
        id == CfpMsaMisTableId::table8180 ) {
      auto const area = static_cast< std::uint8_t >( id );
      if ( bytes.empty() ) idEepromChecksumValidDel( area );
      else idEepromChecksumValidIs( area, c->checksumValid( id ) );
   }
   if ( id == CfpMsaMisTableId::table8000 ) {
      // A plain CFP2 module and a CFP2-DCO one have no 0x8180 table: there
      // is no checksum of it to fail.
      bool const no8180 = !bytes.empty() && ( c->identifier() == 0x11 || c->identifier() == 0x19 );
      if ( no8180 && c->contents( CfpMsaMisTableId::table8180 ).empty() ) idEepromChecksumValidIs( 3, true );
      if ( bytes.empty() && c->contents( CfpMsaMisTableId::table8180 ).empty() ) idEepromChecksumValidDel( 3 );
      identifierIs( c->identifier() );
      mgmtRevSupportedIs( c->mgmtRevSupported() );
      cfpxIs( !bytes.empty() && c->identifier() != 0x11 && c->identifier() != 0x19 );
   }
   // The module temperature comes with the family's first volatile table,
   // ahead of the DOM update time the controller stamps after the pass; an
   // emptied table takes it away.
   if ( id == CfpMsaMisTableId::tableA000 || id == CfpMsaMisTableId::tableB000 ) {
      if ( bytes.empty() ) temperatureIs( 0.0 );
      else if ( c->holdsModuleTemperature() ) {
         temperatureIs( static_cast< std::int16_t >( c->moduleTemperatureRaw() ) / 256.0 );
      }
   }
   notify( Attr::idEepromContents );
}

std::uint32_t Cfp2NewStatus::laneCount() const {
   auto const * c = cfpMsaMisIdEepromContents();
   if ( !c || c->contents( CfpMsaMisTableId::table8000 ).empty() ) return 0;
   std::uint32_t n = c->networkLanes();
   return n == 0 ? 4 : n;
}

std::uint8_t Cfp2NewStatus::moduleKind() const {
   auto m = mediaTypeId();
   return m == Cfp2MediaType::lr4 || m == Cfp2MediaType::er4 ? 6 : 0;
}

bool Cfp2NewStatus::isSupportedMediaType( std::uint8_t m ) const {
   return m == Cfp2MediaType::sr10 || m == Cfp2MediaType::lr4 || m == Cfp2MediaType::er4 ||
          m == Cfp2MediaType::sr4 || m == Cfp2MediaType::aco || m == Cfp2MediaType::dco;
}

void Cfp2NewStatus::applyMediaType() {
   std::uint8_t m = overrideMediaTypeId() ? overrideMediaTypeId() : detectedMediaTypeId();
   mediaTypeIdIs( m );
   mediaTypeIs( cfp2MediaTypeName( m ) );
}

bool Cfp2NewStatus::txSkewAvailable() const {
   auto const * c = cfpMsaMisIdEepromContents();
   return c && c->txSkewAvailable();
}

bool Cfp2NewStatus::rxSkewAvailable() const {
   auto const * c = cfpMsaMisIdEepromContents();
   return c && c->rxSkewAvailable();
}

// A channel is valid between 1 and 96 (the 50 GHz C band); a grid of 0 is
// taken as 50 GHz (500 in 0.1 GHz). Frequency in 0.1 GHz units: 191.3 THz
// plus the channel's steps.
void Cfp2NewStatus::updateItuTuningConfig( TuningConfig const * config, std::string const & intf ) {
   tuningIntf_ = intf;
   configured_ = {};
   tuningConfigValid_ = false;
   if ( !config ) return;
   std::uint32_t grid = config->grid() ? config->grid() : 500;
   configured_.requested = true;
   configured_.channel = config->channel();
   configured_.grid = grid;
   configured_.frequency = config->frequency() ? config->frequency()
                                               : 1913000 + ( config->channel() ? config->channel() - 1 : 0 ) * grid;
   tuningConfigValid_ = config->channel() >= 1 && config->channel() <= 96;
}

std::uint16_t Cfp2NewStatus::wantedTxPower() const {
   auto const * g = xgc().ptr();
   if ( !g || tuningIntf_.empty() ) return hw_.hwTxPower;
   auto p = g->txPowerConfig( tuningIntf_ );
   if ( !p || !std::isfinite( p->targetPower() ) ) return 0;
   return static_cast< std::uint16_t >( static_cast< std::int16_t >( p->targetPower() * 100 ) );
}

void Cfp2NewStatus::updateHwTuningConfig() {
   hw_.hwChannel = configured_.channel;
   hw_.hwChannelOffset = 0;
   hw_.hwFineTuneFrequency = 0;
   hw_.hwTxPower = wantedTxPower();
   hw_.hwRxPower = 0;
}

bool Cfp2NewStatus::isFreqTuningPending() {
   auto const * g = xgc().ptr();
   if ( !g || tuningIntf_.empty() ) return false;
   auto cfg = g->tuningConfig( tuningIntf_ );
   std::uint32_t want = cfg ? cfg->channel() : 0;
   if ( want == configured_.channel ) return false;
   updateItuTuningConfig( cfg.ptr(), tuningIntf_ );
   updateHwTuningConfig();
   return true;
}

bool Cfp2NewStatus::isTxPowerTuningPending() {
   if ( tuningIntf_.empty() ) return false;
   std::uint16_t want = wantedTxPower();
   if ( want == hw_.hwTxPower ) return false;
   hw_.hwTxPower = want;
   return true;
}

ResolvedTuningStatus updateResolvedTuningStatus( TuningConfig const * config, Cfp2NewStatus const & status ) {
   ResolvedTuningStatus r;
   if ( !config || !status.tuningConfigValid() ) return r;
   r.requested = true;
   r.channel = status.configuredChannel();
   r.grid = status.configuredGrid();
   r.frequency = status.configuredFrequency();
   return r;
}

std::uint8_t cfp2MediaTypeFor( std::uint8_t identifier, std::uint8_t appCode ) {
   if ( identifier == 0x19 ) return appCode == 0xFE ? Cfp2MediaType::dcoLoopback : Cfp2MediaType::dco;
   switch ( appCode ) {
    case 0x01: return Cfp2MediaType::sr10;
    case 0x02: return Cfp2MediaType::lr4;
    case 0x03: return Cfp2MediaType::er4;
    case 0x04: return Cfp2MediaType::sr4;
    case 0x10: return Cfp2MediaType::aco;
    default: return Cfp2MediaType::none;
   }
}

std::string cfp2MediaTypeName( std::uint8_t m ) {
   switch ( m ) {
    case Cfp2MediaType::sr10: return "100GBASE-SR10";
    case Cfp2MediaType::lr4: return "100GBASE-LR4";
    case Cfp2MediaType::er4: return "100GBASE-ER4";
    case Cfp2MediaType::sr4: return "100GBASE-SR4";
    case Cfp2MediaType::aco: return "100G-DWDM-ACO";
    case Cfp2MediaType::dco: return "100G-DWDM-DCO";
    case Cfp2MediaType::dcoLoopback: return "CFP2-DCO-LOOPBACK";
    default: return "";
   }
}

// ---------------------------------------------------------------- detectors
struct Cfp2StatusDetector::Watcher : Vyr::NotifieeConst {
   Watcher( Cfp2StatusDetector * o, Watched w ) : owner( o ), watched( w ) {}
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( owner && watched( attr ) ) owner->update();
   }
   Cfp2StatusDetector * owner;
   Watched watched;
};

Cfp2StatusDetector::Cfp2StatusDetector( Vyr::Ptr< Cfp2NewStatus > const & status, Watched watched )
      : status_( status ), watcher_( std::make_unique< Watcher >( this, watched ) ) {
   watcher_->notifierIs( status_.ptr() );
}

Cfp2StatusDetector::~Cfp2StatusDetector() {
   watcher_->owner = nullptr;
   watcher_->notifierIs( nullptr );
}

void Cfp2StatusDetector::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   watcher_->hasNotificationActiveIs( on );
}

Cfp2MediaTypeSm::Cfp2MediaTypeSm( Vyr::Ptr< Cfp2NewStatus > const & status )
      : Cfp2StatusDetector( status, []( std::string_view attr ) {
           return attr == Cfp2NewStatus::Attr::idEepromContents || attr == Cfp2NewStatus::Attr::overrideMediaTypeId;
        } ) {
   update();
}

Vyr::Ptr< Cfp2MediaTypeSm > Cfp2MediaTypeSm::Cfp2MediaTypeSmIs( Vyr::Ptr< Cfp2NewStatus > const & status ) {
   auto sm = Vyr::make< Cfp2MediaTypeSm >( status );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void Cfp2MediaTypeSm::update() {
   if ( !status_ ) return;
   auto const * c = status_->cfpMsaMisIdEepromContents();
   bool has = c && !c->contents( CfpMsaMisTableId::table8000 ).empty();
   status_->detectedMediaTypeIdIs( has ? cfp2MediaTypeFor( c->identifier(), c->ethernetAppCode() ) : 0 );
   status_->applyMediaType();
}

Cfp2VendorInfoSm::Cfp2VendorInfoSm( Vyr::Ptr< Cfp2NewStatus > const & status )
      : Cfp2StatusDetector( status,
                            []( std::string_view attr ) { return attr == Cfp2NewStatus::Attr::idEepromContents; } ) {
   update();
}

Vyr::Ptr< Cfp2VendorInfoSm > Cfp2VendorInfoSm::Cfp2VendorInfoSmIs( Vyr::Ptr< Cfp2NewStatus > const & status ) {
   auto sm = Vyr::make< Cfp2VendorInfoSm >( status );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void Cfp2VendorInfoSm::update() {
   if ( !status_ ) return;
   auto const * c = status_->cfpMsaMisIdEepromContents();
   status_->vendorInfoIs( c ? c->vendorInfo() : VendorInfo{} );
}

} // namespace Xcvr

// The reflected fields' visits of the classes declared in Cfp2.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CfpxTuneConfig, CFPX_TUNE_CONFIG_FIELDS )
VYR_FIELDS_VISIT( CfpxTuneConfigDirEntry, CFPX_TUNE_CONFIG_DIR_FIELDS )
VYR_FIELDS_VISIT( CfpxTuneStatus, CFPX_TUNE_STATUS_FIELDS )
VYR_FIELDS_VISIT( Cfp2DcoEepromContents, CFP2_DCO_EEPROM_FIELDS )
VYR_FIELDS_VISIT( Cfp2DcoNewStatus, CFP2_DCO_STATUS_FIELDS )
VYR_FIELDS_VISIT( Cfp2NewStatus, CFP2_STATUS_FIELDS )
} // namespace Xcvr
