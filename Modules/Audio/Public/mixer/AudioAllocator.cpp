/*
 * Forwards each allocation and release to the engine's memory manager under the label held in
 * m_Label, so both use the same label.
 */
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace audio::memory
{
void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, m_Label, 0, "Modules/Audio/Public/AudioAllocator", __LINE__);
}

void HeapAllocator::Deallocate(void* pointer)
{
    FreeMemory(pointer, m_Label);
}
} // namespace audio::memory
