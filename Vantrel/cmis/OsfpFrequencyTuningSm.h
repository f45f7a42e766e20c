#pragma once
// Laser frequency tuning of a tunable CMIS module. It runs only inside the
// configuration machine (the frequencyTuningChange operation starts that
// machine). Today it is the least machine that ends the configuration link:
// it takes frequencyTuningChange off the pending set and ends at once,
// reporting success under a configuration machine; programming the laser
// comes with the module features.
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

#define OSFP_FREQUENCY_TUNING_SM_FIELDS( A, P, C, E, O ) A( bool, success, false )

class OsfpFrequencyTuningSm : public CmisConfigChildSm {
 public:
   using Base = CmisConfigChildSm;
   using Request = Vyr::Ptr< Hardware::UbokRequest >;
   OsfpFrequencyTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                          Request const & frequencyTuningReadConfigRequest,
                          Request const & dataPathDeinitRequest,
                          Request const & dataPathDeinitStateReadRequest,
                          Request const & frequencyTuningRequest );
   static Vyr::Ptr< OsfpFrequencyTuningSm > OsfpFrequencyTuningSmIs(
      Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
      Request const & frequencyTuningReadConfigRequest, Request const & dataPathDeinitRequest,
      Request const & dataPathDeinitStateReadRequest, Request const & frequencyTuningRequest );
   VYR_FIELDS( OSFP_FREQUENCY_TUNING_SM_FIELDS )

   Request const & frequencyTuningReadConfigRequest() const { return readConfigRequest_; }
   Request const & dataPathDeinitRequest() const { return deinitRequest_; }
   Request const & dataPathDeinitStateReadRequest() const { return deinitStateReadRequest_; }
   Request const & frequencyTuningRequest() const { return tuningRequest_; }

   void enter() override;
   void exit() override;

 protected:
   char const * stopTraceName() const override {
      return "void Moduvar::OsfpFrequencyTuningSm::stop()";
   }

 private:
   Request readConfigRequest_;
   Request deinitRequest_;
   Request deinitStateReadRequest_;
   Request tuningRequest_;
};

} // namespace Moduvar
