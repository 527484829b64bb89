#pragma once
// The allocator the GI layer makes its objects through: the one installed
// (the GI runtime installs a heap allocator when it starts), else a plain
// heap under the "GI" label. Tags name the block in the accounting.
#include <new>
#include <utility>
#include "Platform/GI/GIInterfaces.h"

// Every block under the "GI" label, the tag standing for the source file.
class GIHeapAllocator : public GIAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* tag) override;
    void Free(void* block, const char* tag) override;
};

// Null goes back to the built-in heap allocator.
void SetGIAllocator(GIAllocator* allocator);
GIAllocator& GetGIAllocator();

// An object of T made in a block of the GI allocator; null when out of memory.
template <class T, class... Arguments>
T* GINew(const char* tag, Arguments&&... arguments)
{
    void* block = GetGIAllocator().Allocate(sizeof(T), alignof(T), tag);
    return block ? new (block) T(std::forward<Arguments>(arguments)...) : nullptr;
}

// Destroys and frees an object of GINew (null ignored).
template <class T>
void GIDelete(T* object, const char* tag)
{
    if (!object)
        return;
    object->~T();
    GetGIAllocator().Free(object, tag);
}
