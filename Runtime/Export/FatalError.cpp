#include "Runtime/Export/FatalError.h"
#include <cstdio>
#include <cstdlib>
#include "Runtime/Utilities/LogAssert.h"

void ProduceFatalError(int32_t kind)
{
    if (kind != kFatalErrorExitImmediately)
        return;
    FILE* const console = GetConsoleStream();
    fflush(console ? console : stdout);
    fflush(stderr);
    // No clean-up: the state that led here cannot be trusted to tear down.
    std::_Exit(1);
}
