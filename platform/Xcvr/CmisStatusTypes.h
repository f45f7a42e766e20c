#pragma once
// What the CMIS status publishes about a read module beyond the common
// transceiver status: per-lane data-path and application state, the lane
// mapping, monitoring, tuning and output-power capabilities, and the
// per-slot feature entities (CDB, firmware, test patterns, error entries,
// coherent PHY status) that live in directories beside the status.
//
// Xcvr/Xcvr.h includes this file before it declares CmisStatus, so nothing
// here may need the CMIS access or decoding types (Xcvr/Cmis.h,
// Xcvr/CmisEeprom.h): the thresholds are kept in status-side records of
// their own and converted by the EEPROM reader.
#include "Vyr/Vyr.h"
#include "Zumb/Zumb.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>

namespace Xcvr {

using LaneId = std::uint8_t;
// Media channel of a module, counted from 0 (also declared in LaneConfig.h).
using ChannelId = std::uint8_t;
// A lane of a CMIS control set or application status, counted from 0.
using CmisLane = std::uint8_t;

// Bounds of the ranged lane numbers: media channels 0-23, control-set lanes
// 0-7. A module that claims more is refused, not indexed.
inline constexpr unsigned cmisMaxChannels = 24;
inline constexpr unsigned cmisMaxControlSetLanes = 8;
// A lane- or channel-keyed collection kept in one array, with room for every
// channel at its first entry.
inline constexpr Vyr::FieldOpts packedLanes = Vyr::packedFor( cmisMaxChannels );
// The same for a collection of control-set lanes.
inline constexpr Vyr::FieldOpts controlSetPackedLanes = Vyr::packedFor( cmisMaxControlSetLanes );

// The text of a lane's key, as a lane-keyed collection names the entry it
// notifies (Vyr::keyToString), made once per lane number.
std::string const & laneKeyText( LaneId lane );

// Sets lane's entry of the packed lane collection m to v, as its setter
// would, and says whether that made or changed the entry (when the setter
// would notify). at is where the entry is expected, and after the call the
// place after it: lanes set in order from 0 (the usual case) are found
// without a search.
template< class M, class V >
bool cmisLaneIs( M & m, std::size_t & at, LaneId lane, V const & v ) {
   auto [ it, fresh ] = m.try_emplace( m.begin() + std::ptrdiff_t( std::min( at, m.size() ) ), lane, v );
   at = static_cast< std::size_t >( it - m.begin() ) + 1;
   if ( fresh ) return true;
   if ( it->second == v ) return false;
   it->second = v;
   return true;
}

// Sets lanes 0 to values.size() - 1 of the packed lane collection m, lane by
// lane in order, as its setter would one lane at a time: an entry made or
// changed is then told to notify( lane ), one left as it was tells nobody.
template< class M, class V, class Notify >
void cmisLanesIs( M & m, std::span< V const > values, Notify && notify ) {
   std::size_t at = 0;
   for ( std::size_t n = 0; n < values.size(); ++n ) {
      auto const lane = static_cast< LaneId >( n );
      if ( cmisLaneIs( m, at, lane, values[ n ] ) ) notify( lane );
   }
}

// ---------------------------------------------------------------- data path
// The CMIS per-lane data-path state codes (page 11h bytes 128-131).
VYR_ENUM( DataPathState, std::uint8_t, dataPathStateUnknown = 0, dataPathDeactivated = 1,
          dataPathInit = 2, dataPathDeinit = 3, dataPathActivated = 4, dataPathTxTurnOn = 5,
          dataPathTxTurnOff = 6, dataPathInitialized = 7 )
// Codes 8-15 are reserved and read as unknown.
DataPathState valueToDataPathState( std::uint8_t code );

// The CMIS per-lane configuration status codes (page 11h bytes 202-205).
// 8-11 are reserved, 13-15 custom: both kept as one value each.
VYR_ENUM( CmisConfigErrorCode, std::uint8_t, configUndefined = 0, configSuccess = 1,
          configRejected = 2, configRejectedInvalidAppSel = 3,
          configRejectedInvalidDataPath = 4, configRejectedInvalidSi = 5,
          configRejectedLanesInUse = 6, configRejectedPartialDataPath = 7,
          configReserved = 8, configInProgress = 12, configCustom = 13 )
CmisConfigErrorCode valueToConfigErrorCode( std::uint8_t code );
using CmisConfigurationErrorCode = CmisConfigErrorCode;

// A lane's selected application: AppSel code (4 bits) and data-path id (3
// bits). The explicit-control bit of the AppSel byte is not carried.
struct CmisLaneApSel {
#define CMIS_LANE_APSEL_FIELDS( A )                                               \
   A( std::uint8_t, appCode, 0 )                                                  \
   A( std::uint8_t, dataPathId, 0 )
   VYR_STRUCT_FIELDS( CmisLaneApSel, CMIS_LANE_APSEL_FIELDS )
   static CmisLaneApSel fromByte( std::uint8_t b ) {
      return { static_cast< std::uint8_t >( b >> 4 ),
               static_cast< std::uint8_t >( ( b >> 1 ) & 0x7 ) };
   }
};

// Which application the operator wants on each lane: lane to AppSel code
// and start lane (the data-path id of the lane's data path). Empty: no
// override.
struct CmisApplicationMapping {
   std::map< LaneId, CmisLaneApSel > laneToApplication;
   // Hand-reflected: a structure's declared fields are scalar values, and this is a map of lane settings.
   void visitFields( Vyr::FieldVisitor & v ) {
      Vyr::MapRef< std::map< LaneId, CmisLaneApSel > > r( laneToApplication );
      v.field( "laneToApplication", r );
   }
   bool operator==( CmisApplicationMapping const & ) const = default;
};

// The signal-tuning values of one lane, as a control set carries them and a
// module reports them: adaptive input equalisation enable, fixed input
// equalisation (Tx side), output post-cursor, pre-cursor and amplitude (Rx
// side).
struct CmisTuningParamValue {
#define CMIS_TUNING_PARAM_VALUE_FIELDS( A )                                       \
   A( bool, txInputAdaptiveEqEnable, false )                                      \
   A( std::uint8_t, txInputEqualization, 0 )                                      \
   A( std::uint8_t, rxOutputPostEmphasis, 0 )                                     \
   A( std::uint8_t, rxOutputPreEmphasis, 0 )                                      \
   A( std::uint8_t, rxOutputAmplitude, 0 )
   VYR_STRUCT_FIELDS( CmisTuningParamValue, CMIS_TUNING_PARAM_VALUE_FIELDS )
};

// The layout of a CMIS control set (staged set 0 on page 10h from byte 145,
// the active set on page 11h from byte 206): 29 bytes, offsets relative to
// the start of the set. Nibble fields hold two lanes a byte, the lower lane
// in bits 3-0.
struct CmisControlSetLayout {
   static constexpr std::uint8_t size = 29;
   static constexpr std::uint8_t apSel = 0;                // 8 bytes, one a lane
   static constexpr std::uint8_t adaptiveInputEqEnable = 8; // bit a lane
   static constexpr std::uint8_t adaptiveInputEqRecall = 9; // 2 bits a lane, 2 bytes
   static constexpr std::uint8_t fixedInputEqTarget = 11;   // nibbles, 4 bytes
   static constexpr std::uint8_t cdrEnableTx = 15;
   static constexpr std::uint8_t cdrEnableRx = 16;
   static constexpr std::uint8_t outputPreCursorTarget = 17;  // nibbles, 4 bytes
   static constexpr std::uint8_t outputPostCursorTarget = 21; // nibbles, 4 bytes
   static constexpr std::uint8_t outputAmplitudeTarget = 25;  // nibbles, 4 bytes
};

// The application-select byte of a lane: ApSel code in bits 7-4, data-path
// id (the first lane of the lane's data path) in bits 3-1, explicit control
// in bit 0.
using CmisLaneApplicationSelect = std::uint8_t;

// One CMIS control set (staged or active) as its register image. Built from
// a byte string laid out as the registers are (AppSel bytes of lanes 0-7
// first); bytes the string does not reach read as 0, bytes beyond the set
// are dropped. lanes is the module's lane count: the lanes the set speaks
// for (eight at most). Every lane 0-7 can be read and written; lanes at or
// above lanes are carried as they are.
class CmisControlSet : public Vyr::PtrInterface {
 public:
   CmisControlSet( Pelin::Bytes const & bytes, std::uint8_t lanes );
   std::uint8_t lanes() const { return lanes_; }
   // The whole image, CmisControlSetLayout::size bytes.
   Pelin::Bytes const & registerImage() const { return image_; }
   Pelin::Bytes const & bytes() const { return image_; }
   // 0 for a lane beyond 7.
   CmisLaneApplicationSelect laneApSel( CmisLane lane ) const;
   // A lane beyond 7 is ignored.
   void laneApSelIs( CmisLane lane, CmisLaneApplicationSelect apSel );
   CmisLaneApSel laneApSelDecoded( CmisLane lane ) const {
      return CmisLaneApSel::fromByte( laneApSel( lane ) );
   }
   // Bit n set for each lane n below lanes() whose application-select byte
   // differs from the other set's.
   std::uint8_t diffApSelCodes( CmisControlSet const & other ) const;
   std::uint8_t diffApSelCodes( Vyr::Ptr< CmisControlSet > const & other ) const {
      return other ? diffApSelCodes( *other ) : laneMask();
   }
   // A lane's signal-tuning fields; nibble fields keep their low 4 bits.
   void tuningIs( CmisLane lane, CmisTuningParamValue const & v );
   CmisTuningParamValue tuning( CmisLane lane ) const;
   // Some lane below lanes() carries no application (ApSel code 0).
   bool hasInactiveLanes() const;
   // Bit n for each lane n below lanes(): the lanes an apply of this set
   // acts on.
   std::uint8_t laneMask() const;
   // Multi-line form: one line a lane with the AppSel byte, code, data-path
   // id and tuning fields.
   std::string prettyStringRep() const;
   bool operator==( CmisControlSet const & o ) const {
      return lanes_ == o.lanes_ && image_ == o.image_;
   }

