#include "Vantrel/cmis/CmisPerfMonConfig.h"

#include "Vantrel/cmis/OsfpReactorSm.h"

namespace Moduvar {

namespace {
constexpr std::uint8_t perfMonConfigValid = 1;
}

// ---------------------------------------------------------------- CmisPerfMonReactorSm

class CmisPerfMonReactorSm::VyrPerfMonSmStatus
      : public Vantrel::AgentReactor< CmisPerfMonReactorSm, Xcvr::PerfMonSmStatus > {
 public:
   using AgentReactor::AgentReactor;

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == "pollingRequestGeneration" ) owner()->handlePollingRequest();
   }
};

CmisPerfMonReactorSm::CmisPerfMonReactorSm(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus )
      : ctrlSm_( ctrlSm ), perfMonSmStatus_( perfMonSmStatus ) {
   if ( perfMonSmStatus_ ) {
      vyrPerfMonSmStatus_ = std::make_unique< VyrPerfMonSmStatus >( perfMonSmStatus_, this );
   }
}

CmisPerfMonReactorSm::~CmisPerfMonReactorSm() {
   if ( vyrPerfMonSmStatus_ ) vyrPerfMonSmStatus_->ownerIs( nullptr );
}

Vyr::Ptr< CmisPerfMonReactorSm > CmisPerfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus ) {
   auto r = Vyr::make< CmisPerfMonReactorSm >( ctrlSm, perfMonSmStatus );
   r->hasNotificationActiveIs( true );
   return r;
}

void CmisPerfMonReactorSm::handlePollingRequest() {
   if ( !ctrlSm_ ) return;
   if ( !ctrlSm_->initialized() ) {
      VTRACE( moduvarSmTrace(), 1, "{} ctrlSm not yet initialized, so returning.", ctrlSm_->name() );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} scheduling perfMonPollingRequest event for {}",
           ctrlSm_->name(), perfMonSmStatus_ ? perfMonSmStatus_->name() : "" );
   ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
   ctrlSm_->maybeTriggerEvent();
}

void CmisPerfMonReactorSm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrPerfMonSmStatus_ ) vyrPerfMonSmStatus_->hasNotificationActiveIs( on );
}

// ---------------------------------------------------------------- CmisPerfMonHelper

Vyr::Ptr< CmisPerfMonHelper > cmisPerfMonHelperFactory(
   Vyr::Ptr< Vyr::Entity const > const & parameterDirEntry,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Xcvr::PerfMonSmConfig > const & perfMonSmConfig ) {
   return Vyr::make< CmisPerfMonHelper >( parameterDirEntry, xcvrStatus, perfMonSmConfig );
}

void CmisPerfMonHelper::registerPerfMonParameters() {
   if ( !perfMonSmConfig_ ) return;
   std::uint32_t const lanes = xcvrStatus_ ? xcvrStatus_->capabilities().maxChannels : 0;
   for ( std::uint32_t lane = 0; lane < lanes && lane < 256; ++lane ) {
      std::string const type = "rxPower/" + std::to_string( lane );
      VTRACE( moduvarSmTrace(), 1, " registering parameter {} for performance monitoring", type );
      perfMonSmConfig_->perfMonParamConfigIs( type, static_cast< std::uint8_t >( lane ) );
   }
   perfMonSmConfig_->generationIs( perfMonSmConfig_->generation() + 1 );
}

// ---------------------------------------------------------------- the slot reactor's share

void OsfpReactorSm::handlePerformanceMonitoringConfig() {
   entryTrace( "handlePerformanceMonitoringConfig" );
   char const * const fn = __PRETTY_FUNCTION__;
   auto const name = ctrlSm_->name();
   auto const & ocsd = ctrlSm_->ocsd();
   auto const xcvr = ocsd ? ocsd->xcvrStatus() : nullptr;
   auto const pm = xcvr ? xcvr->xcvrPerfMonStatus() : nullptr;
   auto const & dir = perfMonSmConfigDir_;
   if ( !pm ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} does not support performance monitoring.", fn, name );
      if ( dir && dir->perfMonSmConfig( name ) ) {
         VTRACE( moduvarSmTrace(), 1, "{}: {} deleting perfMonSmConfig, since current module "
                 "does not support performance monitoring", fn, name );
         dir->perfMonSmConfigDel( name );
      }
      return;
   }
   std::uint8_t const state =
      cmisCliConfig_ ? cmisCliConfig_->performanceMonitoringCliConfig().state : 0;
   VTRACE( moduvarSmTrace(), 1, "{}: {} PM config state {}", fn, name, state );
   if ( state == perfMonConfigValid && dir ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} registering parameters in perfMonSmConfig", fn, name );
      auto const entry = dir->perfMonSmConfigIs( name );
      cmisPerfMonHelperFactory( nullptr, xcvr, entry )->registerPerfMonParameters();
      ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
      trigger();
   } else {
      VTRACE( moduvarSmTrace(), 1, "{}: {} deleting perfMonSmConfig, since cli config invalid", fn,
              name );
      if ( dir ) dir->perfMonSmConfigDel( name );
   }
   pm->performanceMonitoringConfigurationIs( state );
}

void OsfpReactorSm::handlePerfMonSmStatus( Pelin::String const & key ) {
   entryTrace( "handlePerfMonSmStatus" );
   char const * const fn = __PRETTY_FUNCTION__;
   if ( !ctrlSm_->initialized() ) return;
   // The directory is shared by every slot.
   if ( key != ctrlSm_->name() ) return;
   auto const & ocsd = ctrlSm_->ocsd();
   auto const xcvr = ocsd ? ocsd->xcvrStatus() : nullptr;
   auto const pm = xcvr ? xcvr->xcvrPerfMonStatus() : nullptr;
   if ( !pm ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} does not support performance monitoring", fn, key );
      return;
   }
   auto const entry = perfMonSmStatusDir_ ? perfMonSmStatusDir_->perfMonSmStatus( key ) : nullptr;
   if ( entry ) {
      VTRACE( moduvarSmTrace(), 1, "{}: perfMonSmStatus exists for {}. Scheduling initial reset PM "
              "counters event.", fn, key );
      ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
      trigger();
      perfMonReactorSmIs( ctrlSm_, entry );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{}: perfMonSmStatus does not exist for {} setting "
           "performanceMonitoringEnabled = false", fn, key );
   pm->performanceMonitoringEnabledIs( false );
   perfMonReactorSmDel();
}

Vyr::Ptr< CmisPerfMonReactorSm > OsfpReactorSm::perfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus ) {
   if ( perfMonReactorSm_ && perfMonReactorSm_->ctrlSm() == ctrlSm &&
        perfMonReactorSm_->perfMonSmStatus() == perfMonSmStatus ) {
      return perfMonReactorSm_;
   }
   perfMonReactorSmDel();
   perfMonReactorSm_ = CmisPerfMonReactorSmIs( ctrlSm, perfMonSmStatus );
   perfMonReactorSm_->hasNotificationActiveIs( true );
   return perfMonReactorSm_;
}

Vyr::Ptr< CmisPerfMonReactorSm > OsfpReactorSm::perfMonReactorSmDel() {
   Vyr::Ptr< CmisPerfMonReactorSm > r = std::move( perfMonReactorSm_ );
   perfMonReactorSm_ = nullptr;
   if ( r ) r->hasNotificationActiveIs( false );
   return r;
}

} // namespace Moduvar
