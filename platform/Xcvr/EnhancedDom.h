#pragma once
// The enhanced-DOM tables of a CMIS module (one configuration, information
// record and threshold set per parameter and lane), the per-channel condition
// statistics of tunable and coherent modules, and the vital DOM values of a
// lane. The CMIS status holds them (Xcvr/Xcvr.h includes this file before it
// declares the status), so nothing here may need the CMIS access types: the
// register address of a parameter is kept as plain numbers and converted to
// and from Xcvr::CmisRegAddr out of line.
#include "Vyr/Vyr.h"
#include "Zumb/Zumb.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace Xcvr {

class CmisRegAddr;  // Xcvr/Cmis.h

// A parameter of the tables: its type (an EnhancedDomParamType number) and
// its lane, 0 for module-wide parameters.
struct CmisEnhancedDomKey {
   std::uint8_t paramType = 0;
   std::uint8_t lane = 0;
   auto operator<=>( CmisEnhancedDomKey const & ) const = default;
   bool operator==( CmisEnhancedDomKey const & ) const = default;
   // "103/0".
   std::string toString() const;
};

struct CmisEnhancedDomKeyHash {
   std::size_t operator()( CmisEnhancedDomKey const & k ) const {
      return std::hash< unsigned >()( unsigned( k.paramType ) << 8 | k.lane );
   }
};

// Where and how a parameter is read.
struct CmisEnhancedDomConfig {
#define CMIS_ENHANCED_DOM_CONFIG_FIELDS( A )                                      \
   A( std::uint8_t, lane, 0 )                                                     \
   A( std::uint8_t, scope, 0 )                                                    \
   A( std::uint8_t, paramType, 0 )                                                \
   A( std::string, units, "" )                                                    \
   A( std::uint16_t, regBank, 0 )                                                 \
   A( std::uint16_t, regPage, 0 )                                                 \
   A( std::uint8_t, regOffset, 0 )                                                \
   A( std::uint8_t, regLength, 0 )
   VYR_STRUCT_FIELDS( CmisEnhancedDomConfig, CMIS_ENHANCED_DOM_CONFIG_FIELDS )
   CmisRegAddr regAddr() const;
   void regAddrIs( CmisRegAddr const & a );
};

// The current state of a parameter. typeFlag tells the table readers how to
// present the parameter; reserved is kept 0.
struct CmisEnhancedDomInfo {
#define CMIS_ENHANCED_DOM_INFO_FIELDS( A )                                        \
   A( bool, decoded, false )                                                      \
   A( bool, typeFlag, false )                                                     \
   A( std::uint8_t, reserved, 0 )                                                 \
   A( bool, perfMon, false )                                                      \
   A( double, value, 0.0 )
   VYR_STRUCT_FIELDS( CmisEnhancedDomInfo, CMIS_ENHANCED_DOM_INFO_FIELDS )
};

// Alarm and warning limits of a parameter, in its units.
struct CmisEnhancedDomThresholds {
#define CMIS_ENHANCED_DOM_THRESHOLDS_FIELDS( A )                                  \
   A( double, highAlarm, 0.0 )                                                    \
   A( double, highWarn, 0.0 )                                                     \
   A( double, lowAlarm, 0.0 )                                                     \
   A( double, lowWarn, 0.0 )
   VYR_STRUCT_FIELDS( CmisEnhancedDomThresholds, CMIS_ENHANCED_DOM_THRESHOLDS_FIELDS )
   bool allZero() const { return *this == CmisEnhancedDomThresholds{}; }
};

// The tables of one module. Each setter inserts or replaces its key's entry.
#define CMIS_ENHANCED_DOM_FIELDS( A, P, C, E, O )                                 \
   C( CmisEnhancedDomKey, CmisEnhancedDomConfig, domConfig )                      \
   C( CmisEnhancedDomKey, CmisEnhancedDomInfo, domInfo )                          \
   C( CmisEnhancedDomKey, CmisEnhancedDomThresholds, domThresholds )
VYR_ENTITY_CLASS( CmisEnhancedDomTables, Vyr::Entity, CMIS_ENHANCED_DOM_FIELDS )

// The tables with a stamp for readers that keep positions in them between
// visits: every keyed write or removal gives the entity a stamp no entity has
// had before, so a reader that finds the stamp it saw last knows that no
// entry came or went and none changed but through the positions it holds
// (domInfoAtIs). Every write goes through the setters below.
class CmisEnhancedDom : public CmisEnhancedDomTables {
 public:
   using Tables = CmisEnhancedDomTables;
   explicit CmisEnhancedDom( std::string const & n ) : Tables( n ) {}

   std::uint64_t stamp() const { return stamp_; }

   void domConfigIs( CmisEnhancedDomKey const & k, CmisEnhancedDomConfig const & v ) {
      restamp();
      Tables::domConfigIs( k, v );
   }
   void domConfigDel( CmisEnhancedDomKey const & k ) {
      restamp();
      Tables::domConfigDel( k );
   }
   void domConfigDelAll() {
      restamp();
      Tables::domConfigDelAll();
   }
   void domInfoIs( CmisEnhancedDomKey const & k, CmisEnhancedDomInfo const & v ) {
      restamp();
      Tables::domInfoIs( k, v );
   }
   void domInfoDel( CmisEnhancedDomKey const & k ) {
      restamp();
      Tables::domInfoDel( k );
   }
   void domInfoDelAll() {
      restamp();
      Tables::domInfoDelAll();
   }
   void domThresholdsIs( CmisEnhancedDomKey const & k, CmisEnhancedDomThresholds const & v ) {
      restamp();
      Tables::domThresholdsIs( k, v );
   }
   void domThresholdsDel( CmisEnhancedDomKey const & k ) {
      restamp();
      Tables::domThresholdsDel( k );
   }
   void domThresholdsDelAll() {
      restamp();
      Tables::domThresholdsDelAll();
   }

