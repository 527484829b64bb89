#pragma once
// The OpenGL ES device's compute buffers by id: the engine's compute
// buffers (kept by their owners) and the compute shaders' constant buffers
// (owned here), with the one shared buffer that holds the counters of the
// buffers bound with append or consume counters, a 4-byte slot each.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class DataBufferGLES;
struct BufferGLES;

class ComputeBuffersGLES
{
public:
    static constexpr int32_t kCounterSlots = 256;

    ComputeBuffersGLES() = default;
    ~ComputeBuffersGLES();
    ComputeBuffersGLES(const ComputeBuffersGLES&) = delete;
    ComputeBuffersGLES& operator=(const ComputeBuffersGLES&) = delete;

    // By the buffer's id (desc.id); an owned buffer is freed when removed.
    void Add(BufferGLES* buffer, bool owned);
    BufferGLES* Find(uint32_t id) const;
    // Forgets the id; a counter slot it holds goes free.
    void Remove(uint32_t id);
    size_t GetCount() const { return m_Entries.size(); }

    // Made on first use, zeroed.
    DataBufferGLES& GetSharedCounters();
    bool HasSharedCounters() const { return m_SharedCounters != nullptr; }
    BufferGLES* GetSlotOwner(int32_t slot) const { return m_SlotOwners[slot]; }
    void SetSlotOwner(int32_t slot, BufferGLES* owner) { m_SlotOwners[slot] = owner; }

private:
    struct Entry
    {
        uint32_t id;
        BufferGLES* buffer;
        bool owned;
    };
    Entry* LowerBound(uint32_t id);
    const Entry* LowerBound(uint32_t id) const;

    dynamic_array<Entry> m_Entries{kMemGfxDevice};
    DataBufferGLES* m_SharedCounters = nullptr;
    BufferGLES* m_SlotOwners[kCounterSlots] = {};
};
