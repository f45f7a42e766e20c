#pragma once
// Named entities, directories and the one declaration form for attributes
// and collections.
#include "Vyr/Reflect.h"

#include <map>
#include <string>

namespace Vyr {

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
   // Creates the entity through the type registry, or returns the entity of
   // that name already present (whatever its type). Null for an unknown type.
   Ptr< Entity > createEntity( std::string_view typeName, std::string const & name );
   Ptr< Entity > entityPtr( std::string const & name ) const;
   void entityIs( Ptr< Entity > const & e );
   Ptr< Entity > entityDel( std::string const & name );
   std::map< std::string, Ptr< Entity > > const & entities() const { return entities_; }
   void visitFields( FieldVisitor & v ) override;

 private:
   std::map< std::string, Ptr< Entity > > entities_;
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

// ---------------------------------------------------------------- declarations
// A class lists its fields once:
//   #define MY_FIELDS( A, P, C, E, O ) A( bool, warm, false ) P( Xgc const, xgc ) ...
//   VYR_FIELDS( MY_FIELDS )
// A: value attribute with accessor and setter (xIs) that notifies on change.
// P: counted reference to another object (xIs notifies on change of identity).
// C: keyed collection of values (x(k), xIs(k, v), xDel(k), xDelAll()).
// E: owned keyed collection of entities created by name (xIs(k) creates).
// O: owned single entity (xIs(p) sets).
#define VYR_DECL_A( T, n, d )                                                     \
 private:                                                                         \
   T n##_ = d;                                                                    \
                                                                                  \
 public:                                                                          \
   T const & n() const { return n##_; }                                           \
   void n##Is( T const & v ) {                                                    \
      if ( !( n##_ == v ) ) {                                                     \
         n##_ = v;                                                                \
         notify( #n );                                                            \
      }                                                                           \
   }

#define VYR_DECL_P( T, n )                                                        \
 private:                                                                         \
   ::Vyr::Ptr< T > n##_;                                                          \
                                                                                  \
 public:                                                                          \
   ::Vyr::Ptr< T > const & n() const { return n##_; }                             \
   void n##Is( ::Vyr::Ptr< T > const & v ) {                                      \
      if ( n##_.ptr() != v.ptr() ) {                                              \
         n##_ = v;                                                                \
         notify( #n );                                                            \
      }                                                                           \
   }

#define VYR_DECL_C( K, V, n )                                                     \
 private:                                                                         \
   std::map< K, V > n##_;                                                         \
                                                                                  \
 public:                                                                          \
   std::map< K, V > const & n##Map() const { return n##_; }                       \
   std::optional< V > n( K const & k ) const {                                    \
      auto it = n##_.find( k );                                                   \
      if ( it == n##_.end() ) return std::nullopt;                                \
      return it->second;                                                          \
   }                                                                              \
   void n##Is( K const & k, V const & v ) {                                       \
      auto it = n##_.find( k );                                                   \
      if ( it != n##_.end() && it->second == v ) return;                          \
      n##_[ k ] = v;                                                              \
      notify( #n, ::Vyr::keyToString( k ) );                                      \
   }                                                                              \
   void n##Del( K const & k ) {                                                   \
      K const key = k; /* k may name the entry being erased */                    \
      if ( n##_.erase( key ) ) notify( #n, ::Vyr::keyToString( key ) );           \
   }                                                                              \
   void n##DelAll() {                                                             \
      while ( !n##_.empty() ) n##Del( K( n##_.begin()->first ) );                 \
   }

#define VYR_DECL_E( T, n )                                                        \
 private:                                                                         \
   std::map< std::string, ::Vyr::Ptr< T > > n##_;                                 \
                                                                                  \
 public:                                                                          \
   std::map< std::string, ::Vyr::Ptr< T > > const & n##Map() const { return n##_; } \
   ::Vyr::Ptr< T > n( std::string const & k ) const {                             \
      auto it = n##_.find( k );                                                   \
      return it == n##_.end() ? ::Vyr::Ptr< T >() : it->second;                   \
   }                                                                              \
   ::Vyr::Ptr< T > n##Is( std::string const & k ) {                               \
      auto it = n##_.find( k );                                                   \
      if ( it != n##_.end() ) return it->second;                                  \
      ::Vyr::Ptr< T > e = ::Vyr::make< T >( k );                                  \
      n##_[ k ] = e;                                                              \
      notify( #n, k );                                                            \
      return e;                                                                   \
   }                                                                              \
   ::Vyr::Ptr< T > n##Del( std::string const & k ) {                              \
      auto it = n##_.find( k );                                                   \
      if ( it == n##_.end() ) return {};                                          \
      std::string const key = k; /* k may name the entry being erased */          \
      ::Vyr::Ptr< T > e = it->second;                                             \
      n##_.erase( it );                                                           \
      notify( #n, key );                                                          \
      return e;                                                                   \
   }                                                                              \
   void n##DelAll() {                                                             \
      while ( !n##_.empty() ) n##Del( std::string( n##_.begin()->first ) );       \
   }

#define VYR_DECL_O( T, n ) VYR_DECL_P( T, n )

#define VYR_VIS_A( T, n, d )                                                      \
   {                                                                              \
      auto r = ::Vyr::scalarRef( n##_, [ this ]( T const & x ) { n##Is( x ); } ); \
      v.field( #n, r );                                                           \
   }
#define VYR_VIS_P( T, n )                                                         \
   {                                                                              \
      auto r = ::Vyr::scalarRef(                                                  \
         n##_, [ this ]( ::Vyr::Ptr< T > const & x ) { n##Is( x ); } );           \
      v.field( #n, r );                                                           \
   }
#define VYR_VIS_C( K, V, n )                                                      \
   {                                                                              \
      ::Vyr::MapRef< std::map< K, V > > r( n##_ );                                \
      v.field( #n, r );                                                           \
   }
#define VYR_VIS_E( T, n )                                                         \
   {                                                                              \
      ::Vyr::OwnedMapRef< std::map< std::string, ::Vyr::Ptr< T > > > r( n##_ );   \
      v.field( #n, r );                                                           \
   }
#define VYR_VIS_O( T, n )                                                         \
   {                                                                              \
      ::Vyr::OwnedRef< T > r( n##_ );                                             \
      v.field( #n, r );                                                           \
   }

// For entities and counted objects: chains to the base's fields.
#define VYR_FIELDS( LIST )                                                        \
   LIST( VYR_DECL_A, VYR_DECL_P, VYR_DECL_C, VYR_DECL_E, VYR_DECL_O )             \
 public:                                                                          \
   void visitFields( ::Vyr::FieldVisitor & v ) override {                         \
      Base::visitFields( v );                                                     \
      LIST( VYR_VIS_A, VYR_VIS_P, VYR_VIS_C, VYR_VIS_E, VYR_VIS_O )               \
   }

// For plain value structures (no notification).
#define VYR_SDECL_A( T, n, d ) T n = d;
#define VYR_SVIS_A( T, n, d )                                                     \
   {                                                                              \
      auto r = ::Vyr::scalarRef( n, [ this ]( T const & x ) { n = x; } );        \
      v.field( #n, r );                                                           \
   }
#define VYR_STRUCT_FIELDS( Name, LIST )                                           \
   LIST( VYR_SDECL_A )                                                            \
   void visitFields( ::Vyr::FieldVisitor & v ) { LIST( VYR_SVIS_A ) }             \
   bool operator==( Name const & ) const = default;
