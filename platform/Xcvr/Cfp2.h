#pragma once
// The transceiver data model of a CFP2 slot (CFP MSA management interface
// over MDIO): the slot's capabilities, the decoded module tables, the
// CFPX tuning configuration and status, the published transceiver status and
// its media-type and vendor-information detectors.
//
// Module tables are kept by table identifier (CfpMsaMisTableId) as they were
// read: an 8-bit (NVR) table one byte per register, a 16-bit (VR) table two
// bytes per register, least significant byte first. Where this stand-in
// looks for a field:
//    table 0 (0x8000)  byte 0x00 identifier; 0x03 Ethernet application code
//                      (the media type); 0x09 bits 7-4 network lane count;
//                      0x21 vendor name (16), 0x34 part number (16), 0x44
//                      serial number (16), 0x54 date code (8), 0x5C revision
//                      (2); 0x69 management interface revision; 0x70 maximum
//                      high-power-up time (s); 0x71 maximum transmitter
//                      turn-on time (s); 0x7F checksum (the low byte of the
//                      sum of bytes 0x00-0x7E). Tables 1 (0x8080) and 3
//                      (0x8180) carry their checksum at byte 0x7F too.
//    0xA016 / 0xB016   module state (0x0002 low power, 0x0008 high-power-up,
//                      0x0020 ready); 0xA018-0xA01B / 0xB018-0xB01B the four
//                      FAWS summary words.
//    0xA220 + n        (plain CFP2) network lane n fault and status: bit 7
//    0xB1A0 + n        receiver LOS, bit 2 transmitter fault (CFPX family).
//    0xBA80 + c        transmitter skew of host channel c (0-3); 0xBA84 and
//                      0xBA86 the receiver skews H and V; 0xBA8F bit 0
//                      transmitter skew available, bit 1 receiver skew.
//    0xBB10 / 0xBB90   swap flags: bit 0 HV, bit 1 HIQ, bit 2 VIQ (transmit
//                      and receive).
//    0xBB06 modulation format selection, 0xBB55 host RF status, 0xBB5F
//    transmitter driver control, 0xBB8D receiver subsystem control.
#include "Xcvr/Xcvr.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace Xcvr {

// What the slot's capabilities text (items separated by commas) says:
// "cfpx" the slot runs CFPX modules, "cfp2" plain CFP2 modules, "cfp2Dco"
// CFP2-DCO modules. An empty text means "cfp2".
struct Cfp2SlotCapabilities {
#define CFP2_SLOT_CAPABILITIES_FIELDS( A )                                        \
   A( bool, cfpxSupported, false )                                                \
   A( bool, cfp2Supported, true )                                                 \
   A( bool, cfp2DcoSupported, false )
   VYR_STRUCT_FIELDS( Cfp2SlotCapabilities, CFP2_SLOT_CAPABILITIES_FIELDS )
   static Cfp2SlotCapabilities parse( std::string const & text );
};

// Identifiers of the module tables.
VYR_ENUM( CfpMsaMisTableId, std::uint8_t, table8000 = 0, table8080 = 1, table8100 = 2, table8180 = 3,
          table8420 = 4, tableA000 = 5, tableA200 = 6, tableA280 = 7, tableA300 = 8, tableA400 = 9,
          tableB000 = 10, table11 = 11, tableB180 = 12, table13 = 13, table14 = 14, tableB300 = 15,
          table16 = 16, tableB400 = 17, tableB480 = 18, tableBA80 = 29, tableBB00 = 30,
          tableBB80 = 31, tableUnknown = 43 )

// Host channels of a CFPX module (CFP2-ACO: X and Y polarisation, I and Q).
VYR_ENUM( CfpxHostChannel, std::uint8_t, hxi = 0, hxq = 1, hyi = 2, hyq = 3 )
struct CfpxHostLaneChannelConversion {
   static CfpxHostChannel laneIdToChannel( LaneId lane ) {
      return static_cast< CfpxHostChannel >( lane & 3 );
   }
};

// The transmitter driver control word: bit 12 + channel enables the driver
// of that host channel.
class HalCfpxTxDriverCtrl {
 public:
   explicit HalCfpxTxDriverCtrl( std::uint16_t v ) : value_( v ) {}
   void enableTxDriver( CfpxHostChannel c ) {
      value_ = static_cast< std::uint16_t >( value_ | ( 1u << ( 12 + static_cast< unsigned >( c ) ) ) );
   }
   std::uint16_t value() const { return value_; }

