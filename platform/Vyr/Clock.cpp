#include "Vyr/Clock.h"
#include "Vyr/SideAccounting.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

namespace Vyr {

EventLoop * EventLoop::current_ = nullptr;

namespace {
std::uint32_t gSlotGenerations = 0;

// The loop whose earliest deadline has fired while its event runs, and that
// deadline's slot. Its entry stays at the top of the heap until the event
// ends (every deadline armed meanwhile comes after it: none is earlier than
// now, and its arming number is higher), so that the first deadline the
// event arms takes its place: one sift down, instead of the removal's and
// the arming's. Nothing takes its place at the top meanwhile either (every
// other entry, armed before the event or during it, comes after it), so
// that its place is known without being looked up.
EventLoop const * gFiredLoop = nullptr;
std::uint32_t gFiredSlot = 0;

// What is parked; made at the first parking and never destroyed: whatever
// is still parked at exit stays reachable.
std::vector< Ptr< PtrInterface const > > * gParked = nullptr;
std::vector< Ptr< PtrInterface const > > & parked() {
   if ( !gParked ) gParked = new std::vector< Ptr< PtrInterface const > >();
   return *gParked;
}
// Whether anything is parked: one byte for the test after every event
// (most park nothing) and at every step of the loop.
bool gParkedAny = false;
inline void releaseParked() {
   if ( gParkedAny ) releaseDeferred();
}
bool gDeferredRelease = true;

double steadyNow() {
   return std::chrono::duration< double >(
             std::chrono::steady_clock::now().time_since_epoch() )
      .count();
}

double cpuClockNow( clockid_t clock ) {
   timespec ts{};
   clock_gettime( clock, &ts );
   return static_cast< double >( ts.tv_sec ) + static_cast< double >( ts.tv_nsec ) * 1e-9;
}

// The side accounting (Vyr/SideAccounting.h). A side change only stores the
// side (gExecSideNow): reading a clock there would cost more than many of
// the stretches it measures, and that cost would land on the sides
// measured. The CPU time is read instead where a phase of accounting starts
// and ends (sideAccountingIs, sideAccountingPhaseIs), which gives each
// phase's CPU time exactly; how it splits between the sides is sampled. A
// thread of its own wakes some tens of thousands of times a second, reads
// the CPU clock of the loop thread and charges the CPU time since its
// previous reading to the side (and phase) running at that moment; each
// side's part of a phase is the phase's CPU time in the proportion of those
// charges. Since the readings fall independently of what the loop thread
// does, the proportions are those of the CPU time, within a few per cent
// once some thousands of readings fell in the phase. The loop thread's
// only costs are its stores of the side and, a few tens of thousands of
// times a second, one cache line shared with the sampler.
//
// The sampler runs while accounting is on and for a while after it was
// switched off (a benchmark switches it on and off around every unit it
// measures); then it waits until accounting is switched on again.
class CpuSampler {
 public:
   static CpuSampler & instance() {
      static CpuSampler s;
      return s;
   }
   ~CpuSampler() {
      {
         std::lock_guard< std::mutex > l( m_ );
         stop_ = true;
      }
      cv_.notify_one();
      if ( thread_.joinable() ) thread_.join();
   }

   void onIs( bool on ) {
      std::unique_lock< std::mutex > l( m_ );
      if ( on == on_ ) return;
      if ( !thread_.joinable() ) {
         pthread_getcpuclockid( pthread_self(), &target_ );
         targetCpu_ = sched_getcpu();
         last_ = cpuClockNow( target_ );
         thread_ = std::thread( [ this ] { run(); } );
      }
      double const now = cpuClockNow( target_ );
      if ( on ) {
         phaseStart_ = now;
      } else {
         phaseCpu_[ phase_ ] += now - phaseStart_;
         offAt_ = steadyNow();
      }
      on_ = on;
      if ( on && waiting_ ) {
         l.unlock();
         cv_.notify_one();
      }
   }
   void phaseIs( unsigned p ) {
      std::lock_guard< std::mutex > l( m_ );
      if ( p >= sidePhaseCount || p == phase_ ) return;
      if ( on_ ) {
         double const now = cpuClockNow( target_ );
         phaseCpu_[ phase_ ] += now - phaseStart_;
         phaseStart_ = now;
      }
      phase_ = p;
   }
   unsigned phase() {
      std::lock_guard< std::mutex > l( m_ );
      return phase_;
   }
   bool on() {
      std::lock_guard< std::mutex > l( m_ );
      return on_;
   }
   // The phase's CPU time so far (the running stretch included).
   double phaseCpu( unsigned p ) {
      std::lock_guard< std::mutex > l( m_ );
      return phaseCpuLocked( p );
   }
   double cpu( ExecSide s, unsigned p ) {
      std::lock_guard< std::mutex > l( m_ );
      auto const & c = sampled_[ p ];
      double all = 0.0;
      for ( double x : c ) all += x;
      double const share = all > 0.0 ? c[ static_cast< std::size_t >( s ) ] / all
                                      : ( s == currentExecSide() ? 1.0 : 0.0 );
      return phaseCpuLocked( p ) * share;
   }
   std::uint64_t samples( unsigned p ) {
      std::lock_guard< std::mutex > l( m_ );
      return samples_[ p ];
   }
   void clear() {
      std::lock_guard< std::mutex > l( m_ );
      for ( unsigned p = 0; p < sidePhaseCount; ++p ) {
         phaseCpu_[ p ] = 0.0;
         samples_[ p ] = 0;
         for ( double & c : sampled_[ p ] ) c = 0.0;
      }
      if ( on_ ) phaseStart_ = cpuClockNow( target_ );
   }

