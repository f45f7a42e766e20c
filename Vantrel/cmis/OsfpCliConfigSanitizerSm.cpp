// The frame of the command-line sanitizer: its construction and the
// watching of its inputs, the binding of the raw command-line entities, and
// the routing of each change to the handler of its setting. The handlers
// are beside it, by the settings they check:
//   OsfpCliConfigSanitizerSm.Slot.cpp         media-type override, virtual
//       removal, ID EEPROM dump, module power, transmitter disable, line
//       system, receiver auto-squelch, DOM threshold override, programmable
//       output power (with its child sanitizer)
//   OsfpCliConfigSanitizerSm.Lanes.cpp        signal tuning values and the
//       application override of each lane
//   OsfpCliConfigSanitizerSm.TestPattern.cpp  test-pattern capabilities and
//       requests
//   OsfpCliConfigSanitizerSm.Loopback.cpp     the decoded EEPROM contents
//       and the loopback request judged against them
// and what several of them use is in OsfpCliConfigSanitizerSm.Internal.h.
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.Internal.h"

#include "Vantrel/cmis/CmisCliFirmwareManagementSanitizerSm.h"
#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/cmis/OsfpCliCoherentConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliFrequencyConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliPerfMonConfigSanitizerSm.h"

#include <charconv>
#include <optional>

namespace Moduvar {

namespace {
Vyr::TypeRegistrar< CmisCliConfigSanitizer > regCmisCliConfigSanitizer( "Moduvar::CmisCliConfigSanitizer" );

// A lane collection's key as a lane: a whole decimal number below 256;
// nothing for any other key.
std::optional< Xcvr::LaneId > laneKey( std::string const & key ) {
   unsigned lane = 0;
   auto const [ end, ec ] = std::from_chars( key.data(), key.data() + key.size(), lane );
   if ( ec != std::errc() || end != key.data() + key.size() || lane >= 256 ) return std::nullopt;
   return static_cast< Xcvr::LaneId >( lane );
}

template< class T >
void switchNotification( T const & p, bool on ) {
   if ( p ) p->hasNotificationActiveIs( on );
}

template< class R >
void zombie( std::unique_ptr< R > const & r, bool z ) {
   if ( r ) r->isZombieIs( z );
}

using CmisCliSanitizerDetail::dropReactor;

} // namespace

// ---------------------------------------------------------------- construction

CmisCliConfigSanitizer::CmisCliConfigSanitizer(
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
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus )
      : xcvrStatus_( xcvrStatus ), xcvrConfig_( xcvrConfig ), xgc_( xgc ), phyCliConfigDir_( phyCliConfigDir ),
        cmisConfigCli_( cmisConfigCli ), localLineSystemCliConfig_( localLineSystemCliConfig ),
        cmisCdbCapabilitiesDir_( cmisCdbCapabilitiesDir ), cmisFwStatusDir_( cmisFwStatusDir ),
        testPatternStatusDir_( testPatternStatusDir ), cmisCoherentStatusDir_( cmisCoherentStatusDir ),
        intfStatus_( intfStatus ) {
   // The fixed inputs are watched from now on; no handler runs before
   // start() (the first raw configuration aside, see xcvrConfigCliIs).
   if ( xcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< Reactor< Xcvr::CmisStatus > >(
         Vyr::Ptr< Xcvr::CmisStatus const >( xcvrStatus_ ), this, &Self::onXcvrStatus,
         std::initializer_list< std::string_view >{ Xcvr::CmisStatus::Attr::presence, Xcvr::CmisStatus::Attr::capabilities,
             Xcvr::CmisStatus::Attr::vendorInfo, Xcvr::CmisStatus::Attr::eepromContents,
             Xcvr::CmisStatus::Attr::defaultCmisTuningParamValue, Xcvr::CmisStatus::Attr::fecCapabilities,
             Xcvr::CmisStatus::Attr::opticalDetect, Xcvr::CmisStatus::Attr::performanceMonitoringStatus } );
   }
   if ( xgc_ ) {
      vyrXgc_ = std::make_unique< Reactor< Xcvr::Xgc > >(
         xgc_, this, &Self::onXgc,
         std::initializer_list< std::string_view >{ Xcvr::Xgc::Attr::tuningConfig, Xcvr::Xgc::Attr::txPowerConfig, Xcvr::Xgc::Attr::txDisabledIntf,
             Xcvr::Xgc::Attr::domThresholdOverrideEnabled, Xcvr::Xgc::Attr::domThresholdOverride } );
   }
   if ( phyCliConfigDir_ ) {
      vyrPhyCliConfigDir_ = std::make_unique< Reactor< Hardware::Phy::PhyCliConfigDir > >(
         phyCliConfigDir_, this, &Self::onPhyCliConfigDir,
         std::initializer_list< std::string_view >{ Hardware::Phy::PhyCliConfigDir::Attr::phyCliCoherentConfig } );
   }
   if ( cmisAutoTuningConfig ) {
      cmisAutoTuningConfig_ = cmisAutoTuningConfig;
      vyrCmisAutoTuningConfig_ = std::make_unique< Reactor< Xcvr::CmisTuningSetConfig > >(
         cmisAutoTuningConfig, this, &Self::onCmisAutoTuningConfig,
         std::initializer_list< std::string_view >{ Xcvr::CmisTuningSetConfig::Attr::generation } );
   }
   if ( testPatternStatusDir_ ) {
      vyrTestPatternStatusDir_ = std::make_unique< Reactor< Xcvr::TestPatternStatusDir > >(
         testPatternStatusDir_, this, &Self::onTestPatternStatusDir,
         std::initializer_list< std::string_view >{ Xcvr::TestPatternStatusDir::Attr::entity } );
   }
   if ( intfStatus_ ) {
      vyrIntfStatus_ =
         std::make_unique< Reactor< Interface::EthPhyIntfStatus > >(
            intfStatus_, this, &Self::onIntfStatus, std::initializer_list< std::string_view >{ Interface::EthPhyIntfStatus::Attr::linkMode } );
   }
   // The capabilities already published are watched from the start; their
   // first evaluation is start()'s, as for every other setting.
   constructing_ = true;
   if ( testPatternStatusDir_ ) {
      for ( auto const & [ key, e ] : testPatternStatusDir_->entities() ) {
         if ( auto caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities const >( e ) ) testPatternCapsDirIs( caps );
      }
   }
   testPatternConfigIs( xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr );
   constructing_ = false;
   // Binding the decoded EEPROM contents the status already holds runs the
   // loopback handler (which publishes nothing before start()).
   updateEepromContentsPtr();
   cmisLoopbackConfigIs( xcvrConfigCli_ ? xcvrConfigCli_->cmisLoopbackConfig() : nullptr );
   vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
      cmisDecodedEepromContents_ ? cmisDecodedEepromContents_->testPatternContents() : nullptr );
}

