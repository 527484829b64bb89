#include "Runtime/Misc/TimeManager.h"

namespace
{
// Constant-initialised, so it can be read before any start-up step has run.
TimeManager gTimeManager;
}

TimeManager& GetTimeManager()
{
    return gTimeManager;
}

void ResetTimeManagerForTests()
{
    gTimeManager.Reset();
}
