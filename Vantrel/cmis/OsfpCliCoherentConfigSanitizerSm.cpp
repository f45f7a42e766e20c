#include "Vantrel/cmis/OsfpCliCoherentConfigSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Fec = Xcvr::CmisCoherentFec;
using Xcvr::ResolvedConfigState;

namespace {
char const * letter( Fec f ) { return f == Fec::coherentFecO ? "O" : "C"; }
} // namespace

CmisCoherentConfigSanitizer::CmisCoherentConfigSanitizer(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & phyCliCoherentConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : xcvrStatus_( xcvrStatus ), phyCliCoherentConfig_( phyCliCoherentConfig ), cmisConfigCli_( cmisConfigCli ) {
   if ( phyCliCoherentConfig_ ) {
      vyrPhyCliCoherentConfig_ =
         std::make_unique< SanitizerReactor< CmisCoherentConfigSanitizer, Hardware::Phy::PhyCliCoherentConfig > >(
            phyCliCoherentConfig_, this, &CmisCoherentConfigSanitizer::onPhyCliCoherentConfig,
            std::initializer_list< std::string_view >{ Hardware::Phy::PhyCliCoherentConfig::Attr::fecEncoding } );
   }
}

CmisCoherentConfigSanitizer::~CmisCoherentConfigSanitizer() { vyrDoZombieReactors( true ); }

Vyr::Ptr< CmisCoherentConfigSanitizer > CmisCoherentConfigSanitizer::CmisCoherentConfigSanitizerIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus,
   Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & phyCliCoherentConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCoherentConfigSanitizer >( xcvrStatus, phyCliCoherentConfig, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCoherentConfigSanitizer::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrPhyCliCoherentConfig_ ) vyrPhyCliCoherentConfig_->isZombieIs( z );
}

void CmisCoherentConfigSanitizer::onPhyCliCoherentConfig( std::string_view attr, std::string const & ) {
   if ( attr == Hardware::Phy::PhyCliCoherentConfig::Attr::fecEncoding ) handleCoherentFecChange();
}

Fec CmisCoherentConfigSanitizer::computeAvailableDefaultFec() const {
   auto const caps = xcvrStatus_ ? xcvrStatus_->fecCapabilities() : Xcvr::CmisCoherentFecCapabilities{};
   VANTREL_ASSERT( caps.cFecSupported || caps.oFecSupported,
                   "xcvrStatus()->fecCapabilities().cFecSupported || xcvrStatus()->fecCapabilities().oFecSupported" );
   return caps.cFecSupported ? Fec::coherentFecC : Fec::coherentFecO;
}

void CmisCoherentConfigSanitizer::handleCoherentFecChange() {
   CMIS_SM_TRACE( name() );
   if ( !cmisConfigCli_ || !xcvrStatus_ ) return;
   auto const caps = xcvrStatus_->fecCapabilities();
   auto const n = name();
   Fec fec;
   if ( !phyCliCoherentConfig_ ) {
      fec = computeAvailableDefaultFec();
      VTRACE( moduvarSmTrace(), 1, "{} handleCoherentFecChange FEC config removed, reverting back to {}-FEC", n,
              letter( fec ) );
   } else {
      std::uint8_t const setting = phyCliCoherentConfig_->fecEncoding();
      if ( setting == Phy::Coherent::coherentEncodingOFec && !caps.oFecSupported ) {
         fec = Fec::coherentFecC;
         VTRACE( moduvarSmTrace(), 1, "{} handleCoherentFecChange O-FEC config not supported, configuring C-FEC", n );
      } else if ( setting == Phy::Coherent::coherentEncodingCFec && !caps.cFecSupported ) {
         fec = Fec::coherentFecO;
         VTRACE( moduvarSmTrace(), 1, "{} handleCoherentFecChange C-FEC config not supported, configuring O-FEC", n );
      } else if ( setting == Phy::Coherent::coherentEncodingOFec ) {
         fec = Fec::coherentFecO;
      } else if ( setting == Phy::Coherent::coherentEncodingCFec ) {
         fec = Fec::coherentFecC;
      } else {
         fec = computeAvailableDefaultFec();
         if ( setting != Phy::Coherent::coherentEncodingNone ) {
            VTRACE( moduvarSmTrace(), 1,
                    "{} handleCoherentFecChange FEC config not supported: {} configuring {}-FEC by default", n,
                    setting, letter( fec ) );
         }
      }
   }
   VTRACE( moduvarSmTrace(), 1, "{} handleCoherentFecChange new FEC config: {}-FEC", n, letter( fec ) );
   cmisConfigCli_->coherentCliConfigIs( { fec, ResolvedConfigState::resolvedConfigValid } );
}

