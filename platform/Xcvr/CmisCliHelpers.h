#pragma once
// The platform's helpers that resolve a CMIS slot's command-line requests
// into the values its sanitizer publishes unchanged: the laser frequency of a
// tunable module and the performance-monitoring setting of an interface.
#include "Xcvr/CmisStatus.h"

namespace Xcvr {

// Resolves an interface's tuning request (frequency in MHz) against the
// module's tuning ranges: valid (state 1) when it lies within the range of a
// grid the module offers, either on a channel of that grid (the widest such
// grid) or, where the module has fine tuning, on the nearest channel with an
// offset within the module's fine-tuning range; then with the grid code,
// channel number and offset. Otherwise not valid (state 0) with the asked
// frequency. A request without a frequency is not valid. The key is the
// tuning configuration's name.
class CmisFrequencyTuningHelper : public Vyr::PtrInterface {
 public:
   CmisFrequencyTuningHelper( Vyr::Ptr< CmisStatus const > status, Vyr::Ptr< TuningConfig const > config )
         : status_( std::move( status ) ), config_( std::move( config ) ) {}
   static Vyr::Ptr< CmisFrequencyTuningHelper > CmisFrequencyTuningHelperIs(
      Vyr::Ptr< CmisStatus const > status, Vyr::Ptr< TuningConfig const > config );
   auto inputs() const { return std::tie( status_, config_ ); }
   CmisFrequencyTuningCliConfig resolveCmisFrequency() const;

 private:
   Vyr::Ptr< CmisStatus const > status_;
   Vyr::Ptr< TuningConfig const > config_;
};

// Resolves performance monitoring of an interface: to run (1) when its
// entry asks for it, or without an entry when the global switch does;
// otherwise 0.
class PerfMonCliConfigHelper : public Vyr::PtrInterface {
 public:
   explicit PerfMonCliConfigHelper( Vyr::Ptr< PerformanceMonitoringConfig const > config )
         : config_( std::move( config ) ) {}
   static Vyr::Ptr< PerfMonCliConfigHelper > PerfMonCliConfigHelperIs(
      Vyr::Ptr< PerformanceMonitoringConfig const > config );
   Vyr::Ptr< PerformanceMonitoringConfig const > const & config() const { return config_; }
   PerfMonSanitizedCliConfig resolvePerformanceMonitoringConfig( bool global ) const;

 private:
   Vyr::Ptr< PerformanceMonitoringConfig const > config_;
};

} // namespace Xcvr
