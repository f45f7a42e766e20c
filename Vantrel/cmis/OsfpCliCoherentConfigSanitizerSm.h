#pragma once
// Coherent FEC of a CMIS slot: the FEC mode configured on the slot's primary
// interface (PHY command line), resolved against the modes the module
// supports and published as coherentCliConfig. One CmisCoherentConfigSanitizer
// per slot while the module supports a coherent FEC and the PHY command-line
// directory exists. Also the coherent status helper the FEC-degrade handler
// has refresh the interface's FEC-degrade status.
#include "Vantrel/cmis/CmisCoherentStatusHelper.h"
#include "Vantrel/cmis/CmisCliConfig.h"
#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"

namespace Moduvar {

class CmisCoherentConfigSanitizer : public Vyr::PtrInterface {
 public:
   CmisCoherentConfigSanitizer( Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
                                Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & phyCliCoherentConfig,
                                Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   ~CmisCoherentConfigSanitizer() override;
   static Vyr::Ptr< CmisCoherentConfigSanitizer > CmisCoherentConfigSanitizerIs(
      Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
      Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & phyCliCoherentConfig,
      Vyr::Ptr< CmisCliConfig > const & cmisConfigCli );
   auto inputs() const { return std::tie( xcvrStatus_, phyCliCoherentConfig_, cmisConfigCli_ ); }
   Pelin::String name() const { return xcvrStatus_ ? xcvrStatus_->name() : Pelin::String(); }
   bool deleting() const { return deleting_; }
   void handleCoherentFecChange();
   // C-FEC when the module supports it, else O-FEC (the module supports one
   // of them: the frame makes the sanitizer only then).
   Xcvr::CmisCoherentFec computeAvailableDefaultFec() const;
   void start() { handleCoherentFecChange(); }
   void vyrDoZombieReactors( bool z );

 private:
   void onPhyCliCoherentConfig( std::string_view attr, std::string const & key );
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus_;
   Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > phyCliCoherentConfig_;
   Vyr::Ptr< CmisCliConfig > cmisConfigCli_;
   std::unique_ptr< SanitizerReactor< CmisCoherentConfigSanitizer, Hardware::Phy::PhyCliCoherentConfig > >
      vyrPhyCliCoherentConfig_;
   bool deleting_ = false;
};

} // namespace Moduvar
