#pragma once
// The platform's helpers that resolve a CMIS slot's command-line requests
// into the values its sanitizer publishes unchanged: the laser frequency of a
// tunable module and the performance-monitoring setting of an interface.
#include "Xcvr/CmisStatus.h"

namespace Xcvr {

// Resolves an interface's tuning request (frequency in MHz) against the
// module's tuning ranges: valid (state 1) with the frequency in GHz when it
// lies within a range the module offers; otherwise not valid (state 0) with
// the asked frequency. A request without a frequency is not valid.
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
