#pragma once
// Names the instances of a parameterised test after their case: a case is a
// struct whose first member, name, is a valid test-name part.
#include <gtest/gtest.h>

#include <string>

namespace VantrelTest {

template< class Case >
std::string caseName( ::testing::TestParamInfo< Case > const & i ) {
   return std::string( i.param.name );
}

} // namespace VantrelTest
