#include "Environment/Temperature.h"

#include <algorithm>

namespace Environment::Temperature {

namespace {
Vyr::TypeRegistrar< Config > regConfig( "Environment::Temperature::Config" );
Vyr::TypeRegistrar< TempSensorConfig > regTempSensorConfig( "Environment::Temperature::TempSensorConfig" );
Vyr::TypeRegistrar< TempSensorStatus > regTempSensorStatus( "Environment::Temperature::TempSensorStatus" );
} // namespace

Vyr::Ptr< TempSensorStatus > createEnvTempSensorStatus( Vyr::Ptr< Vyr::Dir > const & dir,
                                                        Vyr::Ptr< TempSensorConfig const > const & config ) {
   if ( !dir || !config ) return {};
   auto s = Vyr::ptrCast< TempSensorStatus >( dir->entityPtr( config->name() ) );
   if ( !s ) {
      s = Vyr::make< TempSensorStatus >( config->name() );
      s->hasNotificationActiveIs( true );
      dir->entityIs( s );
   }
   s->configIs( config );
   return s;
}

void deleteEnvTempSensorStatus( Vyr::Ptr< Vyr::Dir > const & dir, Vyr::Ptr< TempSensorStatus > const & status ) {
   if ( !dir || !status ) return;
   if ( dir->entityPtr( status->name() ).ptr() == status.ptr() ) dir->entityDel( status->name() );
}

} // namespace Environment::Temperature

namespace Hardware::TempUtils {

int WarningFaultDampener::dampenWithTemperature( double t, Vyr::Seconds when ) {
   timeToFault_ = 0.0;
   if ( !( t > faultLimit_ ) ) {
      overSince_.reset();
      return t > faultLimit_ - warningMargin ? warning : normal;
   }
   if ( !faultDampening_ ) return fault;
   Vyr::Seconds const at = std::max( when, initTime_ );
   if ( !overSince_ ) overSince_ = at;
   Vyr::Seconds const over = at - *overSince_;
   if ( over >= dampeningDuration_ ) return fault;
   timeToFault_ = dampeningDuration_ - over;
   return faultPending;
}

} // namespace Hardware::TempUtils

// The reflected fields' visits of the classes declared in Temperature.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Environment::Temperature {
VYR_FIELDS_VISIT( TempSensorConfig, TEMP_SENSOR_CONFIG_FIELDS )
VYR_FIELDS_VISIT( Config, TEMP_CONFIG_FIELDS )
VYR_FIELDS_VISIT( TempSensorStatus, TEMP_SENSOR_STATUS_FIELDS )
} // namespace Environment::Temperature
