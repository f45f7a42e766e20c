#pragma once
// Transceiver data model: types, status entities per form factor, the
// transceiver configuration and its command-line form, the per-slot
// directories of performance monitoring, adapters, errors and coherent
// modules, and the platform's creators built over them.
#include "Interface/Interface.h"
#include "Quilo/Quilo.h"
#include "Vyr/Vyr.h"
#include "Xcvr/LaneFlags.h"
#include "Xcvr/EnhancedDom.h"
#include "Xcvr/CmisStatusTypes.h"
#include "Xcvr/TuningException.h"
#include "Xcvr/Mbo.h"

#include <array>
#include <limits>
#include <map>
#include <vector>

namespace Xcvr {

VYR_ENUM( XcvrType, std::uint8_t, unknown = 0, sfpPlus = 1, qsfpPlus = 2, rj45 = 3, mbo = 4,
          cfp2 = 5, osfp = 6, qsfpDd = 7, qsfpCmis = 8, dsfp = 9, sfpDd = 10 )

inline bool isCmisType( XcvrType t ) {
   return t >= XcvrType::osfp && t <= XcvrType::sfpDd;
}

// XcvrPresence is declared with the statistics entities (CmisStatusTypes.h).

// The short verdict on a slot: state (0 disabled, 1 enabled) and reason.
struct XcvrState {
#define XCVR_STATE_FIELDS( A )                                                    \
   A( std::uint8_t, state, 0 )                                                    \
   A( std::uint8_t, reason, 0 )
   VYR_STRUCT_FIELDS( XcvrState, XCVR_STATE_FIELDS )
   std::uint16_t value() const { return static_cast< std::uint16_t >( state | ( reason << 8 ) ); }
};

struct VendorInfo {
#define VENDOR_INFO_FIELDS( A )                                                   \
   A( std::string, vendorName, "" )                                               \
   A( std::string, vendorPn, "" )                                                 \
   A( std::string, vendorRev, "" )                                                \
   A( std::string, vendorSn, "" )                                                 \
   A( std::string, dateCode, "" )
   VYR_STRUCT_FIELDS( VendorInfo, VENDOR_INFO_FIELDS )
};

// Lane of a module, counted from 0.
using LaneId = std::uint8_t;
// Lane rate: 0 unknown, then 1, 2, 3 in rising order (10G, 25G, 50G).
using SerdesSpeed = std::uint8_t;

// Which signal-tuning controls a QSFP module implements.
struct TuningParamCapabilities {
#define TUNING_PARAM_CAPABILITIES_FIELDS( A )                                     \
   A( bool, rxAmplitudeSupported, false )                                         \
   A( bool, rxPreEmphasisSupported, false )                                       \
   A( bool, txInputEqualizationSupported, false )
   VYR_STRUCT_FIELDS( TuningParamCapabilities, TUNING_PARAM_CAPABILITIES_FIELDS )
};

// The operator's wavelength tuning of a tunable module, by the interface
// that starts on the module's lane 0: the channel to tune to (0: none).
struct SfpTuningConfig {
#define SFP_TUNING_CONFIG_FIELDS( A ) A( std::uint32_t, channel, 0 )
   VYR_STRUCT_FIELDS( SfpTuningConfig, SFP_TUNING_CONFIG_FIELDS )
};

// The operator's transmitter output power for an interface: the target in
// dBm; minus infinity while none is set.
#define POWER_CONFIG_FIELDS( A, P, C, E, O )                                      \
   A( double, targetPower, -std::numeric_limits< double >::infinity() )
VYR_ENTITY_CLASS( PowerConfig, Vyr::Entity, POWER_CONFIG_FIELDS )
// Performance monitoring asked for one interface.
#define PERFORMANCE_MONITORING_CONFIG_FIELDS( A, P, C, E, O ) A( bool, enabled, false )
VYR_ENTITY_CLASS( PerformanceMonitoringConfig, Vyr::Entity, PERFORMANCE_MONITORING_CONFIG_FIELDS )

// Global transceiver configuration. domThresholdOverride: the operator's
// DOM threshold overrides by name, applied while domThresholdOverrideEnabled.
// Per interface (by name): the laser tuning of a tunable CMIS module
// (tuningConfig), the transmitter output power (txPowerConfig) and the
// performance monitoring asked for (performanceMonitoringConfig, besides the
// global switch performanceMonitoringEnabled); txDisabledIntf: the
// interfaces whose transmitter output the configuration disables.
#define XGC_FIELDS( A, P, C, E, O )                                               \
   A( bool, overrideBadChecksum, false )                                          \
   A( bool, smbusFailureLogging, true )                                           \
   A( std::uint32_t, performanceMonitoringPeriod, 900 )                           \
   A( bool, domThresholdOverrideEnabled, false )                                  \
   A( bool, ethComplianceBit7IsPsm4, false )                                      \
   E( DomThresholdOverride, domThresholdOverride )                                \
   A( std::string, tuningExceptionOverrideSrc, "" )                               \
   C( std::string, SfpTuningConfig, sfpTuningConfig )                             \
   E( TuningConfig, tuningConfig )                                                \
   E( PowerConfig, txPowerConfig )                                                \
   C( Quilo::IntfId, bool, txDisabledIntf )                                       \
   A( bool, performanceMonitoringEnabled, false )                                 \
   E( PerformanceMonitoringConfig, performanceMonitoringConfig )                  \
   A( std::uint32_t, cdbPassword, 0x00001011, Vyr::hidden )
// ethComplianceBit7IsPsm4: bit 7 of a QSFP module's 10G/40G Ethernet
// compliance byte (131) declares 100G PSM4 when the module names no known
// extended compliance code in byte 192 (modules made before that bit meant
// "extended").
// tuningExceptionOverrideSrc: the file name of the tuning exceptions that
// replace the default ones (empty: the default ones apply).
// cdbPassword: the host password the CDB helpers write to a CMIS module
// (lower bytes 122-125) before firmware commands; a secret, never shown.
VYR_ENTITY_CLASS( Xgc, Vyr::Entity, XGC_FIELDS )
// errDisableOnXcvrOverheat: the temperature sensors error-disable the
// interfaces of a module that stays too hot (cause "xcvr-overheat").
#define XGC_INIT_FIELDS( A, P, C, E, O ) A( bool, errDisableOnXcvrOverheat, false )
VYR_ENTITY_CLASS( XgcInit, Vyr::Entity, XGC_INIT_FIELDS )
VYR_ENTITY_CLASS( ModelToAttenuation, Vyr::Entity, VYR_NO_FIELDS )

// Per-slot transceiver configuration (from the platform).
#define XCVR_CONFIG_FIELDS( A, P, C, E, O )                                       \
   A( std::string, xum, "" )                                                      \
   A( std::uint32_t, maxChannels, 1 )                                             \
   A( bool, extPhyPresent, false )                                                \
   A( bool, treatPssUnknownAsNotReady, false )
// treatPssUnknownAsNotReady: a lane's transmitter waits for its PHY (and
// external PHY) to report ready; otherwise only "not ready" holds it back.
VYR_ENTITY_CLASS( XcvrConfig, Vyr::Entity, XCVR_CONFIG_FIELDS )
// What an SFP slot offers its module: which of the three low-speed signals
// it carries on a pin (not 0: a pin), how many bytes one read of the module
// memory may take (0: a whole 256-byte page), and whether the slot is read
// through the operating system's driver instead of the agent's SMBus access.
struct SfpSlotCapabilities {
#define SFP_SLOT_CAPABILITIES_FIELDS( A )                                         \
   A( std::uint8_t, txDisablePin, 1 )                                             \
   A( std::uint8_t, txFaultPin, 1 )                                               \
   A( std::uint8_t, rxLosPin, 1 )                                                 \
   A( std::uint16_t, eepromBlockReadSize, 0 )                                     \
   A( bool, ethtoolSupported, false )
   VYR_STRUCT_FIELDS( SfpSlotCapabilities, SFP_SLOT_CAPABILITIES_FIELDS )
};
// intfName: the interface on the module's lane 0 (the slot's one interface).
#define SFP_CONFIG_FIELDS( A, P, C, E, O )                                        \
   A( SfpSlotCapabilities, sfpSlotCapabilities, {} )                              \
   A( double, updateStatusPeriod, 2.0 )                                           \
   C( std::uint8_t, std::string, intfName )
VYR_ENTITY_CLASS( SfpConfig, XcvrConfig, SFP_CONFIG_FIELDS )
// The slot's configured tuning values per lane, and the tuning policy for
// modules of other vendors (1: they keep their defaults unless the command
// line or an exception gives a value). intfName: the interface that starts
// on each lane of the module.
#define QSFP_CONFIG_FIELDS( A, P, C, E, O )                                       \
   A( std::string, qsfpSlotCapabilities, "" )                                     \
   C( LaneId, TuningValue, txInputEqualization )                                  \
   C( LaneId, TuningValue, rxOutputPreEmphasis )                                  \
   C( LaneId, TuningValue, rxOutputAmplitude )                                    \
   A( std::uint8_t, thirdPtyTuningPolicy, 0 )                                     \
   C( std::uint8_t, std::string, intfName )
VYR_ENTITY_CLASS( QsfpConfig, XcvrConfig, QSFP_CONFIG_FIELDS )
// What a QSFP slot's capabilities text (a comma-separated list) says: the
// port can run as a Tindle port ("tindlePort").
struct QsfpSlotCapabilities {
   explicit QsfpSlotCapabilities( std::string const & text );
   bool tindlePortCapable() const { return tindlePort_; }

