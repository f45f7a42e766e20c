#pragma once
// Names the instances of a parameterised test after their case: a case is a
// struct with a member name, a few words ("module absent, started") that
// become the test name's last part ("ModuleAbsentStarted").
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace VantrelTest {

inline std::string testNamePart( std::string_view words ) {
   std::string out;
   bool upper = true;
   for ( char c : words ) {
      if ( !std::isalnum( static_cast< unsigned char >( c ) ) ) {
         upper = true;
         continue;
      }
      out += upper ? static_cast< char >( std::toupper( static_cast< unsigned char >( c ) ) ) : c;
      upper = false;
   }
   return out;
}

template< class Case >
std::string caseName( ::testing::TestParamInfo< Case > const & i ) {
   return testNamePart( i.param.name );
}

} // namespace VantrelTest
