#include "Runtime/Utilities/FatalError.h"
#include <cstdio>
#include <cstdlib>
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Utilities/LogAssert.h"

void ForceCrash()
{
    FILE* const console = GetConsoleStream();
    fflush(console ? console : stdout);
    fflush(stdout);
    fflush(stderr);
    // No clean-up: the state that led here cannot be trusted to tear down.
    FatalStop(kFatalStopForceCrash);
    std::abort();
}

void ProduceFatalError(int32_t kind)
{
    if (kind == kFatalErrorExitImmediately)
        ForceCrash();
}
