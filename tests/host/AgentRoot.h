#pragma once
// The host fixture's way into the agent: its root, and a CMIS slot's
// controller under it.
#include "tests/host/HostFixture.h"
#include "Vantrel/agent/ModuvarAgent.h"

namespace VantrelTest {

inline Moduvar::ModuvarAgentSm & HostTest::agentRoot() {
   return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host_->rootSm() );
}

inline Vyr::Ptr< Moduvar::OsfpCtrlSm > HostTest::ctrl( std::string const & slot ) {
   return agentRoot().osfpCtrlSm( slot );
}

} // namespace VantrelTest
