#pragma once
// What a CMIS module's memory says, and the parsers that say it.
//
// The raw store (CmisRawEepromContents, Cmis.h) holds the pages as the EEPROM
// reader read them; a parser decodes them, page by page, into a
// CmisDecodedEepromContents. Nothing here reads the module: a parser only
// looks at the raw store, so it can run again at any time (after a poll has
// spliced fresh bytes in, after a hitless reload) and always answers from the
// bytes it has.
//
// Module data never stops the agent: a field that is out of range, a page
// that is missing or short, an application descriptor that does not fit the
// module's lanes or a VDM descriptor that names no lane is left out of the
// decoded contents and named in invalidField() with the reason, and valid()
// turns false. Callers that only want the good parts just read them.
//
// Register positions follow CMIS 5.x:
//    lower memory   0 identifier, 1 revision, 2 bit 7 flat memory, 3 module
//                   state (bits 3-1), 14-15 temperature, 16-17 supply voltage,
//                   18-23 aux monitors 1-3, 26 global controls, 41 module
//                   fault cause (5.0 on), 85 module
//                   media type, 86-117 application descriptors 1-8
//    page 00h       129-144 vendor name, 145-147 OUI, 148-163 part number,
//                   164-165 revision, 166-181 serial number, 182-189 date
//                   code, 200 power class (bits 7-5), 201 max power
//                   (0.25 W), 212 media interface technology, 222 checksum
//                   over 128-221
//    page 01h       142 supported pages (bit 6 VDM, bit 5 diagnostics, bits
//                   1-0 banks), 144 MaxDurationDPDeinit (7-4) / DPInit (3-0),
//                   145 aux monitor types (bits 2-0), 153-154 tuning ranges,
//                   155 bit 6 tunable transmitter, bit 1 Tx disable
//                   implemented, 159-160 supported monitors,
//                   161-162 signal-integrity controls, 163-166 CDB, 167
//                   MaxDurationModulePwrDn (7-4) / ModulePwrUp (3-0), 168
//                   MaxDurationDPTxTurnOff (7-4) / DPTxTurnOn (3-0), 176-190
//                   media lane assignment of applications 1-15, 223-250
//                   application descriptors 9-15, 255 checksum over 130-254
//    page 02h       128-199 module and lane thresholds, 255 checksum over
//                   128-254
//    page 04h       laser tuning capabilities; 12h laser tuning controls and
//                   status; 10h/11h lane controls and lane status; 13h/14h
//                   diagnostics; 20h-23h VDM descriptors, 24h-27h VDM samples,
//                   28h-2Bh VDM thresholds, 2Ch/2Dh VDM flags and masks, 2Fh
//                   VDM advertisement; 30h-35h, 38h, 3Ah, 3Bh, 41h-44h the
//                   coherent data-path, host and advertising pages.
#include "Xcvr/Cmis.h"
#include "Xcvr/LaneConfig.h"

#include <array>
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Interface {

// Speed and lane count of an Ethernet interface as application descriptors
// name them.
VYR_ENUM( EthSpeed, std::uint8_t, speedUnknown = 0, speed10Mbps = 1, speed100Mbps = 2,
          speed1Gbps = 3, speed2p5Gbps = 4, speed5Gbps = 5, speed10Gbps = 6, speed25Gbps = 7,
          speed40Gbps = 8, speed50Gbps = 9, speed100Gbps = 10, speed200Gbps = 11,
          speed400Gbps = 12, speed800Gbps = 13 )
VYR_ENUM( EthLaneCount, std::uint8_t, laneCountUnknown = 0, laneCount1 = 1, laneCount2 = 2,
          laneCount4 = 4, laneCount8 = 8 )

// What the platform's link modes mean. Link modes 9 to 22 are the forced
// Ethernet speeds from 10G up:
//    9 10G-1     10 25G-1     11 40G-4     12 50G-2     13 50G-1
//   14 100G-4    15 100G-1    16 100G-2    17 200G-8    18 200G-4
//   19 200G-2    20 400G-4    21 400G-8    22 800G-8
// Every other link mode (unknown, auto-negotiation, the slow speeds, the
// non-standard modes) has no speed or lane count here.
struct EthTypesApi {
   static EthSpeed linkModeToEthSpeed( EthLinkMode mode );
   static EthLaneCount linkModeToEthLaneCount( EthLinkMode mode );
   // The number of lanes of a lane count (0 for unknown).
   static std::uint8_t laneCountNumber( EthLaneCount count ) {
      return static_cast< std::uint8_t >( count );
   }
   // A speed in Gb/s (0 for unknown and below 1G).
   static unsigned speedGbps( EthSpeed speed );
   // The lanes run PAM4: 50G and more a lane.
   static bool isPam4Mode( EthSpeed speed, EthLaneCount lanes );
};

} // namespace Interface

