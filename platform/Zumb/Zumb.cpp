#include "Zumb/Zumb.h"

namespace Zumb {

std::uint32_t Bitmap::numBitsInSetState() const {
   std::uint32_t n = 0;
   for ( bool b : bits_ ) n += b ? 1 : 0;
   return n;
}

namespace {
Vyr::TypeRegistrar< GenerationEntity > regGenerationEntity( "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< TimerWheel > regTimerWheel( "Zumb::TimerWheel" );
} // namespace

} // namespace Zumb
