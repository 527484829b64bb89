#pragma once
// Memory-file contents in one contiguous buffer. It may wrap a caller's
// buffer without copying: then writes stay inside that buffer's capacity,
// and the buffer is freed under the label only when ownership was taken.
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileData.h"

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data: refers to data (size bytes, capacity size), owning it only
    // with takeOwnership. Without data: reserves size bytes, empty.
    SingleBlockMemoryFileData(MemLabelId label, const uint8_t* data, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** data) override;
    void Unlock(void* data) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* dst) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* src) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t Capacity();
    bool OwnsBuffer();

private:
    bool Reserve(uint64_t capacity);

    uint8_t* m_Buffer;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owns; // freed under m_Label, and may be reallocated
    Mutex m_Mutex;
};

MemoryFileData* CreateSingleBlockMemoryFileData(MemLabelId label, const uint8_t* data, uint64_t size, bool takeOwnership);
