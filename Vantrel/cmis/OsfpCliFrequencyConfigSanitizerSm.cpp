#include "Vantrel/cmis/OsfpCliFrequencyConfigSanitizerSm.h"

#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

CmisCliFrequencyConfigSanitizer::CmisCliFrequencyConfigSanitizer(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::TuningConfig const > const & tuningConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli )
      : xcvrStatus_( xcvrStatus ), tuningConfig_( tuningConfig ), cmisConfigCli_( cmisConfigCli ) {
   if ( tuningConfig_ ) {
      vyrTuningConfig_ = std::make_unique< SanitizerReactor< CmisCliFrequencyConfigSanitizer, Xcvr::TuningConfig > >(
         tuningConfig_, this, &CmisCliFrequencyConfigSanitizer::onTuningConfig,
         std::initializer_list< std::string_view >{ Xcvr::TuningConfig::Attr::frequency } );
   }
   handleInitialized();
}

CmisCliFrequencyConfigSanitizer::~CmisCliFrequencyConfigSanitizer() { vyrDoZombieReactors( true ); }

Vyr::Ptr< CmisCliFrequencyConfigSanitizer > CmisCliFrequencyConfigSanitizer::CmisCliFrequencyConfigSanitizerIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & xcvrStatus, Vyr::Ptr< Xcvr::TuningConfig const > const & tuningConfig,
   Vyr::Ptr< CmisCliConfig > const & cmisConfigCli ) {
   auto s = Vyr::make< CmisCliFrequencyConfigSanitizer >( xcvrStatus, tuningConfig, cmisConfigCli );
   s->hasNotificationActiveIs( true );
   return s;
}

void CmisCliFrequencyConfigSanitizer::vyrDoZombieReactors( bool z ) {
   deleting_ = z;
   if ( vyrTuningConfig_ ) vyrTuningConfig_->isZombieIs( z );
}

void CmisCliFrequencyConfigSanitizer::onTuningConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::TuningConfig::Attr::frequency ) handleFrequencyChange();
}

Vyr::Ptr< Xcvr::CmisFrequencyTuningHelper > CmisCliFrequencyConfigSanitizer::cmisFrequencyTuningHelperIs(
   Vyr::Ptr< Xcvr::CmisStatus const > const & st, Vyr::Ptr< Xcvr::TuningConfig const > const & cfg ) {
   if ( helper_ && helper_->inputs() == std::tie( st, cfg ) ) return helper_;
   helper_ = Xcvr::CmisFrequencyTuningHelper::CmisFrequencyTuningHelperIs( st, cfg );
   return helper_;
}

Vyr::Ptr< Xcvr::CmisFrequencyTuningHelper > CmisCliFrequencyConfigSanitizer::cmisFrequencyTuningHelperDel() {
   return std::exchange( helper_, nullptr );
}

void CmisCliFrequencyConfigSanitizer::handleFrequencyChange() {
   CMIS_SM_TRACE( name() );
   if ( !cmisConfigCli_ ) return;
   auto const h = cmisFrequencyTuningHelperIs( xcvrStatus_, tuningConfig_ );
   auto const v = h->resolveCmisFrequency();
   cmisFrequencyTuningHelperDel();
   ++runs_;
   VTRACE( moduvarSmTrace(), 1, "{} handleFrequencyChange new frequency {} sanitized state {} sanitized grid {} channel {}",
           name(), tuningConfig_ ? tuningConfig_->frequency() : 0u, v.state,
           toString( static_cast< Xcvr::GridSpacing >( v.gridSpacing ) ), v.channel );
   // Only the request is published here: the status shows a frequency once
   // the tuning machine has programmed the module with it.
   cmisConfigCli_->cmisFrequencyTuningCliConfigIs( v );
}

// ---------------------------------------------------------------- the frame's side

void CmisCliConfigSanitizer::handleFrequencyTuningConfigChange() {
   CMIS_SM_TRACE( name() );
   if ( !xcvrConfig_ ) return;
   for ( auto const & [ lane, intf ] : xcvrConfig_->intfNameMap() ) handleFrequencyTuningConfigChange( intf );
}

void CmisCliConfigSanitizer::handleFrequencyTuningConfigChange( Pelin::String const & intf ) {
   CMIS_SM_TRACE( name() );
   if ( intf != primaryIntf() ) {
      VTRACE( moduvarSmTrace(), 8, "{} handleFrequencyTuningConfigChange intf {}", name(), intf );
      return;
   }
   if ( !xcvrStatus_ || !xgc_ ) return;
   if ( !xcvrStatus_->capabilities().frequencyTunable ) {
      cmisConfigCli_->cmisFrequencyTuningCliConfigIs( {} );
      cmisCliFrequencyConfigSanitizerSmDel();
      VTRACE( moduvarSmTrace(), 5, "{} handleFrequencyTuningConfigChange non-tunable module, tuningConfig changes ignored",
              name() );
      return;
   }
   auto const entry = xgc_->tuningConfig( intf );
   if ( !entry ) {
      cmisCliFrequencyConfigSanitizerSmDel();
      xcvrStatus_->setDefaultItuTuningConfig();
      Xcvr::CmisFrequencyTuningCliConfig none;
      none.state = static_cast< std::uint8_t >( Xcvr::ResolvedConfigState::resolvedConfigNotRequested );
      cmisConfigCli_->cmisFrequencyTuningCliConfigIs( none );
      VTRACE( moduvarSmTrace(), 5,
              "{} handleFrequencyTuningConfigChange tuningConfig removed, stop frequencyConfigSanitizerSm", name() );
      return;
   }
   cmisCliFrequencyConfigSanitizerSmIs( xcvrStatus_, entry, cmisConfigCli_ );
   VTRACE( moduvarSmTrace(), 5,
           "{} handleFrequencyTuningConfigChange tuningConfig added, start frequencyConfigSanitizerSm", name() );
}

Vyr::Ptr< CmisCliFrequencyConfigSanitizer > CmisCliConfigSanitizer::cmisCliFrequencyConfigSanitizerSmIs(
   Vyr::Ptr< Xcvr::CmisStatus > const & st, Vyr::Ptr< Xcvr::TuningConfig const > const & entry,
   Vyr::Ptr< CmisCliConfig > const & cli ) {
   if ( frequencySm_ && frequencySm_->inputs() == std::tie( st, entry, cli ) ) return frequencySm_;
   cmisCliFrequencyConfigSanitizerSmDel();
   frequencySm_ = CmisCliFrequencyConfigSanitizer::CmisCliFrequencyConfigSanitizerIs( st, entry, cli );
   return frequencySm_;
}

void CmisCliConfigSanitizer::cmisCliFrequencyConfigSanitizerSmDel() {
   if ( !frequencySm_ ) return;
   frequencySm_->vyrDoZombieReactors( true );
   frequencySm_->hasNotificationActiveIs( false );
   frequencySm_ = nullptr;
}

} // namespace Moduvar
