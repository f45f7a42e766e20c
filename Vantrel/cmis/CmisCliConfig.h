#pragma once
// The sanitized command-line configuration of a CMIS slot: what the slot's
// CMIS state machines are to apply to the module now in the cage, as the
// slot's command-line sanitizer (OsfpCliConfigSanitizerSm) leaves it after
// checking the operator's settings against the module and the slot. Only the
// sanitizer writes it, except pollingSlowdownFwUpdate (the agent root's).
// Every setter stores and tells the attribute's watchers only when the value
// changed; object attributes compare the object.
#include "Vyr/Vyr.h"
#include "Xcvr/Cmis.h"
#include "Xcvr/Xcvr.h"

#include <ostream>

namespace Moduvar {

// The coherent FEC to select, and whether one was resolved.
struct CoherentCliConfig {
#define COHERENT_CLI_CONFIG_FIELDS( A )                                           \
   A( Xcvr::CmisCoherentFec, fec, Xcvr::CmisCoherentFec::coherentFecNone )        \
   A( Xcvr::ResolvedConfigState, state, Xcvr::ResolvedConfigState::resolvedConfigInvalid )
   VYR_STRUCT_FIELDS( CoherentCliConfig, COHERENT_CLI_CONFIG_FIELDS )
   CoherentCliConfig() = default;
   CoherentCliConfig( Xcvr::CmisCoherentFec f, Xcvr::ResolvedConfigState s ) : fec( f ), state( s ) {}
   // Parses the text form; a value outside its enumeration raises
   // Vyr::RangeException naming "fec" or "state", a malformed text
   // std::invalid_argument.
   explicit CoherentCliConfig( Vyr::CharRange text );
   // "Value('Moduvar::CoherentCliConfig', ** {'fec': coherentFecC, 'state': resolvedConfigValid})"
   std::string toString() const;
};
std::ostream & operator<<( std::ostream & os, CoherentCliConfig const & c );

// The transmitter output power to program: targetPower in the module's
// 16-bit power code, valid when the module's output power is programmable.
struct CmisPrgOutputPowerCliConfig {
#define CMIS_PRG_OUTPUT_POWER_CLI_FIELDS( A )                                     \
   A( std::int16_t, targetPower, 0 )                                              \
   A( bool, valid, false )
   VYR_STRUCT_FIELDS( CmisPrgOutputPowerCliConfig, CMIS_PRG_OUTPUT_POWER_CLI_FIELDS )
   CmisPrgOutputPowerCliConfig() = default;
   CmisPrgOutputPowerCliConfig( std::int16_t t, bool v ) : targetPower( t ), valid( v ) {}
   // Parses the text form (std::invalid_argument when malformed, a power
   // outside 16 bits Vyr::RangeException naming "targetPower").
   explicit CmisPrgOutputPowerCliConfig( Vyr::CharRange text );
   // "Value('Moduvar::CmisPrgOutputPowerCliConfig', ** {'targetPower': -5, 'valid': True})"
   std::string toString() const;
};
std::ostream & operator<<( std::ostream & os, CmisPrgOutputPowerCliConfig const & c );

// overrideMediaType: the media type forced for the module (unknown: none);
// eepromDumpRequest: when the latest accepted ID EEPROM dump was asked for;
// slotTuningParams: the final signal tuning per lane; the DOM threshold
// override: in force (domThresholdOverrideEnabled), its thresholds
// (domThresholdOverrideData, named after the entry that first matched) and
// a counter raised on every evaluation; laneTransmitOutputDisableMap: bit n
// disables lane n's transmitter output; overrideApplication: the application
// and start lane per host lane; fwManagementConfig: the firmware request
// accepted last; cmisLoopbackConfig: absent while nothing valid is asked.
#define CMIS_CLI_CONFIG_FIELDS( A, P, C, E, O )                                   \
   A( Xcvr::MediaType, overrideMediaType, Xcvr::MediaType::mediaTypeUnknown )     \
   A( double, eepromDumpRequest, 0.0 )                                            \
   A( bool, forceModuleRemoved, false )                                           \
   C( Xcvr::LaneId, Xcvr::CmisTuningParamValue, slotTuningParams, Xcvr::packedLanes ) \
   A( bool, domThresholdOverrideEnabled, false )                                  \
   P( Xcvr::DomThresholdOverride, domThresholdOverrideData, Vyr::sameOrReplace )  \
   A( std::uint32_t, domThresholdOverrideChanged, 0 )                             \
   A( Xcvr::CmisFrequencyTuningCliConfig, cmisFrequencyTuningCliConfig, {} )      \
   A( CoherentCliConfig, coherentCliConfig, {} )                                  \
   A( CmisPrgOutputPowerCliConfig, cmisPrgOutputPowerCliConfig, {} )              \
   A( std::uint8_t, laneTransmitOutputDisableMap, 0 )                             \
   A( bool, modulePowerIgnore, false )                                            \
   P( Xcvr::TestPatternConfig const, testPatternConfig )                          \
   A( Xcvr::PerfMonSanitizedCliConfig, performanceMonitoringCliConfig, {} )       \
   A( Xcvr::CmisApplicationMapping, overrideApplication, {} )                     \
   A( Xcvr::CmisFwManagementRequest, fwManagementConfig, {} )                     \
   A( Xcvr::SquelchConfig, rxAutoSquelchConfig, {} )                              \
   A( Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig, coherentCmisFecDegradeConfig, {} ) \
   A( bool, pollingSlowdownFwUpdate, false )                                      \
   P( Xcvr::CmisLoopback::Config, cmisLoopbackConfig )
class CmisCliConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisCliConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_CLI_CONFIG_FIELDS )
   // Adds by (modulo 2^32), tells the counter's watchers when it moved, and
   // returns the new count.
   std::uint32_t domThresholdOverrideChangedInc( std::uint32_t by ) {
      domThresholdOverrideChangedIs( static_cast< std::uint32_t >( domThresholdOverrideChanged() + by ) );
      return domThresholdOverrideChanged();
   }
};

} // namespace Moduvar
