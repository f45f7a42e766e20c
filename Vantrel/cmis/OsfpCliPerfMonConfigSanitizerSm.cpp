#include "Vantrel/cmis/OsfpCliPerfMonConfigSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

// ---------------------------------------------------------------- the sanitizer

CmisCliPerfMonConfigSanitizerSm::CmisCliPerfMonConfigSanitizerSm(
   bool performanceMonitoringGlobal, Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : performanceMonitoringGlobal_( performanceMonitoringGlobal ), performanceMonitoringConfig_( config ),
        cmisConfigCli_( cmisConfigCli ) {
   if ( config ) {
      vyrPerformanceMonitoringConfig_ = std::make_unique<
         SanitizerReactor< CmisCliPerfMonConfigSanitizerSm, Xcvr::PerformanceMonitoringConfig > >(
         config, this, &CmisCliPerfMonConfigSanitizerSm::onPerformanceMonitoringConfig,
         std::initializer_list< std::string_view >{ Xcvr::PerformanceMonitoringConfig::Attr::enabled } );
   }
   handleInitialized();
}

CmisCliPerfMonConfigSanitizerSm::~CmisCliPerfMonConfigSanitizerSm() {
   vyrDoZombieReactors( true );
   perfMonCliConfigHelperDel();
}

Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > CmisCliPerfMonConfigSanitizerSm::CmisCliPerfMonConfigSanitizerSmIs(
   bool performanceMonitoringGlobal, Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliPerfMonConfigSanitizerSm >( performanceMonitoringGlobal, config, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCliPerfMonConfigSanitizerSm::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrPerformanceMonitoringConfig_ ) vyrPerformanceMonitoringConfig_->isZombieIs( z );
}

void CmisCliPerfMonConfigSanitizerSm::onPerformanceMonitoringConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::PerformanceMonitoringConfig::Attr::enabled ) handlePerformanceMonitoringConfigChange();
}

Vyr::Ptr< Xcvr::PerfMonCliConfigHelper > CmisCliPerfMonConfigSanitizerSm::perfMonCliConfigHelperIs(
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config ) {
   if ( perfMonCliConfigHelper_ && perfMonCliConfigHelper_->config() == config ) return perfMonCliConfigHelper_;
   perfMonCliConfigHelper_ = Xcvr::PerfMonCliConfigHelper::PerfMonCliConfigHelperIs( config );
   return perfMonCliConfigHelper_;
}

void CmisCliPerfMonConfigSanitizerSm::perfMonCliConfigHelperDel() {
   if ( perfMonCliConfigHelper_ ) perfMonCliConfigHelper_->hasNotificationActiveIs( false );
   perfMonCliConfigHelper_ = nullptr;
}

void CmisCliPerfMonConfigSanitizerSm::handleInitialized() {
   CMIS_SM_TRACE( name() );
   perfMonCliConfigHelperIs( performanceMonitoringConfig_ );
   handlePerformanceMonitoringConfigChange();
}

void CmisCliPerfMonConfigSanitizerSm::handlePerformanceMonitoringConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !cmisConfigCli_ || !perfMonCliConfigHelper_ ) return;
   VTRACE( moduvarSmTrace(), 1, "{} Cli enabled: {} performanceMonitoringGlobal: {}", name(),
           performanceMonitoringConfig_ && performanceMonitoringConfig_->enabled(), performanceMonitoringGlobal_ );
   cmisConfigCli_->performanceMonitoringCliConfigIs(
      perfMonCliConfigHelper_->resolvePerformanceMonitoringConfig( performanceMonitoringGlobal_ ) );
}

// ---------------------------------------------------------------- the reactor

CmisCliPerfMonConfigReactorSm::CmisCliPerfMonConfigReactorSm( Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                                              Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
                                                              Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : xgc_( xgc ), xcvrConfig_( xcvrConfig ), cmisConfigCli_( cmisConfigCli ) {
   if ( xgc_ ) {
      vyrXgc_ = std::make_unique< SanitizerReactor< CmisCliPerfMonConfigReactorSm, Xcvr::Xgc > >(
         xgc_, this, &CmisCliPerfMonConfigReactorSm::onXgc,
         std::initializer_list< std::string_view >{ Xcvr::Xgc::Attr::performanceMonitoringEnabled, Xcvr::Xgc::Attr::performanceMonitoringConfig } );
   }
   handleInitialized();
}

CmisCliPerfMonConfigReactorSm::~CmisCliPerfMonConfigReactorSm() {
   vyrDoZombieReactors( true );
   perfMonCliConfigSanitizerSmDel();
}

Vyr::Ptr< CmisCliPerfMonConfigReactorSm > CmisCliPerfMonConfigReactorSm::CmisCliPerfMonConfigReactorSmIs(
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliPerfMonConfigReactorSm >( xgc, xcvrConfig, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< CmisCliPerfMonConfigReactorSm > cmisCliPerfMonConfigReactorSmFactory(
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   return CmisCliPerfMonConfigReactorSm::CmisCliPerfMonConfigReactorSmIs( xgc, xcvrConfig, cmisConfigCli );
}

void CmisCliPerfMonConfigReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXgc_ ) vyrXgc_->hasNotificationActiveIs( on && !vyrXgc_->isZombie() );
   if ( child_ ) child_->hasNotificationActiveIs( on );
}

void CmisCliPerfMonConfigReactorSm::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrXgc_ ) vyrXgc_->isZombieIs( z );
}

