#include "Vantrel/cfp2/Cfp2CliConfigSanitizerSm.h"

#include "Vantrel/cfp2/Cfp2Internal.h"

namespace Moduvar {

namespace {

Vyr::TraceHandle const & tr = Cfp2Detail::tr();
using PmState = Xcvr::PerformanceMonitoringConfigState;

Vyr::TypeRegistrar< Cfp2CliConfig > regCfp2CliConfig( "Moduvar::Cfp2CliConfig" );
[[maybe_unused]] bool const regCfp2CliConfigFactory =
   ( regCfp2CliConfig.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
        return cfp2CliConfigFactory( a.size() ? a.str( 0 ) : std::string() );
     } ),
     true );
Vyr::TypeRegistrar< Cfp2CliConfigSanitizerSm > regCfp2CliConfigSanitizerSm( "Moduvar::Cfp2CliConfigSanitizerSm" );
Vyr::TypeRegistrar< Cfp2CliPerfMonConfigSanitizerSm > regCfp2CliPerfMonConfigSanitizerSm(
   "Moduvar::Cfp2CliPerfMonConfigSanitizerSm" );

} // namespace

Vyr::Ptr< Cfp2CliConfig > Cfp2CliConfig::Cfp2CliConfigIs( std::string const & name ) {
   auto c = Vyr::make< Cfp2CliConfig >( name );
   c->hasNotificationActiveIs( true );
   return c;
}

Vyr::Ptr< Cfp2CliConfig > cfp2CliConfigFactory( std::string const & name ) {
   return Cfp2CliConfig::Cfp2CliConfigIs( name );
}

// ---------------------------------------------------------------- one interface's entry
Cfp2CliPerfMonConfigSanitizerSm::Cfp2CliPerfMonConfigSanitizerSm(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig )
      : xcvrStatus_( xcvrStatus ), performanceMonitoringConfig_( config ), cfp2CliConfig_( cfp2CliConfig ) {
   if ( config ) {
      vyrPerformanceMonitoringConfig_ = std::make_unique<
         Cfp2CliDetail::Reactor< Cfp2CliPerfMonConfigSanitizerSm, Xcvr::PerformanceMonitoringConfig > >(
         config, this, &Cfp2CliPerfMonConfigSanitizerSm::onPerformanceMonitoringConfig );
   }
   handleInitialized();
}

Cfp2CliPerfMonConfigSanitizerSm::~Cfp2CliPerfMonConfigSanitizerSm() {
   vyrDoZombieReactors( true );
   if ( vyrPerformanceMonitoringConfig_ ) vyrPerformanceMonitoringConfig_->ownerIs( nullptr );
}

Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > Cfp2CliPerfMonConfigSanitizerSm::Cfp2CliPerfMonConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig ) {
   auto s = Vyr::make< Cfp2CliPerfMonConfigSanitizerSm >( xcvrStatus, config, cfp2CliConfig );
   s->hasNotificationActiveIs( true );
   return s;
}

void Cfp2CliPerfMonConfigSanitizerSm::hasNotificationActiveIs( bool on ) {
   if ( on == active_ ) return;
   active_ = on;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrPerformanceMonitoringConfig_ ) vyrPerformanceMonitoringConfig_->hasNotificationActiveIs( on );
}

void Cfp2CliPerfMonConfigSanitizerSm::vyrDoZombieReactors( bool zombie ) {
   deleting_ = zombie;
   if ( vyrPerformanceMonitoringConfig_ ) vyrPerformanceMonitoringConfig_->isZombieIs( zombie );
}

void Cfp2CliPerfMonConfigSanitizerSm::onPerformanceMonitoringConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::PerformanceMonitoringConfig::Attr::enabled ) handlePerformanceMonitoringConfigChange();
}

void Cfp2CliPerfMonConfigSanitizerSm::handleInitialized() {
   VTRACE( tr, 5, "{} cfp2CliPerfMonConfigSanitizerSm initialized", name() );
   handlePerformanceMonitoringConfigChange();
}

