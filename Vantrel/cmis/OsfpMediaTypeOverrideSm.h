#pragma once
// Applies the operator's media-type override: copies it into the status and
// makes the slot look pulled and re-inserted, so that everything reading the
// status learns the module anew (a reset and a fresh EEPROM read follow).
// During a hitless reload only the override is written.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class OsfpMediaTypeOverrideSm : public OsfpBaseSm {
 public:
   OsfpMediaTypeOverrideSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );
   void enter() override;
   void exit() override;
   // Events stay masked for the machine's whole (synchronous) life.
   void handleEvent() override;
};

Vyr::Ptr< OsfpMediaTypeOverrideSm > OsfpMediaTypeOverrideSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );

} // namespace Moduvar
