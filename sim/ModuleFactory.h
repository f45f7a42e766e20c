#pragma once
// The simulated module for an image: a CmisModule when the identifier (byte
// 0) is a CMIS one; a QsfpModule when it is an SFF-8636 one (QSFP, QSFP+,
// QSFP28), or, in a QSFP cage, for any other image without SFF-8472
// diagnostics (a module whose lower page lost its identifier still behaves
// as the QSFP module it is); an SfpModule for an SFF-8472 image, and for
// any image that is not a CMIS one in an SFP cage, with its copper PHY
// (SfpBaseTModule) when the image announces 1000BASE-T or 10GBASE-T; the plain PagedModule (SFF-8472 or SFF-8636 map,
// chosen from the image) otherwise.
#include "sim/Module.h"
#include "sim/ModuleImage.h"

namespace Sim {

class ModuleFactory {
 public:
   enum class Cage : std::uint8_t { any, qsfp, sfp };
   static Vyr::Ptr< Module > makeModule( ModuleImage const & image, Cage cage = Cage::any );
};

} // namespace Sim
