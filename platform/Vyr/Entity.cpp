#include "Vyr/Entity.h"

#include <cstring>

namespace Vyr {

Ptr< Entity > Dir::createEntity( std::string_view typeName, std::string const & name ) {
   if ( auto e = entityPtr( name ) ) return e;
   Ptr< Entity > e = ptrCast< Entity >( TypeRegistry::instance().create( typeName, Args( { name } ) ) );
   if ( !e ) return {};
   entities_[ name ] = e;
   ++generation_;
   e->parentIs( this );
   notify( Attr::entity, name );
   return e;
}

namespace {
// Whether two names of n characters, n at most 16 (most entity names), are
// the same: a few word compares, without a call.
inline bool sameShortName( char const * x, char const * y, std::size_t n ) {
   auto const word = []( char const * p ) {
      std::uint64_t w;
      std::memcpy( &w, p, sizeof w );
      return w;
   };
   auto const half = []( char const * p ) {
      std::uint32_t w;
      std::memcpy( &w, p, sizeof w );
      return w;
   };
   if ( n >= 8 ) return word( x ) == word( y ) && word( x + n - 8 ) == word( y + n - 8 );
   if ( n >= 4 ) return half( x ) == half( y ) && half( x + n - 4 ) == half( y + n - 4 );
   return n == 0 || ( x[ 0 ] == y[ 0 ] && x[ n / 2 ] == y[ n / 2 ] && x[ n - 1 ] == y[ n - 1 ] );
}
constexpr std::size_t longestKeptName = 16;

using Entries = std::map< std::string, Ptr< Entity > >;

// The look-up proper, out of line: the repeated name saves no registers.
// Keeps what it finds (a name short enough), in the generation given.
[[gnu::noinline]] Ptr< Entity > findAndKeep( Entries const & entries, std::string const & name,
                                             Entries::const_iterator & kept, std::uint64_t & keptGeneration,
                                             std::uint64_t generation ) {
   auto it = entries.find( name );
   if ( it == entries.end() ) return Ptr< Entity >();
   if ( name.size() <= longestKeptName ) {
      kept = it;
      keptGeneration = generation;
   }
   return it->second;
}
} // namespace

Ptr< Entity > Dir::entityPtr( std::string const & name ) const {
   if ( lastFoundGeneration_ == generation_ ) {
      std::string const & k = lastFound_->first;
      if ( k.size() == name.size() && sameShortName( k.data(), name.data(), k.size() ) ) return lastFound_->second;
   }
   return findAndKeep( entities_, name, lastFound_, lastFoundGeneration_, generation_ );
}

void Dir::entityIs( Ptr< Entity > const & e ) {
   if ( !e ) return;
   auto & slot = entities_[ e->name() ];
   if ( slot == e ) return;
   slot = e;
   ++generation_;
   e->parentIs( this );
   notify( Attr::entity, e->name() );
}

Ptr< Entity > Dir::entityDel( std::string const & name ) {
   auto it = entities_.find( name );
   if ( it == entities_.end() ) return {};
   Ptr< Entity > e = it->second;
   entities_.erase( it );
   ++generation_;
   e->parentIs( nullptr );
   notify( Attr::entity, name );
   return e;
}

void Dir::visitFields( FieldVisitor & v ) {
   OwnedMapRef< std::map< std::string, Ptr< Entity > > > r( entities_ );
   v.field( Attr::entity, r );
}

namespace {
TypeRegistrar< Dir > dirType( "Vyr::Dir" );
}

} // namespace Vyr
