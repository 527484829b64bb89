#pragma once
// The diagnostic allocator that replaces all others under "debugallocator":
// every block gets pages of its own in address space that is never handed out
// twice, and a guard page right behind its end, so overruns and use after free
// fault at once. It costs at least two pages and a system call per request.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    // What happens to the guard page behind each block.
    enum GuardMode : int32_t
    {
        kGuardNone = 0,     // left readable and writable
        kGuardReadOnly = 1, // writes fault
        kGuardNoAccess = 2, // reads and writes fault; its memory goes back to the system
    };

    static constexpr uint32_t kLiveMarker = 0xD09F00D;
    // The header keeps the distance to the mapping start in 16 bits.
    static constexpr size_t kMaxAlignment = 16384;

    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Only pointers inside this allocator's own reservation are looked at.
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    void SetGuardMode(int32_t mode) { m_GuardMode = mode; }
    int32_t GetGuardMode() const { return m_GuardMode; }
    size_t GetPageSize() const { return m_PageSize; }

    // The mode the first value of "debugallocator" selects: '0' and '1' pick
    // those modes, anything else (or no value) mode 2.
    static int32_t GuardModeFromArgument(const char* value);

private:
    struct Header;
    char* Reserve(size_t mappingSize);
    void ProtectGuardPage(char* guardPage) const;

    size_t m_PageSize;
    size_t m_Granule;
    int32_t m_GuardMode = kGuardNoAccess;
    Mutex m_Mutex;
    // The reservation runs from m_Base up to m_NextAddress.
    uintptr_t m_Base;
    std::atomic<uintptr_t> m_NextAddress;
};

// Forgets which address windows debug allocators have taken (tests; only
// while no debug allocator lives).
void ResetDebugAllocatorWindowsForTests();
