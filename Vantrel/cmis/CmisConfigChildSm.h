#pragma once
// What the machines that the configuration machine runs as children share:
// the completed flag their exit() raises once when they run as a child (the
// configuration machine watches it and moves its chain on), and the tests of
// which setting a machine runs in. Stand-alone (the controller's active
// machine) a child hands control back with the controller's transition()
// instead.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

#define CMIS_CONFIG_CHILD_SM_FIELDS( A, P, C, E, O ) A( bool, completed, false )

class CmisConfigChildSm : public OsfpBaseSm {
 public:
   using Base = OsfpBaseSm;
   CmisConfigChildSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm )
         : OsfpBaseSm( ocsd, ctrlSm ) {}
   VYR_FIELDS( CMIS_CONFIG_CHILD_SM_FIELDS )

   // This machine is the controller's active machine.
   bool standAlone() const;
   // The controller's active machine is of kind k.
   bool activeSmIs( OsfpOperSmType k ) const;
   // Raises completed once; the owner's reactor runs the next link inside.
   void complete() { completedIs( true ); }
   // Puts the outstanding request, if any, out of use (state 2).
   void abandonOutstandingRequest();
   // Stops the child for an owner that abandons its run: the child's checks,
   // the clock off and the outstanding request put out of use. The scoped
   // trace names the child's own stop().
   void stop();

 protected:
   // The child's stop() as its scoped trace names it.
   virtual char const * stopTraceName() const = 0;
   // What must hold when the child is stopped: by default, that it runs
   // under the configuration machine.
   virtual void stopChecks() const;
};

} // namespace Moduvar
