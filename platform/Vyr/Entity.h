#pragma once
// Named entities, directories and the one declaration form for attributes,
// collections and the members an object instantiates.
#include "Vyr/Error.h"
#include "Vyr/Reflect.h"

#include <algorithm>
#include <concepts>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vyr {

// An ordered map whose nodes are object blocks (Vyr/ObjectBlocks.h): the
// owned and keyed collections of entities, made and dropped entry by entry
// as modules come and go.
template< class K, class V >
using BlockMap = std::map< K, V, std::less< K >, ObjectBlockAllocator< std::pair< K const, V > > >;
// The same for an ordered set.
template< class K >
using BlockSet = std::set< K, std::less< K >, ObjectBlockAllocator< K > >;

class Entity : public PtrInterface {
 public:
   explicit Entity( std::string const & name ) : name_( name ) {}
   std::string const & name() const { return name_; }
   virtual std::string nameString() const { return name_; }
   Entity * parent() const { return parent_; }
   void parentIs( Entity * p ) { parent_ = p; handleParent(); }
   virtual void handleParent() {}

 private:
   std::string name_;
   Entity * parent_ = nullptr;
};

// A directory of named entities created by type name.
class Dir : public Entity {
 public:
   using Entity::Entity;
   struct Attr : Entity::Attr {
      static constexpr std::string_view entity = "entity";  // an entry, by name
   };
   // Creates the entity through the type registry, or returns the entity of
   // that name already present (whatever its type). Null for an unknown type.
   Ptr< Entity > createEntity( std::string_view typeName, std::string const & name );
   Ptr< Entity > entityPtr( std::string const & name ) const;
   void entityIs( Ptr< Entity > const & e );
   Ptr< Entity > entityDel( std::string const & name );
   BlockMap< std::string, Ptr< Entity > > const & entities() const { return entities_; }
   // Moves with every entry added, replaced or removed, notified or not: a
   // look-up kept by a caller holds while it stands still.
   std::uint64_t entitiesGeneration() const { return generation_; }
   void visitFields( FieldVisitor & v ) override;

 private:
   BlockMap< std::string, Ptr< Entity > > entities_;
   std::uint64_t generation_ = 0;
   // The entry entityPtr found last, while the generation it was found in
   // stands (no entry added, replaced or removed since): the same name
   // asked for again is one comparison of names instead of a walk.
   mutable BlockMap< std::string, Ptr< Entity > >::const_iterator lastFound_;
   mutable std::uint64_t lastFoundGeneration_ = ~std::uint64_t( 0 );
};

template< class M >
class OwnedMapRef : public FieldRef {
 public:
   explicit OwnedMapRef( M const & m ) : m_( m ) {}
   void toJson( JsonOut & j ) const override {
      j.beginObject();
      for ( auto const & [ k, v ] : m_ ) {
         j.key( keyToString( k ) );
         if ( v ) entityToJson( j, *v );
         else j.null();
      }
      j.endObject();
   }

 private:
   M const & m_;
};

template< class T >
class OwnedRef : public FieldRef {
 public:
   explicit OwnedRef( Ptr< T > const & p ) : p_( p ) {}
   void toJson( JsonOut & j ) const override {
      if ( p_ ) entityToJson( j, *p_ );
      else j.null();
   }

 private:
   Ptr< T > const & p_;
};

} // namespace Vyr


