// The agent's root entity and the operations the host reaches the agent
// and its root through: the root's handles by the names of their
// parameters, its handlers, and what the host reads of its controllers.
#include "Vantrel/agent/ModuvarAgent.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"

namespace Moduvar {

Vyr::Signature const & ModuvarAgentSmHandles::signature() {
#define MA_SIG( T, n, d, w ) Vyr::param< T >( #n ),
   static Vyr::Signature const sig = { MODUVAR_AGENT_HANDLES( MA_SIG ) };
#undef MA_SIG
   return sig;
}

namespace {
template< class T >
struct HandleTarget;
template< class T >
struct HandleTarget< Vyr::Ptr< T > > {
   using type = T;
};

// One argument of moduvarAgentSmIs: a handle, or the slot id (empty when
// the argument is).
template< class T >
T handleArg( Vyr::Args const & a, std::size_t i ) {
   if constexpr ( std::is_same_v< T, std::string > ) {
      return std::holds_alternative< std::monostate >( a[ i ] ) ? std::string() : a.str( i );
   } else {
      return a.ptr< typename HandleTarget< T >::type >( i );
   }
}
} // namespace

ModuvarAgentSmHandles ModuvarAgentSmHandles::fromArgs( Vyr::Args const & a ) {
   if ( a.size() != count ) {
      throw Vyr::Args::ArgError( "moduvarAgentSmIs takes " + std::to_string( count ) +
                                 " arguments, got " + std::to_string( a.size() ) );
   }
   ModuvarAgentSmHandles h;
   std::size_t i = 0;
#define MA_FROM( T, n, d, w ) h.n = handleArg< T >( a, i++ );
   MODUVAR_AGENT_HANDLES( MA_FROM )
#undef MA_FROM
   return h;
}

} // namespace Moduvar


// ---------------------------------------------------------------- root entity
VantrelAgent::~VantrelAgent() {
   moduvarAgentSmDel();
   xcvrTempSensorAgentSmDel();
   perfMonCreatorSmDel();
   domFallbackThresholdDirDel();
}

Vyr::Ptr< VantrelAgent > vantrelAgentFactory( std::string const & name ) {
   auto a = Vyr::make< VantrelAgent >( name );
   a->hasNotificationActiveIs( true );
   return a;
}

// ---------------------------------------------------------------- registry
namespace {

using Moduvar::ModuvarAgentSm;

Vyr::Value ptrValue( Vyr::PtrInterface * p ) { return Vyr::Ptr< Vyr::PtrInterface >( p ); }

// The host reaches the agent only through these records.
struct Registration {
   Vyr::TypeRegistrar< VantrelAgent > agent{ "VantrelAgent" };
   Vyr::TypeRegistrar< ModuvarAgentSm > root{ "ModuvarAgentSm" };

