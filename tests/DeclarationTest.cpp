// The one declaration form of the platform: generated accessors, attribute
// name constants, reflection options and the three instantiation rules.
#include "Hardware/XcvrLaneMgr.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Watcher : Vyr::NotifieeConst {
   std::vector< std::string > seen;
   void onAttribute( std::string_view attr, std::string const & key ) override {
      seen.push_back( std::string( attr ) + ( key.empty() ? "" : "[" + key + "]" ) );
   }
};

// A machine built from a name and a handle (its construction inputs).
class Made : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
#define MADE_FIELDS( A, P, C, E, O )                                              \
   A( std::string, name, "", Vyr::input )                                         \
   P( Vyr::Entity, other, Vyr::input )                                            \
   A( int, runs, 0 )
   VYR_FIELDS( MADE_FIELDS )
   Made( std::string const & name, Vyr::Ptr< Vyr::Entity > const & other ) {
      name_ = name;
      other_ = other;
   }
};
VYR_FIELDS_VISIT( Made, MADE_FIELDS )

// One member per rule, and plain attributes with each reflection option.
#define OWNER_FIELDS( A, P, C, E, O )                                             \
   A( std::uint8_t, faults, 0 )                                                   \
   A( bool, armed, false, Vyr::readOnly )                                         \
   A( int, scratch, 0, Vyr::hidden )                                              \
   A( Xcvr::XcvrState, state, {}, Vyr::flatten )                                  \
   O( Vyr::Entity, leaf )                                                         \
   P( Made, kept, Vyr::createIfAbsent | Vyr::hidden )                             \
   P( Made, replaced, Vyr::sameOrReplace | Vyr::hidden )                          \
   P( Made, refused, Vyr::sameOrRefuse | Vyr::hidden )                            \
   E( Made, keyed, Vyr::sameOrRefuse | Vyr::hidden )
#define OWNER_EVENTS( N ) N( rearmed )
class Owner : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Owner( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( OWNER_FIELDS, OWNER_EVENTS )
};
VYR_FIELDS_VISIT( Owner, OWNER_FIELDS )

// ---------------------------------------------------------------- names
template< class T >
concept HasOverheating = requires { T::Attr::overheating; };
template< class T >
concept HasNope = requires { T::Attr::nope; };

// A name constant exists exactly when the attribute does, on the class that
// declares it and on those derived from it.
static_assert( Xcvr::CmisStatus::Attr::overheating == "overheating" );
static_assert( Xcvr::OsfpStatus::Attr::presence == "presence" );  // declared by XcvrNewStatus
static_assert( HasOverheating< Xcvr::CmisStatus > && !HasOverheating< Xcvr::QsfpNewStatus > );
static_assert( !HasNope< Owner > );
static_assert( Owner::Attr::rearmed == "rearmed" && Owner::Attr::faults == "faults" );
static_assert( Zumb::GenerationEntity::Attr::generation == "generation" );
static_assert( Vyr::Dir::Attr::entity == "entity" );

TEST( Declaration, NotificationsCarryTheDeclaredNames ) {
   auto o = Vyr::make< Owner >( "o" );
   Watcher w;
   w.notifierIs( o.ptr() );
   o->faultsIs( 1 );
   o->leafIs( "l" );
   o->keyedIs( "k", Vyr::Ptr< Vyr::Entity >() );
   o->keyedDel( "k" );
   EXPECT_EQ( w.seen, ( std::vector< std::string >{ std::string( Owner::Attr::faults ),
                                                    std::string( Owner::Attr::leaf ),
                                                    std::string( Owner::Attr::keyed ) + "[k]",
                                                    std::string( Owner::Attr::keyed ) + "[k]" } ) );
}

// ---------------------------------------------------------------- accessors
TEST( Declaration, CountersHoldAtTheirTypesMaximum ) {
   auto o = Vyr::make< Owner >( "o" );
   Watcher w;
   w.notifierIs( o.ptr() );
   o->faultsInc();
   o->faultsInc( 250 );
   EXPECT_EQ( o->faults(), 251 );
   o->faultsInc( 10 );
   EXPECT_EQ( o->faults(), 255 );
   o->faultsInc();  // already at the limit: no change, no notification
   EXPECT_EQ( o->faults(), 255 );
   EXPECT_EQ( w.seen.size(), 3u );
   EXPECT_EQ( Vyr::saturatingAdd< std::int8_t >( -120, -20 ), -128 );
   EXPECT_EQ( Vyr::saturatingAdd< std::uint32_t >( 0xfffffff0u, 0x20u ), 0xffffffffu );
}

