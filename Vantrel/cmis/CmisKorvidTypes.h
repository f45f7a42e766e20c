#pragma once
// Fixed receiver output settings of the Korvid module family, and when they
// apply.
#include "Xcvr/LaneConfig.h"
#include "Xcvr/Tuning.h"

namespace Moduvar {

// The receiver output values a Korvid module is tuned to, per lane.
class KorvidRxTuningSettings : public Vyr::PtrInterface {
 public:
   static constexpr std::uint8_t rxOutputPostEmphasis = 0;
   static constexpr std::uint8_t rxOutputPreEmphasis = 4;
   static constexpr std::uint8_t rxOutputAmplitude = 3;
   // Lanes the settings are written for.
   static constexpr Xcvr::LaneId lanes = 8;
   // The interface link mode under which they apply.
   static constexpr Interface::EthLinkMode linkMode = 21;
};

} // namespace Moduvar