 private:
   std::uint8_t nibble( std::uint8_t field, CmisLane lane ) const;
   void nibbleIs( std::uint8_t field, CmisLane lane, std::uint8_t v );
   std::uint8_t lanes_ = 0;
   Pelin::Bytes image_;
};
Vyr::Ptr< CmisControlSet > cmisControlSetFactory( Pelin::Bytes const & bytes,
                                                  std::uint32_t lanes );

// A 32-bit lane register of 4-bit fields, lane 0 in bits 3-0 (the data-path
// state and configuration status registers of page 11h have this form).
class CmisLaneBitmaskCtrlReg32 {
 public:
   constexpr CmisLaneBitmaskCtrlReg32() = default;
   explicit constexpr CmisLaneBitmaskCtrlReg32( std::uint32_t v ) : value_( v ) {}
   std::uint32_t value() const { return value_; }
   // Lanes beyond 7 are ignored (read as 0).
   std::uint8_t field( CmisLane lane ) const {
      return lane < 8 ? static_cast< std::uint8_t >( ( value_ >> ( 4 * lane ) ) & 0xF ) : 0;
   }
   void fieldIs( CmisLane lane, std::uint8_t v ) {
      if ( lane >= 8 ) return;
      value_ = ( value_ & ~( 0xFu << ( 4 * lane ) ) ) | ( std::uint32_t( v & 0xF ) << ( 4 * lane ) );
   }
   // The four register bytes, lanes 0 and 1 first.
   Pelin::Bytes toBytes() const {
      return { static_cast< std::uint8_t >( value_ ), static_cast< std::uint8_t >( value_ >> 8 ),
               static_cast< std::uint8_t >( value_ >> 16 ),
               static_cast< std::uint8_t >( value_ >> 24 ) };
   }
   static CmisLaneBitmaskCtrlReg32 fromBytes( Pelin::Bytes const & b ) {
      std::uint32_t v = 0;
      for ( unsigned i = 0; i < 4 && i < b.size(); ++i ) v |= std::uint32_t( b[ i ] ) << ( 8 * i );
      return CmisLaneBitmaskCtrlReg32( v );
   }
   bool operator==( CmisLaneBitmaskCtrlReg32 const & ) const = default;