namespace Vyr {

// ---------------------------------------------------------------- field options
// What a declaration says beyond type and name; combine them with |.
//   readOnly   reflected, not writable through reflection
//   hidden     not reflected: state of a machine that only its code reads
//   flatten    (a structure) its fields are reflected, read only, as the
//              owner's own
//   input      a construction input of the owner: part of its inputs()
//   parented   (an instantiated entity) the owner is its parent while held
// The instantiation rule of a member the owner builds itself (P, O, E): its
// xIs( inputs... ) builds the member from the inputs with the type's
// constructor and switches its notification delivery on; with a member
// already held,
//   createIfAbsent  returns it, whatever it was built from (O and E default);
//   sameOrReplace   returns it when built from the same inputs (handles by
//                   identity, names by value), else builds a new one in its
//                   place (the old one is let go once the new one is held);
//   sameOrRefuse    returns it when built from the same inputs, else raises
//                   ReinstantiationError.
// xDel detaches the member and returns it; for the two rules that take
// construction inputs it also switches the member's delivery off. A member
// with a retire() of its own is retired instead, when it is replaced as well
// as when it is detached: it stops what it started, whoever still holds it.
class FieldOpts {
 public:
   constexpr FieldOpts() : bits( 0 ), room( 0 ) {}
   constexpr explicit FieldOpts( unsigned b, unsigned r = 0 ) : bits( b ), room( r ) {}
   constexpr FieldOpts operator|( FieldOpts o ) const {
      return FieldOpts( bits | o.bits, room > o.room ? room : o.room );
   }
   constexpr bool has( FieldOpts o ) const { return ( bits & o.bits ) != 0; }
   unsigned bits;
   // With packed: the entries a collection takes room for at its first one.
   unsigned room;
};

inline constexpr FieldOpts readOnly{ 1u };
inline constexpr FieldOpts hidden{ 2u };
inline constexpr FieldOpts flatten{ 4u };
inline constexpr FieldOpts input{ 8u };
inline constexpr FieldOpts parented{ 16u };
inline constexpr FieldOpts createIfAbsent{ 32u };
inline constexpr FieldOpts sameOrReplace{ 64u };
inline constexpr FieldOpts sameOrRefuse{ 128u };
inline constexpr FieldOpts instantiationRules = createIfAbsent | sameOrReplace | sameOrRefuse;
// A keyed collection of values (C) kept in one sorted array instead of a
// tree: for many small entries mostly set in key order, where a node
// allocation and a tree walk per entry would cost more than the entry.
// Room for 256 entries is taken at the first one (a page of byte registers
// set one by one grows the array once); packedFor( n ) takes room for n,
// for a collection that never holds more (one entry a lane).
inline constexpr FieldOpts packed{ 256u, 256u };
constexpr FieldOpts packedFor( unsigned entries ) { return FieldOpts( packed.bits, entries ); }

// Owned members (O, E) are created when absent unless they say otherwise.
constexpr FieldOpts ownedOpts( FieldOpts o ) {
   return o.has( instantiationRules ) ? o : o | createIfAbsent;
}

template< class >
inline constexpr bool dependentFalse = false;

// ---------------------------------------------------------------- packed collections
// A map held as one array sorted by key: the same iteration (in key order,
// as (key, value) pairs), look-up and erasure as std::map for the members a
// keyed collection uses. An entry whose key is above every other one is
// appended without a search.
template< class K, class V, std::size_t firstRoom >
class PackedMap {
 public:
   using value_type = std::pair< K, V >;
   using iterator = typename std::vector< value_type >::iterator;
   using const_iterator = typename std::vector< value_type >::const_iterator;

   const_iterator begin() const { return e_.begin(); }
   const_iterator end() const { return e_.end(); }
   bool empty() const { return e_.empty(); }
   std::size_t size() const { return e_.size(); }

   const_iterator find( K const & k ) const {
      auto it = lowerBound( k );
      return it != e_.end() && !( k < it->first ) ? it : e_.end();
   }
   std::pair< iterator, bool > try_emplace( K const & k, V const & v ) {
      if ( e_.empty() || e_.back().first < k ) {
         if ( e_.capacity() == 0 ) e_.reserve( firstRoom );
         e_.emplace_back( k, v );
         return { e_.end() - 1, true };
      }
      auto it = e_.begin() + ( lowerBound( k ) - e_.cbegin() );
      if ( it != e_.end() && !( k < it->first ) ) return { it, false };
      return { e_.insert( it, value_type( k, v ) ), true };
   }
   // The same, looking first at hint (where the entry would be when a run of
   // keys is set in order): no search when it is right.
   std::pair< iterator, bool > try_emplace( const_iterator hint, K const & k, V const & v ) {
      auto const at = e_.begin() + ( hint - e_.cbegin() );
      if ( hint != e_.cend() && !( hint->first < k ) && !( k < hint->first ) ) return { at, false };
      if ( ( hint == e_.cend() || k < hint->first ) && ( hint == e_.cbegin() || ( hint - 1 )->first < k ) ) {
         if ( e_.capacity() == 0 ) {
            e_.reserve( firstRoom );
            return { e_.insert( e_.cend(), value_type( k, v ) ), true };
         }
         return { e_.insert( hint, value_type( k, v ) ), true };
      }
      return try_emplace( k, v );
   }
   std::size_t erase( K const & k ) {
      auto it = find( k );
      if ( it == e_.end() ) return 0;
      e_.erase( it );
      return 1;
   }
   void clear() { e_.clear(); }
   bool operator==( PackedMap const & ) const = default;

 private:
   const_iterator lowerBound( K const & k ) const {
      return std::lower_bound( e_.begin(), e_.end(), k,
                               []( value_type const & e, K const & key ) { return e.first < key; } );
   }

