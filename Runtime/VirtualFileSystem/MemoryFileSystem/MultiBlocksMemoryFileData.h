#pragma once
// Memory-file contents in fixed-size blocks: growing never moves what is
// written; a block never written is null and reads as zeros.
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* dst) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* src) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t BlockCount();
    bool IsBlockAllocated(uint64_t index);

private:
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size;
    Mutex m_Mutex;
};

// A new contents object (one reference) under label.
MemoryFileData* CreateMultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = MultiBlocksMemoryFileData::kDefaultBlockSize);
