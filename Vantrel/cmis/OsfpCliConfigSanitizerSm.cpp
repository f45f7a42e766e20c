#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

#include "Vantrel/cmis/CmisCliFirmwareManagementSanitizerSm.h"
#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/cmis/OsfpCliCoherentConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliFrequencyConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpCliPerfMonConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpEepromStatusHelper.h"
#include "Vantrel/core/XcvrAssert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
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

// Drops a reactor: it is marked a zombie and forgets its owner first, so a
// callback already under way does nothing.
template< class R >
void dropReactor( std::unique_ptr< R > & r ) {
   if ( !r ) return;
   r->isZombieIs( true );
   r->ownerIs( nullptr );
   r.reset();
}

} // namespace

// Watches one interface's test-pattern capabilities: a new generation of
// them re-runs the sanitization when the interface is the slot's primary one.
class CmisCliConfigSanitizer::VyrTestPatternCapsDir
      : public Vantrel::AgentReactor< CmisCliConfigSanitizer, Xcvr::TestPatternCapabilities > {
 public:
   VyrTestPatternCapsDir( Vyr::Ptr< Xcvr::TestPatternCapabilities const > const & caps, CmisCliConfigSanitizer * o,
                          Quilo::IntfId intf )
         : AgentReactor( caps, o ), intf_( std::move( intf ) ) {
      attributesOfInterestIs( { Xcvr::TestPatternCapabilities::Attr::generationId } );
   }
   Vyr::Ptr< Xcvr::TestPatternCapabilities const > caps() const {
      return Vyr::Ptr< Xcvr::TestPatternCapabilities const >( notifier() );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      auto * o = owner();
      if ( o->deleting() ) return;
      if ( attr == Xcvr::TestPatternCapabilities::Attr::generationId ) {
         o->vyr_handleTestPatternCapsDir_generationId( intf_ );
      }
   }

 private:
   Quilo::IntfId intf_;
};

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

// ---------------------------------------------------------------- slot-level settings

void CmisCliConfigSanitizer::handleMediaTypeOverrideCli() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || !xcvrStatus_ || adapterPresent() ) return;
   if ( !xcvrConfigCli_ ) {
      cmisConfigCli_->overrideMediaTypeIs( Xcvr::MediaType::mediaTypeUnknown );
      return;
   }
   // The command line names the media type (or gives its number).
   std::string const & raw = xcvrConfigCli_->overrideMediaType();
   Xcvr::MediaType const m = OsfpEepromStatusHelper::overrideMediaTypeValue( raw );
   VTRACE( moduvarSmTrace(), 7, "{} overrideMediaType: {}", name(), raw );
   if ( !raw.empty() && ( m == Xcvr::MediaType::mediaTypeUnknown ||
                          !OsfpEepromStatusHelper::isSupportedMediaType( *xcvrStatus_, m ) ) ) {
      VTRACE( moduvarSmTrace(), 7, "{} overrideMediaType: {} is not supported on this slot", name(), raw );
      return;
   }
   cmisConfigCli_->overrideMediaTypeIs( m );
}

void CmisCliConfigSanitizer::handleForceModuleRemovedChanged() {
   CMIS_SM_TRACE( name() );
   if ( !started_ ) {
      VTRACE( moduvarSmTrace(), 7, "{} returning early in handleForceModuleRemovedChanged", name() );
      return;
   }
   cmisConfigCli_->forceModuleRemovedIs( xcvrConfigCli_ && xcvrConfigCli_->forceModuleRemoved() );
}

void CmisCliConfigSanitizer::handleIdEepromDumpRequest() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfigCli_ || !started_ || !xcvrStatus_ ) return;
   double const t = xcvrConfigCli_->idEepromDumpRequestTime();
   if ( adapterPresent() ) {
      VTRACE( moduvarSmTrace(), 7, "EEPROM dump requested on swizzled interface {} at {}", name(), t );
      return;
   }
   cmisConfigCli_->eepromDumpRequestIs( t );
}

void CmisCliConfigSanitizer::handleModulePowerIgnoreCli() {
   CMIS_SM_TRACE( name() );
   if ( !started_ ) return;
   bool const v = xcvrConfigCli_ && xcvrConfigCli_->modulePowerIgnore();
   cmisConfigCli_->modulePowerIgnoreIs( v );
   VTRACE( moduvarSmTrace(), 5, "{} handleModulePowerIgnoreCli cmisConfigCli modulePowerIgnore changed to: {}",
           name(), v );
}

void CmisCliConfigSanitizer::handleTransmitOutputDisable() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfig_ || !xgc_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      Quilo::IntfId const id( intf );
      if ( xgc_->txDisabledIntf( id ) ) handleTransmitOutputDisable( id );
   }
}

void CmisCliConfigSanitizer::handleTransmitOutputDisable( Quilo::IntfId const & intf ) {
   CMIS_SM_TRACE( name() );
   std::uint8_t const map = cmisConfigCli_->laneTransmitOutputDisableMap();
   if ( intf.toString() != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handleTransmitOutputDisable intf {} ignored", name(), intf.toString() );
      return;
   }
   // The status classifies a coherent (ZR) module as optical kind 2.
   if ( !xcvrStatus_ || xcvrStatus_->opticalDetect() != 2 ) {
      cmisConfigCli_->laneTransmitOutputDisableMapIs( 0 );
      VTRACE( moduvarSmTrace(), 5,
              "{} handleTransmitOutputDisable non-Zr xcvr present: laneTransmitOutputDisableMap reset", name() );
      return;
   }
   bool const disabled = xgc_ && xgc_->txDisabledIntf( intf ).value_or( false );
   auto const next = static_cast< std::uint8_t >( disabled ? ( map | 0x1 ) : ( map & ~0x1 ) );
   VTRACE( moduvarSmTrace(), 5, "{} handleTransmitOutputDisable laneTransmitOutputDisableMap changed to: 0x{:x}",
           name(), next );
   cmisConfigCli_->laneTransmitOutputDisableMapIs( next );
}

