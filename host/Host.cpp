// The simulated switch the agent runs in: the host builds the switch's
// directories, slots and modules from the switch file, loads the agent
// library and creates the agent over them, and plays the file's timed
// events on virtual time. Here: its construction and destruction, the calls
// into the agent's type registry, what it tells of its slots, its start and
// its loop. Beside it, by topic:
//   Host.Build.cpp          building the switch: directories, cells, slots,
//                           interfaces, modules on the board, slot hardware
//   Host.Agent.cpp          the agent: its library, the objects its children
//                           take, its creation, deletion and restart, the lane manager
//   Host.OutsideAgents.cpp  the agents around it the host plays: temperature
//                           sensors, PHY agents, performance monitoring
//   Host.Events.cpp         the switch file's timed events: modules inserted and
//                           removed, bus faults, command-line changes, PHYs held
//   Host.Internal.h         what these share
#include "host/Host.Internal.h"

#include "Rellu/Rellu.h"
#include "Xcvr/Cmis.h"

#include <algorithm>

namespace VantrelHost {

namespace {

// No object: nothing, or an empty handle.
bool isEmpty( Vyr::Value const & v ) {
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &v );
   return std::holds_alternative< std::monostate >( v ) || ( p && !*p );
}

} // namespace

Host::Host( SwitchDesc desc, HostOptions opts )
      : desc_( std::move( desc ) ), opts_( opts ), loop_( opts.realTime ) {
}

Host::~Host() {
   // The agents go first, while everything they watch still exists.
   if ( laneMgr_ ) invoke( *laneMgr_, "xcvrLaneMgrStartupSmDel" );
   laneMgr_ = nullptr;
   deleteAgent();
   rootObjects_.clear();
   tempSensorObjects_.clear();
   statusHelper_ = nullptr;
   rj45ConfigDirSm_ = nullptr;
   intfXcvrStatusReactor_ = nullptr;
   statusDirWatcher_.reset();
   reloadEnd_.reset();
   qsfpPhys_.clear();
   slots_.clear();
   accels_.clear();
   keep_.clear();
   // Every toggle's default is on: what the switch set reads as it again.
   for ( auto const & t : desc_.toggles ) Xcvr::toggleStateIs( t.first, true );
}

Vyr::Ptr< Vyr::PtrInterface > Host::create( std::string const & type, std::string const & name ) {
   auto p = Vyr::TypeRegistry::instance().create( type, Vyr::Args( { name } ) );
   if ( p ) keep_.push_back( p );
   return p;
}

std::optional< Vyr::Value > Host::invoke( Vyr::PtrInterface & obj, std::string const & op,
                                          std::vector< Vyr::Value > args ) {
   try {
      Vyr::SideScope side( Vyr::ExecSide::agent );
      return Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( args ) ) );
   } catch ( Vyr::Args::ArgError const & e ) {
      std::fprintf( stderr, "vantrel-host: %s: %s\n", op.c_str(), e.what() );
      return std::nullopt;
   }
}

std::optional< std::vector< Vyr::Value > > Host::arguments( Vyr::PtrInterface const & obj,
                                                            std::string_view op,
                                                            Objects const & objects,
                                                            std::string * error ) {
   auto fail = [ & ]( std::string const & why ) -> std::optional< std::vector< Vyr::Value > > {
      if ( error ) *error = std::string( op ) + ": " + why;
      return std::nullopt;
   };
   auto type = obj.fwkType();
   auto sig = type ? type->signature( op ) : nullptr;
   if ( !sig ) {
      return fail( "the type " + ( type ? type->name : std::string( "of the object" ) ) +
                   " publishes no parameters for it" );
   }
   return arguments( *sig, op, objects, error );
}

std::optional< std::vector< Vyr::Value > > Host::arguments( Vyr::Signature const & sig_, std::string_view op,
                                                            Objects const & objects, std::string * error ) {
   auto fail = [ & ]( std::string const & why ) -> std::optional< std::vector< Vyr::Value > > {
      if ( error ) *error = std::string( op ) + ": " + why;
      return std::nullopt;
   };
   auto const * sig = &sig_;
   std::vector< Vyr::Value > args;
   args.reserve( sig->size() );
   for ( auto const & p : *sig ) {
      auto it = objects.find( p.name );
      bool const missing = it == objects.end() || isEmpty( it->second );
      // An optional parameter without an object ends the list.
      if ( missing && p.optional ) break;
      if ( missing ) return fail( "no object for parameter " + p.name + " (" + p.typeName() + ")" );
      if ( !p.fits( it->second ) ) {
         return fail( "the object for parameter " + p.name + " is " + Vyr::valueTypeName( it->second ) +
                      ", not " + p.typeName() );
      }
      args.push_back( it->second );
   }
   return args;
}

