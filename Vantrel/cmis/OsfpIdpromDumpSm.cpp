#include "Vantrel/cmis/OsfpIdpromDumpSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <tuple>

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using Xcvr::CmisRegAddr;

bool CmisDumpAreaOrder::operator()( CmisRegAddr const & a, CmisRegAddr const & b ) const {
   auto key = []( CmisRegAddr const & r ) {
      return std::make_tuple( !r.isLowerMemory(), r.page(), r.bank(), r.addr(), r.size() );
   };
   return key( a ) < key( b );
}

namespace {

std::string hex( Pelin::Bytes const & b ) {
   std::string s;
   for ( auto x : b ) s += fmt::format( "{:02x}", x );
   return s;
}

} // namespace

OsfpIdpromDumpSm::OsfpIdpromDumpSm( OsfpSubSmArgs const & a )
      : OsfpBaseSm( a ), eepromPageRequest_( a.requests.empty() ? nullptr : a.requests[ 0 ] ) {
   if ( eepromPageRequest_ ) {
      vyrEepromPageRequest_ = std::make_unique< VyrSmbusRequest< OsfpIdpromDumpSm > >(
         eepromPageRequest_, this, &OsfpIdpromDumpSm::handleRead );
      vyrEepromPageRequest_->hasNotificationActiveIs( true );
   }
   handleInitialized();
   typeIs( OsfpOperSmType::idpromDumpSm );
}

OsfpIdpromDumpSm::~OsfpIdpromDumpSm() {
   if ( vyrEepromPageRequest_ ) {
      vyrEepromPageRequest_->isZombieIs( true );
      vyrEepromPageRequest_->ownerIs( nullptr );
   }
}

bool OsfpIdpromDumpSm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ctrlSm() ) ctrlSm()->eventNotificationMaskedIs( true );
   eepromPageBufIs( pageBufSize );
   eepromPageBuf_->lengthIs( pageBufSize );
   return true;
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpIdpromDumpSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : nullptr;
}

Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpIdpromDumpSm::rawEeprom() const {
   return ctrlSm() ? ctrlSm()->rawEeprom() : nullptr;
}

Vyr::Ptr< Hal::Buf > const & OsfpIdpromDumpSm::eepromPageBufIs( std::uint32_t size ) {
   if ( !eepromPageBuf_ ) eepromPageBuf_ = Hal::bufFactory( size );
   else eepromPageBuf_->sizeIs( size );
   return eepromPageBuf_;
}

void OsfpIdpromDumpSm::buildPageList() {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   constexpr std::uint16_t none = Xcvr::CmisBankAndPage::noBank;
   auto add = [ this ]( std::uint16_t bank, std::uint16_t page, std::uint8_t size ) {
      pagesToDumpIs( CmisRegAddr::upper( bank, page, 128, size ), true );
   };
   pagesToDumpIs( CmisRegAddr::lower( 0, 128 ), true );
   add( none, 0x00, 128 );
   if ( !st->writableEeprom() ) return;
   add( none, 0x01, 128 );
   add( none, 0x02, 128 );
   add( 0, 0x10, 128 );
   add( 0, 0x11, 128 );
   auto const decoded = ctrlSm()->parsedEeprom();
   if ( decoded && decoded->diagPagesSupported() && decoded->versionId() >= Xcvr::cmisVersion4_ ) {
      add( 0, 0x13, 128 );
   }
   if ( st->cmisMediaType() == Xcvr::mediaTypePols ) {
      for ( std::uint16_t p : { 0xC0, 0xC1, 0xD0, 0xD1, 0xD8, 0xD9 } ) add( none, p, 128 );
   }
   if ( st->capabilities().frequencyTunable ) {
      add( none, 0x04, 128 );
      add( 0, 0x12, 128 );
   }
   bool const coherent = st->opticalDetect() == 2;
   if ( coherent && st->vdmCapabilities().vdmSupported ) {
      std::uint8_t const groups = std::min( st->vdmCapabilities().vdmGroups, Xcvr::cmisMaxVdmGroups );
      for ( std::uint8_t g = 0; g < groups; ++g ) {
         add( 0, static_cast< std::uint16_t >( 0x20 + g ), 128 );
         add( 0, static_cast< std::uint16_t >( 0x24 + g ), 128 );
      }
   }
   if ( coherent ) {
      // Only the parts of the coherent pages that hold anything.
      add( 0, 0x30, 41 );
      add( 0, 0x32, 5 );
      add( 0, 0x33, 6 );
      add( 0, 0x34, 60 );
      add( 0, 0x35, 84 );
      add( 0, 0x3A, 60 );
      add( 0, 0x42, 10 );
      add( 0, 0x44, 9 );
   }
}

void OsfpIdpromDumpSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::idpromDump );
   buildPageList();
   doReadNextPage();
}

void OsfpIdpromDumpSm::doReadNextPage() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   VANTREL_ASSERT( !pagesToDump_.empty(), "!pagesToDump().empty()" );
   VANTREL_ASSERT( eepromPageRequest_, "eepromPageRequest()" );
   CmisRegAddr const area = pagesToDump_.begin()->first;
   currentArea_ = area;
   clearSmbusRequest( eepromPageRequest_ );
   eepromPageBuf_->dataIs( 0, Pelin::Bytes( eepromPageBuf_->size(), 0 ) );
   auto const st = xcvrStatus();
   if ( !area.isLowerMemory() && st->writableEeprom() ) {
      ctrlSm()->writeShadowIs();
      ctrlSm()->doReadArea( eepromPageRequest_, area, eepromPageBuf_ );
   } else {
      ctrlSm()->qRead( eepromPageRequest_, area.addr(), area.size(), eepromPageBuf_ );
   }
   eepromPageRequest_->stateIs( Hardware::UbokRequest::started );
   pagesToDumpDel( area );
}

void OsfpIdpromDumpSm::storeArea( CmisRegAddr const & area, Pelin::Bytes const & bytes ) {
   // An area may be a part of its page: the rest of the cached page stays
   // as it was rather than being overwritten with filler. The raw contents
   // keep a page in one place whatever bank the area names, so the dump
   // refreshes the page the decoder reads.
   auto const raw = rawEeprom();
   if ( !raw ) return;
   std::size_t const start = area.addr() >= 128 ? area.addr() - 128u : area.addr();
   Pelin::Bytes page = raw->memory( area.bankAndPage() ).value_or( Pelin::Bytes() );
   if ( page.size() < start + bytes.size() ) page.resize( start + bytes.size(), 0 );
   std::copy( bytes.begin(), bytes.end(), page.begin() + static_cast< std::ptrdiff_t >( start ) );
   raw->memoryIs( area.bankAndPage(), page );
}

void OsfpIdpromDumpSm::handleRead() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( exited_ ) return;
   std::uint8_t const status = eepromPageRequest_->status();
   VTRACE( moduvarSmTrace(), 7, "{} Idprom dump SMBus status: {}", name(), status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      auto const & data = eepromPageBuf_->data();
      std::size_t const n = std::min< std::size_t >( currentArea_.size(), data.size() );
      Pelin::Bytes const bytes( data.begin(), data.begin() + static_cast< std::ptrdiff_t >( n ) );
      VTRACE( moduvarSmTrace(), 7, "{} Osfp page dump {}: size={} data={}", name(),
              currentPage().toString(), bytes.size(), hex( bytes ) );
      storeArea( currentArea_, bytes );
      if ( pagesToDump_.empty() ) {
         Vyr::Seconds const now = Vyr::System::currentTime();
         VTRACE( moduvarSmTrace(), 7, "{} updating idEepromDumpTimestamp and lastValidData to {}",
                 name(), now );
         xcvrStatus()->idEepromDumpTimestampIs( now );
         if ( auto const raw = rawEeprom() ) raw->lastValidDataIs( now );
         exit();
      } else {
         doReadNextPage();
      }
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      // The request is answered all the same; lastValidData stays where the
      // last complete dump put it, which tells the two apart.
      Vyr::Seconds const now = Vyr::System::currentTime();
      VTRACE( moduvarSmTrace(), 7,
              "{} Osfp page dump failed on page: {}. Exiting dumpSm with timestamp: {}", name(),
              currentPage().toString(), now );
      xcvrStatus()->idEepromDumpTimestampIs( now );
      exit();
   }
}

void OsfpIdpromDumpSm::handleEvent() {
   VANTREL_ASSERT( false, "Event notifications are masked for OsfpIdpromDumpSm" );
}

void OsfpIdpromDumpSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( exited_ ) return;
   exited_ = true;
   ctrlSm()->transition();
}

void OsfpIdpromDumpSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( vyrEepromPageRequest_ ) vyrEepromPageRequest_->hasNotificationActiveIs( on );
}

namespace {
[[maybe_unused]] OsfpSubSmRegistrar const idpromDumpSmRegistrar(
   OsfpOperSmType::idpromDumpSm, []( OsfpSubSmArgs const & a ) {
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpIdpromDumpSm >( a ) );
   } );
Vyr::TypeRegistrar< OsfpIdpromDumpSm > idpromDumpSmType( "Moduvar::OsfpIdpromDumpSm" );
} // namespace

} // namespace Moduvar
