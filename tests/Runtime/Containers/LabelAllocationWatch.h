#pragma once
// Observes the allocator that serves a label: bytes in use and live blocks
// since the watch was made. The allocator serves other labels and threads
// too, so the difference is what the code under test allocated only while
// the test's other threads are idle.
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

class LabelAllocationWatch
{
public:
    explicit LabelAllocationWatch(MemLabelId label)
        : m_Allocator(GetMemoryManager()->GetAllocator(label)), m_Bytes(m_Allocator->GetUsedBytes()), m_Count(m_Allocator->GetNumberOfAllocations())
    {
    }
    int64_t Bytes() const { return static_cast<int64_t>(m_Allocator->GetUsedBytes() - m_Bytes); }
    int32_t Blocks() const { return m_Allocator->GetNumberOfAllocations() - m_Count; }

private:
    BaseAllocator* m_Allocator;
    uint64_t m_Bytes;
    int32_t m_Count;
};