   // firstRoom is taken at the first entry: a block of entries set one by
   // one then grows the array once, not at every doubling.
   std::vector< value_type > e_;
};

// The container of a keyed collection of values with options O.
template< FieldOpts O, class K, class V >
using CollectionOf =
   std::conditional_t< O.has( packed ), PackedMap< K, V, O.room >, BlockMap< K, V > >;

// ---------------------------------------------------------------- counters
template< class T >
concept Counter = std::is_integral_v< T > && !std::is_same_v< T, bool >;

// a + by, held at the type's limits.
template< Counter T >
constexpr T saturatingAdd( T a, T by ) {
   if constexpr ( std::is_signed_v< T > ) {
      if ( by < 0 ) {
         return a < std::numeric_limits< T >::min() - by ? std::numeric_limits< T >::min()
                                                          : static_cast< T >( a + by );
      }
   }
   return a > std::numeric_limits< T >::max() - by ? std::numeric_limits< T >::max()
                                                    : static_cast< T >( a + by );
}

// ---------------------------------------------------------------- reflection of fields
// A reflected value that can be read but not written.
template< class T >
class ReadOnlyRef : public FieldRef {
 public:
   explicit ReadOnlyRef( T const & v ) : v_( v ) {}
   void toJson( JsonOut & j ) const override { valueToJson( j, v_ ); }
   Value get() const override {
      if constexpr ( VisitableStruct< T > ) return {};
      else return ValueTraits< T >::to( v_ );
   }

 private:
   T const & v_;
};

// Passes fields on with writing refused.
class ReadOnlyFields : public FieldVisitor {
 public:
   explicit ReadOnlyFields( FieldVisitor & v ) : v_( v ) {}
   void field( std::string_view name, FieldRef & ref ) override {
      struct Ref : FieldRef {
         explicit Ref( FieldRef & r ) : r_( r ) {}
         void toJson( JsonOut & j ) const override { r_.toJson( j ); }
         Value get() const override { return r_.get(); }
         FieldRef & r_;
      } r( ref );
      v_.field( name, r );
   }

