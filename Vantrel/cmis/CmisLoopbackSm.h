#pragma once
// Host-side and media-side loopback of a CMIS module: the machine of
// loopbackConfig, and the last child of the configuration machine, where an
// adapter stands in for the controller. Every call to its owner goes
// through the controller interface it was given (iCtrlSm). Today it is the
// least machine that ends either run: it takes loopbackConfig off the
// pending set and ends; reading and writing the loopback controls comes with
// the test-pattern and loopback features.
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar::CmisLoopback {

class Sm : public OsfpBaseSm {
 public:
   Sm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm, IOsfpCtrlSm * iCtrlSm,
       Vyr::Ptr< Hardware::UbokRequest > const & request );
   static Vyr::Ptr< Sm > SmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                               IOsfpCtrlSm * iCtrlSm,
                               Vyr::Ptr< Hardware::UbokRequest > const & request );
   Vyr::Ptr< Hardware::UbokRequest > const & loopbackRequest() const { return request_; }

   void enter() override;
   void exit() override;
   void handleEvent() override;

 private:
   Vyr::Ptr< Hardware::UbokRequest > request_;
   bool ended_ = false;
};

} // namespace Moduvar::CmisLoopback
