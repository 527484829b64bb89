#pragma once
// The allocation API: every request names a size, an alignment, a memory
// label and the source file and line that asked for it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class MemoryManager;

// The process-wide memory manager, created on first use.
MemoryManager* GetMemoryManager();

void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* AllocateMemoryForLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* AllocateMemoryZeroed(size_t count, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void FreeMemory(void* ptr, MemLabelId label);
void FreeMemoryNoThrow(void* ptr, MemLabelId label);

class MemoryManager
{
public:
    void EnsureInitialized();
    void ThreadInitialize(size_t tempStackSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
};
