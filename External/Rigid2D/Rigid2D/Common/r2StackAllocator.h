#pragma once
// Scratch memory of one world's step: a 100 KiB inline stack, with requests
// that do not fit served from "TempAlloc". Frees come in reverse order.
#include <cstdint>

struct r2StackEntry
{
    char* data;
    int32_t size;
    bool usedMalloc;
};

class r2StackAllocator
{
public:
    static constexpr int32_t kStackSize = 102400;
    static constexpr int32_t kMaxEntries = 32;

    r2StackAllocator();
    ~r2StackAllocator();
    r2StackAllocator(const r2StackAllocator&) = delete;
    r2StackAllocator& operator=(const r2StackAllocator&) = delete;

    void* Allocate(int32_t size);
    // Frees the most recent allocation, which `ptr` must be.
    void Free(void* ptr);

    int32_t GetIndex() const { return m_Index; }
    int32_t GetAllocation() const { return m_Allocation; }
    int32_t GetMaxAllocation() const { return m_MaxAllocation; }
    int32_t GetEntryCount() const { return m_EntryCount; }

private:
    alignas(16) char m_Data[kStackSize];
    int32_t m_Index;
    int32_t m_Allocation;
    int32_t m_MaxAllocation;
    r2StackEntry m_Entries[kMaxEntries];
    int32_t m_EntryCount;
};