   Registration() {
      agent.factory( []( Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return vantrelAgentFactory( a.size() ? a.str( 0 ) : std::string() );
      } );
      agent.op( "moduvarAgentSmIs", Moduvar::ModuvarAgentSmHandles::signature(),
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   auto sm = s.moduvarAgentSmIs( Moduvar::ModuvarAgentSmHandles::fromArgs( a ) );
                   if ( sm && s.domFallbackThresholdDir() ) {
                      sm->domFallbackThresholdDirIs( s.domFallbackThresholdDir() );
                   }
                   return ptrValue( sm.ptr() );
                } );
      agent.op( "xcvrTempSensorAgentSmIs", XcvrTempSensorAgentSm::Handles::signature(),
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   return ptrValue(
                      s.xcvrTempSensorAgentSmIs( XcvrTempSensorAgentSm::Handles::fromArgs( a ) ).ptr() );
                } );
      // The three objects of the root that feed performance monitoring, under
      // the root's names.
      agent.op( "perfMonCreatorSmIs",
                { Vyr::param< Vyr::Ptr< Xcvr::PerfMonSmConfigDir const > >( "perfMonSmConfigDir" ),
                  Vyr::param< Vyr::Ptr< Xcvr::PerfMonSmStatusDir > >( "perfMonSmStatusDir" ),
                  Vyr::param< Vyr::Ptr< Xcvr::XcvrPerfMonDir > >( "xcvrPerfMonDir" ) },
                []( VantrelAgent & s, Vyr::Args const & a ) {
                   return ptrValue( s.perfMonCreatorSmIs( a.ptr< Xcvr::PerfMonSmConfigDir const >( 0 ),
                                                          a.ptr< Xcvr::PerfMonSmStatusDir >( 1 ),
                                                          a.ptr< Xcvr::XcvrPerfMonDir >( 2 ) )
                                       .ptr() );
                } );
      // The fallback table is the agent's; the root hands it to the slot
      // controllers it creates.
      agent.op( "domFallbackThresholdDirIs", []( VantrelAgent & s, Vyr::Args const & ) {
         auto dir = s.domFallbackThresholdDirIs( "domFallbackThresholdDir" );
         if ( auto sm = s.moduvarAgentSm() ) sm->domFallbackThresholdDirIs( dir );
         return ptrValue( dir.ptr() );
      } );
      agent.op( "moduvarAgentSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.moduvarAgentSmDel().ptr() );
      } );
      agent.op( "xcvrTempSensorAgentSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.xcvrTempSensorAgentSmDel().ptr() );
      } );
      agent.op( "perfMonCreatorSmDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.perfMonCreatorSmDel().ptr() );
      } );
      agent.op( "domFallbackThresholdDirDel", []( VantrelAgent & s, Vyr::Args const & ) {
         return ptrValue( s.domFallbackThresholdDirDel().ptr() );
      } );

      // Handlers of the root: without an argument they act on every slot of
      // their kind; the per-kind ones take a slot name.
      using Handler = void ( ModuvarAgentSm::* )();
      using SlotHandler = void ( ModuvarAgentSm::* )( std::string const & );
      struct Plain { char const * name; Handler h; };
      for ( auto const & p : std::initializer_list< Plain >{
               { "handleReady", &ModuvarAgentSm::handleReady },
               { "handleTimeout", &ModuvarAgentSm::handleTimeout },
               { "handleInitialized", &ModuvarAgentSm::handleInitialized },
               { "handleXcvrLaneConfigReady", &ModuvarAgentSm::handleXcvrLaneConfigReady },
               { "handleCfpxTuneConfig", &ModuvarAgentSm::handleCfpxTuneConfig },
               { "handlePerformanceMonitoringPeriodConfig",
                 &ModuvarAgentSm::handlePerformanceMonitoringPeriodConfig },
               { "handleSubdomainStatusDir", &ModuvarAgentSm::handleSubdomainStatusDir },
               { "enable1GOnQuorrelSfpPorts_ManufacturingHook",
                 &ModuvarAgentSm::enable1GOnQuorrelSfpPorts_ManufacturingHook } } ) {
         Handler h = p.h;
         root.op( p.name, [ h ]( ModuvarAgentSm & s, Vyr::Args const & ) { ( s.*h )(); } );
      }
      struct Kind { char const * name; Handler all; SlotHandler one; };
      for ( auto const & k : std::initializer_list< Kind >{
               { "handleSfpPlus", &ModuvarAgentSm::handleSfpPlus, &ModuvarAgentSm::handleSfpPlus },
               { "handleQsfpPlus", &ModuvarAgentSm::handleQsfpPlus, &ModuvarAgentSm::handleQsfpPlus },
               { "handleMbo", &ModuvarAgentSm::handleMbo, &ModuvarAgentSm::handleMbo },
               { "handleCfp2", &ModuvarAgentSm::handleCfp2, &ModuvarAgentSm::handleCfp2 },
               { "handleCmis", &ModuvarAgentSm::handleCmis, &ModuvarAgentSm::handleCmis },
               { "handleSfpDd", &ModuvarAgentSm::handleSfpDd, &ModuvarAgentSm::handleSfpDd } } ) {
         Handler all = k.all;
         SlotHandler one = k.one;
         root.op( k.name, { Vyr::optionalParam< std::string >( "slot" ) },
                  [ all, one ]( ModuvarAgentSm & s, Vyr::Args const & a ) {
                     if ( a.size() ) ( s.*one )( a.str( 0 ) );
                     else ( s.*all )();
                  } );
      }
      for ( auto const & k : std::initializer_list< std::pair< char const *, SlotHandler > >{
               { "handleXcvrConfigCli", &ModuvarAgentSm::handleXcvrConfigCli },
               { "handleLineSystemCliConfig", &ModuvarAgentSm::handleLineSystemCliConfig },
               { "handleXcvrCmisCdbConfigCli", &ModuvarAgentSm::handleXcvrCmisCdbConfigCli } } ) {
         SlotHandler one = k.second;
         root.op( k.first, { Vyr::param< std::string >( "slot" ) },
                  [ one ]( ModuvarAgentSm & s, Vyr::Args const & a ) { ( s.*one )( a.str( 0 ) ); } );
      }
      // The slice generation's watch: started, moved or (empty) stopped, and
      // the entity watched.
      root.op( "slotGenerationIs",
               { Vyr::param< Vyr::Ptr< Zumb::GenerationEntity const > >( "slotGeneration" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) {
                  s.slotGenerationIs( a.ptr< Zumb::GenerationEntity const >( 0 ) );
               } );
      root.op( "slotGeneration", []( ModuvarAgentSm & s, Vyr::Args const & ) -> Vyr::Ptr< Vyr::PtrInterface > {
         return Vyr::Ptr< Vyr::PtrInterface >( const_cast< Zumb::GenerationEntity * >( s.slotGeneration() ) );
      } );
      // The sanitized command-line configuration of a CMIS slot (empty for
      // a slot without a CMIS controller).
      root.op( "cmisCliConfig", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
                  auto const ctrl = s.osfpCtrlSm( a.str( 0 ) );
                  return ctrl ? Vyr::Ptr< Vyr::PtrInterface >( ctrl->cmisConfigCli().ptr() )
                              : Vyr::Ptr< Vyr::PtrInterface >();
               } );
      // What a CFP2 slot's performance-monitoring sanitizers settled on
      // (empty before a CFP2-DCO module was handed over, or for a slot
      // without a CFP2 controller).
      root.op( "cfp2CliConfig", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> Vyr::Ptr< Vyr::PtrInterface > {
                  auto const ctrl = s.cfp2CtrlSm( a.str( 0 ) );
                  return ctrl ? Vyr::Ptr< Vyr::PtrInterface >( ctrl->cfp2CliConfig().ptr() )
                              : Vyr::Ptr< Vyr::PtrInterface >();
               } );
      // The control state, by name, of a slot's QSFP or SFP controller, or
      // with adapter true of the controller that runs the module an adapter
      // carries: the SFP controller behind a QSFP slot's QSFP-to-SFP
      // adapter, and in a CMIS cage the SFP controller of a DSFP or SFP-DD
      // cage's adapter or the nested QSFP controller (or, behind a QSA in
      // the cage, the nested QSFP controller's SFP controller). Empty when there is no
      // such controller. The host shows from it what the controller holds
      // the module as (faulty, not yet initialised), which no status entity
      // carries.
      root.op( "sffCtrlState",
               { Vyr::param< std::string >( "slot" ), Vyr::optionalParam< bool >( "adapter" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  bool const adapter = a.size() > 1 && a.boolean( 1 );
                  if ( auto const q = s.qsfpPlusCtrlSm( a.str( 0 ) ) ) {
                     if ( !adapter ) return std::string( Moduvar::toString( q->ctrlState() ) );
                     auto const sw = q->qsfpToSfpSwizzler();
                     auto const sfp = sw ? sw->sfpPlusCtrlSm() : Vyr::Ptr< Moduvar::SfpPlusCtrlSm >();
                     return sfp ? std::string( Moduvar::toString( sfp->ctrlState() ) ) : std::string();
                  }
                  if ( adapter ) {
                     auto const cmis = s.osfpCtrlSm( a.str( 0 ) );
                     if ( !cmis ) return {};
                     // The root holds the SFP controller of a CMIS cage's
                     // adapter under the slot's name.
                     if ( auto const sfp = s.sfpPlusCtrlSm( a.str( 0 ) ) ) {
                        return std::string( Moduvar::toString( sfp->ctrlState() ) );
                     }
                     auto const sw = Vyr::ptrCast< Moduvar::CmisSwizzlerSm >( cmis->activeSm() );
                     auto const nested = sw && sw->osfpToQsfpSwizzler() ? sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm()
                                                                         : Vyr::Ptr< Moduvar::QsfpPlusCtrlSm >();
                     if ( !nested ) return {};
                     // A QSA in the cage: the SFP it carries is run by the
                     // nested QSFP controller's own adapter.
                     auto const qsw = nested->qsfpToSfpSwizzler();
                     if ( auto const sfp = qsw ? qsw->sfpPlusCtrlSm() : Vyr::Ptr< Moduvar::SfpPlusCtrlSm >() ) {
                        return std::string( Moduvar::toString( sfp->ctrlState() ) );
                     }
                     return std::string( Moduvar::toString( nested->ctrlState() ) );
                  }
                  auto const sfp = s.sfpPlusCtrlSm( a.str( 0 ) );
                  return sfp ? std::string( Moduvar::toString( sfp->ctrlState() ) ) : std::string();
               } );
      // The control state, by name, of a mid-board slot's controller; empty
      // when the slot has none. No status entity says that the controller
      // gave the module up (faulty) or was taken out of service by a client
      // (diagnostics, disabled): the host shows it from this.
      root.op( "mboCtrlState", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  auto const m = s.mboCtrlSm( a.str( 0 ) );
                  return m ? std::string( Moduvar::toString( m->ctrlState() ) ) : std::string();
               } );
      // The same for a CFP2 slot's controller: no status entity says that
      // it holds the module faulty (it stopped answering, or failed its
      // checks), which the host shows.
      root.op( "cfp2CtrlState", { Vyr::param< std::string >( "slot" ) },
               []( ModuvarAgentSm & s, Vyr::Args const & a ) -> std::string {
                  auto const c = s.cfp2CtrlSm( a.str( 0 ) );
                  return c ? std::string( Moduvar::toString( c->ctrlState() ) ) : std::string();
               } );
   }
} registration;

} // namespace
