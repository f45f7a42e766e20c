#pragma once
// The names the host prints for the values the agent publishes as numbers:
// one table, used by the status table and the status JSON alike. A value
// the table does not know is shown as its number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Xcvr {
class CmisStatus;
}

namespace VantrelHost {

// The transceiver state: state 0 "disabled", 1 "enabled".
std::optional< std::string_view > xcvrStateName( std::uint8_t state );
// Its reason: 0 "none" (no state derived yet), 1 "notPresent",
// 2 "badChecksum", 3 "usable", 5 "unusable", 11 "checksumNotChecked".
std::optional< std::string_view > xcvrReasonName( std::uint8_t reason );
// A CMIS module state (moduleState): "unknown", "lowPwr", "pwrUp", "ready",
// "pwrDn", "fault".
std::optional< std::string_view > cmisModuleStateName( std::uint8_t state );
// A CMIS media type (detectedMediaType) by its published name
// ("mediaType400gDr4").
std::optional< std::string_view > cmisMediaTypeName( std::uint8_t type );
// A QSFP media-type number (mediaTypeCode, as the QSFP media-type detector
// decides it) by the SFF name it stands for: 14 "QSFP-LS", 66 "40GBASE-LR4",
// 84 "100GBASE-CR4", 88 "100G-PSM4", 106 "100GE-DWDM2". 1 (any other named
// type), 62 (perhaps an early PSM4) and 0 (none) stand for no one name.
std::optional< std::string_view > qsfpMediaTypeName( std::uint8_t code );
// The detected media type of a CMIS slot by the table of the status that
// produced the number: the CMIS media types for a CMIS module; for a QSFP
// module an adapter carries (its nested status in use), the QSFP numbers,
// and where a number stands for no one name, the name that module's status
// detected; for an SFP behind a QSFP-to-SFP adapter, the name its SFP status
// detected. The number when there is no name.
std::string detectedMediaTypeName( Xcvr::CmisStatus const & s );

// How a CMIS module's application configuration ended, over all its
// lanes (configState, configStateReason of its application status): state
// 0 "noError", 1 "error"; reason 0 "noOutcome" (no lane has one yet),
// 1 "configured", 2 "laneRejected".
std::optional< std::string_view > cmisConfigStateName( std::uint8_t state );
std::optional< std::string_view > cmisConfigStateReasonName( std::uint8_t reason );
// The resolution state of a sanitized command-line value
// ("resolvedConfigValid"), and that of a sanitized performance-monitoring
// configuration ("enabled").
std::optional< std::string_view > resolvedConfigStateName( std::uint8_t state );
std::optional< std::string_view > perfMonConfigStateName( std::uint8_t state );

// How far a copper SFP's PHY is programmed (sfpPhyProgramState):
// "notProgrammed", "auto100M", "forced100M", "auto1G", "auto10G".
std::optional< std::string_view > sfpPhyProgramStateName( std::uint8_t state );

// The name, or the number when the table has none.
std::string nameOr( std::optional< std::string_view > name, unsigned value );

// A published media type as an operator reads it: the SFF names
// ("100GBASE-SR4") as they are, the CMIS enumerator names as the same kind
// of text ("mediaType400gDr4" is "400GBASE-DR4"); "" stays "".
std::string readableMediaType( std::string const & published );

} // namespace VantrelHost
