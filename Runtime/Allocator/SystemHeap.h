#pragma once
// The system heap under the heap allocators, behind a swappable function
// table so that tests can inject a failing heap without exhausting memory.
#include <cstddef>

struct SystemHeapFunctions
{
    void* (*allocate)(size_t size);
    void (*free)(void* ptr);
};

// The C library's heap.
const SystemHeapFunctions& GetDefaultSystemHeapFunctions();
// Installs a table (it must outlive its use); returns the previous one.
const SystemHeapFunctions* SetSystemHeapFunctions(const SystemHeapFunctions* functions);
void ResetSystemHeapFunctions();

// The low-level allocator of QuarnDefaultAllocator: the (swappable) system heap.
struct SystemLowLevelAllocator
{
    static void* Malloc(size_t size);
    static void Free(void* ptr);
    // Zero-filled count * size bytes; null (with an error logged) when the product overflows.
    static void* AllocateZeroed(size_t count, size_t size);
};
