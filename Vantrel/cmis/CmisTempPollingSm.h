#pragma once
// Keeps a CMIS module's temperature and supply voltage published while the
// slot is held in diagnostics and the normal monitoring does not run: at a
// fixed period it reads the vital monitors (lower memory 14-17), splices them
// into the cached lower memory, lets the parser decode them and copies the
// two values into the DOM information of every lane.
#include "Vantrel/cmis/CmisSmbusHelper.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisTempPollingSm : public Vyr::PtrInterface {
 public:
   // A period below this would re-arm at once for ever and abandon every
   // read before it completes (a slot without a parameter record, or a DOM
   // poll multiplier of 0): such periods are raised to it.
   static constexpr Vyr::Seconds minTempPollingPeriod = 1.0;
   static constexpr std::uint8_t vitalDomAreaSize = 4;

   static Vyr::Ptr< CmisTempPollingSm > CmisTempPollingSmIs(
      Pelin::String const & name, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest );
   CmisTempPollingSm( Pelin::String const & name, OsfpCtrlSm * ctrlSm,
                      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                      Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest );
   ~CmisTempPollingSm() override;

   Pelin::String const & name() const { return name_; }
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Hardware::UbokRequest > const & smbusRequest() const { return smbusRequest_; }
   Vyr::Ptr< Xcvr::CmisEepromParser > const & eepromParser() const { return eepromParser_; }
   Vyr::Ptr< Xcvr::CmisEepromParser > const & eepromParserIs(
      Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded );
   void eepromParserDel() { eepromParser_ = nullptr; }
   Vyr::Ptr< CmisSmbusHelper > const & smbusHelper() const { return smbusHelper_; }
   Vyr::Ptr< CmisSmbusHelper > const & smbusHelperIs( Pelin::String const & name,
                                                      OsfpCtrlSm * ctrlSm );
   void smbusHelperDel() { smbusHelper_ = nullptr; }

   // The DOM poll multiplier times the module poll interval of the slot's
   // parameter record (0 without one), before the minimum is applied.
   Vyr::Seconds tempPollingPeriodDefault() const;
   Vyr::Seconds tempPollingPeriod() const { return tempPollingPeriod_; }
   // Periods below minTempPollingPeriod (and NaN) become the minimum.
   void tempPollingPeriodIs( Vyr::Seconds p );
   std::uint8_t domAreaSize() const { return domAreaSize_; }
   bool initialized() const { return initialized_; }
   Vyr::Seconds timeMin() const;

   void start();
   void stop();
   void handleTimeout();
   void handleSmbusRequest();
   void updateDom();
   void handleInitialized();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   static constexpr Xcvr::CmisRegAddr vitalDomArea() {
      return Xcvr::CmisRegAddr::lower( 14, vitalDomAreaSize );
   }
   Pelin::String const name_;
   OsfpCtrlSm * const ctrlSm_;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Hardware::UbokRequest > smbusRequest_;
   Vyr::Ptr< Xcvr::CmisEepromParser > eepromParser_;
   Vyr::Seconds tempPollingPeriod_ = minTempPollingPeriod;
   std::unique_ptr< Vyr::ClockReactor< CmisTempPollingSm > > clock_;
   std::uint8_t domAreaSize_ = 0;
   Vyr::Ptr< CmisSmbusHelper > smbusHelper_;
   std::unique_ptr< VyrSmbusRequest< CmisTempPollingSm > > vyrSmbusRequest_;
   bool initialized_ = false;
};

} // namespace Moduvar
