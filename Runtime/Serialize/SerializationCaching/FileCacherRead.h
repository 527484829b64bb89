#pragma once
// A block source over a file opened through the virtual file system: blocks
// of the cache size are read on demand into a few buffers that are reused
// once unlocked. A block that cannot be read comes back shorter (or empty),
// which the cached reader reports.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class File;

class FileCacherRead : public CacheReaderBase
{
public:
    // The prefetch flag asks for the block after a locked one to be read too.
    FileCacherRead(MemLabelId label, const char* path, uint64_t cacheSize, bool prefetch);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool IsOpen() const;
    bool DirectRead(void* dst, uint64_t position, uint64_t size) override;
    void LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(uint32_t block) override;
    uint64_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return m_Path; }
    uint64_t GetFileLength() const override { return m_FileLength; }

private:
    static constexpr int32_t kSlotCount = 4;
    struct Slot
    {
        uint8_t* data = nullptr;
        int64_t block = -1;
        uint64_t size = 0;
        int32_t locks = 0;
        uint64_t lastUse = 0;
    };

    Slot* FindSlot(uint32_t block);
    Slot* ReuseSlot();
    void Fill(Slot& slot, uint32_t block);

    MemLabelId m_Label;
    core::string m_Path;
    File* m_File;
    uint64_t m_CacheSize;
    uint64_t m_FileLength;
    uint64_t m_UseCounter;
    bool m_Prefetch;
    Slot m_Slots[kSlotCount];
};
