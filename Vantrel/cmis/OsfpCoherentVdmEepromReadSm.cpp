// The VDM page reader of a CMIS EEPROM read.
#include "Vantrel/cmis/OsfpCoherentVdmEepromReadSm.h"

#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

OsfpCoherentVdmEepromReadSm::OsfpCoherentVdmEepromReadSm(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpEepromReadSm * eepromReadSm,
   std::vector< Request > const & requests )
      : ocsd_( ocsd ), eepromReadSm_( eepromReadSm ), requests_( requests ),
        name_( ocsd ? ocsd->name() : Pelin::String() ) {
   VANTREL_ASSERT( requests_.size() == requestCount, "six VDM requests" );
}

OsfpCoherentVdmEepromReadSm::~OsfpCoherentVdmEepromReadSm() = default;

Vyr::Ptr< OsfpCoherentVdmEepromReadSm > OsfpCoherentVdmEepromReadSm::OsfpCoherentVdmEepromReadSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpEepromReadSm * eepromReadSm,
   std::vector< Request > const & requests ) {
   auto sm = Vyr::make< OsfpCoherentVdmEepromReadSm >( ocsd, eepromReadSm, requests );
   sm->hasNotificationActiveIs( true );
   sm->handleInitialized();
   return sm;
}

bool OsfpCoherentVdmEepromReadSm::ownsRequest( Hardware::UbokRequest const * r ) const {
   for ( auto const & q : requests_ ) {
      if ( q.ptr() == r ) return true;
   }
   return false;
}

void OsfpCoherentVdmEepromReadSm::handleInitialized() {
   CMIS_SM_TRACE( name_ );
   VANTREL_ASSERT( eepromReadSm_, "eepromReadSm()" );
   // The parser is made before the first completion can arrive: requests
   // complete through the loop, never inside the call that starts them.
   cmisEepromParser_ = Xcvr::cmisEepromParserFactory( eepromReadSm_->localRawEeprom(),
                                                      eepromReadSm_->localParsedEeprom() );
   doRead( control );
}

std::uint8_t OsfpCoherentVdmEepromReadSm::pageOf( Kind k ) const {
   switch ( k ) {
    case control: return controlPage;
    case config: return static_cast< std::uint8_t >( configFirstPage + currentVdmGroupIndex_ );
    case realTime: return static_cast< std::uint8_t >( realTimeFirstPage + currentVdmGroupIndex_ );
    case thresholds:
      return static_cast< std::uint8_t >( thresholdsFirstPage + currentVdmGroupIndex_ );
    case alarms: return alarmsPage;
    case masks: return masksPage;
   }
   return controlPage;
}

void OsfpCoherentVdmEepromReadSm::doRead( Kind k ) {
   CMIS_SM_TRACE( name_ );
   if ( k == config || k == realTime || k == thresholds ) {
      VANTREL_ASSERT( currentVdmGroupIndex_ <= maxVdmGroupIndex_,
                      "currentVdmGroupIndex() <= maxVdmGroupIndex()" );
   }
   currentKind_ = k;
   currentPage_ = pageOf( k );
   outstandingRequest_ = requests_[ k ];
   eepromReadSm_->outstandingRequestIs( outstandingRequest_ );
   VTRACE( moduvarSmTrace(), 1, "{} doReadUpperPage vdmEepromReadSm: read page {}", name_,
           Xcvr::stringValue( Xcvr::CmisPage( currentPage_ ) ) );
   eepromReadSm_->doReadUpperPage( Xcvr::CmisBankAndPage::upper( 0, currentPage_ ) );
}

void OsfpCoherentVdmEepromReadSm::handleSmbusRequest() {
   CMIS_SM_TRACE( name_ );
   if ( done_ || !eepromReadSm_ ) return;
   auto const status = eepromReadSm_->smbusRequestHelperWithPageInfo(
      Xcvr::CmisBankAndPage::upper( 0, currentPage_ ) );
   if ( status != Hardware::UbokRequest::statusSuccess || done_ || eepromReadSm_->finished() ) return;
   handlePage( currentKind_ );
}

void OsfpCoherentVdmEepromReadSm::handlePage( Kind k ) {
   auto const & decoded = eepromReadSm_->localParsedEeprom();
   std::uint8_t const g = currentVdmGroupIndex_;
   switch ( k ) {
    case control: {
      VANTREL_ASSERT( cmisEepromParser_, "cmisEepromParser()" );
      cmisEepromParser_->parseUpperPage2F();
      // CMIS encodes the count minus one in two bits, so a decoded count
      // outside 1-4 is a parser that did not find the page: read the one
      // group the encoding cannot go below rather than trusting it.
      std::uint8_t groups = decoded->maxVdmPageGroup();
      if ( groups == 0 || groups > Xcvr::cmisMaxVdmGroups ) {
         VTRACE( moduvarSmTrace(), 0, "{} VDM group count {} out of range, reading one group",
                 name_, groups );
         groups = 1;
      }
      maxVdmGroupIndex_ = static_cast< std::uint8_t >( groups - 1 );
      currentVdmGroupIndex_ = 0;
      VTRACE( moduvarSmTrace(), 1, "{} handleVdmControlPage Max Vdm Group: {}", name_,
              maxVdmGroupIndex_ );
      doRead( config );
      return;
    }
    case config:
      VANTREL_ASSERT( cmisEepromParser_, "cmisEepromParser()" );
      cmisEepromParser_->parseVdmConfigPage( g );
      break;
    case thresholds:
      VANTREL_ASSERT( cmisEepromParser_, "cmisEepromParser()" );
      cmisEepromParser_->parseVdmThresholdsPage( g );
      break;
    case realTime:
      break;
    case alarms:
      doRead( masks );
      return;
    case masks:
      exit();
      return;
   }
   // The three per-group kinds walk their groups upwards before the next
   // kind starts.
   if ( g < maxVdmGroupIndex_ ) {
      ++currentVdmGroupIndex_;
      doRead( k );
      return;
   }
   currentVdmGroupIndex_ = 0;
   doRead( k == config ? realTime : k == realTime ? thresholds : alarms );
}

void OsfpCoherentVdmEepromReadSm::handleSmbusRetryTimer() {
   CMIS_SM_TRACE( name_ );
   for ( std::size_t i = 0; i < requests_.size(); ++i ) {
      if ( requests_[ i ] == outstandingRequest_ ) {
         doRead( static_cast< Kind >( i ) );
         return;
      }
   }
   VANTREL_ASSERT( false, "Unhandled non-NULL outstanding request in vdmEepromReadSm" );
}

void OsfpCoherentVdmEepromReadSm::exit() {
   CMIS_SM_TRACE( name_ );
   done_ = true;
   eepromReadSm_->vdmPagesReadComplete();
}

} // namespace Moduvar
