#pragma once
// Reflection: values, enum names, a JSON writer, field visitors and the type
// registry through which the host creates objects by type name, sets their
// attributes and invokes their operations.
#include "Vyr/Ptr.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace Vyr {

using Seconds = double;

// A reflected value.
using Value = std::variant< std::monostate, bool, std::int64_t, double, std::string,
                            Ptr< PtrInterface > >;

// ---------------------------------------------------------------- enums
struct EnumInfo {
   std::vector< std::pair< std::int64_t, std::string > > values;
   std::string_view name( std::int64_t v ) const;
   std::optional< std::int64_t > value( std::string_view n ) const;
   static EnumInfo parse( char const * list );
};

// The number of enumerators in the text of an enumerator list.
constexpr std::size_t countEnumerators( std::string_view list ) {
   std::size_t n = 0;
   bool inItem = false;
   for ( char c : list ) {
      if ( c == ',' ) {
         if ( inItem ) ++n;
         inItem = false;
      } else if ( c != ' ' && c != '\t' && c != '\n' ) {
         inItem = true;
      }
   }
   return n + ( inItem ? 1 : 0 );
}

// Declares a scoped enumeration with reflected value names.
#define VYR_ENUM( Name, Under, ... )                                              \
   enum class Name : Under { __VA_ARGS__ };                                      \
   constexpr std::size_t vyrEnumCount( Name * ) {                                \
      return ::Vyr::countEnumerators( #__VA_ARGS__ );                            \
   }                                                                             \
   inline ::Vyr::EnumInfo const & vyrEnumInfo( Name * ) {                        \
      static ::Vyr::EnumInfo const info = ::Vyr::EnumInfo::parse( #__VA_ARGS__ ); \
      return info;                                                               \
   }                                                                             \
   inline std::string_view toString( Name v ) {                                  \
      return vyrEnumInfo( static_cast< Name * >( nullptr ) )                     \
         .name( static_cast< std::int64_t >( v ) );                              \
   }

template< class E >
concept ReflectedEnum = std::is_enum_v< E > && requires( E * e ) { vyrEnumInfo( e ); };

template< ReflectedEnum E >
EnumInfo const & enumInfo() { return vyrEnumInfo( static_cast< E * >( nullptr ) ); }

// How many enumerators the declaration names, known at compile time.
template< ReflectedEnum E >
constexpr std::size_t enumCount() { return vyrEnumCount( static_cast< E * >( nullptr ) ); }

// ---------------------------------------------------------------- JSON
class JsonOut {
 public:
   explicit JsonOut( bool pretty = true ) : pretty_( pretty ) {}
   void beginObject();
   void endObject();
   void beginArray();
   void endArray();
   void key( std::string_view k );
   void null();
   void boolean( bool b );
   void integer( std::int64_t v );
   void unsignedInteger( std::uint64_t v );
   void number( double v );
   void string( std::string_view s );
   std::string const & str() const { return out_; }

 private:
   void pre();
   void newline();
   std::string out_;
   std::vector< bool > first_;
   bool afterKey_ = false;
   bool pretty_;
};

std::string jsonEscape( std::string_view s );

class Entity;
void entityRefToJson( JsonOut & j, PtrInterface const * p );
void entityToJson( JsonOut & j, Entity const & e );

// ---------------------------------------------------------------- value traits
template< class T, class = void >
struct ValueTraits;

template<>
struct ValueTraits< bool > {
   static Value to( bool v ) { return v; }
   static bool from( Value const & v, bool & out ) {
      if ( auto p = std::get_if< bool >( &v ) ) { out = *p; return true; }
      if ( auto p = std::get_if< std::int64_t >( &v ) ) { out = *p != 0; return true; }
      return false;
   }
   static void json( JsonOut & j, bool v ) { j.boolean( v ); }
};

template< class T >
struct ValueTraits< T, std::enable_if_t< std::is_integral_v< T > && !std::is_same_v< T, bool > > > {
   static Value to( T v ) { return static_cast< std::int64_t >( v ); }
   static bool from( Value const & v, T & out ) {
      std::int64_t x;
      if ( auto p = std::get_if< std::int64_t >( &v ) ) x = *p;
      else if ( auto d = std::get_if< double >( &v ) ) x = static_cast< std::int64_t >( *d );
      else if ( auto b = std::get_if< bool >( &v ) ) x = *b;
      else return false;
      // Out-of-range values are refused rather than truncated.
      if ( x < static_cast< std::int64_t >( std::numeric_limits< T >::min() ) ||
           ( x > 0 && static_cast< std::uint64_t >( x ) >
                         static_cast< std::uint64_t >( std::numeric_limits< T >::max() ) ) ) {
         return false;
      }
      out = static_cast< T >( x );
      return true;
   }
   static void json( JsonOut & j, T v ) {
      if constexpr ( std::is_signed_v< T > ) j.integer( v );
      else j.unsignedInteger( v );
   }
};

template< class T >
struct ValueTraits< T, std::enable_if_t< std::is_floating_point_v< T > > > {
   static Value to( T v ) { return static_cast< double >( v ); }
   static bool from( Value const & v, T & out ) {
      if ( auto p = std::get_if< double >( &v ) ) { out = static_cast< T >( *p ); return true; }
      if ( auto p = std::get_if< std::int64_t >( &v ) ) { out = static_cast< T >( *p ); return true; }
      return false;
   }
   static void json( JsonOut & j, T v ) { j.number( v ); }
};

template<>
struct ValueTraits< std::string > {
   static Value to( std::string const & v ) { return v; }
   static bool from( Value const & v, std::string & out ) {
      if ( auto p = std::get_if< std::string >( &v ) ) { out = *p; return true; }
      return false;
   }
   static void json( JsonOut & j, std::string const & v ) { j.string( v ); }
};

template< class E >
struct ValueTraits< E, std::enable_if_t< ReflectedEnum< E > > > {
   static Value to( E v ) { return std::string( toString( v ) ); }
   static bool from( Value const & v, E & out ) {
      if ( auto p = std::get_if< std::string >( &v ) ) {
         auto x = enumInfo< E >().value( *p );
         if ( !x ) return false;
         out = static_cast< E >( *x );
         return true;
      }
      if ( auto p = std::get_if< std::int64_t >( &v ) ) { out = static_cast< E >( *p ); return true; }
      return false;
   }
   static void json( JsonOut & j, E v ) {
      auto n = toString( v );
      if ( n.empty() ) j.integer( static_cast< std::int64_t >( v ) );
      else j.string( n );
   }
};

template< class T >
struct ValueTraits< Ptr< T > > {
   static Value to( Ptr< T > const & v ) {
      return Ptr< PtrInterface >( const_cast< PtrInterface * >(
         static_cast< PtrInterface const * >( v.ptr() ) ) );
   }
   static bool from( Value const & v, Ptr< T > & out ) {
      if ( std::holds_alternative< std::monostate >( v ) ) { out = nullptr; return true; }
      auto p = std::get_if< Ptr< PtrInterface > >( &v );
      if ( !p ) return false;
      if ( !*p ) { out = nullptr; return true; }
      auto t = dynamic_cast< T * >( p->ptr() );
      if ( !t ) return false;
      out = Ptr< T >( t );
      return true;
   }
   static void json( JsonOut & j, Ptr< T > const & v ) { entityRefToJson( j, v.ptr() ); }
};

// Plain structures with a visitFields member (value types such as VendorInfo).
class FieldVisitor;
template< class T >
concept VisitableStruct = requires( T & t, FieldVisitor & v ) { t.visitFields( v ); } &&
                          !std::is_base_of_v< PtrInterface, T >;

template< class K >
std::string keyToString( K const & k ) {
   if constexpr ( std::is_same_v< K, std::string > ) return k;
   else if constexpr ( ReflectedEnum< K > ) return std::string( toString( k ) );
   else if constexpr ( std::is_integral_v< K > ) return std::to_string( k );
   else return k.toString();
}

// ---------------------------------------------------------------- fields
class FieldRef {
 public:
   virtual ~FieldRef() = default;
   virtual void toJson( JsonOut & j ) const = 0;
   virtual Value get() const { return {}; }
   virtual bool set( Value const & ) { return false; }
};

class FieldVisitor {
 public:
   virtual ~FieldVisitor() = default;
   virtual void field( std::string_view name, FieldRef & ref ) = 0;
};

template< class T >
void valueToJson( JsonOut & j, T const & v );

template< class T, class Setter >
class ScalarRef : public FieldRef {
 public:
   ScalarRef( T const & v, Setter s ) : v_( v ), setter_( std::move( s ) ) {}
   void toJson( JsonOut & j ) const override { valueToJson( j, v_ ); }
   Value get() const override {
      if constexpr ( VisitableStruct< T > ) return {};
      else return ValueTraits< T >::to( v_ );
   }
   bool set( Value const & v ) override {
      if constexpr ( VisitableStruct< T > ) {
         return false;
      } else {
         T x{};
         if ( !ValueTraits< T >::from( v, x ) ) return false;
         setter_( x );
         return true;
      }
   }

 private:
   T const & v_;
   Setter setter_;
};

template< class T, class S >
ScalarRef< T, S > scalarRef( T const & v, S s ) { return ScalarRef< T, S >( v, std::move( s ) ); }

template< class M >
class MapRef : public FieldRef {
 public:
   explicit MapRef( M const & m ) : m_( m ) {}
   void toJson( JsonOut & j ) const override {
      j.beginObject();
      for ( auto const & [ k, v ] : m_ ) {
         j.key( keyToString( k ) );
         valueToJson( j, v );
      }
      j.endObject();
   }

 private:
   M const & m_;
};

class JsonFieldVisitor : public FieldVisitor {
 public:
   explicit JsonFieldVisitor( JsonOut & j ) : j_( j ) {}
   void field( std::string_view name, FieldRef & ref ) override {
      j_.key( name );
      ref.toJson( j_ );
   }

 private:
   JsonOut & j_;
};

template< class T >
void valueToJson( JsonOut & j, T const & v ) {
   if constexpr ( VisitableStruct< T > ) {
      j.beginObject();
      JsonFieldVisitor fv( j );
      const_cast< T & >( v ).visitFields( fv );
      j.endObject();
   } else if constexpr ( std::is_base_of_v< PtrInterface, std::remove_pointer_t< T > > ) {
      entityRefToJson( j, v );
   } else {
      ValueTraits< T >::json( j, v );
   }
}

// ---------------------------------------------------------------- type registry
class Args {
 public:
   Args() = default;
   Args( std::vector< Value > v ) : v_( std::move( v ) ) {}
   std::size_t size() const { return v_.size(); }
   Value const & operator[]( std::size_t i ) const;
   std::string str( std::size_t i ) const;
   bool boolean( std::size_t i ) const;
   std::int64_t integer( std::size_t i ) const;
   double number( std::size_t i ) const;
   // A counted reference of type T; empty when the argument is empty. An
   // argument of another type is refused (ArgError).
   template< class T >
   Ptr< T > ptr( std::size_t i ) const {
      Ptr< T > out;
      if ( !ValueTraits< Ptr< T > >::from( ( *this )[ i ], out ) ) {
         throw ArgError( "argument " + std::to_string( i ) + " has the wrong type" );
      }
      return out;
   }
   // An argument already checked against its parameter, as T (T's empty
   // value when it does not fit).
   template< class T >
   T as( std::size_t i ) const {
      T out{};
      ValueTraits< T >::from( ( *this )[ i ], out );
      return out;
   }
   struct ArgError : std::runtime_error {
      using std::runtime_error::runtime_error;
   };

 private:
   std::vector< Value > v_;
};

// One parameter of an operation, as the operation's type publishes it: its
// name, its type, and whether a value fits it.
struct Param {
   std::string name;
   std::type_index type;  // the class a handle refers to, or the type of a value
   bool handle = false;   // a counted reference, which may be empty
   bool ( *fits )( Value const & ) = nullptr;
   bool optional = false;  // may be left off, with every parameter after it
   // The registered name of the type ("Vyr::Dir"), "string" for text.
   std::string typeName() const;
};
using Signature = std::vector< Param >;

template< class T >
struct IsPtr : std::false_type {};
template< class T >
struct IsPtr< Ptr< T > > : std::true_type {
   using Class = std::remove_const_t< T >;
};

// The parameter `name` of type T: Ptr< C > for a handle, else a value type.
template< class T >
Param param( std::string name ) {
   auto fits = []( Value const & v ) {
      T out{};
      return ValueTraits< T >::from( v, out );
   };
   if constexpr ( IsPtr< T >::value ) {
      return { std::move( name ), typeid( typename IsPtr< T >::Class ), true, fits };
   } else {
      return { std::move( name ), typeid( T ), false, fits };
   }
}

// A trailing parameter a call may leave off.
template< class T >
Param optionalParam( std::string name ) {
   Param p = param< T >( std::move( name ) );
   p.optional = true;
   return p;
}

// What a value is, for messages: the registered type name of an object,
// "empty", "string", ...
std::string valueTypeName( Value const & v );
// Refuses (ArgError) an argument list that does not match a signature: another
// number of arguments (optional ones may be left off), or an argument that does
// not fit its parameter. An empty handle fits.
void checkArguments( std::string_view op, Signature const & sig, Args const & args );

class TypeRecord {
 public:
   using Factory = std::function< Ptr< PtrInterface >( Args const & ) >;
   using Op = std::function< Value( PtrInterface &, Args const & ) >;

   std::string name;
   std::string baseName;
   Factory factory;
   std::map< std::string, Op, std::less<> > ops;
   // The parameters of the operations that publish them.
   std::map< std::string, Signature, std::less<> > signatures;

   TypeRecord const * base() const;
   Op const * op( std::string_view n ) const;  // searches the bases too
   Signature const * signature( std::string_view op ) const;  // searches the bases too
};

class TypeRegistry {
 public:
   static TypeRegistry & instance();
   TypeRecord & add( std::string const & name, std::type_index ti, std::string const & base );
   void remove( std::string const & name );
   TypeRecord const * type( std::string_view name ) const;
   TypeRecord const * type( std::type_index ti ) const;
   Ptr< PtrInterface > create( std::string_view typeName, Args const & args ) const;
   // Invoke an operation by name: nullopt when the object's type has none.
   // Arguments that do not fit are refused (ArgError) before the operation
   // runs, and the refusal is traced on "TypeRegistry".
   std::optional< Value > invoke( PtrInterface & obj, std::string_view op,
                                  Args const & args ) const;
   std::vector< std::string > typeNames() const;

 private:
   std::map< std::string, TypeRecord, std::less<> > types_;
   std::map< std::type_index, std::string > byTypeid_;
};

// Registers T under a name when a library is loaded, and removes it when the
// library is unloaded.
template< class T >
class TypeRegistrar {
 public:
   TypeRegistrar( std::string const & name, std::string const & base = {} )
         : name_( name ),
           rec_( TypeRegistry::instance().add( name, typeid( T ), base ) ) {
      if constexpr ( std::is_constructible_v< T, std::string const & > ) {
         rec_.factory = []( Args const & a ) -> Ptr< PtrInterface > {
            return Ptr< PtrInterface >( new T( a.size() ? a.str( 0 ) : std::string() ) );
         };
      }
   }
   ~TypeRegistrar() { TypeRegistry::instance().remove( name_ ); }
   TypeRegistrar & factory( TypeRecord::Factory f ) {
      rec_.factory = std::move( f );
      return *this;
   }
   // Every operation publishes its parameters, and the arguments of a call
   // are checked against them before f runs. Without a signature, an
   // operation takes no argument.
   template< class F >
   TypeRegistrar & op( std::string const & n, F f ) {
      return op( n, Signature{}, std::move( f ) );
   }
   template< class F >
   TypeRegistrar & op( std::string const & n, Signature sig, F f ) {
      rec_.signatures[ n ] = sig;
      rec_.ops[ n ] = [ n, sig = std::move( sig ), f ]( PtrInterface & o, Args const & a ) -> Value {
         checkArguments( n, sig, a );
         auto & self = dynamic_cast< T & >( o );
         if constexpr ( std::is_void_v< std::invoke_result_t< F, T &, Args const & > > ) {
            f( self, a );
            return {};
         } else {
            return Value( f( self, a ) );
         }
      };
      return *this;
   }

 private:
   std::string name_;
   TypeRecord & rec_;
};

// Attribute access by name on any entity.
std::optional< Value > attributeGet( PtrInterface const & obj, std::string_view name );
bool attributeSet( PtrInterface & obj, std::string_view name, Value const & v );

} // namespace Vyr
