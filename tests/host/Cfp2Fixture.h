#pragma once
// What the CFP2 host tests look at in their one CFP2 slot, "Ethernet1": its
// controller, its published status, its simulated module and its run-time
// pin configuration; and members of the host's status JSON by path.
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/Cfp2Module.h"
#include "sim/SlotHardware.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <initializer_list>
#include <string>

namespace VantrelTest {

// The compact JSON of the member at path in the host's status JSON (empty:
// no such member).
inline std::string jsonAt( std::string const & json, std::initializer_list< char const * > path ) {
   rapidjson::Document d;
   d.Parse( json.c_str() );
   if ( d.HasParseError() ) return "<unparsed>";
   rapidjson::Value const * v = &d;
   for ( auto const * k : path ) {
      if ( !v->IsObject() || !v->HasMember( k ) ) return "";
      v = &( *v )[ k ];
   }
   rapidjson::StringBuffer b;
   rapidjson::Writer< rapidjson::StringBuffer > w( b );
   v->Accept( w );
   return b.GetString();
}

class Cfp2HostTest : public HostTest {
 protected:
   Vyr::Ptr< Moduvar::Cfp2CtrlSm > sm() { return agentRoot().cfp2CtrlSm( "Ethernet1" ); }
   Vyr::Ptr< Xcvr::Cfp2NewStatus > st() {
      return Vyr::ptrCast< Xcvr::Cfp2NewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Sim::Cfp2Module * module() {
      auto * hw = host().slotHardware( "Ethernet1" );
      return hw ? dynamic_cast< Sim::Cfp2Module * >( hw->module().ptr() ) : nullptr;
   }
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig > rt() {
      return host().hwConfigRt()->cfp2ControllerConfig( "Ethernet1" );
   }
};

} // namespace VantrelTest
