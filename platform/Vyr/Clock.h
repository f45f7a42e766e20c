#pragma once
// One event loop owns time. In virtual time it jumps to the next deadline when
// idle; in real time it waits for it. Deadlines fire in deadline order, and in
// arming order for equal deadlines.
#include "Vyr/Entity.h"

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

namespace Vyr {

inline constexpr Seconds never = std::numeric_limits< Seconds >::infinity();

// The side of the simulated system whose code runs: the agent, the simulated
// hardware, or the host that drives both. While accounting is on, the
// thread's CPU time is charged to the side that runs, so that a figure of
// the agent's work leaves out the simulator's and the host's.
//
// An event runs as the side that queued it (posted it or armed its
// deadline); each side's entry points mark where control crosses into it
// (SideScope): the agent's reactors, the simulator's bus, pins and module
// timers, the host's calls into the agent. Outside any event and scope the
// host runs.
//
// A side change only stores the side: no clock is read. The CPU time is
// read where accounting (or a phase of it, Vyr/SideAccounting.h) starts and
// ends, and its split between the sides is sampled (Clock.cpp): a sampler
// thread reads the loop thread's CPU clock tens of thousands of times a
// second and charges the time since its last reading to the side running
// then. Each side's figure is an estimate whose error shrinks with the
// samples (some thousands give a few per cent).
enum class ExecSide : std::uint8_t { host = 0, agent = 1, simulator = 2 };
inline constexpr std::size_t execSideCount = 3;
char const * execSideName( ExecSide s );

// The side that runs now (for the sampler: an atomic of its own line).
struct alignas( 64 ) ExecSideNow {
   std::atomic< ExecSide > side{ ExecSide::host };
};
extern ExecSideNow gExecSideNow;

inline ExecSide currentExecSide() { return gExecSideNow.side.load( std::memory_order_relaxed ); }
// Runs the enclosing code as side s, and the enclosing side again at its
// end. Costs one comparison when the side does not change, and one store
// when it does.
class SideScope {
 public:
   explicit SideScope( ExecSide s ) : previous_( currentExecSide() ) {
      if ( s == previous_ ) return;
      gExecSideNow.side.store( s, std::memory_order_relaxed );
      switched_ = true;
   }
   ~SideScope() {
      if ( switched_ ) gExecSideNow.side.store( previous_, std::memory_order_relaxed );
   }
   SideScope( SideScope const & ) = delete;
   SideScope & operator=( SideScope const & ) = delete;

 private:
   ExecSide previous_;
   bool switched_ = false;
};
// Accounting is off until switched on; it samples the CPU time of the
// thread that switches it on.
void sideAccountingIs( bool on );
bool sideAccounting();
// CPU seconds charged to s since the counts were last cleared.
double sideCpuTime( ExecSide s );
void sideCpuTimeDelAll();
// Samples taken while accounting was on, since the counts were last cleared.
std::uint64_t sideSampleCount();

// An object a deadline can be armed for instead of a function: the clock
// reactors, re-armed on every poll, arm and fire without a function being
// made, moved and destroyed each time.
class TimerTarget {
 public:
   virtual void timerFired() = 0;

 protected:
   ~TimerTarget() = default;
};

class EventLoop {
 public:
   using TimerId = std::uint64_t;

   explicit EventLoop( bool realTime = false, Seconds start = 0.0 );
   ~EventLoop();
   EventLoop( EventLoop const & ) = delete;
   EventLoop & operator=( EventLoop const & ) = delete;

   // The loop of this process (the most recently created one still alive).
   static EventLoop * current() { return current_; }

   Seconds now() const { return now_; }
   bool realTime() const { return realTime_; }

   // Runs fn from the loop, after what is already queued, at the current time.
   void post( std::function< void() > fn );
   // Equal deadlines fire in arming order. An id is never 0; once fired or
   // cancelled it names nothing (until its slot is reused 2^32 times).
   TimerId schedule( Seconds at, std::function< void() > fn );
   // The same for target->timerFired(); target must outlive the deadline
   // or cancel it.
   TimerId schedule( Seconds at, TimerTarget * target );
   // id = schedule( at, target ), with id written before the deadline's
   // place in the heap is settled: a caller that keeps the id reaches this
   // by a jump.
   void scheduleInto( Seconds at, TimerTarget * target, TimerId & id );
   void cancel( TimerId id );
   // Re-arms an armed deadline for at, as cancel and schedule with the same
   // function would (it fires after the deadlines armed for at so far, as
   // the side that re-arms it), without making the function again; the id
   // stays. False, changing nothing, when id is not armed.
   bool reschedule( TimerId id, Seconds at );

