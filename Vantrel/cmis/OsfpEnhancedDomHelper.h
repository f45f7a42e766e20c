#pragma once
// The enhanced-DOM tables of a CMIS module: built once per EEPROM read from
// the module's VDM descriptors (CmisEnhancedDomInitHelper), and decoded after
// every monitoring poll from the freshly spliced raw EEPROM
// (CmisEnhancedDomParseHelper), together with the laser tuning flags of
// tunable modules and the media and FEC flags of coherent modules.
#include "Vantrel/cmis/CmisCoherentStatusHelper.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpOperSm.h"

#include "Quilo/Quilo.h"

#include <functional>
#include <vector>

namespace Moduvar {

// Shared by the two helpers: the slot record, the EEPROM manager and the
// views derived from them.
class CmisEnhancedDomHelperBase : public Vyr::PtrInterface {
 public:
   CmisEnhancedDomHelperBase( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                              Vyr::Ptr< CmisEepromManager > const & eepromManager );

   Vyr::Ptr< OsfpCommonSmData > const & ocsd() const { return ocsd_; }
   Vyr::Ptr< CmisEepromManager > const & eepromManager() const { return eepromManager_; }
   // The manager's parser when it is the CMIS one, else null.
   Vyr::Ptr< Xcvr::CmisEepromParser > eepromParser() const;
   // What that parser decodes into, else null.
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > parsedEeprom() const;
   Pelin::String name() const;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;

   void hasNotificationActiveIs( bool on ) override {
      if ( on != hasNotificationActive() ) Vyr::PtrInterface::hasNotificationActiveIs( on );
   }
   void vevDoZombieReactors( bool z ) { zombie_ = z; }

 private:
   Vyr::Ptr< OsfpCommonSmData > ocsd_;
   Vyr::Ptr< CmisEepromManager > eepromManager_;
   bool zombie_ = false;
};

// The value of an enhanced-DOM parameter as the raw EEPROM holds it now; NaN
// when the bytes are not there or do not fit the parameter.
double decodeEnhancedDomValue( Xcvr::CmisEepromParser const & parser,
                               Xcvr::CmisEnhancedDomConfig const & config );

class CmisEnhancedDomInitHelper : public CmisEnhancedDomHelperBase {
 public:
   // Parameter types whose information record carries the type flag.
   static bool isFlaggedType( Xcvr::EnhancedDomParamType t );

   // Builds the tables of the slot before it returns.
   static Vyr::Ptr< CmisEnhancedDomInitHelper > CmisEnhancedDomInitHelperIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd,
      Vyr::Ptr< CmisEepromManager > const & eepromManager );

   CmisEnhancedDomInitHelper( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                              Vyr::Ptr< CmisEepromManager > const & eepromManager );

   void enhancedDomInit();
   void enhancedDomParamInit( Xcvr::CmisVdmConfig const & vdmConfig );
   void enhancedDomThresholdsInit( Xcvr::CmisVdmConfig const & vdmConfig );
   void coherentPerfMonParamsInit( Xcvr::EnhancedDomParamType paramType, std::uint8_t lane );

 private:
   bool torlexModule() const;
   // What every parameter of one table build reads: the status, the decoded
   // memory and the vendor, looked up once for the build.
   struct Build {
      Vyr::Ptr< Xcvr::CmisStatus > st;
      Vyr::Ptr< Xcvr::CmisDecodedEepromContents > decoded;
      bool torlex = false;
      Vyr::Ptr< Xcvr::CmisEepromParser > parser;
   };
   void thresholdsInit( Build const & b, Xcvr::CmisVdmConfig const & vdmConfig );
   void paramInit( Build const & b, Xcvr::CmisVdmConfig const & vdmConfig );
   void coherentPerfMonParamsInit( Build const & b, Xcvr::EnhancedDomParamType paramType, std::uint8_t lane );
};

class CmisEnhancedDomParseHelper : public CmisEnhancedDomHelperBase {
 public:
   // Brings the FEC-degrade alarm status of an interface up to date from the
   // coherent media statistics just written. The module-features side
   // installs it; without one the update is skipped with a trace.
   using FecDegradeAlarmUpdater =
      std::function< void( Vyr::Ptr< OsfpCommonSmData > const &, Quilo::IntfId const & ) >;
   static FecDegradeAlarmUpdater & fecDegradeAlarmUpdater();

