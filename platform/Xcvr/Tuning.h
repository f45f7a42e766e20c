#pragma once
// The automatic tuning set of a CMIS slot: per-lane receiver output values
// that a tuning source (the Korvid family) offers in place of the module's own
// defaults, published by raising the set's generation.
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

namespace Xcvr {

#define CMIS_TUNING_SET_CONFIG_FIELDS( A, P, C, E, O )                            \
   C( LaneId, std::uint8_t, rxOutputPostEmphasis )                                \
   C( LaneId, std::uint8_t, rxOutputPreEmphasis )                                 \
   C( LaneId, std::uint8_t, rxOutputAmplitude )
// The generation (id, valid) of the base says whether the values are in force.
VYR_ENTITY_CLASS( CmisTuningSetConfig, Zumb::GenerationEntity, CMIS_TUNING_SET_CONFIG_FIELDS )

Vyr::Ptr< CmisTuningSetConfig > cmisTuningSetConfigFactory( std::string const & name );

// The slot's set in the auto-tuning directory: the one held under that name,
// otherwise a new one stored there. Null when the name is taken by an entity
// of another type.
Vyr::Ptr< CmisTuningSetConfig > cmisAutoTuningConfigIs( XcvrAutoTuningConfigDir & dir,
                                                        std::string const & name );
Vyr::Ptr< CmisTuningSetConfig > cmisAutoTuningConfig( XcvrAutoTuningConfigDir const & dir,
                                                      std::string const & name );

// The name of the Korvid transceiver that belongs to a parent slot
// ("Ethernet1" gives "Ethernet1/Korvid").
std::string korvidXcvrNameFromParentXcvrName( std::string const & parent );

} // namespace Xcvr
