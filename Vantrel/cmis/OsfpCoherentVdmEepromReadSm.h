#pragma once
// Reads the VDM pages of a module that advertises them, for the EEPROM
// reader that owns it: page 2Fh (advertisement), then per group its
// descriptor (20h + g), sample (24h + g) and threshold (28h + g) pages, then
// the flag (2Ch) and mask (2Dh) pages. It lives inside one EEPROM read and
// borrows the parent's request completion, retry timer and failure handling;
// when the last page is in it calls the parent, which deletes it.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

class OsfpEepromReadSm;

class OsfpCoherentVdmEepromReadSm : public Vyr::PtrInterface {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   static constexpr std::uint8_t controlPage = 0x2F;
   static constexpr std::uint8_t configFirstPage = 0x20;
   static constexpr std::uint8_t realTimeFirstPage = 0x24;
   static constexpr std::uint8_t thresholdsFirstPage = 0x28;
   static constexpr std::uint8_t alarmsPage = 0x2C;
   static constexpr std::uint8_t masksPage = 0x2D;
   static constexpr std::uint8_t maxGroupIndex = 3;
   static constexpr std::size_t requestCount = 6;

   // requests: control, configuration, real-time, thresholds, alarms, masks.
   OsfpCoherentVdmEepromReadSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                OsfpEepromReadSm * eepromReadSm,
                                std::vector< Request > const & requests );
   ~OsfpCoherentVdmEepromReadSm() override;
   // Issues the first read.
   static Vyr::Ptr< OsfpCoherentVdmEepromReadSm > OsfpCoherentVdmEepromReadSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpEepromReadSm * eepromReadSm,
      std::vector< Request > const & requests );

   Pelin::String const & name() const { return name_; }
   OsfpEepromReadSm * eepromReadSm() const { return eepromReadSm_; }
   // The reader is going: nothing here follows it any more.
   void eepromReadSmDel() { eepromReadSm_ = nullptr; }
   Request const & outstandingRequest() const { return outstandingRequest_; }
   bool ownsRequest( Hardware::UbokRequest const * r ) const;
   std::uint8_t maxVdmGroupIndex() const { return maxVdmGroupIndex_; }
   std::uint8_t currentVdmGroupIndex() const { return currentVdmGroupIndex_; }
   // The page the outstanding request reads.
   std::uint8_t currentPage() const { return currentPage_; }

   void handleInitialized();
   // Completion of the outstanding request, handed on by the parent.
   void handleSmbusRequest();
   void handleSmbusRetryTimer();
   void exit();

 private:
   enum Kind : std::uint8_t { control, config, realTime, thresholds, alarms, masks };
   void doRead( Kind k );
   void handlePage( Kind k );
   std::uint8_t pageOf( Kind k ) const;

   Vyr::Ptr< OsfpCommonSmData > ocsd_;
   OsfpEepromReadSm * eepromReadSm_;
   std::vector< Request > requests_;
   Pelin::String name_;
   Vyr::Ptr< Xcvr::CmisEepromParser > cmisEepromParser_;
   std::uint8_t maxVdmGroupIndex_ = 0;
   std::uint8_t currentVdmGroupIndex_ = 0;
   std::uint8_t currentPage_ = 0;
   Kind currentKind_ = control;
   Request outstandingRequest_;
   bool done_ = false;
};

} // namespace Moduvar