   // The record at a position of domInfoMap() replaced as domInfoIs( its
   // key, v ) would, without the look-up; the stamp stays.
   using InfoIterator = std::decay_t< decltype( std::declval< Tables const & >().domInfoMap() ) >::const_iterator;
   void domInfoAtIs( InfoIterator at, CmisEnhancedDomInfo const & v ) {
      if ( at->second == v ) return;
      // The entry is the entity's own (only its key is const): written in place.
      const_cast< CmisEnhancedDomInfo & >( at->second ) = v;
      if ( hasNotifieesForBits( VYR_ATTR_BITS_( domInfo ) ) ) {
         notifyWithBits( Attr::domInfo, VYR_ATTR_BITS_( domInfo ), ::Vyr::keyToString( at->first ) );
      }
   }

 private:
   void restamp() { stamp_ = ++lastStamp; }
   static inline std::uint64_t lastStamp = 0;
   std::uint64_t stamp_ = ++lastStamp;
};

// Laser tuning conditions of one media channel of a tunable module.
struct CmisFrequencyTuningStatsEnt {
#define CMIS_FREQUENCY_TUNING_STATS_FIELDS( A )                                   \
   A( Zumb::ConditionStat, tuningInProgress, {} )                                 \
   A( Zumb::ConditionStat, wavelengthUnlocked, {} )                               \
   A( Zumb::ConditionStat, tuningComplete, {} )                                   \
   A( Zumb::ConditionStat, tuningNotAccepted, {} )                                \
   A( Zumb::ConditionStat, invalidChannel, {} )
   VYR_STRUCT_FIELDS( CmisFrequencyTuningStatsEnt, CMIS_FREQUENCY_TUNING_STATS_FIELDS )
};

// Media, degrade and FEC conditions of one media channel of a coherent module.
struct CmisCoherentMediaStatsEnt {
#define CMIS_COHERENT_MEDIA_STATS_FIELDS( A )                                     \
   A( Zumb::ConditionStat, txLossOfAlignment, {} )                                \
   A( Zumb::ConditionStat, txOutOfAlignment, {} )                                 \
   A( Zumb::ConditionStat, txCmuLossOfLock, {} )                                  \
   A( Zumb::ConditionStat, txRefClkLossOfLock, {} )                               \
   A( Zumb::ConditionStat, txDeskewLossOfLock, {} )                               \
   A( Zumb::ConditionStat, txFifoErr, {} )                                        \
   A( Zumb::ConditionStat, rxDemodulationLossOfLock, {} )                         \
   A( Zumb::ConditionStat, rxChrDispCompensationLossOfLock, {} )                  \
   A( Zumb::ConditionStat, rxLossOfAlignment, {} )                                \
   A( Zumb::ConditionStat, rxOutOfAlignment, {} )                                 \
   A( Zumb::ConditionStat, rxDeskewLossOfLock, {} )                               \
   A( Zumb::ConditionStat, rxFifoErr, {} )                                        \
   A( Zumb::ConditionStat, remoteDegrade, {} )                                    \
   A( Zumb::ConditionStat, localDegrade, {} )                                     \
   A( Zumb::ConditionStat, remotePhyFault, {} )                                   \
   A( Zumb::ConditionStat, fecExcessiveDegrade, {} )                              \
   A( Zumb::ConditionStat, fecDetectedDegrade, {} )                               \
   A( Zumb::ConditionStat, fecExcessiveDegradeEnabled, {} )                       \
   A( Zumb::ConditionStat, fecDetectedDegradeEnabled, {} )
   VYR_STRUCT_FIELDS( CmisCoherentMediaStatsEnt, CMIS_COHERENT_MEDIA_STATS_FIELDS )
};

// Vital DOM values of one lane (module temperature and supply voltage are
// the module's, repeated on every lane) and when they were last read.
struct DomInfo {
#define DOM_INFO_FIELDS( A )                                                      \
   A( double, updateTime, 0.0 )                                                   \
   A( double, temperature, 0.0 )                                                  \
   A( double, voltage, 0.0 )                                                      \
   A( double, txPower, 0.0 )                                                      \
   A( double, txBias, 0.0 )                                                       \
   A( double, rxPower, 0.0 )
   VYR_STRUCT_FIELDS( DomInfo, DOM_INFO_FIELDS )
};

// What a module advertises of VDM: support and the number of groups (1-4).
struct CmisVdmCapabilities {
#define CMIS_VDM_CAPABILITIES_FIELDS( A )                                         \
   A( bool, vdmSupported, false )                                                 \
   A( std::uint8_t, vdmGroups, 0 )
   VYR_STRUCT_FIELDS( CmisVdmCapabilities, CMIS_VDM_CAPABILITIES_FIELDS )
};

// Modules of the system's own maker, told by the vendor name.
bool isTorlexVendor( std::string const & vendorName );

} // namespace Xcvr
