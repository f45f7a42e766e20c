#pragma once
// The allocations the agent makes, for the benchmarks and the tests that
// link bench/AgentAllocations.cpp: their program's operator new counts each
// made while the agent runs (Vyr/Clock.h's current side).
#include <cstdint>

namespace AgentAllocations {

// Those made so far on the calling thread (the loop's).
std::uint64_t count();

} // namespace AgentAllocations
