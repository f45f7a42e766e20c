// The coherent page reader of a CMIS EEPROM read.
#include "Vantrel/cmis/OsfpCoherentZrEepromReadSm.h"

#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

namespace {

std::array< Pelin::Bytes, 3 > const pageSets = { {
   { 0x30, 0x31, 0x32, 0x33, 0x34, 0x35 },  // data-path media interface
   { 0x38, 0x3A, 0x3B },                    // data-path host interface (39h is not read)
   { 0x41, 0x42, 0x43, 0x44 },              // advertised coherent module capabilities
} };

char const * const setAssertions[] = { "dpMediaInterfacePagess()", "dpHostInterfacePagess()",
                                       "advertiseGenModuleCoherentPagess()" };

} // namespace

OsfpCoherentZrEepromReadSm::OsfpCoherentZrEepromReadSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                        OsfpEepromReadSm * eepromReadSm,
                                                        std::vector< Request > const & requests )
      : ocsd_( ocsd ), eepromReadSm_( eepromReadSm ), requests_( requests ),
        name_( ocsd ? ocsd->name() : Pelin::String() ) {
   VANTREL_ASSERT( requests_.size() == requestCount, "three ZR requests" );
}

OsfpCoherentZrEepromReadSm::~OsfpCoherentZrEepromReadSm() = default;

Vyr::Ptr< OsfpCoherentZrEepromReadSm > OsfpCoherentZrEepromReadSm::OsfpCoherentZrEepromReadSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpEepromReadSm * eepromReadSm,
   std::vector< Request > const & requests ) {
   auto sm = Vyr::make< OsfpCoherentZrEepromReadSm >( ocsd, eepromReadSm, requests );
   sm->hasNotificationActiveIs( true );
   sm->handleInitialized();
   return sm;
}

std::vector< Xcvr::CmisBankAndPage > const & OsfpCoherentZrEepromReadSm::pagesInOrder() {
   static std::vector< Xcvr::CmisBankAndPage > const all = [] {
      std::vector< Xcvr::CmisBankAndPage > v;
      for ( auto const & set : pageSets ) {
         for ( auto p : set ) v.push_back( Xcvr::CmisBankAndPage::upper( 0, p ) );
      }
      return v;
   }();
   return all;
}

bool OsfpCoherentZrEepromReadSm::ownsRequest( Hardware::UbokRequest const * r ) const {
   for ( auto const & q : requests_ ) {
      if ( q.ptr() == r ) return true;
   }
   return false;
}

void OsfpCoherentZrEepromReadSm::handleInitialized() {
   CMIS_SM_TRACE( name_ );
   for ( std::size_t i = 0; i < pageSets.size(); ++i ) {
      for ( auto p : pageSets[ i ] ) sets_[ i ].insert( Xcvr::CmisBankAndPage::upper( 0, p ) );
   }
   VANTREL_ASSERT( eepromReadSm_, "eepromReadSm()" );
   doRead( 0 );
}

void OsfpCoherentZrEepromReadSm::doRead( std::size_t set ) {
   CMIS_SM_TRACE( name_ );
   currentSet_ = set;
   outstandingRequest_ = requests_[ set ];
   VANTREL_ASSERT( !sets_[ set ].empty(), setAssertions[ set ] );
   currentPage_ = *sets_[ set ].begin();
   eepromReadSm_->outstandingRequestIs( outstandingRequest_ );
   VTRACE( moduvarSmTrace(), 1, "{} doReadUpperPage zrEepromReadSm: read page {}", name_,
           Xcvr::stringValue( Xcvr::CmisPage( currentPage_.page ) ) );
   eepromReadSm_->doReadUpperPage( currentPage_ );
}

void OsfpCoherentZrEepromReadSm::handleSmbusRequest() {
   CMIS_SM_TRACE( name_ );
   if ( done_ || !eepromReadSm_ ) return;
   auto const status = eepromReadSm_->smbusRequestHelperWithPageInfo( currentPage_ );
   if ( status != Hardware::UbokRequest::statusSuccess || done_ || eepromReadSm_->finished() ) return;
   // A page leaves its set only once it is in, so a failed one is read again.
   sets_[ currentSet_ ].erase( currentPage_ );
   if ( !sets_[ currentSet_ ].empty() ) {
      doRead( currentSet_ );
   } else if ( currentSet_ + 1 < sets_.size() ) {
      doRead( currentSet_ + 1 );
   } else {
      exit();
   }
}

void OsfpCoherentZrEepromReadSm::handleSmbusRetryTimer() {
   CMIS_SM_TRACE( name_ );
   for ( std::size_t i = 0; i < requests_.size(); ++i ) {
      if ( requests_[ i ] == outstandingRequest_ ) {
         doRead( i );
         return;
      }
   }
   VANTREL_ASSERT( false, "Unhandled non-NULL outstanding request in zrEepromReadSm" );
}

void OsfpCoherentZrEepromReadSm::exit() {
   CMIS_SM_TRACE( name_ );
   done_ = true;
   eepromReadSm_->zrPagesReadComplete();
}

} // namespace Moduvar