namespace Xcvr {

// ---------------------------------------------------------------- pages
// A page number of the module (bank aside), printable. Lower memory is 100h.
struct CmisPage {
   std::uint16_t value = 0;
   constexpr CmisPage() = default;
   constexpr explicit CmisPage( std::uint16_t v ) : value( v ) {}
   constexpr CmisPage operator+( std::uint8_t n ) const {
      return CmisPage( static_cast< std::uint16_t >( value + n ) );
   }
   auto operator<=>( CmisPage const & ) const = default;
   std::string toString() const;
};
inline constexpr CmisPage cmisLowerPage{ 0x100 };
inline constexpr CmisPage cmisPage00h{ 0x00 };
inline constexpr CmisPage cmisPage01h{ 0x01 };
inline constexpr CmisPage cmisPage02h{ 0x02 };
// "lower", "page00h", "page2Fh".
std::string stringValue( CmisPage p );

// The VDM group a descriptor, sample or threshold page belongs to (0-3).
using CmisVdmGroup = std::uint8_t;
inline constexpr std::uint8_t cmisMaxVdmGroups = 4;

// CMIS revisions as lower byte 1 carries them (major in the upper nibble).
inline constexpr std::uint8_t cmisVersion3_ = 0x30;
inline constexpr std::uint8_t cmisVersion4_ = 0x40;
inline constexpr std::uint8_t cmisVersion5_ = 0x50;

// SFF-8024 identifiers the CMIS slots meet.
inline constexpr std::uint8_t sffIdSfp = 0x03;
inline constexpr std::uint8_t sffIdDwdmSfp = 0x0B;
inline constexpr std::uint8_t sffIdQsfpPlus = 0x0D;
inline constexpr std::uint8_t sffIdQsfp28 = 0x11;
inline constexpr std::uint8_t sffIdQsfpDd = 0x18;
inline constexpr std::uint8_t sffIdOsfp = 0x19;
inline constexpr std::uint8_t sffIdSfpDd = 0x1A;
inline constexpr std::uint8_t sffIdDsfp = 0x1B;
inline constexpr std::uint8_t sffIdQsfpCmis = 0x1E;
// The SFP identifiers by the names the adapter code reads them under.
namespace Sff8024 {
constexpr std::uint8_t idenSfp() { return sffIdSfp; }
constexpr std::uint8_t idenDwdmSfp() { return sffIdDwdmSfp; }
} // namespace Sff8024
bool isCmisIdentifier( std::uint8_t id );
// "QSFP-DD", "OSFP", ...; "unknown (0x42)" for codes we do not know.
std::string identifierName( std::uint8_t id );
// Host lanes a form factor has: 8 (QSFP-DD, OSFP), 4 (QSFP with CMIS),
// 2 (SFP-DD, DSFP); 0 for anything else.
std::uint8_t identifierMaxLanes( std::uint8_t id );

// ---------------------------------------------------------------- module
VYR_ENUM( CmisModuleState, std::uint8_t, moduleStateUnknown = 0, moduleLowPwr = 1,
          modulePwrUp = 2, moduleReady = 3, modulePwrDn = 4, moduleFault = 5 )

// A CMIS MaxDuration code (4 bits): the advertised upper bound of a state
// transition. Codes 0-12 are ranges up to 50 min, 13 is open-ended (never),
// 14 and 15 are reserved: not valid, and 0 s like the simulated module takes
// them.
struct CmisMaxDuration {
#define CMIS_MAX_DURATION_FIELDS( A ) A( std::uint8_t, code, 0 )
   VYR_STRUCT_FIELDS( CmisMaxDuration, CMIS_MAX_DURATION_FIELDS )
   bool valid() const { return code <= 13; }
   Vyr::Seconds durationUpperBound() const;
   Vyr::Seconds durationLowerBound() const;
   // The smallest code whose range reaches d (13, open-ended, beyond 50 min).
   static CmisMaxDuration encodeDuration( Vyr::Seconds d );
};
// The code as the traces of the state pollers print it: "7 (1 s to 5 s)".
using CmisStateDurationEncoding = CmisMaxDuration;
std::string stringValue( CmisMaxDuration d );

// Module global controls, lower byte 26, and the bits the power transitions
// change: bit 4 requests low power by software (LowPwrRequestSW; ForceLowPwr
// in CMIS 3.0), bit 6 lets the LPMode pin request it (LowPwrAllowRequestHW,
// CMIS 4.0 on).
using CmisModuleGlobalControls = std::uint8_t;
inline constexpr std::uint8_t cmisLowPwrRequestSw = 0x10;
inline constexpr std::uint8_t cmisLowPwrAllowRequestHw = 0x40;

// Module power, upper page 00h bytes 200-201.
struct CmisModulePowerCharacteristics {
#define CMIS_POWER_FIELDS( A )                                                    \
   A( std::uint8_t, powerClass, 0 )   /* 1-8; 0 when not read */                   \
   A( std::uint8_t, maxPower, 0 )     /* byte 201, 0.25 W units */
   VYR_STRUCT_FIELDS( CmisModulePowerCharacteristics, CMIS_POWER_FIELDS )
   // Watts the module may draw: byte 201 when the module fills it in, else
   // the upper end of its power class. Unknown (0 W) when nothing was read.
   double powerClassToWattage( XcvrType type ) const;
};

// Vendor of the module as far as decoding cares (the coherent application
// tables are per vendor type).
VYR_ENUM( CmisVendorType, std::uint8_t, vendorTypeUnknown = 0, vendorTypeGeneric = 1 )

// ---------------------------------------------------------------- media
// Module media type, lower byte 85, and what it makes of the media interface
// codes of the application descriptors.
inline constexpr std::uint8_t cmisMediaUndefined = 0x00;
inline constexpr std::uint8_t cmisMediaMmf = 0x01;
inline constexpr std::uint8_t cmisMediaSmf = 0x02;
inline constexpr std::uint8_t cmisMediaPassiveCopper = 0x03;
inline constexpr std::uint8_t cmisMediaActiveCable = 0x04;
inline constexpr std::uint8_t cmisMediaBaseT = 0x05;
// A vendor-custom code (40h-8Fh): the pluggable line-system amplifiers this
// platform supports carry it.
inline constexpr std::uint8_t cmisMediaLineSystem = 0x40;
// "SMF", "passive copper", ...; "unknown (0x..)" otherwise.
std::string moduleMediaTypeName( std::uint8_t code );
// Media interface technology (upper page 00h byte 212): "1310 nm EML", ...
std::string mediaInterfaceTechnologyName( std::uint8_t code );
bool isCopperMediaInterfaceTechnology( std::uint8_t code );
// Host electrical interface codes (SFF-8024): "400GAUI-8 C2M", ...
std::string hostInterfaceName( std::uint8_t code );
// Media interface codes, read in the table of the module media type.
std::string mediaInterfaceName( std::uint8_t moduleMediaType, std::uint8_t code );

// Media types of a CMIS module as the agent tells them apart.
VYR_ENUM( MediaType, std::uint8_t, mediaTypeUnknown = 0, mediaType400gDr4 = 1,
          mediaType400gFr4 = 2, mediaTypeQsfpCmisCopper = 3, mediaTypeQsfpCmisOptical = 4,
          mediaTypeActiveCopper = 5, mediaTypeSfpDdOptical = 6, mediaTypeSfpDdCopper = 7,
          mediaTypeActiveOptical = 8, mediaTypeCopper = 9, mediaTypeBaseT = 10,
          mediaTypeOptical = 11, mediaType800gCopper = 12, mediaType800gOptical = 13,
          mediaTypePols = 14, mediaTypeMultiMode = 15, mediaTypeKorvid = 16,
          mediaType400gZr = 17, mediaTypeCoherent = 18, mediaType2x400gDr4 = 19 )
bool isOpticalMediaType( MediaType t );
bool isCoherentMediaType( MediaType t );
// 800G modules with active (optical) media.
bool is800gMediaType( MediaType t );
// Media channels the type has; 0 where the module's first application says.
std::uint8_t mediaTypeLineSideChannels( MediaType t );

// One side of an application: the interface's speed and lane count.
struct CmisApplicationEntry {
#define CMIS_APPLICATION_ENTRY_FIELDS( A )                                        \
   A( std::uint8_t, interfaceId, 0 )                                              \
   A( Interface::EthSpeed, speed, Interface::EthSpeed::speedUnknown )             \
   A( Interface::EthLaneCount, laneCount, Interface::EthLaneCount::laneCountUnknown ) \
   A( bool, copper, false )
   VYR_STRUCT_FIELDS( CmisApplicationEntry, CMIS_APPLICATION_ENTRY_FIELDS )
   bool is800gCopperHostElectricalEntry() const;
   bool is800gC2MHostElectricalEntry() const;
};

// One advertised application (AppSel code 1-15).
struct CmisApplication {
#define CMIS_APPLICATION_FIELDS( A )                                              \
   A( std::uint8_t, code, 0 )                                                     \
   A( std::uint8_t, hostInterfaceId, 0 )                                          \
   A( std::uint8_t, mediaInterfaceId, 0 )                                         \
   A( std::uint8_t, hostLaneCount, 0 )                                            \
   A( std::uint8_t, mediaLaneCount, 0 )                                           \
   A( std::uint8_t, hostLaneAssignment, 0 )  /* bit n: may start on host lane n */ \
   A( std::uint8_t, mediaLaneAssignment, 0 ) /* page 01h 176-190; 0: not known */ \
   A( std::uint8_t, moduleMediaType, 0 )
   VYR_STRUCT_FIELDS( CmisApplication, CMIS_APPLICATION_FIELDS )
   std::uint8_t numberOfHostLanes() const { return hostLaneCount; }
   std::uint8_t numberOfMediaLanes() const { return mediaLaneCount; }
   bool mediaLaneAssignmentKnown() const { return mediaLaneAssignment != 0; }
   // The media lanes an instance may start on (bit n: lane n): the advertised
   // assignment, or, while that is not known, every multiple of the media
   // lane count that leaves room for the instance within eight lanes.
   std::uint8_t mediaLaneStarts() const;
   CmisApplicationEntry hostElectricalEntry() const;
   // Whether an instance may start on host lane lane (0-7).
   bool hostStartLaneSupported( std::uint8_t lane ) const {
      return lane < 8 && ( hostLaneAssignment >> lane & 1 );
   }
   // Whether the instances the application can place side by side (from
   // lane 0 up, each on an allowed start lane) leave some of a module's
   // lanes without one.
   bool isFragmented( std::uint8_t lanes ) const;
   std::string hostInterfaceName() const;
   std::string mediaInterfaceName() const;
};

// The coherent application table: which media interface codes are coherent
// applications, with which FEC.
VYR_ENUM( CmisCoherentFec, std::uint8_t, coherentFecNone = 0, coherentFecC = 1,
          coherentFecO = 2 )
struct CmisCoherentApplication {
   std::uint8_t mediaInterfaceId = 0;
   CmisCoherentFec fec = CmisCoherentFec::coherentFecNone;
   std::string name;
};
struct CmisCoherentApplicationApi {
   static std::optional< CmisCoherentApplication > getCoherentApplication(
      std::uint8_t mediaInterfaceId, CmisVendorType vendorType );
};

// ---------------------------------------------------------------- monitors
// What an auxiliary monitor measures (page 01h byte 159 says which monitors
// the module has, byte 145 what each of them measures).
VYR_ENUM( CmisAuxMonitorKind, std::uint8_t, auxMonitorNone = 0, auxMonitorTecCurrent = 1,
          auxMonitorLaserTemperature = 2, auxMonitorVcc2 = 3, auxMonitorCustom = 4 )

// Alarm and warning thresholds of one monitor, in its units.
struct CmisThresholdSet {
#define CMIS_THRESHOLD_SET_FIELDS( A )                                            \
   A( double, highAlarm, 0.0 )                                                    \
   A( double, lowAlarm, 0.0 )                                                     \
   A( double, highWarn, 0.0 )                                                     \
   A( double, lowWarn, 0.0 )
   VYR_STRUCT_FIELDS( CmisThresholdSet, CMIS_THRESHOLD_SET_FIELDS )
};

// Page 02h: temperature (C), voltage (V), Tx power and Rx power (mW), Tx bias
// (mA).
struct DomThreshold {
#define DOM_THRESHOLD_FIELDS( A )                                                 \
   A( CmisThresholdSet, temperature, {} )                                         \
   A( CmisThresholdSet, voltage, {} )                                             \
   A( CmisThresholdSet, txPower, {} )                                             \
   A( CmisThresholdSet, txBias, {} )                                              \
   A( CmisThresholdSet, rxPower, {} )
   VYR_STRUCT_FIELDS( DomThreshold, DOM_THRESHOLD_FIELDS )
};

// Page 02h aux monitors 1-3 as raw signed values (their units depend on the
// monitor's kind).
struct CmisAuxThreshold {
#define CMIS_AUX_THRESHOLD_FIELDS( A )                                            \
   A( CmisThresholdSet, aux1, {} )                                                \
   A( CmisThresholdSet, aux2, {} )                                                \
   A( CmisThresholdSet, aux3, {} )
   VYR_STRUCT_FIELDS( CmisAuxThreshold, CMIS_AUX_THRESHOLD_FIELDS )
};

// Signal-tuning ranges (page 01h 153-154): the largest code of each control.
struct CmisTuningAdvertisement {
#define CMIS_TUNING_ADVERT_FIELDS( A )                                            \
   A( std::uint8_t, txInputEqMax, 0 )                                             \
   A( std::uint8_t, rxOutputAmplitudeMax, 0 )                                     \
   A( std::uint8_t, rxOutputPreCursorMax, 0 )                                     \
   A( std::uint8_t, rxOutputPostCursorMax, 0 )
   VYR_STRUCT_FIELDS( CmisTuningAdvertisement, CMIS_TUNING_ADVERT_FIELDS )
};

// ---------------------------------------------------------------- tuning
// Lowest and highest channel number of one grid spacing (page 04h).
struct ChannelBoundary {
#define CHANNEL_BOUNDARY_FIELDS( A )                                              \
   A( std::uint8_t, gridSpacing, 0 )                                              \
   A( std::int16_t, lowChannel, 0 )                                               \
   A( std::int16_t, highChannel, 0 )
   VYR_STRUCT_FIELDS( ChannelBoundary, CHANNEL_BOUNDARY_FIELDS )
   // The frequencies in GHz of the two channels (193.1 THz + n x spacing);
   // (0, 0) for an all-zero boundary.
   std::pair< double, double > frequencyRange() const;
};
// GHz of a CMIS grid-spacing code (0 3.125 ... 5 100, 6 33, 7 75); 0 beyond.
double gridSpacingGHz( std::uint8_t gridSpacing );

// Laser tuning capabilities (page 04h).
struct CmisTunableLaserAdvertisement {
#define CMIS_TUNABLE_ADVERT_FIELDS( A )                                           \
   A( std::uint8_t, gridSpacingsSupported, 0 )  /* bit g: grid spacing code g */  \
   A( bool, fineTuningSupported, false )                                          \
   A( std::uint16_t, fineTuningResolution, 0 )  /* 0.001 GHz */                   \
   A( std::int16_t, fineTuningLowOffset, 0 )                                      \
   A( std::int16_t, fineTuningHighOffset, 0 )
   VYR_STRUCT_FIELDS( CmisTunableLaserAdvertisement, CMIS_TUNABLE_ADVERT_FIELDS )
};

// A per-channel flag byte: current or latched tuning status, coherent alarms.
struct CmisChannelFlags {
#define CMIS_CHANNEL_FLAGS_FIELDS( A )                                            \
   A( std::uint8_t, channel, 0 )                                                  \
   A( std::uint8_t, flags, 0 )
   VYR_STRUCT_FIELDS( CmisChannelFlags, CMIS_CHANNEL_FLAGS_FIELDS )
   bool bit( unsigned n ) const { return n < 8 && ( flags >> n ) & 1; }
};
using CmisLaserTuningCurrentStatus = CmisChannelFlags;
using CmisLaserTuningStatus = CmisChannelFlags;
using CmisCoherentTxMediaAlarms = CmisChannelFlags;
using CmisCoherentRxMediaAlarms = CmisChannelFlags;
using CmisCoherentDegradeFaults = CmisChannelFlags;
using CmisCoherentFecAlarms = CmisChannelFlags;
using CmisCoherentFecDegradeEnable = CmisChannelFlags;

// FEC-degrade thresholds a coherent module holds per channel (raw F16).
struct CmisCoherentThresholds {
#define CMIS_COHERENT_THRESHOLDS_FIELDS( A )                                      \
   A( std::uint16_t, detectedDegradeRaise, 0 )                                    \
   A( std::uint16_t, detectedDegradeClear, 0 )                                    \
   A( std::uint16_t, excessiveDegradeRaise, 0 )                                   \
   A( std::uint16_t, excessiveDegradeClear, 0 )
   VYR_STRUCT_FIELDS( CmisCoherentThresholds, CMIS_COHERENT_THRESHOLDS_FIELDS )
};

// Test-pattern capabilities (page 13h).
struct CmisTestPatternAdvertisement {
#define CMIS_TEST_PATTERN_ADVERT_FIELDS( A )                                      \
   A( std::uint8_t, loopback, 0 )                                                 \
   A( std::uint8_t, clocking, 0 )                                                 \
   A( std::uint8_t, reporting, 0 )                                                \
   A( std::uint8_t, fecLocation, 0 )                                              \
   A( std::uint16_t, hostGenerator, 0 )                                           \
   A( std::uint16_t, hostChecker, 0 )                                             \
   A( std::uint16_t, mediaGenerator, 0 )                                          \
   A( std::uint16_t, mediaChecker, 0 )                                            \
   A( std::uint8_t, swapAndInvert, 0 )                                            \
   A( std::uint8_t, perLane, 0 )                                                  \
   A( std::uint8_t, gating, 0 )
   VYR_STRUCT_FIELDS( CmisTestPatternAdvertisement, CMIS_TEST_PATTERN_ADVERT_FIELDS )
};
// The diagnostics page (13h) of a module as decoded, present only while the
// page was read: its advertisement bytes, the loopback capabilities first
// (bits 0/1 media-side output/input loopback, 2/3 host-side output/input,
// 4 per-lane host side, 5 per-lane media side, 6 both sides at once).
// Then the controls (144-179): per side the lanes' enable, inversion, byte
// swap and FEC bits and their pattern codes (lanes 0-7), and the generator
// (176: bits 7-4 host, 3-0 media) and checker (177: bits 3-2 host, 1-0
// media) clock bytes.
#define CMIS_TEST_PATTERN_SIDE_EEPROM_CONTENTS_FIELDS( A, P, C, E, O )            \
   C( CmisLane, bool, laneEnabled )                                               \
   C( CmisLane, bool, laneInverted )                                              \
   C( CmisLane, bool, laneSwapped )                                               \
   C( CmisLane, bool, laneFecEnabled )                                            \
   C( CmisLane, std::uint8_t, lanePatternSelect )
VYR_ENTITY_CLASS( CmisTestPatternSideEepromContents, Vyr::Entity,
                  CMIS_TEST_PATTERN_SIDE_EEPROM_CONTENTS_FIELDS )
#define CMIS_TEST_PATTERN_EEPROM_CONTENTS_FIELDS( A, P, C, E, O )                 \
   CMIS_TEST_PATTERN_ADVERT_FIELDS( A )                                           \
   O( CmisTestPatternSideEepromContents, hostGeneratorContents )                          \
   O( CmisTestPatternSideEepromContents, mediaGeneratorContents )                         \
   O( CmisTestPatternSideEepromContents, hostCheckerContents )                            \
   O( CmisTestPatternSideEepromContents, mediaCheckerContents )                           \
   A( std::uint8_t, generatorClock, 0 )                                           \
   A( std::uint8_t, checkerClock, 0 )
class CmisTestPatternEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisTestPatternEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_TEST_PATTERN_EEPROM_CONTENTS_FIELDS )
};

