#pragma once
// The choice, for a QSFP port that can run as a Tindle port, between the
// managed QSFP controller and the unmanaged port's publisher
// (TindlePortUpdater): the controller while the port's command-line
// configuration asks for forced QSFP management, the publisher otherwise.
// Both live in the agent's collections; the selector only has the agent
// create and remove them, and keeps exactly one of them once started. A
// selector that goes away takes its port's machine with it.
#include "Vyr/Vyr.h"
#include "Xcvr/Xcvr.h"

#include <memory>
#include <string>

namespace Moduvar {

class ModuvarAgentSm;

class QsfpPortControllerSelectorSm : public Vyr::PtrInterface {
 public:
   static Vyr::Ptr< QsfpPortControllerSelectorSm > QsfpPortControllerSelectorSmIs( std::string const & name,
                                                                                  ModuvarAgentSm * agent );
   QsfpPortControllerSelectorSm( std::string const & name, ModuvarAgentSm * agent );
   ~QsfpPortControllerSelectorSm() override;

   std::string const & name() const { return name_; }
   ModuvarAgentSm * moduvarAgentSm() const { return agent_; }
   bool started() const { return started_; }
   Xcvr::XcvrConfigCli const * xcvrConfigCli() const;

   void xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli );
   void xcvrConfigCliDel();
   void handleXcvrConfigCli();
   void handleModeChange();
   void cleanup();
   void start();
   // The agent going away: nothing is asked of it any more.
   void ownerDel() { agent_ = nullptr; }
   void hasNotificationActiveIs( bool on ) override;

 private:
   class VyrXcvrConfigCli;
   std::string name_;
   ModuvarAgentSm * agent_;
   std::unique_ptr< VyrXcvrConfigCli > vyrXcvrConfigCli_;
   bool started_ = false;
};

Vyr::Ptr< QsfpPortControllerSelectorSm > qsfpPortControllerSelectorSmFactory( std::string const & name,
                                                                              ModuvarAgentSm * agent );

} // namespace Moduvar
