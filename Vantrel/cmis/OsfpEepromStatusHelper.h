#pragma once
// What the EEPROM reader of a CMIS slot publishes once it has read and
// decoded a module: media type and channel counts, the lane mapping and the
// per-lane configuration reactors, the transceiver status proper, the
// per-slot feature entities (CDB, firmware, test patterns, error entries,
// performance monitoring) and, for coherent modules, the coherent status.
//
// OsfpEepromStatusHelper is a short-lived view over what the reader holds
// (the slot record, the controller, its decoded EEPROM and EEPROM manager):
// the reader makes one where it needs a step, calls it and drops it, e.g.
//    OsfpEepromStatusHelper::of( *this ).populateXcvrStatus();
// It keeps no state of its own, so two helpers over the same reader agree.
//
// Module data never stops the agent here: a lane count or an application
// the published lane numbers cannot hold is unsupported data and publishes
// nothing for it (with a trace). The assertions guard the slot's set-up only.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisEepromManager;
class OsfpEepromReadSm;

// CDB EPL page count of the 4-bit code of page 01h byte 163 (bits 3-0):
// 1-7 give 1, 2, 3, 4, 8, 12, 16 pages; 0 and 8-15 none.
std::uint8_t decodeCdbMaxEplPages( std::uint8_t code );

class OsfpEepromStatusHelper {
 public:
   // name: the reader's name (traces); decoded: the decoded EEPROM of this
   // read; eepromManager may be null (no VDM tables and no page 42h then).
   OsfpEepromStatusHelper( Pelin::String const & name,
                           Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                           Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded,
                           Vyr::Ptr< CmisEepromManager > const & eepromManager );
   // Over a reader: its name, record, controller, localParsedEeprom() and
   // eepromManager().
   static OsfpEepromStatusHelper of( OsfpEepromReadSm const & readSm );

   Pelin::String const & name() const { return name_; }
   Vyr::Ptr< OsfpCommonSmData > const & ocsd() const { return ocsd_; }
   OsfpCtrlSm * ctrlSm() const { return ctrlSm_; }
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & decoded() const;
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig() const;
   // The interface on lane 0 of the slot; empty without one.
   std::string firstIntfName() const;

   // ---------------------------------------------------------------- media type
   Xcvr::MediaType detectMediaType() const;
   void updateXcvrStatusMediaType();
   void setupCapabilities();
   // Whether the slot's status kind takes modules of that media type.
   static bool isSupportedMediaType( Xcvr::CmisStatus const & status, Xcvr::MediaType t );
   // The command-line override as a media type: its name or its number; 0
   // when empty or not a media type.
   static Xcvr::MediaType overrideMediaTypeValue( std::string const & override );

   // ---------------------------------------------------------------- lanes
   void setupLaneAndChannelMapping();
   void setupLaneConfigSms();

   // ---------------------------------------------------------------- status
   void populateXcvrStatus();

   // ---------------------------------------------------------------- features
   void populateCmisCdbCapabilities();
   void doClearCmisCdbCapabilities();
   void populateCmisFirmwareStatus();
   void doClearCmisFirmwareStatus();
   void populateTestPatternCapabilities();
   static void populatePatternTypeCapabilities( Xcvr::TestPatternSideCapabilities & side,
                                                std::uint16_t patterns );
   void doClearTestPatternAttributes();
   void populateCmisErrorStatus();
   void populateCmisErrorStatusSupported();
   void doClearCmisErrorStatus();
   void populatePerformanceMonitoringStatus();
   // The eleven error entries, in their order (the faulty state last).
   static std::vector< std::string > const & cmisErrorInfoNames();
   // The same names in ascending order.
   static std::vector< std::string > const & cmisErrorInfoNamesSorted();

   // ---------------------------------------------------------------- coherent
   void populateCoherentDetectStatus();
   void populateCoherentFecDegradeStatus();
   void initializePhyCoherentStatus();
   void doClearCmisCoherentStatus();
   void doMaybeClearPhyCoherentStatus();

 private:
   std::uint32_t statusKindLanes() const;
   // The steps of populateXcvrStatus, in their order.
   void populateIdentityAndChecksums( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                      Xcvr::CmisDecodedEepromContents const & d );
   void populateMonitorCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                     Xcvr::CmisDecodedEepromContents const & d );
   void populateThresholds( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                            Xcvr::CmisDecodedEepromContents const & d );
   void populateTuningCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                    Xcvr::CmisDecodedEepromContents const & d );
   void populateFrequencyTuningCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                             Xcvr::CmisDecodedEepromContents const & d );
   void populateVdmCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                 Xcvr::CmisDecodedEepromContents const & d );
   void populateFrequencyTuningStats( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                      std::uint32_t channels );
   void populateOutputPowerCapabilities( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                         Xcvr::CmisDecodedEepromContents const & d,
                                         std::uint32_t channels );
   void populateRxAutoSquelch( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                               Xcvr::CmisDecodedEepromContents const & d );
   void populateOutputSignalState( Vyr::Ptr< Xcvr::CmisStatus > const & st,
                                   std::uint32_t channels );
   Pelin::String name_;
   Vyr::Ptr< OsfpCommonSmData > ocsd_;
   OsfpCtrlSm * ctrlSm_;
   // Made empty on first use when the reader has none: most helpers clear
   // and never look at it.
   mutable Vyr::Ptr< Xcvr::CmisDecodedEepromContents > decoded_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
};

} // namespace Moduvar
