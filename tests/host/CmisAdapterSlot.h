#pragma once
// A CMIS cage named "Ethernet1" that the adapter tests put a module of
// another form factor in: the switch of that one cage, the swizzler that runs
// the module, the model a capture's index gives, and the captures they use.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"

#include <gtest/gtest.h>

#include <string>

namespace VantrelTest {

inline std::string const qsfp28Capture = "25-lumentum-lq210cr-caa1.hex";
inline std::string const sfpCapture = "37-finisar-corp-ftlx8571d3bcl.hex";

class CmisAdapterSlot : public HostTest {
 protected:
   VantrelHost::SwitchDesc oneCage( VantrelHost::SlotKind kind, std::string const & image ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "adapter";
      sw.slots.push_back( slot( "Ethernet1", kind, image ) );
      sw.slots.back().lanes = kind == VantrelHost::SlotKind::sfpDd || kind == VantrelHost::SlotKind::dsfp ? 2 : 8;
      sw.slots.back().maxPowerW = 20;
      return sw;
   }
   Vyr::Ptr< Moduvar::CmisSwizzlerSm > swizzler() {
      auto c = ctrl();
      return c ? Vyr::ptrCast< Moduvar::CmisSwizzlerSm >( c->activeSm() ) : Vyr::Ptr< Moduvar::CmisSwizzlerSm >();
   }
   std::string model( std::string const & file ) {
      for ( auto const & r : sffDbIndex() ) {
         if ( r.file == file ) return unpadded( r.model );
      }
      return {};
   }
};

} // namespace VantrelTest
