/*
 * Bounds reads and locks by the array's size at the time of the call and hands out pointers
 * straight into its bytes.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include <cstring>

bool MemoryCacheReader::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    const uint64_t length = m_Data->size();
    if (position > length || size > length - position)
        return false;
    if (size != 0)
        std::memcpy(dst, m_Data->data() + position, size);
    return true;
}

void MemoryCacheReader::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    // Counted before the range test because UnlockCacheBlock counts down even for a block past the
    // end.
    ++m_LockCount;
    *begin = *end = nullptr;
    // With 600 bytes, block 2 starts at 512 and spans 88; block 3 starts at 768 and stays null.
    const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
    const uint64_t length = m_Data->size();
    if (start >= length)
        return;
    // The reader only reads; the cast serves the shared lock interface.
    *begin = const_cast<uint8_t*>(m_Data->data()) + start;
    *end = *begin + (length - start < kBlockSize ? length - start : kBlockSize);
}

core::string MemoryCacheReader::GetPathName() const { return core::string("MemoryStream"); }

void* MemoryCacheReader::GetAddressOfMemory() { return const_cast<uint8_t*>(m_Data->data()); }