 private:
   std::uint32_t value_ = 0;
};

// Per lane, the application the module runs and how its configuration
// ended; for the slot, the configuration state derived from all lanes
// (state 1 with reason 2: a lane was rejected; state 0 with reason 0: no lane
// has a defined outcome; state 0 with reason 1: configured).
#define CMIS_APPLICATION_STATUS_FIELDS( A, P, C, E, O )                           \
   C( CmisLane, CmisLaneApSel, activeApplication, controlSetPackedLanes )         \
   C( CmisLane, CmisConfigErrorCode, configErrorCodes, controlSetPackedLanes )    \
   A( std::uint8_t, configState, 0 )                                              \
   A( std::uint8_t, configStateReason, 0 )                                        \
   A( std::uint32_t, configStateUpdates, 0 )
class CmisApplicationStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CmisApplicationStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CMIS_APPLICATION_STATUS_FIELDS )
   // The module refused the lane's configuration: a rejection code (2-7).
   // In progress, success, undefined and the reserved and custom codes are
   // not rejections.
   bool isConfigRejected( LaneId lane ) const {
      auto const c = configErrorCodes( lane );
      if ( !c ) return false;
      auto const v = static_cast< std::uint8_t >( *c );
      return v >= 2 && v <= 7;
   }
};

// ---------------------------------------------------------------- lane mapping
// Which host lanes carry which media channel. Channel-to-lane values are
// bitmaps of host lanes.
#define LANE_MAPPING_FIELDS( A, P, C, E, O )                                      \
   C( LaneId, ChannelId, laneToChannel, packedLanes )                             \
   C( ChannelId, std::uint32_t, txChannelToLane, packedLanes )                    \
   C( ChannelId, std::uint32_t, rxChannelToLane, packedLanes )
class LaneMapping : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Ptr = Vyr::Ptr< LaneMapping >;
   explicit LaneMapping( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( LANE_MAPPING_FIELDS )
   // Entry counts.
   std::size_t laneToChannels() const { return laneToChannelMap().size(); }
   std::size_t txChannelToLanes() const { return txChannelToLaneMap().size(); }
   std::size_t rxChannelToLanes() const { return rxChannelToLaneMap().size(); }
   // Spreads hostLanes host lanes evenly over mediaLanes channels (host lane
   // h on channel h x media / host), the same way in both directions. A
   // media count of 0 or above the host count is taken as the host count
   // (one channel per lane). Counts beyond the ranged lane numbers are module
   // data we cannot represent: the mapping is left empty and false returned.
   static bool populateLaneMapping( LaneMapping & mapping, std::uint32_t hostLanes,
                                    std::uint32_t mediaLanes );
};

// ---------------------------------------------------------------- capabilities
// Which vital monitors the module implements.
struct DomCapabilities {
#define DOM_CAPABILITIES_FIELDS( A )                                              \
   A( bool, temperatureMonitor, false )                                           \
   A( bool, voltageMonitor, false )                                               \
   A( bool, txBiasMonitor, false )                                                \
   A( bool, txPowerMonitor, false )                                               \
   A( bool, rxPowerMonitor, false )
   VYR_STRUCT_FIELDS( DomCapabilities, DOM_CAPABILITIES_FIELDS )
};

// Which auxiliary monitors the module implements (3, 2, 1 as advertised).
struct CmisAuxCapabilities {
#define CMIS_AUX_CAPABILITIES_FIELDS( A )                                         \
   A( bool, aux3Monitor, false )                                                  \
   A( bool, aux2Monitor, false )                                                  \
   A( bool, aux1Monitor, false )
   VYR_STRUCT_FIELDS( CmisAuxCapabilities, CMIS_AUX_CAPABILITIES_FIELDS )
};