void Cfp2CliPerfMonConfigSanitizerSm::handlePerformanceMonitoringConfigChange() {
   bool const enabled = performanceMonitoringConfig_ && performanceMonitoringConfig_->enabled();
   auto const state = enabled ? PmState::enabled : PmState::disabled;
   VTRACE( tr, 5, "{} Cli enabled: {}", name(), enabled );
   if ( xcvrStatus_ ) {
      if ( auto const & pm = xcvrStatus_->performanceMonitoringStatus() ) {
         pm->performanceMonitoringConfigurationIs( static_cast< std::uint8_t >( state ) );
      }
   }
   if ( cfp2CliConfig_ ) cfp2CliConfig_->performanceMonitoringCliConfigIs( state );
}

// ---------------------------------------------------------------- the slot's sanitizer
Cfp2CliConfigSanitizerSm::Cfp2CliConfigSanitizerSm( Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
                                                    Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
                                                    Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                                    Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig )
      : xcvrStatus_( xcvrStatus ), xcvrConfig_( xcvrConfig ), xgc_( xgc ), cfp2CliConfig_( cfp2CliConfig ) {
   if ( xcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< Cfp2CliDetail::Reactor< Cfp2CliConfigSanitizerSm, Xcvr::Cfp2NewStatus > >(
         xcvrStatus_, this, &Cfp2CliConfigSanitizerSm::onXcvrStatus );
      vyrXcvrStatus_->hasNotificationActiveIs( true );
   }
   if ( xgc_ ) {
      vyrXgc_ = std::make_unique< Cfp2CliDetail::Reactor< Cfp2CliConfigSanitizerSm, Xcvr::Xgc > >(
         xgc_, this, &Cfp2CliConfigSanitizerSm::onXgc );
      vyrXgc_->hasNotificationActiveIs( true );
   }
   handleInitialized();
}

Cfp2CliConfigSanitizerSm::~Cfp2CliConfigSanitizerSm() {
   vyrDoZombieReactors( true );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->ownerIs( nullptr );
   if ( vyrXgc_ ) vyrXgc_->ownerIs( nullptr );
   cfp2CliPerfMonConfigSanitizerSmDel();
}

Vyr::Ptr< Cfp2CliConfigSanitizerSm > Cfp2CliConfigSanitizerSm::Cfp2CliConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig ) {
   auto s = Vyr::make< Cfp2CliConfigSanitizerSm >( xcvrStatus, xcvrConfig, xgc, cfp2CliConfig );
   s->hasNotificationActiveIs( true );
   return s;
}

Vyr::Ptr< Cfp2CliConfigSanitizerSm > cfp2CliConfigSanitizerSmFactory(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig ) {
   return Cfp2CliConfigSanitizerSm::Cfp2CliConfigSanitizerSmIs( xcvrStatus, xcvrConfig, xgc, cfp2CliConfig );
}

void Cfp2CliConfigSanitizerSm::hasNotificationActiveIs( bool on ) {
   if ( on == active_ ) return;
   active_ = on;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->hasNotificationActiveIs( on );
   if ( vyrXgc_ ) vyrXgc_->hasNotificationActiveIs( on );
   if ( child_ ) child_->hasNotificationActiveIs( on );
}

void Cfp2CliConfigSanitizerSm::vyrDoZombieReactors( bool zombie ) {
   deleting_ = zombie;
   if ( vyrXcvrStatus_ ) vyrXcvrStatus_->isZombieIs( zombie );
   if ( vyrXgc_ ) vyrXgc_->isZombieIs( zombie );
}

void Cfp2CliConfigSanitizerSm::onXcvrStatus( std::string_view attr, std::string const & ) {
   // The pass depends on whether the module has a performance-monitoring
   // status; nothing else of the status matters here.
   if ( attr == Xcvr::Cfp2NewStatus::Attr::performanceMonitoringStatus ) handlePerformanceMonitoringConfig();
}

