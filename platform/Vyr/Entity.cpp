#include "Vyr/Entity.h"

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

Ptr< Entity > Dir::entityPtr( std::string const & name ) const {
   auto it = entities_.find( name );
   return it == entities_.end() ? Ptr< Entity >() : it->second;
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
