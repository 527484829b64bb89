#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
bool gRuntimeInitialized = false;
bool gRuntimeCleanedUp = false;
bool gMemoryCleanedUp = false;
}

void RuntimeInitialize()
{
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager()->EnsureInitialized();
    // Static initialisers may already read files.
    CreateFileSystem();
    RunStaticInitializers();
}

void RuntimeCleanup()
{
    RuntimeCleanupServices();
    RuntimeCleanupMemory();
}

void RuntimeCleanupServices()
{
    if (gRuntimeCleanedUp)
        return;
    gRuntimeCleanedUp = true;
    RunStaticCleanups();
    DestroyFileSystem();
    SetCurrentDirectory(core::string(kMemFile));
}

void RuntimeCleanupMemory()
{
    if (gMemoryCleanedUp)
        return;
    gMemoryCleanedUp = true;
    GetMemoryManager()->FrameMaintenance(true);
    ShutdownLogOutput();
    GetMemoryManager()->ThreadCleanup();
}
