/*
 * Maps positions in one logical stream onto an array of separate memory blocks. A lock lends out a
 * block in place, the last one cut to the file length, and DirectRead is built on the same locks
 * to copy across block borders. No state is kept per lock, so unlocking does nothing.
 */
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include <cstring>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, int32_t fileLength, uint64_t blockSize)
    : m_Blocks(blocks), m_FileLength(fileLength < 0 || !blocks ? 0 : fileLength), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    if (m_BlockSize == 0)
        return;
    const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    const uint64_t length = static_cast<uint64_t>(m_FileLength);
    // Blocks at or past the end are not in the array: nothing is touched.
    if (start >= length)
        return;
    const uint64_t left = length - start;
    *begin = m_Blocks[block];
    if (*begin)
        *end = *begin + (left < m_BlockSize ? left : m_BlockSize);
}

void MemoryCacherReadBlocks::UnlockCacheBlock(uint32_t) {}

bool MemoryCacherReadBlocks::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    const uint64_t length = static_cast<uint64_t>(m_FileLength);
    // An empty read succeeds at any position, even with a block size of 0.
    if (size == 0)
        return true;
    if (m_BlockSize == 0 || position > length || size > length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t block = position / m_BlockSize;
    // With 100-byte blocks, 120 bytes from position 150 come as 50 from block 1 at offset 50, then
    // 70 from the start of block 2.
    uint64_t offset = position % m_BlockSize;
    while (size > 0)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        LockCacheBlock(static_cast<uint32_t>(block), &begin, &end);
        // A null entry in the array leaves 0 bytes available, so the read fails below; bytes
        // copied from earlier blocks stay in dst.
        const uint64_t available = begin ? static_cast<uint64_t>(end - begin) : 0;
        if (offset >= available)
            return false;
        const uint64_t n = size < available - offset ? size : available - offset;
        std::memcpy(out, begin + offset, n);
        UnlockCacheBlock(static_cast<uint32_t>(block));
        out += n;
        size -= n;
        offset = 0;
        ++block;
    }
    return true;
}

core::string MemoryCacherReadBlocks::GetPathName() const { return core::string("none"); }

// Valid for the first block only; the next block need not follow it in memory.
void* MemoryCacherReadBlocks::GetAddressOfMemory() { return m_Blocks ? m_Blocks[0] : nullptr; }
