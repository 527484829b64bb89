/*
 * Sends each allocation to the host's hooks or to the C heap, by its memory type. KitAllocate and
 * KitRelease both ask Hooked, so a block returns to where it came from only if it is released with
 * the same type and the hooks have not changed in between. Either way the memory starts zeroed.
 */
#include "Platform/Audio/KitMemory.h"
#include <cstdlib>
#include <cstring>

namespace KitMemoryHooks
{
KitAllocCallback gAlloc = nullptr;
KitFreeCallback gFree = nullptr;
uint32_t gTypeMask = 0;

bool Hooked(uint32_t type)
{
    // Normal memory has no bit of its own: it follows the all-types mask.
    if (!gAlloc || !gFree)
        return false;
    return type == kKitMemoryNormal ? gTypeMask == kKitMemoryAll : (gTypeMask & type) != 0;
}
} // namespace KitMemoryHooks

KitResult KitSetMemoryHooks(KitAllocCallback alloc, KitReallocCallback, KitFreeCallback free, uint32_t typeMask)
{
    // The two hooks come as a pair; two nulls bring back the C heap.
    if ((alloc == nullptr) != (free == nullptr))
        return kKitErrInvalidParam;
    KitMemoryHooks::gAlloc = alloc;
    KitMemoryHooks::gFree = free;
    KitMemoryHooks::gTypeMask = typeMask;
    return kKitOK;
}

void* KitAllocate(size_t size, uint32_t type)
{
    if (KitMemoryHooks::Hooked(type))
    {
        void* pointer = KitMemoryHooks::gAlloc(static_cast<uint32_t>(size), type);
        if (pointer)
            std::memset(pointer, 0, size);
        return pointer;
    }
    return std::calloc(1, size);
}

void KitRelease(void* pointer, uint32_t type)
{
    if (!pointer)
        return;
    if (KitMemoryHooks::Hooked(type))
        KitMemoryHooks::gFree(pointer, type);
    else
        std::free(pointer);
}