 private:
   static constexpr long intervalNs = 20000;
   static constexpr double lingerSeconds = 0.25;

   double phaseCpuLocked( unsigned p ) const {
      double c = phaseCpu_[ p ];
      if ( on_ && p == phase_ ) c += cpuClockNow( target_ ) - phaseStart_;
      return c;
   }

   void run() {
      // Wake-ups as asked, not rounded up to the default slack; and on
      // another processor than the loop thread's, which it would otherwise
      // put off its processor at every reading.
      prctl( PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL );
      cpu_set_t cpus;
      if ( targetCpu_ >= 0 && sched_getaffinity( 0, sizeof cpus, &cpus ) == 0 && CPU_COUNT( &cpus ) > 1 ) {
         CPU_CLR( targetCpu_, &cpus );
         sched_setaffinity( 0, sizeof cpus, &cpus );
      }
      std::unique_lock< std::mutex > l( m_ );
      while ( !stop_ ) {
         if ( !on_ && steadyNow() - offAt_ > lingerSeconds ) {
            waiting_ = true;
            cv_.wait( l, [ this ] { return on_ || stop_; } );
            waiting_ = false;
            last_ = cpuClockNow( target_ );
            continue;
         }
         l.unlock();
         timespec const d{ 0, intervalNs };
         nanosleep( &d, nullptr );
         l.lock();
         double const now = cpuClockNow( target_ );
         auto const side = gExecSideNow.side.load( std::memory_order_relaxed );
         if ( on_ ) {
            sampled_[ phase_ ][ static_cast< std::size_t >( side ) ] += now - last_;
            ++samples_[ phase_ ];
         }
         last_ = now;
      }
   }

