// Every operation reachable by name through the type registry, called from
// outside with arguments that do not fit: the wrong number, the wrong types,
// objects of another type, and values that fit the types but not the agent
// (a lane without a lane reactor, a slot or interface that does not exist).
// Each is refused with a trace; none stops the agent, and the switch runs on.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/OsfpDiagSm.h"
#include "Vantrel/cmis/OsfpReactorSm.h"
#include "Vantrel/lanemgr/XcvrLaneMgr.h"
#include "Vantrel/phy/SfpOpReactorSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <cmath>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// Values of each kind the registry carries, to pick fitting and misfitting
// arguments from.
std::vector< Vyr::Value > candidates() {
   return { Vyr::Value( std::int64_t( 0 ) ),       Vyr::Value( std::int64_t( -1 ) ),
            Vyr::Value( std::int64_t( 1 ) << 40 ), Vyr::Value( 0.5 ),
            Vyr::Value( std::string( "x" ) ),      Vyr::Value( true ),
            Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >() ),
            Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( Vyr::make< Xcvr::Xgc >( "notWanted" ) ) ),
            Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( Vyr::make< Vyr::Dir >( "notWanted" ) ) ) };
}

std::optional< Vyr::Value > fitting( Vyr::Param const & p ) {
   for ( auto const & v : candidates() ) {
      if ( p.fits( v ) ) return v;
   }
   return std::nullopt;
}

std::vector< Vyr::Value > misfits( Vyr::Param const & p ) {
   std::vector< Vyr::Value > out;
   for ( auto const & v : candidates() ) {
      if ( !p.fits( v ) ) out.push_back( v );
   }
   return out;
}

std::string describe( Vyr::Value const & v ) {
   if ( auto i = std::get_if< std::int64_t >( &v ) ) return std::to_string( *i );
   if ( auto s = std::get_if< std::string >( &v ) ) return "\"" + *s + "\"";
   return Vyr::valueTypeName( v );
}