// ---------------------------------------------------------------- signal tuning

std::uint8_t CmisCliConfigSanitizer::tuningValToApply( bool overrideTuning, bool implemented, bool autoTuning,
                                                        bool cliValueInRange, bool autoValueInRange,
                                                        bool fdlValueInRange, std::uint8_t closerFdlValue,
                                                        Xcvr::TuningValue cliValue, std::uint8_t autoValue,
                                                        Xcvr::TuningValue fdlValue, std::uint8_t defaultValue ) {
   auto fdlStep = [ & ]() -> std::uint8_t {
      if ( !fdlValue.valid ) return defaultValue;
      if ( overrideTuning || fdlValueInRange ) return fdlValue.value;
      return closerFdlValue;
   };
   if ( cliValue.valid && ( overrideTuning || ( implemented && cliValueInRange ) ) ) return cliValue.value;
   if ( implemented ) return autoTuning && autoValueInRange ? autoValue : fdlStep();
   return overrideTuning ? fdlStep() : defaultValue;
}

void CmisCliConfigSanitizer::processSlotTuningParams( Xcvr::LaneId lane ) {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   auto const & st = *xcvrStatus_;
   if ( !st.writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop processSlotTuningParams for copper cables on lane {}", name(), lane );
      return;
   }
   auto const def = st.defaultCmisTuningParamValue( lane );
   if ( !def ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop processSlotTuningParams if defaultTuning is not ready on lane {}",
              name(), lane );
      return;
   }
   // The factory (FDL) tuning of the slot; a lane the slot gives none for
   // has no FDL value (each control then falls back as for an unset one).
   auto const slotCfg = Vyr::ptrCast< Xcvr::CmisConfig const >( st.xcvrConfig() );
   Xcvr::LaneTuningParameter const fdl =
      slotCfg ? slotCfg->fdlTuningParam( lane ).value_or( Xcvr::LaneTuningParameter{} ) : Xcvr::LaneTuningParameter{};
   bool const overrideTuning = xcvrConfigCli_ && xcvrConfigCli_->overrideTuning();
   Xcvr::LaneTuningParameter const cli =
      xcvrConfigCli_ ? xcvrConfigCli_->slotTuningParams( lane ).value_or( Xcvr::LaneTuningParameter{} )
                     : Xcvr::LaneTuningParameter{};
   bool const autoValid = cmisAutoTuningConfig_ && cmisAutoTuningConfig_->generationValid();
   auto autoOf = [ & ]( auto const & col ) -> std::optional< std::uint8_t > {
      if ( !autoValid ) return std::nullopt;
      auto it = col.find( lane );
      if ( it == col.end() ) return std::nullopt;
      return it->second;
   };
   auto const & caps = st.cmisTuningParamCapabilities();
   // One control bounded by a largest allowed value.
   auto bounded = [ & ]( bool implemented, std::uint8_t max, Xcvr::TuningValue cv, std::optional< std::uint8_t > av,
                         Xcvr::TuningValue fv, std::uint8_t dv ) {
      return tuningValToApply( overrideTuning, implemented, av.has_value(), cv.value <= max,
                               av.value_or( 0 ) <= max, fv.value <= max, max, cv, av.value_or( 0 ), fv, dv );
   };
   Xcvr::CmisTuningParamValue v;
   v.txInputEqualization = bounded( caps.txFixedInputEqSupported, caps.txInputEqMax, cli.txInputEqualization,
                                    std::nullopt, fdl.txInputEqualization, def->txInputEqualization );
   std::optional< std::uint8_t > autoPre, autoPost, autoAmp;
   if ( cmisAutoTuningConfig_ ) {
      autoPre = autoOf( cmisAutoTuningConfig_->rxOutputPreEmphasisMap() );
      autoPost = autoOf( cmisAutoTuningConfig_->rxOutputPostEmphasisMap() );
      autoAmp = autoOf( cmisAutoTuningConfig_->rxOutputAmplitudeMap() );
   }
   v.rxOutputPreEmphasis = bounded( caps.rxOutputPreCursorSupported, caps.rxOutputPreCursorMax,
                                    cli.rxOutputPreEmphasis, autoPre, fdl.rxOutputPreEmphasis,
                                    def->rxOutputPreEmphasis );
   v.rxOutputPostEmphasis = bounded( caps.rxOutputPostCursorSupported, caps.rxOutputPostCursorMax,
                                     cli.rxOutputPostEmphasis, autoPost, fdl.rxOutputPostEmphasis,
                                     def->rxOutputPostEmphasis );
   // Amplitude codes 0-3; the module advertises each it supports.
   auto supported = [ &caps ]( std::uint8_t code ) { return Xcvr::rxOutputAmplitudeCodeSupported( caps, code ); };
   Xcvr::TuningValue const ca = cli.rxOutputAmplitude, fa = fdl.rxOutputAmplitude;
   v.rxOutputAmplitude = tuningValToApply(
      overrideTuning, caps.rxOutputAmplitudeSupported, autoAmp.has_value(), supported( ca.value ),
      autoAmp && supported( *autoAmp ), supported( fa.value ), closerAmplitudeCode( fa.value, supported ), ca,
      autoAmp.value_or( 0 ), fa, def->rxOutputAmplitude );
   std::uint8_t const eq = tuningValToApply(
      overrideTuning, caps.txAdaptiveInputEqSupported, false, true, true, true, 0, cli.txInputAdaptiveEqEnable, 0,
      fdl.txInputAdaptiveEqEnable, def->txInputAdaptiveEqEnable ? 1 : 0 );
   v.txInputAdaptiveEqEnable = eq == 1;
   VTRACE( moduvarSmTrace(), 1,
           "{} processSlotTuningParams finalTuning: laneId={} txInputEqualization={} rxOutputPostEmphasis={} "
           "rxOutputPreEmphasis={} rxOutputAmplitude={} txInputAdaptiveEqEnable={} overrideTuning:{}",
           name(), lane, v.txInputEqualization, v.rxOutputPostEmphasis, v.rxOutputPreEmphasis,
           v.rxOutputAmplitude, v.txInputAdaptiveEqEnable, overrideTuning );
   cmisConfigCli_->slotTuningParamsIs( lane, v );
}