 private:
   FieldVisitor & v_;
};

template< FieldOpts O, class T, class Set >
void visitValue( FieldVisitor & v, std::string_view name, T const & x, Set set ) {
   if constexpr ( O.has( hidden ) ) {
      return;
   } else if constexpr ( O.has( flatten ) ) {
      static_assert( VisitableStruct< T >, "only a structure's fields can be flattened" );
      ReadOnlyFields ro( v );
      const_cast< T & >( x ).visitFields( ro );
   } else if constexpr ( O.has( readOnly ) ) {
      ReadOnlyRef< T > r( x );
      v.field( name, r );
   } else {
      auto r = scalarRef( x, std::move( set ) );
      v.field( name, r );
   }
}

template< FieldOpts O, class M >
void visitMap( FieldVisitor & v, std::string_view name, M const & m ) {
   if constexpr ( !O.has( hidden ) ) {
      MapRef< M > r( m );
      v.field( name, r );
   }
}

template< FieldOpts O, class M >
void visitOwnedMap( FieldVisitor & v, std::string_view name, M const & m ) {
   if constexpr ( !O.has( hidden ) ) {
      OwnedMapRef< M > r( m );
      v.field( name, r );
   }
}

template< FieldOpts O, class T >
void visitOwned( FieldVisitor & v, std::string_view name, Ptr< T > const & p ) {
   if constexpr ( !O.has( hidden ) ) {
      OwnedRef< T > r( p );
      v.field( name, r );
   }
}

// ---------------------------------------------------------------- instantiation
// The construction inputs an object was built from, as a tuple: its own
// inputs() (generated from the fields marked input, or written by hand).
template< class T >
constexpr std::size_t inputCount() {
   if constexpr ( requires( T const & t ) { t.inputs(); } ) {
      using Inputs = std::remove_cvref_t< decltype( std::declval< T const & >().inputs() ) >;
      return std::tuple_size_v< Inputs >;
   } else {
      return 0;
   }
}

// Whether t was built from these inputs. An entity built from its name alone
// needs no inputs(): its name is compared.
template< class T, class... A >
bool sameInputs( T const & t, A const &... a ) {
   if constexpr ( inputCount< T >() > 0 ) {
      return t.inputs() == std::tie( a... );
   } else if constexpr ( sizeof...( A ) == 1 && std::is_base_of_v< Entity, T > ) {
      return ( ( t.name() == a ) && ... );
   } else {
      static_assert( dependentFalse< T >,
                     "an instantiated type says what it was built from: inputs()" );
      return false;
   }
}

// The key type of an owned keyed collection (E) of T: its name, unless T's
// own key is declared with VYR_INSTANCE_KEY (at global scope, before the
// owner). A member keyed so is named "<owner>/<key>" (or by its type's
// instanceName( ownerName, key )) and built from that name and its inputs,
// or from the name alone when its only input is the key; one that is no
// entity is built from its inputs. The collection keeps the key's order.
template< class T >
struct InstanceKeyOf {
   using type = std::string;
};
template< class T >
using KeyOf = typename InstanceKeyOf< T >::type;
template< class T >
inline constexpr bool keyedByName = std::is_same_v< KeyOf< T >, std::string >;

// The key of a keyed member: the type's instanceKey( inputs... ) when it has
// one, else the first input (its name, or its declared key).
template< class T, class A0, class... A >
KeyOf< T > instanceKey( A0 const & a0, A const &... a ) {
   if constexpr ( requires { T::instanceKey( a0, a... ); } ) {
      return T::instanceKey( a0, a... );
   } else {
      static_assert( std::is_convertible_v< A0 const &, KeyOf< T > >,
                     "a keyed member is keyed by its first input, or by its type's instanceKey()" );
      return KeyOf< T >( a0 );
   }
}

// The name of a member kept under a declared key.
template< class T >
std::string instanceName( std::string const & ownerName, KeyOf< T > const & key ) {
   if constexpr ( requires { T::instanceName( ownerName, key ); } ) {
      return T::instanceName( ownerName, key );
   } else {
      return ownerName + "/" + keyToString( key );
   }
}

template< class T, class... A >
Ptr< T > instantiate( A &&... a ) {
   Ptr< T > p = make< T >( std::forward< A >( a )... );
   p->hasNotificationActiveIs( true );
   return p;
}

template< class S, class... None >
std::string ownerName( S const & s, None const &... ) {
   if constexpr ( requires { s.name(); } ) {
      return std::string( s.name() );
   } else {
      static_assert( dependentFalse< S >, "without inputs a member is named after its owner" );
      return {};
   }
}

// xIs( inputs... ) of a member with a rule: not a plain set (one counted
// reference of the member's type), and the inputs build one; an owned entity
// may also be asked for without inputs (it is then named after its owner).
template< FieldOpts O, class T, class... A >
concept InstantiatingCall =
   O.has( instantiationRules ) &&
   !( sizeof...( A ) == 1 && ( std::is_convertible_v< A, Ptr< T > > && ... ) ) &&
   ( std::constructible_from< T, A... > ||
     ( sizeof...( A ) == 0 && std::constructible_from< T, std::string const & > ) );

// xIs( key, inputs... ) of a member under a declared key: built from its
// name and the inputs, from the inputs alone (a member that is no entity),
// or from its name alone when the key is its only input.
template< class T, class A0, class... A >
constexpr bool keyedBuild() {
   if constexpr ( !std::is_convertible_v< A0, KeyOf< T > > ) {
      return false;
   } else {
      return std::constructible_from< T, std::string const &, A0, A... > ||
             std::constructible_from< T, A0, A... > ||
             ( sizeof...( A ) == 0 && std::constructible_from< T, std::string const & > );
   }
}

template< FieldOpts O, class T, class... A >
constexpr bool keyedCall() {
   if constexpr ( sizeof...( A ) == 0 ) return false;
   else if constexpr ( keyedByName< T > ) return InstantiatingCall< O, T, A... >;
   else return O.has( instantiationRules ) && keyedBuild< T, A... >();
}

template< FieldOpts O, class T, class... A >
concept KeyedInstantiatingCall = keyedCall< O, T, A... >();

// The rule of an instantiating call that finds a member already held
// (`what` names it in the refusal): true to keep it, false to build a new
// one in its place; sameOrRefuse with other inputs raises.
template< FieldOpts O, class T, class... A >
bool keepsHeld( T const & held, std::string_view what, A const &... a ) {
   if constexpr ( O.has( createIfAbsent ) ) {
      return true;
   } else {
      if ( sameInputs( held, a... ) ) return true;
      if constexpr ( O.has( sameOrRefuse ) ) {
         throw ReinstantiationError( std::string( what ) + " exists with other inputs" );
      }
      return false;
   }
}

// Lets go of a member held under a rule with construction inputs: retired
// when its type says how, else its delivery is switched off.
template< class T >
void retire( T & old ) {
   if constexpr ( requires { old.retire(); } ) old.retire();
   else old.hasNotificationActiveIs( false );
}

template< FieldOpts O, class T, class Owner, class Notify, class... A >
void instantiateInto( Ptr< T > & slot, char const * what, Owner * owner, Notify notify,
                      A &&... a ) {
   if ( slot && keepsHeld< O >( *slot, what, a... ) ) return;
   Ptr< T > fresh = instantiate< T >( std::forward< A >( a )... );
   if constexpr ( O.has( parented ) ) fresh->parentIs( owner );
   Ptr< T > old = std::move( slot );
   slot = fresh;
   if constexpr ( O.has( parented ) ) {
      if ( old ) old->parentIs( nullptr );
   }
   if constexpr ( requires { old->retire(); } ) {
      if ( old ) old->retire();
   }
   old = nullptr;
   notify();
}

// ownerNameOf(): the owner's name (asked only for a member under a declared key).
template< FieldOpts O, class T, class OwnerNameOf, class Notify, class... A >
Ptr< T > instantiateKeyed( BlockMap< KeyOf< T >, Ptr< T > > & m, OwnerNameOf ownerNameOf,
                           char const * what, Notify notify, A &&... a ) {
   KeyOf< T > key = instanceKey< T >( a... );
   // One search: where the entry is, or where it goes.
   auto it = m.lower_bound( key );
   bool const held = it != m.end() && !m.key_comp()( key, it->first );
   if ( held ) {
      // The refusal's text only where the rule can refuse.
      if constexpr ( O.has( createIfAbsent ) ) return it->second;
      else if ( keepsHeld< O >( *it->second, std::string( what ) + " " + keyToString( key ), a... ) )
         return it->second;
   }
   Ptr< T > fresh;
   if constexpr ( keyedByName< T > ) {
      fresh = instantiate< T >( std::forward< A >( a )... );
   } else if constexpr ( std::constructible_from< T, std::string const &, A... > ) {
      fresh = instantiate< T >( instanceName< T >( ownerNameOf(), key ), std::forward< A >( a )... );
   } else if constexpr ( std::constructible_from< T, A... > ) {
      fresh = instantiate< T >( std::forward< A >( a )... );
   } else {
      fresh = instantiate< T >( instanceName< T >( ownerNameOf(), key ) );
   }
   if ( !held ) {
      // Building it leaves the map alone: the place found still holds.
      it = m.emplace_hint( it, std::move( key ), fresh );
      notify( it->first );
      return fresh;
   }
   Ptr< T > old = std::exchange( it->second, fresh );
   if constexpr ( requires { old->retire(); } ) {
      if ( old ) old->retire();
   }
   old = nullptr;
   notify( key );
   return fresh;
}

template< FieldOpts O, class T, class Notify >
Ptr< T > detach( Ptr< T > & slot, Notify notify ) {
   Ptr< T > old = std::move( slot );
   slot = nullptr;
   if ( !old ) return old;
   notify();
   if constexpr ( O.has( sameOrReplace | sameOrRefuse ) ) retire( *old );
   if constexpr ( O.has( parented ) ) old->parentIs( nullptr );
   return old;
}

template< FieldOpts O, class T, class Notify >
Ptr< T > detachKeyed( BlockMap< KeyOf< T >, Ptr< T > > & m, KeyOf< T > const & k,
                      Notify notify ) {
   auto it = m.find( k );
   if ( it == m.end() ) return {};
   KeyOf< T > const key = k;  // k may name the entry being erased
   Ptr< T > old = std::move( it->second );
   m.erase( it );
   notify( key );
   if constexpr ( O.has( sameOrReplace | sameOrRefuse ) ) retire( *old );
   return old;
}

// One field's part of inputs().
template< FieldOpts O, class T >
auto inputOf( T const & x ) {
   if constexpr ( O.has( input ) ) return std::tie( x );
   else return std::tuple<>();
}

} // namespace Vyr

