#pragma once
// The decoder of a slot's module memory and, for the EEPROM reader, the queue
// of upper pages still to be read. The parser is chosen by the slot's
// transceiver type: CMIS for OSFP, QSFP-DD, QSFP with CMIS and DSFP slots,
// SFP-DD for SFP-DD slots. Every machine that decodes module memory makes its
// own manager; only the EEPROM reader uses the queue and the buffer.
#include "Vantrel/cmis/OsfpOperSm.h"

#include <map>

namespace Moduvar {

class CmisEepromManager : public Vyr::PtrInterface {
 public:
   static constexpr std::uint32_t defaultBufSize = 128;  // one upper page

   // An unsupported transceiver type is a broken invariant.
   CmisEepromManager( Pelin::String const & name, Xcvr::XcvrType xcvrType,
                      Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
                      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents );
   static Vyr::Ptr< CmisEepromManager > CmisEepromManagerIs(
      Pelin::String const & name, Xcvr::XcvrType xcvrType,
      Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents );

   Pelin::String const & name() const { return name_; }
   Xcvr::XcvrType xcvrType() const { return xcvrType_; }
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom() const { return rawEeprom_; }
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents() const {
      return eepromContents_;
   }
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > const & eepromParser() const { return eepromParser_; }

   // (Re)creates the parser over the two contents objects.
   void createEepromParser( Vyr::Ptr< Xcvr::CmisRawEepromContents const > const & raw,
                            Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded );

   Vyr::Ptr< Hal::Buf > const & eepromBuf() const { return eepromBuf_; }
   // Sizes the held buffer, or makes one of that size.
   Vyr::Ptr< Hal::Buf > const & eepromBufIs( std::uint32_t size );
   Vyr::Ptr< Hal::Buf > eepromBufDel();
   // The buffer's length (not its size) becomes the area's size.
   void resizeEepromBuf( Xcvr::CmisRegAddr const & area );

   // The page queue. Indices only grow; front, back and deq of an empty queue
   // answer CmisBankAndPage::invalid().
   std::map< std::uint32_t, Xcvr::CmisBankAndPage > const & modUpperPageMap() const {
      return modUpperPage_;
   }
   std::uint32_t modUpperPageEnq( Xcvr::CmisBankAndPage bp );  // returns the index
   void modUpperPageIs( std::uint32_t index, Xcvr::CmisBankAndPage bp );
   Xcvr::CmisBankAndPage modUpperPageFront() const;
   Xcvr::CmisBankAndPage modUpperPageBack() const;
   Xcvr::CmisBankAndPage modUpperPageDeq();
   void modUpperPageDel( std::uint32_t index ) { modUpperPage_.erase( index ); }
   void modUpperPageDelAll() { modUpperPage_.clear(); }
   bool modUpperPageEmpty() const { return modUpperPage_.empty(); }
   std::size_t modUpperPageCount() const { return modUpperPage_.size(); }

   // Append the parser's page lists, in its order, duplicates included.
   void enqueuePages( std::vector< Xcvr::CmisBankAndPage > const & pages );
   void enqueueRequiredUpperPages();
   void enqueueDiagPages();
   void enqueueTunableTxPages();

   void handleInitialized();

 private:
   Pelin::String const name_;
   Xcvr::XcvrType const xcvrType_;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEeprom_;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > eepromContents_;
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser_;
   Vyr::Ptr< Hal::Buf > eepromBuf_;
   std::map< std::uint32_t, Xcvr::CmisBankAndPage > modUpperPage_;
   std::uint32_t modUpperPageNext_ = 0;
};

Vyr::Ptr< CmisEepromManager > cmisEepromManagerFactory(
   Pelin::String const & name, Xcvr::XcvrType xcvrType,
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & rawEeprom,
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & eepromContents );

} // namespace Moduvar
