#pragma once
// What the canvas jobs' files share: the source file their allocations name, the temporary memory
// of an update's jobs, and the size of a canvas index. Internal to the UI module.
#include <algorithm>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

namespace UI
{
inline constexpr char kCanvasJobsSourceFile[] = "Modules/UI/CanvasJobs";
constexpr uint32_t kCanvasIndexSize = 2;

template <class T>
T* AllocateCanvasJobMemory(uint64_t count)
{
    return static_cast<T*>(AllocateMemory(sizeof(T) * std::max<uint64_t>(count, 1), 16, kMemTempJobAlloc, 0, kCanvasJobsSourceFile, __LINE__));
}

inline void FreeCanvasJobMemory(void* memory)
{
    if (memory)
        FreeMemory(memory, kMemTempJobAlloc);
}
} // namespace UI