Pelin::String CmisCliPerfMonConfigReactorSm::primaryIntf() const {
   auto const cfg = Vyr::ptrCast< Xcvr::CmisConfig const >( xcvrConfig_ );
   return cfg ? cfg->intfName( 0 ).value_or( Pelin::String() ) : Pelin::String();
}

void CmisCliPerfMonConfigReactorSm::onXgc( std::string_view attr, std::string const & key ) {
   using A = Xcvr::Xgc::Attr;
   if ( attr == A::performanceMonitoringEnabled ) handlePerformanceMonitoringGlobal();
   else if ( attr == A::performanceMonitoringConfig ) handlePerformanceMonitoringConfig( key );
}

void CmisCliPerfMonConfigReactorSm::handlePerformanceMonitoringGlobal() {
   VTRACE( moduvarSmTrace(), 1, "{} {}", name(), xgc_ && xgc_->performanceMonitoringEnabled() );
   updatePerfMonCliConfigSanitizer();
}

void CmisCliPerfMonConfigReactorSm::handlePerformanceMonitoringConfig( Pelin::String const & intf ) {
   if ( intf != primaryIntf() ) return;
   VTRACE( moduvarSmTrace(), 1, "{}", intf );
   updatePerfMonCliConfigSanitizer();
}

void CmisCliPerfMonConfigReactorSm::updatePerfMonCliConfigSanitizer() {
   if ( !cmisConfigCli_ ) return;
   auto const entry = xgc_ ? xgc_->performanceMonitoringConfig( primaryIntf() )
                           : Vyr::Ptr< Xcvr::PerformanceMonitoringConfig >();
   bool const global = xgc_ && xgc_->performanceMonitoringEnabled();
   if ( !global && !entry ) {
      cmisConfigCli_->performanceMonitoringCliConfigIs( {} );
      perfMonCliConfigSanitizerSmDel();
      VTRACE( moduvarSmTrace(), 1,
              "{} xgc->performanceMonitoringConfig does not exist and global PM config is false -> stop "
              "perfMonCliConfigSanitizerSm.",
              name() );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} intf PM config: {}, global PM config: {} -> start perfMonCliConfigSanitizerSm",
           name(), static_cast< bool >( entry ), global );
   perfMonCliConfigSanitizerSmDel();
   perfMonCliConfigSanitizerSmIs( global, entry, cmisConfigCli_ );
}

Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > CmisCliPerfMonConfigReactorSm::perfMonCliConfigSanitizerSmIs(
   bool global, Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( child_ && child_->inputs() == std::tie( global, config, cli ) ) return child_;
   perfMonCliConfigSanitizerSmDel();
   child_ = CmisCliPerfMonConfigSanitizerSm::CmisCliPerfMonConfigSanitizerSmIs( global, config, cli );
   return child_;
}

void CmisCliPerfMonConfigReactorSm::perfMonCliConfigSanitizerSmDel() {
   if ( !child_ ) return;
   child_->vyrDoZombieReactors( true );
   child_->hasNotificationActiveIs( false );
   child_ = nullptr;
}

// ---------------------------------------------------------------- the frame's side

void CmisCliConfigSanitizer::handlePerformanceMonitoringStatus() {
   CMIS_SM_TRACE( name() );
   if ( xcvrStatus_ && xcvrStatus_->performanceMonitoringStatus() ) {
      perfMonCliConfigReactorSmIs( xgc_, xcvrConfig_, cmisConfigCli_ );
      return;
   }
   cmisConfigCli_->performanceMonitoringCliConfigIs( {} );
   perfMonCliConfigReactorSmDel();
}

Vyr::Ptr< CmisCliPerfMonConfigReactorSm > CmisCliConfigSanitizer::perfMonCliConfigReactorSmIs(
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & cfg,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( perfMonSm_ && perfMonSm_->inputs() == std::tie( xgc, cfg, cli ) ) return perfMonSm_;
   perfMonCliConfigReactorSmDel();
   perfMonSm_ = CmisCliPerfMonConfigReactorSm::CmisCliPerfMonConfigReactorSmIs( xgc, cfg, cli );
   return perfMonSm_;
}

void CmisCliConfigSanitizer::perfMonCliConfigReactorSmDel() {
   if ( !perfMonSm_ ) return;
   perfMonSm_->vyrDoZombieReactors( true );
   perfMonSm_->hasNotificationActiveIs( false );
   perfMonSm_ = nullptr;
}

} // namespace Moduvar
