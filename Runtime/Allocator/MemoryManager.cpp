// Placeholder until the labelled memory manager lands: serves every label from the C heap.
#include "Runtime/Allocator/MemoryManager.h"
#include <cstdlib>
#include <cstring>

namespace
{
alignas(MemoryManager) unsigned char gManagerStorage[sizeof(MemoryManager)];
}

MemoryManager* GetMemoryManager() { return reinterpret_cast<MemoryManager*>(gManagerStorage); }

void* AllocateMemory(size_t size, size_t alignment, MemLabelId, uint32_t, const char*, int)
{
    alignment = ((alignment - 1) | 15) + 1;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}
void* AllocateMemoryForLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line) { return AllocateMemory(size, alignment, label, 0, file, line); }
void* AllocateMemoryZeroed(size_t count, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    void* p = AllocateMemory(count * size, alignment, label, options, file, line);
    if (p) memset(p, 0, count * size);
    return p;
}
void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (!ptr) return AllocateMemory(size, alignment, label, options, file, line);
    if (size == 0) { free(ptr); return nullptr; }
    return realloc(ptr, size);
}
void FreeMemory(void* ptr, MemLabelId) { free(ptr); }
void FreeMemoryNoThrow(void* ptr, MemLabelId) { free(ptr); }

void MemoryManager::EnsureInitialized() {}
void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