class RegistryCall : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "TypeRegistry", 0 );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 1 );
      // The mid-board slot with its module, so that its controller exists.
      auto sw = busySwitch();
      for ( auto & s : sw.slots ) {
         if ( s.kind != K::mbo ) continue;
         VantrelHost::MboDesc m;
         std::vector< unsigned > channels;
         for ( unsigned c = 0; c < 12; ++c ) channels.push_back( c );
         m.names.push_back( { s.name, channels, 1, 0 } );
         s.mbo = m;
      }
      start( sw );
      host().runFor( 30 );
   }
   Vyr::Ptr< Xcvr::CmisStatus > status( char const * slot ) {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( slot ) );
   }
   Vantrel::XcvrLaneMgrSm * laneCore() {
      auto mgr = Vyr::ptrCast< Vantrel::XcvrLaneMgr >( host().laneMgr() );
      auto const & s = mgr ? mgr->xcvrLaneMgrStartupSm() : Vyr::Ptr< Vantrel::XcvrLaneMgrStartupSm >();
      return s ? s->laneMgrSm().ptr() : nullptr;
   }
   // One live object of every type that has operations, by type name. The
   // CMIS slot Ethernet5 is put in diagnostics with temperature polling, so
   // its diagnostics machines exist.
   std::map< std::string, Vyr::Ptr< Vyr::PtrInterface > > targets() {
      std::map< std::string, Vyr::Ptr< Vyr::PtrInterface > > t;
      auto add = [ &t ]( Vyr::Ptr< Vyr::PtrInterface > const & p ) {
         if ( p && p->fwkType() ) t[ p->fwkType()->name ] = p;
      };
      add( host().agent() );
      add( host().rootSm() );
      add( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
      add( agentRoot().cfp2CtrlSm( "Ethernet4" ) );
      auto c = ctrl( "Ethernet5" );
      add( c );
      if ( c ) {
         add( c->reactorSm() );
         host().invoke( *c, "enterDiagPlus" );
         host().runFor( 1 );
         if ( auto d = Vyr::ptrCast< Moduvar::OsfpDiagSm >( c->diagSm() ) ) {
            add( d );
            add( d->tempPollingSm() );
         }
      }
      add( std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "statusHelper" ) ) );
      add( host().tuningExceptionReader() );
      add( host().intfXcvrStatusReactor() );
      add( host().rj45ConfigDirSm() );
      add( host().tempSensorAgent() );
      add( agentRoot().mboCtrlSm( "Ethernet3" ) );
      add( Vyr::TypeRegistry::instance().create( "RelluPStore::Restorer",
                                                 Vyr::Args( { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >(
                                                    host().xcvrStatusDir() ) ) } ) ) );
      auto mgr = Vyr::ptrCast< Vantrel::XcvrLaneMgr >( host().laneMgr() );
      add( mgr );
      if ( mgr ) add( mgr->xcvrLaneMgrStartupSm() );
      if ( auto core = laneCore() ) {
         add( Vyr::Ptr< Vyr::PtrInterface >( core ) );
         add( core->ethIntfSm( Quilo::IntfId( "Ethernet5/1" ) ) );
         add( core->xcvrStatusSm( "Ethernet5" ) );
      }
      // The CMIS slot's adapter creator, and an SFP converter of each kind
      // over nothing.
      add( agentRoot().adapterCreatorSm( "Ethernet5" ) );
      add( Moduvar::DsfpToSfpHardwareConverter::DsfpToSfpHardwareConverterIs( {} ) );
      add( Moduvar::SfpDdToSfpHardwareConverter::SfpDdToSfpHardwareConverterIs( {} ) );
      // The copper PHY operations: a reactor, a register queue and its
      // debugging client.
      auto q = Moduvar::SfpMraUbok::SfpMraUbokIs();
      add( q );
      add( Moduvar::SfpMraTestClient::SfpMraTestClientIs( q ) );
      add( Moduvar::SfpOpReactorSm::SfpOpReactorSmIs(
         "Ethernet1", Moduvar::SfpTestOpReactorCallback::SfpTestOpReactorCallbackIs( "Ethernet1" ),
         Xcvr::XcvrBaseTProgrammingModel::programmingModel1, nullptr,
         Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" ), 0.3 ) );
      return t;
   }
   // Calls op and expects a refusal, traced, with nothing returned.
   void expectRefused( Vyr::PtrInterface & obj, std::string const & op, std::vector< Vyr::Value > args,
                       std::string const & what ) {
      SCOPED_TRACE( obj.fwkType()->name + "." + op + ": " + what );
      auto const before = refusals();
      bool refused = false;
      try {
         Vyr::TypeRegistry::instance().invoke( obj, op, Vyr::Args( std::move( args ) ) );
      } catch ( Vyr::Args::ArgError const & ) {
         refused = true;
      }
      EXPECT_TRUE( refused );
      EXPECT_EQ( refusals(), before + 1 ) << "the refusal was not traced";
   }
   static std::size_t refusals() { return traced( "refused" ); }
   static std::size_t traced( std::string const & text ) {
      std::size_t n = 0;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) ++n;
      }
      return n;
   }
   // The switch runs on as before.
   void expectStillRunning() {
      host().runFor( 30 );
      for ( auto const * s : { "Ethernet5", "Ethernet6" } ) {
         SCOPED_TRACE( s );
         ASSERT_TRUE( ctrl( s ) );
         EXPECT_EQ( status( s )->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_EQ( status( s )->xcvrState().state, 1u );
      }
   }
};

// Every operation publishes its parameters (an operation without any takes
// none), so every call can be checked before it runs.
TEST_F( RegistryCall, EveryOperationPublishesItsParameters ) {
   auto & reg = Vyr::TypeRegistry::instance();
   std::size_t ops = 0;
   for ( auto const & name : reg.typeNames() ) {
      auto const * t = reg.type( name );
      for ( auto const & [ op, f ] : t->ops ) {
         ++ops;
         EXPECT_TRUE( t->signatures.count( op ) ) << name << "." << op << " publishes no parameters";
      }
   }
   EXPECT_GT( ops, 50u );
}

