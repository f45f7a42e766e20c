#include "Rellu/Rellu.h"

#include "Vyr/JsonText.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Rellu {

namespace {
Vyr::TraceHandle tr( "RelluPStore" );
Vyr::TypeRegistrar< RelluStatus > regRelluStatus( "Rellu::RelluStatus" );

std::string & keptStateDirRef() {
   static std::string dir;
   return dir;
}

Vyr::Ptr< RelluPStoreRestorer > outcome( Vyr::Ptr< RelluPStoreHelper > const & h,
                                         KeptStateOutcome o, std::string msg ) {
   int const level = o == KeptStateOutcome::unreadable || o == KeptStateOutcome::malformed ? 0 : 5;
   VTRACE( tr, level, "{}: {}", h ? h->helperName() : std::string(), Vyr::printable( msg ) );
   return Vyr::make< RelluPStoreRestorer >( h, o, std::move( msg ) );
}
} // namespace

void keptStateDirIs( std::string const & dir ) { keptStateDirRef() = dir; }
std::string const & keptStateDir() { return keptStateDirRef(); }

std::string keptStatePath( std::string const & helperName ) {
   return ( std::filesystem::path( keptStateDir() ) / ( helperName + ".json" ) ).string();
}

Vyr::Ptr< RelluPStoreRestorer > relluPStoreRestorerFactory(
   Vyr::Ptr< RelluPStoreHelper > const & helper ) {
   using O = KeptStateOutcome;
   if ( !helper ) return outcome( helper, O::noDocument, "no helper" );
   std::string const & name = helper->helperName();
   // The name picks a file in the kept-state directory and nothing else.
   if ( name.empty() || name.find_first_of( "/\\" ) != std::string::npos || name == "." ||
        name == ".." ) {
      return outcome( helper, O::unreadable, "helper name is not a file name" );
   }
   if ( keptStateDir().empty() ) return outcome( helper, O::noKeptStateDir, "no kept state" );

   std::string const path = keptStatePath( name );
   std::error_code ec;
   auto const st = std::filesystem::status( path, ec );
   if ( st.type() == std::filesystem::file_type::not_found ) {
      return outcome( helper, O::noDocument, "no kept document " + path );
   }
   if ( ec || st.type() != std::filesystem::file_type::regular ) {
      return outcome( helper, O::unreadable, "kept document " + path + " is not a file" );
   }
   auto const size = std::filesystem::file_size( path, ec );
   if ( ec ) return outcome( helper, O::unreadable, "cannot size " + path + ": " + ec.message() );
   if ( size > keptStateMaxBytes ) {
      return outcome( helper, O::unreadable,
                      "kept document " + path + " is too large (" + std::to_string( size ) +
                         " bytes)" );
   }
   std::ifstream in( path, std::ios::binary );
   std::string text( static_cast< std::size_t >( size ), '\0' );
   if ( !in || !in.read( text.data(), static_cast< std::streamsize >( text.size() ) ) ) {
      return outcome( helper, O::unreadable, "cannot read " + path );
   }
   return relluPStoreRestoreText( helper, std::move( text ), path );
}