// Alarm and warning limits of one monitor as the status publishes them.
struct XcvrThresholdSet {
#define XCVR_THRESHOLD_SET_FIELDS( A )                                            \
   A( double, highAlarm, 0.0 )                                                    \
   A( double, lowAlarm, 0.0 )                                                     \
   A( double, highWarn, 0.0 )                                                     \
   A( double, lowWarn, 0.0 )
   VYR_STRUCT_FIELDS( XcvrThresholdSet, XCVR_THRESHOLD_SET_FIELDS )
   // Limits of a monitor nobody has read: every one negative infinity.
   static XcvrThresholdSet unset();
};
// The module's own DOM thresholds: temperature (C), voltage (V), Tx and Rx
// power (mW), Tx bias (mA).
struct XcvrDomThreshold {
#define XCVR_DOM_THRESHOLD_FIELDS( A )                                            \
   A( XcvrThresholdSet, temperature, {} )                                         \
   A( XcvrThresholdSet, voltage, {} )                                             \
   A( XcvrThresholdSet, txPower, {} )                                             \
   A( XcvrThresholdSet, txBias, {} )                                              \
   A( XcvrThresholdSet, rxPower, {} )
   VYR_STRUCT_FIELDS( XcvrDomThreshold, XCVR_DOM_THRESHOLD_FIELDS )
   static XcvrDomThreshold unset();
};
// Receive-power and transmit-power thresholds (dBm) the operator puts in
// place of the module's own. vendorName and vendorPn: the criteria a QSFP
// module's vendor fields must begin with (an empty criterion matches any);
// vendorSnPrefix: the same for an SFP module's serial number.
#define DOM_THRESHOLD_OVERRIDE_FIELDS( A, P, C, E, O )                            \
   A( XcvrThresholdSet, rxPower, {} )                                             \
   A( XcvrThresholdSet, txPower, {} )                                             \
   A( std::string, vendorName, "" )                                               \
   A( std::string, vendorPn, "" )                                                 \
   A( std::string, vendorSnPrefix, "" )
VYR_ENTITY_CLASS( DomThresholdOverride, Vyr::Entity, DOM_THRESHOLD_OVERRIDE_FIELDS )

struct XcvrAuxThreshold {
#define XCVR_AUX_THRESHOLD_FIELDS( A )                                            \
   A( XcvrThresholdSet, aux1, {} )                                                \
   A( XcvrThresholdSet, aux2, {} )                                                \
   A( XcvrThresholdSet, aux3, {} )
   VYR_STRUCT_FIELDS( XcvrAuxThreshold, XCVR_AUX_THRESHOLD_FIELDS )
};
// The auxiliary monitor values the module reports, in its units.
struct CmisAuxInfo {
#define CMIS_AUX_INFO_FIELDS( A )                                                 \
   A( double, aux1, 0.0 )                                                         \
   A( double, aux2, 0.0 )                                                         \
   A( double, aux3, 0.0 )
   VYR_STRUCT_FIELDS( CmisAuxInfo, CMIS_AUX_INFO_FIELDS )
};

// Signal-tuning capabilities: the largest code of each control (for the
// receiver output amplitude the codes supported, bit n for code n, as page
// 01h byte 153 bits 7-4 advertise them), then which controls are
// implemented.
struct CmisTuningParamCapabilities {
#define CMIS_TUNING_PARAM_CAPABILITIES_FIELDS( A )                                \
   A( std::uint8_t, txInputEqMax, 0 )                                             \
   A( std::uint8_t, rxOutputAmplitudeMax, 0 )                                     \
   A( std::uint8_t, rxOutputPreCursorMax, 0 )                                     \
   A( std::uint8_t, rxOutputPostCursorMax, 0 )                                    \
   A( bool, txAdaptiveInputEqSupported, false )                                   \
   A( bool, txFixedInputEqSupported, false )                                      \
   A( bool, rxOutputPostCursorSupported, false )                                  \
   A( bool, rxOutputPreCursorSupported, false )                                   \
   A( bool, rxOutputAmplitudeSupported, false )
   VYR_STRUCT_FIELDS( CmisTuningParamCapabilities, CMIS_TUNING_PARAM_CAPABILITIES_FIELDS )
};
// Whether the module supports receiver output amplitude code (0-3).
inline bool rxOutputAmplitudeCodeSupported( CmisTuningParamCapabilities const & c, std::uint8_t code ) {
   return code < 4 && ( ( c.rxOutputAmplitudeMax >> code ) & 1 );
}

// Laser tuning a tunable module offers.
struct CmisFrequencyTuningCapabilities {
#define CMIS_FREQUENCY_TUNING_CAPABILITIES_FIELDS( A )                            \
   A( std::uint8_t, gridSpacingsSupported, 0 )                                    \
   A( bool, fineTuningSupported, false )                                          \
   A( double, fineTuningResolutionGhz, 0.0 )                                      \
   A( double, fineTuningLowOffsetGhz, 0.0 )                                       \
   A( double, fineTuningHighOffsetGhz, 0.0 )
   VYR_STRUCT_FIELDS( CmisFrequencyTuningCapabilities, CMIS_FREQUENCY_TUNING_CAPABILITIES_FIELDS )
};
// Lowest and highest frequency (GHz) of one grid spacing; 0, 0 when the
// module does not offer the grid.
struct CmisFrequencyRange {
#define CMIS_FREQUENCY_RANGE_FIELDS( A )                                          \
   A( double, lowGhz, 0.0 )                                                       \
   A( double, highGhz, 0.0 )
   VYR_STRUCT_FIELDS( CmisFrequencyRange, CMIS_FREQUENCY_RANGE_FIELDS )
};

// Programmable output power range (dBm): minimum, maximum, and the target
// kept within them.
struct CmisPrgOutputPowerCapabilities {
#define CMIS_PRG_OUTPUT_POWER_CAPABILITIES_FIELDS( A )                            \
   A( double, minPower, 0.0 )                                                     \
   A( double, maxPower, 0.0 )                                                     \
   A( double, targetPower, 0.0 )
   VYR_STRUCT_FIELDS( CmisPrgOutputPowerCapabilities, CMIS_PRG_OUTPUT_POWER_CAPABILITIES_FIELDS )
   // No programmable output power known: all three negative infinity.
   static CmisPrgOutputPowerCapabilities unset();
};
struct CmisPrgOutputPowerStatus {
#define CMIS_PRG_OUTPUT_POWER_STATUS_FIELDS( A )                                  \
   A( double, configuredPower, 0.0 )                                              \
   A( bool, applied, false )
   VYR_STRUCT_FIELDS( CmisPrgOutputPowerStatus, CMIS_PRG_OUTPUT_POWER_STATUS_FIELDS )
};

