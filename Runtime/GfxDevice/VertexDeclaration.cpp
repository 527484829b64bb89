#include "Runtime/GfxDevice/VertexDeclaration.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"

namespace
{
constexpr int32_t kLayoutWords = sizeof(VertexChannelsInfo) / sizeof(uint64_t);
static_assert(sizeof(VertexChannelsInfo) == kLayoutWords * sizeof(uint64_t));

bool SameLayout(const VertexChannelsInfo& a, const VertexChannelsInfo& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) == 0;
}
} // namespace

uint32_t ComputeVertexStreamMask(const VertexChannelsInfo& channels)
{
    uint32_t mask = 0;
    for (const ChannelInfo& channel : channels.channels)
    {
        uint32_t bytes = 0;
        std::memcpy(&bytes, &channel, sizeof(bytes));
        if (bytes != 0)
            mask |= 1u << (channel.stream & 31);
    }
    return mask;
}

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels) : m_StreamMask(ComputeVertexStreamMask(channels)) {}

VertexDeclaration::~VertexDeclaration() = default;

bool VertexChannelsInfoLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    uint64_t wordsA[kLayoutWords];
    uint64_t wordsB[kLayoutWords];
    std::memcpy(wordsA, &a, sizeof(wordsA));
    std::memcpy(wordsB, &b, sizeof(wordsB));
    for (int32_t i = kLayoutWords - 1; i >= 0; --i)
    {
        if (wordsA[i] != wordsB[i])
            return wordsA[i] < wordsB[i];
    }
    return false;
}

VertexDeclarationCache::VertexDeclarationCache()
    : m_Map(VertexChannelsInfoLess(), Map::allocator_type(kMemVertexData)),
      m_Shared(GetGfxThreadingMode() >= kGfxThreadingModeThreaded && GetGfxThreadingMode() <= kGfxThreadingModeDirectNativeJobs)
{
    m_DoubleCache.Init();
}

VertexDeclarationCache::~VertexDeclarationCache() = default;

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    if (!m_Shared)
        return FindOrCreate(channels);
    // A null declaration is stored and asked for again under the cache's lock.
    return m_DoubleCache.Get(channels, [this](const VertexChannelsInfo& key) { return CreateVertexDeclaration(key); });
}

VertexDeclaration* VertexDeclarationCache::FindOrCreate(const VertexChannelsInfo& channels)
{
    const auto found = m_Map.find(channels);
    if (found != m_Map.end())
        return found->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Map.emplace(channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    if (m_Shared)
        m_DoubleCache.Clear();
    m_Map.clear();
}

VertexDeclaration* VertexDeclarationRecentCache::Get(GfxDevice& device, const VertexChannelsInfo& channels)
{
    int32_t position = 0;
    for (; position < kSlotCount && m_Order[position] != kUnusedSlot; ++position)
    {
        const uint8_t slot = m_Order[position];
        if (!SameLayout(m_Keys[slot], channels))
            continue;
        for (int32_t i = position; i > 0; --i)
            m_Order[i] = m_Order[i - 1];
        m_Order[0] = slot;
        return m_Values[slot];
    }
    // The first unused position names the next free slot; when all are used
    // the least recently used slot is replaced.
    const uint8_t slot = position < kSlotCount ? uint8_t(position) : m_Order[kSlotCount - 1];
    const int32_t last = position < kSlotCount ? position : kSlotCount - 1;
    m_Keys[slot] = channels;
    m_Values[slot] = device.GetVertexDeclaration(channels);
    for (int32_t i = last; i > 0; --i)
        m_Order[i] = m_Order[i - 1];
    m_Order[0] = slot;
    return m_Values[slot];
}