void Cfp2CliConfigSanitizerSm::onXgc( std::string_view attr, std::string const & key ) {
   if ( attr == Xcvr::Xgc::Attr::performanceMonitoringConfig ) handlePerformanceMonitoringConfig( key );
}

std::string Cfp2CliConfigSanitizerSm::lane0Intf() const {
   return xcvrConfig_ ? xcvrConfig_->intfName( 0 ).value_or( std::string() ) : std::string();
}

void Cfp2CliConfigSanitizerSm::handleInitialized() {
   VTRACE( tr, 5, "{} cfp2CliConfigSanitizerSm initialized", name() );
   handlePerformanceMonitoringConfig();
}

void Cfp2CliConfigSanitizerSm::handlePerformanceMonitoringConfig() {
   if ( !xcvrConfig_ ) return;
   // The map is ordered by lane.
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) {
      if ( deleting_ ) return;
      handlePerformanceMonitoringConfig( intf );
   }
}

void Cfp2CliConfigSanitizerSm::handlePerformanceMonitoringConfig( std::string const & intf ) {
   auto const lane0 = lane0Intf();
   // A transceiver without a lane-0 interface carries no configuration.
   if ( lane0.empty() || intf != lane0 ) return;
   auto const & pm = xcvrStatus_ ? xcvrStatus_->performanceMonitoringStatus() : Vyr::Ptr< Xcvr::XcvrPerfMonStatus >();
   if ( !pm ) {
      cfp2CliPerfMonConfigSanitizerSmDel();
      if ( cfp2CliConfig_ ) cfp2CliConfig_->performanceMonitoringCliConfigIs( PmState::notApplicable );
      VTRACE( tr, 5, "{} module does not support performance-monitoring, so performanceMonitoringConfig changes ignored.",
              name() );
      return;
   }
   auto const entry = xgc_ ? xgc_->performanceMonitoringConfig( intf ) : Vyr::Ptr< Xcvr::PerformanceMonitoringConfig >();
   if ( entry ) {
      cfp2CliPerfMonConfigSanitizerSmIs( xcvrStatus_, entry, cfp2CliConfig_ );
      VTRACE( tr, 5, "{} performanceMonitoringConfig added, start cfp2CliPerfMonConfigSanitizerSm", name() );
      return;
   }
   pm->performanceMonitoringConfigurationIs( static_cast< std::uint8_t >( PmState::disabled ) );
   cfp2CliPerfMonConfigSanitizerSmDel();
   if ( cfp2CliConfig_ ) cfp2CliConfig_->performanceMonitoringCliConfigIs( PmState::disabled );
   VTRACE( tr, 5, "{} performanceMonitoringConfig does not exist, stop cfp2CliPerfMonConfigSanitizerSm", name() );
}

Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > Cfp2CliConfigSanitizerSm::cfp2CliPerfMonConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig ) {
   if ( child_ && child_->inputs() == std::tie( xcvrStatus, config, cfp2CliConfig ) ) return child_;
   cfp2CliPerfMonConfigSanitizerSmDel();
   child_ = Cfp2CliPerfMonConfigSanitizerSm::Cfp2CliPerfMonConfigSanitizerSmIs( xcvrStatus, config, cfp2CliConfig );
   if ( !active_ ) child_->hasNotificationActiveIs( false );
   return child_;
}

Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > Cfp2CliConfigSanitizerSm::cfp2CliPerfMonConfigSanitizerSmDel() {
   auto old = std::move( child_ );
   child_ = nullptr;
   if ( old ) {
      old->vyrDoZombieReactors( true );
      old->hasNotificationActiveIs( false );
   }
   return old;
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in Cfp2CliConfigSanitizerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( Cfp2CliConfig, CFP2_CLI_CONFIG_FIELDS )
} // namespace Moduvar
