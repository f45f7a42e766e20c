#pragma once
// Per-lane target transmitter output power of a CMIS module, run as a child
// of the configuration machine or of the transmitter configuration machine.
// Today it is the least machine that ends its link: it takes
// txOutputPowerChange off the pending set and ends; writing the target
// power comes with the module features.
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

class CmisTxOutputPowerSm : public CmisConfigChildSm {
 public:
   CmisTxOutputPowerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                        Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< CmisTxOutputPowerSm > CmisTxOutputPowerSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & request() const { return request_; }

   void enter() override;
   void exit() override;

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::CmisTxOutputPowerSm::stop()";
   }
   void stopChecks() const override;

 private:
   bool underParent() const;
   Vyr::Ptr< Hardware::UbokRequest > request_;
};

} // namespace Moduvar