CmisCliConfigSanitizer::~CmisCliConfigSanitizer() {
   vyrDoZombieReactors( true );
   testPatternCapsDir_.clear();
   cmisCliFrequencyConfigSanitizerSmDel();
   cmisCliPrgOutputPowerConfigSanitizerSmDel();
   cmisCoherentConfigSanitizerSmDel();
   perfMonCliConfigReactorSmDel();
   cmisCliFirmwareManagementSanitizerSmDel();
}

Vyr::Ptr< CmisCliConfigSanitizer > CmisCliConfigSanitizer::CmisCliConfigSanitizerIs(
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
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus ) {
   auto s = Vyr::make< CmisCliConfigSanitizer >( xcvrStatus, xcvrConfig, xgc, phyCliConfigDir,
                                                 cmisAutoTuningConfig, cmisConfigCli, localLineSystemCliConfig,
                                                 cmisCdbCapabilitiesDir, cmisFwStatusDir, testPatternStatusDir,
                                                 cmisCoherentStatusDir, intfStatus );
   s->hasNotificationActiveIs( true );
   return s;
}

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
   Vyr::Ptr< Interface::EthPhyIntfStatus const > const & intfStatus ) {
   return CmisCliConfigSanitizer::CmisCliConfigSanitizerIs(
      xcvrStatus, xcvrConfig, xgc, phyCliConfigDir, cmisAutoTuningConfig, cmisConfigCli,
      localLineSystemCliConfig, cmisCdbCapabilitiesDir, cmisFwStatusDir, testPatternStatusDir,
      cmisCoherentStatusDir, intfStatus );
}

void CmisCliConfigSanitizer::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   using N = Vyr::NotifieeConst *;
   for ( N r : std::initializer_list< N >{ vyrXcvrStatus_.get(), vyrXgc_.get(), vyrPhyCliConfigDir_.get(),
                                           vyrCmisAutoTuningConfig_.get(), vyrXcvrConfigCli_.get(),
                                           vyrXcvrCmisCdbCli_.get(), vyrRawLineSystemCliConfig_.get(),
                                           vyrTestPatternStatusDir_.get(), vyrIntfStatus_.get(),
                                           vyrTestPatternConfig_.get(), vyrCmisDecodedEepromContents_.get(),
                                           vyrCmisLoopbackConfig_.get(), vyrTestPatternContentsIn_.get() } ) {
      if ( r ) r->hasNotificationActiveIs( on && !r->isZombie() );
   }
   for ( auto const & [ intf, r ] : testPatternCapsDir_ ) r->hasNotificationActiveIs( on && !r->isZombie() );
   switchNotification( frequencySm_, on );
   switchNotification( prgOutputPowerSm_, on );
   switchNotification( coherentSm_, on );
   switchNotification( perfMonSm_, on );
   switchNotification( firmwareSm_, on );
}

