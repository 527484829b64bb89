#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include <cstdlib>
#include <malloc.h>
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void* AllocateTable(size_t count, size_t size) { return calloc(count, size); }
void FreeTable(void* ptr) { free(ptr); }

// glibc's malloc already returns 16-byte aligned blocks.
constexpr size_t kMallocAlignment = 16;
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name, true), m_Tree(&AllocateTable, &FreeTable)
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* ptr = nullptr;
    if (alignment > kMallocAlignment)
    {
        if (posix_memalign(&ptr, alignment, size) != 0)
            return nullptr;
    }
    else
    {
        ptr = malloc(size);
    }
    if (!ptr)
        return nullptr;
    // Regions beyond the slots are recorded in the overflow table without a
    // notice: logging from inside operator new could recurse into it.
    m_Lock.Lock();
    const bool registered = m_Tree.Register(ptr);
    m_Lock.Unlock();
    if (!registered)
    {
        free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    // A fresh block and a copy keep the record exact: the old block is
    // unrecorded before the heap can hand its address out again.
    return MoveToNewBlock(ptr, malloc_usable_size(ptr), size, alignment);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (!ptr)
        return false;
    m_Lock.Lock();
    const bool owned = m_Tree.Unregister(ptr);
    m_Lock.Unlock();
    if (owned)
        free(ptr);
    return owned;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (!ptr || TryDeallocate(ptr))
        return;
    SubmitLogEntry(MakeLogEntry("Freeing a pointer that this allocator does not own; it is left alone.", kLogModeError, "Runtime/Allocator/IphoneNewLabelAllocator", 80));
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    if (!ptr)
        return false;
    m_Lock.Lock();
    const bool owned = m_Tree.Contains(ptr);
    m_Lock.Unlock();
    return owned;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return Contains(ptr) ? malloc_usable_size(const_cast<void*>(ptr)) : 0;
}
