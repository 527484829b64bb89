#pragma once
// The system heap under the heap allocators, behind a swappable function
// table so that tests can inject a failing heap without exhausting memory.
#include <atomic>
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

// Whether the C library's heap is installed (no test heap).
extern std::atomic<bool> gSystemHeapIsDefault;
inline bool IsDefaultSystemHeap() { return gSystemHeapIsDefault.load(std::memory_order_relaxed); }

// Whether the heap allocators may keep freed blocks in thread caches (and the
// system heap its last large block): on, unless the program starts with
// "-noheapthreadcaches". Under a sanitizer a cached block is reused outside
// its quarantine, so a use after free of it goes unseen; a sanitized hunt
// turns them off.
extern std::atomic<bool> gHeapThreadCachesOn;
inline bool HeapThreadCachesOn() { return gHeapThreadCachesOn.load(std::memory_order_relaxed); }
void SetHeapThreadCachesOn(bool on);

// Blocks of at least this many bytes are mapped by the C library on their own
// and unmapped when freed. Left to itself it raises the bound to the largest
// mapped block freed so far (a texture freed at a load), after which blocks
// of up to that size are carved out of its heaps: the render thread's driver
// replaces a buffer of a megabyte every 1,680 frames or so, each one carved
// leaves a hole that smaller blocks split, and the heap grows run-long.
inline constexpr size_t kSystemHeapMappingThreshold = 128 * 1024;
// Fixes the bound (once, at the memory manager's start-up).
void FixSystemHeapMappingThreshold();
// A mapped block's pages fault in afresh one by one (a 4 MiB texture's 1,025
// times), so the low-level allocator keeps the last block of at least the
// bound freed and hands it to the next such request it fits: a texture read
// again, or a load that frees a block and asks for one like it, reuses its
// pages. The memory manager gives it back at each frame's maintenance, so a
// block nobody asks for again stays resident for a frame at most.
void ReleaseCachedLargeSystemBlock();

// The low-level allocator of QuarnDefaultAllocator: the (swappable) system heap.
struct SystemLowLevelAllocator
{
    static void* Malloc(size_t size);
    static void Free(void* ptr);
    // Zero-filled count * size bytes; null (with an error logged) when the product overflows.
    static void* AllocateZeroed(size_t count, size_t size);

    // Freed blocks may be kept in thread caches while the C library's heap is
    // installed and the caches are on; a cached block always goes back to
    // that heap.
    static constexpr bool kThreadCaches = true;
    static bool CachesBlocks() { return IsDefaultSystemHeap() && HeapThreadCachesOn(); }
    static void FreeCachedBlock(void* ptr);
};
