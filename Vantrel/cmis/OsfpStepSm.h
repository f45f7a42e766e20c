#pragma once
// Base of the sub-state machines that work in request steps: each step owns
// one of the machine's requests, the completion of the outstanding request
// goes to the handler of the step that owns it, and the retry the controller
// grants after a failed transfer runs that step again.
#include "Vantrel/cmis/OsfpOperSm.h"

#include <functional>
#include <vector>

namespace Moduvar {

class OsfpStepSm : public OsfpBaseSm {
 public:
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   using OsfpBaseSm::OsfpBaseSm;

   // The outstanding request completed: its step's handler, unless the run
   // has ended. A request no step owns (a child's) is the child's business.
   void handleSmbusRequest() override;

 protected:
   struct Step {
      Request request;
      std::function< void() > completion;
      std::function< void() > retry;
   };
   void stepsIs( std::vector< Step > steps ) { steps_ = std::move( steps ); }
   // Whether the run has ended; completions and retries are ignored then.
   virtual bool runEnded() const = 0;
   // The clock's expiry after a failed transfer: the clock off, and whether
   // the run is still there to retry (traced). The machine then asserts an
   // outstanding request and retries it.
   bool retryDue();
   // Runs the retry of the step that owns the outstanding request; false
   // when none owns it.
   bool retryOutstandingStep();
   // Clock off, SMBus trace off, control back to the controller.
   void handBack();

 private:
   Step const * stepOf( Hardware::UbokRequest const * req ) const;

   std::vector< Step > steps_;
};

} // namespace Moduvar
