#pragma once
// Utility types of the Zumb library: condition statistics fed by timed flag
// events, small fixed-size bitmaps, generation entities and the timer wheel.
#include "Vyr/Clock.h"
#include "Vyr/Vyr.h"

#include <vector>

namespace Zumb {

// One observation of a flag: its value and when it was seen.
struct Event {
   bool value = false;
   Vyr::Seconds time = 0.0;
};

// How often a condition was raised and when it last changed. Repeated
// observations of the same value change nothing.
struct ConditionStat {
#define CONDITION_STAT_FIELDS( A )                                                \
   A( bool, state, false )                                                        \
   A( std::uint32_t, count, 0 )                                                   \
   A( double, lastChange, 0.0 )
   VYR_STRUCT_FIELDS( ConditionStat, CONDITION_STAT_FIELDS )
   void updateIs( Event const & e ) {
      if ( e.value == state ) return;
      state = e.value;
      if ( state ) ++count;
      lastChange = e.time;
   }
};

// How often something changed and when it last did: an event whose value
// says "changed" counts, one that says "unchanged" leaves the statistic as
// it was.
struct EventStat {
#define EVENT_STAT_FIELDS( A )                                                    \
   A( std::uint32_t, count, 0 )                                                   \
   A( double, lastChange, 0.0 )
   VYR_STRUCT_FIELDS( EventStat, EVENT_STAT_FIELDS )
   void updateIs( Event const & e ) {
      if ( !e.value ) return;
      ++count;
      lastChange = e.time;
   }
};

// One observation of a condition together with a value that goes with it.
struct ConditionValueEvent {
   bool condition = false;
   std::uint32_t value = 0;
   Vyr::Seconds time = 0.0;
};

// A condition and its value: counts each time the condition is raised or
// the value changes, and keeps when either last changed. Repeated
// observations of the same pair change nothing; the condition falling with
// its value unchanged moves the time but not the count.
struct ConditionOrChangedStat {
#define CONDITION_OR_CHANGED_STAT_FIELDS( A )                                     \
   A( bool, state, false )                                                        \
   A( std::uint32_t, value, 0 )                                                   \
   A( std::uint32_t, count, 0 )                                                   \
   A( double, lastChange, 0.0 )
   VYR_STRUCT_FIELDS( ConditionOrChangedStat, CONDITION_OR_CHANGED_STAT_FIELDS )
   void updateIs( ConditionValueEvent const & e ) {
      bool const raised = e.condition && !state;
      bool const changed = e.value != value;
      if ( !raised && !changed && e.condition == state ) return;
      state = e.condition;
      value = e.value;
      if ( raised || changed ) ++count;
      lastChange = e.time;
   }
};

// How often something happened and when it last did.
struct CountStat {
#define COUNT_STAT_FIELDS( A )                                                    \
   A( std::uint32_t, count, 0 )                                                   \
   A( double, lastUpdate, ::Vyr::never )
   VYR_STRUCT_FIELDS( CountStat, COUNT_STAT_FIELDS )
   void doUpdate( std::uint32_t n, Vyr::Seconds when ) {
      count += n;
      lastUpdate = when;
   }
};

namespace HBitmap {
VYR_ENUM( BitState, std::uint8_t, bitClear = 0, bitSet = 1 )
}

// A bitmap of a fixed size whose bits all start in one state. Indices out of
// range are ignored: a bitmap never grows behind its owner's back.
class Bitmap : public Vyr::PtrInterface {
 public:
   Bitmap( std::uint64_t id, std::uint32_t size, HBitmap::BitState initial )
         : id_( id ), initial_( initial ), bits_( size, initial == HBitmap::BitState::bitSet ) {}
   std::uint64_t id() const { return id_; }
   std::uint32_t size() const { return static_cast< std::uint32_t >( bits_.size() ); }
   HBitmap::BitState initialState() const { return initial_; }
   bool bit( std::uint32_t i ) const { return i < bits_.size() && bits_[ i ]; }
   void setBit( std::uint32_t i ) { if ( i < bits_.size() ) bits_[ i ] = true; }
   void clearBit( std::uint32_t i ) { if ( i < bits_.size() ) bits_[ i ] = false; }
   std::uint32_t numBitsInSetState() const;

 private:
   std::uint64_t const id_;
   HBitmap::BitState const initial_;
   std::vector< bool > bits_;
};

// Carries a generation (id, valid); a change of either notifies "generation".
#define GENERATION_FIELDS( A, P, C, E, O )                                        \
   A( std::uint32_t, generationId, 0 )                                            \
   A( bool, generationValid, false )
// generation: both set at once by generationIs.
#define GENERATION_EVENTS( N ) N( generation )
class GenerationEntity : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit GenerationEntity( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( GENERATION_FIELDS, GENERATION_EVENTS )
   void generationIs( std::uint32_t id, bool valid ) {
      bool changed = id != generationId() || valid != generationValid();
      generationId_ = id;
      generationValid_ = valid;
      if ( changed ) notify( Attr::generation );
   }
};
// The platform's timer wheel: runs on a clock and is shaped by four values
// given at its creation, whose meaning is the wheel's own.
#define TIMER_WHEEL_FIELDS( A, P, C, E, O )                                       \
   P( Vyr::Clock const, clock, Vyr::readOnly )                                    \
   A( std::uint32_t, tickPeriod, 0, Vyr::readOnly )                               \
   A( std::uint32_t, horizon, 0, Vyr::readOnly )                                  \
   A( bool, autoAdvance, false, Vyr::readOnly )                                   \
   A( std::uint32_t, slotCount, 0, Vyr::readOnly )
class TimerWheel : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit TimerWheel( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( TIMER_WHEEL_FIELDS )
   static Vyr::Ptr< TimerWheel > TimerWheelIs( Vyr::Ptr< Vyr::Clock const > const & clock,
                                               std::uint32_t tickPeriod, std::uint32_t horizon,
                                               bool autoAdvance, std::uint32_t slotCount );
};

} // namespace Zumb