// ---------------------------------------------------------------- the frame's side

void CmisCliConfigSanitizer::handleCoherentConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfig_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) handleCoherentConfigChange( intf );
}

void CmisCliConfigSanitizer::handleCoherentConfigChange( Pelin::String const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handleCoherentConfigChange intf ignored {}", name(), intf );
      return;
   }
   auto const caps = xcvrStatus_ ? xcvrStatus_->fecCapabilities() : Xcvr::CmisCoherentFecCapabilities{};
   if ( !caps.cFecSupported && !caps.oFecSupported ) {
      cmisConfigCli_->coherentCliConfigIs( {} );
      cmisCoherentConfigSanitizerSmDel();
      VTRACE( moduvarSmTrace(), 5,
              "{} handleCoherentConfigChange coherent FEC not supported, coherentFecConfig changes ignored", name() );
      return;
   }
   if ( phyCliConfigDir_ ) {
      auto const entry = phyCliConfigDir_->phyCliCoherentConfig( intf );
      auto const child = cmisCoherentConfigSanitizerSmIs( xcvrStatus_, entry, cmisConfigCli_ );
      child->handleCoherentFecChange();
      VTRACE( moduvarSmTrace(), 5,
              "{} handleCoherentConfigChange phyCliCoherentConfig changed, start cmisCoherentConfigSanitizerSm",
              name() );
      return;
   }
   Fec const fec = caps.cFecSupported ? Fec::coherentFecC : Fec::coherentFecO;
   VTRACE( moduvarSmTrace(), 8, "{} handleCoherentConfigChange phyCliConfigDir null, default FEC chosen: {}-FEC",
           name(), letter( fec ) );
   cmisConfigCli_->coherentCliConfigIs( { fec, ResolvedConfigState::resolvedConfigValid } );
   cmisCoherentConfigSanitizerSmDel();
}

Vyr::Ptr< CmisCoherentConfigSanitizer > CmisCliConfigSanitizer::cmisCoherentConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Hardware::Phy::PhyCliCoherentConfig const > const & entry,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( coherentSm_ && coherentSm_->inputs() == std::tie( st, entry, cli ) ) return coherentSm_;
   cmisCoherentConfigSanitizerSmDel();
   coherentSm_ = CmisCoherentConfigSanitizer::CmisCoherentConfigSanitizerIs( st, entry, cli );
   return coherentSm_;
}

void CmisCliConfigSanitizer::cmisCoherentConfigSanitizerSmDel() {
   if ( !coherentSm_ ) return;
   coherentSm_->vyrDoZombieReactors( true );
   coherentSm_->hasNotificationActiveIs( false );
   coherentSm_ = nullptr;
}

void CmisCliConfigSanitizer::handleCmisFecDegradeConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !started_ ) return;
   Xcvr::CoherentCmis::CmisFecDegradeSanitizedConfig v;
   v.valid = true;
   if ( xcvrConfigCli_ ) {
      auto const & c = xcvrConfigCli_->fecDegradeConfig();
      VTRACE( moduvarSmTrace(), 7,
              "{} FEC Excessive degrade config enabled:{} thresholds raise {} clear {}  Detected degrade config "
              "enabled:{} thresholds raise {} clear {} ",
              name(), c.excessiveEnabled, c.excessiveRaise, c.excessiveClear, c.detectedEnabled, c.detectedRaise,
              c.detectedClear );
      if ( c.excessiveEnabled ) {
         v.excessiveEnabled = 1;
         v.excessiveRaise = Xcvr::encodeF16( c.excessiveRaise );
         v.excessiveClear = Xcvr::encodeF16( c.excessiveClear );
      }
      if ( c.detectedEnabled ) {
         v.detectedEnabled = 1;
         v.detectedRaise = Xcvr::encodeF16( c.detectedRaise );
         v.detectedClear = Xcvr::encodeF16( c.detectedClear );
      }
   }
   VTRACE( moduvarSmTrace(), 7,
           "{} FEC Excessive degrade sanitized enabled:{} thresholds: raise {:x} clear {:x} Detected degrade "
           "enabled:{} thresholds: raise {:x} clear {:x}",
           name(), v.excessiveEnabled, v.excessiveRaise, v.excessiveClear, v.detectedEnabled, v.detectedRaise,
           v.detectedClear );
   cmisConfigCli_->coherentCmisFecDegradeConfigIs( v );
   auto helper = cmisCoherentStatusHelperFactory( xcvrStatus_, xcvrConfig_, xcvrConfigCli_,
                                                  cmisConfigCli_->coherentCmisFecDegradeConfig(),
                                                  cmisCoherentStatusDir_ );
   helper->updateCmisFecDegradeStatus();
}

} // namespace Moduvar
