#pragma once
// What the seeded campaigns share: the timed events of one scenario over a
// switch's slots, drawn from a seeded generator, and what those events say
// of a slot at a time t (the module in its cage, whether it answers, when it
// was last touched). Each campaign draws its own switch and events; the
// generator is drawn from only as the campaign asks, so a seed gives the same
// scenario it always gave.
#include "host/SwitchFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace VantrelTest {

// A text field as the memory holds it, without its trailing blanks and NULs.
inline std::string withoutPadding( std::string s ) {
   while ( !s.empty() && ( s.back() == ' ' || s.back() == '\0' ) ) s.pop_back();
   return s;
}

// One event of a scenario, as the switch gets it.
struct CampaignStep {
   double at;
   VantrelHost::EventDesc event;
   int module = -1;  // inserts: index into the campaign's modules
};

class CampaignScenario {
 public:
   using Action = VantrelHost::EventDesc::Action;

   VantrelHost::SwitchDesc const & switchDesc() const { return sw_; }
   std::vector< CampaignStep > const & steps() const { return steps_; }
   double end() const { return end_; }
   std::string const & name( std::size_t slot ) const { return sw_.slots[ slot ].name; }

   // The module in a cage at time t (-1: empty), after the events at t.
   int cage( std::size_t slot, double t ) const {
      int m = initial_[ slot ];
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot != name( slot ) ) continue;
         if ( s.event.action == Action::insert ) m = s.module;
         if ( s.event.action == Action::remove ) m = -1;
      }
      return m;
   }
   // The last event at or before t that touched the slot (a restart touches
   // every slot); -1 when none did.
   double lastTouch( std::size_t slot, double t ) const {
      double last = -1;
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.action == Action::restartAgent || s.event.slot == name( slot ) ) last = s.at;
      }
      return last;
   }
   // Whether the slot's module stops answering at time t.
   bool stopped( std::size_t slot, double t ) const {
      bool on = false;
      for ( auto const & s : steps_ ) {
         if ( s.at > t ) break;
         if ( s.event.slot != name( slot ) ) continue;
         if ( s.event.action == Action::stopAnswering ) on = true;
         if ( s.event.action == Action::resumeAnswering ) on = false;
      }
      return on;
   }

 protected:
   explicit CampaignScenario( unsigned seed ) : rng_( seed ) {}

   unsigned pick( unsigned n ) { return static_cast< unsigned >( rng_() % n ); }
   bool chance( unsigned percent ) { return pick( 100 ) < percent; }

   // An event for a slot (a restart is the switch's); an insert carries the
   // module's image and adapter.
   void add( double at, Action a, std::size_t slot, int module, unsigned count, std::string const & image = {},
             std::string const & adapter = {} ) {
      CampaignStep s;
      s.at = at;
      s.event.at = at;
      s.event.action = a;
      if ( a != Action::restartAgent ) s.event.slot = name( slot );
      s.event.count = count;
      s.module = module;
      s.event.image = image;
      s.event.adapter = adapter;
      steps_.push_back( s );
   }
   // The events in time order (those of one time as they were drawn), handed
   // to the switch.
   void finish( double end ) {
      end_ = end;
      std::stable_sort( steps_.begin(), steps_.end(),
                        []( CampaignStep const & a, CampaignStep const & b ) { return a.at < b.at; } );
      for ( auto const & s : steps_ ) sw_.events.push_back( s.event );
   }
   // The event list, one line each; moduleName names an insert's module,
   // restartMode (when given) says what a restart's count means.
   std::string describeSteps( std::function< std::string( int ) > const & moduleName,
                              std::function< std::string( unsigned ) > const & restartMode = {} ) const {
      std::string out;
      for ( auto const & s : steps_ ) {
         auto const & e = s.event;
         static char const * const names[] = { "insert",      "remove",    "failNext",     "stopAnswering",
                                               "resumeAnswering", "restartAgent", "slowDataPath", "phyNotReady",
                                               "phyReady",    "phyFailNext", "phySlow",    "configure",
                                               "temperature", "mediaType", "extPhySignal" };
         auto const a = static_cast< std::size_t >( e.action );
         out += fmt::format( "  {:8.3f} {} {}", s.at, a < std::size( names ) ? names[ a ] : "?", e.slot );
         if ( e.action == Action::insert ) out += " " + moduleName( s.module );
         if ( e.action == Action::failNext ) out += fmt::format( " x{}", e.count );
         if ( e.action == Action::temperature ) out += fmt::format( " {} C", e.celsius );
         if ( e.action == Action::mediaType ) out += " " + e.mediaType;
         if ( e.action == Action::restartAgent && restartMode ) out += " " + restartMode( e.count );
         out += "\n";
      }
      return out;
   }

   VantrelHost::SwitchDesc sw_;
   std::vector< int > initial_;  // the module in each cage at the start (-1: empty)
   std::vector< CampaignStep > steps_;

 private:
   std::mt19937 rng_;
   double end_ = 0;
};

} // namespace VantrelTest