TEST( Declaration, OwnedEntityIsCreatedWhenAbsentAndNamedAfterItsInputOrOwner ) {
   auto o = Vyr::make< Owner >( "slot1" );
   auto const first = o->leafIs( "given" );
   ASSERT_TRUE( first );
   EXPECT_EQ( first->name(), "given" );
   EXPECT_EQ( o->leafIs( "other" ).ptr(), first.ptr() );  // present: kept whatever the input
   EXPECT_EQ( o->leafDel().ptr(), first.ptr() );
   EXPECT_FALSE( o->leaf() );
   EXPECT_TRUE( first->hasNotificationActive() );  // no construction inputs: delivery left alone
   EXPECT_EQ( o->leafIs()->name(), "slot1" );
   o->leafIs( Vyr::Ptr< Vyr::Entity >() );  // the plain set still clears
   EXPECT_FALSE( o->leaf() );
}

TEST( Declaration, ReflectionFollowsTheOptions ) {
   auto o = Vyr::make< Owner >( "o" );
   o->stateIs( Xcvr::XcvrState{ 1, 7 } );
   o->leafIs();
   Vyr::JsonOut j( false );
   Vyr::entityToJson( j, *o );
   // hidden fields are absent, a flattened structure's fields are the
   // owner's own, an owned entity is reflected whole.
   EXPECT_EQ( j.str(), "{\"name\":\"o\",\"faults\":0,\"armed\":false,\"state\":1,\"reason\":7,"
                       "\"leaf\":{\"name\":\"o\"}}" );
   EXPECT_TRUE( Vyr::attributeSet( *o, "faults", std::int64_t( 4 ) ) );
   EXPECT_EQ( o->faults(), 4 );
   EXPECT_FALSE( Vyr::attributeSet( *o, "armed", true ) );  // read only
   EXPECT_EQ( std::get< bool >( *Vyr::attributeGet( *o, "armed" ) ), false );
   EXPECT_FALSE( Vyr::attributeSet( *o, "reason", std::int64_t( 0 ) ) );  // flattened: read only
   EXPECT_EQ( o->state().reason, 7 );
   EXPECT_FALSE( Vyr::attributeGet( *o, "scratch" ) );
}

TEST( Declaration, InputsAreTheFieldsMarkedInput ) {
   auto e = Vyr::make< Vyr::Entity >( "e" );
   Made m( "m", e );
   EXPECT_TRUE( m.inputs() == std::make_tuple( std::string( "m" ), e ) );
   EXPECT_TRUE( Vyr::sameInputs( m, "m", e ) );
   EXPECT_FALSE( Vyr::sameInputs( m, "m", Vyr::Ptr< Vyr::Entity >() ) );
   EXPECT_FALSE( Vyr::sameInputs( m, "n", e ) );
}

// ---------------------------------------------------------------- instantiation rules
// Each member is instantiated twice with the same inputs, then once with
// another handle under the same name.
struct RuleCase {
   char const * rule;
   std::function< Vyr::Ptr< Made >( Owner &, Vyr::Ptr< Vyr::Entity > const & ) > is;
   std::function< Vyr::Ptr< Made >( Owner & ) > del;
   enum { keepsTheFirst, replacesIt, refusesIt } onOtherInputs;
   bool delSwitchesDeliveryOff;
};

class InstantiationRule : public ::testing::TestWithParam< RuleCase > {};

