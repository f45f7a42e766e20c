#pragma once
// Performance monitoring of a CFP2-DCO module from the command line: the
// global configuration's entry for the slot's lane-0 interface, checked
// against what the module supports and published as the module's
// performance-monitoring configuration state.
//
//  - Cfp2CliConfig: what the sanitizers settled on (performanceMonitoringCliConfig:
//    0 not applicable, 1 enabled, 2 disabled).
//  - Cfp2CliConfigSanitizerSm: watches the transceiver status (its
//    performance-monitoring status comes and goes with the module's support)
//    and the global configuration's performanceMonitoringConfig collection;
//    keeps a Cfp2CliPerfMonConfigSanitizerSm while lane 0's interface has an
//    entry there and the module has a performance-monitoring status.
//  - Cfp2CliPerfMonConfigSanitizerSm: follows that entry's enabled flag and
//    writes the state to the performance-monitoring status and to
//    Cfp2CliConfig.
//
// The CFP2-DCO start creates the three (Cfp2CtrlSm::cfp2DcoControllerStart);
// they stay until the controller goes.
#include "Vantrel/core/AgentReactor.h"

#include "Xcvr/Cfp2.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <tuple>

namespace Moduvar {

#define CFP2_CLI_CONFIG_FIELDS( A, P, C, E, O )                                   \
   A( Xcvr::PerformanceMonitoringConfigState, performanceMonitoringCliConfig,     \
      Xcvr::PerformanceMonitoringConfigState::notApplicable )
class Cfp2CliConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Cfp2CliConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CFP2_CLI_CONFIG_FIELDS )
   // Created with notification on.
   static Vyr::Ptr< Cfp2CliConfig > Cfp2CliConfigIs( std::string const & name );
};
// The type registry's factory: as Cfp2CliConfig::Cfp2CliConfigIs.
Vyr::Ptr< Cfp2CliConfig > cfp2CliConfigFactory( std::string const & name );

class Cfp2CliPerfMonConfigSanitizerSm;
class Cfp2CliConfigSanitizerSm;

namespace Cfp2CliDetail {
// A sanitizer's nested reactor: nothing reaches the owner once the reactor
// is a zombie or has lost its owner (AgentReactor), or while the owner goes.
template< class Owner, class W >
class Reactor : public Vantrel::AgentReactor< Owner, W > {
 public:
   using Route = void ( Owner::* )( std::string_view, std::string const & );
   Reactor( Vyr::Ptr< W const > const & w, Owner * o, Route r ) : Vantrel::AgentReactor< Owner, W >( w, o ), route_( r ) {}

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      auto * o = this->owner();
      if ( o->deleting() ) return;
      ( o->*route_ )( attr, key );
   }

 private:
   Route route_;
};
} // namespace Cfp2CliDetail

class Cfp2CliPerfMonConfigSanitizerSm : public Vyr::PtrInterface {
 public:
   Cfp2CliPerfMonConfigSanitizerSm( Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
                                    Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
                                    Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );
   ~Cfp2CliPerfMonConfigSanitizerSm() override;
   static Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > Cfp2CliPerfMonConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
      Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );
   auto inputs() const { return std::tie( xcvrStatus_, performanceMonitoringConfig_, cfp2CliConfig_ ); }
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & performanceMonitoringConfig() const {
      return performanceMonitoringConfig_;
   }
   Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig() const { return cfp2CliConfig_; }
   std::string name() const { return xcvrStatus_ ? xcvrStatus_->name() : std::string(); }
   bool deleting() const { return deleting_; }
   void handleInitialized();
   void handlePerformanceMonitoringConfigChange();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   void onPerformanceMonitoringConfig( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::Cfp2NewStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > performanceMonitoringConfig_;
   Vyr::Ptr< Cfp2CliConfig > cfp2CliConfig_;
   std::unique_ptr< Cfp2CliDetail::Reactor< Cfp2CliPerfMonConfigSanitizerSm, Xcvr::PerformanceMonitoringConfig > >
      vyrPerformanceMonitoringConfig_;
   bool deleting_ = false;
   bool active_ = false;
};

class Cfp2CliConfigSanitizerSm : public Vyr::PtrInterface {
 public:
   Cfp2CliConfigSanitizerSm( Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
                             Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
                             Vyr::Ptr< Xcvr::Xgc const > const & xgc,
                             Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );
   ~Cfp2CliConfigSanitizerSm() override;
   static Vyr::Ptr< Cfp2CliConfigSanitizerSm > Cfp2CliConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
      Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );
   auto inputs() const { return std::tie( xcvrStatus_, xcvrConfig_, xgc_, cfp2CliConfig_ ); }
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus() const { return xcvrStatus_; }
   Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig() const { return xcvrConfig_; }
   Vyr::Ptr< Xcvr::Xgc const > const & xgc() const { return xgc_; }
   Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig() const { return cfp2CliConfig_; }
   std::string name() const { return xcvrStatus_ ? xcvrStatus_->name() : std::string(); }
   bool deleting() const { return deleting_; }

   void handleInitialized();
   // Every interface of the slot, lane by lane.
   void handlePerformanceMonitoringConfig();
   // One interface: only lane 0's carries the module's configuration.
   void handlePerformanceMonitoringConfig( std::string const & intf );

   Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > const & cfp2CliPerfMonConfigSanitizerSm() const { return child_; }
   Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > cfp2CliPerfMonConfigSanitizerSmIs(
      Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus,
      Vyr::Ptr< Xcvr::PerformanceMonitoringConfig const > const & config,
      Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );
   Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > cfp2CliPerfMonConfigSanitizerSmDel();
   void hasNotificationActiveIs( bool on ) override;
   void vyrDoZombieReactors( bool zombie );

 private:
   std::string lane0Intf() const;
   void onXcvrStatus( std::string_view attr, std::string const & key );
   void onXgc( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::Cfp2NewStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::Cfp2Config const > xcvrConfig_;
   Vyr::Ptr< Xcvr::Xgc const > xgc_;
   Vyr::Ptr< Cfp2CliConfig > cfp2CliConfig_;
   Vyr::Ptr< Cfp2CliPerfMonConfigSanitizerSm > child_;
   std::unique_ptr< Cfp2CliDetail::Reactor< Cfp2CliConfigSanitizerSm, Xcvr::Cfp2NewStatus > > vyrXcvrStatus_;
   std::unique_ptr< Cfp2CliDetail::Reactor< Cfp2CliConfigSanitizerSm, Xcvr::Xgc > > vyrXgc_;
   bool deleting_ = false;
   bool active_ = false;
};
Vyr::Ptr< Cfp2CliConfigSanitizerSm > cfp2CliConfigSanitizerSmFactory(
   Vyr::Ptr< Xcvr::Cfp2NewStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::Cfp2Config const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::Xgc const > const & xgc, Vyr::Ptr< Cfp2CliConfig > const & cfp2CliConfig );

} // namespace Moduvar
