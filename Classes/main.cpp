// quarn-player: process entry.
#include "PlatformDependent/iPhonePlayer/EngineStartRuntime.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"

int main(int argc, char** argv)
{
    EngineStartRuntime(argc, argv);
    ConsolePrintf("Quarn player: runtime started and stopped.\n");
    RuntimeCleanup();
    return 0;
}
