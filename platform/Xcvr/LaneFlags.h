#pragma once
// Per-lane flags of a transceiver as the slot controllers publish them, and
// the per-lane event statistics the lane manager keeps beside them.
#include "Zumb/Zumb.h"

#include <array>
#include <cstddef>

namespace Xcvr {

// The lane flags that follow the transmitter-fault and loss-of-signal flags,
// in the order of the CMIS per-lane flag bytes. A condition statistic of the
// same name and position belongs to each.
#define XCVR_FURTHER_LANE_FLAGS( X, A )                                           \
   X( A, txLos )                                                                  \
   X( A, txCdrLol )                                                               \
   X( A, txAdaptiveEqFault )                                                      \
   X( A, txPowerHighAlarm )                                                       \
   X( A, txPowerLowAlarm )                                                        \
   X( A, txPowerHighWarn )                                                        \
   X( A, txPowerLowWarn )                                                         \
   X( A, txBiasHighAlarm )                                                        \
   X( A, txBiasLowAlarm )                                                         \
   X( A, txBiasHighWarn )                                                         \
   X( A, txBiasLowWarn )                                                          \
   X( A, rxCdrLol )                                                               \
   X( A, rxPowerHighAlarm )                                                       \
   X( A, rxPowerLowAlarm )                                                        \
   X( A, rxPowerHighWarn )                                                        \
   X( A, rxPowerLowWarn )                                                         \
   X( A, dataPathStateChanged )

#define XCVR_LANE_FLAG_COUNT_ONE( A, n ) +1
inline constexpr std::size_t furtherLaneFlags = 0 XCVR_FURTHER_LANE_FLAGS( XCVR_LANE_FLAG_COUNT_ONE, _ );

struct LaneFlags {
#define XCVR_LANE_FLAG_FIELD( A, n ) A( bool, n, false )
#define LANE_FLAGS_FIELDS( A )                                                    \
   A( bool, txFault, false )                                                      \
   A( bool, rxLos, false )                                                        \
   XCVR_FURTHER_LANE_FLAGS( XCVR_LANE_FLAG_FIELD, A )
   VYR_STRUCT_FIELDS( LaneFlags, LANE_FLAGS_FIELDS )
   // The k-th further flag (0-based, in declaration order).
   bool furtherFlag( std::size_t k ) const {
#define XCVR_LANE_FLAG_MEMBER( A, n ) &LaneFlags::n,
      static constexpr bool LaneFlags::*members[] = { XCVR_FURTHER_LANE_FLAGS( XCVR_LANE_FLAG_MEMBER, _ ) };
      return k < furtherLaneFlags && this->*members[ k ];
   }
};

// Event counts of one lane. The totals, last event times and last seen values
// survive module insertions; the since-insertion counters and the condition
// counters start again with each module.
struct LaneEventStats {
#define XCVR_LANE_STAT_FIELD( A, n ) A( Zumb::ConditionStat, n, {} )
#define LANE_EVENT_STATS_FIELDS( A )                                              \
   A( bool, rxLos, false )                                                        \
   A( std::uint32_t, rxLosEvents, 0 )                                             \
   A( double, lastRxLosEvent, 0.0 )                                               \
   A( std::uint32_t, rxLosEventsSinceInsertion, 0 )                               \
   A( bool, txFault, false )                                                      \
   A( std::uint32_t, txFaultEvents, 0 )                                           \
   A( double, lastTxFaultEvent, 0.0 )                                             \
   A( std::uint32_t, txFaultEventsSinceInsertion, 0 )                             \
   XCVR_FURTHER_LANE_FLAGS( XCVR_LANE_STAT_FIELD, A )
   VYR_STRUCT_FIELDS( LaneEventStats, LANE_EVENT_STATS_FIELDS )
   // The condition statistic fed by the k-th further flag.
   Zumb::ConditionStat & conditionStat( std::size_t k ) {
#define XCVR_LANE_STAT_MEMBER( A, n ) &LaneEventStats::n,
      static constexpr Zumb::ConditionStat LaneEventStats::*members[] = {
         XCVR_FURTHER_LANE_FLAGS( XCVR_LANE_STAT_MEMBER, _ ) };
      return this->*members[ k < furtherLaneFlags ? k : 0 ];
   }
};

// Hardware kind of a CMIS cage as published per interface; the high-speed
// forms are cages whose interfaces can run the highest port speed.
VYR_ENUM( HwXcvrSlotType, std::uint8_t, hwXcvrSlotTypeUnknown = 0, hwXcvrSlotTypeOsfp = 1,
          hwXcvrSlotTypeQsfpDd = 2, hwXcvrSlotTypeOsfpHighSpeed = 3,
          hwXcvrSlotTypeQsfpDdHighSpeed = 4 )

} // namespace Xcvr