 private:
   bool tindlePort_ = false;
};
#define RJ45_CONFIG_FIELDS( A, P, C, E, O ) A( std::string, localMediaType, "" )
VYR_ENTITY_CLASS( Rj45Config, XcvrConfig, RJ45_CONFIG_FIELDS )
// The channel of the module that carries a lane of one of its names.
struct ChannelDesc {
#define CHANNEL_DESC_FIELDS( A ) A( std::uint8_t, channel, 0 )
   VYR_STRUCT_FIELDS( ChannelDesc, CHANNEL_DESC_FIELDS )
};
// A mid-board module's configuration under one of its names. intfName:
// which interface starts on which lane of the name; family: the part family
// (Xcvr::MboFamily value: 0 "AvagoAFBRXXRxyZ", 1 "FBOxD1xSL1Lxx", 2
// "Finisar300m"); smbusDeviceId: the two-wire devices of the module (index
// 0 the transmitter device, 1 the receiver device); laneToChannelMapping:
// the module channel of each lane of the name.
#define MBO_CONFIG_FIELDS( A, P, C, E, O )                                        \
   C( std::uint8_t, std::string, intfName )                                       \
   A( std::uint8_t, family, 0 )                                                   \
   C( std::uint8_t, std::uint8_t, smbusDeviceId )                                 \
   C( LaneId, ChannelDesc, laneToChannelMapping )
class MboConfig : public XcvrConfig {
 public:
   using Base = XcvrConfig;
   explicit MboConfig( std::string const & n ) : XcvrConfig( n ) {}
   VYR_FIELDS( MBO_CONFIG_FIELDS )
   std::size_t laneToChannelMappings() const { return laneToChannelMappingMap().size(); }
};
// intfName: the interface that starts on each lane of the module (its first
// lane only); powerEnableSupported: the slot switches the module's power and
// reports power good.
#define CFP2_CONFIG_FIELDS( A, P, C, E, O )                                       \
   A( std::string, cfp2SlotCapabilities, "" )                                     \
   C( std::uint8_t, std::string, intfName )                                       \
   A( bool, powerEnableSupported, false )
VYR_ENTITY_CLASS( Cfp2Config, XcvrConfig, CFP2_CONFIG_FIELDS )
// Timing and limits of a CMIS slot's controller. Times in seconds, write
// delays in milliseconds. lowPowerWait: the settling time after a low-power
// change of a module that cannot be polled for it (CMIS 3.0);
// dataPathInitDelay: the wait after applying a control set before it is read
// back; txDisableSupportOverride: write transmitter disable even where the
// module does not advertise it; vdmFreezeWaitDuration: how long a module may
// take to confirm a VDM freeze or unfreeze.
#define CMIS_CONTROLLER_PARAM_FIELDS( A, P, C, E, O )                             \
   A( double, modulePollInterval, 1.0 )                                           \
   A( std::uint32_t, flagsPollMultiplier, 1 )                                     \
   A( std::uint32_t, domPollMultiplier, 2 )                                       \
   A( std::uint32_t, enhancedDomPollMultiplier, 2 )                               \
   A( std::uint32_t, enhancedDomRegPollMultiplier, 10 )                           \
   A( double, linkModeDebounceDelay, 1.0 )                                        \
   A( double, tuningDebounceDelay, 1.0 )                                          \
   A( double, retryInterval, 0.0 )                                                \
   A( std::uint32_t, maxSmbusConsecFail, 3 )                                      \
   A( std::uint8_t, maxConsecutiveFaultCount, 3 )                                 \
   A( double, lowPowerWait, 0.5 )                                                 \
   A( double, dataPathInitDelay, 1.0 )                                            \
   A( bool, txDisableSupportOverride, false )                                     \
   A( bool, forceBankPageSelect, false )                                          \
   A( bool, forceDomCapabilities, false )                                         \
   A( std::uint32_t, writeDelayZrDiagCdbMs, 0 )                                   \
   A( std::uint32_t, writeDelayZrMs, 0 )                                          \
   A( std::uint32_t, writeDelayMs, 0 )                                            \
   A( double, vdmFreezeWaitDuration, 0.05 )                                       \
   /* floors of the data-path waits of a laser tuning (seconds) */               \
   A( double, minDataPathDeinitTime, 0.0 )                                        \
   A( double, minDataPathInitTime, 0.0 )
VYR_ENTITY_CLASS( CmisControllerParam, Vyr::Entity, CMIS_CONTROLLER_PARAM_FIELDS )
// The name the configuration machines know the record by.
using CmisParamConfig = CmisControllerParam;

#define CMIS_CONFIG_FIELDS( A, P, C, E, O )                                       \
   A( std::string, slotType, "osfp" )                                             \
   A( std::string, cmisSlotCapabilities, "" )                                     \
   A( bool, ready, false )                                                        \
   A( bool, korvidSupported, false )                                              \
   A( bool, korvidAutoTuning, false )                                             \
   A( double, allottedPowerW, 0.0 )                                               \
   A( double, resetHoldTime, 0.1 )                                                \
   A( double, resetRecoveryTime, 2.0 )                                            \
   /* an 800G module may run different applications on its lanes */             \
   A( bool, allow800GMixedApplicationCodes, false )                               \
   C( std::uint8_t, std::string, intfName )                                       \
   P( CmisControllerParam const, param )                                          \
   C( LaneId, LaneTuningParameter, fdlTuningParam )
// fdlTuningParam: the slot's factory (FDL) signal tuning per lane.
VYR_ENTITY_CLASS( CmisConfig, XcvrConfig, CMIS_CONFIG_FIELDS )

// Cell configurations: the slots of one form factor.
#define CELL_FIELDS( A, E, T )                                                          \
   A( std::uint32_t, generationId, 0 )                                            \
   E( T, xcvrConfig )
#define SFP_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, SfpConfig )
#define QSFP_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, QsfpConfig )
#define RJ45_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, Rj45Config )
#define MBO_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, MboConfig )
#define CFP2_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, Cfp2Config )
#define CMIS_CELL( A, P, C, E, O ) CELL_FIELDS( A, E, CmisConfig )
VYR_ENTITY_CLASS( SfpCellConfig, Vyr::Entity, SFP_CELL )
VYR_ENTITY_CLASS( QsfpCellConfig, Vyr::Entity, QSFP_CELL )
VYR_ENTITY_CLASS( Rj45CellConfig, Vyr::Entity, RJ45_CELL )
VYR_ENTITY_CLASS( MboCellConfig, Vyr::Entity, MBO_CELL )
VYR_ENTITY_CLASS( Cfp2CellConfig, Vyr::Entity, CFP2_CELL )
VYR_ENTITY_CLASS( CmisCellConfig, Vyr::Entity, CMIS_CELL )

// The transceiver configuration directory: its ready flag says the
// configuration is complete; the external-PHY flag says the system has
// external PHYs. intfToXcvrName: the transceiver each configured interface
// belongs to.
#define ALL_XCVR_CONFIG_FIELDS( A, P, C, E, O )                                   \
   A( bool, ready, false )                                                        \
   A( bool, extPhyPresent, false )                                                \
   A( std::string, sliceModelName, "" )                                           \
   C( std::string, ::Vyr::Ptr< XcvrConfig >, xcvrConfig )                         \
   C( ::Quilo::IntfId, std::string, intfToXcvrName )
VYR_ENTITY_CLASS( AllConfigDir, Vyr::Entity, ALL_XCVR_CONFIG_FIELDS )

// A lane of a status entity.
#define LANE_STATUS_FIELDS( A, P, C, E, O )                                       \
   A( bool, txFault, false )                                                      \
   A( bool, rxLos, false )                                                        \
   A( LaneFlags, flagData, {} )
VYR_ENTITY_CLASS( XcvrLaneStatus, Vyr::Entity, LANE_STATUS_FIELDS )

VYR_ENUM( XcvrSwappability, std::uint8_t, fixed = 0, pluggable = 1 )

// Common transceiver status of a slot.
#define XCVR_STATUS_FIELDS( A, P, C, E, O )                                       \
   A( XcvrType, xcvrType, XcvrType::unknown )                                     \
   A( XcvrPresence, presence, XcvrPresence::xcvrNotPresent )                      \
   A( XcvrSwappability, swappability, XcvrSwappability::pluggable )               \
   A( bool, warm, false )                                                         \
   A( bool, ready, false )                                                        \
   A( bool, adapterPresent, false )                                               \
   A( std::uint32_t, generationId, 0 )                                            \
   A( std::uint32_t, fruGenerationId, 0 )                                         \
   A( VendorInfo, vendorInfo, {} )                                                \
   A( std::string, mediaType, "" )                                                \
   A( std::string, xum, "" )                                                      \
   A( XcvrState, xcvrState, {} )                                                  \
   A( std::uint32_t, xcvrStateChanges, 0 )                                        \
   A( double, temperature, 0.0 )                                                  \
   A( TuningParamCapabilities, xcvrTuningParamCapabilities, {} )                  \
   A( bool, qsa28, false )                                                        \
   C( std::uint8_t, bool, idEepromChecksumValid )                                 \
   P( ModelToAttenuation const, attnTable )                                       \
   P( Xgc const, xgc )                                                            \
   P( XcvrConfig const, xcvrConfig )                                              \
   E( XcvrLaneStatus, laneStatus )                                                \
   C( LaneId, LaneEventStats, laneStats )                                         \
   A( XcvrType, typeInUse, XcvrType::unknown, Vyr::hidden )                       \
   P( XcvrNewStatus, statusInUse, Vyr::hidden )
// typeInUse: the form factor actually in use in the cage, the status's own
// type unless an adapter carries another. statusInUse: the status of that
// form factor when an adapter controller set one; empty means this status.
class XcvrNewStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrNewStatus( std::string const & n, XcvrType t = XcvrType::unknown )
         : Vyr::Entity( n ) {
      xcvrType_ = t;
      typeInUse_ = t;
   }
   VYR_FIELDS( XCVR_STATUS_FIELDS )
   // Lane count the status type gives a new entity.
   virtual std::uint32_t maxChannels() const { return 1; }
   // The temperature (degrees C) above which the module overheats, when the
   // environment configures no limit for its sensor.
   virtual double overheatLimit() const { return 85.0; }
   // The module carries the Torlex brand (isTorlexVendor of its vendor name).
   static bool isTorlexModule( std::string const & vendorName );
};

