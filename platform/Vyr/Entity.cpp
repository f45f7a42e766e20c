#include "Vyr/Entity.h"
#include "Vyr/ShortText.h"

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
constexpr std::size_t longestKeptName = 16;

using Entries = BlockMap< std::string, Ptr< Entity > >;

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
      if ( k.size() == name.size() && sameShortText( k.data(), name.data(), k.size() ) ) return lastFound_->second;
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
   OwnedMapRef< Entries > r( entities_ );
   v.field( Attr::entity, r );
}

namespace {
TypeRegistrar< Dir > dirType( "Vyr::Dir" );
}

} // namespace Vyr
