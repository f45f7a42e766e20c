#pragma once
// Raw diagnostic access to a CMIS module. While this machine is the slot's
// active one the normal sequence (EEPROM read, configuration, monitoring) is
// held; operators and test tools drive it by reflection: raw and paged reads
// and writes on the module, the result byte in buf(), the write delay of the
// access request. In diagPlus mode a temperature poller keeps the module
// temperature and supply voltage published meanwhile.
#include "Vantrel/cmis/CmisTempPollingSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

// What a raw access method made of its arguments.
VYR_ENUM( DiagAccessResult, std::uint8_t, queued = 0, emptyData = 1, noController = 2 )

class OsfpDiagSm : public OsfpBaseSm {
 public:
   // The write delays an operator may ask for: a request is rounded down to
   // one of them (and never above the longest).
   static constexpr Vyr::Seconds writeDelayLong = 0.05;
   static constexpr Vyr::Seconds writeDelayMedium = 0.01;
   static constexpr Vyr::Seconds writeDelayShort = 0.001;

   OsfpDiagSm( OsfpSubSmArgs const & a );
   ~OsfpDiagSm() override;

   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   Vyr::Ptr< Hardware::UbokRequest > const & tempPollingSmbusRequest() const {
      return tempPollingSmbusRequest_;
   }
   bool tempPollingInitVal() const { return tempPollingInitVal_; }
   Vyr::Ptr< CmisHwAgnosticControllerStatus > status() const;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > configRt() const;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > rawEeprom() const;

   Vyr::Ptr< Hal::Buf > const & buf() const { return buf_; }
   // Makes a buffer of size bytes (its length too), or resizes the present one.
   Vyr::Ptr< Hal::Buf > const & bufIs( std::uint32_t size );
   void bufDel() { buf_ = nullptr; }
   Pelin::Bytes const & blockDataLocal() const { return blockDataLocal_; }

   Vyr::Ptr< CmisTempPollingSm > const & tempPollingSm() const { return tempPollingSm_; }
   Vyr::Ptr< CmisTempPollingSm > const & tempPollingSmIs(
      Pelin::String const & name, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest );
   void tempPollingSmDel();

   // Request control.
   void initRequest();
   void startRequest();

   // Raw access; each drives smbusRequest() through one cycle. Offsets are
   // CMIS byte addresses: 128-255 reach the selected upper page.
   DiagAccessResult doRawRead( std::uint8_t addr );
   DiagAccessResult doRawWrite( std::uint8_t addr, std::uint8_t data );
   // Selects bank and page first on paged memory only.
   DiagAccessResult doRead( std::uint8_t bank, std::uint8_t page, std::uint8_t addr );
   // Selects bank and page first, whatever the memory.
   DiagAccessResult doWrite( std::uint8_t bank, std::uint8_t page, std::uint8_t addr,
                             std::uint8_t data );
   // Empty data is refused (emptyData) and nothing is sent.
   DiagAccessResult doRawBlockWrite( std::uint8_t addr, std::uint8_t size,
                                     Pelin::Bytes const & data );
   DiagAccessResult doRawBlockMultibyteWrite( std::uint8_t addr, std::uint8_t size,
                                              Pelin::Bytes const & data,
                                              std::uint8_t accessSize );
   void setOverrideWriteDelay( Vyr::Seconds delay );
   static Vyr::Seconds overrideWriteDelayFor( Vyr::Seconds delay );

   void doMaybeStartTempPolling();
   void doMaybeStopTempPolling();

   void handleTimeout() override;
   void handleEvent() override;
   void enter() override;
   void exit() override;
   void hasNotificationActiveIs( bool on ) override;

 private:
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   Vyr::Ptr< Hardware::UbokRequest > tempPollingSmbusRequest_;
   bool tempPollingInitVal_;
   Vyr::Ptr< Hal::Buf > buf_;
   Pelin::Bytes blockDataLocal_;
   Vyr::Ptr< CmisTempPollingSm > tempPollingSm_;
   bool exited_ = false;
};

} // namespace Moduvar