TEST_P( InstantiationRule, SameInputsReuseAndOtherInputsFollowTheRule ) {
   auto const & c = GetParam();
   auto o = Vyr::make< Owner >( "o" );
   auto a = Vyr::make< Vyr::Entity >( "a" );
   auto b = Vyr::make< Vyr::Entity >( "b" );
   Watcher w;
   w.notifierIs( o.ptr() );

   auto const first = c.is( *o, a );
   ASSERT_TRUE( first );
   EXPECT_TRUE( first->hasNotificationActive() );
   EXPECT_EQ( first->other(), a );
   EXPECT_EQ( w.seen.size(), 1u );
   EXPECT_EQ( c.is( *o, a ).ptr(), first.ptr() );
   EXPECT_EQ( w.seen.size(), 1u );  // nothing new, nothing notified

   switch ( c.onOtherInputs ) {
    case RuleCase::keepsTheFirst:
      EXPECT_EQ( c.is( *o, b ).ptr(), first.ptr() );
      EXPECT_EQ( w.seen.size(), 1u );
      break;
    case RuleCase::replacesIt: {
      auto const second = c.is( *o, b );
      EXPECT_NE( second.ptr(), first.ptr() );
      EXPECT_EQ( second->other(), b );
      EXPECT_EQ( first->references(), 1 );  // let go: only this test holds it
      EXPECT_EQ( w.seen.size(), 2u );
      break;
    }
    case RuleCase::refusesIt:
      EXPECT_THROW( c.is( *o, b ), Vyr::ReinstantiationError );
      EXPECT_EQ( c.is( *o, a ).ptr(), first.ptr() );  // the first one stays
      EXPECT_EQ( w.seen.size(), 1u );
      break;
   }

   auto const held = c.is( *o, c.onOtherInputs == RuleCase::replacesIt ? b : a );
   auto const gone = c.del( *o );
   EXPECT_EQ( gone.ptr(), held.ptr() );
   EXPECT_EQ( gone->hasNotificationActive(), !c.delSwitchesDeliveryOff );
   EXPECT_FALSE( c.del( *o ) );  // nothing left to remove
}

INSTANTIATE_TEST_SUITE_P(
   Declaration, InstantiationRule,
   ::testing::Values(
      RuleCase{ "createIfAbsent",
                []( Owner & o, Vyr::Ptr< Vyr::Entity > const & x ) { return o.keptIs( "m", x ); },
                []( Owner & o ) { return o.keptDel(); }, RuleCase::keepsTheFirst, false },
      RuleCase{ "sameOrReplace",
                []( Owner & o, Vyr::Ptr< Vyr::Entity > const & x ) { return o.replacedIs( "m", x ); },
                []( Owner & o ) { return o.replacedDel(); }, RuleCase::replacesIt, true },
      RuleCase{ "sameOrRefuse",
                []( Owner & o, Vyr::Ptr< Vyr::Entity > const & x ) { return o.refusedIs( "m", x ); },
                []( Owner & o ) { return o.refusedDel(); }, RuleCase::refusesIt, true },
      RuleCase{ "sameOrRefuseKeyed",
                []( Owner & o, Vyr::Ptr< Vyr::Entity > const & x ) { return o.keyedIs( "m", x ); },
                []( Owner & o ) { return o.keyedDel( "m" ); }, RuleCase::refusesIt, true } ),
   []( auto const & info ) { return std::string( info.param.rule ); } );

TEST( Declaration, KeyedMembersAreIndependentPerKey ) {
   auto o = Vyr::make< Owner >( "o" );
   auto a = Vyr::make< Vyr::Entity >( "a" );
   auto b = Vyr::make< Vyr::Entity >( "b" );
   auto const one = o->keyedIs( "one", a );
   auto const two = o->keyedIs( "two", b );  // another key: no conflict with one's inputs
   EXPECT_NE( one.ptr(), two.ptr() );
   EXPECT_EQ( o->keyed( "one" ).ptr(), one.ptr() );
   EXPECT_EQ( o->keyedMap().size(), 2u );
   o->keyedDelAll();
   EXPECT_TRUE( o->keyedMap().empty() );
   EXPECT_FALSE( one->hasNotificationActive() );
   EXPECT_FALSE( two->hasNotificationActive() );
}

// A member with a retire() of its own: the owner retires it when it lets it
// go under a rule with construction inputs, replaced or removed.
class Retiring : public Vyr::PtrInterface {
 public:
   using Base = Vyr::PtrInterface;
#define RETIRING_FIELDS( A, P, C, E, O ) A( std::string, name, "", Vyr::input )
   VYR_FIELDS( RETIRING_FIELDS )
   explicit Retiring( std::string const & name ) { name_ = name; }
   void retire() { ++retired; }
   int retired = 0;
};
VYR_FIELDS_VISIT( Retiring, RETIRING_FIELDS )
#define RETIRING_OWNER_FIELDS( A, P, C, E, O )                                    \
   P( Retiring, machine, Vyr::sameOrReplace | Vyr::hidden )                       \
   E( Retiring, keyedMachine, Vyr::sameOrRefuse | Vyr::hidden )
