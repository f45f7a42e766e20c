#pragma once
// Laser frequency tuning of a CMIS slot: the tuning request of the slot's
// primary interface (Xgc tuningConfig), resolved by the platform's
// frequency helper against the module and published as
// cmisFrequencyTuningCliConfig. One CmisCliFrequencyConfigSanitizer per slot
// while the module is tunable and a request exists; it is made again only
// when its status, its request entry or its output is another object.
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Xcvr/CmisCliHelpers.h"

namespace Moduvar {

class CmisCliFrequencyConfigSanitizer : public Vyr::PtrInterface {
 public:
   CmisCliFrequencyConfigSanitizer( Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                    Vyr::Ptr< Xcvr::TuningConfig const > const & tuningConfig,
                                    Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   ~CmisCliFrequencyConfigSanitizer() override;
   static Vyr::Ptr< CmisCliFrequencyConfigSanitizer > CmisCliFrequencyConfigSanitizerIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::TuningConfig const > const & tuningConfig,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const { return std::tie( xcvrStatus_, tuningConfig_, cmisConfigCli_ ); }
   Pelin::String name() const { return xcvrStatus_ ? xcvrStatus_->name() : Pelin::String(); }
   bool deleting() const { return deleting_; }
   void handleFrequencyChange();
   void handleInitialized() { handleFrequencyChange(); }
   Vyr::Ptr< Xcvr::CmisFrequencyTuningHelper > cmisFrequencyTuningHelperIs(
      Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::TuningConfig const > const & cfg );
   Vyr::Ptr< Xcvr::CmisFrequencyTuningHelper > cmisFrequencyTuningHelperDel();
   // How often a run resolved the request (each run makes a fresh helper).
   std::uint32_t runs() const { return runs_; }
   void vyrDoZombieReactors( bool z );

 private:
   void onTuningConfig( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Xcvr::TuningConfig const > tuningConfig_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   Vyr::Ptr< Xcvr::CmisFrequencyTuningHelper > helper_;
   std::unique_ptr< SanitizerReactor< CmisCliFrequencyConfigSanitizer, Xcvr::TuningConfig > > vyrTuningConfig_;
   std::uint32_t runs_ = 0;
   bool deleting_ = false;
};

} // namespace Moduvar
