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
double gMark = 0.0;
double gCpu[ execSideCount ] = {};

double threadCpuNow() {
   timespec ts{};
   clock_gettime( CLOCK_THREAD_CPUTIME_ID, &ts );
   return static_cast< double >( ts.tv_sec ) + static_cast< double >( ts.tv_nsec ) * 1e-9;
}

// Charges the CPU time since the last switch to the side that ran.
void chargeRunningSide() {
   double const now = threadCpuNow();
   gCpu[ static_cast< std::size_t >( gSide ) ] += now - gMark;
   gMark = now;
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
   if ( gAccounting ) chargeRunningSide();
   gAccounting = on;
   if ( on ) gMark = threadCpuNow();
}

bool sideAccounting() { return gAccounting; }

double sideCpuTime( ExecSide s ) {
   if ( gAccounting ) chargeRunningSide();
   return gCpu[ static_cast< std::size_t >( s ) ];
}

void sideCpuTimeDelAll() {
   for ( auto & c : gCpu ) c = 0.0;
   gMark = threadCpuNow();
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
         std::this_thread::sleep_for( std::chrono::duration< double >( wait ) );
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
         if ( wait > 0 ) std::this_thread::sleep_for( std::chrono::duration< double >( wait ) );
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
   timer_ = loop_->schedule( t, [ this ] {
      timer_ = 0;
      timeMin_ = never;
      if ( !zombie_ && active_ ) onTimeMin();
   } );
}

ActivityManagerConfig & activityManager() {
   static ActivityManagerConfig c;
   return c;
}

namespace {
TypeRegistrar< Clock > clockType( "Vyr::Clock" );
}

} // namespace Vyr
