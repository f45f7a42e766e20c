#pragma once
// The command-line sanitizer of a CMIS slot: it turns the operator's raw
// settings (the slot's XcvrConfigCli, the global Xgc, the PHY, line-system
// and CDB command lines) into the slot's CmisCliConfig, each checked against
// what the module in the cage advertises and against the slot's state. The
// slot reactor turns every change of CmisCliConfig into CMIS operations.
//
// One CmisCliConfigSanitizer per slot, owned by the slot's controller. It
// watches its inputs with nested reactors and routes each change to the
// handler that owns the setting; every handler recomputes its setting from
// the current inputs and writes the whole value. Nothing is refused to a
// caller: a setting that cannot apply is traced and left at its value for an
// absent configuration. The per-topic children (programmable output power
// here; frequency, coherent FEC, performance monitoring and firmware
// requests in their own files) live while their setting applies.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/core/AgentReactor.h"
#include "Hardware/Phy.h"
#include "LineSystem/LineSystem.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Tuning.h"

#include <functional>
#include <map>
#include <memory>

namespace Moduvar {

class CmisCliFrequencyConfigSanitizer;
class CmisCoherentConfigSanitizer;
class CmisCliPerfMonConfigReactorSm;
class CmisCliFirmwareManagementSanitizerSm;
class CmisCliConfigSanitizer;

namespace CmisLoopback {
// How one side (host or media) of a loopback request fares against the
// module: its capability bits and lane count, whether it passed, whether
// any entry fell within the side's lanes, how many entries there ask for a
// loopback and the mode seen last.
struct SideValidation {
   bool inputSupported = false;
   bool outputSupported = false;
   bool perLaneSupported = false;
   std::uint32_t sideLanes = 0;
   bool accepted = true;
   bool noLaneSeen = true;
   std::uint32_t configuredLanes = 0;
   Xcvr::CmisLoopback::Mode lastMode = Xcvr::CmisLoopback::Mode::none;
};
struct CliConfigValidation {
   bool simultaneousHostMediaSupported = false;
   SideValidation host;
   SideValidation media;
};
// Checks both sides of a loopback request against the module's loopback
// capabilities (page 13h byte 128) and its host and media lane counts.
CliConfigValidation validateCliConfig( Xcvr::CmisStatus const & status, Xcvr::CmisLoopback::CliConfig const & cfg );
// Hands every entry of one side below lanes (mode 0 included) to insert,
// in the collection's order; false without doing anything unless take.
template< class Map, class Insert >
bool propagateConfig( bool take, std::uint32_t lanes, Map const & side, Insert insert ) {
   if ( !take ) return false;
   for ( auto const & [ key, mode ] : side ) {
      if ( key < lanes ) insert( key, mode );
   }
   return true;
}
} // namespace CmisLoopback

// A nested reactor of a sanitizer: hands every change of its object to one
// routing function of its owner, or the changes of the attributes that
// function tests when they are listed. Nothing reaches the owner once it is
// marked for deletion.
template< class Owner, class W >
class SanitizerReactor : public Vantrel::AgentReactor< Owner, W > {
 public:
   using Route = void ( Owner::* )( std::string_view, std::string const & );
   SanitizerReactor( Vyr::Ptr< W const > const & w, Owner * o, Route r,
                     std::initializer_list< std::string_view > interest = {} )
         : Vantrel::AgentReactor< Owner, W >( w, o ), route_( r ) {
      this->attributesOfInterestIs( interest );
   }

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      auto * o = this->owner();
      if ( o->deleting() ) return;
      ( o->*route_ )( attr, key );
   }

 private:
   Route route_;
};