   // Runs everything due up to t, then leaves the clock at t.
   void runUntil( Seconds t );
   void runFor( Seconds d ) { runUntil( now_ + d ); }
   // Runs what is due now (posted work and expired deadlines) without
   // advancing time.
   void runPending() { runUntil( now_ ); }
   std::uint64_t eventsRun() const { return eventsRun_; }
   std::size_t timersArmed() const { return heap_.size(); }

 private:
   bool runOne( Seconds limit );
   // runUntil once something is due by t.
   [[gnu::noinline]] void runDue( Seconds t );
   [[gnu::noinline, gnu::cold]] void advanceReal( Seconds t );
   // A queued event with the side that queued it.
   struct Work {
      ExecSide side;
      std::function< void() > fn;
   };

   // The armed deadlines: a binary heap of (deadline, arming number, slot)
   // over a table of slots, each holding its deadline's work, and a table of
   // the slots' places in the heap. A timer id is its slot's index and the
   // slot's generation, which changes whenever the slot is let go, so that a
   // stale id finds nothing. Arming, re-arming and cancelling allocate nothing once the
   // table has grown to the most deadlines armed at once.
   struct HeapEntry {
      Seconds at;
      std::uint64_t seq;
      std::uint32_t slot;
   };
   static constexpr std::uint32_t notInHeap = std::numeric_limits< std::uint32_t >::max();
   struct TimerSlot {
      Work work;  // work.fn empty when the deadline is for a target
      TimerTarget * target = nullptr;
   };
   // A slot's place in the heap and its generation, in a table of their
   // own: a sift writes a place for every entry it moves, and those writes
   // land in a small, dense table rather than across the slots' work.
   struct SlotPlace {
      std::uint32_t pos = notInHeap;
      std::uint32_t gen = 0;
   };
   static bool before( HeapEntry const & a, HeapEntry const & b ) {
      return a.at < b.at || ( !( b.at < a.at ) && a.seq < b.seq );
   }
   TimerSlot * armedSlot( TimerId id );
   [[gnu::noinline]] TimerId arm( Seconds at, TimerSlot *& armed );
   [[gnu::noinline]] TimerId armFresh( Seconds at, TimerSlot *& armed );
   [[gnu::noinline]] TimerId siftDownArmed( std::uint32_t pos, TimerId id );
   [[gnu::noinline]] void siftDownFrom( std::uint32_t pos );
   [[gnu::noinline]] void scheduleFresh( Seconds at, TimerTarget * target, TimerId & id );
   void slotFree( std::uint32_t slot );
   void heapRemove( std::uint32_t pos );
   void siftUp( std::uint32_t pos );
   void siftDown( std::uint32_t pos );
   // Whether a child of the place pos comes before e (e then moves down).
   bool childBefore( std::uint32_t pos, HeapEntry const & e ) const {
      std::size_t const child = 2 * std::size_t( pos ) + 1;
      std::size_t const n = heap_.size();
      return child < n && ( before( heap_[ child ], e ) || ( child + 1 < n && before( heap_[ child + 1 ], e ) ) );
   }
   void heapPlace( std::uint32_t pos, HeapEntry const & e ) {
      heap_[ pos ] = e;
      places_[ e.slot ].pos = pos;
   }