void CmisCliConfigSanitizer::handleSlotTuningParams( Xcvr::LaneId lane ) {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ || adapterPresent() ) return;
   processSlotTuningParams( lane );
}

void CmisCliConfigSanitizer::handleSlotTuningParams() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   // The lanes the status holds tuning for: its lane count.
   std::uint32_t const lanes = std::min< std::uint32_t >( xcvrStatus_->maxChannels(), 256 );
   for ( std::uint32_t lane = 0; lane < lanes; ++lane ) processSlotTuningParams( static_cast< Xcvr::LaneId >( lane ) );
}

// ---------------------------------------------------------------- application override

void CmisCliConfigSanitizer::handleApplicationOverride() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || !modulePresent() || adapterPresent() ) return;
   Xcvr::CmisApplicationMapping mapping;
   // Start lanes are 3-bit fields: a module is taken for at most 8 lanes.
   std::uint32_t const n = std::min< std::uint32_t >( xcvrStatus_->capabilities().maxChannels, 8 );
   auto publish = [ & ] { cmisConfigCli_->overrideApplicationIs( mapping ); };
   if ( !xcvrConfigCli_ || xcvrConfigCli_->applicationOverrideMap().empty() ) {
      VTRACE( moduvarSmTrace(), 5,
              "{} handleApplicationOverride no application override is applied; setting all lanes override ApSel "
              "to 0",
              name() );
      publish();
      return;
   }
   auto const & raw = xcvrConfigCli_->applicationOverrideMap();
   auto const eeprom = xcvrStatus_->eepromContents();
   auto advertised = [ & ]( std::uint8_t code ) -> std::optional< Xcvr::CmisApplication > {
      if ( !eeprom ) return std::nullopt;
      return eeprom->application( code );
   };
   auto set = [ & ]( std::uint8_t lane, std::uint8_t code, std::uint8_t start ) {
      mapping.laneToApplication[ lane ] = { code, start };
      VTRACE( moduvarSmTrace(), 5,
              "{} handleApplicationOverride override ApSel set to: {} on lane: {} starting at lane: {}", name(), code,
              lane, start );
   };
   auto const moduleWide = raw.find( 0 );
   if ( moduleWide != raw.end() ) {
      std::uint8_t const code = moduleWide->second.appCode;
      if ( auto app = advertised( code ) ) {
         // An application without host lanes groups nothing: every lane
         // starts its own group.
         unsigned const w = app->hostLaneCount ? app->hostLaneCount : 1;
         for ( std::uint32_t j = 0; j < n; ++j ) {
            set( static_cast< std::uint8_t >( j ), code, static_cast< std::uint8_t >( j / w * w ) );
         }
         publish();
         return;
      }
   }
   for ( std::uint32_t i = 0; i < n; ++i ) {
      auto it = raw.find( static_cast< Xcvr::LaneId >( i + 1 ) );
      if ( it == raw.end() ) continue;
      std::uint8_t const code = it->second.appCode;
      unsigned w = it->second.laneCount;
      if ( !w ) {
         auto app = advertised( code );
         if ( !app ) continue;
         w = app->hostLaneCount;
      }
      for ( std::uint32_t j = i; j < std::min< std::uint32_t >( i + w, n ); ++j ) {
         auto held = mapping.laneToApplication.find( static_cast< Xcvr::LaneId >( j ) );
         if ( held != mapping.laneToApplication.end() && !( held->second == Xcvr::CmisLaneApSel{} ) ) break;
         set( static_cast< std::uint8_t >( j ), code, static_cast< std::uint8_t >( code ? i : 0 ) );
      }
   }
   publish();
}

void CmisCliConfigSanitizer::handleApplicationOverride( Xcvr::LaneId ) {
   if ( started_ && modulePresent() ) handleApplicationOverride();
}

// ---------------------------------------------------------------- line system and auto-squelch

void CmisCliConfigSanitizer::handleLineSystemCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !localLineSystemCliConfig_ ) return;
   if ( rawLineSystemCliConfig_ ) {
      handleLineSystemControlPath();
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} handleLineSystemCliConfig reset to default", name() );
   localLineSystemCliConfig_->boosterIs( {} );
   localLineSystemCliConfig_->preAmpIs( {} );
}

void CmisCliConfigSanitizer::handleLineSystemControlPath() {
   CMIS_SM_TRACE( name() );
   if ( !rawLineSystemCliConfig_ || !localLineSystemCliConfig_ ) return;
   auto const b = rawLineSystemCliConfig_->booster();
   auto const p = rawLineSystemCliConfig_->preAmp();
   VTRACE( moduvarSmTrace(), 1,
           "{} handleLineSystemControlPath booster.enabled={}, booster.txDisable={}; pre-amp.enabled={}, "
           "pre-amp.txDisable={}",
           name(), b.enabled, b.txDisable, p.enabled, p.txDisable );
   localLineSystemCliConfig_->boosterIs( b );
   localLineSystemCliConfig_->preAmpIs( p );
}