// SFF-8472 identification contents (page A0h) and the decoder's checksum
// verdict per page (0: A0h, both CC_BASE over bytes 0-62 and CC_EXT over
// 64-94 hold). Bytes a short capture lacks read 0x00. Decoders: Sff8472.cpp.
#define SFF8472_ID_FIELDS( A, P, C, E, O ) C( std::uint8_t, bool, pageChecksumValid )
class XcvrSff8472IdEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrSff8472IdEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( SFF8472_ID_FIELDS )
   bool checksumsValid( std::uint8_t page ) const { return pageChecksumValid( page ).value_or( false ); }

   // Takes page A0h as read and recomputes the page-0 verdict.
   void contentsIs( Pelin::Bytes const & a0 );
   void clear();
   bool hasContents() const { return has_; }
   // The A0h bytes as they were taken (empty without contents).
   Pelin::Bytes const & bytes() const { return bytes_; }
   std::uint8_t byte( unsigned offset ) const { return offset < 256 ? a0_[ offset ] : 0; }
   std::string text( unsigned offset, unsigned len ) const;

   std::uint8_t identifier() const { return byte( 0 ); }
   std::uint8_t storedCcBase() const { return byte( 63 ); }
   std::uint8_t calculatedCcBase() const;
   std::uint8_t storedCcExt() const { return byte( 95 ); }
   std::uint8_t calculatedCcExt() const;
   // Byte 92, diagnostic monitoring type: bit 6 DDM implemented, bit 5
   // internally calibrated, bit 4 externally calibrated.
   std::uint8_t diagnosticMonitoringType() const { return byte( 92 ); }
   bool domSupported() const { return byte( 92 ) & 0x40; }
   bool domInternallyCalibrated() const { return domSupported() && ( byte( 92 ) & 0x20 ); }
   bool domExternallyCalibrated() const {
      return domSupported() && !( byte( 92 ) & 0x20 ) && ( byte( 92 ) & 0x10 );
   }
   // Byte 93, enhanced options: bit 6 soft TX_DISABLE, bit 5 soft TX_FAULT,
   // bit 4 soft RX_LOS, bit 3 soft RATE_SELECT, bit 1 soft rate select
   // (SFF-8431 RS1).
   std::uint8_t enhancedOptions() const { return byte( 93 ); }
   // Vendor name, part number, revision, serial number and date code, as
   // decoded when the contents were taken (empty without contents).
   VendorInfo const & vendorInfo() const { return vendorInfo_; }
   // The power level byte 64 declares (SFF-8431 levels 1-4), in watts.
   double powerCharacteristic() const;
   // Byte 65 bit 5: rate select implemented.
   bool rateSelectImplemented() const { return byte( 65 ) & 0x20; }

 private:
   std::array< std::uint8_t, 256 > a0_{};
   Pelin::Bytes bytes_;
   bool has_ = false;
   // The text of len bytes at offset, into s.
   void textInto( std::string & s, unsigned offset, unsigned len ) const;
   VendorInfo vendorInfo_;
};

// How each of the three low-speed signals reaches the agent: 1 the slot's
// pin, 2 the module's soft bit in A2h byte 110, 3 neither (0 not resolved).
VYR_ENUM( SfpSignalMode, std::uint8_t, sfpSignalModeUnresolved = 0, sfpSignalModeHw = 1,
          sfpSignalModeSw = 2, sfpSignalModeUnsupported = 3 )
// Per signal, TX_DISABLE, TX_FAULT, RX_LOS: not 0 when available.
struct SfpSignalCapabilities {
#define SFP_SIGNAL_CAPABILITIES_FIELDS( A )                                       \
   A( std::uint8_t, txDisable, 0 )                                                \
   A( std::uint8_t, txFault, 0 )                                                  \
   A( std::uint8_t, rxLos, 0 )
   VYR_STRUCT_FIELDS( SfpSignalCapabilities, SFP_SIGNAL_CAPABILITIES_FIELDS )
};
struct SfpResolvedSignalModes {
#define SFP_RESOLVED_SIGNAL_MODES_FIELDS( A )                                     \
   A( SfpSignalMode, txDisable, SfpSignalMode::sfpSignalModeUnresolved )          \
   A( SfpSignalMode, txFault, SfpSignalMode::sfpSignalModeUnresolved )            \
   A( SfpSignalMode, rxLos, SfpSignalMode::sfpSignalModeUnresolved )
   VYR_STRUCT_FIELDS( SfpResolvedSignalModes, SFP_RESOLVED_SIGNAL_MODES_FIELDS )
};

// How the PHY of a copper BASE-T SFP is reached: 0 it has none that can be
// programmed; 1 a 1000BASE-T PHY at device 0x56 with one-byte register
// addresses; 2 a 10GBASE-T PHY at 0x56 with three-byte addresses (MMD, then
// the 16-bit register); 3 through the PHY operations (read, program, reset).
VYR_ENUM( XcvrBaseTProgrammingModel, std::uint8_t, none = 0, programmingModel1 = 1, programmingModel2 = 2,
          programmingModel3 = 3 )
// The speed and negotiation a copper PHY is programmed for.
VYR_ENUM( XcvrBaseTProgramState, std::uint8_t, notProgrammed = 0, auto100M = 1, forced100M = 2, auto1G = 3,
          auto10G = 4 )

// A module's event counts as its controller publishes them.
struct XcvrEventStats {
#define XCVR_EVENT_STATS_FIELDS( A )                                              \
   A( XcvrPresence, presence, XcvrPresence::xcvrPresenceUnknown )                 \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( std::uint32_t, resetCount, 0 )                                              \
   A( double, lastReset, 0.0 )                                                    \
   A( std::uint32_t, interruptCount, 0 )                                          \
   A( double, lastInterrupt, 0.0 )                                                \
   A( std::uint32_t, badEepromChecksumEvents, 0 )                                 \
   A( double, lastBadEepromChecksumEvent, 0.0 )                                   \
   A( std::uint32_t, smbusFailCount, 0 )                                          \
   A( double, lastSmbusFail, 0.0 )
   VYR_STRUCT_FIELDS( XcvrEventStats, XCVR_EVENT_STATS_FIELDS )
};

// The condition statistics of a module's module-wide DOM flags
// (temperature and supply voltage).
struct XcvrModuleConditionStats {
#define XCVR_MODULE_CONDITION_STATS_FIELDS( A )                                   \
   A( Zumb::ConditionStat, tempHiAlarm, {} )                                      \
   A( Zumb::ConditionStat, tempLoAlarm, {} )                                      \
   A( Zumb::ConditionStat, voltageHiAlarm, {} )                                   \
   A( Zumb::ConditionStat, voltageLoAlarm, {} )                                   \
   A( Zumb::ConditionStat, tempHiWarn, {} )                                       \
   A( Zumb::ConditionStat, tempLoWarn, {} )                                       \
   A( Zumb::ConditionStat, voltageHiWarn, {} )                                    \
   A( Zumb::ConditionStat, voltageLoWarn, {} )
   VYR_STRUCT_FIELDS( XcvrModuleConditionStats, XCVR_MODULE_CONDITION_STATS_FIELDS )
};
// What a module's A0h says of rate select (SFF-8472 byte 13 rate identifier,
// byte 65 bit 5 rate select declared, byte 93 bit 3 soft rate select): laid
// out as the bytes of one record, declared (byte 8), soft (byte 9) and a
// non-zero rate identifier (byte 12).
struct SfpRateSelectSupport {
#define SFP_RATE_SELECT_SUPPORT_FIELDS( A )                                       \
   A( bool, rateSelectDeclared, false )                                           \
   A( bool, softRateSelect, false )                                               \
   A( bool, rateIdentifier, false )
   VYR_STRUCT_FIELDS( SfpRateSelectSupport, SFP_RATE_SELECT_SUPPORT_FIELDS )
};
// A tunable module's grid: its laser's grid spacing (A2h page 02h bytes
// 140-141, 0.1 GHz units) and its tuning range (last minus first frequency,
// 0.1 GHz units). Both 0: no grid, not tunable in practice.
struct GridSpacingCapabilities {
#define GRID_SPACING_CAPABILITIES_FIELDS( A )                                     \
   A( std::uint32_t, gridSpacing, 0 )                                             \
   A( std::uint32_t, tuningRange, 0 )
   VYR_STRUCT_FIELDS( GridSpacingCapabilities, GRID_SPACING_CAPABILITIES_FIELDS )
};
// A tunable module's capabilities (A2h page 02h bytes 132-141): first and last
// frequency in 0.1 GHz units (THz part * 10000 + 0.1 GHz part) and the grid.
struct SfpTuningCapabilities {
   std::uint32_t firstFrequency = 0, lastFrequency = 0;
   GridSpacingCapabilities grid;
   bool operator==( SfpTuningCapabilities const & ) const = default;
};
std::uint32_t getMinGridSpacing( GridSpacingCapabilities const & g );
// The tuning in force against the configured one: configured (a tuning
// configuration names a channel), the configured channel and whether the
// module runs it.
struct SfpResolvedTuningStatus {
#define SFP_RESOLVED_TUNING_STATUS_FIELDS( A )                                        \
   A( bool, configured, false )                                                   \
   A( std::uint32_t, configuredChannel, 0 )                                       \
   A( bool, inSync, false )
   VYR_STRUCT_FIELDS( SfpResolvedTuningStatus, SFP_RESOLVED_TUNING_STATUS_FIELDS )
};

// The published status of an SFP slot. Page A0h is kept as read
// (idEepromContentsIs page 0) and decoded into its checksum verdict here; the
// vendor information and media type are published by the platform's
// detectors (SfpVendorInfoSm, SfpMediaTypeSm) that watch the contents. The
// diagnostics are kept as raw A2h registers (key 0xA200 + byte offset) and
// decoded into values: temperature (degrees C), voltage (V), txBias (mA),
// txPower and rxPower (mW), with internal or external calibration as A0h
// byte 92 says.
#define SFP_STATUS_FIELDS( A, P, C, E, O )                                        \
   A( SfpSlotCapabilities, sfpSlotCapabilities, {} )                              \
   A( bool, wnc25GLoopback, false )                                               \
   O( XcvrSff8472IdEepromContents, sff8472IdEepromContentsPtr )                   \
   A( std::string, detectedMediaType, "" )                                        \
   A( SfpResolvedSignalModes, resolvedSignalModes, {} )                           \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( std::uint8_t, sfpPhyProgramState, 0 )                                       \
   A( bool, eventStatsValid, false )                                              \
   A( std::uint16_t, xcvrMgrCapabilities, 0 )                                     \
   A( bool, preventSfpHighPowerEnable, false )                                    \
   A( double, maxPowerSupportedW, 0.0 )                                           \
   C( std::uint16_t, std::uint8_t, registerData, Vyr::packed )                    \
   A( double, voltage, 0.0 )                                                      \
   A( double, txBias, 0.0 )                                                       \
   A( double, txPower, 0.0 )                                                      \
   A( double, rxPower, 0.0 )                                                      \
   A( double, lastDomUpdateTime, 0.0 )                                            \
   A( double, lastDomThresholdsUpdateTime, 0.0 )                                  \
   A( bool, domThresholdOverridden, false )                                       \
   A( XcvrEventStats, xcvrStats, {} )                                             \
   A( XcvrModuleConditionStats, moduleConditionStats, {} )                        \
   A( std::string, overrideMediaType, "" )                                        \
   A( std::uint32_t, wantedChannel, 0 )                                           \
   A( std::uint32_t, channel, 0 )                                                 \
   A( std::uint32_t, grid, 0 )                                                    \
   A( std::uint32_t, frequency, 0 )                                               \
   A( SfpResolvedTuningStatus, resolvedTuningStatus, {} )                            \
   A( double, idEepromDumpTimestamp, 0.0 )                                        \
   A( double, lastValidTime, 0.0 )                                                \
   A( bool, swizzled, false )                                                     \
   A( bool, inAdapter, false )                                                    \
   A( bool, xcvrOverheating, false )