void CmisCliConfigSanitizer::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   zombie( vyrXcvrStatus_, z );
   zombie( vyrXgc_, z );
   zombie( vyrPhyCliConfigDir_, z );
   zombie( vyrCmisAutoTuningConfig_, z );
   zombie( vyrXcvrConfigCli_, z );
   zombie( vyrXcvrCmisCdbCli_, z );
   zombie( vyrRawLineSystemCliConfig_, z );
   zombie( vyrTestPatternStatusDir_, z );
   zombie( vyrIntfStatus_, z );
   for ( auto const & [ intf, r ] : testPatternCapsDir_ ) zombie( r, z );
   zombie( vyrTestPatternConfig_, z );
   zombie( vyrCmisDecodedEepromContents_, z );
   zombie( vyrCmisLoopbackConfig_, z );
   zombie( vyrTestPatternContentsIn_, z );
}

// ---------------------------------------------------------------- inputs

Vyr::Ptr< Xcvr::XcvrConfigCli const > CmisCliConfigSanitizer::xcvrConfigCli() const { return xcvrConfigCli_; }
Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > CmisCliConfigSanitizer::xcvrCmisCdbCli() const { return xcvrCmisCdbCli_; }
Vyr::Ptr< LineSystem::LineSystemCliConfig const > CmisCliConfigSanitizer::rawLineSystemCliConfig() const {
   return rawLineSystemCliConfig_;
}
Vyr::Ptr< Xcvr::CmisTuningSetConfig const > CmisCliConfigSanitizer::cmisAutoTuningConfig() const {
   return cmisAutoTuningConfig_;
}

Pelin::String const & CmisCliConfigSanitizer::primaryIntf() const {
   static Pelin::String const none;
   if ( !xcvrConfig_ ) return none;
   auto const & names = xcvrConfig_->intfNameMap();
   auto const it = names.find( 0 );
   return it == names.end() ? none : it->second;
}

bool CmisCliConfigSanitizer::modulePresent() const {
   return xcvrStatus_ && xcvrStatus_->presence() == Xcvr::XcvrPresence::xcvrPresent;
}

bool CmisCliConfigSanitizer::adapterPresent() const { return xcvrStatus_ && xcvrStatus_->adapterPresent(); }

void CmisCliConfigSanitizer::start() {
   CMIS_SM_TRACE( name() );
   started_ = true;
   handleMediaTypeOverrideCli();
   handleDomThresholdOverrideEnabled();
   handleIdEepromDumpRequest();
   handleForceModuleRemovedChanged();
   handleModulePowerIgnoreCli();
   handleFrequencyTuningConfigChange();
   handleRxAutoSquelchConfig();
   handleTransmitOutputDisable();
   handlePrgOutputPowerConfigChange();
   handleCoherentConfigChange();
   handleLineSystemCliConfig();
   handlePerformanceMonitoringStatus();
   handleApplicationOverride();
   handleTestPatternCliConfig();
   handleCmisFecDegradeConfigChange();
   handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli ) {
   CMIS_SM_TRACE( name() );
   if ( vyrXcvrConfigCli_ && xcvrConfigCli_.ptr() == cli.ptr() ) return;
   dropReactor( vyrXcvrConfigCli_ );
   xcvrConfigCli_ = cli;
   if ( cli ) {
      using A = Xcvr::XcvrConfigCli::Attr;
      vyrXcvrConfigCli_ = std::make_unique< Reactor< Xcvr::XcvrConfigCli > >(
         cli, this, &Self::onXcvrConfigCli,
         std::initializer_list< std::string_view >{ A::overrideMediaType, A::idEepromDumpRequestTime, A::slotTuningParams, A::overrideTuning,
             A::forceModuleRemoved, A::modulePowerIgnore, A::applicationOverride, A::testPatternConfig,
             A::rxAutoSquelchConfig, A::fecDegradeConfig, A::cmisLoopbackConfig } );
      if ( !deleting_ ) {
         handleMediaTypeOverrideCli();
         handleIdEepromDumpRequest();
         handleSlotTuningParams();
         handleRxAutoSquelchConfig();
         handleForceModuleRemovedChanged();
         handleCmisFecDegradeConfigChange();
         handleModulePowerIgnoreCli();
         followTestPatternCliConfig();
         cmisLoopbackConfigIs( cli->cmisLoopbackConfig() );
         handleCmisLoopbackCliConfig();
      }
   }
   handleXcvrConfigCli();
   handleCmisLoopbackCliConfig();
}