// The module lets the host disable the receiver's auto-squelch: page 01h
// byte 156 bit 2. (Byte 162 bit 3 beside it in the signal-integrity
// advertisement is the receiver output pre-cursor control.) The decoded
// contents carry no flag for it; the byte is read from the page as the
// module was last read.
static bool rxAutoSquelchControlSupported( Xcvr::CmisStatus const & st ) {
   auto const raw = st.rawEeprom();
   auto const page = raw ? raw->memoryPtr( Xcvr::CmisBankAndPage::upper( 0, 0x01 ) ) : nullptr;
   constexpr std::size_t at = 156 - 128;
   return page && page->size() > at && ( ( *page )[ at ] & 0x04 );
}

void CmisCliConfigSanitizer::handleRxAutoSquelchConfig() {
   CMIS_SM_TRACE( name() );
   bool const present = modulePresent();
   bool const coherent =
      present && Xcvr::isCoherentMediaType( static_cast< Xcvr::MediaType >( xcvrStatus_->detectedMediaType() ) );
   if ( !started_ || !present || !coherent ) {
      VTRACE( moduvarSmTrace(), 5, "{} squelch config ignored: sanitizerSm started {}, xcvr present {}, xcvr coherent {}",
              name(), started_, present, coherent );
      cmisConfigCli_->rxAutoSquelchConfigIs( {} );
      return;
   }
   Xcvr::SquelchConfig const raw = xcvrConfigCli_ ? xcvrConfigCli_->rxAutoSquelchConfig() : Xcvr::SquelchConfig{};
   bool const supported = rxAutoSquelchControlSupported( *xcvrStatus_ );
   VTRACE( moduvarSmTrace(), 5, "{} -> config valid: {}, supported: {}, override: {}", name(), raw.valid, supported,
           raw.overrideApplied );
   if ( raw.valid && ( supported || raw.overrideApplied ) ) {
      cmisConfigCli_->rxAutoSquelchConfigIs(
         { true, raw.autoSquelchEnabled && !raw.moduleDefault, raw.moduleDefault, raw.overrideApplied } );
      return;
   }
   VTRACE( moduvarSmTrace(), 5, "{} choosing module default squelch config.", name() );
   cmisConfigCli_->rxAutoSquelchConfigIs( { true, false, true, false } );
}

// ---------------------------------------------------------------- DOM threshold override

void CmisCliConfigSanitizer::handleDomThresholdOverrideEnabled() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ || !xgc_ ) return;
   if ( xcvrStatus_->adapterPresent() ) return;
   if ( !xcvrStatus_->writableEeprom() ) {
      VTRACE( moduvarSmTrace(), 1, "{} stop handleDomThresholdOverrideEnabled for copper cables", name() );
      return;
   }
   if ( !xgc_->domThresholdOverrideEnabled() ) {
      cmisConfigCli_->domThresholdOverrideEnabledIs( false );
      VTRACE( moduvarSmTrace(), 1, "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = False",
              name() );
   } else {
      auto const & vi = xcvrStatus_->vendorInfo();
      // The pattern must begin with the module's value (an empty value
      // matches every pattern); the serial number with the prefix.
      auto begins = []( std::string const & s, std::string const & prefix ) {
         return s.compare( 0, prefix.size(), prefix ) == 0 && s.size() >= prefix.size();
      };
      bool found = false;
      for ( auto const & [ entryName, entry ] : xgc_->domThresholdOverrideMap() ) {
         if ( !entry ) continue;
         if ( !begins( entry->vendorName(), vi.vendorName ) || !begins( entry->vendorPn(), vi.vendorPn ) ||
              !begins( vi.vendorSn, entry->vendorSnPrefix() ) ) {
            continue;
         }
         auto data = cmisConfigCli_->domThresholdOverrideData();
         if ( !data ) data = cmisConfigCli_->domThresholdOverrideDataIs( entryName );
         data->rxPowerIs( entry->rxPower() );
         data->txPowerIs( entry->txPower() );
         found = true;
      }
      if ( found ) {
         auto const & d = *cmisConfigCli_->domThresholdOverrideData();
         VTRACE( moduvarSmTrace(), 1,
                 "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = True txPowerHighWarnIndBm = {} "
                 "txPowerLowWarnIndBm = {} txPowerHighAlarmIndBm = {} txPowerLowAlarmIndBm = {} "
                 "rxPowerHighWarnIndBm = {} rxPowerLowWarnIndBm = {} rxPowerHighAlarmIndBm = {} "
                 "rxPowerLowAlarmIndBm = {}",
                 name(), d.txPower().highWarn, d.txPower().lowWarn, d.txPower().highAlarm, d.txPower().lowAlarm,
                 d.rxPower().highWarn, d.rxPower().lowWarn, d.rxPower().highAlarm, d.rxPower().lowAlarm );
      } else {
         VTRACE( moduvarSmTrace(), 1,
                 "{} handleDomThresholdOverrideEnabled: domThresholdOverrideEnabled = False "
                 "findMatchDomThresholdOverrideData = False",
                 name() );
      }
      cmisConfigCli_->domThresholdOverrideEnabledIs( found );
   }
   cmisConfigCli_->domThresholdOverrideChangedInc( 1u );
}

// ---------------------------------------------------------------- test patterns

namespace {
// The interface a test-pattern status directory entry is kept for, when
// the entry is an interface's capabilities ("<interface>/capabilities").
std::optional< Quilo::IntfId > capabilitiesIntf( std::string const & key ) {
   static constexpr std::string_view suffix = "/capabilities";
   if ( key.size() <= suffix.size() || key.compare( key.size() - suffix.size(), suffix.size(), suffix ) != 0 ) {
      return std::nullopt;
   }
   return Quilo::IntfId( key.substr( 0, key.size() - suffix.size() ) );
}
} // namespace

void CmisCliConfigSanitizer::onTestPatternStatusDir( std::string_view attr, std::string const & key ) {
   if ( attr != Xcvr::TestPatternStatusDir::Attr::entity ) return;
   auto const intf = capabilitiesIntf( key );
   if ( !intf ) return;
   handleTestPatternCapabilities( *intf );
   if ( deleting_ ) return;
   auto const caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities const >( testPatternStatusDir_->entityPtr( key ) );
   if ( caps ) {
      testPatternCapsDirIs( caps );
   } else {
      testPatternCapsDirDel( *intf );
   }
}