   std::mutex m_;
   std::condition_variable cv_;
   std::thread thread_;
   clockid_t target_{};
   int targetCpu_ = -1;  // the processor the loop thread ran on when sampling began
   bool on_ = false;
   bool stop_ = false;
   bool waiting_ = false;
   double offAt_ = 0.0;
   double last_ = 0.0;  // the loop thread's CPU clock at the sampler's previous reading
   unsigned phase_ = 0;
   double phaseStart_ = 0.0;  // the loop thread's CPU clock where the running stretch began
   double phaseCpu_[ sidePhaseCount ] = {};
   double sampled_[ sidePhaseCount ][ execSideCount ] = {};
   std::uint64_t samples_[ sidePhaseCount ] = {};
};

} // namespace

ExecSideNow gExecSideNow;

char const * execSideName( ExecSide s ) {
   switch ( s ) {
    case ExecSide::host: return "host";
    case ExecSide::agent: return "agent";
    case ExecSide::simulator: return "simulator";
   }
   return "unknown";
}

void sideAccountingIs( bool on ) { CpuSampler::instance().onIs( on ); }

bool sideAccounting() { return CpuSampler::instance().on(); }

void sideAccountingPhaseIs( unsigned phase ) { CpuSampler::instance().phaseIs( phase ); }

unsigned sideAccountingPhase() { return CpuSampler::instance().phase(); }

double sideCpuTime( ExecSide s, unsigned phase ) {
   return phase < sidePhaseCount ? CpuSampler::instance().cpu( s, phase ) : 0.0;
}

double sideCpuTime( ExecSide s ) {
   double t = 0.0;
   for ( unsigned p = 0; p < sidePhaseCount; ++p ) t += CpuSampler::instance().cpu( s, p );
   return t;
}

double accountedCpuTime( unsigned phase ) {
   return phase < sidePhaseCount ? CpuSampler::instance().phaseCpu( phase ) : 0.0;
}

void sideCpuTimeDelAll() { CpuSampler::instance().clear(); }

std::uint64_t sideSampleCount( unsigned phase ) {
   return phase < sidePhaseCount ? CpuSampler::instance().samples( phase ) : 0;
}

std::uint64_t sideSampleCount() {
   std::uint64_t n = 0;
   for ( unsigned p = 0; p < sidePhaseCount; ++p ) n += CpuSampler::instance().samples( p );
   return n;
}

EventLoop::EventLoop( bool realTime, Seconds start )
      : realTime_( realTime ), now_( start ), previous_( current_ ) {
   if ( realTime_ ) realOffset_ = start - steadyNow();
   current_ = this;
}

EventLoop::~EventLoop() {
   // Work that never ran lets its objects go while this is still the loop,
   // and so does whatever is parked.
   releaseDeferred();
   posted_.clear();
   releaseDeferred();
   if ( current_ == this ) current_ = previous_;
   if ( gFiredLoop == this ) gFiredLoop = nullptr;
   // Deadlines never reached let their work go last, latest first.
   std::sort( heap_.begin(), heap_.end(), []( HeapEntry const & a, HeapEntry const & b ) { return before( b, a ); } );
   for ( auto const & e : heap_ ) slots_[ e.slot ].work.fn = nullptr;
}


void EventLoop::post( std::function< void() > fn ) {
   posted_.push_back( Work{ currentExecSide(), std::move( fn ) } );
   dueBound_ = -never;
}

EventLoop::TimerSlot * EventLoop::armedSlot( TimerId id ) {
   auto const index = static_cast< std::uint32_t >( id );
   if ( index == 0 || index > slots_.size() ) return nullptr;
   SlotPlace const & p = places_[ index - 1 ];
   if ( p.pos == notInHeap || p.gen != static_cast< std::uint32_t >( id >> 32 ) ) return nullptr;
   return &slots_[ index - 1 ];
}

void EventLoop::slotFree( std::uint32_t slot ) {
   SlotPlace & p = places_[ slot ];
   p.pos = notInHeap;
   ++p.gen;
   freeSlots_.push_back( slot );
}

void EventLoop::siftUp( std::uint32_t pos ) {
   HeapEntry const e = heap_[ pos ];
   while ( pos > 0 ) {
      std::uint32_t const parent = ( pos - 1 ) / 2;
      if ( !before( e, heap_[ parent ] ) ) break;
      heapPlace( pos, heap_[ parent ] );
      pos = parent;
   }
   heapPlace( pos, e );
}

// The entry at pos is in place there (its slot names pos) when this is
// called; most stay where they are (a re-armed poll is still among the
// earliest), and then nothing is written.
void EventLoop::siftDown( std::uint32_t const pos ) {
   if ( childBefore( pos, heap_[ pos ] ) ) siftDownFrom( pos );
}

// Takes the entry at pos out of the heap (its slot stays taken).
void EventLoop::heapRemove( std::uint32_t pos ) {
   auto const last = static_cast< std::uint32_t >( heap_.size() - 1 );
   if ( pos != last ) {
      HeapEntry const moved = heap_[ last ];
      heap_.pop_back();
      heapPlace( pos, moved );
      if ( pos > 0 && before( moved, heap_[ ( pos - 1 ) / 2 ] ) ) siftUp( pos );
      else siftDown( pos );
   } else {
      heap_.pop_back();
   }
}

// Takes a slot and places it in the heap for at; the caller fills its work.
// Both ways out of the common case (a slot of its own, a sift down) are
// jumps to functions of their own: the re-arm from a firing saves no
// registers.
EventLoop::TimerId EventLoop::arm( Seconds at, TimerSlot *& armed ) {
   if ( at < now_ ) at = now_;
   if ( gFiredLoop != this ) return armFresh( at, armed );
   // Armed by the event of the deadline that fired: the new deadline takes
   // that one's slot and place, and can only move down (it is no earlier,
   // and armed later). The bound of what is due stands: it was no later
   // than the fired deadline, now (a step run from inside the event, which
   // makes the bound exact, first takes the fired one out: the arming then
   // comes here no more).
   gFiredLoop = nullptr;
   std::uint32_t const slot = gFiredSlot;
   TimerSlot & s = slots_[ slot ];
   s.work.side = currentExecSide();
   HeapEntry const e{ at, nextSeq_++, slot };
   heap_[ 0 ] = e;  // the fired deadline's place (see gFiredLoop)
   armed = &s;
   TimerId const id = ( static_cast< TimerId >( places_[ slot ].gen ) << 32 ) | ( slot + 1 );
   // Most stay where they are (still among the earliest): a child before
   // it is looked for here, and only then is it sifted down.
   if ( childBefore( 0, e ) ) return siftDownArmed( 0, id );
   return id;
}

EventLoop::TimerId EventLoop::siftDownArmed( std::uint32_t pos, TimerId id ) {
   siftDownFrom( pos );
   return id;
}

// siftDown for an entry known to move (a child comes before it): it is
// written in its new place alone, and each entry it passes moves up. The
// earlier child of its first place is known to come before it.
void EventLoop::siftDownFrom( std::uint32_t pos ) {
   HeapEntry * const heap = heap_.data();
   SlotPlace * const places = places_.data();
   auto const n = static_cast< std::uint32_t >( heap_.size() );
   HeapEntry const e = heap[ pos ];
   std::uint32_t child = 2 * pos + 1;
   HeapEntry const * c = heap + child;
   if ( child + 1 < n && before( c[ 1 ], c[ 0 ] ) ) {
      ++child;
      ++c;
   }
   for ( ;; ) {
      heap[ pos ] = *c;
      places[ c->slot ].pos = pos;
      pos = child;
      child = 2 * pos + 1;
      if ( child >= n ) break;
      c = heap + child;
      if ( child + 1 < n && before( c[ 1 ], c[ 0 ] ) ) {
         ++child;
         ++c;
      }
      if ( !before( *c, e ) ) break;
   }
   heap[ pos ] = e;
   places[ e.slot ].pos = pos;
}

// arm for a target, as a clock reactor re-armed from its own firing does
// (most armings): the fired deadline's slot and place, its id written, and
// a sift down only where a child comes before it; the other cases are
// reached by a jump.
void EventLoop::scheduleInto( Seconds at, TimerTarget * target, TimerId & id ) {
   if ( at < now_ ) at = now_;
   if ( gFiredLoop != this ) return scheduleFresh( at, target, id );
   gFiredLoop = nullptr;
   std::uint32_t const slot = gFiredSlot;
   TimerSlot & s = slots_[ slot ];
   s.work.side = currentExecSide();
   s.target = target;
   HeapEntry const e{ at, nextSeq_++, slot };
   heap_[ 0 ] = e;  // the fired deadline's place (see gFiredLoop)
   id = ( static_cast< TimerId >( places_[ slot ].gen ) << 32 ) | ( slot + 1 );
   if ( childBefore( 0, e ) ) return siftDownFrom( 0 );
}

void EventLoop::scheduleFresh( Seconds at, TimerTarget * target, TimerId & id ) {
   TimerSlot * s = nullptr;
   id = armFresh( at, s );
   s->target = target;
}

// A slot of its own: a free one, or a new one.
EventLoop::TimerId EventLoop::armFresh( Seconds at, TimerSlot *& armed ) {
   std::uint32_t slot;
   if ( !freeSlots_.empty() ) {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
   } else {
      slot = [ this ]() __attribute__( ( noinline, cold ) ) {
         auto const fresh = static_cast< std::uint32_t >( slots_.size() );
         slots_.emplace_back();
         places_.emplace_back();
         // Generations start apart in every loop, so that an id kept from a
         // loop that has gone rarely names a deadline of a later one.
         places_.back().gen = gSlotGenerations += 0x10000;
         return fresh;
      }();
   }
   TimerSlot & s = slots_[ slot ];
   s.work.side = currentExecSide();
   if ( at < dueBound_ ) dueBound_ = at;
   auto const pos = static_cast< std::uint32_t >( heap_.size() );
   HeapEntry const e{ at, nextSeq_++, slot };
   heap_.push_back( e );
   SlotPlace & p = places_[ slot ];
   p.pos = pos;
   if ( pos > 0 && before( e, heap_[ ( pos - 1 ) / 2 ] ) ) siftUp( pos );
   armed = &s;
   return ( static_cast< TimerId >( p.gen ) << 32 ) | ( slot + 1 );
}

EventLoop::TimerId EventLoop::schedule( Seconds at, std::function< void() > fn ) {
   TimerSlot * s = nullptr;
   TimerId const id = arm( at, s );
   s->work.fn = std::move( fn );
   return id;
}

EventLoop::TimerId EventLoop::schedule( Seconds at, TimerTarget * target ) {
   TimerSlot * s = nullptr;
   TimerId const id = arm( at, s );
   s->target = target;
   return id;
}

void EventLoop::cancel( TimerId id ) {
   TimerSlot * s = armedSlot( id );
   if ( !s ) return;
   auto const slot = static_cast< std::uint32_t >( s - slots_.data() );
   heapRemove( places_[ slot ].pos );
   s->target = nullptr;
   // The slot is let go before its work, whose release may arm or cancel.
   auto fn = std::move( s->work.fn );
   s->work.fn = nullptr;
   slotFree( slot );
}

bool EventLoop::reschedule( TimerId id, Seconds at ) {
   TimerSlot * s = armedSlot( id );
   if ( !s ) return false;
   if ( at < now_ ) at = now_;
   if ( at < dueBound_ ) dueBound_ = at;
   s->work.side = currentExecSide();
   std::uint32_t const pos = places_[ static_cast< std::uint32_t >( s - slots_.data() ) ].pos;
   HeapEntry & e = heap_[ pos ];
   e.at = at;
   e.seq = nextSeq_++;
   // Its arming number is now the highest: it can only move down, unless
   // its deadline came earlier.
   if ( pos > 0 && before( e, heap_[ ( pos - 1 ) / 2 ] ) ) siftUp( pos );
   else siftDown( pos );
   return true;
}

// Made part of runUntil's loop, its only caller: an event costs no call,
// and the test that ends the loop none of its entry and exit.
[[gnu::always_inline]] inline bool EventLoop::runOne( Seconds limit ) {
   if ( gFiredLoop == this ) {
      // Run from inside an event whose deadline fired: that deadline goes
      // first.
      gFiredLoop = nullptr;
      std::uint32_t const slot = gFiredSlot;
      heapRemove( 0 );
      places_[ slot ].pos = notInHeap;
      freeSlots_.push_back( slot );
   }
   if ( !posted_.empty() ) {
      auto work = std::move( posted_.front() );
      posted_.pop_front();
      ++eventsRun_;
      {
         SideScope side( work.side );
         work.fn();
         releaseParked();
      }
      return true;
   }
   if ( heap_.empty() ) return false;
   Seconds const at = heap_.front().at;
   if ( at > limit ) return false;
   if ( realTime_ ) {
      double wait = at - ( steadyNow() + realOffset_ );
      if ( wait > 0 ) std::this_thread::sleep_for( std::chrono::duration< double >( wait ) );
   }
   if ( at > now_ ) now_ = at;
   std::uint32_t const slot = heap_.front().slot;
   ++eventsRun_;
   // The deadline's id names nothing from here on; its entry stays at the
   // top while its event runs (see gFiredLoop), and goes after it unless
   // the event armed another in its place.
   EventLoop const * const outerLoop = gFiredLoop;
   std::uint32_t const outerSlot = gFiredSlot;
   auto const fired = [ & ] {
      if ( gFiredLoop == this ) {
         heapRemove( 0 );
         places_[ slot ].pos = notInHeap;
         freeSlots_.push_back( slot );
      }
      gFiredLoop = outerLoop;
      gFiredSlot = outerSlot;
   };
   TimerSlot & s = slots_[ slot ];
   ++places_[ slot ].gen;
   if ( TimerTarget * const target = s.target ) {
      ExecSide const side = s.work.side;
      s.target = nullptr;
      gFiredLoop = this;
      gFiredSlot = slot;
      {
         SideScope scope( side );
         target->timerFired();
         releaseParked();
      }
      fired();
      return true;
   }
   auto work = std::move( s.work );
   s.work.fn = nullptr;
   gFiredLoop = this;
   gFiredSlot = slot;
   {
      SideScope side( work.side );
      work.fn();
      releaseParked();
   }
   fired();
   return true;
}

void EventLoop::runUntil( Seconds t ) {
   // Whether anything is to be done before the clock moves (parked
   // references, a step from inside a firing, work posted or a deadline
   // due by t: dueBound_), tested first: most steps of a host find
   // nothing, and then cost these tests and the clock's move alone, with
   // no registers saved and no call (the rest is out of line, reached by a
   // jump).
   if ( gParkedAny || gFiredLoop == this || !( t < dueBound_ ) ) {
      runDue( t );
      return;
   }
   // t is before dueBound_, so not never.
   if ( !( t > now_ ) ) return;
   if ( realTime_ ) {
      advanceReal( t );
      return;
   }
   now_ = t;
}

void EventLoop::runDue( Seconds t ) {
   releaseParked();  // parked outside any event
   while ( runOne( t ) ) {
   }
   // Nothing posted is left, and nothing armed is due by t.
   dueBound_ = heap_.empty() ? never : heap_.front().at;
   if ( t > now_ && t != never ) {
      if ( realTime_ ) {
         advanceReal( t );
         return;
      }
      now_ = t;
   }
}

// Moves a real-time clock to t (later than now, not never) once t has come.
void EventLoop::advanceReal( Seconds t ) {
   double wait = t - ( steadyNow() + realOffset_ );
   if ( wait > 0 ) std::this_thread::sleep_for( std::chrono::duration< double >( wait ) );
   now_ = t;
}

void deferredRelease( Ptr< PtrInterface const > p ) {
   if ( !p ) return;
   if ( !gDeferredRelease ) return;  // p goes here
   parked().push_back( std::move( p ) );
   gParkedAny = true;
}

// The room of a batch released last, kept for the next: parking and
// releasing allocate nothing once both have grown.
static std::vector< Ptr< PtrInterface const > > * gSpareBatch = nullptr;

void releaseDeferred() {
   auto & lot = parked();
   std::vector< Ptr< PtrInterface const > > batch;
   if ( gSpareBatch ) batch.swap( *gSpareBatch );
   while ( !lot.empty() ) {
      // What these releases park goes in the room batch had.
      batch.swap( lot );
      for ( auto & p : batch ) p.reset();
      batch.clear();
   }
   gParkedAny = false;
   if ( !gSpareBatch ) gSpareBatch = new std::vector< Ptr< PtrInterface const > >();
   if ( batch.capacity() > gSpareBatch->capacity() ) gSpareBatch->swap( batch );
}

std::size_t deferredReleaseCount() { return parked().size(); }

void deferredReleaseEnabledIs( bool on ) { gDeferredRelease = on; }
bool deferredReleaseEnabled() { return gDeferredRelease; }

Clock::NotifieeConst::~NotifieeConst() {
   if ( loop_ && timer_ && loop_ == EventLoop::current() ) loop_->cancel( timer_ );
}

// What timeMinIs leaves to be done out of line: a deadline that could not
// move in place (timer_ then names one reschedule did not find: re-armed
// afresh), or a first arming, a disarming or a change of loop.
void Clock::NotifieeConst::timeMinRearm( Seconds t ) {
   if ( !timer_ && t != never && !zombie_ ) {
      // Nothing armed (most often: re-armed from its own firing).
      timeMin_ = t;
      loop_ = EventLoop::current();
      if ( loop_ ) return loop_->scheduleInto( t, this, timer_ );
      return;
   }
   if ( timer_ && t != never && !zombie_ && loop_ == EventLoop::current() ) {
      timer_ = 0;
      schedule( t );
      return;
   }
   if ( loop_ && timer_ ) {
      loop_->cancel( timer_ );
      timer_ = 0;
   }
   timeMin_ = t;
   if ( t == never || zombie_ ) return;
   loop_ = EventLoop::current();
   if ( !loop_ ) return;
   schedule( t );
}

void Clock::NotifieeConst::schedule( Seconds at ) { timer_ = loop_->schedule( at, this ); }

void Clock::NotifieeConst::timerFired() {
   timer_ = 0;
   if ( zombie_ ) {
      timeMin_ = never;
      return;
   }
   // Notification off: the deadline stays armed, unscheduled, until
   // notification is switched on again.
   if ( !active_ ) return;
   timeMin_ = never;
   onTimeMin();
}

void Clock::NotifieeConst::hasNotificationActiveIs( bool on ) {
   active_ = on;
   // A deadline that passed while notification was off (armed, no longer
   // scheduled) is due now.
   if ( on && !zombie_ && timeMin_ != never && !timer_ && loop_ && loop_ == EventLoop::current() ) {
      schedule( timeMin_ );
   }
}

ActivityManagerConfig & activityManager() {
   static ActivityManagerConfig c;
   return c;
}

namespace {
TypeRegistrar< Clock > clockType( "Vyr::Clock" );
}

} // namespace Vyr
