/*
 * Keeps compute buffers in an array sorted by id, so that adding, finding and removing share one
 * binary search. Each entry records whether the buffer's memory belongs to this table. The shared
 * counter buffer comes from the data buffer pool on first request and goes back to it on
 * destruction.
 */
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"

namespace
{
constexpr int32_t kComputePoolUsage = 9;
} // namespace

ComputeBuffersGLES::~ComputeBuffersGLES()
{
    for (Entry& entry : m_Entries)
        if (entry.owned)
        {
            entry.buffer->~BufferGLES();
            FreeMemory(entry.buffer, kMemGfxDevice);
        }
    if (m_SharedCounters)
        DataBuffersGLES::Get().Release(m_SharedCounters);
}

ComputeBuffersGLES::Entry* ComputeBuffersGLES::LowerBound(uint32_t id)
{
    // Gives the first entry whose id is not below the key, which is also where a new id must be
    // inserted to keep the order. Callers check for the end and for an equal id before using it.
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), id, [](const Entry& entry, uint32_t key) { return entry.id < key; });
}

const ComputeBuffersGLES::Entry* ComputeBuffersGLES::LowerBound(uint32_t id) const
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), id, [](const Entry& entry, uint32_t key) { return entry.id < key; });
}

void ComputeBuffersGLES::Add(BufferGLES* buffer, bool owned)
{
    const uint32_t id = buffer->desc.id;
    Entry* at = LowerBound(id);
    if (at != m_Entries.end() && at->id == id)
    {
        *at = Entry{id, buffer, owned};
        return;
    }
    m_Entries.insert(at, Entry{id, buffer, owned});
}

BufferGLES* ComputeBuffersGLES::Find(uint32_t id) const
{
    const Entry* at = LowerBound(id);
    return at != m_Entries.end() && at->id == id ? at->buffer : nullptr;
}

void ComputeBuffersGLES::Remove(uint32_t id)
{
    Entry* at = LowerBound(id);
    if (at == m_Entries.end() || at->id != id)
        return;
    BufferGLES* buffer = at->buffer;
    // The slot is cleared if it still names this buffer; one since given to another buffer keeps
    // its new owner.
    if (buffer->sharedCounterSlot >= 0 && m_SlotOwners[buffer->sharedCounterSlot] == buffer)
        m_SlotOwners[buffer->sharedCounterSlot] = nullptr;
    // Read before the erase, which moves later entries down and leaves the pointer on a different
    // one.
    const bool owned = at->owned;
    m_Entries.erase(at, at + 1);
    if (owned)
    {
        buffer->~BufferGLES();
        FreeMemory(buffer, kMemGfxDevice);
    }
}

DataBufferGLES& ComputeBuffersGLES::GetSharedCounters()
{
    if (!m_SharedCounters)
        m_SharedCounters = DataBuffersGLES::Get().Acquire(kCounterSlots * 4, kComputePoolUsage, true);
    return *m_SharedCounters;
}
