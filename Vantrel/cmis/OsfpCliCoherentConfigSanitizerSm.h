#pragma once
// Coherent FEC of a CMIS slot: the FEC mode configured on the slot's primary
// interface (PHY command line), resolved against the modes the module
// supports and published as coherentCliConfig. One CmisCoherentConfigSanitizer
// per slot while the module supports a coherent FEC and the PHY command-line
// directory exists. Also the coherent status helper the FEC-degrade handler
// has refresh the interface's FEC-degrade status.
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

// The coherent status helper of the CMIS module features, as far as the
// FEC-degrade handler needs it: it is handed the slot's status,
// configurations, the sanitized FEC-degrade value and the coherent status
// directory, and refreshes the primary interface's FEC-degrade status. The
// module features keep no FEC-degrade status per interface yet: the helper
// only traces what it was asked.
class CmisCoherentStatusHelper : public Vyr::PtrInterface {
 public:
   CmisCoherentStatusHelper( Vyr::Ptr< Xcvr::CmisStatus const > st, Vyr::Ptr< Xcvr::CmisConfig const > cfg,
                             Vyr::Ptr< Xcvr::XcvrConfigCli const > cli,
                             Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig degrade,
                             Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > dir )
         : status_( std::move( st ) ), config_( std::move( cfg ) ), cli_( std::move( cli ) ), degrade_( degrade ),
           dir_( std::move( dir ) ) {}
   void updateCmisFecDegradeStatus();
   std::uint32_t updates() const { return updates_; }

 private:
   Vyr::Ptr< Xcvr::CmisStatus const > status_;
   Vyr::Ptr< Xcvr::CmisConfig const > config_;
   Vyr::Ptr< Xcvr::XcvrConfigCli const > cli_;
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig degrade_;
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > dir_;
   std::uint32_t updates_ = 0;
};
Vyr::Ptr< CmisCoherentStatusHelper > cmisCoherentStatusHelperFactory(
   Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::CmisConfig const > const & cfg,
   Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli,
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig const & degrade,
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > const & dir );

} // namespace Moduvar
