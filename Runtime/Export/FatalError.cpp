#include "Runtime/Export/FatalError.h"
#include <cstdio>
#include "Runtime/Misc/ProcessExit.h"
#include "Runtime/Utilities/LogAssert.h"

void ProduceFatalError(int32_t kind)
{
    if (kind != kFatalErrorExitNow)
        return;
    FILE* console = GetConsoleStream();
    std::fflush(console ? console : stdout);
    std::fflush(stderr);
    ExitProcess(1);
}
