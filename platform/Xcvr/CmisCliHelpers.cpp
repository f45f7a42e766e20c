#include "Xcvr/CmisCliHelpers.h"

namespace Xcvr {

Vyr::Ptr< CmisFrequencyTuningHelper > CmisFrequencyTuningHelper::CmisFrequencyTuningHelperIs(
   Vyr::Ptr< CmisStatus const > status, Vyr::Ptr< TuningConfig const > config ) {
   auto h = Vyr::make< CmisFrequencyTuningHelper >( std::move( status ), std::move( config ) );
   h->hasNotificationActiveIs( true );
   return h;
}

CmisFrequencyTuningCliConfig CmisFrequencyTuningHelper::resolveCmisFrequency() const {
   CmisFrequencyTuningCliConfig out;
   if ( !config_ ) return out;
   out.frequencyGhz = config_->frequency() / 1000.0;
   if ( !status_ || config_->frequency() == 0 ) return out;
   for ( auto const & [ grid, range ] : status_->cmisFrequencyTuningRangeMap() ) {
      if ( range.lowGhz <= out.frequencyGhz && out.frequencyGhz <= range.highGhz && range.highGhz > 0 ) {
         out.state = static_cast< std::uint8_t >( ResolvedConfigState::resolvedConfigValid );
         break;
      }
   }
   return out;
}

Vyr::Ptr< PerfMonCliConfigHelper > PerfMonCliConfigHelper::PerfMonCliConfigHelperIs(
   Vyr::Ptr< PerformanceMonitoringConfig const > config ) {
   auto h = Vyr::make< PerfMonCliConfigHelper >( std::move( config ) );
   h->hasNotificationActiveIs( true );
   return h;
}

PerfMonSanitizedCliConfig PerfMonCliConfigHelper::resolvePerformanceMonitoringConfig( bool global ) const {
   bool const on = config_ ? config_->enabled() : global;
   return { static_cast< std::uint8_t >( on ? 1 : 0 ) };
}

} // namespace Xcvr
