#include "host/StatusNames.h"

#include "Xcvr/CmisEeprom.h"
#include "Xcvr/Cfp2.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Sff8436.h"
#include "Xcvr/Xcvr.h"

#include <iterator>
#include <utility>

namespace VantrelHost {

namespace {

template< std::size_t N >
std::optional< std::string_view > lookUp( std::pair< unsigned, char const * > const ( &table )[ N ],
                                          unsigned v ) {
   for ( auto const & [ value, name ] : table ) {
      if ( value == v ) return name;
   }
   return std::nullopt;
}

constexpr std::pair< unsigned, char const * > stateNames[] = { { 0, "disabled" }, { 1, "enabled" } };

constexpr std::pair< unsigned, char const * > reasonNames[] = {
   { 0, "none" },   { 1, "notPresent" }, { 2, "badChecksum" },
   { 3, "usable" }, { 5, "unusable" },   { 11, "checksumNotChecked" },
};

constexpr std::pair< unsigned, char const * > moduleStateNames[] = {
   { 0, "unknown" }, { 1, "lowPwr" }, { 2, "pwrUp" }, { 3, "ready" }, { 4, "pwrDn" }, { 5, "fault" },
};

constexpr std::pair< unsigned, char const * > configStateNames[] = { { 0, "noError" }, { 1, "error" } };
constexpr std::pair< unsigned, char const * > configStateReasonNames[] = {
   { 0, "noOutcome" }, { 1, "configured" }, { 2, "laneRejected" } };
constexpr std::pair< unsigned, char const * > qsfpMediaNames[] = {
   { Xcvr::qsfpMediaTypeLineSystem, "QSFP-LS" },   { Xcvr::qsfpMediaType40gLr4, "40GBASE-LR4" },
   { Xcvr::qsfpMediaType100gCr4, "100GBASE-CR4" }, { Xcvr::qsfpMediaTypePsm4, "100G-PSM4" },
   { Xcvr::qsfpMediaType100gDwdm2, "100GE-DWDM2" },
};

// The CMIS media types in the words SFF modules publish theirs in.
constexpr std::pair< Xcvr::MediaType, char const * > readableCmisMedia[] = {
   { Xcvr::MediaType::mediaTypeUnknown, "unknown" },
   { Xcvr::MediaType::mediaType400gDr4, "400GBASE-DR4" },
   { Xcvr::MediaType::mediaType400gFr4, "400GBASE-FR4" },
   { Xcvr::MediaType::mediaTypeQsfpCmisCopper, "QSFP copper" },
   { Xcvr::MediaType::mediaTypeQsfpCmisOptical, "QSFP optical" },
   { Xcvr::MediaType::mediaTypeActiveCopper, "active copper" },
   { Xcvr::MediaType::mediaTypeSfpDdOptical, "SFP-DD optical" },
   { Xcvr::MediaType::mediaTypeSfpDdCopper, "SFP-DD copper" },
   { Xcvr::MediaType::mediaTypeActiveOptical, "active optical" },
   { Xcvr::MediaType::mediaTypeCopper, "copper" },
   { Xcvr::MediaType::mediaTypeBaseT, "BASE-T" },
   { Xcvr::MediaType::mediaTypeOptical, "optical" },
   { Xcvr::MediaType::mediaType800gCopper, "800G copper" },
   { Xcvr::MediaType::mediaType800gOptical, "800G optical" },
   { Xcvr::MediaType::mediaTypePols, "POLS" },
   { Xcvr::MediaType::mediaTypeMultiMode, "multimode optical" },
   { Xcvr::MediaType::mediaTypeKorvid, "Korvid" },
   { Xcvr::MediaType::mediaType400gZr, "400G-ZR" },
   { Xcvr::MediaType::mediaTypeCoherent, "coherent" },
   { Xcvr::MediaType::mediaType2x400gDr4, "2x400GBASE-DR4" },
};
static_assert( std::size( readableCmisMedia ) == Vyr::enumCount< Xcvr::MediaType >(),
               "every CMIS media type has its readable name" );

} // namespace

std::optional< std::string_view > xcvrStateName( std::uint8_t state ) { return lookUp( stateNames, state ); }
std::optional< std::string_view > xcvrReasonName( std::uint8_t reason ) { return lookUp( reasonNames, reason ); }
std::optional< std::string_view > cmisModuleStateName( std::uint8_t state ) {
   return lookUp( moduleStateNames, state );
}

std::optional< std::string_view > cmisMediaTypeName( std::uint8_t type ) {
   auto const n = toString( static_cast< Xcvr::MediaType >( type ) );
   if ( n.empty() ) return std::nullopt;
   return n;
}

std::optional< std::string_view > cmisConfigStateName( std::uint8_t state ) {
   return lookUp( configStateNames, state );
}
std::optional< std::string_view > cmisConfigStateReasonName( std::uint8_t reason ) {
   return lookUp( configStateReasonNames, reason );
}

std::optional< std::string_view > resolvedConfigStateName( std::uint8_t state ) {
   auto const n = toString( static_cast< Xcvr::ResolvedConfigState >( state ) );
   if ( n.empty() ) return std::nullopt;
   return n;
}

std::optional< std::string_view > perfMonConfigStateName( std::uint8_t state ) {
   auto const n = toString( static_cast< Xcvr::PerformanceMonitoringConfigState >( state ) );
   if ( n.empty() ) return std::nullopt;
   return n;
}

std::optional< std::string_view > qsfpMediaTypeName( std::uint8_t code ) { return lookUp( qsfpMediaNames, code ); }

std::string detectedMediaTypeName( Xcvr::CmisStatus const & s ) {
   auto const n = s.detectedMediaType();
   auto const * in = s.statusInUse().ptr();
   if ( in && in != &s ) {
      // A module an adapter carries: the number is its own status's.
      auto named = [ n ]( std::optional< std::string_view > table, std::string const & detected ) {
         if ( table ) return std::string( *table );
         return detected.empty() ? std::to_string( n ) : detected;
      };
      if ( auto const * q = dynamic_cast< Xcvr::QsfpNewStatus const * >( in ) ) {
         return named( qsfpMediaTypeName( n ), q->detectedMediaType() );
      }
      if ( auto const * sfp = dynamic_cast< Xcvr::SfpNewStatus const * >( in ) ) {
         return named( std::nullopt, sfp->detectedMediaType() );
      }
   }
   return nameOr( cmisMediaTypeName( n ), n );
}

std::optional< std::string_view > sfpPhyProgramStateName( std::uint8_t state ) {
   auto const n = toString( static_cast< Xcvr::XcvrBaseTProgramState >( state ) );
   if ( n.empty() ) return std::nullopt;
   return n;
}

std::string nameOr( std::optional< std::string_view > name, unsigned value ) {
   return name ? std::string( *name ) : std::to_string( value );
}

std::string readableMediaType( std::string const & published ) {
   for ( auto const & [ type, text ] : readableCmisMedia ) {
      if ( published == toString( type ) ) return text;
   }
   return published;
}

} // namespace VantrelHost
