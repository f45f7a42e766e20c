#pragma once
// Management interfaces: "Management<n>" (and its sub-interfaces).
#include "Quilo/Quilo.h"

namespace Quilo {

struct MgmtIntfId {
   static bool isMgmtIntfId( IntfId const & id ) {
      static constexpr std::string_view prefix = "Management";
      return id.toString().compare( 0, prefix.size(), prefix ) == 0;
   }
};

} // namespace Quilo