namespace {

// Builds the document from the reader's events on a value stack of its own,
// allocated before the first value; strings are copied into the document's
// allocator.
class DocumentBuilder {
 public:
   explicit DocumentBuilder( rapidjson::MemoryPoolAllocator<> & alloc ) : alloc_( alloc ) {
      values_.reserve( 256 );
   }
   bool Null() { return add( rapidjson::Value() ); }
   bool Bool( bool b ) { return add( rapidjson::Value( b ) ); }
   bool Int( int i ) { return add( rapidjson::Value( i ) ); }
   bool Uint( unsigned u ) { return add( rapidjson::Value( u ) ); }
   bool Int64( std::int64_t i ) { return add( rapidjson::Value( i ) ); }
   bool Uint64( std::uint64_t u ) { return add( rapidjson::Value( u ) ); }
   bool Double( double d ) { return add( rapidjson::Value( d ) ); }
   bool RawNumber( char const *, rapidjson::SizeType, bool ) { return false; }
   bool String( char const * s, rapidjson::SizeType n, bool ) {
      return add( rapidjson::Value( s, n, alloc_ ) );
   }
   bool Key( char const * s, rapidjson::SizeType n, bool ) { return String( s, n, false ); }
   bool StartObject() { return open(); }
   bool StartArray() { return open(); }
   bool EndObject( rapidjson::SizeType members ) {
      rapidjson::Value object( rapidjson::kObjectType );
      std::size_t const first = values_.size() - 2 * std::size_t( members );
      for ( std::size_t i = first; i < values_.size(); i += 2 ) {
         object.AddMember( values_[ i ], values_[ i + 1 ], alloc_ );
      }
      return close( first, std::move( object ) );
   }
   bool EndArray( rapidjson::SizeType items ) {
      rapidjson::Value array( rapidjson::kArrayType );
      std::size_t const first = values_.size() - std::size_t( items );
      array.Reserve( items, alloc_ );
      for ( std::size_t i = first; i < values_.size(); ++i ) array.PushBack( values_[ i ], alloc_ );
      return close( first, std::move( array ) );
   }

   bool tooDeep() const { return tooDeep_; }
   rapidjson::Value & root() { return values_.front(); }

 private:
   bool add( rapidjson::Value && v ) {
      values_.push_back( std::move( v ) );
      return true;
   }
   bool open() {
      if ( depth_ >= Vyr::jsonMaxDepth ) {
         tooDeep_ = true;
         return false;
      }
      ++depth_;
      return true;
   }
   bool close( std::size_t first, rapidjson::Value && v ) {
      values_.erase( values_.begin() + static_cast< std::ptrdiff_t >( first ), values_.end() );
      --depth_;
      return add( std::move( v ) );
   }

   rapidjson::MemoryPoolAllocator<> & alloc_;
   std::vector< rapidjson::Value > values_;
   unsigned depth_ = 0;
   bool tooDeep_ = false;
};

} // namespace

Vyr::Ptr< RelluPStoreRestorer > relluPStoreRestoreText( Vyr::Ptr< RelluPStoreHelper > const & helper,
                                                        std::string text, std::string const & source ) {
   using O = KeptStateOutcome;
   if ( !helper ) return outcome( helper, O::noDocument, "no helper" );
   if ( text.size() > keptStateMaxBytes ) {
      return outcome( helper, O::unreadable,
                      "kept document " + source + " is too large (" + std::to_string( text.size() ) +
                         " bytes)" );
   }
   std::string const original = text;
   rapidjson::MemoryPoolAllocator<> alloc;
   DocumentBuilder builder( alloc );
   Vyr::JsonInsituStream in( text.data(), text.size() );
   rapidjson::Reader reader;
   auto const r = reader.Parse< Vyr::jsonReadFlags >( in, builder );
   std::string why;
   std::size_t offset = r.Offset();
   if ( r.IsError() ) {
      why = builder.tooDeep() ? "nested deeper than " + std::to_string( Vyr::jsonMaxDepth ) + " levels"
                              : Vyr::jsonErrorText( r.Code(), original, r.Offset() );
   } else if ( !in.atEnd() ) {
      offset = in.Tell();
      why = Vyr::jsonErrorText( rapidjson::kParseErrorDocumentRootNotSingular, original, offset );
   }
   if ( !why.empty() ) {
      return outcome( helper, O::malformed,
                      "kept document " + source + " is malformed at offset " + std::to_string( offset ) +
                         " (line " + std::to_string( Vyr::jsonLineAt( original, offset ) ) + "): " + why );
   }
   helper->doRestore( builder.root() );
   return outcome( helper, O::restored, "restored from " + source );
}

} // namespace Rellu

// The reflected fields' visits of the classes declared in Rellu.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Rellu {
VYR_FIELDS_VISIT( RelluStatus, RELLU_STATUS_FIELDS )
} // namespace Rellu
