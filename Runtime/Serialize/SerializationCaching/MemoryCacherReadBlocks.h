#pragma once
// Reads an array of equal memory blocks in order, such as the blocks a
// BlockMemoryCacheWriter filled. The blocks are not owned.
#include <cstdint>
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // A negative length reads as empty; the array must hold a block for
    // every started blockSize bytes of the length.
    MemoryCacherReadBlocks(uint8_t** blocks, int32_t fileLength, uint64_t blockSize);

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override;
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override;
    uint64_t GetFileLength() const override { return static_cast<uint64_t>(m_FileLength); }
    void* GetAddressOfMemory() override;

private:
    uint8_t** m_Blocks;
    int64_t m_FileLength;
    uint64_t m_BlockSize;
};
