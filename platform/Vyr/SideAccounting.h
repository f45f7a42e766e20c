#pragma once
// Side accounting in phases, for benchmarks (Vyr/Clock.h has the sides).
//
// While accounting is on, the loop thread's CPU time is read where a phase
// starts and ends, so each phase's CPU time is exact; its split between the
// sides is sampled (Clock.cpp): each side's figure is the phase's CPU time
// in the proportion of the samples that found that side running. A
// benchmark keeps one phase per part of its unit (insertion to service, the
// rest) across all its iterations: the samples of every iteration then make
// the proportions of that part, and a unit's figure is its phase CPU time in
// those proportions. No clock is read at a side change.
#include "Vyr/Clock.h"

#include <cstdint>

namespace Vyr {

inline constexpr unsigned sidePhaseCount = 4;
// The phase CPU time is charged to from now on (0 until set; 0 to
// sidePhaseCount - 1).
void sideAccountingPhaseIs( unsigned phase );
unsigned sideAccountingPhase();
// The phase's CPU time while accounting was on, since the counts were last
// cleared, and each side's part of it.
double accountedCpuTime( unsigned phase );
double sideCpuTime( ExecSide s, unsigned phase );
std::uint64_t sideSampleCount( unsigned phase );

} // namespace Vyr