// ---------------------------------------------------------------- declarations
// A class lists its fields once:
//   #define MY_FIELDS( A, P, C, E, O ) A( bool, warm, false ) P( Xgc const, xgc ) ...
//   VYR_FIELDS( MY_FIELDS )
// and its source file defines the visit of them: VYR_FIELDS_VISIT( My, MY_FIELDS ).
// Each field may end with options (Vyr::FieldOpts above), for example
//   A( bool, initialized, false, Vyr::readOnly ) O( Dir, cache, Vyr::hidden ).
// A( T, n, d ): value attribute: n(), nIs( v ) notifying on change, and for
//    integer counters nInc( by = 1 ), held at the type's maximum.
// P( T, n ): counted reference to another object (nIs notifies on change of
//    identity, nDel clears); with a rule, nIs( inputs... ) builds it.
// C( K, V, n ): keyed collection of values (n(k), nIs(k, v), nDel(k), nDelAll());
//    a std::map, or with Vyr::packed a PackedMap.
// E( T, n ): owned keyed collection, nIs( inputs... ) by its rule (default:
//    create by name when absent), n(k), nDel(k), nDelAll(); keyed by name,
//    or by the key VYR_INSTANCE_KEY declares for T.
// O( T, n ): owned single entity, reflected whole; nIs( inputs... ) by its
//    rule (default: create when absent; without inputs it is named after the
//    owner), nIs( p ) sets, nDel() clears.
// VYR_FIELDS also declares the attribute names as constants, T::Attr::n, so
// that a reactor's dispatch on an attribute names one that exists:
//    if ( attr == Xcvr::CmisStatus::Attr::overheating ) ...
// Changes notified without a field of their own are listed as a second
// argument: #define MY_EVENTS( N ) N( generation )   VYR_FIELDS( MY_FIELDS, MY_EVENTS )
#define VYR_OPTS_( ... ) ::Vyr::FieldOpts{ __VA_ARGS__ }
// A declared field's name bits (Vyr::PtrInterface::attrBits), made by the
// compiler, and the notification of a change of that field.
#define VYR_ATTR_BITS_( n ) ( std::integral_constant< std::uint64_t, ::Vyr::PtrInterface::attrBits( Attr::n ) >::value )
#define VYR_NOTIFY_( n ) notifyWithBits( Attr::n, VYR_ATTR_BITS_( n ) )
// The members a declaration makes beyond the plain accessors (a collection's
// look-up, set and erasure, a member's detach) are templates of a defaulted
// parameter, the key's type taken through std::type_identity_t so that a
// call deduces nothing and reads as before: the compiler builds their
// bodies (and the std::map code under them) only in a file that calls them,
// not in every file that sees the class.

