#include "Vantrel/cmis/CmisEepromManager.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

CmisEepromManager::CmisEepromManager(
   Pelin::String const & name, Xcvr::XcvrType xcvrType,
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents )
      : name_( name ), xcvrType_( xcvrType ), rawEeprom_( rawEeprom ),
        eepromContents_( eepromContents ) {
   handleInitialized();
}

Vyr::Ptr< CmisEepromManager > CmisEepromManager::CmisEepromManagerIs(
   Pelin::String const & name, Xcvr::XcvrType xcvrType,
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents ) {
   auto m = Vyr::make< CmisEepromManager >( name, xcvrType, rawEeprom, eepromContents );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< CmisEepromManager > cmisEepromManagerFactory(
   Pelin::String const & name, Xcvr::XcvrType xcvrType,
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents ) {
   return CmisEepromManager::CmisEepromManagerIs( name, xcvrType, rawEeprom, eepromContents );
}

void CmisEepromManager::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name_, 5 );
   createEepromParser( rawEeprom_, eepromContents_ );
   eepromBufIs( defaultBufSize );
}

void CmisEepromManager::createEepromParser(
   Vyr::Ptr< Xcvr::CmisRawEepromContents const > const & raw,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded ) {
   char const * which = nullptr;
   switch ( xcvrType_ ) {
    case Xcvr::XcvrType::osfp:
    case Xcvr::XcvrType::qsfpDd:
    case Xcvr::XcvrType::qsfpCmis:
    case Xcvr::XcvrType::dsfp:
      eepromParser_ = Xcvr::cmisEepromParserFactory( raw, decoded );
      which = "cmisParser";
      break;
    case Xcvr::XcvrType::sfpDd:
      eepromParser_ = Xcvr::sfpDdEepromParserFactory( raw, decoded );
      which = "sfpDdParser";
      break;
    default:
      VANTREL_ASSERT( false, "unsupported CMIS xcvrType was identified" );
   }
   VTRACE( moduvarSmTrace(), 7, "CmisEepromManager selected {} for {} type xcvr", which,
           toString( xcvrType_ ) );
}

Vyr::Ptr< Hal::Buf > const & CmisEepromManager::eepromBufIs( std::uint32_t size ) {
   if ( eepromBuf_ ) eepromBuf_->sizeIs( size );
   else eepromBuf_ = Hal::bufFactory( size );
   return eepromBuf_;
}

Vyr::Ptr< Hal::Buf > CmisEepromManager::eepromBufDel() {
   Vyr::Ptr< Hal::Buf > b = std::move( eepromBuf_ );
   eepromBuf_ = nullptr;
   return b;
}

void CmisEepromManager::resizeEepromBuf( Xcvr::CmisRegAddr const & area ) {
   eepromBufIs( eepromBuf_ ? eepromBuf_->size() : defaultBufSize )->lengthIs( area.size() );
}

std::uint32_t CmisEepromManager::modUpperPageEnq( Xcvr::CmisBankAndPage bp ) {
   std::uint32_t const i = modUpperPageNext_++;
   modUpperPage_[ i ] = bp;
   return i;
}

void CmisEepromManager::modUpperPageIs( std::uint32_t index, Xcvr::CmisBankAndPage bp ) {
   modUpperPage_[ index ] = bp;
   if ( index >= modUpperPageNext_ ) modUpperPageNext_ = index + 1;
}

Xcvr::CmisBankAndPage CmisEepromManager::modUpperPageFront() const {
   return modUpperPage_.empty() ? Xcvr::CmisBankAndPage::invalid()
                                : modUpperPage_.begin()->second;
}

Xcvr::CmisBankAndPage CmisEepromManager::modUpperPageBack() const {
   return modUpperPage_.empty() ? Xcvr::CmisBankAndPage::invalid()
                                : modUpperPage_.rbegin()->second;
}

Xcvr::CmisBankAndPage CmisEepromManager::modUpperPageDeq() {
   if ( modUpperPage_.empty() ) return Xcvr::CmisBankAndPage::invalid();
   auto const v = modUpperPage_.begin()->second;
   modUpperPage_.erase( modUpperPage_.begin() );
   return v;
}

void CmisEepromManager::enqueuePages( std::vector< Xcvr::CmisBankAndPage > const & pages ) {
   for ( auto const & p : pages ) modUpperPageEnq( p );
}

void CmisEepromManager::enqueueRequiredUpperPages() {
   enqueuePages( eepromParser_->getRequiredUpperPages() );
}

void CmisEepromManager::enqueueDiagPages() { enqueuePages( eepromParser_->getDiagPages() ); }

void CmisEepromManager::enqueueTunableTxPages() {
   enqueuePages( eepromParser_->getTunableTxPages() );
}

} // namespace Moduvar
