#include "Rellu/Rellu.h"

#include <rapidjson/error/en.h>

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

   rapidjson::Document doc;
   // Iterative parsing: a deeply nested document cannot exhaust the stack.
   doc.Parse< rapidjson::kParseIterativeFlag >( text.data(), text.size() );
   if ( doc.HasParseError() ) {
      return outcome( helper, O::malformed,
                      "kept document " + path + " is malformed at offset " +
                         std::to_string( doc.GetErrorOffset() ) + ": " +
                         rapidjson::GetParseError_En( doc.GetParseError() ) );
   }
   helper->doRestore( doc );
   return outcome( helper, O::restored, "restored from " + path );
}

} // namespace Rellu