// At global scope: members of type T in owned keyed collections are kept
// under keys of type K (see Vyr::InstanceKeyOf).
#define VYR_INSTANCE_KEY( T, K )                                                  \
   template<>                                                                     \
   struct Vyr::InstanceKeyOf< T > {                                               \
      using type = K;                                                             \
   };

#define VYR_DECL_A( T, n, d, ... )                                                \
 private:                                                                         \
   T n##_ = d;                                                                    \
                                                                                  \
 public:                                                                          \
   T const & n() const { return n##_; }                                           \
   void n##Is( T const & v ) {                                                    \
      if ( !( n##_ == v ) ) {                                                     \
         n##_ = v;                                                                \
         VYR_NOTIFY_( n );                                                       \
      }                                                                           \
   }                                                                              \
   template< class U_ = T >                                                       \
      requires( ::Vyr::Counter< U_ > )                                            \
   void n##Inc( std::type_identity_t< U_ > by = 1 ) {                             \
      n##Is( ::Vyr::saturatingAdd< U_ >( n##_, by ) );                            \
   }

#define VYR_DECL_REF_( T, n, OPTS )                                               \
 private:                                                                         \
   ::Vyr::Ptr< T > n##_;                                                          \
                                                                                  \
 public:                                                                          \
   ::Vyr::Ptr< T > const & n() const { return n##_; }                             \
   void n##Is( ::Vyr::Ptr< T > const & v ) {                                      \
      if ( n##_.ptr() != v.ptr() ) {                                              \
         n##_ = v;                                                                \
         VYR_NOTIFY_( n );                                                       \
      }                                                                           \
   }                                                                              \
   template< class... A_ >                                                        \
      requires( ::Vyr::InstantiatingCall< OPTS, T, A_... > )                      \
   ::Vyr::Ptr< T > const & n##Is( A_ &&... a ) {                                  \
      if constexpr ( sizeof...( A_ ) == 0 && !std::is_default_constructible_v< T > ) { \
         return n##Is( ::Vyr::ownerName( *this, a... ) );                         \
      } else {                                                                    \
         ::Vyr::instantiateInto< OPTS >( n##_, #n, this, [ this ] { VYR_NOTIFY_( n ); }, \
                                         std::forward< A_ >( a )... );            \
         return n##_;                                                             \
      }                                                                           \
   }                                                                              \
   template< class T_ = T >                                                       \
   ::Vyr::Ptr< T_ > n##Del() {                                                    \
      return ::Vyr::detach< OPTS, T_ >( n##_, [ this ] { VYR_NOTIFY_( n ); } );  \
   }

#define VYR_DECL_P( T, n, ... ) VYR_DECL_REF_( T, n, VYR_OPTS_( __VA_ARGS__ ) )
#define VYR_DECL_O( T, n, ... )                                                   \
   VYR_DECL_REF_( T, n, ::Vyr::ownedOpts( VYR_OPTS_( __VA_ARGS__ ) ) )

