#pragma once
// The realtime GI's per-frame time budget: milliseconds on the monotonic
// tick counter, rounded to the nearest; spent once they reach the budget.
#include <cstdint>
#include "Runtime/Threads/TimeTicks.h"

inline uint32_t GIElapsedMilliseconds(uint64_t startTicks)
{
    return uint32_t(double(GetTimeTicks() - startTicks) * GetTicksToNanosecondsRatio() / 1000000.0 + 0.5);
}

inline bool IsGIBudgetSpent(uint64_t startTicks, uint32_t budgetMilliseconds)
{
    return GIElapsedMilliseconds(startTicks) >= budgetMilliseconds;
}
