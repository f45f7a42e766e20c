#pragma once
// The line-system library: its command-line configuration and status
// directories.
#include "Vyr/Vyr.h"
#include "Xcvr/CmisStatusTypes.h"
#include "Zumb/Zumb.h"

namespace LineSystem {

// One amplifier of a pluggable line-system module: whether its data path is
// to be powered up, and whether its transmitter is to be kept off.
struct ControlPathConfig {
#define CONTROL_PATH_CONFIG_FIELDS( A )                                           \
   A( bool, enabled, false )                                                      \
   A( bool, txDisable, false )
   VYR_STRUCT_FIELDS( ControlPathConfig, CONTROL_PATH_CONFIG_FIELDS )
};

// The configuration of a port's line-system module: its booster and its
// pre-amplifier.
#define LINE_SYSTEM_CLI_CONFIG_FIELDS( A, P, C, E, O )                            \
   A( ControlPathConfig, booster, {} )                                            \
   A( ControlPathConfig, preAmp, {} )
VYR_ENTITY_CLASS( LineSystemCliConfig, Vyr::Entity, LINE_SYSTEM_CLI_CONFIG_FIELDS )
VYR_ENTITY_CLASS( LineSystemCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )

// What a port's line-system module reports: the data-path state of each
// amplifier with its change statistics, and the amplifiers' laser
// temperatures (aux1 the pre-amplifier's, aux2 the booster's, degrees C) with
// their thresholds in the same order.
#define LINE_SYSTEM_STATUS_FIELDS( A, P, C, E, O )                                \
   A( ::Xcvr::DataPathState, boosterState, ::Xcvr::DataPathState::dataPathStateUnknown ) \
   A( ::Xcvr::DataPathState, preAmpState, ::Xcvr::DataPathState::dataPathStateUnknown )  \
   A( ::Zumb::EventStat, boosterStateChange, {} )                                 \
   A( ::Zumb::EventStat, preAmpStateChange, {} )                                  \
   A( ::Xcvr::CmisAuxInfo, ampLaserTemperature, {} )                              \
   A( ::Xcvr::XcvrAuxThreshold, ampLaserTempThresholds, {} )
VYR_ENTITY_CLASS( LineSystemStatus, Vyr::Entity, LINE_SYSTEM_STATUS_FIELDS )
// Keyed by port name; statusIs( port ) creates the entry when absent.
#define LINE_SYSTEM_STATUS_DIR_FIELDS( A, P, C, E, O ) E( LineSystemStatus, status )
VYR_ENTITY_CLASS( LineSystemStatusDir, Vyr::Dir, LINE_SYSTEM_STATUS_DIR_FIELDS )
} // namespace LineSystem