#define VYR_DECL_C( K, V, n, ... )                                                \
 private:                                                                         \
   ::Vyr::CollectionOf< VYR_OPTS_( __VA_ARGS__ ), K, V > n##_;                    \
                                                                                  \
 public:                                                                          \
   auto const & n##Map() const { return n##_; }                                   \
   template< class K_ = K >                                                       \
   std::optional< V > n( std::type_identity_t< K_ > const & k ) const {           \
      auto it = n##_.find( k );                                                   \
      if ( it == n##_.end() ) return std::nullopt;                                \
      return it->second;                                                          \
   }                                                                              \
   template< class K_ = K >                                                       \
   void n##Is( std::type_identity_t< K_ > const & k, V const & v ) {              \
      /* One look-up: inserted when absent, else compared and overwritten. */     \
      auto [ it, fresh ] = n##_.try_emplace( k, v );                              \
      if ( !fresh ) {                                                             \
         if ( it->second == v ) return;                                           \
         it->second = v;                                                          \
      }                                                                           \
      /* The key's text only for someone listening. */                            \
      if ( hasNotifieesForBits( VYR_ATTR_BITS_( n ) ) ) notifyWithBits( Attr::n, VYR_ATTR_BITS_( n ), ::Vyr::keyToString( k ) );           \
   }                                                                              \
   template< class K_ = K >                                                       \
   void n##Del( std::type_identity_t< K_ > const & k ) {                          \
      K_ const key = k; /* k may name the entry being erased */                   \
      if ( n##_.erase( key ) && hasNotifieesForBits( VYR_ATTR_BITS_( n ) ) ) {                                \
         notifyWithBits( Attr::n, VYR_ATTR_BITS_( n ), ::Vyr::keyToString( key ) );                            \
      }                                                                           \
   }                                                                              \
   template< class K_ = K >                                                       \
   void n##DelAll() {                                                             \
      /* Nobody to tell: all at once (the loop would find nobody either), */     \
      /* where the values go in the same order or unseen. */                      \
      if ( ( VYR_OPTS_( __VA_ARGS__ ).has( ::Vyr::packed ) ||                     \
             std::is_trivially_destructible_v< V > ) &&                           \
           !hasNotifieesForBits( VYR_ATTR_BITS_( n ) ) ) {                        \
         n##_.clear();                                                            \
         return;                                                                  \
      }                                                                           \
      while ( !n##_.empty() ) n##Del< K_ >( K_( n##_.begin()->first ) );          \
   }

#define VYR_DECL_E( T, n, ... )                                                   \
 private:                                                                         \
   ::Vyr::BlockMap< ::Vyr::KeyOf< T >, ::Vyr::Ptr< T > > n##_;                           \
                                                                                  \
 public:                                                                          \
   ::Vyr::BlockMap< ::Vyr::KeyOf< T >, ::Vyr::Ptr< T > > const & n##Map() const { return n##_; } \
   template< class T_ = T >                                                       \
   ::Vyr::Ptr< T > n( std::type_identity_t< ::Vyr::KeyOf< T_ > > const & k ) const { \
      auto it = n##_.find( k );                                                   \
      return it == n##_.end() ? ::Vyr::Ptr< T >() : it->second;                   \
   }                                                                              \
   template< class... A_ >                                                        \
      requires( ::Vyr::KeyedInstantiatingCall< ::Vyr::ownedOpts( VYR_OPTS_( __VA_ARGS__ ) ), T, A_... > ) \
   ::Vyr::Ptr< T > n##Is( A_ &&... a ) {                                          \
      return ::Vyr::instantiateKeyed< ::Vyr::ownedOpts( VYR_OPTS_( __VA_ARGS__ ) ) >( \
         n##_, [ this ]( auto... none ) { return ::Vyr::ownerName( *this, none... ); }, #n, \
         [ this ]( ::Vyr::KeyOf< T > const & k ) {                                \
            if ( hasNotifieesForBits( VYR_ATTR_BITS_( n ) ) ) notifyWithBits( Attr::n, VYR_ATTR_BITS_( n ), ::Vyr::keyToString( k ) );     \
         },                                                                       \
         std::forward< A_ >( a )... );                                            \
   }                                                                              \
   template< class T_ = T >                                                       \
   ::Vyr::Ptr< T > n##Del( std::type_identity_t< ::Vyr::KeyOf< T_ > > const & k ) { \
      return ::Vyr::detachKeyed< ::Vyr::ownedOpts( VYR_OPTS_( __VA_ARGS__ ) ) >(  \
         n##_, k, [ this ]( ::Vyr::KeyOf< T_ > const & key ) {                    \
            if ( hasNotifieesForBits( VYR_ATTR_BITS_( n ) ) ) notifyWithBits( Attr::n, VYR_ATTR_BITS_( n ), ::Vyr::keyToString( key ) );   \
         } );                                                                     \
   }                                                                              \
   template< class T_ = T >                                                       \
   void n##DelAll() {                                                             \
      while ( !n##_.empty() ) n##Del< T_ >( ::Vyr::KeyOf< T_ >( n##_.begin()->first ) ); \
   }