 private:
   std::uint16_t value_;
};

// The decoded module tables ("CFP2 EEPROM").
class CfpMsaMisIdEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit CfpMsaMisIdEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   struct Attr : Base::Attr {
      static constexpr std::string_view contents = "contents";
   };

   // Declares a table: its first register and its register width in bits.
   void memoryIs( CfpMsaMisTableId id, std::uint16_t base, std::uint8_t width );
   bool hasMemory( CfpMsaMisTableId id ) const { return memory_.count( id ) != 0; }
   std::size_t memoryCount() const { return memory_.size(); }
   // The raw contents of a table; empty bytes empty it.
   void contentsIs( CfpMsaMisTableId id, Pelin::Bytes const & bytes );
   Pelin::Bytes const & contents( CfpMsaMisTableId id ) const;
   std::vector< CfpMsaMisTableId > tables() const;

   // Checksums of the NVR tables 0, 1 and 3 (other tables: valid).
   bool checksumValid( CfpMsaMisTableId id ) const;
   std::uint8_t checksum( CfpMsaMisTableId id ) const;
   std::uint8_t checksumCalculated( CfpMsaMisTableId id ) const;

   std::uint8_t nvrByte( CfpMsaMisTableId id, unsigned offset ) const;
   // A 16-bit register of a table read (0 when no table read holds it).
   std::uint16_t word( std::uint16_t reg ) const;
   bool holds( std::uint16_t reg ) const;

   std::uint8_t identifier() const { return nvrByte( CfpMsaMisTableId::table8000, 0x00 ); }
   std::uint8_t ethernetAppCode() const { return nvrByte( CfpMsaMisTableId::table8000, 0x03 ); }
   std::uint8_t networkLanes() const;
   std::uint8_t mgmtRevSupported() const { return nvrByte( CfpMsaMisTableId::table8000, 0x69 ); }
   std::uint8_t timeHighPowerUpMax() const { return nvrByte( CfpMsaMisTableId::table8000, 0x70 ); }
   std::uint8_t timeTxTurnOnMax() const { return nvrByte( CfpMsaMisTableId::table8000, 0x71 ); }
   VendorInfo vendorInfo() const;
   bool isOclaroLinear() const;

   // Volatile registers, read from the family's block (A for a plain CFP2
   // module, B for the others).
   std::uint16_t moduleState() const { return word( familyReg( 0x016 ) ); }
   std::uint16_t globalAlarmSummary() const { return word( familyReg( 0x018 ) ); }
   std::uint16_t networkLaneAWSummary() const { return word( familyReg( 0x019 ) ); }
   std::uint16_t networkLaneFSSummary() const { return word( familyReg( 0x01A ) ); }
   std::uint16_t hostLaneFSSummary() const { return word( familyReg( 0x01B ) ); }
   // The module temperature monitor (signed, 1/256 degrees C).
   std::uint16_t moduleTemperatureRaw() const { return word( familyReg( 0x02F ) ); }
   bool holdsModuleTemperature() const { return holds( familyReg( 0x02F ) ); }
   std::uint16_t rxLosStatus() const;
   std::uint16_t txFaultStatus() const;
   std::uint16_t modFormatSel() const { return word( 0xBB06 ); }
   std::uint16_t txRfEnabledStatus() const { return word( 0xBB55 ); }
   HalCfpxTxDriverCtrl txDriverCtrl() const { return HalCfpxTxDriverCtrl( word( 0xBB5F ) ); }
   std::uint16_t rxSubsystemCtrl() const { return word( 0xBB8D ); }
   std::int16_t txSkew( CfpxHostChannel c ) const {
      return static_cast< std::int16_t >( word( static_cast< std::uint16_t >( 0xBA80 + static_cast< unsigned >( c ) ) ) );
   }
   std::int16_t rxSkew( CfpxHostChannel c ) const {
      return static_cast< std::int16_t >( word( static_cast< std::uint16_t >( 0xBA84 + static_cast< unsigned >( c ) / 2 * 2 ) ) );
   }
   bool txSkewAvailable() const { return word( 0xBA8F ) & 0x1; }
   bool rxSkewAvailable() const { return word( 0xBA8F ) & 0x2; }
   bool txHvSwap() const { return word( 0xBB10 ) & 0x1; }
   bool txHiqSwap() const { return word( 0xBB10 ) & 0x2; }
   bool txViqSwap() const { return word( 0xBB10 ) & 0x4; }
   bool rxHvSwap() const { return word( 0xBB90 ) & 0x1; }
   bool rxHiqSwap() const { return word( 0xBB90 ) & 0x2; }
   bool rxViqSwap() const { return word( 0xBB90 ) & 0x4; }
   std::uint16_t oclaroModulationDepthInitVal() const { return oclaroModulationDepthInitVal_; }
   void oclaroModulationDepthInitValIs( std::uint16_t v ) { oclaroModulationDepthInitVal_ = v; }

 private:
   std::uint16_t familyReg( std::uint16_t offset ) const {
      return static_cast< std::uint16_t >( ( identifier() == 0x11 ? 0xA000 : 0xB000 ) + offset );
   }
   struct Memory {
      std::uint16_t base;
      std::uint8_t width;
   };
   std::map< CfpMsaMisTableId, Memory > memory_;
   std::map< CfpMsaMisTableId, Pelin::Bytes > tables_;
   std::uint16_t oclaroModulationDepthInitVal_ = 0;
};

