// quarn-player: process entry.
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"

int main(int, char**)
{
    RuntimeInitialize();
    ConsolePrintf("Quarn player: runtime started and stopped.\n");
    RuntimeCleanup();
    return 0;
}