#define VYR_VIS_A( T, n, d, ... )                                                 \
   ::Vyr::visitValue< VYR_OPTS_( __VA_ARGS__ ) >( v, Attr::n, n##_,               \
                                                  [ this ]( T const & x ) { n##Is( x ); } );
#define VYR_VIS_P( T, n, ... )                                                    \
   ::Vyr::visitValue< VYR_OPTS_( __VA_ARGS__ ) >(                                 \
      v, Attr::n, n##_, [ this ]( ::Vyr::Ptr< T > const & x ) { n##Is( x ); } );
#define VYR_VIS_C( K, V, n, ... ) ::Vyr::visitMap< VYR_OPTS_( __VA_ARGS__ ) >( v, Attr::n, n##_ );
#define VYR_VIS_E( T, n, ... ) ::Vyr::visitOwnedMap< VYR_OPTS_( __VA_ARGS__ ) >( v, Attr::n, n##_ );
#define VYR_VIS_O( T, n, ... ) ::Vyr::visitOwned< VYR_OPTS_( __VA_ARGS__ ) >( v, Attr::n, n##_ );

#define VYR_NAME_A( T, n, d, ... ) static constexpr std::string_view n = #n;
#define VYR_NAME_P( T, n, ... ) static constexpr std::string_view n = #n;
#define VYR_NAME_C( K, V, n, ... ) static constexpr std::string_view n = #n;
#define VYR_NAME_EVENT( n ) static constexpr std::string_view n = #n;

#define VYR_IN_A( T, n, d, ... ) , ::Vyr::inputOf< VYR_OPTS_( __VA_ARGS__ ) >( n##_ )
#define VYR_IN_P( T, n, ... ) , ::Vyr::inputOf< VYR_OPTS_( __VA_ARGS__ ) >( n##_ )
#define VYR_IN_C( K, V, n, ... ) , ::Vyr::inputOf< VYR_OPTS_( __VA_ARGS__ ) >( n##_ )

// For entities and counted objects: chains to the base's fields and names.
// visitFields is only declared here: the class's source file defines it once
// with VYR_FIELDS_VISIT( Class, LIST ) (in the class's namespace), so that
// its visits, and the vtable it anchors, are built there and not in every
// file that includes the class.
#define VYR_FIELDS( LIST, ... )                                                   \
   VYR_FIELD_DECLS( LIST __VA_OPT__( , __VA_ARGS__ ) )                            \
   void visitFields( ::Vyr::FieldVisitor & v ) override;
#define VYR_FIELDS_VISIT( Name, LIST )                                            \
   void Name::visitFields( ::Vyr::FieldVisitor & v ) {                            \
      Base::visitFields( v );                                                     \
      VYR_FIELD_VISITS( LIST )                                                    \
   }
// The same with visitFields inline, for a small class without a source file
// of its own.
#define VYR_INLINE_FIELDS( LIST, ... )                                            \
   VYR_FIELD_DECLS( LIST __VA_OPT__( , __VA_ARGS__ ) )                            \
   void visitFields( ::Vyr::FieldVisitor & v ) override {                         \
      Base::visitFields( v );                                                     \
      VYR_FIELD_VISITS( LIST )                                                    \
   }

// The declarations without visitFields, for a class that writes its own (it
// calls VYR_FIELD_VISITS( LIST ) there, with the visitor named v).
#define VYR_FIELD_DECLS( LIST, ... )                                              \
 public:                                                                          \
   struct Attr : Base::Attr {                                                     \
      LIST( VYR_NAME_A, VYR_NAME_P, VYR_NAME_C, VYR_NAME_P, VYR_NAME_P )          \
      __VA_OPT__( __VA_ARGS__( VYR_NAME_EVENT ) )                                 \
   };                                                                             \
   LIST( VYR_DECL_A, VYR_DECL_P, VYR_DECL_C, VYR_DECL_E, VYR_DECL_O )             \
 public:                                                                          \
   /* The construction inputs: the fields marked Vyr::input, in order. */       \
   template< class V_ = void >                                                    \
   auto inputs() const {                                                          \
      return std::tuple_cat( std::tuple<>()                                       \
                                LIST( VYR_IN_A, VYR_IN_P, VYR_IN_C, VYR_IN_P, VYR_IN_P ) ); \
   }

#define VYR_FIELD_VISITS( LIST ) LIST( VYR_VIS_A, VYR_VIS_P, VYR_VIS_C, VYR_VIS_E, VYR_VIS_O )

// For plain value structures (no notification).
// A structure's list may carry more per field after the default (read by the
// structure's own macros, not here).
#define VYR_SDECL_A( T, n, d, ... ) T n = d;
#define VYR_SVIS_A( T, n, d, ... )                                                \
   {                                                                              \
      auto r = ::Vyr::scalarRef( n, [ this ]( T const & x ) { n = x; } );        \
      v.field( #n, r );                                                           \
   }
#define VYR_STRUCT_FIELDS( Name, LIST )                                           \
   LIST( VYR_SDECL_A )                                                            \
   /* A template for the same reason as the collections' members above. */     \
   template< class V_ = ::Vyr::FieldVisitor >                                     \
   void visitFields( std::type_identity_t< V_ > & v ) { LIST( VYR_SVIS_A ) }      \
   bool operator==( Name const & ) const = default;
