#pragma once
// A main-thread time slice for work spread over frames: pieces of work go on
// while the tick counter stays below the deadline. The first piece of every
// slice runs whatever the clock says, so each slice makes progress.
#include <cstdint>
#include "Runtime/Threads/TimeTicks.h"

class TimeSlice
{
public:
    static TimeSlice Unlimited() { return TimeSlice(UINT64_MAX); }
    // budgetMs milliseconds from startTicks.
    static TimeSlice FromBudget(uint64_t startTicks, int32_t budgetMs)
    {
        const double budgetTicks = budgetMs > 0 ? budgetMs * 1e6 / GetTicksToNanosecondsRatio() : 0.0;
        return TimeSlice(startTicks + static_cast<uint64_t>(budgetTicks));
    }

    bool IsUnlimited() const { return m_Deadline == UINT64_MAX; }
    // Asked before each piece of work: true once the slice is spent.
    bool IsOver()
    {
        if (m_First)
        {
            m_First = false;
            return false;
        }
        return m_Deadline != UINT64_MAX && GetTimeTicks() >= m_Deadline;
    }

private:
    explicit TimeSlice(uint64_t deadline) : m_Deadline(deadline) {}

    uint64_t m_Deadline;
    bool m_First = true;
};