Vyr::Ptr< Xcvr::XcvrConfigCli const > CmisCliConfigSanitizer::xcvrConfigCliDel() {
   auto old = xcvrConfigCli_;
   dropReactor( vyrXcvrConfigCli_ );
   xcvrConfigCli_ = nullptr;
   handleXcvrConfigCli();
   handleCmisLoopbackCliConfig();
   return old;
}

void CmisCliConfigSanitizer::handleXcvrConfigCli() {
   CMIS_SM_TRACE( name() );
   if ( xcvrConfigCli_ ) return;
   handleMediaTypeOverrideCli();
   handleModulePowerIgnoreCli();
   handleForceModuleRemovedChanged();
   handleSlotTuningParams();
   handleApplicationOverride();
   handleTestPatternCliConfig();
   handleRxAutoSquelchConfig();
   handleCmisFecDegradeConfigChange();
}

void CmisCliConfigSanitizer::rawLineSystemCliConfigIs( Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & ls ) {
   CMIS_SM_TRACE( name() );
   if ( rawLineSystemCliConfig_.ptr() == ls.ptr() ) return;
   dropReactor( vyrRawLineSystemCliConfig_ );
   rawLineSystemCliConfig_ = ls;
   if ( ls ) {
      vyrRawLineSystemCliConfig_ = std::make_unique< Reactor< LineSystem::LineSystemCliConfig > >(
         ls, this, &Self::onRawLineSystemCliConfig,
         std::initializer_list< std::string_view >{ LineSystem::LineSystemCliConfig::Attr::booster, LineSystem::LineSystemCliConfig::Attr::preAmp } );
      handleLineSystemControlPath();
   }
   handleLineSystemCliConfig();
}

Vyr::Ptr< LineSystem::LineSystemCliConfig const > CmisCliConfigSanitizer::rawLineSystemCliConfigDel() {
   auto old = rawLineSystemCliConfig_;
   dropReactor( vyrRawLineSystemCliConfig_ );
   rawLineSystemCliConfig_ = nullptr;
   handleLineSystemCliConfig();
   return old;
}

void CmisCliConfigSanitizer::cmisAutoTuningConfigIs( Vyr::Ptr< Xcvr::CmisTuningSetConfig const > const & t ) {
   if ( cmisAutoTuningConfig_.ptr() == t.ptr() ) return;
   dropReactor( vyrCmisAutoTuningConfig_ );
   cmisAutoTuningConfig_ = t;
   if ( !t ) return;
   vyrCmisAutoTuningConfig_ = std::make_unique< Reactor< Xcvr::CmisTuningSetConfig > >(
      t, this, &Self::onCmisAutoTuningConfig, std::initializer_list< std::string_view >{ Xcvr::CmisTuningSetConfig::Attr::generation } );
   handleSlotTuningParams();
}

Vyr::Ptr< Xcvr::CmisTuningSetConfig const > CmisCliConfigSanitizer::cmisAutoTuningConfigDel() {
   auto old = cmisAutoTuningConfig_;
   dropReactor( vyrCmisAutoTuningConfig_ );
   cmisAutoTuningConfig_ = nullptr;
   return old;
}

void CmisCliConfigSanitizer::xcvrCmisCdbCliIs( Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > const & cdb ) {
   if ( xcvrCmisCdbCli_.ptr() == cdb.ptr() ) return;
   dropReactor( vyrXcvrCmisCdbCli_ );
   xcvrCmisCdbCli_ = cdb;
   if ( !cdb ) return;
   vyrXcvrCmisCdbCli_ = std::make_unique< Reactor< Xcvr::XcvrCmisCdbCli > >(
      cdb, this, &Self::onXcvrCmisCdbCli, std::initializer_list< std::string_view >{ Xcvr::XcvrCmisCdbCli::Attr::fwManagementRequest } );
   if ( !deleting_ ) handleFwManagementConfig();
}

Vyr::Ptr< Xcvr::XcvrCmisCdbCli const > CmisCliConfigSanitizer::xcvrCmisCdbCliDel() {
   auto old = xcvrCmisCdbCli_;
   dropReactor( vyrXcvrCmisCdbCli_ );
   xcvrCmisCdbCli_ = nullptr;
   return old;
}

// ---------------------------------------------------------------- routing

