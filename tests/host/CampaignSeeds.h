#pragma once
// The seeds a seeded campaign runs. CI runs the campaign's own few; the
// environment widens or narrows that without a rebuild:
//   VANTREL_CAMPAIGN_SEED=17        replays seed 17 alone
//   VANTREL_CAMPAIGN_SEEDS=500      runs seeds 0 to 499
//   VANTREL_CAMPAIGN_SEEDS=100-199  runs seeds 100 to 199
// Each case is named after its seed ("seed17"), so a gtest filter picks one
// too: --gtest_filter='*SffSwapCampaign*/seed17'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace VantrelTest {

inline std::vector< unsigned > campaignSeeds( unsigned ciCount ) {
   auto number = []( std::string const & s, unsigned & out ) {
      if ( s.empty() || s.find_first_not_of( "0123456789" ) != std::string::npos || s.size() > 9 ) return false;
      out = static_cast< unsigned >( std::stoul( s ) );
      return true;
   };
   std::vector< unsigned > seeds;
   if ( char const * one = std::getenv( "VANTREL_CAMPAIGN_SEED" ) ) {
      unsigned s = 0;
      if ( number( one, s ) ) return { s };
   }
   unsigned from = 0, to = ciCount;
   if ( char const * many = std::getenv( "VANTREL_CAMPAIGN_SEEDS" ) ) {
      std::string const m = many;
      auto const dash = m.find( '-' );
      unsigned a = 0, b = 0;
      if ( dash == std::string::npos && number( m, b ) ) {
         from = 0;
         to = b;
      } else if ( dash != std::string::npos && number( m.substr( 0, dash ), a ) &&
                  number( m.substr( dash + 1 ), b ) && a <= b ) {
         from = a;
         to = b + 1;
      }
   }
   for ( unsigned s = from; s < to; ++s ) seeds.push_back( s );
   return seeds;
}

inline std::string seedName( ::testing::TestParamInfo< unsigned > const & info ) {
   return "seed" + std::to_string( info.param );
}

} // namespace VantrelTest