// Coherent FEC kinds the module's applications offer.
struct CmisCoherentFecCapabilities {
#define CMIS_COHERENT_FEC_CAPABILITIES_FIELDS( A )                                \
   A( bool, cFecSupported, false )                                                \
   A( bool, oFecSupported, false )
   VYR_STRUCT_FIELDS( CmisCoherentFecCapabilities, CMIS_COHERENT_FEC_CAPABILITIES_FIELDS )
};

// Output signal statistics of CMIS 5.0 modules. Transmitter, per media
// channel: whether the output is valid. Receiver, per host lane: whether the
// output is valid together with what it carries (cmisRxOutputSignal or
// cmisRxOutputSquelched, counted when the output turns valid or what it
// carries changes), and whether the module squelches it.
struct CmisTxOutputSignalStats {
#define CMIS_TX_OUTPUT_SIGNAL_STATS_FIELDS( A )                                   \
   A( Zumb::ConditionStat, outputSignalValid, {} )
   VYR_STRUCT_FIELDS( CmisTxOutputSignalStats, CMIS_TX_OUTPUT_SIGNAL_STATS_FIELDS )
};
struct CmisRxOutputSignalStats {
#define CMIS_RX_OUTPUT_SIGNAL_STATS_FIELDS( A )                                   \
   A( Zumb::ConditionOrChangedStat, outputSignalValid, {} )                       \
   A( Zumb::ConditionStat, outputSignalSquelched, {} )
   VYR_STRUCT_FIELDS( CmisRxOutputSignalStats, CMIS_RX_OUTPUT_SIGNAL_STATS_FIELDS )
};
#define CMIS_OUTPUT_SIGNAL_STATE_FIELDS( A, P, C, E, O )                          \
   C( LaneId, CmisRxOutputSignalStats, cmisRxOutputSignalStats, packedLanes )     \
   C( ChannelId, CmisTxOutputSignalStats, cmisTxOutputSignalStats, packedLanes )
VYR_ENTITY_CLASS( CmisOutputSignalState, Vyr::Entity, CMIS_OUTPUT_SIGNAL_STATE_FIELDS )

// Statistics of the module's own state machine and firmware:
// moduleStateChanged counts the reads that found the module state changed;
// the two firmware faults as the latched module flags report them.
#define CMIS_FIRMWARE_STATS_FIELDS( A, P, C, E, O )                               \
   A( Zumb::ConditionStat, moduleStateChanged, {} )                               \
   A( Zumb::ConditionStat, dataPathFirmwareFault, {} )                            \
   A( Zumb::ConditionStat, moduleFirmwareFault, {} )
VYR_ENTITY_CLASS( CmisFirmwareStats, Vyr::Entity, CMIS_FIRMWARE_STATS_FIELDS )

// Whether a module is in its slot, as the transceiver status publishes it.
VYR_ENUM( XcvrPresence, std::uint8_t, xcvrPresenceUnknown = 0, xcvrNotPresent = 1,
          xcvrPresent = 2 )

// Per-slot and per-lane statistics entities the monitors fill. XcvrStatsEnt:
// the module's counters as its controller last published them (QSFP), and
// the module's temperature and supply-voltage alarms and warnings, one
// condition each.
#define XCVR_STATS_ENT_FIELDS( A, P, C, E, O )                                    \
   A( XcvrPresence, presence, XcvrPresence::xcvrPresenceUnknown )                 \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( std::uint32_t, interruptCount, 0 )                                          \
   A( double, lastInterrupt, 0.0 )                                                \
   A( std::uint32_t, resetCount, 0 )                                              \
   A( double, lastReset, 0.0 )                                                    \
   A( std::uint32_t, badEepromChecksumEvents, 0 )                                 \
   A( double, lastBadEepromChecksumEvent, 0.0 )                                   \
   A( std::uint32_t, smbusFailCount, 0 )                                          \
   A( double, lastSmbusFail, 0.0 )                                                \
   A( Zumb::ConditionStat, voltageHiAlarm, {} )                                   \
   A( Zumb::ConditionStat, voltageLoAlarm, {} )                                   \
   A( Zumb::ConditionStat, voltageHiWarn, {} )                                    \
   A( Zumb::ConditionStat, voltageLoWarn, {} )                                    \
   A( Zumb::ConditionStat, tempHiAlarm, {} )                                      \
   A( Zumb::ConditionStat, tempLoAlarm, {} )                                      \
   A( Zumb::ConditionStat, tempHiWarn, {} )                                       \
   A( Zumb::ConditionStat, tempLoWarn, {} )
VYR_ENTITY_CLASS( XcvrStatsEnt, Vyr::Entity, XCVR_STATS_ENT_FIELDS )
VYR_ENTITY_CLASS( CmisModuleStatsEnt, Vyr::Entity, VYR_NO_FIELDS )
// LaneEventStatsEnt: the condition statistics of one lane's flags, one per
// flag of the QSFP status byte maps.
#define LANE_EVENT_STATS_ENT_FIELDS( A, P, C, E, O )                              \
   A( Zumb::ConditionStat, rxLos, {} )                                            \
   A( Zumb::ConditionStat, txFault, {} )                                          \
   A( Zumb::ConditionStat, txLos, {} )                                            \
   A( Zumb::ConditionStat, txAdaptiveInputEqFault, {} )                           \
   A( Zumb::ConditionStat, txPowerHiAlarm, {} )                                   \
   A( Zumb::ConditionStat, txPowerLoAlarm, {} )                                   \
   A( Zumb::ConditionStat, txPowerHiWarn, {} )                                    \
   A( Zumb::ConditionStat, txPowerLoWarn, {} )                                    \
   A( Zumb::ConditionStat, txBiasHiAlarm, {} )                                    \
   A( Zumb::ConditionStat, txBiasLoAlarm, {} )                                    \
   A( Zumb::ConditionStat, txBiasHiWarn, {} )                                     \
   A( Zumb::ConditionStat, txBiasLoWarn, {} )                                     \
   A( Zumb::ConditionStat, rxCdrLol, {} )                                         \
   A( Zumb::ConditionStat, txCdrLol, {} )                                         \
   A( Zumb::ConditionStat, rxPowerHiAlarm, {} )                                   \
   A( Zumb::ConditionStat, rxPowerLoAlarm, {} )                                   \
   A( Zumb::ConditionStat, rxPowerHiWarn, {} )                                    \
   A( Zumb::ConditionStat, rxPowerLoWarn, {} )
