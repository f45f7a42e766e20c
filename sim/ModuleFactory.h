#pragma once
// The simulated module for an image: a CmisModule when the identifier (byte
// 0) is a CMIS one, the plain PagedModule (SFF-8472 or SFF-8636 map, chosen
// from the image) otherwise.
#include "sim/Module.h"
#include "sim/ModuleImage.h"

namespace Sim {

class ModuleFactory {
 public:
   static Vyr::Ptr< Module > makeModule( ModuleImage const & image );
};

} // namespace Sim