// overrideMediaType: the operator's media type in force ("" none); mediaType
// is it when set, else detectedMediaType. wantedChannel: the channel the
// configured tuning asks for (0 none). channel, grid (0.1 GHz) and frequency
// (0.1 GHz): the tuning the module reports. swizzled, inAdapter: the SFP
// module sits in a QSFP cage behind an adapter. xcvrOverheating: the module
// runs too hot (set and cleared by its temperature sensor).
#define SFP_STATUS_EVENTS( N ) N( idEepromContents )
class SfpNewStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit SfpNewStatus( std::string const & n ) : XcvrNewStatus( n, XcvrType::sfpPlus ) {}
   VYR_FIELDS( SFP_STATUS_FIELDS, SFP_STATUS_EVENTS )
   bool isWnc25GLoopback() const { return wnc25GLoopback(); }
   XcvrSff8472IdEepromContents const * sff8472IdEepromContents() const {
      return sff8472IdEepromContentsPtr().ptr();
   }

   // page 0: A0h, decoded; page 1: A2h, kept as read. Empty bytes drop the
   // page. Watchers are told "idEepromContents".
   void idEepromContentsIs( std::uint8_t page, Pelin::Bytes const & bytes );
   // Sets one byte of the A2h copy, which is first extended with zeros to
   // hold it; watchers are told "idEepromContents".
   void idEepromA2ByteIs( std::uint8_t offset, std::uint8_t value );
   Pelin::Bytes const & idEepromContents( std::uint8_t page ) const;
   void clearIdEepromContents();
   // Publishes A2h bytes first.. as registers and decodes the monitors when
   // they are among them.
   void registerDataIs( std::uint8_t first, Pelin::Bytes const & bytes );

   // Pure queries of the module this status describes.
   // An optical module: neither a copper cable (passive or active, SFF-8472
   // byte 8 bits 2-3, or a copper pigtail connector) nor a BASE-T module.
   bool isOpticalModule() const;
   bool isBaseT10G() const;   // 10GBASE-T
   bool isBaseT1000() const;  // 1000BASE-T
   // How the module's copper PHY is reached: model 1 for a 1000BASE-T
   // module, model 2 for a 10GBASE-T one, none for any other module.
   XcvrBaseTProgrammingModel sfpPhyProgrammingModel() const;
   // Modules known to use one of the slot's low-speed pins for something
   // else, so that pin cannot serve its signal with them: a 10G module whose
   // TX_DISABLE pin is taken (isSfp10gMrat), a 1G module whose RX_LOS pin is
   // taken (isSfp1gRax). Both look the module up by the vendor name and part
   // number of its A0h, blanks around them removed; no A0h: false.
   bool isSfp10gMrat() const;
   bool isSfp1gRax() const;
   double powerCharacteristic() const;
   double maxPowerSupportedCharacteristic() const { return maxPowerSupportedW(); }
   // The rate-select pin levels for the module: full rate where it
   // implements rate select.
   bool assertRateSelect0() const;
   bool assertRateSelect1() const;
   // Whether the module can be run as the named media type.
   static bool isSupportedMediaType( std::string const & mediaType );
   // mediaType from the override in force, else the detected one.
   void applyMediaType();
   // Rate select: what A0h declares; the dual-rate families (10G/25G: a
   // 25G Ethernet compliance with a rate identifier; 25G/50G: the rate
   // identifier 0x20, PAM4 and NRZ); the lane rate the soft rate-select bits
   // of bytes 110 and 118 select (both set: the higher rate of the family,
   // both clear: the lower; mixed or no family: 0).
   SfpRateSelectSupport rateSelectSupport() const;
   bool is25GDualRateModule() const;
   bool is50GDualRateModule() const;
   SerdesSpeed rateSelectSpeedHelper( Pelin::Bytes const & byte110,
                                      Pelin::Bytes const & byte118 ) const;
   // A tunable transmitter (A0h byte 65 bit 6).
   bool isTunable() const;
   // From the register data of A2h page 02h (0xA284-0xA291).
   SfpTuningCapabilities tuningCapabilities() const;
   std::uint32_t currentChannel() const;
   bool isFreqTuningPending() const;
   void updateLastValidTime( double t ) { lastValidTimeIs( t ); }

 private:
   void decodeMonitors( std::uint8_t first, Pelin::Bytes const & bytes );
   Pelin::Bytes a0_, a2_;
};

// What the status decodes of one enhanced-DOM parameter (1-24): configured
// (valid), its value and thresholds in its unit, its lane and whether it is a
// lane's, and its type (an EnhancedDomParamType number).
struct Sff8436EnhancedDomInfo {
#define SFF8436_ENHANCED_DOM_INFO_FIELDS( A )                                     \
   A( bool, valid, false )                                                        \
   A( double, value, 0.0 )                                                        \
   A( double, highAlarm, 0.0 )                                                    \
   A( double, lowAlarm, 0.0 )                                                     \
   A( double, highWarn, 0.0 )                                                     \
   A( double, lowWarn, 0.0 )                                                      \
   A( std::uint8_t, lane, 0 )                                                     \
   A( bool, laneSpecific, false )                                                 \
   A( std::uint8_t, paramType, 0 )
   VYR_STRUCT_FIELDS( Sff8436EnhancedDomInfo, SFF8436_ENHANCED_DOM_INFO_FIELDS )
};

// Performance monitoring of a QSFP module over periods: per parameter name a
// value and its four thresholds (high alarm, high warning, low alarm, low
// warning), a 16-bit field and a text the controller copies unchanged.
struct Sff8436PMParameter {
   double value = 0, highAlarm = 0, highWarn = 0, lowAlarm = 0, lowWarn = 0;
   std::uint16_t flags = 0;
   std::string text;
   bool operator==( Sff8436PMParameter const & ) const = default;
};
struct Sff8436PerformanceMonitorPeriod {
   bool valid = false;
   std::map< std::string, Sff8436PMParameter > parameters;
   double updateTime = 0, startTime = 0;
   void parameterIs( std::string const & name, Sff8436PMParameter const & p ) { parameters[ name ] = p; }
   Sff8436PMParameter const * parameter( std::string const & name ) const {
      auto it = parameters.find( name );
      return it == parameters.end() ? nullptr : &it->second;
   }
   bool operator==( Sff8436PerformanceMonitorPeriod const & ) const = default;
};
// completed: the last closed period; running: the one being folded into.
struct Sff8436PerformanceMonitoring {
   Sff8436PerformanceMonitorPeriod completed, running;
   bool operator==( Sff8436PerformanceMonitoring const & ) const = default;
};


// What a module advertises: its host lanes (maxChannels), as the status
// type gives a new entity its lane count, and what a CMIS module's EEPROM
// reader adds (media lanes, a tunable laser, programmable output power,
// muxponder mode).
struct Capabilities {
#define CAPABILITIES_FIELDS( A )                                                  \
   A( std::uint32_t, maxChannels, 0 )                                             \
   A( bool, frequencyTunable, false )                                             \
   A( std::uint32_t, lineSideChannels, 0 )                                        \
   A( bool, programmableOutputPower, false )                                      \
   A( bool, muxponderModeCapable, false )
   VYR_STRUCT_FIELDS( Capabilities, CAPABILITIES_FIELDS )
};

