// The blit quad: its four vertices over the 0..1 square reading the source
// rectangle (flipped in v only), and its draw with the blit layout declared
// by the device that draws it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/BlitQuad.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace BlitQuadTesting
{
class BlitQuadTest : public GfxDeviceTest
{
protected:
    void SetUp() override { ResetDynamicBufferReservationForTests(device()); }
    // The vertices of the chunk written last, read back from its buffer.
    std::vector<BlitQuadVertex> LastQuad()
    {
        const DynamicVBOChunkHandle chunk = device().GetDynamicVBO().GetLastVertexChunk();
        const void* bytes = device().BeginBufferWrite(chunk.buffer, chunk.offset, 4 * sizeof(BlitQuadVertex));
        if (!bytes)
            return {};
        std::vector<BlitQuadVertex> quad(4);
        std::memcpy(quad.data(), bytes, 4 * sizeof(BlitQuadVertex));
        return quad;
    }
};

bool SameVertex(const BlitQuadVertex& a, const BlitQuadVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v;
}

TEST_F(BlitQuadTest, TheQuadReadsTheSourceRectangleAndFlipExchangesOnlyV)
{
    const Rectf source(0.25f, 0.5f, 0.5f, 0.25f);
    const struct
    {
        bool flip;
        BlitQuadVertex expected[4];
    } cases[] = {
        {false, {{0, 0, 0.1f, 0.25f, 0.5f}, {0, 1, 0.1f, 0.25f, 0.75f}, {1, 1, 0.1f, 0.75f, 0.75f}, {1, 0, 0.1f, 0.75f, 0.5f}}},
        {true, {{0, 0, 0.1f, 0.25f, 0.75f}, {0, 1, 0.1f, 0.25f, 0.5f}, {1, 1, 0.1f, 0.75f, 0.5f}, {1, 0, 0.1f, 0.75f, 0.75f}}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(DrawBlitQuad(device(), c.flip, source));
        const std::vector<BlitQuadVertex> quad = LastQuad();
        ASSERT_EQ(quad.size(), 4u);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(SameVertex(quad[i], c.expected[i])) << "flip " << c.flip << " vertex " << i;
        EXPECT_EQ(device().GetDynamicVBO().actualVertices, 4u);
    }
}

TEST_F(BlitQuadTest, TheChunkDrawsWithTheBlitLayoutAndNoChunkMeansNoQuad)
{
    ASSERT_TRUE(DrawBlitQuad(device(), false, Rectf(0.0f, 0.0f, 1.0f, 1.0f)));
    device().SetLogging(true);
    DrawBlitChunk(device(), 0x11);
    size_t draws = 0;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        draws += call.op == GfxDeviceOp::kDrawBuffers ? 1 : 0;
    EXPECT_EQ(draws, 1u);

    void* open = nullptr;
    ASSERT_TRUE(device().GetDynamicVBO().GetChunk(20, 4, 0, 0, kPrimitiveTriangles, &open, nullptr));
    EXPECT_FALSE(DrawBlitQuad(device(), false, Rectf(0.0f, 0.0f, 1.0f, 1.0f))) << "a chunk is still open";
}

// A null device that makes a declaration of its own for each layout it is
// asked for, as a real back end's cache does.
class DeclaringNullDevice final : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        asked.push_back(channels);
        declarations.push_back(std::make_unique<VertexDeclaration>(channels));
        return declarations.back().get();
    }
    std::vector<VertexChannelsInfo> asked;
    std::vector<std::unique_ptr<VertexDeclaration>> declarations;
};

// Installs a declaring device for its lifetime, the fixture's one around it.
class ScopedDeclaringDevice
{
public:
    ScopedDeclaringDevice() : m_Previous(GetGfxDevice())
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        ResetDynamicBufferReservationForTests(m_Device);
    }
    ~ScopedDeclaringDevice()
    {
        CleanupDynamicBuffers();
        SetGfxDevice(&m_Previous);
        SetRealGfxDevice(&m_Previous);
    }
    DeclaringNullDevice& Device() { return m_Device; }

private:
    GfxDevice& m_Previous;
    DeclaringNullDevice m_Device;
};

bool SameChannel(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}

TEST_F(BlitQuadTest, EachDeviceDeclaresTheLayoutForThePassChannelsItself)
{
    ChannelInfo position;
    position.format = kChannelFormatFloat32;
    position.dimension = 3;
    ChannelInfo uv = position;
    uv.offset = 12;
    uv.dimension = 2;
    const struct
    {
        const char* what;
        uint32_t channels;
        // Present channels of the declaration besides position and uv0, and
        // the streams drawn.
        std::vector<int32_t> extra;
        int32_t streams;
    } cases[] = {
        {"position and uv0", 0x11, {}, 1},
        {"position only still declares the quad's uv0", 0x01, {}, 1},
        {"uv1 reads uv0", 0x21, {kShaderChannelTexCoord1}, 1},
        {"a colour reads the default stream", 0x19, {kShaderChannelNormal, kShaderChannelTangent, kShaderChannelColor}, 2},
    };
    // A declaration lives and dies with its device: the second device is
    // asked again rather than handed the first one's.
    for (int32_t lifetime = 0; lifetime < 2; ++lifetime)
    {
        ScopedDeclaringDevice scope;
        DeclaringNullDevice& gfx = scope.Device();
        for (const auto& c : cases)
        {
            gfx.asked.clear();
            ASSERT_TRUE(DrawBlitQuad(gfx, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f))) << c.what;
            gfx.SetLogging(true);
            gfx.ClearLoggedCalls();
            DrawBlitChunk(gfx, c.channels);
            gfx.SetLogging(false);
            ASSERT_EQ(gfx.asked.size(), 1u) << c.what << ", device " << lifetime;
            const VertexChannelsInfo& declared = gfx.asked[0];
            EXPECT_TRUE(SameChannel(declared.channels[kShaderChannelPosition], position)) << c.what;
            EXPECT_TRUE(SameChannel(declared.channels[kShaderChannelTexCoord0], uv)) << c.what;
            for (int32_t channel : c.extra)
                EXPECT_TRUE(declared.channels[channel].IsValid()) << c.what << " channel " << channel;
            if (std::find(c.extra.begin(), c.extra.end(), kShaderChannelTexCoord1) != c.extra.end())
            {
                EXPECT_TRUE(SameChannel(declared.channels[kShaderChannelTexCoord1], uv)) << c.what;
            }
            std::vector<std::string> draws;
            for (const GfxDeviceCall& call : gfx.GetLoggedCalls())
                if (call.op == GfxDeviceOp::kDrawBuffers)
                    draws.emplace_back(call.line.c_str());
            ASSERT_EQ(draws.size(), 1u) << c.what;
            std::istringstream words(draws[0]);
            std::string op, indices, indexSize;
            int32_t streams = 0;
            words >> op >> indices >> indexSize >> streams;
            EXPECT_EQ(streams, c.streams) << c.what << ": " << draws[0];
            EXPECT_EQ(draws[0].substr(draws[0].size() - 4), " set") << "drawn with the device's declaration: " << draws[0];
        }
    }
}
} // namespace BlitQuadTesting