// ---------------------------------------------------------------- VDM
// Parameter types of the enhanced DOM tables. The numbers are shared with the
// other readers of those tables through the state database: keep them.
using EnhancedDomParamType = std::uint8_t;
namespace EnhancedDomParam {
inline constexpr EnhancedDomParamType unknown = 0;
inline constexpr EnhancedDomParamType esnrMedia = 5;
inline constexpr EnhancedDomParamType preFecBerMedia = 9;
inline constexpr EnhancedDomParamType erroredFramesMedia = 13;
inline constexpr EnhancedDomParamType esnrHost = 21;
inline constexpr EnhancedDomParamType preFecBerHost = 23;
inline constexpr EnhancedDomParamType erroredFramesHost = 24;
inline constexpr EnhancedDomParamType ltpMedia = 26;
inline constexpr EnhancedDomParamType laserAge = 31;
inline constexpr EnhancedDomParamType tecCurrent = 32;
inline constexpr EnhancedDomParamType laserFrequencyError = 33;
inline constexpr EnhancedDomParamType ltpHost = 34;
inline constexpr EnhancedDomParamType modulatorBiasXI = 35;  // to 40: XQ, YI, YQ, XPhase, YPhase
inline constexpr EnhancedDomParamType cdHighGranularity = 41;
inline constexpr EnhancedDomParamType cdLowGranularity = 42;
inline constexpr EnhancedDomParamType dgd = 43;
inline constexpr EnhancedDomParamType sopmd = 44;
inline constexpr EnhancedDomParamType pdl = 45;
inline constexpr EnhancedDomParamType osnr = 46;
inline constexpr EnhancedDomParamType esnrCoherent = 47;
inline constexpr EnhancedDomParamType carrierFrequencyOffset = 59;
inline constexpr EnhancedDomParamType evm = 63;
inline constexpr EnhancedDomParamType txPower = 67;
inline constexpr EnhancedDomParamType rxTotalPower = 75;
inline constexpr EnhancedDomParamType rxSignalPower = 79;
inline constexpr EnhancedDomParamType sopRateOfChange = 83;
inline constexpr EnhancedDomParamType mer = 95;
inline constexpr EnhancedDomParamType clockRecoveryLoop = 99;
inline constexpr EnhancedDomParamType laserTemperature = 103;
inline constexpr EnhancedDomParamType auxLaserTemperature = 104;
inline constexpr EnhancedDomParamType laserFrequency = 105;
} // namespace EnhancedDomParam
// "esnrMedia", ...; "type42" for numbers without a name.
std::string stringValue( EnhancedDomParamType t );
// The parameter type of a CMIS VDM observable ID; unknown (0) when we do not
// decode it.
EnhancedDomParamType vdmObservableParamType( std::uint8_t observableId );