   static Vyr::Ptr< CmisEnhancedDomParseHelper > CmisEnhancedDomParseHelperIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd,
      Vyr::Ptr< CmisEepromManager > const & eepromManager );

   using CmisEnhancedDomHelperBase::CmisEnhancedDomHelperBase;

   // After each completed monitoring poll.
   void enhancedDomParse();
   void enhancedDomVdmParse();
   void frequencyTuningStatusParse();
   void coherentMediaStatsParse();

   // Parameter types whose values are decoded from the module.
   static bool isDecodedType( Xcvr::EnhancedDomParamType t );

 private:
   // The parts of a poll with the parser fetched once for it (null: none).
   void enhancedDomVdmParse( Xcvr::CmisStatus & st, Xcvr::CmisEepromParser const * parser );
   void frequencyTuningStatusParse( Xcvr::CmisStatus & st, Xcvr::CmisEepromParser & parser );
   void coherentMediaStatsParse( Xcvr::CmisStatus & st, Xcvr::CmisEepromParser & parser );
   // The FEC-degrade alarm status of the interface, by the helper made for
   // the inputs it has now (kept from the last poll when they are the same).
   void fecDegradeAlarmStatusUpdate( Vyr::Ptr< Xcvr::CmisStatus > const & st, Quilo::IntfId const & id );
   Vyr::Ptr< CmisCoherentStatusHelper > fecDegradeHelper_;

   // The walk when a watcher of the tables hears every record it writes.
   void heardVdmParse( Xcvr::CmisEnhancedDom & dom, Xcvr::CmisEepromParser const & parser );
   // The walk when nobody does: over the samples laid out from the tables.
   void quietVdmParse( Xcvr::CmisEnhancedDom & dom, Xcvr::CmisEepromParser const & parser );
   struct Layout;
   static void samplesLayOut( Layout & l, Xcvr::CmisEnhancedDom const & dom );

   static constexpr std::uint32_t noBytes = 0x10000, unheld = 0x20000;
   // One decoded parameter, in key order: where its sample is and the record
   // it goes to (the end of the records when it has none yet).
   struct Sample {
      Xcvr::CmisEnhancedDom::InfoIterator info;
      Xcvr::CmisEnhancedDomKey key;
      std::uint8_t paramType = 0, lane = 0;  // of its configuration
      std::uint8_t page = 0;                 // in samplePages_, or one of the two below
      std::uint8_t at = 0;                   // of its first byte in the page
      // The bytes its record was last written from (noBytes: none there),
      // unheld before the first write.
      std::uint32_t held = unheld;
   };
   static constexpr std::uint8_t noSample = 0xFF;         // its address gives no value
   static constexpr std::uint8_t frequencySample = 0xFE;  // the laser frequency register
   // A page the samples are read from: bank, page and an offset in its half.
   struct SamplePage {
      std::uint16_t bank, page;
      std::uint8_t offset;
   };
   // The samples of one entity of tables, with what their records were last
   // written from. It holds while the tables are that entity with the stamp
   // they had when it was made (a stamp is never given twice), so it is
   // the tables' own: every helper that walks them shares it, a helper made
   // after another for the same slot included.
   struct Layout {
      Xcvr::CmisEnhancedDom const * of = nullptr;
      std::uint64_t stamp = 0;
      std::vector< Sample > samples;
      std::vector< SamplePage > pages;
   };
   // The layout kept for the tables at that address (made empty when none
   // is), looked up at every walk so that all the helpers of some tables
   // walk them with the one layout.
   static Layout & layoutAt( Xcvr::CmisEnhancedDom const & dom );
   // The bytes of samplePages_ as found for a walk (none: size 0).
   struct KeptPage {
      std::uint8_t const * bytes = nullptr;
      std::size_t size = 0;
   };
   std::vector< KeptPage > keptPages_;
};

} // namespace Moduvar