// Four TIA output voltages (TIA 1 to 4).
struct CfpxTiaOutputVoltageConfig {
#define CFPX_TIA_FIELDS( A )                                                      \
   A( std::uint32_t, tia1, 0 )                                                    \
   A( std::uint32_t, tia2, 0 )                                                    \
   A( std::uint32_t, tia3, 0 )                                                    \
   A( std::uint32_t, tia4, 0 )
   VYR_STRUCT_FIELDS( CfpxTiaOutputVoltageConfig, CFPX_TIA_FIELDS )
   std::uint32_t value( unsigned i ) const { return i == 0 ? tia1 : i == 1 ? tia2 : i == 2 ? tia3 : tia4; }
};
using ReadRxLosGenerationId = std::uint32_t;

// The tuning configuration of one CFPX slot.
#define CFPX_TUNE_CONFIG_FIELDS( A, P, C, E, O )                                  \
   A( CfpxTiaOutputVoltageConfig, tiaOutputVoltage, {} )                          \
   A( ReadRxLosGenerationId, readRxLosRequest, 0 )
VYR_ENTITY_CLASS( CfpxTuneConfig, Vyr::Entity, CFPX_TUNE_CONFIG_FIELDS )

// The directory of the CFPX tuning configurations, by slot name; valid for
// the hardware input configuration of the same generation id.
#define CFPX_TUNE_CONFIG_DIR_FIELDS( A, P, C, E, O )                              \
   A( std::uint32_t, generationId, 0 )                                            \
   E( CfpxTuneConfig, cfpxTuneConfig )
VYR_ENTITY_CLASS( CfpxTuneConfigDirEntry, Vyr::Dir, CFPX_TUNE_CONFIG_DIR_FIELDS )

// What a CFPX module's tuning left in it.
#define CFPX_TUNE_STATUS_FIELDS( A, P, C, E, O )                                  \
   A( CfpxTiaOutputVoltageConfig, ampStatus, {} )                                 \
   A( ReadRxLosGenerationId, readRxLosComplete, 0 )                               \
   C( CfpxHostChannel, std::int16_t, txSkew )                                     \
   A( std::int16_t, rxSkewH, 0 )                                                  \
   A( std::int16_t, rxSkewV, 0 )                                                  \
   A( bool, txHiqSwap, false )                                                    \
   A( bool, txHvSwap, false )                                                     \
   A( bool, txViqSwap, false )                                                    \
   A( bool, rxHiqSwap, false )                                                    \
   A( bool, rxHvSwap, false )                                                     \
   A( bool, rxViqSwap, false )
VYR_ENTITY_CLASS( CfpxTuneStatus, Vyr::Entity, CFPX_TUNE_STATUS_FIELDS )

// The register words of a CFPX module's tuning, derived from the
// configuration.
struct CfpxHwTuningConfig {
#define CFPX_HW_TUNING_FIELDS( A )                                                \
   A( std::uint32_t, hwChannel, 0 )                                               \
   A( std::uint16_t, hwChannelOffset, 0 )                                         \
   A( std::uint16_t, hwFineTuneFrequency, 0 )                                     \
   A( std::uint16_t, hwTxPower, 0 )                                               \
   A( std::uint16_t, hwRxPower, 0 )
   VYR_STRUCT_FIELDS( CfpxHwTuningConfig, CFPX_HW_TUNING_FIELDS )
};

