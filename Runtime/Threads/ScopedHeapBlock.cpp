/*
 * Owns one heap pointer and its label; null means nothing to free.
 */
#include "Runtime/Threads/ScopedHeapBlock.h"
#include "Runtime/Allocator/MemoryManager.h"

void ScopedHeapBlock::Reset(void* pointer, MemLabelId label)
{
    Free();
    m_Pointer = pointer;
    m_Label = label;
}

void* ScopedHeapBlock::Release()
{
    void* pointer = m_Pointer;
    // Clearing it keeps the destructor from freeing the released block.
    m_Pointer = nullptr;
    return pointer;
}

void ScopedHeapBlock::Free()
{
    if (!m_Pointer)
        return;
    FreeMemory(m_Pointer, m_Label);
    m_Pointer = nullptr;
}
