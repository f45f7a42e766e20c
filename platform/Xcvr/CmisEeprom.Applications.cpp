// What the module's applications are: the media and host interface codes
// with their names, speeds and lane counts, the media type kinds, the
// application descriptors and their table (lower page 00h and page 01h
// with the media lane assignments), the media type the table gives, and
// the speed and lane count of the Ethernet link modes.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"

#include <fmt/format.h>

namespace Xcvr {

namespace {

Vyr::TraceHandle tr( "CmisEepromParser" );

using CmisEepromDetail::clearNotes;
using CmisEepromDetail::hex;
using CmisEepromDetail::named;
using CmisEepromDetail::pageSize;
using CmisEepromDetail::up;

} // namespace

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

// ---------------------------------------------------------------- application table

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
