#include "Vyr/Entity.h"
#include "Vyr/JsonText.h"
#include "Vyr/Log.h"

#include <cmath>
#include <cstdio>

namespace Vyr {

namespace {
TraceHandle const registryTrace( "TypeRegistry" );
} // namespace

// ---------------------------------------------------------------- enums
std::string_view EnumInfo::name( std::int64_t v ) const {
   for ( auto const & [ x, n ] : values ) {
      if ( x == v ) return n;
   }
   return {};
}

std::optional< std::int64_t > EnumInfo::value( std::string_view n ) const {
   for ( auto const & [ x, name ] : values ) {
      if ( name == n ) return x;
   }
   return std::nullopt;
}

namespace {
std::string trim( std::string_view s ) {
   std::size_t b = s.find_first_not_of( " \t\n" );
   if ( b == std::string_view::npos ) return {};
   std::size_t e = s.find_last_not_of( " \t\n" );
   return std::string( s.substr( b, e - b + 1 ) );
}
} // namespace

EnumInfo EnumInfo::parse( char const * list ) {
   EnumInfo info;
   std::string_view s( list );
   std::int64_t next = 0;
   while ( !s.empty() ) {
      std::size_t comma = s.find( ',' );
      std::string_view item = s.substr( 0, comma );
      s = comma == std::string_view::npos ? std::string_view() : s.substr( comma + 1 );
      std::size_t eq = item.find( '=' );
      std::string name = trim( item.substr( 0, eq ) );
      if ( name.empty() ) continue;
      if ( eq != std::string_view::npos ) {
         next = std::stoll( trim( item.substr( eq + 1 ) ), nullptr, 0 );
      }
      info.values.emplace_back( next, name );
      ++next;
   }
   return info;
}

// ---------------------------------------------------------------- JSON
// Valid UTF-8 is written as it is; a byte that is not part of a well-formed
// sequence becomes U+FFFD, so the output is always valid JSON text.
std::string jsonEscape( std::string_view s ) {
   std::string out;
   out.reserve( s.size() + 2 );
   for ( std::size_t i = 0; i < s.size(); ) {
      unsigned char const c = static_cast< unsigned char >( s[ i ] );
      switch ( c ) {
       case '"': out += "\\\""; break;
       case '\\': out += "\\\\"; break;
       case '\n': out += "\\n"; break;
       case '\t': out += "\\t"; break;
       case '\r': out += "\\r"; break;
       default:
         if ( c < 0x20 || c == 0x7f ) {
            char buf[ 8 ];
            std::snprintf( buf, sizeof buf, "\\u%04x", c );
            out += buf;
         } else if ( std::size_t const n = utf8SequenceLength( s, i ) ) {
            out.append( s.substr( i, n ) );
            i += n;
            continue;
         } else {
            out += "\xef\xbf\xbd";
         }
      }
      ++i;
   }
   return out;
}

void JsonOut::newline() {
   if ( !pretty_ ) return;
   out_ += '\n';
   out_.append( first_.size() * 2, ' ' );
}

void JsonOut::pre() {
   if ( afterKey_ ) {
      afterKey_ = false;
      return;
   }
   if ( !first_.empty() ) {
      if ( !first_.back() ) out_ += ',';
      first_.back() = false;
      newline();
   }
}

void JsonOut::beginObject() { pre(); out_ += '{'; first_.push_back( true ); }
void JsonOut::endObject() {
   bool empty = first_.back();
   first_.pop_back();
   if ( !empty ) newline();
   out_ += '}';
}
void JsonOut::beginArray() { pre(); out_ += '['; first_.push_back( true ); }
void JsonOut::endArray() {
   bool empty = first_.back();
   first_.pop_back();
   if ( !empty ) newline();
   out_ += ']';
}
void JsonOut::key( std::string_view k ) {
   pre();
   out_ += '"';
   out_ += jsonEscape( k );
   out_ += pretty_ ? "\": " : "\":";
   afterKey_ = true;
}
void JsonOut::null() { pre(); out_ += "null"; }
void JsonOut::boolean( bool b ) { pre(); out_ += b ? "true" : "false"; }
void JsonOut::integer( std::int64_t v ) { pre(); out_ += std::to_string( v ); }
void JsonOut::unsignedInteger( std::uint64_t v ) { pre(); out_ += std::to_string( v ); }
void JsonOut::number( double v ) {
   pre();
   if ( std::isinf( v ) ) { out_ += v > 0 ? "\"inf\"" : "\"-inf\""; return; }
   if ( std::isnan( v ) ) { out_ += "\"nan\""; return; }
   char buf[ 32 ];
   std::snprintf( buf, sizeof buf, "%.6g", v );
   out_ += buf;
}
void JsonOut::string( std::string_view s ) {
   pre();
   out_ += '"';
   out_ += jsonEscape( s );
   out_ += '"';
}

void entityRefToJson( JsonOut & j, PtrInterface const * p ) {
   if ( !p ) {
      j.null();
      return;
   }
   if ( auto e = dynamic_cast< Entity const * >( p ) ) {
      j.string( e->name() );
   } else {
      j.string( "<object>" );
   }
}

void entityToJson( JsonOut & j, Entity const & e ) {
   j.beginObject();
   j.key( "name" );
   j.string( e.name() );
   if ( auto t = e.fwkType() ) {
      j.key( "type" );
      j.string( t->name );
   }
   JsonFieldVisitor v( j );
   const_cast< Entity & >( e ).visitFields( v );
   j.endObject();
}

// ---------------------------------------------------------------- args
Value const & Args::operator[]( std::size_t i ) const {
   static Value const none;
   return i < v_.size() ? v_[ i ] : none;
}

std::string Args::str( std::size_t i ) const {
   std::string out;
   if ( !ValueTraits< std::string >::from( ( *this )[ i ], out ) ) {
      throw ArgError( "argument " + std::to_string( i ) + " is not a string" );
   }
   return out;
}
bool Args::boolean( std::size_t i ) const {
   bool out = false;
   if ( !ValueTraits< bool >::from( ( *this )[ i ], out ) ) {
      throw ArgError( "argument " + std::to_string( i ) + " is not a bool" );
   }
   return out;
}
std::int64_t Args::integer( std::size_t i ) const {
   std::int64_t out = 0;
   if ( !ValueTraits< std::int64_t >::from( ( *this )[ i ], out ) ) {
      throw ArgError( "argument " + std::to_string( i ) + " is not an integer" );
   }
   return out;
}
double Args::number( std::size_t i ) const {
   double out = 0;
   if ( !ValueTraits< double >::from( ( *this )[ i ], out ) ) {
      throw ArgError( "argument " + std::to_string( i ) + " is not a number" );
   }
   return out;
}

// ---------------------------------------------------------------- registry
TypeRegistry & TypeRegistry::instance() {
   static TypeRegistry r;
   return r;
}

TypeRecord & TypeRegistry::add( std::string const & name, std::type_index ti,
                                std::string const & base ) {
   TypeRecord & rec = types_[ name ];
   rec.name = name;
   rec.baseName = base;
   byTypeid_.insert_or_assign( ti, name );
   return rec;
}

void TypeRegistry::remove( std::string const & name ) {
   for ( auto it = byTypeid_.begin(); it != byTypeid_.end(); ) {
      if ( it->second == name ) it = byTypeid_.erase( it );
      else ++it;
   }
   types_.erase( name );
}

TypeRecord const * TypeRegistry::type( std::string_view name ) const {
   auto it = types_.find( name );
   return it == types_.end() ? nullptr : &it->second;
}

TypeRecord const * TypeRegistry::type( std::type_index ti ) const {
   auto it = byTypeid_.find( ti );
   return it == byTypeid_.end() ? nullptr : type( it->second );
}

TypeRecord const * TypeRecord::base() const {
   return baseName.empty() ? nullptr : TypeRegistry::instance().type( baseName );
}

TypeRecord::Op const * TypeRecord::op( std::string_view n ) const {
   for ( TypeRecord const * t = this; t; t = t->base() ) {
      auto it = t->ops.find( n );
      if ( it != t->ops.end() ) return &it->second;
   }
   return nullptr;
}

Signature const * TypeRecord::signature( std::string_view n ) const {
   for ( TypeRecord const * t = this; t; t = t->base() ) {
      auto it = t->signatures.find( n );
      if ( it != t->signatures.end() ) return &it->second;
   }
   return nullptr;
}

std::string Param::typeName() const {
   if ( type == std::type_index( typeid( std::string ) ) ) return "string";
   if ( auto t = TypeRegistry::instance().type( type ) ) return t->name;
   return type.name();
}

std::string valueTypeName( Value const & v ) {
   struct Name {
      std::string operator()( std::monostate ) const { return "empty"; }
      std::string operator()( bool ) const { return "bool"; }
      std::string operator()( std::int64_t ) const { return "integer"; }
      std::string operator()( double ) const { return "number"; }
      std::string operator()( std::string const & ) const { return "string"; }
      std::string operator()( Ptr< PtrInterface > const & p ) const {
         if ( !p ) return "empty";
         auto t = p->fwkType();
         return t ? t->name : std::string( "an unregistered object" );
      }
   };
   return std::visit( Name{}, v );
}

void checkArguments( std::string_view op, Signature const & sig, Args const & args ) {
   std::size_t required = 0;
   while ( required < sig.size() && !sig[ required ].optional ) ++required;
   if ( args.size() < required || args.size() > sig.size() ) {
      std::string const takes = required == sig.size()
                                   ? std::to_string( sig.size() )
                                   : std::to_string( required ) + " to " + std::to_string( sig.size() );
      throw Args::ArgError( std::string( op ) + " takes " + takes + " arguments, got " +
                            std::to_string( args.size() ) );
   }
   for ( std::size_t i = 0; i < args.size(); ++i ) {
      if ( !sig[ i ].fits( args[ i ] ) ) {
         throw Args::ArgError( std::string( op ) + ": argument " + std::to_string( i + 1 ) + " (" +
                               sig[ i ].name + ") is " + valueTypeName( args[ i ] ) + ", not " +
                               sig[ i ].typeName() );
      }
   }
}

Ptr< PtrInterface > TypeRegistry::create( std::string_view typeName, Args const & args ) const {
   TypeRecord const * t = type( typeName );
   if ( !t || !t->factory ) return {};
   try {
      return t->factory( args );
   } catch ( Args::ArgError const & e ) {
      VTRACE( registryTrace, 0, "{} not created: {}", t->name, e.what() );
      throw;
   }
}

std::optional< Value > TypeRegistry::invoke( PtrInterface & obj, std::string_view op,
                                             Args const & args ) const {
   TypeRecord const * t = obj.fwkType();
   if ( !t ) return std::nullopt;
   auto f = t->op( op );
   if ( !f ) return std::nullopt;
   try {
      return ( *f )( obj, args );
   } catch ( Args::ArgError const & e ) {
      VTRACE( registryTrace, 0, "{}.{} refused: {}", t->name, op, e.what() );
      throw;
   }
}

std::vector< std::string > TypeRegistry::typeNames() const {
   std::vector< std::string > out;
   for ( auto const & [ n, r ] : types_ ) out.push_back( n );
   return out;
}

TypeRecord const * PtrInterface::fwkType() const {
   return TypeRegistry::instance().type( std::type_index( typeid( *this ) ) );
}

namespace {
class FindField : public FieldVisitor {
 public:
   explicit FindField( std::string_view n ) : name_( n ) {}
   void field( std::string_view name, FieldRef & ref ) override {
      if ( name == name_ && !found_ ) {
         found_ = true;
         act( ref );
      }
   }
   virtual void act( FieldRef & ref ) = 0;
   bool found_ = false;

 private:
   std::string_view name_;
};
} // namespace

std::optional< Value > attributeGet( PtrInterface const & obj, std::string_view name ) {
   struct Get : FindField {
      using FindField::FindField;
      void act( FieldRef & r ) override { v = r.get(); }
      Value v;
   } g( name );
   const_cast< PtrInterface & >( obj ).visitFields( g );
   if ( !g.found_ ) return std::nullopt;
   return g.v;
}

bool attributeSet( PtrInterface & obj, std::string_view name, Value const & v ) {
   struct Set : FindField {
      Set( std::string_view n, Value const & v ) : FindField( n ), v_( v ) {}
      void act( FieldRef & r ) override { ok = r.set( v_ ); }
      Value const & v_;
      bool ok = false;
   } s( name, v );
   obj.visitFields( s );
   return s.ok;
}

} // namespace Vyr
