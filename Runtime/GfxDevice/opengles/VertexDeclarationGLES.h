#pragma once
// The GL ES form of a vertex layout: the valid channels copied from the
// engine's layout, which the device state turns into attribute bindings.
#include <cstdint>
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Utilities/dynamic_array.h"

// A stream record whose stream byte carries this flag has no vertex data.
constexpr uint8_t kVertexStreamNoData = 0x40;

struct VertexChannelGLES
{
    int32_t channel = 0;
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    // A layout of exactly one channel marked as carrying no data declares none.
    explicit VertexDeclarationGLES(const VertexChannelsInfo& channels);
    ~VertexDeclarationGLES() override;

    int32_t GetChannelCount() const { return m_ChannelCount; }
    const VertexChannelGLES& GetChannel(int32_t index) const { return m_Channels[index]; }

private:
    VertexChannelGLES m_Channels[kVertexChannelCount];
    int32_t m_ChannelCount = 0;
};

// Destroys every declaration it made with it.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    VertexDeclarationCacheGLES() = default;
    ~VertexDeclarationCacheGLES() override;
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    dynamic_array<VertexDeclaration*> m_Made{kMemGfxDevice};
};