// The published status of a QSFP slot. The identification memory is kept
// page by page as read (idEepromContentsIs); the status decodes it itself into
// the power class and the per-page checksum verdicts (Sff8436.cpp), and the
// platform's detectors that watch it publish the vendor information, the
// media type (mediaTypeCode, detectedMediaType, mediaType) and the DOM
// capabilities (Sff8436Detectors.h). Monitor values: temperature (degrees C), voltage
// (V), per lane receive and transmit power (mW) and transmit bias (mA), from
// the raw monitor bytes 22-57 handed to domRegisterDataIs.
// The per-lane tuning collections hold one entry a lane of four: each is
// one array, not a tree node per lane.
inline constexpr Vyr::FieldOpts qsfpPackedLanes = Vyr::packedFor( 4 );
#define QSFP_STATUS_FIELDS( A, P, C, E, O )                                       \
   A( Capabilities, capabilities, ( Capabilities{ 4 } ) )                         \
   A( std::string, qsfpSlotCapabilities, "" )                                     \
   A( bool, defaultTuningValuesRead, false )                                      \
   C( LaneId, std::uint8_t, defaultTxInputEqualization, qsfpPackedLanes )         \
   C( LaneId, std::uint8_t, defaultRxOutputPreEmphasis, qsfpPackedLanes )         \
   C( LaneId, std::uint8_t, defaultRxOutputAmplitude, qsfpPackedLanes )           \
   A( bool, initComplete, false )                                                 \
   A( std::uint8_t, idEeprom8636Revision, 0 )                                     \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( std::uint32_t, badEepromChecksumEvents, 0 )                                 \
   A( double, lastBadEepromChecksumEvent, 0.0 )                                   \
   A( std::uint8_t, powerClass, 0 )                                               \
   A( double, maxPowerW, 0.0 )                                                    \
   A( double, voltage, 0.0 )                                                      \
   C( LaneId, double, rxPower )                                                   \
   C( LaneId, double, txPower )                                                   \
   C( LaneId, double, txBias )                                                    \
   A( double, lastDomUpdateTime, 0.0 )                                            \
   A( bool, domNonzeroTxPower, false )                                            \
   A( std::uint8_t, mediaTypeCode, 0 )                                            \
   A( DomCapabilities, domCapabilities, {} )                                      \
   A( XcvrDomThreshold, domThreshold, {} )                                        \
   A( bool, domThresholdOverridden, false )                                       \
   A( XcvrDomThreshold, altDomThreshold, {} )                                     \
   A( double, lastDomThresholdsUpdateTime, 0.0 )                                  \
   A( bool, enhancedDomValuesAvailable, false )                                   \
   A( double, lastEnhancedDomThresholdsUpdateTime, 0.0 )                          \
   A( double, lastEnhancedDomUpdateTime, 0.0 )                                    \
   A( double, lastEnhancedDomPMPeriodUpdateTime, 0.0 )                            \
   A( bool, performanceMonitoringEnabled, false )                                 \
   C( std::uint8_t, Sff8436EnhancedDomInfo, enhancedDomInfo )                     \
   C( std::uint32_t, std::uint8_t, enhancedDomMapping )                           \
   C( LaneId, TuningValue, txInputEqualizationException, qsfpPackedLanes )        \
   C( LaneId, TuningValue, rxOutputPreEmphasisException, qsfpPackedLanes )        \
   C( LaneId, TuningValue, rxOutputAmplitudeException, qsfpPackedLanes )          \
   C( LaneId, std::uint8_t, curTxInputEqualization, qsfpPackedLanes )             \
   C( LaneId, std::uint8_t, curRxOutputPreEmphasis, qsfpPackedLanes )             \
   C( LaneId, std::uint8_t, curRxOutputAmplitude, qsfpPackedLanes )               \
   A( std::uint8_t, cableConfigurationData, 0 )                                   \
   A( bool, goodSignalResetCompleted, false )                                     \
   A( bool, tindleConnectorMode, false )                                          \
   O( SfpConfig, sfpConfig )                                                      \
   O( SfpNewStatus, sfpStatus )                                                   \
   A( XcvrEventStats, xcvrStats, {} )                                             \
   A( bool, eventStatsValid, false )                                              \
   A( bool, resetCountValid, false )                                              \
   A( bool, interruptCountValid, false )                                          \
   A( bool, smbusFailCountValid, false )                                          \
   A( std::uint16_t, xcvrMgrCapabilities, 0 )                                     \
   A( bool, xcvrOverheating, false )                                              \
   A( std::string, overrideMediaType, "" )                                        \
   A( std::string, detectedMediaType, "" )                                        \
   A( bool, swizzled, false )                                                     \
   A( bool, inAdapter, false )                                                    \
   A( double, idEepromDumpTimestamp, 0.0 )                                        \
   A( double, lastValidTime, 0.0 )                                                \
   O( XcvrStatsEnt, xcvrStatsEnt )                                                \
   C( LaneId, ::Vyr::Ptr< LaneEventStatsEnt >, laneStatsEnt )
// altDomThreshold: the alternative thresholds of a line-system module (page
// 02h; transmit bias in mA, powers in dBm, the rest unset).
// Tuning: the module defaults (default*, read once per insertion), the values
// a tuning exception gives (*Exception) and the values read back from the
// module (cur*), per lane. cableConfigurationData: byte 113 (far-end and
// near-end implementation). goodSignalResetCompleted: the module had the
// extra reset some modules get once their signal is good. swizzled: an SFP
// module behind a QSFP-to-SFP adapter is run in the slot, with the nested SFP
// configuration and status sfpConfig and sfpStatus. inAdapter: this status
// is the nested one of a QSFP module in a CMIS cage (the swizzler operation
// sets it when it makes the status).
// idEepromDumpTimestamp: when the last ID EEPROM dump ended (0: none since
// the module came); lastValidTime: when the published memory was last read
// whole. resetCountValid, interruptCountValid, smbusFailCountValid: the
// counters of xcvrStats are kept by the slot's controller.
// xcvrOverheating: the module runs too hot (set and cleared by its
// temperature sensor); the controller holds it in low power meanwhile.
// capabilities: maxChannels is the lane count of a QSFP module, four; the
// status of a CMIS cage that holds the module takes it over whole.
#define QSFP_STATUS_EVENTS( N ) N( idEepromContents )
class Sff8436IdEepromContents;
class QsfpNewStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit QsfpNewStatus( std::string const & n );
   ~QsfpNewStatus() override;
   VYR_FIELDS( QSFP_STATUS_FIELDS, QSFP_STATUS_EVENTS )
   std::uint32_t maxChannels() const override { return capabilities().maxChannels; }

   // page: an Sff8436PageId. Empty bytes drop the page. Publishes what the
   // page decodes to (upper page 00h: power class, its checksum verdict in
   // idEepromChecksumValid); watchers are told "idEepromContents" with the
   // page number as key (no key from clearIdEepromContents and
   // actualIdEepromContentsIs, which replace the contents whole).
   //
   // While an adapter runs an SFP module in the slot (sfpAdapterHeld), entry
   // 1 is the SFP's SFF-8472 A0h memory, not a QSFP page: it is kept as
   // given and left undecoded (the QSFP contents, what they decode to and
   // the detectors stay as they were), read with sfpIdEepromContents; its
   // watchers are told "idEepromContents" with the key "sfp", only when the
   // bytes differ. A write of entry 1 at any other time, and
   // clearIdEepromContents, drop it.
   void idEepromContentsIs( std::uint8_t page, Pelin::Bytes const & bytes );
   void clearIdEepromContents();
   Pelin::Bytes const & sfpIdEepromContents() const { return sfpIdEeprom_; }
   // Held by each adapter that copies an SFP into this status, from before
   // its first copy until it goes.
   void sfpAdapterHold() { ++sfpAdapters_; }
   void sfpAdapterRelease() {
      if ( sfpAdapters_ ) --sfpAdapters_;
   }
   bool sfpAdapterHeld() const { return sfpAdapters_ != 0; }
   Sff8436IdEepromContents const & sff8436IdEepromContents() const { return *idEeprom_; }
   // The contents as the controller last completed them (with the power
   // class 8 byte of the first read).
   void actualIdEepromContentsIs( Sff8436IdEepromContents const & c );
   // The same for contents that differ from those held only by the power
   // class 8 byte: set where they stand.
   void idEepromPowerClass8Is( std::uint8_t value );
   void domRegisterDataIs( Pelin::Bytes const & bytes, double now );
   // Whether the module needs no periodic status polling: a passive copper
   // cable that has no monitor at all (sff8436DomCapabilities of its upper
   // page 00h). Such a cable has no transmitter, receiver or laser whose
   // flags or values a poll could bring; every other module is polled.
   bool noMonitoring() const;
   std::string const & mediaTypeString() const { return mediaType(); }
   // A media type a QSFP module can declare, by its name.
   static bool isSupportedMediaType( std::string const & name );
   // Publishes the media type again: the override when one is set, else the
   // one the module declares.
   void applyMediaType();

   // The module offers the enhanced-DOM pages 20h and 21h (upper page 00h
   // byte 195 bit 0).
   bool isEnhancedDomSupported() const;

   // Page 03h bytes 128-199 as read (detected) and as in force (register
   // data, after fallbacks and overrides); the latter is decoded into
   // domThreshold.
   void detectedDomThresholdDataIs( Pelin::Bytes const & bytes );
   Pelin::Bytes const & detectedDomThresholdData() const { return detectedDomThreshold_; }
   void domThresholdRegisterDataIs( Pelin::Bytes const & bytes );
   Pelin::Bytes const & domThresholdRegisterData() const { return domThresholdRegister_; }

   // Enhanced DOM: threshold sets 1-16 (8 bytes each, page 21h), parameter
   // configurations 1-24 (2 bytes each, page 20h bytes 200-247) and the value
   // block (page 20h bytes 152-199). Each change re-decodes enhancedDomInfo.
   void enhancedDomThresholdRegisterDataIs( unsigned set, Pelin::Bytes const & bytes );
   void enhancedDomParamConfigRegisterDataIs( unsigned param, Pelin::Bytes const & bytes );
   void enhancedDomRegisterDataIs( Pelin::Bytes const & bytes );
   void clearEnhancedDom();

   Sff8436PerformanceMonitoring const & performanceMonitoring() const { return pm_; }
   void performanceMonitoringIs( Sff8436PerformanceMonitoring const & pm ) { pm_ = pm; }

 private:
   void publishIdentification();
   void clearMonitors();
   void decodeEnhancedDom();
   std::unique_ptr< Sff8436IdEepromContents > idEeprom_;
   Pelin::Bytes sfpIdEeprom_;
   unsigned sfpAdapters_ = 0;
   Pelin::Bytes detectedDomThreshold_, domThresholdRegister_;
   std::array< std::array< std::uint8_t, 8 >, 16 > enhancedThresholds_{};
   std::array< std::array< std::uint8_t, 2 >, 24 > enhancedParamConfig_{};
   std::array< std::uint8_t, 48 > enhancedValues_{};
   Sff8436PerformanceMonitoring pm_;
};

// detectedMediaType: the media type the port runs with (an RJ45 port has no
// module to read: it is the configured one).
#define RJ45_STATUS_FIELDS( A, P, C, E, O ) A( std::string, detectedMediaType, "" )
class Rj45NewStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit Rj45NewStatus( std::string const & n ) : XcvrNewStatus( n, XcvrType::rj45 ) {}
   VYR_FIELDS( RJ45_STATUS_FIELDS )
};



// Media types of a CMIS module that change how the slot is brought up.
inline constexpr std::uint8_t mediaTypePols = 14;    // pluggable line-system module
inline constexpr std::uint8_t mediaTypeKorvid = 16;  // Korvid module family

