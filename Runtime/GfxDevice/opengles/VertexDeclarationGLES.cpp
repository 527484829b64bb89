/*
 * Packs the valid channels of an engine vertex layout into a dense array and tracks the
 * declarations made from such layouts. Creation lists each new object in m_Made, explicit
 * destruction takes it out, and the cache's destructor frees what is still listed, so a
 * declaration must not be used once its cache is gone.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

VertexDeclarationGLES::VertexDeclarationGLES(const VertexChannelsInfo& channels) : VertexDeclaration(channels)
{
    int32_t valid = 0;
    int32_t noData = 0;
    for (int32_t channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const ChannelInfo& info = channels.channels[channel];
        if (!info.IsValid())
            continue;
        ++valid;
        if (info.stream & kVertexStreamNoData)
            ++noData;
        // Skipped channels leave no gap: if only channels 0 and 3 are valid, they land at indices
        // 0 and 1, and the channel field keeps the original number.
        VertexChannelGLES& copy = m_Channels[m_ChannelCount++];
        copy.channel = channel;
        copy.stream = info.stream;
        copy.offset = info.offset;
        copy.format = info.format;
        copy.dimension = static_cast<uint8_t>(info.dimension & 0xF);
    }
    // A flagged channel next to another valid one stays in the list.
    if (valid == 1 && noData == 1)
        m_ChannelCount = 0;
}

VertexDeclarationGLES::~VertexDeclarationGLES() = default;

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    Clear();
    for (VertexDeclaration* declaration : m_Made)
    {
        declaration->~VertexDeclaration();
        FreeMemory(declaration, kMemGfxDevice);
    }
}

// Made under the cache's lock where threads share it.
VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    void* memory = AllocateMemory(sizeof(VertexDeclarationGLES), alignof(VertexDeclarationGLES), kMemGfxDevice, 0,
                                  "Runtime/GfxDevice/opengles/VertexDeclarationGLES", __LINE__);
    if (!memory)
        return nullptr;
    VertexDeclaration* declaration = new (memory) VertexDeclarationGLES(channels);
    m_Made.push_back(declaration);
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    if (!declaration)
        return;
    VertexDeclaration** made = std::find(m_Made.begin(), m_Made.end(), declaration);
    // Unlisted before it is freed, otherwise the cache's destructor would free the same memory
    // again.
    if (made != m_Made.end())
        m_Made.erase(made);
    declaration->~VertexDeclaration();
    FreeMemory(declaration, kMemGfxDevice);
}
