#include "Vyr/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace Vyr {

namespace {
EventLoop * gCurrent = nullptr;

// Never destroyed: whatever is still parked at exit stays reachable.
std::vector< Ptr< PtrInterface const > > & parked() {
   static auto * lot = new std::vector< Ptr< PtrInterface const > >();
   return *lot;
}
bool gDeferredRelease = true;

double steadyNow() {
   return std::chrono::duration< double >(
             std::chrono::steady_clock::now().time_since_epoch() )
      .count();
}
ExecSide gSide = ExecSide::host;
bool gAccounting = false;
// The thread's CPU clock is a system call, dear beside the short stretches
// a side runs between two switches. So a switch reads only the monotonic
// clock (no system call) and adds the stretch to the running side's time
// on the wall; the CPU clock is read when the counts are asked for (and
// around a real-time wait), and the CPU time since its last reading is
// shared out to the sides by their time on the wall since then.
double gWallMark = 0.0;                 // the last switch, on the wall
double gCpuMark = 0.0;                  // the last reading of the CPU clock
double gWall[ execSideCount ] = {};     // wall time per side since that reading
double gCpu[ execSideCount ] = {};

double threadCpuNow() {
   timespec ts{};
   clock_gettime( CLOCK_THREAD_CPUTIME_ID, &ts );
   return static_cast< double >( ts.tv_sec ) + static_cast< double >( ts.tv_nsec ) * 1e-9;
}

// Adds the stretch since the last switch to the side that ran.
void chargeRunningSide() {
   double const now = steadyNow();
   gWall[ static_cast< std::size_t >( gSide ) ] += now - gWallMark;
   gWallMark = now;
}

// Shares the CPU time since the last reading out to the sides that ran.
void settleCpu() {
   chargeRunningSide();
   double const now = threadCpuNow();
   double const cpu = now - gCpuMark;
   gCpuMark = now;
   double wall = 0.0;
   for ( double w : gWall ) wall += w;
   if ( wall > 0.0 ) {
      for ( std::size_t s = 0; s < execSideCount; ++s ) gCpu[ s ] += cpu * gWall[ s ] / wall;
   } else {
      gCpu[ static_cast< std::size_t >( gSide ) ] += cpu;
   }
   for ( double & w : gWall ) w = 0.0;
}

// Starts the counts afresh from now.
void markNow() {
   for ( double & w : gWall ) w = 0.0;
   gWallMark = steadyNow();
   gCpuMark = threadCpuNow();
}

// A real-time wait: what ran before it is settled, and the wait itself (no
// CPU spent) is nobody's time on the wall.
void sleepFor( double seconds ) {
   if ( gAccounting ) settleCpu();
   std::this_thread::sleep_for( std::chrono::duration< double >( seconds ) );
   if ( gAccounting ) markNow();
}
} // namespace

char const * execSideName( ExecSide s ) {
   switch ( s ) {
    case ExecSide::host: return "host";
    case ExecSide::agent: return "agent";
    case ExecSide::simulator: return "simulator";
   }
   return "unknown";
}

ExecSide currentExecSide() { return gSide; }

SideScope::SideScope( ExecSide s ) : previous_( gSide ) {
   if ( s == gSide ) return;
   if ( gAccounting ) chargeRunningSide();
   gSide = s;
   switched_ = true;
}

SideScope::~SideScope() {
   if ( !switched_ ) return;
   if ( gAccounting ) chargeRunningSide();
   gSide = previous_;
}

void sideAccountingIs( bool on ) {
   if ( on == gAccounting ) return;
   if ( gAccounting ) settleCpu();
   gAccounting = on;
   if ( on ) markNow();
}

bool sideAccounting() { return gAccounting; }

double sideCpuTime( ExecSide s ) {
   if ( gAccounting ) settleCpu();
   return gCpu[ static_cast< std::size_t >( s ) ];
}

void sideCpuTimeDelAll() {
   for ( auto & c : gCpu ) c = 0.0;
   markNow();
}

EventLoop::EventLoop( bool realTime, Seconds start )
      : realTime_( realTime ), now_( start ), previous_( gCurrent ) {
   if ( realTime_ ) realOffset_ = start - steadyNow();
   gCurrent = this;
}

EventLoop::~EventLoop() {
   // Work that never ran lets its objects go while this is still the loop,
   // and so does whatever is parked.
   releaseDeferred();
   posted_.clear();
   releaseDeferred();
   if ( gCurrent == this ) gCurrent = previous_;
}

EventLoop * EventLoop::current() { return gCurrent; }

void EventLoop::post( std::function< void() > fn ) {
   posted_.push_back( Work{ gSide, std::move( fn ) } );
}

EventLoop::TimerId EventLoop::schedule( Seconds at, std::function< void() > fn ) {
   if ( at < now_ ) at = now_;
   TimerId id = nextId_++;
   timers_.emplace( std::make_pair( at, id ), Work{ gSide, std::move( fn ) } );
   timerAt_[ id ] = at;
   return id;
}

void EventLoop::cancel( TimerId id ) {
   auto it = timerAt_.find( id );
   if ( it == timerAt_.end() ) return;
   timers_.erase( { it->second, id } );
   timerAt_.erase( it );
}

bool EventLoop::runOne( Seconds limit ) {
   if ( !posted_.empty() ) {
      auto work = std::move( posted_.front() );
      posted_.pop_front();
      ++eventsRun_;
      {
         SideScope side( work.side );
         work.fn();
         releaseDeferred();
      }
      return true;
   }
   if ( timers_.empty() ) return false;
   auto it = timers_.begin();
   Seconds at = it->first.first;
   if ( at > limit ) return false;
   if ( realTime_ ) {
      double wait = at - ( steadyNow() + realOffset_ );
      if ( wait > 0 ) {
         sleepFor( wait );
      }
   }
   if ( at > now_ ) now_ = at;
   auto work = std::move( it->second );
   timerAt_.erase( it->first.second );
   timers_.erase( it );
   ++eventsRun_;
   {
      SideScope side( work.side );
      work.fn();
      releaseDeferred();
   }
   return true;
}

void EventLoop::runUntil( Seconds t ) {
   releaseDeferred();  // parked outside any event
   while ( runOne( t ) ) {
   }
   if ( t > now_ && t != never ) {
      if ( realTime_ ) {
         double wait = t - ( steadyNow() + realOffset_ );
         if ( wait > 0 ) sleepFor( wait );
      }
      now_ = t;
   }
}

void deferredRelease( Ptr< PtrInterface const > p ) {
   if ( !p ) return;
   if ( !gDeferredRelease ) return;  // p goes here
   parked().push_back( std::move( p ) );
}

void releaseDeferred() {
   auto & lot = parked();
   while ( !lot.empty() ) {
      auto batch = std::move( lot );
      lot.clear();
      for ( auto & p : batch ) p.reset();
   }
}

std::size_t deferredReleaseCount() { return parked().size(); }

void deferredReleaseEnabledIs( bool on ) { gDeferredRelease = on; }
bool deferredReleaseEnabled() { return gDeferredRelease; }

Seconds System::currentTime() {
   EventLoop * l = EventLoop::current();
   return l ? l->now() : 0.0;
}

Clock::NotifieeConst::~NotifieeConst() {
   if ( loop_ && timer_ && loop_ == EventLoop::current() ) loop_->cancel( timer_ );
}

void Clock::NotifieeConst::timeMinIs( Seconds t ) {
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

void Clock::NotifieeConst::schedule( Seconds at ) {
   timer_ = loop_->schedule( at, [ this ] {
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
   } );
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
