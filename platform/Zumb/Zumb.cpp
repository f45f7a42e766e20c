#include "Zumb/Zumb.h"

namespace Zumb {

std::uint32_t Bitmap::numBitsInSetState() const {
   std::uint32_t n = 0;
   for ( bool b : bits_ ) n += b ? 1 : 0;
   return n;
}

Vyr::Ptr< TimerWheel > TimerWheel::TimerWheelIs( Vyr::Ptr< Vyr::Clock const > const & clock,
                                                std::uint32_t tickPeriod, std::uint32_t horizon,
                                                bool autoAdvance, std::uint32_t slotCount ) {
   auto w = Vyr::make< TimerWheel >( "timerWheel" );
   w->clock_ = clock;
   w->tickPeriod_ = tickPeriod;
   w->horizon_ = horizon;
   w->autoAdvance_ = autoAdvance;
   w->slotCount_ = slotCount;
   w->hasNotificationActiveIs( true );
   return w;
}

namespace {
Vyr::TypeRegistrar< GenerationEntity > regGenerationEntity( "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< TimerWheel > regTimerWheel( "Zumb::TimerWheel" );
} // namespace

} // namespace Zumb

// The reflected fields' visits of the classes declared in Zumb.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Zumb {
VYR_FIELDS_VISIT( GenerationEntity, GENERATION_FIELDS )
VYR_FIELDS_VISIT( TimerWheel, TIMER_WHEEL_FIELDS )
} // namespace Zumb
