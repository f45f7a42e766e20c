#pragma once
// Performance monitoring of a CMIS slot, for its primary interface: the
// global switch and the interface's entry of the global configuration,
// resolved by the platform's helper and published as
// performanceMonitoringCliConfig. The frame keeps a
// CmisCliPerfMonConfigReactorSm while the module supports performance
// monitoring; that reactor keeps a CmisCliPerfMonConfigSanitizerSm while
// monitoring is asked for (globally or for the interface), made anew on
// every change of the switch or of the interface's entry.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Xcvr/CmisCliHelpers.h"

namespace Moduvar {

class CmisCliPerfMonConfigSanitizerSm : public Vyr::PtrInterface {
 public:
   CmisCliPerfMonConfigSanitizerSm( bool performanceMonitoringGlobal,
                                    Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
                                    Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   ~CmisCliPerfMonConfigSanitizerSm() override;
   static Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > CmisCliPerfMonConfigSanitizerSmIs(
      bool performanceMonitoringGlobal, Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const { return std::tie( performanceMonitoringGlobal_, performanceMonitoringConfig_, cmisConfigCli_ ); }
   bool performanceMonitoringGlobal() const { return performanceMonitoringGlobal_; }
   Pelin::String name() const { return cmisConfigCli_ ? cmisConfigCli_->name() : Pelin::String(); }
   bool deleting() const { return deleting_; }
   void handleInitialized();
   void handlePerformanceMonitoringConfigChange();
   Vyr::Ptr< Xcvr::PerfMonCliConfigHelper > perfMonCliConfigHelperIs(
      Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config );
   void perfMonCliConfigHelperDel();
   void vyrDoZombieReactors( bool z );

 private:
   void onPerformanceMonitoringConfig( std::string_view attr, std::string const & key );
   bool performanceMonitoringGlobal_;
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > performanceMonitoringConfig_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   Vyr::Ptr< Xcvr::PerfMonCliConfigHelper > perfMonCliConfigHelper_;
   std::unique_ptr< SanitizerReactor< CmisCliPerfMonConfigSanitizerSm, Xcvr::PerformanceMonitoringConfig > >
      vyrPerformanceMonitoringConfig_;
   bool deleting_ = false;
};

class CmisCliPerfMonConfigReactorSm : public Vyr::PtrInterface {
 public:
   CmisCliPerfMonConfigReactorSm( Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                                  Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
                                  Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   ~CmisCliPerfMonConfigReactorSm() override;
   static Vyr::Ptr< CmisCliPerfMonConfigReactorSm > CmisCliPerfMonConfigReactorSmIs(
      Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const { return std::tie( xgc_, xcvrConfig_, cmisConfigCli_ ); }
   Pelin::String name() const { return cmisConfigCli_ ? cmisConfigCli_->name() : Pelin::String(); }
   bool deleting() const { return deleting_; }
   void handleInitialized() { updatePerfMonCliConfigSanitizer(); }
   void updatePerfMonCliConfigSanitizer();
   void handlePerformanceMonitoringConfig( Pelin::String const & intf );
   void handlePerformanceMonitoringGlobal();
   Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > perfMonCliConfigSanitizerSmIs(
      bool global, Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
      Vyr::Ptr< CmisCliConfig > const & cli );
   void perfMonCliConfigSanitizerSmDel();
   Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > const & perfMonCliConfigSanitizerSm() const { return child_; }
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool z );

 private:
   Pelin::String primaryIntf() const;
   void onXgc( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::Xgc const > xgc_;
   Vyr::Ptr< Xcvr::XcvrConfig const > xcvrConfig_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   Vyr::Ptr< CmisCliPerfMonConfigSanitizerSm > child_;
   std::unique_ptr< SanitizerReactor< CmisCliPerfMonConfigReactorSm, Xcvr::Xgc > > vyrXgc_;
   bool deleting_ = false;
};
Vyr::Ptr< CmisCliPerfMonConfigReactorSm > cmisCliPerfMonConfigReactorSmFactory(
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Xcvr::XcvrConfig const > const & xcvrConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );

} // namespace Moduvar
