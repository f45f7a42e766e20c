#pragma once
// Answers an EEPROM dump request of the command line: re-reads, page by page,
// every area of the module's memory that the module supports, stores each in
// the slot's raw EEPROM contents, and stamps the slot status's
// idEepromDumpTimestamp when the dump ends, complete or at its first failed
// read (only a complete one moves the contents' lastValidData). Pages without
// banks are read without a bank select. The controller's events stay masked
// meanwhile, so other operations wait for the dump to end.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <map>

namespace Moduvar {

// The order in which a dump reads its areas: lower memory first, then by
// page, bank, offset and length.
struct CmisDumpAreaOrder {
   bool operator()( Xcvr::CmisRegAddr const & a, Xcvr::CmisRegAddr const & b ) const;
};

class OsfpIdpromDumpSm : public OsfpBaseSm {
 public:
   static constexpr std::uint32_t pageBufSize = 128;

   explicit OsfpIdpromDumpSm( OsfpSubSmArgs const & a );
   ~OsfpIdpromDumpSm() override;

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEeprom() const;
   std::map< Xcvr::CmisRegAddr, bool, CmisDumpAreaOrder > const & pagesToDump() const {
      return pagesToDump_;
   }
   void pagesToDumpIs( Xcvr::CmisRegAddr const & area, bool flag ) { pagesToDump_[ area ] = flag; }
   void pagesToDumpDel( Xcvr::CmisRegAddr const & area ) { pagesToDump_.erase( area ); }
   void pagesToDumpDelAll() { pagesToDump_.clear(); }
   Xcvr::CmisRegAddr const & currentArea() const { return currentArea_; }
   Xcvr::CmisBankAndPage currentPage() const { return currentArea_.bankAndPage(); }
   Vyr::Ptr< Hal::Buf > const & eepromPageBuf() const { return eepromPageBuf_; }
   Vyr::Ptr< Hal::Buf > const & eepromPageBufIs( std::uint32_t size );
   void eepromPageBufDel() { eepromPageBuf_ = nullptr; }
   Vyr::Ptr< Hardware::UbokRequest > const & eepromPageRequest() const {
      return eepromPageRequest_;
   }

   // The areas this module supports, as enter() lists them.
   void buildPageList();
   void doReadNextPage();
   void handleRead();
   bool handleInitialized();

   void handleEvent() override;
   void enter() override;
   void exit() override;
   void hasNotificationActiveIs( bool on ) override;

 private:
   void storeArea( Xcvr::CmisRegAddr const & area, Pelin::Bytes const & bytes );

   std::map< Xcvr::CmisRegAddr, bool, CmisDumpAreaOrder > pagesToDump_;
   Xcvr::CmisRegAddr currentArea_{ Xcvr::CmisBankAndPage::invalid(), 0, 0 };
   Vyr::Ptr< Hal::Buf > eepromPageBuf_;
   Vyr::Ptr< Hardware::UbokRequest > eepromPageRequest_;
   std::unique_ptr< VyrSmbusRequest< OsfpIdpromDumpSm > > vyrEepromPageRequest_;
   bool exited_ = false;
};

} // namespace Moduvar
