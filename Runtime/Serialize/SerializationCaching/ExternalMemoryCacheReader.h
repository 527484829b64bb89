#pragma once
// A block source over a caller's bytes (not owned) as one single block, so
// that reads never cross a block. The bytes must outlive the reader.
#include <cstdint>
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class ExternalMemoryCacheReader : public CacheReaderBase
{
public:
    ExternalMemoryCacheReader(const void* data, uint64_t size);

    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t) override {}
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override;
    uint64_t GetFileLength() const override { return m_Size; }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data); }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_BlockSize;
};