// Sanitizes one interface's transmitter output power request and publishes
// it (clamped to the module's range, in the module's power code) as
// targetPower of the slot's cmisPrgOutputPowerCliConfig.
class CmisCliPrgOutputPowerConfigSanitizer : public Vyr::PtrInterface {
 public:
   CmisCliPrgOutputPowerConfigSanitizer( Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                         Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
                                         Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   ~CmisCliPrgOutputPowerConfigSanitizer() override;
   static Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > CmisCliPrgOutputPowerConfigSanitizerIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const { return std::tie( xcvrStatus_, txPowerConfig_, cmisConfigCli_ ); }
   Pelin::String name() const { return xcvrStatus_ ? xcvrStatus_->name() : Pelin::String(); }
   bool deleting() const { return deleting_; }
   void handleTxPowerChange();
   void handleInitialized() { handleTxPowerChange(); }
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   void onTxPowerConfig( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::PowerConfig const > txPowerConfig_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   std::unique_ptr< SanitizerReactor< CmisCliPrgOutputPowerConfigSanitizer, Xcvr::PowerConfig > > vyrTxPowerConfig_;
   bool deleting_ = false;
};

class CmisCliConfigSanitizer : public Vyr::PtrInterface {
 public:
   CmisCliConfigSanitizer( Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                           Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                           Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                           Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > const & phyCliConfigDir,
                           Vyr::Ptr< Xcvr::CmisTuningSetConfig const > const & cmisAutoTuningConfig,
                           Vyr::Ptr< CmisCliConfig > const & cmisConfigCli,
                           Vyr::Ptr< LineSystem::LineSystemCliConfig > const & localLineSystemCliConfig,
                           Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
                           Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir,
                           Vyr::Ptr< Xcvr::TestPatternStatusDir const > const & testPatternStatusDir,
                           Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & cmisCoherentStatusDir,
                           Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus );
   ~CmisCliConfigSanitizer() override;
   // Constructs one with notification on.
   static Vyr::Ptr< CmisCliConfigSanitizer > CmisCliConfigSanitizerIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
      Vyr::Ptr< Xcvr::Xgc const > const & xgc,
      Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > const & phyCliConfigDir,
      Vyr::Ptr< Xcvr::CmisTuningSetConfig const > const & cmisAutoTuningConfig,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli,
      Vyr::Ptr< LineSystem::LineSystemCliConfig > const & localLineSystemCliConfig,
      Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
      Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir,
      Vyr::Ptr< Xcvr::TestPatternStatusDir const > const & testPatternStatusDir,
      Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & cmisCoherentStatusDir,
      Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus );
   // The inputs that are fixed for the sanitizer's life, in the
   // constructor's order (the auto-tuning set aside: it is re-bound).
   auto fixedInputs() const {
      return std::tie( xcvrStatus_, xcvrConfig_, xgc_, phyCliConfigDir_, cmisConfigCli_,
                       localLineSystemCliConfig_, cmisCdbCapabilitiesDir_, cmisFwStatusDir_,
                       testPatternStatusDir_, cmisCoherentStatusDir_, intfStatus_ );
   }

   // The status's name (the slot's), empty without a status.
   Pelin::String name() const { return xcvrStatus_ ? xcvrStatus_->name() : Pelin::String(); }
   bool started() const { return started_; }
   bool deleting() const { return deleting_; }
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Xcvr::Xgc const > const & xgc() const { return xgc_; }
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli() const { return cmisConfigCli_; }
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCli() const;
   Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > xcvrCmisCdbCli() const;
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > rawLineSystemCliConfig() const;
   Vyr::Ptr< Xcvr::CmisTuningSetConfig const > cmisAutoTuningConfig() const;
   Vyr::Ptr< LineSystem::LineSystemCliConfig > const & localLineSystemCliConfig() const {
      return localLineSystemCliConfig_;
   }
   // The slot's primary interface: the interface named for lane 0 (empty
   // when none is). Read at once: it stays only while the name does.
   Pelin::String const & primaryIntf() const;

   // Evaluates every setting once; from then on the inputs' changes do.
   void start();

   // Re-binding of the mutable inputs.
   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli );
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCliDel();
   void rawLineSystemCliConfigIs( Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & ls );
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > rawLineSystemCliConfigDel();
   void cmisAutoTuningConfigIs( Vyr::Ptr< Xcvr::CmisTuningSetConfig const > const & t );
   Vyr::Ptr< Xcvr::CmisTuningSetConfig const > cmisAutoTuningConfigDel();
   void xcvrCmisCdbCliIs( Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > const & cdb );
   Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > xcvrCmisCdbCliDel();

