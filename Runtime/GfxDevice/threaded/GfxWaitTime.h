#pragma once
// Time a thread spends blocked in a stream, counted by the stream's wait hooks
// (1 before blocking, 0 after), so that frame statistics can leave it out.
#include <cstdint>

struct GfxWaitTime
{
    uint64_t ticks = 0;
    uint64_t start = 0;

    void Count(int waiting);
};