std::optional< Vyr::Value > Host::invoke( Vyr::PtrInterface & obj, std::string const & op,
                                          Objects const & objects, std::string * error ) {
   auto args = arguments( obj, op, objects, error );
   if ( !args ) return std::nullopt;
   try {
      Vyr::SideScope side( Vyr::ExecSide::agent );
      auto r = Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( *args ) ) );
      if ( !r && error ) *error = op + ": no such operation";
      return r;
   } catch ( Vyr::Args::ArgError const & e ) {
      if ( error ) *error = e.what();
      return std::nullopt;
   }
}

Vyr::Ptr< Vyr::PtrInterface > Host::rootSm() const {
   if ( !agent_ ) return {};
   auto a = Vyr::attributeGet( *agent_, "moduvarAgentSm" );
   if ( !a ) return {};
   auto p = std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*a );
   return p ? *p : Vyr::Ptr< Vyr::PtrInterface >();
}

Sim::SlotHardware * Host::slotHardware( std::string const & slot ) const {
   auto it = slots_.find( slot );
   return it == slots_.end() ? nullptr : it->second->hardware.get();
}

std::optional< bool > Host::hardwarePresence( std::string const & slot ) const {
   auto it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hwStatus ) return std::nullopt;
   return it->second->hwStatus->modulePresent();
}

// Every controller identifies and publishes a module it takes within 9 s
// of its insertion, of the agent's start or of the command line giving it
// back: an SFP within 2 s, a QSFP or
// CMIS module within about 6.5 s, a mid-board module within 7.5 s, a CFP2
// module within 6.5 s, or 8.5 s in a slot that also runs CFP2-DCO modules
// (its warm-up is 5 s there). A module not published present sooner is not
// taken (damaged, of another kind than its cage, given up).
constexpr Vyr::Seconds bringUpWindow = 10.0;

bool Host::bringingUp( std::string const & slot ) const {
   auto const it = slots_.find( slot );
   if ( it == slots_.end() || !it->second->hardware ) return false;
   Vyr::Seconds const since = std::max( { it->second->insertedAt, it->second->givenBackAt, agentCreatedAt_ } );
   return loop_.now() - since < bringUpWindow;
}

Sim::SlotAccess * Host::slotAccess( std::string const & slot ) const {
   auto it = slots_.find( slot );
   return it == slots_.end() ? nullptr : it->second->access.ptr();
}

bool Host::start( std::string * error, bool resetReady ) {
   if ( started_ ) return true;
   Rellu::keptStateDirIs( desc_.keptStateDir );
   // The switch's toggles, in place before the agent first asks.
   for ( auto const & [ name, on ] : desc_.toggles ) Xcvr::toggleStateIs( name, on );
   if ( !buildObjects( error ) || !loadAgent( error ) ) return false;
   started_ = true;
   auto root = rootSm();
   if ( !root ) {
      if ( error ) *error = "the agent has no root state machine";
      return false;
   }
   if ( opts_.xcvrConfigReady && !startLaneMgr( error ) ) return false;
   if ( resetReady ) Vyr::attributeSet( *root, "resetReady", true );
   invoke( *root, "handleReady" );
   scheduleEvents();
   return true;
}

void Host::runFor( Vyr::Seconds d ) { loop_.runFor( d ); }
void Host::runUntil( Vyr::Seconds t ) { loop_.runUntil( t ); }

std::optional< Vyr::Seconds > Host::xcvrWarmAt() const {
   return stages_ ? stages_->completedAt( "XcvrWarm" ) : std::nullopt;
}

unsigned Host::xcvrWarmCount() const {
   return completion_ ? completion_->stageCompleted( "XcvrWarm" ).value_or( 0 ) : 0;
}

bool Host::startupComplete() const {
   return startupModeConfig_ && startupModeConfig_->startupComplete();
}

} // namespace VantrelHost
