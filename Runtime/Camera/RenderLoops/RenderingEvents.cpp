/*
 * Keeps the per-event lists in one block of raw memory whose length is fixed at construction. The
 * lists are built in place, so the destructor has to destroy each one by hand before freeing the
 * block. They hold plain pointers: clearing or copying a list does not touch the buffers
 * themselves.
 */
#include "Runtime/Camera/RenderLoops/RenderingEvents.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderingEvents.cpp";
using BufferList = dynamic_array<RenderingCommandBuffer*>;
} // namespace

RenderingEvents::RenderingEvents(int32_t eventCount) : m_EventCount(eventCount < 0 ? 0 : eventCount)
{
    // Room for at least one list is requested, so a count of 0 still has a block to free.
    void* memory = AllocateMemory(sizeof(BufferList) * static_cast<uint64_t>(m_EventCount > 0 ? m_EventCount : 1), alignof(BufferList),
                                  kMemRenderer, 0, kSourceFile, __LINE__);
    m_Lists = static_cast<BufferList*>(memory);
    for (int32_t i = 0; i < m_EventCount; ++i)
        new (&m_Lists[i]) BufferList(kMemRenderer);
}

RenderingEvents::~RenderingEvents()
{
    ReleaseAll();
    for (int32_t i = 0; i < m_EventCount; ++i)
        m_Lists[i].~BufferList();
    FreeMemory(m_Lists, kMemRenderer);
}

uint64_t RenderingEvents::GetCommandBufferCount(int32_t event) const
{
    return event >= 0 && event < m_EventCount ? m_Lists[event].size() : 0;
}

void RenderingEvents::ReleaseAll()
{
    for (int32_t i = 0; i < m_EventCount; ++i)
        m_Lists[i].clear();
}

void RenderingEvents::CopyFrom(const RenderingEvents& other)
{
    if (&other == this)
        return;
    ReleaseAll();
    // Copying 25 events into 6 fills those 6; copying 6 into 25 leaves the other 19 empty.
    const int32_t count = m_EventCount < other.m_EventCount ? m_EventCount : other.m_EventCount;
    for (int32_t i = 0; i < count; ++i)
        for (RenderingCommandBuffer* buffer : other.m_Lists[i])
            m_Lists[i].push_back(buffer);
}