// The three types that carry a base type's performance-monitoring
// statistics (minimum, maximum, average).
struct PerfMonParamId {
   EnhancedDomParamType first = 0;
   EnhancedDomParamType second = 0;
   EnhancedDomParamType third = 0;
};
PerfMonParamId getPerfMonParamId( EnhancedDomParamType base );

// 0 module-wide, 1 per lane.
using EnhancedDomParamScope = std::uint8_t;

// What the performance-monitoring agent knows of a parameter type, for the
// modules of one transceiver type: its scope, the three types that carry its
// statistics, its units. A type without statistics has the identifier
// {125, 125, 125} (noPerfMonParam).
inline constexpr EnhancedDomParamType noPerfMonParam = 125;
class EnhancedDomParameterHelper {
 public:
   explicit EnhancedDomParameterHelper( XcvrType type ) : type_( type ) {}
   XcvrType xcvrType() const { return type_; }
   EnhancedDomParamScope parameterScope( EnhancedDomParamType t ) const;
   PerfMonParamId perfMonParamId( EnhancedDomParamType t ) const;
   std::string parameterUnits( EnhancedDomParamType t ) const;

 private:
   XcvrType type_;
};

// One VDM instance (a descriptor of pages 20h-23h).
struct CmisVdmConfig {
#define CMIS_VDM_CONFIG_FIELDS( A )                                               \
   A( std::uint8_t, id, 0 )           /* instance: group x 64 + descriptor */     \
   A( std::uint8_t, observableId, 0 ) /* the CMIS observable type ID */           \
   A( EnhancedDomParamType, paramType, 0 )                                        \
   A( std::uint8_t, lane, 0 )                                                     \
   A( std::uint8_t, thresholdId, 0 )  /* key of vdmThresholds; 0: none */
   VYR_STRUCT_FIELDS( CmisVdmConfig, CMIS_VDM_CONFIG_FIELDS )
   Pelin::String units() const;
   EnhancedDomParamScope scope() const;
   bool perfMon() const;
   // Where the instance's sample is (pages 24h-27h, two bytes); the laser
   // frequency of lane 0 (page 12h) for the synthesized laserFrequency.
   CmisRegAddr regAddr() const;
};

// One threshold set of pages 28h-2Bh as the module stores it.
struct CmisVdmThresholds {
#define CMIS_VDM_THRESHOLDS_FIELDS( A )                                           \
   A( std::uint16_t, highAlarm, 0 )                                               \
   A( std::uint16_t, lowAlarm, 0 )                                                \
   A( std::uint16_t, highWarn, 0 )                                                \
   A( std::uint16_t, lowWarn, 0 )
   VYR_STRUCT_FIELDS( CmisVdmThresholds, CMIS_VDM_THRESHOLDS_FIELDS )
};

// A CMIS F16 (5-bit exponent, 11-bit mantissa, m x 10^(e-24)).
double decodeF16( std::uint16_t raw );
// Programmable output power: 0.01 dBm units.
double decodeEnhancedDomPower( std::int16_t raw );

// ---------------------------------------------------------------- flags and monitors
// The latched module flags of lower bytes 8-13 as last read: byte 8 bit 0
// L-ModuleStateChanged, bit 1 L-ModuleFirmwareFault, bit 2
// L-DataPathFirmwareFault; byte 9 temperature (bits 0-3: high alarm, low
// alarm, high warning, low warning) and supply voltage (bits 4-7, the same
// order); bytes 10-11 the aux monitors' flags and 12-13 the custom and vendor
// flags, kept as read.
struct CmisModuleFlags {
#define CMIS_MODULE_FLAGS_FIELDS( A )                                             \
   A( bool, moduleStateChanged, false )                                           \
   A( bool, moduleFirmwareFault, false )                                          \
   A( bool, dataPathFirmwareFault, false )                                        \
   A( bool, tempHighAlarm, false )                                                \
   A( bool, tempLowAlarm, false )                                                 \
   A( bool, tempHighWarn, false )                                                 \
   A( bool, tempLowWarn, false )                                                  \
   A( bool, vccHighAlarm, false )                                                 \
   A( bool, vccLowAlarm, false )                                                  \
   A( bool, vccHighWarn, false )                                                  \
   A( bool, vccLowWarn, false )                                                   \
   A( std::uint16_t, auxFlags, 0 )                                                \
   A( std::uint16_t, customFlags, 0 )
   VYR_STRUCT_FIELDS( CmisModuleFlags, CMIS_MODULE_FLAGS_FIELDS )
};

