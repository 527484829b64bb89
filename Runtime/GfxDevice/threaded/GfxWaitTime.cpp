/*
 * Adds up the ticks between a nonzero call and the zero call after it.
 */
#include "Runtime/GfxDevice/threaded/GfxWaitTime.h"
#include "Runtime/Threads/TimeTicks.h"

void GfxWaitTime::Count(int waiting)
{
    if (waiting)
        start = GetTimeTicks();
    else
        ticks += GetTimeTicks() - start;
}
