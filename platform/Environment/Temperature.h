#pragma once
// The temperature model of the environment library: the configuration of
// every temperature sensor by name, the status each sensor publishes, and
// the warning and fault dampener of temperature readings.
#include "Vyr/Vyr.h"

#include <limits>
#include <optional>

namespace Environment::Temperature {

// A sensor's limits (degrees C): above criticalThreshold the part is
// overheating; targetTemperature is what cooling aims at.
#define TEMP_SENSOR_CONFIG_FIELDS( A, P, C, E, O )                                \
   A( double, criticalThreshold, 85.0 )                                           \
   A( double, targetTemperature, 50.0 )
VYR_ENTITY_CLASS( TempSensorConfig, Vyr::Entity, TEMP_SENSOR_CONFIG_FIELDS )

// The configured sensors, by sensor name.
#define TEMP_CONFIG_FIELDS( A, P, C, E, O ) E( TempSensorConfig, tempSensorConfig )
VYR_ENTITY_CLASS( Config, Vyr::Entity, TEMP_CONFIG_FIELDS )

// What a sensor reports. hwStatus: 1 the reading is good, 2 the readings
// have been implausible for too long, 0 they have been missing for too
// long. thirdPartyXcvr: the sensor sits in a module of another maker.
VYR_ENUM( HwStatus, std::uint8_t, hwStatusMissing = 0, hwStatusOk = 1, hwStatusImplausible = 2 )
#define TEMP_SENSOR_STATUS_FIELDS( A, P, C, E, O )                                \
   A( HwStatus, hwStatus, HwStatus::hwStatusOk )                                  \
   A( double, temperature, -std::numeric_limits< double >::infinity() )           \
   A( double, maxTemperature, -std::numeric_limits< double >::infinity() )        \
   A( double, maxTemperatureTime, 0.0 )                                           \
   A( double, lastUpdateTime, 0.0 )                                               \
   A( bool, thirdPartyXcvr, false )                                               \
   P( TempSensorConfig const, config )
VYR_ENTITY_CLASS( TempSensorStatus, Vyr::Entity, TEMP_SENSOR_STATUS_FIELDS )

// The sensor's status in dir, named as its configuration: created when
// absent (an entry of that name of another type is replaced).
Vyr::Ptr< TempSensorStatus > createEnvTempSensorStatus( Vyr::Ptr< Vyr::Dir > const & dir,
                                                        Vyr::Ptr< TempSensorConfig const > const & config );
void deleteEnvTempSensorStatus( Vyr::Ptr< Vyr::Dir > const & dir,
                                Vyr::Ptr< TempSensorStatus > const & status );

} // namespace Environment::Temperature

namespace Hardware::TempUtils {

// Holds back a fault until the temperature has stayed above the fault limit
// for the dampening duration (with fault dampening on; off, every reading
// above the limit is a fault at once). The time base starts at initTime:
// readings stamped before it count from it.
//   dampenWithTemperature( t, when ): normal (0) at or below the limit,
//   warning (1) within 5 degrees below it, faultPending (2) above it while
//   the duration runs, fault (4) once it has run out.
class WarningFaultDampener : public Vyr::PtrInterface {
 public:
   static constexpr int normal = 0, warning = 1, faultPending = 2, fault = 4;
   static constexpr double warningMargin = 5.0;
   explicit WarningFaultDampener( std::string const & name ) : name_( name ) {}
   std::string const & name() const { return name_; }
   void faultDampeningIs( bool on ) { faultDampening_ = on; }
   bool faultDampening() const { return faultDampening_; }
   void initTime( Vyr::Seconds t ) { initTime_ = t; overSince_.reset(); }
   void dampeningDurationIs( Vyr::Seconds d ) { dampeningDuration_ = d; }
   Vyr::Seconds dampeningDuration() const { return dampeningDuration_; }
   void faultLimitIs( double c ) { faultLimit_ = c; }
   double faultLimit() const { return faultLimit_; }
   int dampenWithTemperature( double t, Vyr::Seconds when );
   // Left until the pending fault (0 without one).
   Vyr::Seconds timeToFault() const { return timeToFault_; }

 private:
   std::string name_;
   bool faultDampening_ = false;
   Vyr::Seconds initTime_ = 0.0;
   Vyr::Seconds dampeningDuration_ = 0.0;
   double faultLimit_ = std::numeric_limits< double >::infinity();
   std::optional< Vyr::Seconds > overSince_;
   Vyr::Seconds timeToFault_ = 0.0;
};

} // namespace Hardware::TempUtils
