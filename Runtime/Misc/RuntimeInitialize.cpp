#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Allocator/MemoryManager.h"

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
    GetMemoryManager()->EnsureInitialized();
}

void RuntimeCleanup()
{
    if (gRuntimeCleanedUp)
        return;
    gRuntimeCleanedUp = true;
    GetMemoryManager()->FrameMaintenance(true);
    GetMemoryManager()->ThreadCleanup();
}
