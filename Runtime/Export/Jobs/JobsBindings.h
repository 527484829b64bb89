#pragma once
// The native bodies of the job and unsafe-memory internal calls scripts make:
// freeing native memory handed to managed code, and releasing the main
// thread's batched jobs to the workers.
#include <cstdint>

namespace UnsafeUtilityBindings
{
// Quarn.Collections.Allocator: the kinds of native allocation Free acts on.
enum AllocatorKind : int32_t
{
    kAllocatorTempJob = 3,
    kAllocatorPersistent = 4,
    kAllocatorAudioKernel = 5,
};

// Frees by allocator kind; other kinds are left alone.
void Free(void* memory, int32_t allocator);
} // namespace UnsafeUtilityBindings

namespace JobHandleBindings
{
void ScheduleBatchedJobs();
} // namespace JobHandleBindings
