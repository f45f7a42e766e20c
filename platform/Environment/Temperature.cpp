#include "Environment/Temperature.h"

namespace Environment::Temperature {

namespace {
Vyr::TypeRegistrar< Config > regConfig( "Environment::Temperature::Config" );
} // namespace

} // namespace Environment::Temperature