// The status of a mid-board module under one of its names. pageContents:
// the module's page model (Xcvr/Mbo.h), shared by every name of the
// module; the family's own page model is made by its pageContents<Family>Is
// (family name, transmitter and receiver device id) and removed by its
// pageContents<Family>Del. capabilities: maxChannels is the name's lane
// count (12 unless the platform says otherwise). xcvrMgrCapabilities: the
// controller keeps the event statistics (bit 0) and the reset count (bit 1).
// xcvrEnabled: the module is in service (a controller parked in disabled
// returns to operating when it is set).
#define MBO_STATUS_FIELDS( A, P, C, E, O )                                        \
   O( MboEepromContents, pageContents )                                           \
   A( bool, idEepromValid, false )                                                \
   A( bool, xcvrEnabled, true )                                                   \
   A( std::string, detectedMediaType, "" )                                        \
   A( Capabilities, capabilities, ( Capabilities{ 12 } ) )                        \
   A( std::uint16_t, xcvrMgrCapabilities, 0 )                                     \
   A( bool, eventStatsValid, false )                                              \
   A( bool, resetCountValid, false )                                              \
   A( bool, interruptCountValid, false )                                          \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( double, lastDomUpdateTime, 0.0 )                                            \
   A( double, lastDomThresholdsUpdateTime, 0.0 )                                  \
   A( XcvrEventStats, xcvrStats, {} )                                             \
   A( bool, xcvrOverheating, false )
class MboNewStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit MboNewStatus( std::string const & n ) : XcvrNewStatus( n, XcvrType::mbo ) {}
   VYR_FIELDS( MBO_STATUS_FIELDS )
   std::uint32_t maxChannels() const override { return capabilities().maxChannels; }
   std::size_t laneStatuss() const { return laneStatusMap().size(); }
#define MBO_FAMILY_PAGE_MODEL( F )                                                \
   Vyr::Ptr< MboEepromContents > pageContents##F##Is( std::string const & familyName, \
                                                      std::uint8_t dev0, std::uint8_t dev1 ) { \
      family##F##_ = Vyr::make< MboEepromContents >( familyName, MboFamily::F, dev0, dev1 ); \
      return family##F##_;                                                        \
   }                                                                              \
   void pageContents##F##Del() { family##F##_ = nullptr; }
   MBO_FAMILY_PAGE_MODEL( AvagoAFBRXXRxyZ )
   MBO_FAMILY_PAGE_MODEL( FBOxD1xSL1Lxx )
   MBO_FAMILY_PAGE_MODEL( Finisar300m )
#undef MBO_FAMILY_PAGE_MODEL

 private:
   Vyr::Ptr< MboEepromContents > familyAvagoAFBRXXRxyZ_, familyFBOxD1xSL1Lxx_, familyFinisar300m_;
};

// The outside performance-monitoring agent's view of a slot. A polling
// request or its acknowledgement: the generation the agent asks for and
// whether it closes an interval (completed: the values must come from one
// frozen snapshot).
struct PerfMonEvent {
#define PERF_MON_EVENT_FIELDS( A )                                                \
   A( std::uint32_t, generationId, 0 )                                            \
   A( bool, completed, false )
   VYR_STRUCT_FIELDS( PerfMonEvent, PERF_MON_EVENT_FIELDS )
};
// Performance-monitoring state of one module. pollingRequestServed: the
// last polling request that needed no freeze and was served; kept with the
// slot so that no request is served twice, whichever machine serves it.
#define XCVR_PERF_MON_STATUS_FIELDS( A, P, C, E, O )                              \
   A( std::uint8_t, performanceMonitoringConfiguration, 0 )                       \
   A( bool, performanceMonitoringEnabled, false )                                 \
   A( PerfMonEvent, pollingRequestServed, {} )
VYR_ENTITY_CLASS( XcvrPerfMonStatus, Vyr::Entity, XCVR_PERF_MON_STATUS_FIELDS )


#define CMIS_STATUS_FIELDS( A, P, C, E, O )                                       \
   A( std::uint8_t, cmisMediaType, 0 )                                            \
   A( bool, overheating, false )                                                  \
   A( Capabilities, capabilities, {} )                                            \
   A( bool, xcvrSlotPowerIgnored, false )                                         \
   C( LaneId, bool, defaultRxAutoSquelch, packedLanes )                           \
   C( LaneId, bool, currentRxAutoSquelch, packedLanes )                           \
   A( std::string, xcvrSlotType, "" )                                             \
   A( std::string, cmisSlotCapabilities, "" )                                     \
   A( bool, unresponsiveToSmbus, false )                                          \
   A( bool, flatMemory, false )                                                   \
   C( LaneId, CmisTuningParamValue, defaultCmisTuningParamValue, packedLanes )    \
   C( LaneId, CmisTuningParamValue, curCmisTuningParamValue, packedLanes )        \
   A( bool, faulty, false )                                                       \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( bool, eventStatsValid, false )                                              \
   A( XcvrEventStats, xcvrStats, {} )                                             \
   A( std::uint16_t, xcvrMgrCapabilities, 0 )                                     \
   A( std::string, overrideMediaType, "" )                                        \
   A( double, powerCharacteristic, -std::numeric_limits< double >::infinity() )   \
   A( bool, inAdapter, false )                                                    \
   A( bool, qsfpSwizzleRemovalPending, false )                                    \
   O( SfpNewStatus, sfpStatus )                                                   \
   O( QsfpNewStatus, qsfpStatus )                                                 \
   O( SfpConfig, sfpConfig )                                                      \
   O( QsfpConfig, qsfpConfig )                                                    \
   O( CmisEnhancedDom, enhancedDom )                                              \
   C( LaneId, CmisFrequencyTuningStatsEnt, cmisFrequencyTuningStats )             \
   C( LaneId, CmisCoherentMediaStatsEnt, cmisCoherentMediaStats )                 \
   C( LaneId, DomInfo, domInfo, packedLanes )                                     \
   A( double, lastDomUpdateTime, 0.0 )                                            \
   A( double, idEepromDumpTimestamp, 0.0 )                                        \
   A( std::uint8_t, opticalDetect, 0 )                                            \
   A( CmisVdmCapabilities, vdmCapabilities, {} )                                 \
   CMIS_STATUS_READ_FIELDS( A, P, C, E, O )
// The CMIS status classes themselves are in Xcvr/CmisStatus.h: they own the
// module's memory and its decoding, whose types come with the CMIS access
// and decoding types (Xcvr/Cmis.h, Xcvr/CmisEeprom.h).
class CmisStatus;
class OsfpStatus;
class QsfpDdStatus;
class QsfpCmisStatus;
class DsfpStatus;
class SfpDdStatus;

// Sanitized command-line values of a CMIS slot, as the sanitizer writes them
// into the slot's CmisCliConfig. Resolution states: 0 not valid (cleared),
// 1 valid (resolved), 2 nothing requested.
VYR_ENUM( ResolvedConfigState, std::uint8_t, resolvedConfigInvalid = 0, resolvedConfigValid = 1,
          resolvedConfigNotRequested = 2 )
// The frequency of a tunable module resolved against its grids: the key of
// the interface's tuning configuration, the CMIS grid-spacing code, the
// signed channel number n (193.1 THz + n x spacing), the frequency in GHz,
// whether fine tuning is used and its signed offset (0.001 GHz steps).
struct CmisFrequencyTuningCliConfig {
#define CMIS_FREQUENCY_TUNING_CLI_FIELDS( A )                                     \
   A( std::string, key, "" )                                                      \
   A( std::uint8_t, gridSpacing, 0 )                                              \
   A( std::int16_t, channel, 0 )                                                  \
   A( double, frequencyGhz, 0.0 )                                                 \
   A( bool, fineTuning, false )                                                   \
   A( std::int16_t, fineTuningOffset, 0 )                                         \
   A( std::uint8_t, state, 0 )
   VYR_STRUCT_FIELDS( CmisFrequencyTuningCliConfig, CMIS_FREQUENCY_TUNING_CLI_FIELDS )
};
// state 1: performance monitoring is to run.
struct PerfMonSanitizedCliConfig {
#define PERF_MON_SANITIZED_CLI_FIELDS( A ) A( std::uint8_t, state, 0 )
   VYR_STRUCT_FIELDS( PerfMonSanitizedCliConfig, PERF_MON_SANITIZED_CLI_FIELDS )
};
// A firmware-management request of the command line: its type (0: no
// request; 1-3 write firmware, 4 aborts an update, above 4 other
// operations), its text (an image file, say), when it was made, and a flag
// of the request's own. The sanitizer reads only the type and the time.
struct CmisFwManagementRequest {
#define CMIS_FW_MANAGEMENT_REQUEST_FIELDS( A )                                    \
   A( std::uint8_t, requestType, 0 )                                              \
   A( std::string, requestText, "" )                                              \
   A( double, timestamp, 0.0 )                                                    \
   A( std::uint8_t, flag, 0 )
   VYR_STRUCT_FIELDS( CmisFwManagementRequest, CMIS_FW_MANAGEMENT_REQUEST_FIELDS )
};
// Receiver auto-squelch: a setting is configured (valid), auto-squelch on,
// the module's own default, apply even where the module does not advertise
// the control.
struct SquelchConfig {
#define SQUELCH_CONFIG_FIELDS( A )                                                \
   A( bool, valid, false )                                                        \
   A( bool, autoSquelchEnabled, false )                                           \
   A( bool, moduleDefault, false )                                                \
   A( bool, overrideApplied, false )
   VYR_STRUCT_FIELDS( SquelchConfig, SQUELCH_CONFIG_FIELDS )
};
// The operator's application for a lane (key 0: the whole module): its
// application code and the number of lanes it spans (0: as the module
// advertises the application).
struct CmisApplicationOverride {
#define CMIS_APPLICATION_OVERRIDE_FIELDS( A )                                     \
   A( std::uint8_t, appCode, 0 )                                                  \
   A( std::uint8_t, laneCount, 0 )
   VYR_STRUCT_FIELDS( CmisApplicationOverride, CMIS_APPLICATION_OVERRIDE_FIELDS )
};
// The FEC-degrade monitoring of a coherent module as configured: the
// excessive and the detected degrade, each switched on or off with its raise
// and clear thresholds (pre-FEC bit-error ratios).
struct FecDegradeCliConfig {
#define FEC_DEGRADE_CLI_CONFIG_FIELDS( A )                                        \
   A( bool, excessiveEnabled, false )                                             \
   A( double, excessiveRaise, 0.0 )                                               \
   A( double, excessiveClear, 0.0 )                                               \
   A( bool, detectedEnabled, false )                                              \
   A( double, detectedRaise, 0.0 )                                                \
   A( double, detectedClear, 0.0 )
   VYR_STRUCT_FIELDS( FecDegradeCliConfig, FEC_DEGRADE_CLI_CONFIG_FIELDS )
};
// Test patterns: the sides a PRBS generator or checker runs on, in the
// order every loop over them takes.
VYR_ENUM( TestPatternSide, std::uint8_t, hostGenerator = 0, mediaGenerator = 1, hostChecker = 2,
          mediaChecker = 3 )