void CmisCliConfigSanitizer::onXcvrConfigCli( std::string_view attr, std::string const & key ) {
   using A = Xcvr::XcvrConfigCli::Attr;
   if ( attr == A::overrideMediaType ) {
      handleMediaTypeOverrideCli();
   } else if ( attr == A::idEepromDumpRequestTime ) {
      handleIdEepromDumpRequest();
   } else if ( attr == A::slotTuningParams ) {
      if ( auto const lane = laneKey( key ) ) handleSlotTuningParams( *lane );
   } else if ( attr == A::overrideTuning ) {
      handleSlotTuningParams();
   } else if ( attr == A::forceModuleRemoved ) {
      handleForceModuleRemovedChanged();
   } else if ( attr == A::modulePowerIgnore ) {
      handleModulePowerIgnoreCli();
   } else if ( attr == A::applicationOverride ) {
      if ( auto const lane = laneKey( key ) ) handleApplicationOverride( *lane );
   } else if ( attr == A::testPatternConfig ) {
      followTestPatternCliConfig();
   } else if ( attr == A::rxAutoSquelchConfig ) {
      handleRxAutoSquelchConfig();
   } else if ( attr == A::fecDegradeConfig ) {
      handleCmisFecDegradeConfigChange();
   } else if ( attr == A::cmisLoopbackConfig ) {
      cmisLoopbackConfigIs( xcvrConfigCli_ ? xcvrConfigCli_->cmisLoopbackConfig() : nullptr );
      handleCmisLoopbackCliConfig();
   }
}

void CmisCliConfigSanitizer::onXcvrStatus( std::string_view attr, std::string const & key ) {
   using A = Xcvr::CmisStatus::Attr;
   if ( attr == A::presence ) {
      handleRxAutoSquelchConfig();
      handleCmisFecDegradeConfigChange();
      handleApplicationOverride();
      handleCmisLoopbackCliConfig();
   } else if ( attr == A::capabilities ) {
      handleFrequencyTuningConfigChange();
      handlePrgOutputPowerConfigChange();
      // The loopback request is judged against the module's lane counts: a
      // module read anew (a reinitialisation keeps its presence) publishes
      // them after its loopback capabilities, and a request judged against
      // the counts of the blank status would stay dropped.
      if ( xcvrConfigCli_ && xcvrConfigCli_->cmisLoopbackConfig() ) handleCmisLoopbackCliConfig();
   } else if ( attr == A::vendorInfo ) {
      handleDomThresholdOverrideEnabled();
   } else if ( attr == A::eepromContents ) {
      updateEepromContentsPtr();
   } else if ( attr == A::defaultCmisTuningParamValue ) {
      if ( auto const lane = laneKey( key ) ) handleSlotTuningParams( *lane );
   } else if ( attr == A::fecCapabilities ) {
      handleCoherentConfigChange();
   } else if ( attr == A::opticalDetect ) {
      handleTransmitOutputDisable();
   } else if ( attr == A::performanceMonitoringStatus ) {
      handlePerformanceMonitoringStatus();
   }
}

void CmisCliConfigSanitizer::onXgc( std::string_view attr, std::string const & key ) {
   using A = Xcvr::Xgc::Attr;
   if ( attr == A::tuningConfig ) {
      handleFrequencyTuningConfigChange( key );
   } else if ( attr == A::txPowerConfig ) {
      handlePrgOutputPowerConfigChange( key );
   } else if ( attr == A::txDisabledIntf ) {
      handleTransmitOutputDisable( Quilo::IntfId( key ) );
   } else if ( attr == A::domThresholdOverrideEnabled || attr == A::domThresholdOverride ) {
      handleDomThresholdOverrideEnabled();
   }
}

void CmisCliConfigSanitizer::onPhyCliConfigDir( std::string_view attr, std::string const & key ) {
   if ( attr == Hardware::Phy::PhyCliConfigDir::Attr::phyCliCoherentConfig ) handleCoherentConfigChange( key );
}

void CmisCliConfigSanitizer::onCmisAutoTuningConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::CmisTuningSetConfig::Attr::generation ) handleSlotTuningParams();
}

void CmisCliConfigSanitizer::onXcvrCmisCdbCli( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::XcvrCmisCdbCli::Attr::fwManagementRequest ) handleFwManagementConfig();
}

void CmisCliConfigSanitizer::onRawLineSystemCliConfig( std::string_view attr, std::string const & ) {
   using A = LineSystem::LineSystemCliConfig::Attr;
   if ( attr == A::booster || attr == A::preAmp ) handleLineSystemControlPath();
}

} // namespace Moduvar