class RetiringOwner : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit RetiringOwner( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( RETIRING_OWNER_FIELDS )
};
VYR_FIELDS_VISIT( RetiringOwner, RETIRING_OWNER_FIELDS )

TEST( Declaration, AMemberWithARetireIsRetiredWhenLetGo ) {
   auto o = Vyr::make< RetiringOwner >( "o" );
   auto const first = o->machineIs( std::string( "a" ) );
   EXPECT_EQ( o->machineIs( std::string( "a" ) ).ptr(), first.ptr() );
   EXPECT_EQ( first->retired, 0 ) << "kept: same inputs";
   auto const second = o->machineIs( std::string( "b" ) );
   EXPECT_EQ( first->retired, 1 ) << "replaced";
   EXPECT_TRUE( first->hasNotificationActive() ) << "its retire() decides what stops";
   EXPECT_EQ( o->machineDel().ptr(), second.ptr() );
   EXPECT_EQ( second->retired, 1 ) << "removed";
   EXPECT_EQ( first->retired, 1 );

   auto const keyed = o->keyedMachineIs( std::string( "k" ) );
   o->keyedMachineDelAll();
   EXPECT_EQ( keyed->retired, 1 );
}

// An owned collection under a declared key keeps the key's order, names its
// entries after the owner (or as the entry's type says) and builds them from
// that name and their inputs.
TEST( Declaration, KeyedMembersUnderADeclaredKey ) {
   auto slot = Vyr::make< Xcvr::XcvrLaneConfig >( "Ethernet1" );
   Watcher w;
   w.notifierIs( slot.ptr() );
   auto const ten = slot->laneConfigIs( 10 );
   auto const two = slot->laneConfigIs( 2 );
   EXPECT_EQ( slot->laneConfigIs( 10 ).ptr(), ten.ptr() ) << "created when absent only";
   EXPECT_EQ( ten->name(), "Ethernet1/10" );
   std::vector< Xcvr::LaneId > order;
   for ( auto const & [ lane, c ] : slot->laneConfigMap() ) order.push_back( lane );
   EXPECT_EQ( order, ( std::vector< Xcvr::LaneId >{ 2, 10 } ) ) << "lane order, not name order";
   EXPECT_EQ( slot->laneConfig( 2 ).ptr(), two.ptr() );
   EXPECT_EQ( slot->laneConfigDel( 2 ).ptr(), two.ptr() );
   EXPECT_FALSE( slot->laneConfig( 2 ) );
   EXPECT_EQ( w.seen, ( std::vector< std::string >{ "laneConfig[10]", "laneConfig[2]", "laneConfig[2]" } ) );

   namespace HXLM = Hardware::XcvrLaneMgr;
   auto dir = Vyr::make< HXLM::XcvrFruIntfConfigDir >( "fru" );
   auto const intf = dir->xcvrFruIntfConfigIs( Quilo::IntfId( "Et1/1" ) );
   EXPECT_EQ( intf->name(), "Et1/1" ) << "named by its interface alone";
   EXPECT_FALSE( intf->speedConfigIs( HXLM::FruSpeedConfigId::null() ) );
   auto const speed = intf->speedConfigIs( HXLM::FruSpeedConfigId( 3 ) );
   EXPECT_EQ( speed->name(), "Et1/1/3" );
   EXPECT_EQ( speed->id(), HXLM::FruSpeedConfigId( 3 ) ) << "built from its name and its input";
   auto const lane = speed->laneConfigIs( 1, "Osfp1", 5 );
   EXPECT_EQ( lane->name(), "Et1/1/3/1" );
   EXPECT_EQ( lane->intfLane(), 1 );
   EXPECT_EQ( lane->xcvrLane(), 5 );
}

} // namespace

// ---------------------------------------------------------------- packed collections
// The same keyed collection of values, once as a tree and once packed (and
// once packed with little room).
#define TWIN_FIELDS( A, P, C, E, O )                                              \
   C( std::uint16_t, std::uint8_t, roomForTwo, Vyr::packedFor( 2 ) )              \
   C( std::uint16_t, std::uint8_t, tree )                                         \
   C( std::uint16_t, std::uint8_t, packed, Vyr::packed )