VYR_ENTITY_CLASS( LaneEventStatsEnt, Vyr::Entity, LANE_EVENT_STATS_ENT_FIELDS )

namespace CmisLoopback {
// 0 no loopback, 1 output loopback, 2 input loopback; other values are
// never supported.
VYR_ENUM( Mode, std::uint8_t, none = 0, output = 1, input = 2 )
// The module's loopback as last read: per media channel and per host lane.
#define CMIS_LOOPBACK_STATUS_FIELDS( A, P, C, E, O )                              \
   C( ChannelId, Mode, mediaLoopback )                                            \
   C( LaneId, Mode, hostLoopback )
VYR_ENTITY_CLASS( Status, Vyr::Entity, CMIS_LOOPBACK_STATUS_FIELDS )
} // namespace CmisLoopback

// ---------------------------------------------------------------- laser tuning
// The laser tuning configured for an interface: ITU channel, grid spacing and
// frequency (the global configuration keeps one per interface).
#define TUNING_CONFIG_FIELDS( A, P, C, E, O )                                     \
   A( std::uint32_t, channel, 0 )                                                 \
   A( std::uint32_t, grid, 0 )                                                    \
   A( std::uint32_t, frequency, 0 )
VYR_ENTITY_CLASS( TuningConfig, Vyr::Entity, TUNING_CONFIG_FIELDS )

// The tuning a slot's module is to run: the configured one when there is a
// configuration and the module can tune; otherwise nothing requested
// (requested false, every value 0).
struct ResolvedTuningStatus {
#define RESOLVED_TUNING_STATUS_FIELDS( A )                                        \
   A( bool, requested, false )                                                    \
   A( std::uint32_t, channel, 0 )                                                 \
   A( std::uint32_t, grid, 0 )                                                    \
   A( std::uint32_t, frequency, 0 )
   VYR_STRUCT_FIELDS( ResolvedTuningStatus, RESOLVED_TUNING_STATUS_FIELDS )
};
class CmisStatus;
ResolvedTuningStatus updateResolvedTuningStatus( TuningConfig const * config,
                                                 CmisStatus const & status );

// The transmitter output state resolved from configuration and module; 0
// while nothing is resolved.
VYR_ENUM( LaserTxOutputState, std::uint8_t, laserTxOutputStateUnknown = 0 )
// Present while the module offers VDM-based performance monitoring: the
// slot's performance-monitoring state (Xcvr/Xcvr.h).
class XcvrPerfMonStatus;
using CmisPerformanceMonitoringStatus = XcvrPerfMonStatus;

// ---------------------------------------------------------------- feature entities
// CDB advertisement of a module (page 01h bytes 163-166), one per slot in
// the CDB capabilities directory.
#define CMIS_CDB_CAPABILITIES_FIELDS( A, P, C, E, O )                             \
   A( std::uint8_t, cdbInstancesSupported, 0 )                                    \
   A( bool, cdbBackgroundModeSupported, false )                                   \
   A( bool, cdbAutoPagingSupported, false )                                       \
   A( std::uint8_t, cdbMaxEplPages, 0 )                                           \
   A( std::uint16_t, maxEplTransactionSize, 0 )                                   \
   A( std::uint16_t, maxLplTransactionSize, 0 )                                   \
   A( std::uint8_t, cdbCommandTrigger, 0 )                                        \
   A( double, cdbExtMaxBusyTime, 0.0 )                                            \
   A( std::uint8_t, cdbMaxBusyMethod, 0 )                                         \
   A( double, cdbMaxBusyTime, 0.0 )
VYR_ENTITY_CLASS( CmisCdbCapabilities, Vyr::Entity, CMIS_CDB_CAPABILITIES_FIELDS )

// The firmware manager's entry of a slot. keepAcrossRead: set by the
// firmware manager while an update runs, so that a re-read of the module
// keeps the entry and only drops what the module will report again.
// firmwareCapabilities: what the module's firmware management offers, once
// read; initialRead: present once the CDB helper machines started their
// initial read, done when it ended; requestStatus: the request processed
// last (processed false: none yet), with its state (1: in progress) and the
// time stamp of the request; firmwareCliSanitizerStatus: the command-line
// sanitizer's last verdict (1 initial read not done, 2 not supported, 3
// abort not supported, 4 another request in progress, 5 accepted) and when
// it was given.
#define CMIS_FW_CAPABILITIES_FIELDS( A, P, C, E, O )                              \
   A( bool, abortCommandSupported, false )                                        \
   A( bool, writeAccessSupported, false )                                         \
   A( bool, hitless, false )
