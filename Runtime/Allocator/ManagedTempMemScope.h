#pragma once
// A per-thread scope for script bindings' scratch memory. While open, its
// stack allocator (16384-byte blocks, "ManagedTempMem") is the thread's
// current allocator for managed temporary memory; scopes nest per thread and
// closing one makes the previous one current again. Whatever was allocated
// through it is released when it closes. The allocators are pooled across
// threads: after the first scopes, opening one allocates nothing.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class StackAllocator;
struct ManagedTempMemBlock;

class ManagedTempMemScope
{
public:
    static constexpr size_t kBlockSize = 16384;

    ManagedTempMemScope() : ManagedTempMemScope(true) {}
    // A disabled scope stays closed until Open.
    explicit ManagedTempMemScope(bool enabled);
    ~ManagedTempMemScope() { Close(); }
    ManagedTempMemScope(const ManagedTempMemScope&) = delete;
    ManagedTempMemScope& operator=(const ManagedTempMemScope&) = delete;

    void Open();
    void Close();
    bool IsOpen() const { return m_Block != nullptr; }

    // Null while closed (or when no block could be had).
    StackAllocator* GetAllocator() const { return m_Allocator; }
    // Allocated through the scope's allocator; freed when the scope closes.
    // Null while closed.
    void* Allocate(size_t size, size_t alignment);
    // Frees the pointer, which came from GetAllocator(), when the scope closes.
    void FreeAtClose(void* pointer);

    // The innermost open scope of the calling thread; null when none.
    static ManagedTempMemScope* GetCurrent();
    // Scopes open on the calling thread.
    static int32_t GetDepth();

private:
    dynamic_array<void*> m_FreeAtClose;
    StackAllocator* m_Allocator = nullptr;
    ManagedTempMemBlock* m_Block = nullptr;
    ManagedTempMemScope* m_Previous = nullptr;
};

// Frees the idle pooled blocks (tests; shutdown frees them too).
void ResetManagedTempMemPool();
