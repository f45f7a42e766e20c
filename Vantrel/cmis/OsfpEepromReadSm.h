#pragma once
// The EEPROM reader of a CMIS slot: reads the module's memory map as a chain
// of SMBus requests (identifier, lower page 00h, the software low-power
// request, upper page 00h, the upper pages the parser asks for, then the VDM
// and coherent pages through two children), validates what it read (power,
// checksums, or, for a module kept across a restart, the warm checks) and
// queues the slot's next operation.
//
// A cold read writes straight into the status's raw and decoded EEPROM, so
// the status shows each page as it arrives; a warm read (the status records
// a present module the controller did not reset) reads into private copies,
// publishes nothing before it has compared them with what is kept, and
// decides from them, not from the kept status, whether coherent pages are
// read.
//
// One request is in flight at a time. The phase says where the read stands;
// a completion reaches handleSmbusRequest(), which hands it to the step of
// the phase, or to the child that reads the phase's pages. Failures go
// through the controller's retry policy: the phase stays, and handleTimeout()
// issues the outstanding request's step again.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisEepromManager;
class OsfpCoherentVdmEepromReadSm;
class OsfpCoherentZrEepromReadSm;

// Where an EEPROM read stands, in the order the read goes:
//  created           made, not entered yet
//  identifierRead    the identifier byte is being read
//  lowerPage00hRead  lower page 00h is being read
//  lowPowerWrite     the software low-power request is being written
//  lowPowerWait      the module settles after the low-power request
//  upperPage00hRead  upper page 00h is being read
//  requiredPages     the pages the parser requires (where diagnostic and
//                    tunable-transmitter pages are advertised)
//  advertisedPages   the advertised pages the required ones asked for
//  vdmPages          the VDM child reads its pages
//  zrPages           the coherent child reads its pages
//  postRead          the read is in; validation and publication
//  abandoned         the module went away; the read is being cleaned up
//  done              control is handed back to the controller
// A transfer booked for retry leaves the phase as it is.
VYR_ENUM( OsfpEepromReadPhase, std::uint8_t, created, identifierRead, lowerPage00hRead,
          lowPowerWrite, lowPowerWait, upperPage00hRead, requiredPages, advertisedPages,
          vdmPages, zrPages, postRead, abandoned, done )