VYR_ENTITY_CLASS( CmisFwCapabilities, Vyr::Entity, CMIS_FW_CAPABILITIES_FIELDS )
VYR_ENUM( CmisFwCliSanitizerResult, std::uint8_t, sanitizerResultNone = 0,
          sanitizerInitialReadNotDone = 1, sanitizerRequestNotSupported = 2,
          sanitizerAbortNotSupported = 3, sanitizerRequestInProgress = 4,
          sanitizerRequestAccepted = 5 )
#define CMIS_FW_CLI_SANITIZER_STATUS_FIELDS( A, P, C, E, O )                      \
   A( CmisFwCliSanitizerResult, cmisFwCliSanitizerResult,                         \
      CmisFwCliSanitizerResult::sanitizerResultNone )                             \
   A( double, lastSanitizerResultTimestamp, 0.0 )
VYR_ENTITY_CLASS( CmisFwCliSanitizerStatus, Vyr::Entity, CMIS_FW_CLI_SANITIZER_STATUS_FIELDS )
VYR_ENTITY_CLASS( CmisFwVersion, Vyr::Entity, VYR_NO_FIELDS )
#define CMIS_FW_INITIAL_READ_FIELDS( A, P, C, E, O ) A( bool, done, false )
VYR_ENTITY_CLASS( CmisFwInitialRead, Vyr::Entity, CMIS_FW_INITIAL_READ_FIELDS )
#define CMIS_FW_REQUEST_STATUS_FIELDS( A, P, C, E, O )                            \
   A( bool, processed, false )                                                    \
   A( std::uint8_t, state, 0 )                                                    \
   A( double, timestamp, 0.0 )
VYR_ENTITY_CLASS( CmisFwRequestStatus, Vyr::Entity, CMIS_FW_REQUEST_STATUS_FIELDS )
#define CMIS_FW_STATUS_FIELDS( A, P, C, E, O )                                    \
   A( bool, keepAcrossRead, false )                                               \
   O( CmisFwCapabilities, firmwareCapabilities )                                  \
   O( CmisFwCliSanitizerStatus, firmwareCliSanitizerStatus )                      \
   O( CmisFwVersion, firmwareVersion )                                            \
   O( CmisFwInitialRead, initialRead )                                            \
   O( CmisFwRequestStatus, requestStatus )
VYR_ENTITY_CLASS( CmisFwStatus, Vyr::Entity, CMIS_FW_STATUS_FIELDS )

// PRBS capabilities of one side (host or media, generator or checker);
// pattern types by their CMIS number.
#define TEST_PATTERN_SIDE_CAPABILITIES_FIELDS( A, P, C, E, O )                    \
   A( bool, fecSupported, false )                                                 \
   A( bool, preFecSupported, false )                                              \
   A( bool, postFecSupported, false )                                             \
   A( bool, byteSwapSupported, false )                                            \
   A( bool, dataInvertSupported, false )                                          \
   A( bool, perLaneEnable, false )                                                \
   A( bool, perLanePatternSelect, false )                                         \
   C( std::uint8_t, bool, patternCapabilities )
VYR_ENTITY_CLASS( TestPatternSideCapabilities, Vyr::Entity,
                  TEST_PATTERN_SIDE_CAPABILITIES_FIELDS )
// Clock sources and diagnostic selectors by their CMIS number.
#define TEST_PATTERN_CAPABILITIES_FIELDS( A, P, C, E, O )                         \
   C( std::uint8_t, bool, clockSourceSupported )                                  \
   C( std::uint8_t, bool, diagnosticDataSupported )                               \
   A( std::uint32_t, generationId, 0 )                                            \
   O( TestPatternSideCapabilities, hostGeneratorCaps )                            \
   O( TestPatternSideCapabilities, hostCheckerCaps )                              \
   O( TestPatternSideCapabilities, mediaGeneratorCaps )                           \
   O( TestPatternSideCapabilities, mediaCheckerCaps )
VYR_ENTITY_CLASS( TestPatternCapabilities, Vyr::Entity, TEST_PATTERN_CAPABILITIES_FIELDS )
// An interface's test-pattern run state: Xcvr/TestPattern.h.
class TestPatternStatus;
// Where an interface's capabilities and run state are kept in the
// test-pattern status directory: "<interface>/capabilities" and
// "<interface>/status".
std::string testPatternCapabilitiesKey( std::string const & intf );
std::string testPatternStatusKey( std::string const & intf );

// One entry of a slot's CMIS error status: whether the module's revision
// supports it, and how often it happened.
#define XCVR_ERROR_INFO_FIELDS( A, P, C, E, O )                                   \
   A( bool, supported, true )                                                     \
   A( std::uint32_t, count, 0 )                                                   \
   A( double, lastTime, ::Vyr::never )
class XcvrErrorInfo : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrErrorInfo( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_ERROR_INFO_FIELDS )
   // The count and its time as one statistic.
   Zumb::CountStat state() const { return { count(), lastTime() }; }
   void stateIs( Zumb::CountStat const & s ) {
      countIs( s.count );
      lastTimeIs( s.lastUpdate );
   }
};

// Returns the status to that of a slot whose module has not been read:
// everything that describes a particular module (identity, capabilities, DOM
// values and thresholds, tuning, data-path, application and lane-mapping
// state, statistics entities, coherent, loopback and adapter sub-status)
// goes, and every scalar of the module is back at its empty value. Presence
// and its counters, the transceiver state, the event statistics (xcvrStats)
// and the lane status entries themselves stay; the lanes' flags and
// statistics are cleared. The EEPROM contents are the controller's to clear,
// before this. Watchers see the changes one by one, in a fixed order.
void clearCmisStatus( CmisStatus & status );

} // namespace Xcvr

