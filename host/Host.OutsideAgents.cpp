// The agents around the transceiver agent, as the host plays them: the
// temperature sensors' objects, the PHY agents that publish external PHYs'
// signals, and the performance-monitoring agent that asks CMIS slots for
// their parameters every period.
#include "host/Host.Internal.h"

#include "Environment/Temperature.h"
#include "Errdisable/Errdisable.h"

namespace VantrelHost {

// The temperature sensors' objects: a sensor configuration
// ("DomTemperatureSensor<name>", with the switch file's limits) for every
// transceiver, the overheat switch, and the error-disable configuration.
void Host::buildTemperatureObjects() {
   auto const & t = desc_.temperature;
   envTempConfig_ = Vyr::make< Environment::Temperature::Config >( "tempConfig" );
   envTempConfig_->hasNotificationActiveIs( true );
   tempSensorStatusDir_ = Vyr::make< Vyr::Dir >( "tempSensorStatus" );
   xgcInit_ = Vyr::make< Xcvr::XgcInit >( "xgcInit" );
   xgcInit_->errDisableOnXcvrOverheatIs( t.errDisableOnOverheat );
   errDisableConfig_ = Vyr::make< Errdisable::Config >( "errdisableConfig" );
   for ( auto const & [ name, cfg ] : xcvrConfigDir_->xcvrConfigMap() ) {
      auto c = envTempConfig_->tempSensorConfigIs( "DomTemperatureSensor" + name );
      double limit = t.criticalThreshold;
      for ( auto const & [ n, l ] : t.limits ) {
         if ( n == name ) limit = l;
      }
      c->criticalThresholdIs( limit );
      c->targetTemperatureIs( t.targetTemperature );
   }
}

Vyr::Ptr< Errdisable::CauseStatus > Host::overheatCauseStatus() const {
   auto it = tempSensorObjects_.find( "overheatCauseStatus" );
   if ( it == tempSensorObjects_.end() ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   return p ? Vyr::ptrCast< Errdisable::CauseStatus >( *p ) : nullptr;
}

Vyr::Ptr< Vyr::PtrInterface > Host::tempSensorAgent() const {
   if ( !agent_ ) return {};
   auto a = Vyr::attributeGet( *agent_, "xcvrTempSensorAgentSm" );
   if ( !a ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*a );
   return p ? *p : nullptr;
}

// The PHY agents of the switch publish under the slice's sequence-status
// path, one entry per agent, which the agent mounts when the transceiver
// configuration says the switch has external PHYs.
Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > Host::phyAgentIs( std::string const & name,
                                                                     Fru::GenerationId generationId ) {
   Vyr::SideScope side( Vyr::ExecSide::host );
   if ( !seqStatusDir_ ) {
      seqStatusDir_ = Vyr::make< Vyr::Dir >( std::string( "interface/sorvan/eth/seq/slice/" ) + sliceName );
      entityManager_->entityIs( seqStatusDir_ );
   }
   auto e = Vyr::ptrCast< Interface::EthPhyIntfSeqStatusDirEntry >( seqStatusDir_->entityPtr( name ) );
   if ( !e ) {
      e = Vyr::make< Interface::EthPhyIntfSeqStatusDirEntry >( name );
      e->hasNotificationActiveIs( true );
      e->generationIdIs( generationId );
      seqStatusDir_->entityIs( e );
   }
   return e;
}

Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry > Host::phyAgent( std::string const & name ) const {
   return seqStatusDir_ ? Vyr::ptrCast< Interface::EthPhyIntfSeqStatusDirEntry >( seqStatusDir_->entityPtr( name ) )
                        : Vyr::Ptr< Interface::EthPhyIntfSeqStatusDirEntry >();
}

void Host::extPhySignalStatusIs( std::string const & intf, Interface::PhySignalStatus s, std::string const & agent ) {
   auto const entry = phyAgentIs( agent );
   // External PHYs the switch did not declare: the configuration says so
   // now, and the agent, readied again, mounts their status. Called from
   // outside the loop: the mount, which completes from the loop, is let run
   // now, so the status below already reaches the relay.
   if ( !xcvrConfigDir_->extPhyPresent() ) {
      xcvrConfigDir_->extPhyPresentIs( true );
      if ( auto const root = rootSm() ) {
         invoke( *root, "handleReady" );
         loop_.runPending();
      }
   }
   Vyr::SideScope side( Vyr::ExecSide::host );
   entry->ethPhyIntfSeqStatusIs( intf )->extPhySignalStatusIs( s );
}

// ---------------------------------------------------------------- performance-monitoring agent

namespace {
bool isCmisKind( SlotKind k ) {
   return k == SlotKind::osfp || k == SlotKind::qsfpDd || k == SlotKind::qsfpCmis ||
          k == SlotKind::dsfp || k == SlotKind::sfpDd;
}
template< class T >
Vyr::Ptr< T > rootObject( Objects const & objects, std::string const & name ) {
   auto const it = objects.find( name );
   if ( it == objects.end() ) return {};
   auto const * p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &it->second );
   return p ? Vyr::ptrCast< T >( *p ) : Vyr::Ptr< T >();
}
} // namespace

void Host::perfMonAgentIs( Vyr::Seconds period, std::FILE * out ) {
   if ( pmTimer_ ) loop_.cancel( pmTimer_ );
   pmTimer_ = 0;
   pmPeriod_ = period;
   pmOut_ = out;
   if ( period <= 0 ) return;
   perfMonAgentConfigure();
   pmTimer_ = loop_.schedule( loop_.now() + period, [ this ] {
      pmTimer_ = 0;
      perfMonAgentTick();
   } );
}

// The agent asks for performance monitoring through the global
// configuration's switch, as an operator would; each CMIS slot's sanitizer
// resolves it (on only while the slot's module offers performance
// monitoring). The agent's entry for a slot exists once the slot has
// registered its parameters, as an outside agent learns of them.
void Host::perfMonAgentConfigure() {
   auto const statusDir = rootObject< Xcvr::PerfMonSmStatusDir >( rootObjects_, "perfMonSmStatusDir" );
   auto const configDir = rootObject< Xcvr::PerfMonSmConfigDir >( rootObjects_, "perfMonSmConfigDir" );
   if ( xgc_ ) xgc_->performanceMonitoringEnabledIs( true );
   for ( auto const & s : desc_.slots ) {
      if ( !isCmisKind( s.kind ) ) continue;
      auto const st = xcvrStatusDir_ ? Vyr::ptrCast< Xcvr::CmisStatus >( xcvrStatusDir_->entityPtr( s.name ) )
                                     : Vyr::Ptr< Xcvr::CmisStatus >();
      bool const want = st && st->performanceMonitoringStatus();
      if ( !statusDir ) continue;
      bool const registered = want && configDir && configDir->perfMonSmConfig( s.name );
      if ( registered && !statusDir->perfMonSmStatus( s.name ) ) statusDir->perfMonSmStatusIs( s.name );
      if ( !registered && statusDir->perfMonSmStatus( s.name ) ) statusDir->perfMonSmStatusDel( s.name );
   }
}

void Host::perfMonAgentTick() {
   auto const statusDir = rootObject< Xcvr::PerfMonSmStatusDir >( rootObjects_, "perfMonSmStatusDir" );
   auto const configDir = rootObject< Xcvr::PerfMonSmConfigDir >( rootObjects_, "perfMonSmConfigDir" );
   auto const pmDir = rootObject< Xcvr::XcvrPerfMonDir >( rootObjects_, "xcvrPerfMonDir" );
   if ( !statusDir || !configDir || !pmDir ) return;
   perfMonAgentConfigure();
   ++pmGeneration_;
   for ( auto const & s : desc_.slots ) {
      if ( !isCmisKind( s.kind ) ) continue;
      auto const config = configDir->perfMonSmConfig( s.name );
      auto const status = statusDir->perfMonSmStatus( s.name );
      if ( !status ) continue;
      if ( config ) {
         // What the last interval's request brought.
         if ( pmOut_ && pmGeneration_ > 1 ) {
            auto const done = config->pollingDone();
            std::fprintf( pmOut_, "pm %.3f %s generation %u done %u%s", loop_.now(),
                          Vyr::printable( s.name ).c_str(), pmGeneration_ - 1, done.generationId,
                          done.completed ? " completed" : " not collected" );
            for ( auto const & [ key, o ] : config->polledObservablesMap() ) {
               std::fprintf( pmOut_, " %s=%g/%g/%g", key.toString().c_str(), o.first, o.second, o.third );
            }
            std::fputc( '\n', pmOut_ );
         }
         // The agent collects every parameter the slot registered.
         auto const entry = pmDir->pmCurrentDirIs( s.name )->parameterDirEntryIs( "parameters" );
         for ( auto const & [ type, c ] : config->perfMonParamConfigMap() ) entry->parameterIs( type, true );
      }
      status->pollingRequestIs( { pmGeneration_, true } );
   }
   pmTimer_ = loop_.schedule( loop_.now() + pmPeriod_, [ this ] {
      pmTimer_ = 0;
      perfMonAgentTick();
   } );
}

} // namespace VantrelHost
