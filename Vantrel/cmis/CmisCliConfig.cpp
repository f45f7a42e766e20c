#include "Vantrel/cmis/CmisCliConfig.h"

#include <charconv>
#include <stdexcept>

namespace Moduvar {

namespace {

Vyr::TypeRegistrar< CmisCliConfig > regCmisCliConfig( "Moduvar::CmisCliConfig" );

constexpr std::string_view coherentPrefix = "Value('Moduvar::CoherentCliConfig', ** {";
constexpr std::string_view powerPrefix = "Value('Moduvar::CmisPrgOutputPowerCliConfig', ** {";

// Takes lit off the front of text, or refuses the text.
void expectLiteral( Vyr::CharRange & text, std::string_view lit, char const * type ) {
   if ( text.substr( 0, lit.size() ) != lit ) {
      throw std::invalid_argument( std::string( "not the text form of " ) + type );
   }
   text.remove_prefix( lit.size() );
}

// The text up to the next stop character (or the end).
std::string_view token( Vyr::CharRange & text, char stop ) {
   auto const end = text.find( stop );
   std::string_view t = text.substr( 0, end );
   text.remove_prefix( end == std::string_view::npos ? text.size() : end );
   return t;
}

template< class E >
E enumValue( std::string_view t, char const * attr ) {
   if ( auto v = Vyr::enumInfo< E >().value( t ) ) return static_cast< E >( *v );
   throw Vyr::RangeException( std::string( attr ) + ": '" + std::string( t ) + "' is out of range" );
}

std::string enumText( auto v ) {
   auto n = toString( v );
   return n.empty() ? std::to_string( static_cast< unsigned >( v ) ) : std::string( n );
}

} // namespace

CoherentCliConfig::CoherentCliConfig( Vyr::CharRange text ) {
   char const * const type = "Moduvar::CoherentCliConfig";
   expectLiteral( text, coherentPrefix, type );
   expectLiteral( text, "'fec': ", type );
   fec = enumValue< Xcvr::CmisCoherentFec >( token( text, ',' ), "fec" );
   expectLiteral( text, ", 'state': ", type );
   state = enumValue< Xcvr::ResolvedConfigState >( token( text, '}' ), "state" );
   expectLiteral( text, "})", type );
   if ( !text.empty() ) throw std::invalid_argument( "text after Moduvar::CoherentCliConfig" );
}

std::string CoherentCliConfig::toString() const {
   return std::string( coherentPrefix ) + "'fec': " + enumText( fec ) + ", 'state': " + enumText( state ) +
          "})";
}

std::ostream & operator<<( std::ostream & os, CoherentCliConfig const & c ) { return os << c.toString(); }

CmisPrgOutputPowerCliConfig::CmisPrgOutputPowerCliConfig( Vyr::CharRange text ) {
   char const * const type = "Moduvar::CmisPrgOutputPowerCliConfig";
   expectLiteral( text, powerPrefix, type );
   expectLiteral( text, "'targetPower': ", type );
   auto const t = token( text, ',' );
   long v = 0;
   auto const [ end, ec ] = std::from_chars( t.data(), t.data() + t.size(), v );
   if ( ec == std::errc::result_out_of_range ||
        ( ec == std::errc() && ( v < INT16_MIN || v > INT16_MAX ) ) ) {
      throw Vyr::RangeException( "targetPower: '" + std::string( t ) + "' is out of range" );
   }
   if ( ec != std::errc() || end != t.data() + t.size() || t.empty() ) {
      throw std::invalid_argument( "targetPower: not a number" );
   }
   targetPower = static_cast< std::int16_t >( v );
   expectLiteral( text, ", 'valid': ", type );
   auto const b = token( text, '}' );
   if ( b == "True" ) valid = true;
   else if ( b == "False" ) valid = false;
   else throw std::invalid_argument( "valid: not True or False" );
   expectLiteral( text, "})", type );
   if ( !text.empty() ) throw std::invalid_argument( "text after Moduvar::CmisPrgOutputPowerCliConfig" );
}

std::string CmisPrgOutputPowerCliConfig::toString() const {
   return std::string( powerPrefix ) + "'targetPower': " + std::to_string( targetPower ) +
          ", 'valid': " + ( valid ? "True" : "False" ) + "})";
}

std::ostream & operator<<( std::ostream & os, CmisPrgOutputPowerCliConfig const & c ) {
   return os << c.toString();
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in CmisCliConfig.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( CmisCliConfig, CMIS_CLI_CONFIG_FIELDS )
} // namespace Moduvar
