#pragma once
// A block sink that keeps the written bytes in memory in fixed 256-byte
// blocks. Blocks never move once handed out and are kept between writes, so
// a writer reused for object after object allocates only when one needs more
// blocks than any before it. MemoryCacherReadBlocks reads them back.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;
    // Block pointers reserved up front: 64 KiB of data.
    static constexpr uint64_t kInitialBlockCapacity = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps (length / 256) + 1 blocks and frees the rest.
    bool CompleteWriting(uint64_t length) override;
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override;
    uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;

    // The length given to the last CompleteWriting.
    uint64_t GetLength() const { return m_Length; }
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    uint64_t GetBlockCount() const { return m_Blocks.size(); }
    uint64_t GetBlockCapacity() const { return m_Blocks.capacity(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(uint64_t count);
    uint8_t* AllocateBlock() const;

    uint64_t m_Length;
    int32_t m_LockCount;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
