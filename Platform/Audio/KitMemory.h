#pragma once
// The kit's own allocations go through hooks the host installs before it
// creates a system; without hooks they use the C heap.
#include <cstddef>
#include "Platform/Audio/KitTypes.h"

// The hooks take the memory types whose bits are in typeMask; the others keep the C heap.
KitResult KitSetMemoryHooks(KitAllocCallback alloc, KitReallocCallback realloc, KitFreeCallback free, uint32_t typeMask);
void* KitAllocate(size_t size, uint32_t type);
void KitRelease(void* pointer, uint32_t type);
