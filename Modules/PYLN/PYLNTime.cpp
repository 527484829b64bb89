#include "Modules/PYLN/PYLNTime.h"
#include "Runtime/Threads/TimeTicks.h"

uint32_t PYLNGetTime()
{
    return uint32_t(uint64_t(GetTimeSinceStartup() * 1000.0));
}
