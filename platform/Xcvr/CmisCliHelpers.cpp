#include "Xcvr/CmisCliHelpers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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
   out.key = config_->name();
   out.frequencyGhz = config_->frequency() / 1000.0;
   if ( !status_ || config_->frequency() == 0 ) return out;
   constexpr double anchorGhz = 193100.0;
   auto const fine = status_->cmisFrequencyTuningCapabilities();
   // A channel of an offered grid first (widest grid first), then the
   // nearest channel with a fine-tuning offset where the module has one.
   std::optional< CmisFrequencyTuningCliConfig > viaFine;
   std::vector< std::pair< double, std::uint8_t > > grids;
   for ( auto const & [ grid, range ] : status_->cmisFrequencyTuningRangeMap() ) {
      double const spacing = gridSpacingGHz( grid );
      if ( spacing <= 0 || range.highGhz <= 0 ) continue;
      if ( out.frequencyGhz < range.lowGhz || out.frequencyGhz > range.highGhz ) continue;
      grids.emplace_back( spacing, grid );
   }
   std::sort( grids.begin(), grids.end(), std::greater<>() );
   for ( auto const & [ spacing, grid ] : grids ) {
      double const n = std::round( ( out.frequencyGhz - anchorGhz ) / spacing );
      if ( n < -32768 || n > 32767 ) continue;
      double const offsetGhz = out.frequencyGhz - ( anchorGhz + n * spacing );
      CmisFrequencyTuningCliConfig c = out;
      c.gridSpacing = grid;
      c.channel = static_cast< std::int16_t >( n );
      if ( std::abs( offsetGhz ) < 1e-6 ) {
         c.state = static_cast< std::uint8_t >( ResolvedConfigState::resolvedConfigValid );
         return c;
      }
      if ( viaFine || !fine.fineTuningSupported ) continue;
      if ( offsetGhz < fine.fineTuningLowOffsetGhz || offsetGhz > fine.fineTuningHighOffsetGhz ) continue;
      double const steps = std::round( offsetGhz * 1000.0 );
      if ( steps < -32768 || steps > 32767 ) continue;
      c.fineTuning = true;
      c.fineTuningOffset = static_cast< std::int16_t >( steps );
      c.state = static_cast< std::uint8_t >( ResolvedConfigState::resolvedConfigValid );
      viaFine = c;
   }
   return viaFine.value_or( out );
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