namespace Phy::Coherent {

// FEC capabilities of one modulation; fields 7 and 8 are O-FEC and C-FEC,
// the last is the default encoding (8 C-FEC, 7 O-FEC, 0 none).
struct CoherentFecCapabilities {
#define COHERENT_FEC_CAPABILITIES_FIELDS( A )                                     \
   A( std::uint8_t, field1, 0 )                                                   \
   A( std::uint8_t, field2, 0 )                                                   \
   A( std::uint8_t, field3, 0 )                                                   \
   A( std::uint8_t, field4, 0 )                                                   \
   A( std::uint8_t, field5, 0 )                                                   \
   A( std::uint8_t, field6, 0 )                                                   \
   A( std::uint8_t, oFec, 0 )                                                     \
   A( std::uint8_t, cFec, 0 )                                                     \
   A( std::uint8_t, defaultEncoding, 0 )
   VYR_STRUCT_FIELDS( CoherentFecCapabilities, COHERENT_FEC_CAPABILITIES_FIELDS )
};
inline constexpr std::uint8_t coherentEncodingNone = 0;
inline constexpr std::uint8_t coherentEncodingOFec = 7;
inline constexpr std::uint8_t coherentEncodingCFec = 8;
inline constexpr std::uint8_t modulationDefault = 1;

// A coherent interface as the PHY layer sees it, keyed by interface name in
// the PHY coherent status directory. fecStatus: the FEC of the module's
// active application (an encoding as above).
#define PHY_COHERENT_STATUS_FIELDS( A, P, C, E, O )                               \
   A( std::uint32_t, generation, 0 )                                              \
   A( std::uint8_t, modulationStatus, 0 )                                         \
   A( std::uint8_t, fecStatus, 0 )                                                \
   C( std::uint8_t, CoherentFecCapabilities, fecCapabilities )
VYR_ENTITY_CLASS( PhyCoherentStatus, Vyr::Entity, PHY_COHERENT_STATUS_FIELDS )

} // namespace Phy::Coherent

// Fields and operations of Xcvr::CmisStatus that Xcvr/Xcvr.h pulls in.
// detectedMediaType and moduleState hold Xcvr::MediaType and
// Xcvr::CmisModuleState values (declared with the decoder, after this file).
#define CMIS_STATUS_READ_FIELDS( A, P, C, E, O )                                  \
   A( std::uint8_t, detectedMediaType, 0 )                                        \
   A( std::uint8_t, moduleState, 0 )                                              \
   A( ::Xcvr::DomCapabilities, domCapabilities, {} )                              \
   A( ::Xcvr::CmisAuxCapabilities, auxCapabilities, {} )                          \
   A( ::Xcvr::XcvrAuxThreshold, auxThreshold, {} )                                \
   A( ::Xcvr::XcvrDomThreshold, detectedDomThreshold, {} )                        \
   A( double, lastDomThresholdsUpdateTime, 0.0 )                                  \
   A( bool, domThresholdValid, false )                                            \
   A( ::Xcvr::CmisTuningParamCapabilities, cmisTuningParamCapabilities, {} )      \
   A( ::Xcvr::CmisFrequencyTuningCapabilities, cmisFrequencyTuningCapabilities, {} ) \
   C( std::uint8_t, ::Xcvr::CmisFrequencyRange, cmisFrequencyTuningRange )        \
   A( ::Xcvr::CmisPrgOutputPowerCapabilities, prgOutputPowerCapabilities, {} )    \
   C( ::Xcvr::ChannelId, ::Xcvr::CmisPrgOutputPowerStatus, prgOutputPowerStatus ) \
   A( ::Xcvr::CmisCoherentFecCapabilities, fecCapabilities, {} )                  \
   O( ::Xcvr::CmisOutputSignalState, cmisOutputSignalState )                      \
   O( ::Xcvr::XcvrStatsEnt, xcvrStatsEnt )                                        \
   O( ::Xcvr::CmisModuleStatsEnt, cmisModuleStatsEnt )                            \
   O( ::Xcvr::CmisFirmwareStats, cmisFirmwareStats )                              \
   O( ::Xcvr::CmisPerformanceMonitoringStatus, performanceMonitoringStatus )      \
   O( ::Xcvr::LaneMapping, laneMapping )                                          \
   O( ::Xcvr::CmisApplicationStatus, applicationStatus )                          \
   C( ::Xcvr::LaneId, ::Xcvr::DataPathState, dataPathState )                     \
   A( std::uint16_t, capabilitiesChanged, 0 )                                     \
   A( bool, domThresholdOverridden, false )                                       \
   A( ::Xcvr::XcvrDomThreshold, overrideDomThreshold, {} )                        \
   A( double, lastEnhancedDomUpdateTime, 0.0 )                                    \
   A( ::Xcvr::CmisAuxInfo, auxInfo, {} )                                          \
   C( ::Xcvr::LaneId, ::Vyr::Ptr< ::Xcvr::LaneEventStatsEnt >, laneStatsEnt )     \
   A( std::uint32_t, channel, 0 )                                                 \
   A( std::uint32_t, grid, 0 )                                                    \
   A( std::uint32_t, frequency, 0 )                                               \
   A( ::Xcvr::LaserTxOutputState, resolvedLaserTxOutputState,                     \
      ::Xcvr::LaserTxOutputState::laserTxOutputStateUnknown )                     \
   A( ::Xcvr::ResolvedTuningStatus, resolvedTuningStatus, {} )                    \
   A( bool, muxponderMode, false )                                                \
   O( ::Xcvr::CmisLoopback::Status, cmisLoopbackStatus )

// Operations of Xcvr::CmisStatus declared with these fields.
// setDefaultItuTuningConfig puts the tuning of a module nobody has tuned
// (channel, grid and frequency 0) into the status.
#define CMIS_STATUS_READ_METHODS void setDefaultItuTuningConfig();
