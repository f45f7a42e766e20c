#pragma once
// Publishes the DOM thresholds in force when the operator overrides the
// module's transmit-power and receive-power alarm and warning thresholds:
// the detected thresholds with the configured power values in their place,
// and the overridden flag. Without an override the override thresholds are
// all minus infinity and the flag is off. No bus traffic: the machine runs
// and ends inside enter().
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class OsfpDomThresholdOverrideSm : public OsfpBaseSm {
 public:
   OsfpDomThresholdOverrideSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus() const;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli() const;

   void enter() override;
   void exit() override;
   // Events stay masked for the machine's whole (synchronous) life.
   void handleEvent() override;
};

Vyr::Ptr< OsfpDomThresholdOverrideSm > OsfpDomThresholdOverrideSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );

} // namespace Moduvar