   bool realTime_;
   Seconds now_;
   double realOffset_ = 0.0;
   std::deque< Work > posted_;
   std::vector< HeapEntry > heap_;
   std::vector< TimerSlot > slots_;
   std::vector< SlotPlace > places_;  // by slot, as slots_
   std::vector< std::uint32_t > freeSlots_;
   std::uint64_t nextSeq_ = 1;
   std::uint64_t eventsRun_ = 0;
   // No later than anything to be run: minus infinity once work is posted,
   // else at most the earliest deadline (never when none is armed). Lowered
   // by posting, arming and re-arming, made exact where runUntil has run
   // what was due; a step before it has nothing to run.
   Seconds dueBound_ = never;
   EventLoop * previous_ = nullptr;
   static EventLoop * current_;
};

namespace System {
inline Seconds currentTime() {
   EventLoop const * l = EventLoop::current();
   return l ? l->now() : 0.0;
}
}

// Deferred release. An object that ends inside its own callback (a machine
// whose exit() has its owner drop it) is removed at once, but its last
// reference is parked here and let go only after the callback has returned:
// the loop releases what is parked after every event, before it runs the
// next one, and when it goes; what is parked outside any event is released
// when the loop next runs. Releases happen in the order of parking.
void deferredRelease( Ptr< PtrInterface const > p );
// Releases everything parked now (and whatever those releases park).
void releaseDeferred();
// References parked and not yet released.
std::size_t deferredReleaseCount();
// Test hook: with false, deferredRelease lets the reference go at once.
void deferredReleaseEnabledIs( bool on );
bool deferredReleaseEnabled();

// The clock entity that machines watch. A clock reactor is armed by setting
// its deadline (timeMinIs) and disarmed by setting it to never; it fires once
// per arming and calls onTimeMin. A deadline that passes while the reactor's
// notification is off stays armed and fires once notification is back on
// (from the loop, not inside hasNotificationActiveIs); re-arming or
// disarming it meanwhile replaces it, marking the reactor a zombie drops it.
class Clock : public Entity {
 public:
   using Base = Entity;
   explicit Clock( std::string const & name ) : Entity( name ) {}
   Seconds currentTime() const { return System::currentTime(); }

   class NotifieeConst : public ObjectBlocks, private TimerTarget {
    public:
      NotifieeConst() = default;
      explicit NotifieeConst( Ptr< Clock const > const & c ) : clock_( c ) {}
      NotifieeConst( NotifieeConst const & ) = delete;
      NotifieeConst & operator=( NotifieeConst const & ) = delete;
      virtual ~NotifieeConst();

      void notifierIs( Ptr< Clock const > const & c ) { clock_ = c; }
      Ptr< Clock const > const & notifier() const { return clock_; }
      Seconds timeMin() const { return timeMin_; }
      void timeMinIs( Seconds t ) {
         // Re-armed while armed on the current loop (every poll does): the
         // deadline moves in place.
         if ( timer_ && t != never && !zombie_ && loop_ == EventLoop::current() ) {
            timeMin_ = t;
            if ( loop_->reschedule( timer_, t ) ) return;
         }
         timeMinRearm( t );
      }
      bool isZombie() const { return zombie_; }
      void isZombieIs( bool z ) {
         zombie_ = z;
         if ( z ) timeMinIs( never );
      }
      bool hasNotificationActive() const { return active_; }
      void hasNotificationActiveIs( bool on );
      virtual void onTimeMin() = 0;

    private:
      void timeMinRearm( Seconds t );
      void schedule( Seconds at );
      void timerFired() override;
      Ptr< Clock const > clock_;
      Seconds timeMin_ = never;
      EventLoop::TimerId timer_ = 0;
      EventLoop * loop_ = nullptr;
      bool zombie_ = false;
      bool active_ = true;
   };
};

// Owner-checked clock reactor: calls owner->handler() when its deadline comes.
template< class Owner >
class ClockReactor : public Clock::NotifieeConst {
 public:
   using Handler = void ( Owner::* )();
   ClockReactor( Ptr< Clock const > const & c, Owner * owner, Handler h )
         : Clock::NotifieeConst( c ), owner_( owner ), handler_( h ) {}
   ~ClockReactor() override { isZombieIs( true ); }
   void ownerIs( Owner * o ) { owner_ = o; }
   void onTimeMin() override {
      if ( isZombie() || !owner_ ) return;
      ( owner_->*handler_ )();
   }

 private:
   Owner * owner_;
   Handler handler_;
};

struct ActivityManagerConfig {
   Ptr< Clock > clock;
};
ActivityManagerConfig & activityManager();

} // namespace Vyr