// Where a generator or checker takes its clock from (the CMIS numbers of the
// clocking capabilities).
VYR_ENUM( TestPatternClockSource, std::uint8_t, internalClock = 0, hostRecoveredClock = 1,
          mediaRecoveredClock = 2 )
class TestPatternCapabilities;
// One side's request: run it (enabled) with a pattern (its CMIS number),
// with FEC (pre-FEC for a generator, post-FEC for a checker), inverted or
// byte-swapped data, on a clock source.
struct TestPatternSideConfig {
#define TEST_PATTERN_SIDE_CONFIG_FIELDS( A )                                      \
   A( bool, enabled, false )                                                      \
   A( bool, fecEnabled, false )                                                   \
   A( bool, inverted, false )                                                     \
   A( bool, swapped, false )                                                      \
   A( TestPatternClockSource, clockSource, TestPatternClockSource::internalClock ) \
   A( std::uint8_t, pattern, 0 )
   VYR_STRUCT_FIELDS( TestPatternSideConfig, TEST_PATTERN_SIDE_CONFIG_FIELDS )
   // A side that does not run is always valid; a running one needs the
   // capabilities of its side (absent: none) to offer its pattern, and a
   // PAM4 form of a PRBS pattern (an odd CMIS number below 12) a PAM4 link.
   bool isValidSideConfig( TestPatternCapabilities const * caps, TestPatternSide side,
                           bool pam4 ) const;
};
// A test-pattern request per side.
#define TEST_PATTERN_CONFIG_FIELDS( A, P, C, E, O )                               \
   C( TestPatternSide, TestPatternSideConfig, sideConfig )
class TestPatternConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit TestPatternConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( TEST_PATTERN_CONFIG_FIELDS )
   // Some side is to run.
   bool isActiveConfig() const;
};
namespace CmisLoopback {
// Mode: Xcvr/CmisStatusTypes.h.
// The sanitized loopback request: per media channel and per host lane.
#define CMIS_LOOPBACK_CONFIG_FIELDS( A, P, C, E, O )                              \
   C( ChannelId, Mode, mediaLoopback )                                            \
   C( LaneId, Mode, hostLoopback )
VYR_ENTITY_CLASS( Config, Vyr::Entity, CMIS_LOOPBACK_CONFIG_FIELDS )
// The command line's loopback request: the same two collections, and per
// side a force flag that lets the side through without the capability
// checks.
#define CMIS_LOOPBACK_CLI_CONFIG_FIELDS( A, P, C, E, O )                          \
   C( ChannelId, Mode, mediaLoopback )                                            \
   C( LaneId, Mode, hostLoopback )                                                \
   A( bool, forceHost, false )                                                    \
   A( bool, forceMedia, false )
VYR_ENTITY_CLASS( CliConfig, Vyr::Entity, CMIS_LOOPBACK_CLI_CONFIG_FIELDS )
} // namespace CmisLoopback
namespace CoherentCmis {
// valid: the leading flag (1 whenever the sanitizer wrote the value); the
// thresholds in the CMIS F16 format.
struct CmisFecDegradeSanitizedConfig {
#define CMIS_FEC_DEGRADE_SANITIZED_FIELDS( A )                                    \
   A( bool, valid, false )                                                        \
   A( std::uint8_t, excessiveEnabled, 0 )                                         \
   A( std::uint16_t, excessiveRaise, 0 )                                          \
   A( std::uint16_t, excessiveClear, 0 )                                          \
   A( std::uint8_t, detectedEnabled, 0 )                                          \
   A( std::uint16_t, detectedRaise, 0 )                                           \
   A( std::uint16_t, detectedClear, 0 )
   VYR_STRUCT_FIELDS( CmisFecDegradeSanitizedConfig, CMIS_FEC_DEGRADE_SANITIZED_FIELDS )
};
} // namespace CoherentCmis
// CMIS 16-bit floating point (F16): mantissa in bits 10-0, exponent in bits
// 15-11, value = mantissa x 10^(exponent - 24). Negative, not finite or too
// large values give the largest code; values too small for it give 0
// (decodeF16, with the CMIS decoding types, reads a code back).
std::uint16_t encodeF16( double v );
// A power in dBm as the module's 16-bit power code (0.01 dBm steps, signed),
// held at the code's limits.
std::int16_t encodeEnhancedDomPower( double dBm );

// The command-line configuration of a slot. overrideTuning: write the
// command-line tuning values also where the module does not advertise the
// control; slotTuningParams: those values per lane; forceQsfpManagementMode:
// a Tindle-capable port is managed as a QSFP slot.
#define XCVR_CONFIG_CLI_FIELDS( A, P, C, E, O )                                   \
   A( bool, overrideTuning, false )                                               \
   C( LaneId, LaneTuningParameter, slotTuningParams )                             \
   A( bool, forceQsfpManagementMode, false )                                      \
   A( std::string, overrideMediaType, "" )                                        \
   A( bool, forceModuleRemoved, false )                                           \
   A( std::uint32_t, forceModuleRemovedChanges, 0 )                               \
   A( std::uint32_t, idEepromDumpRequest, 0 )                                     \
   A( bool, modulePowerIgnore, false )                                            \
   A( bool, preventSfpHighPowerEnable, false )                                    \
   A( double, idEepromDumpRequestTime, 0.0 )                                      \
   C( LaneId, CmisApplicationOverride, applicationOverride )                      \
   P( TestPatternConfig const, testPatternConfig )                                \
   A( SquelchConfig, rxAutoSquelchConfig, {} )                                    \
   A( FecDegradeCliConfig, fecDegradeConfig, {} )                                 \
   P( CmisLoopback::CliConfig const, cmisLoopbackConfig )