   void handleXcvrConfigCli();
   // Slot-level settings.
   void handleMediaTypeOverrideCli();
   void handleForceModuleRemovedChanged();
   void handleIdEepromDumpRequest();
   void handleModulePowerIgnoreCli();
   void handleTransmitOutputDisable();
   void handleTransmitOutputDisable( Quilo::IntfId const & intf );
   // Signal tuning.
   static std::uint8_t tuningValToApply( bool overrideTuning, bool implemented, bool autoTuning,
                                         bool cliValueInRange, bool autoValueInRange, bool fdlValueInRange,
                                         std::uint8_t closerFdlValue, Xcvr::TuningValue cliValue,
                                         std::uint8_t autoValue, Xcvr::TuningValue fdlValue,
                                         std::uint8_t defaultValue );
   // The supported amplitude code nearest to f: f+1, f-1, f+2, ... within
   // 0 to 3; f itself when none is supported. supported( code ) answers for
   // one code.
   template< class Supported >
   static std::uint8_t closerAmplitudeCode( std::uint8_t f, Supported const & supported ) {
      for ( int d = 1; d <= 3; ++d ) {
         for ( int c : { f + d, f - d } ) {
            if ( c < 0 || c > 3 ) continue;
            if ( supported( static_cast< std::uint8_t >( c ) ) ) return static_cast< std::uint8_t >( c );
         }
      }
      return f;
   }
   void processSlotTuningParams( Xcvr::LaneId lane );
   void handleSlotTuningParams( Xcvr::LaneId lane );
   void handleSlotTuningParams();
   // Application override.
   void handleApplicationOverride();
   void handleApplicationOverride( Xcvr::LaneId lane );
   // Line system and receiver auto-squelch.
   void handleLineSystemCliConfig();
   void handleLineSystemControlPath();
   void handleRxAutoSquelchConfig();
   // DOM threshold override.
   void handleDomThresholdOverrideEnabled();
   // Test patterns: the sides the module's capabilities accept for the
   // primary interface's link mode.
   void handleTestPatternCliConfig();
   void processTestPatternConfig();
   void handleTestPatternCapabilities( Quilo::IntfId const & intf );
   void testPatternConfigIs( Vyr::Ptr< Xcvr::TestPatternConfig const > const & tp );
   void testPatternConfigDel();
   // The command line's test-pattern setting changed: follow its entity and
   // sanitize it once.
   void followTestPatternCliConfig();
   Vyr::Ptr< Xcvr::TestPatternConfig const > testPatternConfig() const;
   // One reactor per interface whose capabilities the test-pattern status
   // directory holds, keyed by the interface.
   void testPatternCapsDirIs( Vyr::Ptr< Xcvr::TestPatternCapabilities const > const & caps );
   void testPatternCapsDirDel( Quilo::IntfId const & intf );
   void testPatternCapsDirDelAll();
   Vyr::Ptr< Xcvr::TestPatternCapabilities const > testPatternCapsDir( Quilo::IntfId const & intf ) const;
   void vyr_handleTestPatternCapsDir_generationId( Quilo::IntfId const & intf );
   // Loopback: the request checked against the module's loopback
   // capabilities and lane counts.
   void handleCmisLoopbackCliConfig();
   bool canSanitizeLoopbackConfig() const;
   void doPropagateLoopbackConfig( bool media, bool host );
   void onLoopbackInvalidSimultaneousCfg( bool mediaConfigured, bool hostConfigured, bool simultaneousSupported );
   void onLoopbackMissingSanitizerInput();
   void onLoopbackCliCfgRemoved();
   void cmisLoopbackConfigIs( Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > const & lb );
   void cmisLoopbackConfigDel();
   Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > cmisLoopbackConfig() const;
   // The module's decoded EEPROM contents (the status's), and the
   // diagnostics page within them.
   void cmisDecodedEepromContentsIs( Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & d );
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > cmisDecodedEepromContentsDel();
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & cmisDecodedEepromContents() const {
      return cmisDecodedEepromContents_;
   }
   void updateEepromContentsPtr();
   void vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
      Vyr::Ptr< Xcvr::CmisTestPatternEepromContents const > const & tp );
   void vyr_CmisDecodedEepromContents_TestPatternContentsInDel();
   Vyr::Ptr< Xcvr::CmisTestPatternEepromContents const > vyr_CmisDecodedEepromContents_TestPatternContentsIn() const {
      return testPatternContentsIn_;
   }
   // Programmable output power.
   void handlePrgOutputPowerConfigChange();
   void handlePrgOutputPowerConfigChange( Pelin::String const & intf );
   Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > cmisCliPrgOutputPowerConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Xcvr::PowerConfig const > const & pc,
      Vyr::Ptr< CmisCliConfig > const & cli );
   void cmisCliPrgOutputPowerConfigSanitizerSmDel();
   Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > const & cmisCliPrgOutputPowerConfigSanitizerSm() const {
      return prgOutputPowerSm_;
   }
   // Firmware management requests.
   void handleFwManagementConfig();
   Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > cmisCliFirmwareManagementSanitizerSmIs(
      Xcvr::CmisFwManagementRequest const & req, Vyr::Ptr< Xcvr::CmisStatus > const & st,
      Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & caps,
      Vyr::Ptr< Xcvr::CmisFwStatusDir > const & fw, Vyr::Ptr< CmisCliConfig > const & cli );
   Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > cmisCliFirmwareManagementSanitizerSmDel();
   Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > const & cmisCliFirmwareManagementSanitizerSm() const {
      return firmwareSm_;
   }
   // Coherent FEC and FEC degrade.
   void handleCoherentConfigChange();
   void handleCoherentConfigChange( Pelin::String const & intf );
   void handleCmisFecDegradeConfigChange();
   Vyr::Ptr< CmisCoherentConfigSanitizer > cmisCoherentConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & st,
      Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & entry,
      Vyr::Ptr< CmisCliConfig > const & cli );
   void cmisCoherentConfigSanitizerSmDel();
   Vyr::Ptr< CmisCoherentConfigSanitizer > const & cmisCoherentConfigSanitizerSm() const { return coherentSm_; }
   // Frequency tuning.
   void handleFrequencyTuningConfigChange();
   void handleFrequencyTuningConfigChange( Pelin::String const & intf );
   Vyr::Ptr< CmisCliFrequencyConfigSanitizer > cmisCliFrequencyConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Xcvr::TuningConfig const > const & entry,
      Vyr::Ptr< CmisCliConfig > const & cli );
   void cmisCliFrequencyConfigSanitizerSmDel();
   Vyr::Ptr< CmisCliFrequencyConfigSanitizer > const & cmisCliFrequencyConfigSanitizerSm() const {
      return frequencySm_;
   }
   // Performance monitoring.
   void handlePerformanceMonitoringStatus();
   Vyr::Ptr< CmisCliPerfMonConfigReactorSm > perfMonCliConfigReactorSmIs(
      Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & cfg,
      Vyr::Ptr< CmisCliConfig > const & cli );
   void perfMonCliConfigReactorSmDel();
   Vyr::Ptr< CmisCliPerfMonConfigReactorSm > const & perfMonCliConfigReactorSm() const { return perfMonSm_; }

   void hasNotificationActiveIs( bool on ) override;
   // Marks every nested reactor (and the sanitizer) as going: no callback
   // runs a handler from then on.
   void vyrDoZombieReactors( bool z );

 private:
   using Self = CmisCliConfigSanitizer;
   template< class W >
   using Reactor = SanitizerReactor< Self, W >;
   void onXcvrStatus( std::string_view attr, std::string const & key );
   void onXgc( std::string_view attr, std::string const & key );
   void onPhyCliConfigDir( std::string_view attr, std::string const & key );
   void onCmisAutoTuningConfig( std::string_view attr, std::string const & key );
   void onXcvrConfigCli( std::string_view attr, std::string const & key );
   void onXcvrCmisCdbCli( std::string_view attr, std::string const & key );
   void onRawLineSystemCliConfig( std::string_view attr, std::string const & key );
   void onTestPatternStatusDir( std::string_view attr, std::string const & key );
   void onIntfStatus( std::string_view attr, std::string const & key );
   void onTestPatternConfig( std::string_view attr, std::string const & key );
   void onCmisLoopbackConfig( std::string_view attr, std::string const & key );
   void onCmisDecodedEepromContents( std::string_view attr, std::string const & key );
   void onTestPatternContentsIn( std::string_view attr, std::string const & key );
   class VyrTestPatternCapsDir;
   bool modulePresent() const;
   bool adapterPresent() const;

   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::CmisConfig const > xcvrConfig_;
   Vyr::Ptr< Xcvr::Xgc const > xgc_;
   Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > phyCliConfigDir_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   Vyr::Ptr< LineSystem::LineSystemCliConfig > localLineSystemCliConfig_;
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > cmisCdbCapabilitiesDir_;
   Vyr::Ptr< Xcvr::CmisFwStatusDir > cmisFwStatusDir_;
   Vyr::Ptr< Xcvr::TestPatternStatusDir const > testPatternStatusDir_;
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > cmisCoherentStatusDir_;
   Vyr::Ptr< Interface::EthPhyIntfStatus const > intfStatus_;
   // The watched inputs; a re-bindable one holds its object through its
   // reactor.
   std::unique_ptr< Reactor< Xcvr::CmisStatus > > vyrXcvrStatus_;
   std::unique_ptr< Reactor< Xcvr::Xgc > > vyrXgc_;
   std::unique_ptr< Reactor< Hardware::Phy::PhyCliConfigDir > > vyrPhyCliConfigDir_;
   std::unique_ptr< Reactor< Xcvr::CmisTuningSetConfig > > vyrCmisAutoTuningConfig_;
   Vyr::Ptr< Xcvr::CmisTuningSetConfig const > cmisAutoTuningConfig_;
   std::unique_ptr< Reactor< Xcvr::XcvrConfigCli > > vyrXcvrConfigCli_;
   Vyr::Ptr< Xcvr::XcvrConfigCli const > xcvrConfigCli_;
   std::unique_ptr< Reactor< Xcvr::XcvrCmisCdbCli > > vyrXcvrCmisCdbCli_;
   Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > xcvrCmisCdbCli_;
   std::unique_ptr< Reactor< LineSystem::LineSystemCliConfig > > vyrRawLineSystemCliConfig_;
   Vyr::Ptr< LineSystem::LineSystemCliConfig const > rawLineSystemCliConfig_;
   std::unique_ptr< Reactor< Xcvr::TestPatternStatusDir > > vyrTestPatternStatusDir_;
   std::unique_ptr< Reactor< Interface::EthPhyIntfStatus > > vyrIntfStatus_;
   std::map< Quilo::IntfId, std::unique_ptr< VyrTestPatternCapsDir > > testPatternCapsDir_;
   std::unique_ptr< Reactor< Xcvr::TestPatternConfig > > vyrTestPatternConfig_;
   Vyr::Ptr< Xcvr::TestPatternConfig const > testPatternConfig_;
   std::unique_ptr< Reactor< Xcvr::CmisDecodedEepromContents > > vyrCmisDecodedEepromContents_;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > cmisDecodedEepromContents_;
   std::unique_ptr< Reactor< Xcvr::CmisLoopback::CliConfig > > vyrCmisLoopbackConfig_;
   Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > cmisLoopbackConfig_;
   std::unique_ptr< Reactor< Xcvr::CmisTestPatternEepromContents > > vyrTestPatternContentsIn_;
   Vyr::Ptr< Xcvr::CmisTestPatternEepromContents const > testPatternContentsIn_;
   // The children.
   Vyr::Ptr< CmisCliFrequencyConfigSanitizer > frequencySm_;
   Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > prgOutputPowerSm_;
   Vyr::Ptr< CmisCoherentConfigSanitizer > coherentSm_;
   Vyr::Ptr< CmisCliPerfMonConfigReactorSm > perfMonSm_;
   Vyr::Ptr< CmisCliFirmwareManagementSanitizerSm > firmwareSm_;
   bool started_ = false;
   bool deleting_ = false;
   // Set while the constructor binds its inputs: binding runs no handler then.
   bool constructing_ = false;
};

Vyr::Ptr< CmisCliConfigSanitizer > cmisCliConfigSanitizerFactory(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::Xgc const > const & xgc,
   Vyr::Ptr< Hardware::Phy::PhyCliConfigDir const > const & phyCliConfigDir,
   Vyr::Ptr< Xcvr::CmisTuningSetConfig const > const & cmisAutoTuningConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli,
   Vyr::Ptr< LineSystem::LineSystemCliConfig > const & localLineSystemCliConfig,
   Vyr::Ptr< Xcvr::CmisCdbCapabilitiesDir const > const & cmisCdbCapabilitiesDir,
   Vyr::Ptr< Xcvr::CmisFwStatusDir > const & cmisFwStatusDir,
   Vyr::Ptr< Xcvr::TestPatternStatusDir const > const & testPatternStatusDir,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & cmisCoherentStatusDir,
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus );

} // namespace Moduvar