// Media types of CFP2 modules (mediaTypeId of the status; 0: none known).
namespace Cfp2MediaType {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t sr10 = 31;
inline constexpr std::uint8_t lr4 = 32;
inline constexpr std::uint8_t er4 = 33;
inline constexpr std::uint8_t sr4 = 34;
inline constexpr std::uint8_t aco = 40;
inline constexpr std::uint8_t dco = 41;
inline constexpr std::uint8_t dcoLoopback = 102;
} // namespace Cfp2MediaType

VYR_ENUM( PerformanceMonitoringConfigState, std::uint8_t, notApplicable = 0, enabled = 1, disabled = 2 )

// What the platform's CFP2-DCO controller read of a CFP2-DCO module's
// memory: its NVR table 0x8080 as read (one byte per register), how many
// bytes that was and whether the table's checksum held.
#define CFP2_DCO_EEPROM_FIELDS( A, P, C, E, O )                                   \
   A( std::uint16_t, table, 0x8080, Vyr::readOnly )                               \
   A( std::uint32_t, length, 0, Vyr::readOnly )                                   \
   A( bool, checksumValid, false, Vyr::readOnly )
class Cfp2DcoEepromContents : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit Cfp2DcoEepromContents( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( CFP2_DCO_EEPROM_FIELDS )
   Pelin::Bytes const & bytes() const { return bytes_; }
   // The table as read, and whether its checksum (byte 0x7F: the low byte of
   // the sum of the bytes before it) holds.
   void bytesIs( Pelin::Bytes const & b );

 private:
   Pelin::Bytes bytes_;
};

// The CFP2-DCO part of a CFP2 slot's status: present while the platform's
// CFP2-DCO controller has initialised the module, which fills it.
#define CFP2_DCO_STATUS_FIELDS( A, P, C, E, O )                                   \
   O( Cfp2DcoEepromContents, cfp2DcoEepromContents )
VYR_ENTITY_CLASS( Cfp2DcoNewStatus, Vyr::Entity, CFP2_DCO_STATUS_FIELDS )

// The published status of a CFP2 slot. mediaTypeId: the numeric media type
// (Cfp2MediaType; the override in force, else the detected one), mediaType
// its text. cfpx: the module is one of the CFPX kind. channel, grid and
// frequency: the tuning last written to a CFPX module.
// performanceMonitoringStatus: present while the module supports performance
// monitoring (a CFP2-DCO module once handed over); its
// performanceMonitoringConfiguration holds a PerformanceMonitoringConfigState.
// temperature: the module temperature of the last volatile table read (0xA02F
// of a plain CFP2 module, 0xB02F of the others). xcvrOverheating: the module
// runs too hot (set and cleared by its temperature sensor).
#define CFP2_STATUS_FIELDS( A, P, C, E, O )                                       \
   A( bool, initialized, false )                                                  \
   A( bool, cfpx, false )                                                         \
   A( Cfp2SlotCapabilities, cfp2SlotCapabilities, {} )                            \
   O( CfpxTuneStatus, cfpxTuneStatus )                                            \
   O( CfpMsaMisIdEepromContents, cfpMsaMisIdEepromContentsPtr, Vyr::sameOrReplace ) \
   A( std::uint8_t, identifier, 0 )                                               \
   A( std::uint8_t, mediaTypeId, 0 )                                              \
   A( std::uint8_t, detectedMediaTypeId, 0 )                                      \
   A( std::uint8_t, overrideMediaTypeId, 0 )                                      \
   A( std::uint8_t, mgmtRevSupported, 0 )                                         \
   A( bool, eventStatsValid, false )                                              \
   A( std::uint16_t, xcvrMgrCapabilities, 0 )                                     \
   A( XcvrEventStats, xcvrStats, {} )                                             \
   A( double, lastDomUpdateTime, 0.0 )                                            \
   A( double, lastDomThresholdsUpdateTime, 0.0 )                                  \
   A( std::uint32_t, presenceChanges, 0 )                                         \
   A( double, lastPresenceChange, 0.0 )                                           \
   A( std::uint32_t, channel, 0 )                                                 \
   A( std::uint32_t, grid, 0 )                                                    \
   A( std::uint32_t, frequency, 0 )                                               \
   A( ResolvedTuningStatus, resolvedTuningStatus, {} )                            \
   A( bool, cfp2DcoInitialized, false )                                           \
   O( Cfp2DcoNewStatus, cfp2DcoNewStatus )                                        \
   O( XcvrPerfMonStatus, performanceMonitoringStatus )                            \
   A( bool, xcvrOverheating, false )
