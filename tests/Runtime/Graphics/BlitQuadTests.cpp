// The blit quad: its four vertices over the 0..1 square reading the source
// rectangle (flipped in v only), and its draw with the blit layout.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Graphics/BlitQuad.h"
#include "Runtime/Graphics/Mesh/DynamicBufferReservation.h"
#include "Runtime/Graphics/Mesh/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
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
    ResolveStaticVertexFormats();
    ASSERT_TRUE(DrawBlitQuad(device(), false, Rectf(0.0f, 0.0f, 1.0f, 1.0f)));
    device().SetLogging(true);
    DrawBlitChunk(device(), 0x11);
    size_t draws = 0;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        draws += call.op == GfxDeviceOp::kDrawBuffers ? 1 : 0;
    EXPECT_EQ(draws, 1u);
    ReleaseVertexFormatCache();
    ForgetStaticVertexFormats();

    void* open = nullptr;
    ASSERT_TRUE(device().GetDynamicVBO().GetChunk(20, 4, 0, 0, kPrimitiveTriangles, &open, nullptr));
    EXPECT_FALSE(DrawBlitQuad(device(), false, Rectf(0.0f, 0.0f, 1.0f, 1.0f))) << "a chunk is still open";
}
} // namespace BlitQuadTesting