// overrideMediaType: the media type to publish instead of the one the
// module declares, by its name ("" for none). forceModuleRemoved: the module
// is taken as removed; forceModuleRemovedChanges counts the operator's
// settings of it (0: the entity was only created). idEepromDumpRequest:
// raised to ask for a dump of the identification pages. modulePowerIgnore:
// the slot's power budget is not applied to the module.
// preventSfpHighPowerEnable: an SFP module is not switched to its high power
// class. Read by a CMIS slot's sanitizer besides: idEepromDumpRequestTime
// (when the operator asked for an ID EEPROM dump, the CMIS form of the
// request), applicationOverride (lane key 0 the whole module, key n host
// lane n-1), testPatternConfig, rxAutoSquelchConfig, fecDegradeConfig and
// cmisLoopbackConfig. A CMIS slot takes overrideMediaType as the name (or
// number) of a CMIS media type.
VYR_ENTITY_CLASS( XcvrConfigCli, Vyr::Entity, XCVR_CONFIG_CLI_FIELDS )
namespace IdpromDump {
// A slot's command-line configuration (none: null) that holds no ID EEPROM
// dump request to serve.
inline bool idpromDumpConfigInvalid( XcvrConfigCli const * cli ) { return !cli || cli->idEepromDumpRequest() == 0; }
} // namespace IdpromDump
// The tuning status that a tuning configuration (none: null) gives the
// module: what the status publishes as resolvedTuningStatus; it also sets the
// status's wantedChannel.
SfpResolvedTuningStatus updateResolvedTuningStatus( SfpTuningConfig const * config, SfpNewStatus & status );
VYR_ENTITY_CLASS( XcvrConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
// A slot's CDB command line: its firmware-management request.
#define XCVR_CMIS_CDB_CLI_FIELDS( A, P, C, E, O )                                 \
   A( CmisFwManagementRequest, fwManagementRequest, {} )
VYR_ENTITY_CLASS( XcvrCmisCdbCli, Vyr::Entity, XCVR_CMIS_CDB_CLI_FIELDS )
VYR_ENTITY_CLASS( XcvrCmisCdbConfigCliDir, Vyr::Dir, VYR_NO_FIELDS )
// ---------------------------------------------------------------- performance monitoring
// Where polled values are kept: the parameter type and its instance (lane).
struct PerfMonStatsKey {
   std::uint8_t paramType = 0;
   std::uint8_t instance = 0;
   auto operator<=>( PerfMonStatsKey const & ) const = default;
   bool operator==( PerfMonStatsKey const & ) const = default;
   // "26/0".
   std::string toString() const {
      return std::to_string( paramType ) + "/" + std::to_string( instance );
   }
};
// The three statistics of one parameter instance as polled.
struct PerfMonStatisticsObservables {
#define PERF_MON_OBSERVABLES_FIELDS( A )                                          \
   A( double, first, 0.0 )                                                        \
   A( double, second, 0.0 )                                                       \
   A( double, third, 0.0 )
   VYR_STRUCT_FIELDS( PerfMonStatisticsObservables, PERF_MON_OBSERVABLES_FIELDS )
};
struct PerfMonParamThresholds {
#define PERF_MON_PARAM_THRESHOLDS_FIELDS( A )                                     \
   A( double, highAlarm, 0.0 )                                                    \
   A( double, lowAlarm, 0.0 )                                                     \
   A( double, highWarn, 0.0 )                                                     \
   A( double, lowWarn, 0.0 )
   VYR_STRUCT_FIELDS( PerfMonParamThresholds, PERF_MON_PARAM_THRESHOLDS_FIELDS )
};
// A parameter the slot delivers: how many data paths, its scope and units,
// the three parameter types that carry its statistics, its thresholds.
struct PerfMonParamConfig {
#define PERF_MON_PARAM_CONFIG_FIELDS( A )                                         \
   A( std::uint8_t, count, 0 )                                                    \
   A( std::uint8_t, scope, 0 )                                                    \
   A( std::string, units, "" )                                                    \
   A( std::uint8_t, idFirst, 0 )                                                  \
   A( std::uint8_t, idSecond, 0 )                                                 \
   A( std::uint8_t, idThird, 0 )                                                  \
   A( PerfMonParamThresholds, thresholds, {} )
   VYR_STRUCT_FIELDS( PerfMonParamConfig, PERF_MON_PARAM_CONFIG_FIELDS )
};
// The parameters the agent collects of one slot, by parameter type.
#define PERF_MON_PARAMETER_DIR_ENTRY_FIELDS( A, P, C, E, O )                      \
   C( std::uint8_t, bool, parameter )
VYR_ENTITY_CLASS( PerfMonParameterDirEntry, Vyr::Entity, PERF_MON_PARAMETER_DIR_ENTRY_FIELDS )
#define PERF_MON_PARAMETER_XCVR_DIR_FIELDS( A, P, C, E, O )                       \
   O( PerfMonParameterDirEntry, parameterDirEntry )
VYR_ENTITY_CLASS( PerfMonParameterXcvrDir, Vyr::Dir, PERF_MON_PARAMETER_XCVR_DIR_FIELDS )
// The agent's parameter directories, by slot name.
#define XCVR_PERF_MON_DIR_FIELDS( A, P, C, E, O ) E( PerfMonParameterXcvrDir, pmCurrentDir )
VYR_ENTITY_CLASS( XcvrPerfMonDir, Vyr::Dir, XCVR_PERF_MON_DIR_FIELDS )
// What the transceiver agent fills for one slot: the parameters it can
// deliver (raised generation: a new set), their polled values and the
// acknowledgement of the last polling request served.
#define PERFMON_SM_CONFIG_FIELDS( A, P, C, E, O )                                 \
   C( std::uint8_t, PerfMonParamConfig, perfMonParamConfig )                      \
   C( PerfMonStatsKey, PerfMonStatisticsObservables, polledObservables )          \
   A( PerfMonEvent, pollingDone, {} )                                             \
   A( std::uint32_t, generation, 0 )
VYR_ENTITY_CLASS( PerfMonSmConfig, Vyr::Entity, PERFMON_SM_CONFIG_FIELDS )
// The agent's entry for one slot: its polling request.
#define PERFMON_SM_STATUS_FIELDS( A, P, C, E, O ) A( PerfMonEvent, pollingRequest, {} )
VYR_ENTITY_CLASS( PerfMonSmStatus, Vyr::Entity, PERFMON_SM_STATUS_FIELDS )
#define PERFMON_CONFIG_FIELDS( A, P, C, E, O )                                    \
   A( double, perfMonPeriodConfig, 0.0 )                                          \
   E( PerfMonSmConfig, perfMonSmConfig )
VYR_ENTITY_CLASS( PerfMonSmConfigDir, Vyr::Dir, PERFMON_CONFIG_FIELDS )
#define PERFMON_STATUS_DIR_FIELDS( A, P, C, E, O ) E( PerfMonSmStatus, perfMonSmStatus )
VYR_ENTITY_CLASS( PerfMonSmStatusDir, Vyr::Dir, PERFMON_STATUS_DIR_FIELDS )
VYR_ENTITY_CLASS( TestPatternStatusDir, Vyr::Dir, VYR_NO_FIELDS )
// The kinds of adapter a slot can run a module through: cmisToSfp, an SFP
// module in a DSFP or SFP-DD cage.
VYR_ENUM( AdapterType, std::uint8_t, noAdapter = 0, cmisToSfp = 1 )
// What a slot's adapter carries, as the adapter machines report it:
// adapterTypeInUse holds true for each adapter kind in place.
#define ADAPTER_STATUS_FIELDS( A, P, C, E, O )                                    \
   A( XcvrType, slotType, XcvrType::unknown )                                     \
   C( AdapterType, bool, adapterTypeInUse )
VYR_ENTITY_CLASS( XcvrAdapterStatus, Vyr::Entity, ADAPTER_STATUS_FIELDS )
#define ADAPTER_STATUS_DIR_FIELDS( A, P, C, E, O ) E( XcvrAdapterStatus, adapterStatus )
class XcvrAdapterStatusDir : public Vyr::Dir {
 public:
   using Base = Vyr::Dir;
   explicit XcvrAdapterStatusDir( std::string const & n ) : Vyr::Dir( n ) {}
   VYR_FIELDS( ADAPTER_STATUS_DIR_FIELDS )
   // The slot's adapter status, created when absent.
   Vyr::Ptr< XcvrAdapterStatus > adapterStatusIs( std::string const & slot, XcvrType slotType ) {
      auto s = adapterStatusIs( slot );
      s->slotTypeIs( slotType );
      return s;
   }
};
VYR_ENTITY_CLASS( XcvrErrorDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisCdbCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( CmisFwStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( DomThresholdOverrideDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( XcvrAutoTuningConfigDir, Vyr::Dir, VYR_NO_FIELDS )
namespace CoherentCmis {
// Which FEC-degrade monitors the coherent interface of a module has.
struct FecDegradeCapabilities {
#define FEC_DEGRADE_CAPABILITIES_FIELDS( A )                                      \
   A( bool, excessiveDegradeSupport, false )                                      \
   A( bool, detectedDegradeSupport, false )
   VYR_STRUCT_FIELDS( FecDegradeCapabilities, FEC_DEGRADE_CAPABILITIES_FIELDS )
};
// One monitor as it is in force on an interface: enabled, and its raise and
// clear thresholds as bit-error ratios.
struct FecDegradeParameter {
#define FEC_DEGRADE_PARAMETER_FIELDS( A )                                         \
   A( bool, enabled, false )                                                      \
   A( double, raiseThreshold, 0.0 )                                               \
   A( double, clearThreshold, 0.0 )
   VYR_STRUCT_FIELDS( FecDegradeParameter, FEC_DEGRADE_PARAMETER_FIELDS )
};
} // namespace CoherentCmis
namespace XcvrAlarm {
// 0 monitor not enabled, 1 no alarm, 2 alarm raised, 3 module not present,
// 4 enabled but not in force on the interface.
VYR_ENUM( AlarmStatus, std::uint8_t, alarmDisabled = 0, alarmOk = 1, alarmRaised = 2,
          notPresent = 3, alarmNotInForce = 4 )
} // namespace XcvrAlarm
namespace CoherentCmis {
// The FEC-degrade status of one interface, present while a monitor is
// configured on it.
#define FEC_DEGRADE_STATUS_FIELDS( A, P, C, E, O )                                \
   A( FecDegradeParameter, detectedOperationalStatus, {} )                        \
   A( FecDegradeParameter, excessiveOperationalStatus, {} )                       \
   A( XcvrAlarm::AlarmStatus, detectedAlarmStatus, XcvrAlarm::AlarmStatus::alarmDisabled ) \
   A( XcvrAlarm::AlarmStatus, excessiveAlarmStatus, XcvrAlarm::AlarmStatus::alarmDisabled )
VYR_ENTITY_CLASS( FecDegradeStatus, Vyr::Entity, FEC_DEGRADE_STATUS_FIELDS )
#define FEC_DEGRADE_STATUS_DIR_FIELDS( A, P, C, E, O )                            \
   C( std::string, FecDegradeCapabilities, capabilities )                         \
   E( FecDegradeStatus, degradeStatus )
VYR_ENTITY_CLASS( FecDegradeStatusDir, Vyr::Dir, FEC_DEGRADE_STATUS_DIR_FIELDS )
#define CMIS_COHERENT_STATUS_DIR_FIELDS( A, P, C, E, O )                          \
   O( FecDegradeStatusDir, fecDegradeStatusDir )
VYR_ENTITY_CLASS( CmisCoherentStatusDir, Vyr::Dir, CMIS_COHERENT_STATUS_DIR_FIELDS )
} // namespace CoherentCmis

// The platform's performance-monitoring creator: here it only keeps the
// directories it is built over.
class PerfMonCreatorSm : public Vyr::PtrInterface {
 public:
   PerfMonCreatorSm( Vyr::Ptr< PerfMonSmConfigDir const > c, Vyr::Ptr< PerfMonSmStatusDir > s,
                     Vyr::Ptr< XcvrPerfMonDir > d )
         : config( std::move( c ) ), status( std::move( s ) ), perfMonDir( std::move( d ) ) {}
   static Vyr::Ptr< PerfMonCreatorSm > PerfMonCreatorSmIs(
      Vyr::Ptr< PerfMonSmConfigDir const > c, Vyr::Ptr< PerfMonSmStatusDir > s,
      Vyr::Ptr< XcvrPerfMonDir > d ) {
      return Vyr::make< PerfMonCreatorSm >( std::move( c ), std::move( s ), std::move( d ) );
   }
   auto inputs() const { return std::tie( config, status, perfMonDir ); }
   Vyr::Ptr< PerfMonSmConfigDir const > config;
   Vyr::Ptr< PerfMonSmStatusDir > status;
   Vyr::Ptr< XcvrPerfMonDir > perfMonDir;
};

// The platform's creator of per-slot status entities over the topology.
class SlotStatusXcvrCreator : public Vyr::PtrInterface {
 public:
   SlotStatusXcvrCreator( std::string slotId, Vyr::Ptr< Vyr::Dir const > topo,
                          Vyr::Ptr< Vyr::Dir > statusDir, Vyr::Ptr< AllConfigDir const > cfg,
                          Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intf )
         : slotId( std::move( slotId ) ), topoDir( std::move( topo ) ),
           xcvrStatusDir( std::move( statusDir ) ), xcvrConfigDir( std::move( cfg ) ),
           intfXcvrStatusDir( std::move( intf ) ) {}
   auto inputs() const {
      return std::tie( slotId, topoDir, xcvrStatusDir, xcvrConfigDir, intfXcvrStatusDir );
   }
   std::string slotId;
   Vyr::Ptr< Vyr::Dir const > topoDir;
   Vyr::Ptr< Vyr::Dir > xcvrStatusDir;
   Vyr::Ptr< AllConfigDir const > xcvrConfigDir;
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > intfXcvrStatusDir;
};

} // namespace Xcvr

// The CFP2 part of the data model.
#include "Xcvr/Cfp2.h"
