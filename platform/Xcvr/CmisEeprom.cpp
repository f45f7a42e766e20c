// The CMIS memory image as the platform keeps and decodes it: the memory
// keys, the decoded contents' own operations, the raw store's register
// reads, and the parser's page access and dispatch (a full decode, one area
// decoded again). The decoders of each part of the memory are beside it:
//   CmisEeprom.Identity.cpp      the identifier, MaxDuration codes and power
//                                class; lower page 00h, upper pages 00h, 01h
//   CmisEeprom.Applications.cpp  media and host interface codes, the
//                                application table, the media type it gives,
//                                the Ethernet link modes
//   CmisEeprom.Monitors.cpp      module state and flags, module and lane
//                                monitors, the thresholds of page 02h
//   CmisEeprom.Lanes.cpp         lane flags, configuration error codes, the
//                                active control set, data-path states; pages
//                                10h, 11h and the test-pattern page 13h
//   CmisEeprom.Coherent.cpp      the tunable laser (pages 04h, 12h), VDM
//                                parameters and pages, coherent flags and
//                                thresholds
// and what several of them use is in CmisEeprom.Internal.h.
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/CmisEeprom.Internal.h"
#include "Xcvr/CmisKeptPage.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace Xcvr {

namespace {
using CmisEepromDetail::areaBytes;
using CmisEepromDetail::noteKey;
using CmisEepromDetail::pageSize;
using CmisEepromDetail::up;
} // namespace

// ---------------------------------------------------------------- pages

std::string CmisPage::toString() const { return stringValue( *this ); }

std::string stringValue( CmisPage p ) {
   if ( p == cmisLowerPage ) return "lower";
   return fmt::format( "page{:02X}h", p.value );
}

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

// ---------------------------------------------------------------- CMIS parser

std::vector< CmisBankAndPage > CmisEepromParser::getRequiredUpperPages() const {
   return { { 0, 0x01 }, { 0, 0x02 }, { 0, 0x10 }, { 0, 0x11 } };
}

// ---------------------------------------------------------------- SFP-DD parser

// The SFP-DD memory map keeps the CMIS pages of one bank: advertising and
// thresholds (01h, 02h) and the lane control and status (10h, 11h), from
// which the data paths are configured and the module taken to high power.
std::vector< CmisBankAndPage > SfpDdEepromParser::getRequiredUpperPages() const {
   return { { 0, 0x01 }, { 0, 0x02 }, { 0, 0x10 }, { 0, 0x11 } };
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

// The reflected fields' visits of the classes declared in CmisEeprom.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( CmisTestPatternSideEepromContents, CMIS_TEST_PATTERN_SIDE_EEPROM_CONTENTS_FIELDS )
VYR_FIELDS_VISIT( CmisTestPatternEepromContents, CMIS_TEST_PATTERN_EEPROM_CONTENTS_FIELDS )
VYR_FIELDS_VISIT( CmisDecodedEepromContents, CMIS_DECODED_EEPROM_FIELDS )
} // namespace Xcvr
