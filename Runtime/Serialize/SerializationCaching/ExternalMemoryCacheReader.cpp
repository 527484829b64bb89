/*
 * Lends out the caller's bytes in place as block 0; another block number, or an empty source,
 * gives a null range.
 */
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include <cstring>

// Null data counts as empty whatever size says, and the block size is then 1 rather than 0.
ExternalMemoryCacheReader::ExternalMemoryCacheReader(const void* data, uint64_t size)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_BlockSize(m_Size == 0 ? 1 : m_Size)
{
}

bool ExternalMemoryCacheReader::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    // Testing position first keeps the subtraction from wrapping.
    if (position > m_Size || size > m_Size - position)
        return false;
    if (size != 0)
        std::memcpy(dst, m_Data + position, size);
    return true;
}

void ExternalMemoryCacheReader::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (block != 0 || m_Size == 0)
        return;
    // Read only; the cast serves the shared lock interface.
    *begin = const_cast<uint8_t*>(m_Data);
    *end = *begin + m_Size;
}

core::string ExternalMemoryCacheReader::GetPathName() const { return core::string("MemoryStream"); }
