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

class EventLoop {
 public:
   using TimerId = std::uint64_t;

   explicit EventLoop( bool realTime = false, Seconds start = 0.0 );
   ~EventLoop();
   EventLoop( EventLoop const & ) = delete;
   EventLoop & operator=( EventLoop const & ) = delete;

   // The loop of this process (the most recently created one still alive).
   static EventLoop * current();

   Seconds now() const { return now_; }
   bool realTime() const { return realTime_; }

   // Runs fn from the loop, after what is already queued, at the current time.
   void post( std::function< void() > fn );
   TimerId schedule( Seconds at, std::function< void() > fn );
   void cancel( TimerId id );

   // Runs everything due up to t, then leaves the clock at t.
   void runUntil( Seconds t );
   void runFor( Seconds d ) { runUntil( now_ + d ); }
   // Runs what is due now (posted work and expired deadlines) without
   // advancing time.
   void runPending() { runUntil( now_ ); }
   std::uint64_t eventsRun() const { return eventsRun_; }
   std::size_t timersArmed() const { return timers_.size(); }

 private:
   bool runOne( Seconds limit );
   // A queued event with the side that queued it.
   struct Work {
      ExecSide side;
      std::function< void() > fn;
   };

   bool realTime_;
   Seconds now_;
   double realOffset_ = 0.0;
   std::deque< Work > posted_;
   std::map< std::pair< Seconds, TimerId >, Work > timers_;
   std::unordered_map< TimerId, Seconds > timerAt_;
   TimerId nextId_ = 1;
   std::uint64_t eventsRun_ = 0;
   EventLoop * previous_ = nullptr;
};

namespace System {
Seconds currentTime();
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

   class NotifieeConst {
    public:
      NotifieeConst() = default;
      explicit NotifieeConst( Ptr< Clock const > const & c ) : clock_( c ) {}
      NotifieeConst( NotifieeConst const & ) = delete;
      NotifieeConst & operator=( NotifieeConst const & ) = delete;
      virtual ~NotifieeConst();

      void notifierIs( Ptr< Clock const > const & c ) { clock_ = c; }
      Ptr< Clock const > const & notifier() const { return clock_; }
      Seconds timeMin() const { return timeMin_; }
      void timeMinIs( Seconds t );
      bool isZombie() const { return zombie_; }
      void isZombieIs( bool z ) {
         zombie_ = z;
         if ( z ) timeMinIs( never );
      }
      bool hasNotificationActive() const { return active_; }
      void hasNotificationActiveIs( bool on );
      virtual void onTimeMin() = 0;

    private:
      void schedule( Seconds at );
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
