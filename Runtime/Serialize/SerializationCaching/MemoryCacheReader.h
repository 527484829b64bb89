/*
 * Lends out pieces of a byte array in place, without copying, and counts the locks held on them.
 */
#pragma once
// A block source over a caller's byte array (256-byte blocks).
#include <cstdint>
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    // Only the address is kept, so the array must outlive the reader and must not reallocate while
    // a block is locked.
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(&data), m_LockCount(0) {}

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;
    uint64_t GetFileLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override;

    // Zero once each lock has had its unlock.
    int32_t GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>* m_Data;
    int32_t m_LockCount;
};
