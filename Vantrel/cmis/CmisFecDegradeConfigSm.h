#pragma once
// Coherent FEC-degrade thresholds of a CMIS module: a child of the
// configuration machine, and the machine of fecDegradeChange on its own.
// Today it is the least machine that ends either run: it takes
// fecDegradeChange off the pending set and ends; writing the thresholds
// comes with the module features.
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

class CmisFecDegradeConfigSm : public CmisConfigChildSm {
 public:
   CmisFecDegradeConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                           Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisFecDegradeConfigSm > CmisFecDegradeConfigSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }

   void enter() override;
   void exit() override;

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::CmisFecDegradeConfigSm::stop()";
   }

 private:
   Vyr::Ptr< Hardware::UbokRequest > request_;
   bool ended_ = false;
};

} // namespace Moduvar