// Output status of a lane (page 11h bytes 132-133, a bit a lane): valid (2)
// or not valid (1); 0 while not read.
inline constexpr std::uint8_t cmisOutputStatusInvalid = 1;
inline constexpr std::uint8_t cmisOutputStatusValid = 2;
// What a lane's receiver output carries, decoded with its output status: the
// signal, or nothing because the module squelches it (the output is not
// valid while the lane's auto squelch, page 10h byte 139, is on).
inline constexpr std::uint8_t cmisRxOutputSignal = 0;
inline constexpr std::uint8_t cmisRxOutputSquelched = 1;

// ---------------------------------------------------------------- decoded
#define CMIS_DECODED_EEPROM_FIELDS( A, P, C, E, O )                               \
   A( bool, valid, false )                                                        \
   C( std::string, std::string, invalidField )                                    \
   /* lower page 00h */                                                           \
   A( std::uint8_t, identifier, 0 )                                               \
   A( std::uint8_t, revision, 0 )                                                 \
   A( bool, flatMemory, false )                                                   \
   A( std::uint8_t, moduleStatus, 0 )                                             \
   A( std::uint8_t, moduleFaultCause, 0 )                                         \
   A( std::uint8_t, globalControl, 0 )                                            \
   A( std::uint8_t, moduleMediaType, 0 )                                          \
   A( double, temperature, 0.0 )                                                  \
   A( double, voltage, 0.0 )                                                      \
   C( std::uint8_t, CmisApplication, application )                                \
   /* upper page 00h */                                                           \
   A( std::string, vendorName, "" )                                               \
   A( std::string, vendorOui, "" )                                                \
   A( std::string, vendorPn, "" )                                                 \
   A( std::string, vendorRev, "" )                                                \
   A( std::string, vendorSn, "" )                                                 \
   A( std::string, dateCode, "" )                                                 \
   A( CmisVendorType, vendorType, CmisVendorType::vendorTypeUnknown )             \
   /* 1 for an Acacia 400G-ZR module (a 400ZR application) */                   \
   A( std::uint8_t, acacia400GZr, 0 )                                             \
   A( CmisModulePowerCharacteristics, powerCharacteristics, {} )                  \
   A( std::uint8_t, mediaInterfaceTechnology, 0 )                                 \
   /* checksums by page: as read, as computed, whether they agree */              \
   C( CmisPage, std::uint8_t, checksum )                                          \
   C( CmisPage, std::uint8_t, checksumCalculated )                                \
   C( CmisPage, bool, checksumValid )                                             \
   /* page 01h */                                                                 \
   A( std::uint8_t, supportedPages, 0 )                                           \
   A( CmisMaxDuration, maxDurationDpInit, {} )                                    \
   A( CmisMaxDuration, maxDurationDpDeinit, {} )                                  \
   A( CmisMaxDuration, maxDurationModulePwrUp, {} )                               \
   A( CmisMaxDuration, maxDurationModulePwrDn, {} )                               \
   A( CmisMaxDuration, maxDurationDpTxTurnOn, {} )                                \
   A( CmisMaxDuration, maxDurationDpTxTurnOff, {} )                               \
   A( CmisTuningAdvertisement, tuningAdvertisement, {} )                          \
   A( bool, tunableTransmitter, false )                                           \
   A( bool, txDisableSupported, false )                                           \
   A( std::uint16_t, monitorAdvertisement, 0 )                                    \
   A( std::uint16_t, signalIntegrityAdvertisement, 0 )                            \
   A( CmisAuxMonitorKind, aux1MonitorKind, CmisAuxMonitorKind::auxMonitorNone )   \
   A( CmisAuxMonitorKind, aux2MonitorKind, CmisAuxMonitorKind::auxMonitorNone )   \
   A( CmisAuxMonitorKind, aux3MonitorKind, CmisAuxMonitorKind::auxMonitorNone )   \
   A( std::uint32_t, cdbAdvertisement, 0 )                                        \
   /* page 02h */                                                                 \
   A( DomThreshold, domThreshold, {} )                                            \
   A( CmisAuxThreshold, auxThreshold, {} )                                        \
   /* page 04h */                                                                 \
   A( CmisTunableLaserAdvertisement, tunableLaserAdvertisement, {} )              \
   C( std::uint8_t, ChannelBoundary, supportedChannelBoundary )                   \
   A( bool, programmableOutputPower, false )                                      \
   A( std::int16_t, outputPowerMin, 0 )                                           \
   A( std::int16_t, outputPowerMax, 0 )                                           \
   A( std::int16_t, outputPowerTarget, 0 )                                        \
   /* pages 10h, 11h, 12h */                                                      \
   A( std::uint8_t, txDisable, 0 )                                                \
   C( LaneId, bool, rxAutoSquelchDisable, packedLanes )                           \
   C( LaneId, std::uint8_t, dataPathState, packedLanes )                          \
   C( LaneId, CmisConfigErrorCode, configErrorCode, packedLanes )                 \
   /* the flags and monitors the monitor polls (lower 8-25, page 11h 132-201) */ \
   A( CmisModuleFlags, moduleFlags, {} )                                          \
   A( CmisAuxInfo, auxInfo, {} )                                                  \
   C( LaneId, LaneFlags, laneFlags, packedLanes )                                 \
   C( LaneId, std::uint8_t, rxOutputStatus, packedLanes )                         \
   C( LaneId, std::uint8_t, rxOutputValue, packedLanes )                          \
   C( ChannelId, std::uint8_t, txOutputStatus, packedLanes )                      \
   C( LaneId, DomInfo, laneDomInfo, packedLanes )                                 \
   /* the active control set's tuning per channel (page 11h 214-234) */         \
   C( ChannelId, bool, txInputAdaptiveEqEnable, packedLanes )                     \
   C( ChannelId, std::uint8_t, txInputEqualization, packedLanes )                 \
   C( ChannelId, std::uint8_t, rxOutputPostEmphasis, packedLanes )                \
   C( ChannelId, std::uint8_t, rxOutputPreEmphasis, packedLanes )                 \
   C( ChannelId, std::uint8_t, rxOutputAmplitude, packedLanes )                   \
   C( ChannelId, CmisLaserTuningCurrentStatus, laserTuningCurrentStatus )         \
   C( ChannelId, CmisLaserTuningStatus, laserTuningStatus )                       \
   /* page 13h */                                                                 \
   A( CmisTestPatternAdvertisement, testPatternAdvertisement, {} )                \
   P( CmisTestPatternEepromContents, testPatternContents, Vyr::hidden )           \
   /* VDM */                                                                      \
   A( std::uint8_t, maxVdmPageGroup, 0 )                                          \
   C( std::uint8_t, CmisVdmConfig, vdmConfig )                                    \
   C( std::uint8_t, CmisVdmThresholds, vdmThresholds )                            \
   /* coherent */                                                                 \
   C( ChannelId, CmisCoherentTxMediaAlarms, coherentTxMediaAlarms )               \
   C( ChannelId, CmisCoherentRxMediaAlarms, coherentRxMediaAlarms )               \
   C( ChannelId, CmisCoherentDegradeFaults, coherentDegradeFaults )               \
   C( ChannelId, CmisCoherentFecAlarms, coherentFecAlarms )                       \
   C( ChannelId, CmisCoherentFecDegradeEnable, coherentFecDegradeEnable )         \
   C( ChannelId, CmisCoherentThresholds, coherentThresholds )

class CmisDecodedEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisDecodedEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_DECODED_EEPROM_FIELDS )
   // Lane n's decoded monitor values to values[ n ] for every lane of
   // values, with the notifications laneDomInfoIs would give lane after lane.
   void laneDomInfoLanesIs( std::span< DomInfo const > values );

 private:
   // The parser sets whole runs of lanes in place (cmisLaneIs), notifying as
   // the setters do.
   friend class CmisBaseEepromParser;

 public:

   std::uint8_t versionId() const { return revision(); }
   // "5.0" from 0x50.
   std::string versionString() const;
   VendorInfo vendorInfo() const;
   // Bits 3-1 of lower byte 3.
   std::uint8_t moduleStateValue() const { return ( moduleStatus() >> 1 ) & 0x7; }
   bool vdmSupported() const { return supportedPages() & 0x40; }
   bool diagPagesSupported() const { return supportedPages() & 0x20; }
   std::uint8_t vdmGroupCount() const { return vdmSupported() ? maxVdmPageGroup() : 0; }
   // Copper as the module media type (byte 85) or the media technology
   // (byte 212) says.
   bool copper() const;
   std::optional< CmisApplication > firstApplication() const { return application( 1 ); }
   // The application a module runs unless told otherwise: AppSel code 1;
   // all-zero when the module advertises none.
   CmisApplication defaultApplication() const { return application( 1 ).value_or( CmisApplication{} ); }
   // The media lanes the applications advertise between them: the highest
   // lane any application with a known media lane assignment reaches. 0 when
   // no application says.
   std::uint8_t advertisedMediaLanes() const;
   // Every field back to its value before any decode.
   void clear();
   // Records why a field was refused (and makes the contents invalid).
   void invalidFieldNote( std::string const & field, std::string const & why );
};

Vyr::Ptr< CmisDecodedEepromContents > cmisDecodedEepromContentsFactory( std::string const & name );
Vyr::Ptr< CmisRawEepromContents > cmisRawEepromContentsFactory( std::string const & name );

// ---------------------------------------------------------------- feature registers
// A per-lane register: lane n's copy lies n x stride bytes after lane 0's.
struct CmisDomRegAddr {
   CmisRegAddr base;
   std::uint8_t stride = 1;
   CmisRegAddr value( unsigned lane ) const {
      return CmisRegAddr( base.bankAndPage(),
                          static_cast< std::uint8_t >( base.addr() + lane * stride ), base.size() );
   }
};
// CMIS grid-spacing codes (page 12h grid select bits 7-4).
VYR_ENUM( GridSpacing, std::uint8_t, grid3p125GHz = 0, grid6p25GHz = 1, grid12p5GHz = 2,
          grid25GHz = 3, grid50GHz = 4, grid100GHz = 5, grid33GHz = 6, grid75GHz = 7 )
// The grid field of the grid-select byte, for a module of a CMIS revision
// (the field sits in bits 7-4 from 4.0 on, and so on earlier tunable
// modules as well).
struct CmisGridSpacingSelect {
   static void setGrid( std::uint8_t & reg, GridSpacing g, std::uint8_t cmisVersion );
   static GridSpacing grid( std::uint8_t reg ) {
      return static_cast< GridSpacing >( ( reg >> 4 ) & 0x0F );
   }
};
// A lane's frequency configuration as the module holds it.
struct CmisFrequencyConfig {
   GridSpacing gridSpacing = GridSpacing::grid3p125GHz;
   std::int16_t channel = 0;
   bool fineTuning = false;
   std::int16_t fineTuningOffset = 0;
};

// ---------------------------------------------------------------- parsers
// Bytes of the raw store by bank, page and offset, whatever they mean.
class CmisBaseRegisterParser : public Vyr::PtrInterface {
 public:
   explicit CmisBaseRegisterParser( Vyr::Ptr< CmisRawEepromContents const > raw )
         : raw_( std::move( raw ) ) {}
   Vyr::Ptr< CmisRawEepromContents const > const & raw() const { return raw_; }
   // One byte: offsets below 128 from lower memory, from 128 on from the
   // page (bank 0xFFFF: page 00h of a flat or bankless read). Nothing when
   // the store lacks it.
   std::optional< std::uint8_t > reg8( std::uint16_t bank, std::uint16_t page,
                                       std::uint8_t offset ) const;
   std::optional< std::uint8_t > reg8( CmisRegAddr const & a ) const {
      return reg8( a.bank(), a.page(), a.addr() );
   }
   // len bytes from the address; nothing unless all are there.
   std::optional< Pelin::Bytes > regBytes( CmisRegAddr const & a ) const;

 private:
   Vyr::Ptr< CmisRawEepromContents const > raw_;
};

// The decoder of a CMIS memory map and its knowledge of which upper pages a
// module advertises.
class CmisBaseEepromParser : public CmisBaseRegisterParser {
 public:
   CmisBaseEepromParser( Vyr::Ptr< CmisRawEepromContents const > raw,
                         Vyr::Ptr< CmisDecodedEepromContents > decoded )
         : CmisBaseRegisterParser( std::move( raw ) ), decoded_( std::move( decoded ) ) {
      if ( !decoded_ ) decoded_ = Vyr::make< CmisDecodedEepromContents >( "" );
   }
   virtual std::string kind() const = 0;
   Vyr::Ptr< CmisDecodedEepromContents > const & decoded() const { return decoded_; }

