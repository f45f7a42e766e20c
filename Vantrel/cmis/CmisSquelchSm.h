#pragma once
// Receiver auto-squelch of a CMIS module, run only inside the configuration
// machine (squelchChange starts that machine). Today it is the least machine
// that ends its link: it takes squelchChange off the pending set and ends;
// programming the squelch controls comes with the module features.
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

class CmisSquelchSm : public CmisConfigChildSm {
 public:
   CmisSquelchSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                  Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisSquelchSm > CmisSquelchSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }

   void enter() override;
   void exit() override;

 protected:
   char const * stopTraceName() const override { return "void Moduvar::CmisSquelchSm::stop()"; }

 private:
   Vyr::Ptr< Hardware::UbokRequest > request_;
};

} // namespace Moduvar
