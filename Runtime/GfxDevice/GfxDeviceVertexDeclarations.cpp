// The device base's recent-layout blocks in front of GetVertexDeclaration.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
// The first in-range request creates all four blocks at once, so later requests only index the
// array.
constexpr int32_t kRecentVertexDeclarationBlocks = 4;
} // namespace

VertexDeclaration* GfxDevice::GetVertexDeclarationCacheEntry(const VertexChannelsInfo& channels, int32_t block)
{
    // Blocks 0 to 3 have a recent cache; any other index, such as -1 or 4, goes straight to the
    // full lookup and allocates nothing.
    if (block < 0 || block >= kRecentVertexDeclarationBlocks)
        return GetVertexDeclaration(channels);
    if (!m_RecentVertexDeclarations)
    {
        void* memory = AllocateMemory(sizeof(VertexDeclarationRecentCache) * kRecentVertexDeclarationBlocks, alignof(VertexDeclarationRecentCache),
                                      kMemGfxDevice, 0, "Runtime/GfxDevice/GfxDeviceVertexDeclarations", __LINE__);
        m_RecentVertexDeclarations = new (memory) VertexDeclarationRecentCache[kRecentVertexDeclarationBlocks];
    }
    return m_RecentVertexDeclarations[block].Get(*this, channels);
}

void GfxDevice::DestroyRecentVertexDeclarations()
{
    if (!m_RecentVertexDeclarations)
        return;
    // The blocks hold only pointers and layouts: nothing to destroy.
    FreeMemory(m_RecentVertexDeclarations, kMemGfxDevice);
    // Nulling the pointer makes a second call a no-op and lets a later lookup allocate the blocks
    // afresh.
    m_RecentVertexDeclarations = nullptr;
}
