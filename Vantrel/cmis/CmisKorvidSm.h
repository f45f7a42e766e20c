#pragma once
// The resting machine of a Korvid module (media type 16): the module is not
// configured or monitored, only marked warm and let out of low power. On a
// slot that does not support the family its interfaces are err-disabled
// while the machine runs. It stays active until a presence change, a
// media-type change, a faulty verdict or a diagnostic request ends it.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

class CmisKorvidSm : public OsfpBaseSm {
 public:
   CmisKorvidSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm );
   static Vyr::Ptr< CmisKorvidSm > CmisKorvidSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                   OsfpCtrlSm * ctrlSm );

   void enter() override;
   void handleEvent() override;
   void exit() override;
};

Vyr::Ptr< CmisKorvidSm > cmisKorvidSmFactory( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                              OsfpCtrlSm * ctrlSm );

} // namespace Moduvar