// For every operation of every type: one argument too many, one too few, and
// in each position a value of a kind that does not fit, the others fitting.
// The check refuses each before the operation runs.
TEST_F( RegistryCall, ArgumentListsThatDoNotFitAreRefusedBeforeTheOperationRuns ) {
   auto objects = targets();
   auto & reg = Vyr::TypeRegistry::instance();
   std::size_t calls = 0;
   for ( auto const & name : reg.typeNames() ) {
      auto const * t = reg.type( name );
      if ( t->ops.empty() ) continue;
      auto it = objects.find( name );
      ASSERT_NE( it, objects.end() ) << "no live " << name << " to call";
      auto & obj = *it->second;
      for ( auto const & [ op, sig ] : t->signatures ) {
         std::vector< Vyr::Value > good;
         for ( auto const & p : sig ) {
            auto v = fitting( p );
            ASSERT_TRUE( v ) << name << "." << op << ": nothing fits " << p.name;
            good.push_back( *v );
         }
         auto more = good;
         more.push_back( std::string( "extra" ) );
         expectRefused( obj, op, more, "one argument too many" );
         ++calls;
         std::size_t required = 0;
         while ( required < sig.size() && !sig[ required ].optional ) ++required;
         if ( required ) {
            expectRefused( obj, op, { good.begin(), good.begin() + static_cast< std::ptrdiff_t >( required - 1 ) },
                           "one argument too few" );
            ++calls;
         }
         for ( std::size_t i = 0; i < sig.size(); ++i ) {
            for ( auto const & bad : misfits( sig[ i ] ) ) {
               auto args = good;
               args[ i ] = bad;
               expectRefused( obj, op, args, sig[ i ].name + " given " + describe( bad ) );
               ++calls;
            }
         }
      }
   }
   EXPECT_GT( calls, 100u );
   expectStillRunning();
}

// Values of the right types that do not fit what the agent holds. Each is
// refused with a trace (or, for a lookup, finds nothing) and nothing happens
// to the slot.
TEST_F( RegistryCall, ValuesThatDoNotFitTheAgentAreRefusedInTheOperation ) {
   auto c = ctrl( "Ethernet5" );
   ASSERT_TRUE( c );
   auto & reactor = *c->reactorSm();
   auto & reg = Vyr::TypeRegistry::instance();
   auto call = [ & ]( Vyr::PtrInterface & obj, std::string const & op, std::vector< Vyr::Value > args ) {
      SCOPED_TRACE( op );
      std::optional< Vyr::Value > r;
      EXPECT_NO_THROW( r = reg.invoke( obj, op, Vyr::Args( std::move( args ) ) ) );
      EXPECT_TRUE( r ) << "no such operation";
      return r;
   };

   // A lane with no lane reactor: beyond the slot's lanes, or one whose
   // reactor went.
   struct LaneCase {
      char const * what;
      Xcvr::LaneId lane;
   } const lanes[] = { { "beyond the slot's lanes", 8 }, { "the last lane id", 255 } };
   for ( auto const & l : lanes ) {
      SCOPED_TRACE( l.what );
      std::size_t const before = traced( "handleTxEnable: host lane " + std::to_string( l.lane ) + " refused" );
      call( reactor, "handleTxEnable", { std::int64_t( l.lane ) } );
      EXPECT_EQ( traced( "handleTxEnable: host lane " + std::to_string( l.lane ) + " refused" ), before + 1 );
      EXPECT_FALSE( c->hasOper( Moduvar::OsfpOper::OsfpOperation::config ) );
   }
   auto gone = c->laneConfigSmDel( 3 );
   ASSERT_TRUE( gone );
   call( reactor, "handleTxEnable", { std::int64_t( 3 ) } );
   EXPECT_EQ( traced( "handleTxEnable: host lane 3 refused: no lane reactor" ), 1u );
   EXPECT_FALSE( c->hasOper( Moduvar::OsfpOper::OsfpOperation::config ) );

   // Channels a line-system module does not have, and statuses of nobody.
   call( reactor, "handlePolsTxEnable", { std::int64_t( 2 ) } );
   call( reactor, "handlePolsTxEnable", { std::int64_t( 255 ) } );
   call( reactor, "handlePerfMonSmStatus", { std::string() } );
   call( reactor, "handlePerfMonSmStatus", { std::string( "Ethernet99" ) } );

   // Slots and interfaces that do not exist.
   auto & root = *host().rootSm();
   for ( auto const * op : { "handleSfpPlus", "handleQsfpPlus", "handleMbo", "handleCfp2", "handleCmis",
                             "handleSfpDd", "handleXcvrConfigCli", "handleLineSystemCliConfig",
                             "handleXcvrCmisCdbConfigCli" } ) {
      call( root, op, { std::string( "Ethernet99" ) } );
      call( root, op, { std::string() } );
   }
   if ( auto core = laneCore() ) {
      call( *core, "doMaybeReconfigureInterface", { std::string( "Ethernet99/1" ) } );
      call( *core, "doMaybeReconfigureInterface", { std::string() } );
   }
   auto restorer = reg.create( "RelluPStore::Restorer",
                               Vyr::Args( { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( host().xcvrStatusDir() ) ) } ) );
   ASSERT_TRUE( restorer );
   auto none = call( *restorer, "getQsfpStatus", { std::string( "Ethernet99" ), Vyr::Ptr< Vyr::PtrInterface >() } );
   EXPECT_FALSE( none && std::get< Vyr::Ptr< Vyr::PtrInterface > >( *none ) );
   auto helper = std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "statusHelper" ) );
   expectRefused( *helper, "getXcvrState", { Vyr::Ptr< Vyr::PtrInterface >() }, "no status" );

   // Diagnostics: values the module access cannot take.
   host().invoke( *c, "enterDiagPlus" );
   host().runFor( 1 );
   auto diag = Vyr::ptrCast< Moduvar::OsfpDiagSm >( c->diagSm() );
   ASSERT_TRUE( diag );
   EXPECT_EQ( std::get< std::string >( *call( *diag, "doRawBlockWrite",
                                               { std::int64_t( 0x80 ), std::int64_t( 4 ), std::string() } ) ),
              "emptyData" );
   EXPECT_EQ( std::get< std::string >( *call( *diag, "doRawBlockMultibyteWrite",
                                               { std::int64_t( 0x80 ), std::int64_t( 4 ), std::string(),
                                                 std::int64_t( 2 ) } ) ),
              "emptyData" );
   expectRefused( *diag, "doRawBlockWrite", { std::int64_t( 0x80 ), std::int64_t( 1 ), std::string( "0g" ) },
                  "data that is not hexadecimal" );
   for ( double d : { -1.0, std::nan( "" ), HUGE_VAL } ) call( *diag, "setOverrideWriteDelay", { d } );
   if ( auto poll = diag->tempPollingSm() ) {
      for ( double p : { -1.0, 0.0, std::nan( "" ) } ) {
         call( *poll, "tempPollingPeriodIs", { p } );
         EXPECT_GE( poll->tempPollingPeriod(), Moduvar::CmisTempPollingSm::minTempPollingPeriod );
      }
   } else {
      ADD_FAILURE() << "no temperature polling in diagnostics";
   }
   call( *c, "exitDiag", {} );
   call( *c, "exitDiag", {} );  // nothing left to leave

   expectStillRunning();
}