   // Register positions.
   CmisRegAddr identifierRegAddr() const { return CmisRegAddr::lower( 0, 1 ); }
   CmisRegAddr moduleStateRegAddr() const { return CmisRegAddr::lower( 3, 1 ); }
   CmisRegAddr moduleGlobalControlRegAddr() const { return CmisRegAddr::lower( 26, 1 ); }
   // Page 10h, bank 0 (lanes 1-8): DataPathDeinit (DataPathPwrUp in CMIS
   // 3.0), one bit a host lane.
   CmisRegAddr dataPathControlRegAddr() const { return CmisRegAddr::upper( 0, 0x10, 128, 1 ); }
   // Tx disable, one bit a media lane.
   CmisRegAddr txDisableArea() const { return CmisRegAddr::upper( 0, 0x10, 130, 1 ); }
   CmisRegAddr laneTxDisable() const { return txDisableArea(); }
   // Staged control set 0: ApplyDPInit and ApplyImmediate (a lane mask
   // each), and the set itself (ApSel bytes of lanes 1-8 and the
   // signal-integrity controls, 145-173).
   CmisRegAddr applyDataPathInitControlSet0() const {
      return CmisRegAddr::upper( 0, 0x10, 143, 1 );
   }
   CmisRegAddr applyImmediateControlSet0() const { return CmisRegAddr::upper( 0, 0x10, 144, 1 ); }
   CmisRegAddr controlSet0() const {
      return CmisRegAddr::upper( 0, 0x10, 145, CmisControlSetLayout::size );
   }
   // Vendor-use byte of page 10h.
   CmisRegAddr vendorConfigRegAddr() const { return CmisRegAddr::upper( 0, 0x10, 232, 1 ); }
   // Page 11h: data-path states (a nibble a lane), configuration status
   // (a nibble a lane), the active control set (206-234).
   CmisRegAddr dataPathStateArea() const { return CmisRegAddr::upper( 0, 0x11, 128, 4 ); }
   CmisRegAddr configErrorCodesArea() const { return CmisRegAddr::upper( 0, 0x11, 202, 4 ); }
   CmisRegAddr activeControlSetArea() const {
      return CmisRegAddr::upper( 0, 0x11, 206, CmisControlSetLayout::size );
   }
   // Laser tuning status of the eight media lanes (page 12h, a byte a lane).
   CmisRegAddr laserStatusArea() const { return CmisRegAddr::upper( 0, 0x12, 222, 8 ); }
   // The receive-power alarm trigger of Acacia 400G-ZR modules, on the
   // maker's vendor page B0h.
   CmisRegAddr acaciaVendorConfigRegAddr() const {
      return CmisRegAddr::upper( 0, 0xB0, 128, 1 );
   }
   CmisRegAddr vitalMonitorsArea() const { return CmisRegAddr::lower( 14, 4 ); }
   // What the monitor polls. Lower memory: the latched module flags (8-13),
   // the module monitors (14-25: temperature, supply voltage, aux monitors
   // 1-3, custom monitor) and, from CMIS 5.0 on, the fault cause (41).
   CmisRegAddr moduleFlagsArea() const { return CmisRegAddr::lower( 8, 6 ); }
   CmisRegAddr moduleStateArea() const { return moduleStateRegAddr(); }
   CmisRegAddr moduleMonitorsArea() const { return CmisRegAddr::lower( 14, 12 ); }
   CmisRegAddr moduleFaultCauseArea() const { return CmisRegAddr::lower( 41, 1 ); }
   // Page 11h: the output status (132-133) and the latched lane flags
   // (134 DataPathStateChanged, 135 TxFault, 136 TxLOS, 137 TxCDRLOL, 138
   // TxAdaptEqFault, 139-142 Tx power, 143-146 Tx bias, 147 RxLOS, 148
   // RxCDRLOL, 149-152 Rx power; alarm high, alarm low, warning high,
   // warning low each), a bit a lane; the lane monitors (154-201: Tx power,
   // Tx bias, Rx power of lanes 1-8, two bytes each).
   CmisRegAddr laneFlagsArea() const { return CmisRegAddr::upper( 0, 0x11, 132, 21 ); }
   CmisRegAddr laneMonitorsArea() const { return CmisRegAddr::upper( 0, 0x11, 154, 48 ); }
   // VDM freeze control and status (page 2Fh 144: bit 7 freeze request;
   // 145: bit 7 freeze done, bit 6 unfreeze done).
   CmisRegAddr vdmFreezeControlRegAddr() const { return CmisRegAddr::upper( 0, 0x2F, 144, 1 ); }
   CmisRegAddr vdmFreezeStatusRegAddr() const { return CmisRegAddr::upper( 0, 0x2F, 145, 1 ); }
   // The real-time samples of VDM group g (0-3): pages 24h-27h, whole.
   CmisRegAddr vdmSampleArea( CmisVdmGroup g ) const {
      return CmisRegAddr::upper( 0, static_cast< std::uint16_t >( 0x24 + g ), 128, 128 );
   }
   // Tunable lasers (page 12h): the tuning status and latched flags of the
   // eight lanes (222-238) and the current laser frequency, four bytes a
   // lane (168-199).
   CmisRegAddr laserTuningFlagsArea() const { return CmisRegAddr::upper( 0, 0x12, 222, 17 ); }
   CmisRegAddr laserFrequencyArea() const { return CmisRegAddr::upper( 0, 0x12, 168, 32 ); }
   // The media-side data-path values of ZR modules (pages 30h, 33h, 35h).
   CmisRegAddr coherentFlagsArea() const { return CmisRegAddr::upper( 0, 0x30, 128, 41 ); }
   CmisRegAddr coherentFecStatusArea() const { return CmisRegAddr::upper( 0, 0x33, 128, 6 ); }
   CmisRegAddr coherentMediaValuesArea() const { return CmisRegAddr::upper( 0, 0x35, 128, 84 ); }
   // Laser tuning controls of the eight media lanes (page 12h): grid-spacing
   // select (128-135: spacing code bits 7-4, fine-tuning enable bit 0), the
   // signed channel number (136-151) and fine-tuning offset (152-167, 0.001
   // GHz), two bytes a lane, high byte first.
   CmisRegAddr frequencyTuningConfigArea() const { return CmisRegAddr::upper( 0, 0x12, 128, 40 ); }
   CmisDomRegAddr selectedGridSpacing() const { return { CmisRegAddr::upper( 0, 0x12, 128, 1 ), 1 }; }
   CmisDomRegAddr channelNum() const { return { CmisRegAddr::upper( 0, 0x12, 136, 2 ), 2 }; }
   CmisDomRegAddr fineTuning() const { return { CmisRegAddr::upper( 0, 0x12, 152, 2 ), 2 }; }
   // The frequency configuration of a lane as the raw store holds it.
   CmisFrequencyConfig decodeFrequencyConfig( ChannelId lane ) const;
   // Target output power of the media lanes (page 12h 200-215, signed 0.01
   // dBm, two bytes a lane).
   CmisDomRegAddr targetOutputPower() const { return { CmisRegAddr::upper( 0, 0x12, 200, 2 ), 2 }; }
   // Receiver auto-squelch disable, a bit a host lane (page 10h 139).
   CmisRegAddr rxAutoSquelchDisable() const { return CmisRegAddr::upper( 0, 0x10, 139, 1 ); }
   // The data-path states (page 11h 128-131), by the name the feature
   // machines use.
   CmisRegAddr dataPathState() const { return dataPathStateArea(); }
   // Test patterns and loopback (page 13h): the control area read back as
   // one block (144-179); per side an enable byte (a bit a lane) followed by
   // seven configuration bytes (inversion, byte swap, FEC, then four
   // pattern-select bytes, a nibble a lane): host generator 144, media
   // generator 152, host checker 160, media checker 168; the clocking
   // controls (176-179); the loopback controls (180 media output, 181 media
   // input, 182 host output, 183 host input); the loss-of-lock masks
   // (206-207) and the user pattern (208-239).
   CmisRegAddr testPatternControlArea() const { return CmisRegAddr::upper( 0, 0x13, 144, 36 ); }
   CmisRegAddr hostGeneratorEnableRegAddr() const { return CmisRegAddr::upper( 0, 0x13, 144, 1 ); }
   CmisRegAddr hostGeneratorConfigArea() const { return CmisRegAddr::upper( 0, 0x13, 145, 7 ); }
   CmisRegAddr mediaGeneratorEnableRegAddr() const { return CmisRegAddr::upper( 0, 0x13, 152, 1 ); }
   CmisRegAddr mediaGeneratorConfigArea() const { return CmisRegAddr::upper( 0, 0x13, 153, 7 ); }
   CmisRegAddr hostCheckerEnableRegAddr() const { return CmisRegAddr::upper( 0, 0x13, 160, 1 ); }
   CmisRegAddr hostCheckerConfigArea() const { return CmisRegAddr::upper( 0, 0x13, 161, 7 ); }
   CmisRegAddr mediaCheckerEnableRegAddr() const { return CmisRegAddr::upper( 0, 0x13, 168, 1 ); }
   CmisRegAddr mediaCheckerConfigArea() const { return CmisRegAddr::upper( 0, 0x13, 169, 7 ); }
   CmisRegAddr testPatternGlobalControlArea() const { return CmisRegAddr::upper( 0, 0x13, 176, 4 ); }
   CmisRegAddr loopbackControlArea() const { return CmisRegAddr::upper( 0, 0x13, 180, 4 ); }
   CmisRegAddr diagMaskArea() const { return CmisRegAddr::upper( 0, 0x13, 206, 2 ); }
   CmisRegAddr userPatternArea() const { return CmisRegAddr::upper( 0, 0x13, 208, 32 ); }
   // Diagnostics results (page 14h): the selector (128), the latched
   // checker loss-of-lock flags (138 host, 139 media, a bit a lane) and the
   // data of the selected selector (192-255).
   CmisRegAddr diagSelectorRegAddr() const { return CmisRegAddr::upper( 0, 0x14, 128, 1 ); }
   CmisRegAddr hostCheckerLolFlagsRegAddr() const { return CmisRegAddr::upper( 0, 0x14, 138, 1 ); }
   CmisRegAddr mediaCheckerLolFlagsRegAddr() const { return CmisRegAddr::upper( 0, 0x14, 139, 1 ); }
   CmisRegAddr diagDataArea() const { return CmisRegAddr::upper( 0, 0x14, 192, 64 ); }