#define CFP2_STATUS_EVENTS( N ) N( idEepromContents )
class Cfp2NewStatus : public XcvrNewStatus {
 public:
   using Base = XcvrNewStatus;
   explicit Cfp2NewStatus( std::string const & n ) : XcvrNewStatus( n, XcvrType::cfp2 ) {}
   VYR_FIELDS( CFP2_STATUS_FIELDS, CFP2_STATUS_EVENTS )
   std::uint32_t maxChannels() const override { return 10; }

   CfpMsaMisIdEepromContents * cfpMsaMisIdEepromContents() const {
      return cfpMsaMisIdEepromContentsPtr().ptr();
   }
   // The decoded tables, created under the name given.
   CfpMsaMisIdEepromContents & actualIdEepromContentsIs( std::string const & name );
   // Stores a table as read (empty bytes empty it) and tells the watchers
   // "idEepromContents"; table 0 also sets the identifier and the
   // management revision.
   void idEepromContentsIs( CfpMsaMisTableId id, Pelin::Bytes const & bytes );
   // The line-side lane count of the module read (0 before its table 0).
   std::uint32_t laneCount() const;
   // Kind query: 6 for a module that runs only the 100G mode (LR4, ER4).
   virtual std::uint8_t moduleKind() const;
   bool isSupportedMediaType( std::uint8_t m ) const;
   void applyMediaType();
   std::string mediaTypeString() const { return mediaType(); }

   // Tuning of a CFPX module from the configuration of the slot's lane-0
   // interface.
   bool tuningConfigValid() const { return tuningConfigValid_; }
   std::uint32_t configuredChannel() const { return configured_.channel; }
   std::uint32_t configuredGrid() const { return configured_.grid; }
   std::uint32_t configuredFrequency() const { return configured_.frequency; }
   void updateItuTuningConfig( TuningConfig const * config, std::string const & intf );
   void updateHwTuningConfig();
   CfpxHwTuningConfig const & hwTuningConfig() const { return hw_; }
   bool isFreqTuningPending();
   bool isTxPowerTuningPending();
   bool isRxPowerTuningPending() const { return false; }
   bool txSkewAvailable() const;
   bool rxSkewAvailable() const;

 private:
   std::uint16_t wantedTxPower() const;
   bool tuningConfigValid_ = false;
   ResolvedTuningStatus configured_;
   std::string tuningIntf_;
   CfpxHwTuningConfig hw_;
};

ResolvedTuningStatus updateResolvedTuningStatus( TuningConfig const * config, Cfp2NewStatus const & status );
// The media type of a CFP2 module's Ethernet application code, and its text.
std::uint8_t cfp2MediaTypeFor( std::uint8_t identifier, std::uint8_t appCode );
std::string cfp2MediaTypeName( std::uint8_t mediaType );

// The platform's detectors: on every table published they set the media type
// and the vendor information of the status. Each watches the status for the
// attributes it derives from and updates at once when made.
class Cfp2StatusDetector : public Vyr::PtrInterface {
 public:
   ~Cfp2StatusDetector() override;
   Cfp2NewStatus * status() const { return status_.ptr(); }
   void hasNotificationActiveIs( bool on ) override;

 protected:
   using Watched = bool ( * )( std::string_view attr );
   Cfp2StatusDetector( Vyr::Ptr< Cfp2NewStatus > const & status, Watched watched );
   virtual void update() = 0;
   Vyr::Ptr< Cfp2NewStatus > status_;

 private:
   struct Watcher;
   std::unique_ptr< Watcher > watcher_;
};

class Cfp2MediaTypeSm : public Cfp2StatusDetector {
 public:
   explicit Cfp2MediaTypeSm( Vyr::Ptr< Cfp2NewStatus > const & status );
   static Vyr::Ptr< Cfp2MediaTypeSm > Cfp2MediaTypeSmIs( Vyr::Ptr< Cfp2NewStatus > const & status );

 private:
   void update() override;
};

class Cfp2VendorInfoSm : public Cfp2StatusDetector {
 public:
   explicit Cfp2VendorInfoSm( Vyr::Ptr< Cfp2NewStatus > const & status );
   static Vyr::Ptr< Cfp2VendorInfoSm > Cfp2VendorInfoSmIs( Vyr::Ptr< Cfp2NewStatus > const & status );

 private:
   void update() override;
};

} // namespace Xcvr