// Every operation with arguments that fit, twice over, in whatever state the
// objects are in, then again once the agent and the lane manager have let go
// of them: an operation that cannot act now (an interface machine initialised
// already, say) is refused, and nothing stops the agent.
TEST_F( RegistryCall, EveryOperationAtAnyTimeNeverStopsTheAgent ) {
   auto objects = targets();
   auto & reg = Vyr::TypeRegistry::instance();
   auto fittingArgs = []( Vyr::Signature const & sig ) {
      std::vector< Vyr::Value > args;
      for ( auto const & p : sig ) {
         if ( p.optional ) break;
         for ( Vyr::Value v : { Vyr::Value( std::int64_t( 0 ) ), Vyr::Value( std::string( "Ethernet5" ) ),
                                Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >() ) } ) {
            if ( p.fits( v ) ) {
               args.push_back( v );
               break;
            }
         }
      }
      return args;
   };
   // The start-up operations would build a second agent or lane manager
   // over empty objects; the deleting ones come last.
   auto callAll = [ & ]( bool deleting ) {
      for ( auto const & [ name, obj ] : objects ) {
         for ( auto const & [ op, sig ] : reg.type( name )->signatures ) {
            bool const del = op.size() > 3 && op.compare( op.size() - 3, 3, "Del" ) == 0;
            if ( del != deleting || op == "moduvarAgentSmIs" || op == "xcvrLaneMgrStartupSmIs" ) continue;
            SCOPED_TRACE( name + "." + op );
            try {
               EXPECT_TRUE( reg.invoke( *obj, op, Vyr::Args( fittingArgs( sig ) ) ) );
            } catch ( Vyr::Args::ArgError const & ) {
               // Refused: traced by the registry.
            }
            host().runFor( 0.2 );
         }
      }
   };
   std::size_t const before = refusals();
   callAll( false );
   callAll( false );
   host().runFor( 30 );
   callAll( true );
   callAll( false );
   callAll( true );
   host().runFor( 30 );
   EXPECT_GE( refusals(), before + 2 ) << "the second start-up of an interface machine";
}

} // namespace
} // namespace VantrelTest
