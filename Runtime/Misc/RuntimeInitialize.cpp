#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
bool gRuntimeInitialized = false;
bool gRuntimeCleanedUp = false;
}

void RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager()->EnsureInitialized();
    RunStaticInitializers();
}

void RuntimeCleanup()
{
    if (gRuntimeCleanedUp)
        return;
    gRuntimeCleanedUp = true;
    RunStaticCleanups();
    GetMemoryManager()->FrameMaintenance(true);
    GetMemoryManager()->ThreadCleanup();
}