class OsfpEepromReadSm : public OsfpBaseSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using Phase = OsfpEepromReadPhase;
   static constexpr std::uint8_t upperPageOffset = 0x80;
   static constexpr std::uint8_t upperPageLength = 0x80;
   static constexpr std::uint8_t lowerPageLength = 0x80;
   // CMIS module global controls, byte 26 bit 4.
   static constexpr std::uint8_t lowPwrRequestSw = 0x10;

   OsfpEepromReadSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                     Request const & identifierRequest, Request const & lowerPage00hRequest,
                     Request const & softLowPowerRequest, Request const & upperPage00hRequest,
                     Request const & moduleSpecificUpperPageRequest );
   ~OsfpEepromReadSm() override;
   static Vyr::Ptr< OsfpEepromReadSm > OsfpEepromReadSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & identifierRequest, Request const & lowerPage00hRequest,
      Request const & softLowPowerRequest, Request const & upperPage00hRequest,
      Request const & moduleSpecificUpperPageRequest );

   // ---------------------------------------------------------------- views
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   // May be missing: every reader treats a missing record as defaults.
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;
   bool modulePowerIgnore() const;
   bool relluReloadUnderway() const;
   Phase phase() const { return phase_; }
   // No further step of this read runs (abandoned or done).
   bool finished() const { return phase_ == Phase::abandoned || phase_ == Phase::done; }
   // Decided at entry (the status records a present module the controller
   // did not reset): a warm read fills private stores, which the warm check
   // compares with the kept status, instead of the status's own.
   bool warmRead() const;

   Request const & identifierRequest() const { return identifierRequest_; }
   Request const & lowerPage00hRequest() const { return lowerPage00hRequest_; }
   Request const & softLowPowerRequest() const { return softLowPowerRequest_; }
   Request const & upperPage00hRequest() const { return upperPage00hRequest_; }
   Request const & moduleSpecificUpperPageRequest() const {
      return moduleSpecificUpperPageRequest_;
   }
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisBaseEepromParser > eepromParser() const;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > const & localRawEeprom() const {
      return localRawEeprom_;
   }
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & localParsedEeprom() const {
      return localParsedEeprom_;
   }
   std::uint8_t globalControlLocal() const { return globalControlLocal_; }
   Xcvr::CmisBankAndPage currentPage() const { return currentPage_; }
   Vyr::Ptr< OsfpCoherentVdmEepromReadSm > const & vdmEepromReadSm() const {
      return vdmEepromReadSm_;
   }
   Vyr::Ptr< OsfpCoherentZrEepromReadSm > const & zrEepromReadSm() const {
      return zrEepromReadSm_;
   }
   bool lowPowerWaitArmed() const;

   // ---------------------------------------------------------------- machine
   void enter() override;
   void exit() override;
   void handleTimeout() override;
   void handleEvent() override;
   void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & page ) override;
   void handleSmbusRequest() override;
   void hasNotificationActiveIs( bool on ) override;

   // ---------------------------------------------------------------- read steps
   void doReadIdentifier();
   void doReadLowerPage00h();
   void writeSoftLowPower();
   void doReadUpperPage00h();
   void doReadNextModuleSpecificUpperPage();
   // 128 bytes of an upper page with the outstanding request; the children
   // read through this too.
   void doReadUpperPage( Xcvr::CmisBankAndPage const & bp );
   void handleIdentifier();
   void handleLowerPage00h();
   void handleSoftLowPower();
   void handleUpperPage00h();
   void handleModuleSpecificUpperPage();
   void handleLowPowerTimeout();
   void doMaybeReadVdmPages();
   void doMaybeReadZrPages();
   void vdmPagesReadComplete();
   void zrPagesReadComplete();

   // ---------------------------------------------------------------- after the read
   void performPostReadOperations();
   bool requiresConfig() const;
   void queueNextOperSm();
   bool skipConfiguration() const;
   void createWriteShadow();
   void populateWriteShadowControls();
   std::optional< std::string > unsupportedForConfiguration() const;
   void doClearCtrlSm();

   // ---------------------------------------------------------------- warm start
   void validateXcvrStatus();
   bool warmCheckXcvrStatus() const;
   bool warmCheckVendorInfo() const;
   bool warmCheckMediaType() const;
   bool warmCheckTxDisable() const;
   bool warmCheckPowerIgnore();
   bool warmCheckModuleState() const;
   void doUpdateXcvrStatusPresence( bool present );
   void populateXcvrStatusPostReload();
   // A read that found another module than the one published (by the warm
   // checks, or a module that is not CMIS where the status shows a CMIS one
   // present, whatever the cage held in between): everything published of
   // that one goes (clearKeptModule), the module is shown absent and brought
   // up as an insertion (dropKeptModule).
   bool showsCmisModule() const;
   void clearKeptModule();
   void dropKeptModule();

   // ---------------------------------------------------------------- validation
   bool validateChecksums();
   void doUpdateFaultyChecksumOrPower( bool checksumOk, bool powerOk );
   bool validatePowerRequirement();
   bool check800gCopperUnknown() const;
   bool check800gOpticalUnknown() const;

   // ---------------------------------------------------------------- status population
   // Media type, capabilities, lane mapping, published status, features and
   // their clearing: the status population's steps (OsfpEepromStatusHelper),
   // called at the points of the read that need them.
   void updateXcvrStatusMediaType();
   std::uint8_t detectMediaType() const;
   void setupCapabilities();
   void setupLaneAndChannelMapping();
   void setupLaneConfigSms();
   // The four set-up steps above, in that order: a cold read runs them
   // before it publishes, a warm read once the module is taken over.
   void setUpModule();
   void populateXcvrStatus();
   void populateCmisCdbCapabilities();
   void populateCmisFirmwareStatus();
   void initializePhyCoherentStatus();
   void doMaybeClearPhyCoherentStatus();
   void doClearCmisCoherentStatus();
   void doClearTestPatternAttributes();
   void doClearCmisErrorStatus();
   void doClearCmisCdbCapabilities();
   void doClearCmisFirmwareStatus();
   void populateCmisErrorStatus();
   void populateCmisErrorStatusSupported();

 private:
   void doStart( Request const & req );
   void phaseIs( Phase p );
   bool coherentModule() const;
   // One bit per host lane whose lane configuration disables the
   // transmitter, and that map in media lanes.
   std::uint8_t hostLaneDisableMap() const;
   std::uint8_t hostToMediaLanes( std::uint8_t host ) const;
   void doLogErrdisablePowerClassUnsupported( double budget, double need,
                                              Xcvr::VendorInfo const & v );
   void eepromManagerIs( Pelin::String const & name, Xcvr::XcvrType type,
                         Vyr::Ptr< Xcvr::CmisRawEepromContents > const & raw,
                         Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded );

   Request identifierRequest_;
   Request lowerPage00hRequest_;
   Request softLowPowerRequest_;
   Request upperPage00hRequest_;
   Request moduleSpecificUpperPageRequest_;
   std::unique_ptr< Vyr::ClockReactor< OsfpEepromReadSm > > lpTimer_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   Vyr::Ptr< Xcvr::CmisRawEepromContents > localRawEeprom_;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > localParsedEeprom_;
   std::uint8_t globalControlLocal_ = 0;
   Xcvr::CmisBankAndPage currentPage_{ 0xFFFF, 0xFFFF };
   Vyr::Ptr< OsfpCoherentVdmEepromReadSm > vdmEepromReadSm_;
   Vyr::Ptr< OsfpCoherentZrEepromReadSm > zrEepromReadSm_;
   Phase phase_ = Phase::created;
};

} // namespace Moduvar