   // Pages to read after upper page 00h, in order; the diagnostic and
   // tunable-transmitter pages when advertised, and where that is said.
   virtual std::vector< CmisBankAndPage > getRequiredUpperPages() const = 0;
   virtual std::vector< CmisBankAndPage > getDiagPages() const;
   virtual std::vector< CmisBankAndPage > getTunableTxPages() const;
   CmisBankAndPage diagAdvertisementPage() const { return { 0, 0x01 }; }
   CmisBankAndPage tunableTxAdvertisementPage() const { return { 0, 0x01 }; }

   // Decoding, each from what the raw store holds now. A page the store
   // lacks is noted invalid and leaves the decoded fields as they were.
   void parseLowerPage00h();
   void parseUpperPage00h();
   // Any page after 00h (01h, 02h, 04h, 10h-13h, 20h-2Fh; others are kept
   // raw and need no decoding).
   void parseUpperPage( CmisBankAndPage const & bp );
   // Everything the raw store holds, from scratch.
   void parseAll();
   void parseTemperature();
   void parseVoltage();
   // Lower byte 3 (and, unless the caller decodes it itself next, the fault
   // cause that goes with it).
   void parseModuleState( bool withFaultCause = true );
   // Decodes again what the page of an area says, after fresh bytes of that
   // area were spliced into the raw store.
   void reparseArea( CmisRegAddr const & area );
   // The active control set's per-channel tuning into the decoded tables.
   void parseActiveControlSet();
   // The cause of a ModuleFault, lower byte 41, for a module of that CMIS
   // revision: 0 (none said) before 5.0 and where the memory map has no such
   // byte.
   void parseModuleFaultCause( std::uint8_t revision );
   // The polled areas, each from the raw store as it is now; an area the
   // store lacks leaves its decoded fields as they were.
   // Lower 8-13 into moduleFlags.
   void parseModuleFlags();
   // Page 11h 132-152 into laneFlags (bit n of each byte for lane n) and the
   // output status tables. option bit 0 set: the module keeps Rx LOS as a
   // level rather than a latch, and a clear bit of the output status says
   // loss of signal too.
   void parseLaneFlags( std::uint8_t option );
   // Lower 14-25 and page 11h 154-201 into temperature, voltage, auxInfo and
   // laneDomInfo (Tx and Rx power in mW, Tx bias in mA with the multiplier
   // of page 01h byte 160 bits 4-3).
   void parseMonitors();
   // Page 11h 202-205 into configErrorCode.
   void parseConfigErrorCodes();
   // Page 11h 128-131 into dataPathState, the rest of the page as decoded
   // before: what a poll of the data-path states alone changed. A page not
   // (fully) held, or with notes of its own, is decoded whole instead.
   void parseDataPathStates();

   // The media type the memory names; unknown when it does not tell.
   MediaType computeMediaType() const;
   static CmisModuleState valueToModuleState( std::uint8_t value );

   // The controller's cache of the paging registers and global controls,
   // while it has one.
   Vyr::Ptr< CmisWriteEepromShadow > const & writeShadow() const { return writeShadow_; }
   void writeShadowIs( Vyr::Ptr< CmisWriteEepromShadow > const & s ) { writeShadow_ = s; }
   void writeShadowDel() { writeShadow_ = nullptr; }

 protected:
   // Host lanes this parser accepts in an application (form factor bound).
   virtual std::uint8_t maxLanes() const;
   // Whether lower byte 41 is the module fault cause in this memory map.
   virtual bool hasModuleFaultCause() const { return true; }
   void parseUpperPage01h();
   void parseUpperPage02h();
   void parseUpperPage04h();
   void parseUpperPage10h();
   void parseUpperPage11h();
   void parseUpperPage12h();
   void parseUpperPage13h();
   // The page's 128 bytes as the raw store keeps them (bank 0xFFFF tried too
   // for page 00h); null, and noted invalid, when missing or short.
   Pelin::Bytes const * page( CmisBankAndPage const & bp, char const * what );
   // The application table of lower memory and page 01h, rebuilt whole.
   void parseApplications();
   void parseApplicationTable();
   // The Acacia 400G-ZR mark, from the applications.
   void updateAcacia400GZr();
   void parseApplication( std::uint8_t code, std::uint8_t const * d, bool & ended );
   void decodeTuningStatus( ChannelId c );
   void checksumIs( CmisPage p, Pelin::Bytes const & page, unsigned from, unsigned at );
   void updateValid();

 private:
   // The bytes a polled area was last decoded from (with what else its
   // decoding took): decoding it again from the same bytes changes nothing,
   // so a poll decodes only what its bytes changed. These decoded fields
   // have no other writer but the full decode of their page, which forgets
   // the record (the data-path states and configuration codes: page 11h).
   struct DecodedFrom {
      Pelin::Bytes bytes;
      std::uint8_t option = 0;
      std::uint8_t lanes = 0;
      bool valid = false;
      // Whether bytes and lanes are what was decoded last time.
      bool same( std::span< std::uint8_t const > b, std::uint8_t l ) const {
         return valid && lanes == l && std::ranges::equal( bytes, b );
      }
   };
   DecodedFrom laneFlagsFrom_, activeControlSetFrom_, dataPathStatesFrom_, configErrorCodesFrom_;
   Vyr::Ptr< CmisDecodedEepromContents > decoded_;
   Vyr::Ptr< CmisWriteEepromShadow > writeShadow_;
};

// Conversions between a transmitter-disable lane map (bit n: media lane n
// disabled) and the byte of the Tx disable register. CMIS modules of every
// form factor keep one bit a media lane in the same place (a bit of a lane
// the module does not have is ignored by it), so the two are the same byte.
struct CmisBaseRegisterHelper {
   static std::uint8_t txDisableMapToRegister( std::uint8_t map, XcvrType type );
   static std::uint8_t registerToTxDisableMap( std::uint8_t reg, XcvrType type );
};

// The parser of OSFP, QSFP-DD, QSFP with CMIS and DSFP modules: the base's
// decoding plus VDM and the coherent pages.
class CmisEepromParser : public CmisBaseEepromParser {
 public:
   using CmisBaseEepromParser::CmisBaseEepromParser;
   std::string kind() const override { return "cmis"; }
   std::vector< CmisBankAndPage > getRequiredUpperPages() const override;

   // VDM: the group count of page 2Fh, the descriptors of one group's page
   // 20h + g and its thresholds of page 28h + g.
   void parseUpperPage2F();
   void parseVdmConfigPage( CmisVdmGroup g );
   void parseVdmThresholdsPage( CmisVdmGroup g );
   // A raw VDM sample or threshold of a parameter type, in its units.
   double decodeVdmParamValue16b( EnhancedDomParamType t, std::uint16_t raw ) const;
   // The parameter's current value from the raw store; NaN when the store
   // lacks its bytes.
   double decodeVdmParam( CmisVdmConfig const & c ) const;

   // Per-channel status of the tuning page and the coherent pages.
   void parseFrequencyTuningStatus( ChannelId c );
   void parseCoherentEvents( ChannelId c );
   void parseCoherentConfigurableThresholds( ChannelId c );
};

// SFP-DD modules: CMIS-like, two lanes, no VDM.
class SfpDdEepromParser : public CmisBaseEepromParser {
 public:
   using CmisBaseEepromParser::CmisBaseEepromParser;
   std::string kind() const override { return "sfpDd"; }
   std::vector< CmisBankAndPage > getRequiredUpperPages() const override;

 protected:
   std::uint8_t maxLanes() const override { return 2; }
   bool hasModuleFaultCause() const override { return false; }
};

Vyr::Ptr< CmisEepromParser > cmisEepromParserFactory(
   Vyr::Ptr< CmisRawEepromContents const > const & raw,
   Vyr::Ptr< CmisDecodedEepromContents > const & decoded );
Vyr::Ptr< SfpDdEepromParser > sfpDdEepromParserFactory(
   Vyr::Ptr< CmisRawEepromContents const > const & raw,
   Vyr::Ptr< CmisDecodedEepromContents > const & decoded );

} // namespace Xcvr

// The CMIS status owns the module memory and its decoding.
#include "Xcvr/CmisStatus.h"
