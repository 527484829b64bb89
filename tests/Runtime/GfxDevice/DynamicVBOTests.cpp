/*
 * Drives a chunked vertex and index writer on a null device and checks the text of the draw calls
 * it logs. A chunk passes through GetChunkUInt16Indices, a write into the returned memory,
 * ReleaseChunk with the counts really used, and then DrawChunk. The buffer reservations are reset
 * before each chunk test, because the expected offsets depend on what was reserved earlier. Two
 * smaller tests cover the reference count of shared mesh data and the number of mip levels.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
TEST_F(GfxDeviceTest, DynamicVBOChunksFollowEachOtherAndDrawTheirWrittenCounts)
{
    // Chunks in sequence, as the null device settles it, whatever ran before.
    ResetDynamicBufferReservationForTests(device());
    DynamicVBO vbo(device());
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 4, 6, kPrimitiveTriangles, &vertices, &indices));
    void* secondVertices = nullptr;
    uint16_t* secondIndices = nullptr;
    EXPECT_FALSE(vbo.GetChunkUInt16Indices(16, 4, 6, kPrimitiveTriangles, &secondVertices, &secondIndices))
        << "one chunk open at a time";
    std::memset(vertices, 1, 16 * 4);
    for (uint16_t i = 0; i < 3; ++i)
        indices[i] = i;
    // The chunk reserved 4 vertices and 6 indices; the draw must use the 3 and 3 given here
    // instead.
    vbo.ReleaseChunk(3, 3);
    device().SetLogging(true);
    vbo.DrawChunk(nullptr);
    ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 2, 0, kPrimitivePoints, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    vbo.ReleaseChunk(2, 0);
    vbo.DrawChunk(nullptr);
    // The second chunk starts behind the full reservation of 4 x 16 = 64 bytes, although only 3
    // vertices were kept. 64 / 16 = 4 is the first vertex in the second draw line.
    EXPECT_EQ(vbo.GetLastVertexChunk().offset, 64u);

    std::vector<std::string> draws;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
    {
        if (call.op == GfxDeviceOp::kDrawBuffers)
            draws.push_back(call.line.c_str());
    }
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].find(" 1 0 0 3 0 0 3 0 0 null"), std::string::npos) << draws[0];
    // Without indices the chunk's place becomes the first vertex.
    EXPECT_NE(draws[1].find(" 1 5 0 0 0 4 2 0 0 null"), std::string::npos) << draws[1];
}

TEST_F(GfxDeviceTest, DynamicVBOQuadChunksDrawAsTrianglesFromTheirPlace)
{
    ResetDynamicBufferReservationForTests(device());
    DynamicVBO vbo(device());
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // These 3 vertices push the quad chunk off the start of the buffer, so a draw that ignored the
    // chunk's place would log 0 instead of 3.
    ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 3, 0, kPrimitiveTriangles, &vertices, &indices));
    vbo.ReleaseChunk(3, 0);
    ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 8, 0, kPrimitiveQuads, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    std::memset(vertices, 1, 16 * 8);
    vbo.ReleaseChunk(8, 0);
    // Logging starts after the release, so the log holds the one call made by DrawChunk.
    device().SetLogging(true);
    vbo.DrawChunk(nullptr);

    ASSERT_EQ(device().GetLoggedCalls().size(), 1u);
    const GfxDeviceCall& draw = device().GetLoggedCalls()[0];
    ASSERT_EQ(draw.op, GfxDeviceOp::kDrawBuffers);
    const std::string line = draw.line.c_str();
    // Two quads: 12 triangle indices of 16 bits written at release, from the
    // chunk's first vertex (the third of the buffer).
    EXPECT_EQ(line.find("DrawBuffers null"), std::string::npos) << line;
    EXPECT_NE(line.find(" 2 1 "), std::string::npos) << line;
    EXPECT_NE(line.find(" 1 0 0 12 3 0 8 0 0 null"), std::string::npos) << line;
    EXPECT_EQ(vbo.GetLastIndexChunk().buffer, ResolveGeometryBufferHandle(GeometryBufferHandle{nullptr, false, kGeometryBufferIndex}).buffer)
        << "the thread's index buffer, not the shared quad indices";
}

TEST_F(GfxDeviceTest, SharedMeshDataGoesWithItsLastReference)
{
    SharedMeshData* data = SharedMeshData::Create(kMemVertexData);
    data->GetVertexData().Resize(4, 0x1, 0, kChannelIndexOrder, kDefaultChannelFormats);
    // Create hands over a count of 1 and this makes it 2, so the first release leaves 1 and the
    // second one frees.
    data->Retain();
    device().ReleaseSharedMeshData(data);
    EXPECT_EQ(data->GetRefCount(), 1);
    device().ReleaseSharedMeshData(data); // freed: the sanitizer build sees any leak or second use
    device().ReleaseSharedMeshData(nullptr);
}

TEST(MipLevels, CountTheLargestDimension)
{
    // Width, height, depth and expected count. 17 halves to 8, 4, 2 and 1, which is 5 levels; a
    // depth of 16 outweighs 4 x 4; zero sizes still give one level.
    const int32_t cases[][4] = {{1, 1, 1, 1}, {0, 0, 1, 1}, {64, 32, 1, 7}, {17, 3, 1, 5}, {4, 4, 16, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(GetMipLevelCount(c[0], c[1], c[2]), c[3]) << c[0] << "x" << c[1] << "x" << c[2];
}
} // namespace