void CmisCliConfigSanitizer::onIntfStatus( std::string_view attr, std::string const & ) {
   // The link mode decides whether the PAM4 forms of the patterns may run.
   if ( attr == Interface::EthPhyIntfStatus::Attr::linkMode ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::onTestPatternConfig( std::string_view, std::string const & ) {
   handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::testPatternCapsDirIs( Vyr::Ptr< Xcvr::TestPatternCapabilities const > const & caps ) {
   if ( !caps ) return;
   auto const intf = capabilitiesIntf( caps->name() ).value_or( Quilo::IntfId( caps->name() ) );
   auto & r = testPatternCapsDir_[ intf ];
   if ( r && r->caps().ptr() == caps.ptr() ) return;
   if ( r ) {
      r->notifierIs( caps.ptr() );
   } else {
      r = std::make_unique< VyrTestPatternCapsDir >( caps, this, intf );
      r->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !constructing_ && !deleting_ ) vyr_handleTestPatternCapsDir_generationId( intf );
}

void CmisCliConfigSanitizer::testPatternCapsDirDel( Quilo::IntfId const & intf ) {
   auto it = testPatternCapsDir_.find( intf );
   if ( it == testPatternCapsDir_.end() ) return;
   dropReactor( it->second );
   testPatternCapsDir_.erase( it );
}

void CmisCliConfigSanitizer::testPatternCapsDirDelAll() {
   for ( auto & [ intf, r ] : testPatternCapsDir_ ) dropReactor( r );
   testPatternCapsDir_.clear();
}

Vyr::Ptr< Xcvr::TestPatternCapabilities const > CmisCliConfigSanitizer::testPatternCapsDir(
   Quilo::IntfId const & intf ) const {
   auto it = testPatternCapsDir_.find( intf );
   return it == testPatternCapsDir_.end() ? nullptr : it->second->caps();
}

void CmisCliConfigSanitizer::vyr_handleTestPatternCapsDir_generationId( Quilo::IntfId const & intf ) {
   handleTestPatternCapabilities( intf );
}

void CmisCliConfigSanitizer::testPatternConfigIs( Vyr::Ptr< Xcvr::TestPatternConfig const > const & tp ) {
   if ( vyrTestPatternConfig_ && testPatternConfig_.ptr() == tp.ptr() ) return;
   if ( !tp ) {
      testPatternConfigDel();
      return;
   }
   testPatternConfig_ = tp;
   if ( vyrTestPatternConfig_ ) {
      vyrTestPatternConfig_->notifierIs( tp.ptr() );
   } else {
      vyrTestPatternConfig_ =
         std::make_unique< Reactor< Xcvr::TestPatternConfig > >( tp, this, &Self::onTestPatternConfig );
      vyrTestPatternConfig_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !constructing_ && !deleting_ ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::followTestPatternCliConfig() {
   auto const tp = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   // Binding a new entity sanitizes it already; sanitizing it here as well
   // published a second, equal configuration, which restarted the run.
   bool const bindSanitizes =
      tp && !( vyrTestPatternConfig_ && testPatternConfig_.ptr() == tp.ptr() ) && !constructing_ && !deleting_;
   testPatternConfigIs( tp );
   if ( !bindSanitizes ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::testPatternConfigDel() {
   dropReactor( vyrTestPatternConfig_ );
   testPatternConfig_ = nullptr;
}

Vyr::Ptr< Xcvr::TestPatternConfig const > CmisCliConfigSanitizer::testPatternConfig() const {
   return testPatternConfig_;
}

void CmisCliConfigSanitizer::handleTestPatternCapabilities( Quilo::IntfId const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf.toString() == primaryIntf() ) handleTestPatternCliConfig();
}

void CmisCliConfigSanitizer::handleTestPatternCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !started_ || adapterPresent() ) {
      VTRACE( moduvarSmTrace(), 9,
              "{} handleTestPatternCliConfig Module started is: {}, Presence is: {}, Adapter Presence is: {}"
              "deleting all PRBS config",
              name(), started_, xcvrStatus_ ? toString( xcvrStatus_->presence() ) : std::string_view(),
              adapterPresent() );
      if ( cmisConfigCli_->testPatternConfig() ) cmisConfigCli_->testPatternConfigIs( nullptr );
      return;
   }
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   if ( raw && raw->isActiveConfig() ) {
      processTestPatternConfig();
      return;
   }
   VTRACE( moduvarSmTrace(), 1,
           "{} handleTestPatternCliConfig no transceiver diag test pattern applied; deleting all PRBS config", name() );
   cmisConfigCli_->testPatternConfigIs( nullptr );
}

void CmisCliConfigSanitizer::processTestPatternConfig() {
   CMIS_SM_TRACE( name() );
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->testPatternConfig() : nullptr;
   VANTREL_ASSERT( raw, "a test-pattern request to sanitize" );
   auto sanitized = Vyr::make< Xcvr::TestPatternConfig >( raw->name() );
   sanitized->hasNotificationActiveIs( true );
   auto const caps = testPatternStatusDir_ ? Vyr::ptrCast< Xcvr::TestPatternCapabilities const >(
                                                testPatternStatusDir_->entityPtr(
                                                   Xcvr::testPatternCapabilitiesKey( primaryIntf() ) ) )
                                           : nullptr;
   bool pam4 = false;
   if ( intfStatus_ ) {
      auto const mode = intfStatus_->linkMode();
      pam4 = Interface::EthTypesApi::isPam4Mode( Interface::EthTypesApi::linkModeToEthSpeed( mode ),
                                                 Interface::EthTypesApi::linkModeToEthLaneCount( mode ) );
   }
   for ( std::uint8_t i = 0; i < 4; ++i ) {
      auto const side = static_cast< Xcvr::TestPatternSide >( i );
      auto const c = raw->sideConfig( side ).value_or( Xcvr::TestPatternSideConfig{} );
      if ( c.isValidSideConfig( caps.ptr(), side, pam4 ) ) {
         sanitized->sideConfigIs( side, c );
      } else {
         VTRACE( moduvarSmTrace(), 1, "{} PRBS Config Invalid for {}", name(), toString( side ) );
      }
   }
   if ( sanitized->isActiveConfig() ) {
      VTRACE( moduvarSmTrace(), 1, "PRBS Config marked as active, starting SM for {}", name() );
      cmisConfigCli_->testPatternConfigIs( sanitized );
   } else {
      cmisConfigCli_->testPatternConfigIs( nullptr );
   }
}

// ---------------------------------------------------------------- decoded EEPROM contents

void CmisCliConfigSanitizer::onCmisDecodedEepromContents( std::string_view attr, std::string const & ) {
   if ( attr != Xcvr::CmisDecodedEepromContents::Attr::testPatternContents ) return;
   handleCmisLoopbackCliConfig();
   vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
      cmisDecodedEepromContents_ ? cmisDecodedEepromContents_->testPatternContents() : nullptr );
}

void CmisCliConfigSanitizer::onTestPatternContentsIn( std::string_view, std::string const & ) {
   handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::updateEepromContentsPtr() {
   cmisDecodedEepromContentsIs( xcvrStatus_ ? xcvrStatus_->eepromContents() : nullptr );
}

void CmisCliConfigSanitizer::cmisDecodedEepromContentsIs( Vyr::Ptr< Xcvr::CmisDecodedEepromContents > const & d ) {
   if ( cmisDecodedEepromContents_.ptr() == d.ptr() ) return;
   dropReactor( vyrCmisDecodedEepromContents_ );
   cmisDecodedEepromContents_ = d;
   if ( d ) {
      vyrCmisDecodedEepromContents_ = std::make_unique< Reactor< Xcvr::CmisDecodedEepromContents > >(
         Vyr::Ptr< Xcvr::CmisDecodedEepromContents const >( d ), this, &Self::onCmisDecodedEepromContents,
         std::initializer_list< std::string_view >{ Xcvr::CmisDecodedEepromContents::Attr::testPatternContents } );
      vyrCmisDecodedEepromContents_->hasNotificationActiveIs( hasNotificationActive() );
      if ( !deleting_ ) handleCmisLoopbackCliConfig();
      vyr_CmisDecodedEepromContents_TestPatternContentsInIs( d->testPatternContents() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
   vyr_CmisDecodedEepromContents_TestPatternContentsInIs( d ? d->testPatternContents() : nullptr );
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > CmisCliConfigSanitizer::cmisDecodedEepromContentsDel() {
   auto old = cmisDecodedEepromContents_;
   dropReactor( vyrCmisDecodedEepromContents_ );
   cmisDecodedEepromContents_ = nullptr;
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
   return old;
}

void CmisCliConfigSanitizer::vyr_CmisDecodedEepromContents_TestPatternContentsInIs(
   Vyr::Ptr< Xcvr::CmisTestPatternEepromContents const > const & tp ) {
   if ( testPatternContentsIn_.ptr() == tp.ptr() ) return;
   if ( !tp ) {
      vyr_CmisDecodedEepromContents_TestPatternContentsInDel();
      return;
   }
   testPatternContentsIn_ = tp;
   if ( vyrTestPatternContentsIn_ ) {
      vyrTestPatternContentsIn_->notifierIs( tp.ptr() );
   } else {
      vyrTestPatternContentsIn_ = std::make_unique< Reactor< Xcvr::CmisTestPatternEepromContents > >(
         tp, this, &Self::onTestPatternContentsIn );
      vyrTestPatternContentsIn_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::vyr_CmisDecodedEepromContents_TestPatternContentsInDel() {
   dropReactor( vyrTestPatternContentsIn_ );
   testPatternContentsIn_ = nullptr;
}

// ---------------------------------------------------------------- loopback

namespace CmisLoopback {

namespace {
template< class Map >
void validateSide( SideValidation & v, Map const & entries ) {
   using Mode = Xcvr::CmisLoopback::Mode;
   bool first = true;
   for ( auto const & [ key, m ] : entries ) {
      if ( !( key < v.sideLanes ) ) continue;
      if ( first ) {
         first = false;
         v.noLaneSeen = false;
         if ( m != Mode::none ) v.lastMode = m;
      }
      bool const nonzero = m != Mode::none;
      if ( v.accepted && ( m == v.lastMode || v.perLaneSupported ) ) {
         if ( m == Mode::input ) v.accepted = v.inputSupported;
         else if ( m == Mode::output ) v.accepted = v.outputSupported;
         else if ( nonzero ) v.accepted = false;
      } else {
         v.accepted = false;
      }
      if ( nonzero ) {
         ++v.configuredLanes;
         v.lastMode = m;
      }
   }
   if ( v.accepted && v.configuredLanes > 0 && v.configuredLanes != v.sideLanes ) v.accepted = v.perLaneSupported;
}

bool bit( std::uint8_t b, unsigned n ) { return ( b >> n ) & 1u; }
} // namespace

CliConfigValidation validateCliConfig( Xcvr::CmisStatus const & status, Xcvr::CmisLoopback::CliConfig const & cfg ) {
   auto const decoded = status.eepromContents();
   auto const contents = decoded ? decoded->testPatternContents() : nullptr;
   std::uint8_t const caps = contents ? contents->loopback() : 0;
   CliConfigValidation r;
   r.simultaneousHostMediaSupported = bit( caps, 6 );
   r.host.inputSupported = bit( caps, 3 );
   r.host.outputSupported = bit( caps, 2 );
   r.host.perLaneSupported = bit( caps, 4 );
   r.host.sideLanes = status.capabilities().maxChannels;
   r.media.inputSupported = bit( caps, 1 );
   r.media.outputSupported = bit( caps, 0 );
   r.media.perLaneSupported = bit( caps, 5 );
   r.media.sideLanes = status.capabilities().lineSideChannels;
   validateSide( r.host, cfg.hostLoopbackMap() );
   validateSide( r.media, cfg.mediaLoopbackMap() );
   return r;
}

} // namespace CmisLoopback

void CmisCliConfigSanitizer::onCmisLoopbackConfig( std::string_view, std::string const & ) {
   handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::cmisLoopbackConfigIs( Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > const & lb ) {
   if ( vyrCmisLoopbackConfig_ && cmisLoopbackConfig_.ptr() == lb.ptr() ) return;
   if ( !lb ) {
      cmisLoopbackConfigDel();
      return;
   }
   cmisLoopbackConfig_ = lb;
   if ( vyrCmisLoopbackConfig_ ) {
      vyrCmisLoopbackConfig_->notifierIs( lb.ptr() );
   } else {
      vyrCmisLoopbackConfig_ =
         std::make_unique< Reactor< Xcvr::CmisLoopback::CliConfig > >( lb, this, &Self::onCmisLoopbackConfig );
      vyrCmisLoopbackConfig_->hasNotificationActiveIs( hasNotificationActive() );
   }
   if ( !deleting_ ) handleCmisLoopbackCliConfig();
}

void CmisCliConfigSanitizer::cmisLoopbackConfigDel() {
   dropReactor( vyrCmisLoopbackConfig_ );
   cmisLoopbackConfig_ = nullptr;
}

Vyr::Ptr< Xcvr::CmisLoopback::CliConfig const > CmisCliConfigSanitizer::cmisLoopbackConfig() const {
   return cmisLoopbackConfig_;
}

bool CmisCliConfigSanitizer::canSanitizeLoopbackConfig() const {
   auto const decoded = xcvrStatus_ ? xcvrStatus_->eepromContents() : nullptr;
   return started_ && modulePresent() && xcvrConfigCli_ && decoded && decoded->testPatternContents();
}

void CmisCliConfigSanitizer::handleCmisLoopbackCliConfig() {
   CMIS_SM_TRACE( name() );
   if ( !canSanitizeLoopbackConfig() ) {
      onLoopbackMissingSanitizerInput();
      return;
   }
   auto const raw = xcvrConfigCli_->cmisLoopbackConfig();
   if ( !raw ) {
      onLoopbackCliCfgRemoved();
      return;
   }
   auto const r = CmisLoopback::validateCliConfig( *xcvrStatus_, *raw );
   bool const forced = raw->forceHost() || raw->forceMedia();
   if ( !forced && r.host.accepted && r.host.configuredLanes > 0 && r.media.accepted &&
        r.media.configuredLanes > 0 && !r.simultaneousHostMediaSupported ) {
      onLoopbackInvalidSimultaneousCfg( true, true, false );
      return;
   }
   bool const host = r.host.configuredLanes > 0 && ( r.host.accepted || raw->forceHost() );
   bool const media = r.media.configuredLanes > 0 && ( r.media.accepted || raw->forceMedia() );
   doPropagateLoopbackConfig( media, host );
}

void CmisCliConfigSanitizer::doPropagateLoopbackConfig( bool media, bool host ) {
   auto const raw = xcvrConfigCli_ ? xcvrConfigCli_->cmisLoopbackConfig() : nullptr;
   VANTREL_ASSERT( raw, "a loopback request to propagate" );
   auto cfg = Vyr::make< Xcvr::CmisLoopback::Config >( name() );
   cfg->hasNotificationActiveIs( true );
   auto const & caps = xcvrStatus_->capabilities();
   if ( !CmisLoopback::propagateConfig( media, caps.lineSideChannels, raw->mediaLoopbackMap(),
                                        [ & ]( Xcvr::ChannelId k, Xcvr::CmisLoopback::Mode m ) {
                                           cfg->mediaLoopbackIs( k, m );
                                        } ) ) {
      VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig media side is invalid, omitting from sanitized config ",
              name() );
   }
   if ( !CmisLoopback::propagateConfig( host, caps.maxChannels, raw->hostLoopbackMap(),
                                        [ & ]( Xcvr::LaneId k, Xcvr::CmisLoopback::Mode m ) {
                                           cfg->hostLoopbackIs( k, m );
                                        } ) ) {
      VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig host side is invalid, omitting from sanitized config ",
              name() );
   }
   if ( ( media && !cfg->mediaLoopbackMap().empty() ) || ( host && !cfg->hostLoopbackMap().empty() ) ) {
      cmisConfigCli_->cmisLoopbackConfigIs( cfg );
      return;
   }
   VTRACE( moduvarSmTrace(), 5, "{} Sanitized LoopbackConfig is empty, removing sanitized config entity", name() );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackInvalidSimultaneousCfg( bool mediaConfigured, bool hostConfigured,
                                                               bool simultaneousSupported ) {
   VTRACE( moduvarSmTrace(), 5,
           "{} LoopbackConfig error: media side any configured is {}, host side any configured is {}, "
           "simultaneousHostMediaSupported is {}",
           name(), mediaConfigured, hostConfigured, simultaneousSupported );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackMissingSanitizerInput() {
   VANTREL_ASSERT( xcvrStatus_, "a CMIS status to sanitize the loopback request against" );
   auto const decoded = xcvrStatus_->eepromContents();
   auto const set = []( bool b ) { return b ? "is set" : "is null"; };
   VTRACE( moduvarSmTrace(), 5,
           "{} LoopbackConfig sanitization ignored  : sanitizerSm started {}, xcvr present {}, xcvrConfigCli {}, "
           "eepromContents {}, page13Data {}",
           name(), started_, toString( xcvrStatus_->presence() ), set( bool( xcvrConfigCli_ ) ), set( bool( decoded ) ),
           set( decoded && decoded->testPatternContents() ) );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

void CmisCliConfigSanitizer::onLoopbackCliCfgRemoved() {
   VTRACE( moduvarSmTrace(), 5, "{} LoopbackConfig removed, clearing sanitized config", name() );
   cmisConfigCli_->cmisLoopbackConfigIs( nullptr );
}

// ---------------------------------------------------------------- programmable output power

void CmisCliConfigSanitizer::handlePrgOutputPowerConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrStatus_ ) return;
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.valid = xcvrStatus_->capabilities().programmableOutputPower;
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
   if ( !xcvrConfig_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) handlePrgOutputPowerConfigChange( intf );
}

void CmisCliConfigSanitizer::handlePrgOutputPowerConfigChange( Pelin::String const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handlePrgOutputPowerConfigChange intf {}", name(), intf );
      return;
   }
   if ( !xcvrStatus_ || !xcvrStatus_->capabilities().programmableOutputPower ) {
      cmisCliPrgOutputPowerConfigSanitizerSmDel();
      VTRACE( moduvarSmTrace(), 5,
              "{} handlePrgOutputPowerConfigChange output power not programmable, txPowerConfig changes ignored",
              name() );
      return;
   }
   if ( auto entry = xgc_ ? xgc_->txPowerConfig( intf ) : Vyr::Ptr< Xcvr::PowerConfig >() ) {
      cmisCliPrgOutputPowerConfigSanitizerSmIs( xcvrStatus_, entry, cmisConfigCli_ );
      VTRACE( moduvarSmTrace(), 5,
              "{} handlePrgOutputPowerConfigChange txPowerConfig added, start prgOutputConfigSanitizerSm", name() );
      return;
   }
   cmisCliPrgOutputPowerConfigSanitizerSmDel();
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.targetPower = Xcvr::encodeEnhancedDomPower( xcvrStatus_->prgOutputPowerCapabilities().targetPower );
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
   VTRACE( moduvarSmTrace(), 5,
           "{} handlePrgOutputPowerConfigChange txPowerConfig removed, stop prgOutputConfigSanitizerSm", name() );
}

Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer > CmisCliConfigSanitizer::cmisCliPrgOutputPowerConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Xcvr::PowerConfig const > const & pc,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( prgOutputPowerSm_ && prgOutputPowerSm_->inputs() == std::tie( st, pc, cli ) ) return prgOutputPowerSm_;
   cmisCliPrgOutputPowerConfigSanitizerSmDel();
   prgOutputPowerSm_ = CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizerIs( st, pc, cli );
   return prgOutputPowerSm_;
}

void CmisCliConfigSanitizer::cmisCliPrgOutputPowerConfigSanitizerSmDel() {
   if ( !prgOutputPowerSm_ ) return;
   prgOutputPowerSm_->vyrDoZombieReactors( true );
   prgOutputPowerSm_->hasNotificationActiveIs( false );
   prgOutputPowerSm_ = nullptr;
}

CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizer(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : xcvrStatus_( xcvrStatus ), txPowerConfig_( txPowerConfig ), cmisConfigCli_( cmisConfigCli ) {
   if ( txPowerConfig_ ) {
      vyrTxPowerConfig_ = std::make_unique< SanitizerReactor< CmisCliPrgOutputPowerConfigSanitizer, Xcvr::PowerConfig > >(
         txPowerConfig_, this, &CmisCliPrgOutputPowerConfigSanitizer::onTxPowerConfig,
         std::initializer_list< std::string_view >{ Xcvr::PowerConfig::Attr::targetPower } );
   }
   handleInitialized();
}

CmisCliPrgOutputPowerConfigSanitizer::~CmisCliPrgOutputPowerConfigSanitizer() { vyrDoZombieReactors( true ); }

Vyr::Ptr< CmisCliPrgOutputPowerConfigSanitizer >
CmisCliPrgOutputPowerConfigSanitizer::CmisCliPrgOutputPowerConfigSanitizerIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::PowerConfig const > const & txPowerConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliPrgOutputPowerConfigSanitizer >( xcvrStatus, txPowerConfig, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCliPrgOutputPowerConfigSanitizer::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
}

void CmisCliPrgOutputPowerConfigSanitizer::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrTxPowerConfig_ ) vyrTxPowerConfig_->isZombieIs( z );
}

void CmisCliPrgOutputPowerConfigSanitizer::onTxPowerConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::PowerConfig::Attr::targetPower ) handleTxPowerChange();
}

void CmisCliPrgOutputPowerConfigSanitizer::handleTxPowerChange() {
   CMIS_SM_TRACE( name() );
   if ( !txPowerConfig_ || !xcvrStatus_ || !cmisConfigCli_ ) return;
   double const t = txPowerConfig_->targetPower();
   if ( t == -std::numeric_limits< double >::infinity() || std::isnan( t ) ) {
      char const * const fn = __PRETTY_FUNCTION__;
      VTRACE( moduvarSmTrace(), 4, "{} {} target power {} is ignored ", Vyr::functionSignature( fn ), name(), t );
      return;
   }
   auto const & caps = xcvrStatus_->prgOutputPowerCapabilities();
   double const p = t > caps.maxPower ? caps.maxPower : t < caps.minPower ? caps.minPower : t;
   VTRACE( moduvarSmTrace(), 1, "{} handleTxPowerChange new output power {} sanitized power {}", name(), t, p );
   auto c = cmisConfigCli_->cmisPrgOutputPowerCliConfig();
   c.targetPower = Xcvr::encodeEnhancedDomPower( p );
   cmisConfigCli_->cmisPrgOutputPowerCliConfigIs( c );
}

} // namespace Moduvar
