#include "Runtime/Export/Jobs/JobsBindings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Modules/AudioExtensionInterface.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

void UnsafeUtilityBindings::Free(void* memory, int32_t allocator)
{
    switch (allocator)
    {
        case kAllocatorTempJob: FreeMemory(memory, kMemTempJobAlloc); return;
        case kAllocatorPersistent: FreeMemory(memory, kMemNativeArray); return;
        case kAllocatorAudioKernel:
        {
            // Without a service there is no audio kernel context to free in.
            IAudioExtension* audio = GetAudioExtensionInterface();
            if (!audio || !audio->FreeKernelMemory(memory))
                Scripting::RaiseInvalidOperationException("Invalid context for freeing audio kernel memory");
            return;
        }
        default: return;
    }
}

void JobHandleBindings::ScheduleBatchedJobs()
{
    if (JobBatch* batch = GetGlobalJobBatch())
        batch->KickJobs();
}
