#pragma once
// Reads the coherent pages of a coherent module for the EEPROM reader that
// owns it: the data-path media-interface pages 30h-35h, the host-interface
// pages 38h, 3Ah, 3Bh and the advertising pages 41h-44h, all of bank 0, in
// that order. Nothing is decoded here; the pages land in the parent's raw
// store. Like the VDM reader it borrows the parent's request completion,
// retry timer and failure handling, and calls the parent when done.
#include "Vantrel/cmis/OsfpOperSm.h"

#include <set>

namespace Moduvar {

class OsfpEepromReadSm;

class OsfpCoherentZrEepromReadSm : public Vyr::PtrInterface {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::size_t requestCount = 3;

   // requests: media-interface, host-interface, advertising.
   OsfpCoherentZrEepromReadSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                               OsfpEepromReadSm * eepromReadSm,
                               std::vector< Request > const & requests );
   ~OsfpCoherentZrEepromReadSm() override;
   // Issues the first read.
   static Vyr::Ptr< OsfpCoherentZrEepromReadSm > OsfpCoherentZrEepromReadSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpEepromReadSm * eepromReadSm,
      std::vector< Request > const & requests );

   // The pages, in read order.
   static std::vector< Xcvr::CmisBankAndPage > const & pagesInOrder();

   Pelin::String const & name() const { return name_; }
   OsfpEepromReadSm * eepromReadSm() const { return eepromReadSm_; }
   // The reader is going: nothing here follows it any more.
   void eepromReadSmDel() { eepromReadSm_ = nullptr; }
   Request const & outstandingRequest() const { return outstandingRequest_; }
   bool ownsRequest( Hardware::UbokRequest const * r ) const;
   Xcvr::CmisBankAndPage currentPage() const { return currentPage_; }
   Vyr::BlockSet< Xcvr::CmisBankAndPage > const & dpMediaInterfacePages() const { return sets_[ 0 ]; }
   Vyr::BlockSet< Xcvr::CmisBankAndPage > const & dpHostInterfacePages() const { return sets_[ 1 ]; }
   Vyr::BlockSet< Xcvr::CmisBankAndPage > const & advertiseGenModuleCoherentPages() const {
      return sets_[ 2 ];
   }

   void handleInitialized();
   void handleSmbusRequest();
   void handleSmbusRetryTimer();
   void exit();

 private:
   void doRead( std::size_t set );

   Vyr::Ptr< OsfpCommonSmData > ocsd_;
   OsfpEepromReadSm * eepromReadSm_;
   std::vector< Request > requests_;
   Pelin::String name_;
   std::array< Vyr::BlockSet< Xcvr::CmisBankAndPage >, 3 > sets_;
   std::size_t currentSet_ = 0;
   Xcvr::CmisBankAndPage currentPage_ = Xcvr::CmisBankAndPage::invalid();
   Request outstandingRequest_;
   bool done_ = false;
};

} // namespace Moduvar