class Twins : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Twins( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( TWIN_FIELDS )
};
VYR_FIELDS_VISIT( Twins, TWIN_FIELDS )

// A packed collection is a std::map to its readers and watchers: entries in
// key order whatever order they were set in, a set of the value held is no
// change, erasure and the removal of all, and the same reflected form.
TEST( Declaration, APackedCollectionReadsAndNotifiesAsATree ) {
   auto o = Vyr::make< Twins >( "o" );
   Watcher w;
   w.notifierIs( o.ptr() );
   auto both = [ & ]( auto && f ) {
      f( [ & ]( std::uint16_t k, std::uint8_t v ) { o->treeIs( k, v ); }, [ & ]( std::uint16_t k ) { o->treeDel( k ); } );
      f( [ & ]( std::uint16_t k, std::uint8_t v ) { o->packedIs( k, v ); },
         [ & ]( std::uint16_t k ) { o->packedDel( k ); } );
   };
   both( []( auto set, auto del ) {
      for ( std::uint16_t k : { 96, 97, 98, 0, 1, 144, 50, 97, 7 } ) set( k, static_cast< std::uint8_t >( k + 1 ) );
      set( 97, 9 );   // overwritten
      set( 0, 1 );    // the value it holds: no change
      del( 50 );
      del( 51 );      // absent: no change
   } );
   std::vector< std::string > treeSeen, packedSeen;
   for ( auto const & s : w.seen ) ( s.starts_with( "tree" ) ? treeSeen : packedSeen ).push_back( s.substr( s.find( '[' ) ) );
   EXPECT_EQ( treeSeen, packedSeen );
   std::vector< std::pair< std::uint16_t, std::uint8_t > > const tree( o->treeMap().begin(), o->treeMap().end() );
   std::vector< std::pair< std::uint16_t, std::uint8_t > > const packed( o->packedMap().begin(), o->packedMap().end() );
   EXPECT_EQ( tree, packed );
   EXPECT_EQ( o->packed( 97 ), std::optional< std::uint8_t >( 9 ) );
   EXPECT_EQ( o->packed( 50 ), std::nullopt );
   Vyr::JsonOut j( false );
   Vyr::entityToJson( j, *o );
   std::string const s = j.str();
   std::size_t const t = s.find( "\"tree\":" ), p = s.find( "\"packed\":" );
   ASSERT_NE( p, std::string::npos );
   EXPECT_EQ( s.substr( t + 7, p - t - 8 ), s.substr( p + 9, s.size() - p - 10 ) );
   w.seen.clear();
   o->treeDelAll();
   o->packedDelAll();
   EXPECT_TRUE( o->packedMap().empty() );
   ASSERT_EQ( w.seen.size() % 2, 0u );
   for ( std::size_t i = 0; i < w.seen.size() / 2; ++i ) {
      EXPECT_EQ( w.seen[ i ].substr( 4 ), w.seen[ i + w.seen.size() / 2 ].substr( 6 ) );
   }
}

// A packed collection given room for fewer entries than it is then set grows
// past it, whether the entries come after the last one, between or before
// them, and holds the same as the tree.
TEST( Declaration, APackedCollectionGrowsPastItsFirstRoom ) {
   auto o = Vyr::make< Twins >( "o" );
   for ( std::uint16_t k : { 5, 6, 7, 3, 9, 0, 4, 8, 2, 1 } ) {
      o->treeIs( k, static_cast< std::uint8_t >( 10 * k ) );
      o->roomForTwoIs( k, static_cast< std::uint8_t >( 10 * k ) );
   }
   o->treeDel( 4 );
   o->roomForTwoDel( 4 );
   std::vector< std::pair< std::uint16_t, std::uint8_t > > const tree( o->treeMap().begin(), o->treeMap().end() );
   std::vector< std::pair< std::uint16_t, std::uint8_t > > const packed( o->roomForTwoMap().begin(),
                                                                        o->roomForTwoMap().end() );
   EXPECT_EQ( tree, packed );
   EXPECT_EQ( packed.size(), 9u );
   EXPECT_EQ( o->roomForTwo( 9 ), std::optional< std::uint8_t >( 90 ) );
}
