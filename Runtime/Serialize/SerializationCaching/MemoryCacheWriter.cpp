/*
 * Grows the array as blocks are locked and cuts it to the written length at the end.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"

namespace
{
// Past this size the array grows in steps of 256 MiB instead of doubling.
constexpr uint64_t kLargeArraySize = 0x3FFFFFFF;
constexpr uint64_t kLargeStep = 0x10000000;
}

bool MemoryCacheWriter::CompleteWriting(uint64_t length)
{
    // Locks size the array in whole blocks: 300 bytes written to an empty array leave 512 until
    // this cut.
    m_Data->resize(length);
    m_Data->shrink_to_fit();
    return true;
}

// Growing may move the array, so pointers from an earlier lock must not be used after this call.
void MemoryCacheWriter::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
    uint64_t needed = start + kBlockSize;
    if (m_Data->size() > kLargeArraySize)
    {
        // A start of 0x40000000 gives 0x50000000, which lies past the end of the block.
        needed = (start + kLargeStep + kBlockSize) / kLargeStep * kLargeStep;
        m_Data->reserve(needed, true);
    }
    if (m_Data->size() < needed)
        m_Data->resize(needed);
    *begin = m_Data->data() + start;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

core::string MemoryCacheWriter::GetPathName() const { return core::string("MemoryStream"); }
