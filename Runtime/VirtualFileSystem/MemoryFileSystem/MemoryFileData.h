#pragma once
// Reference-counted contents of a memory file. Created with one reference;
// the release that brings the count to 0 destroys the object and frees it
// under its label.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class MemoryFileData
{
public:
    explicit MemoryFileData(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~MemoryFileData() = default;
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    // Keeps the object's mutex until Unlock; gives the whole contents as one
    // range (null when empty). Always true.
    virtual bool Lock(void** data) = 0;
    virtual void Unlock(void* data) = 0;
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* dst) = 0;
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* src) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    // A new object (one reference) with a copy of the contents.
    virtual MemoryFileData* Clone() = 0;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t RefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemLabel() const { return m_Label; }

protected:
    MemLabelId m_Label;

private:
    std::atomic<int32_t> m_RefCount;
};

// Releases a reference when not null.
inline void ReleaseMemoryFileData(MemoryFileData* data)
{
    if (data)
        data->Release();
}
