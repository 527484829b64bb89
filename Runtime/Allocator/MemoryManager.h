#pragma once
// The allocation API: every request names a size, an alignment, a memory
// label and the source file and line that asked for it. The manager turns
// the label into an allocator, reports overflow and exhaustion, and owns the
// start-up and shut-down of all allocators.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/TempAllocFastPath.h"

class BaseAllocator;
class DebugAllocator;
class MemoryManager;
class StackAllocator;
class ThreadsafeLinearAllocator;
template <class ThreadAllocator>
class TLSAllocator;

// The process-wide memory manager, created on first use.
MemoryManager* GetMemoryManager();

// While the program starts up, an allocation that fails (without
// kAllocateOptionReturnNullIfOutOfMemory) ends the process after the
// out-of-memory report, with exit code 1. The program clears it once it has
// started; afterwards the report is followed by a null result for the caller.
bool IsStartingUp();
void SetStartingUp(bool startingUp);
// Ends a start that cannot go on (after its reason was reported): output
// flushed, exit code 1.
[[noreturn]] void EndFailedStartUp();

// The full paths of AllocateMemory and FreeMemory, for any label.
void* AllocateMemoryWithLabel(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void FreeMemoryWithLabel(void* ptr, MemLabelId label);

// Scratch memory (label 1) that fits the calling thread's stack is placed and
// freed inline; everything else goes to the memory manager.
inline void* AllocateMemory(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (label.identifier == kMemTempAllocId)
        if (void* ptr = TempAllocFast::TryAllocate(size, alignment))
            return ptr;
    return AllocateMemoryWithLabel(size, alignment, label, options, file, line);
}
inline void FreeMemory(void* ptr, MemLabelId label)
{
    if (label.identifier == kMemTempAllocId)
    {
        if (!TempAllocFast::TryFree(ptr))
            FreeMemoryWithLabel(ptr, kMemTempAlloc);
        return;
    }
    FreeMemoryWithLabel(ptr, label);
}

void* AllocateMemoryForLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void* AllocateMemoryZeroed(size_t count, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* ReallocateMemory(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void FreeMemoryNoThrow(void* ptr, MemLabelId label);

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    // The manager and every allocator it creates live in this static region.
    static constexpr size_t kStaticRegionSize = 24448;
    static constexpr size_t kMainThreadTempSize = 1048576;
    static constexpr int32_t kJobTempMaxBlockCount = 64;

    // Block size of the job allocators: small devices get smaller blocks.
    static int32_t GetJobTempBlockSize(uint32_t physicalMemoryMB);

    void* Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelId label);

    BaseAllocator* GetAllocator(MemLabelId label) const;
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr) const;
    // Frees a pointer whose label is not known.
    void DeallocateAny(void* ptr);
    MemLabelId RemapLabel(MemLabelId label) const;

    void ThreadInitialize(size_t tempStackSize);
    void ThreadCleanup();
    void EnsureInitialized();
    void FrameMaintenance(bool cleanup);

    uint64_t GetTotalAllocatedMemory() const;
    uint64_t GetTotalReservedMemory() const;
    BaseAllocator* GetAllocatorByIndex(int index) const;
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetBootstrapAllocator() const { return m_Bootstrap; }
    // The allocator of label 1; null while inactive.
    TLSAllocator<StackAllocator>* GetTempAllocator() const { return m_TempAllocator; }
    bool IsActive() const { return m_Active; }
    bool IsInitialized() const { return m_Initialized; }
    // Null unless "debugallocator" installed it.
    DebugAllocator* GetDebugAllocator() const { return m_DebugAllocatorInstalled ? m_DebugAllocator : nullptr; }

    // Counts the allocations and reallocations of every thread under one
    // label from now on (a benchmark's proof that a steady loop allocates
    // nothing under it); any other label stops the count.
    void CountAllocationsOfLabel(MemLabelId label)
    {
        m_CountedAllocations.store(0, std::memory_order_relaxed);
        m_CountedLabel.store(label.identifier, std::memory_order_relaxed);
    }
    void StopCountingAllocations() { m_CountedLabel.store(-1, std::memory_order_relaxed); }
    uint64_t GetCountedAllocations() const { return m_CountedAllocations.load(std::memory_order_relaxed); }

    // Writes the out-of-memory report to the console and the log; while the
    // program starts up, then exits with code 1.
    void OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file);

private:
    friend MemoryManager* CreateMemoryManager();
    MemoryManager();

    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t remapLabel;
    };

    void InitializeMemory();
    void InstallDefaultAllocators();
    void InstallDebugAllocator(int32_t guardMode);
    void AddAllocator(BaseAllocator* allocator);
    void PointAllLabelsAt(BaseAllocator* allocator);
    bool IsMainThread() const;
    void SetTempAllocator(TLSAllocator<StackAllocator>* allocator);
    void* ReallocateTemp(void* ptr, size_t size, size_t alignment, uint32_t options, const char* file, int line);
    void* MoveToAllocator(BaseAllocator* target, void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);

    LabelEntry m_Labels[kMemLabelCount];
    BaseAllocator* m_Allocators[kMaxAllocators];
    int32_t m_AllocatorCount;
    // The list as it was before the main thread's clean-up: the allocators
    // live on, and blocks they still hold are freed through them.
    BaseAllocator* m_Retired[kMaxAllocators];
    int32_t m_RetiredCount;
    BaseAllocator* m_Bootstrap;
    TLSAllocator<StackAllocator>* m_TempAllocator;
    // The default allocators, created once in the static region.
    BaseAllocator* m_DefaultAllocator;
    ThreadsafeLinearAllocator* m_JobAllocators[4];
    TLSAllocator<StackAllocator>* m_ThreadTempAllocator;
    BaseAllocator* m_NewDeleteAllocator;
    BaseAllocator* m_GameObjectAllocator;
    BaseAllocator* m_GfxAllocator;
    unsigned long m_MainThread;
    bool m_Initialized;
    bool m_Active;
    std::atomic<int32_t> m_CountedLabel{-1};
    std::atomic<uint64_t> m_CountedAllocations{0};
    bool m_DebugAllocatorInstalled;
    // Serves every label when installed.
    DebugAllocator* m_DebugAllocator = nullptr;
};
