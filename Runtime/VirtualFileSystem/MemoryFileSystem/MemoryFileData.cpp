/*
 * Ends the life of memory-file contents once their last reference is dropped.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"
#include "Runtime/Allocator/MemoryManager.h"

void MemoryFileData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied first, because the destructor ends the lifetime of m_Label.
    const MemLabelId label = m_Label;
    this->~MemoryFileData();
    FreeMemory(this, label);
}
