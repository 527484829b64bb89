/*
 * Sends vertex and index chunks through a client's dynamic VBO and checks that they arrive
 * unchanged in the real device's VBO. A chunk is taken with GetChunk, filled, handed over with
 * ReleaseChunk and then drawn, in that order. The frame function runs both directly and through
 * clients, while the other tests look at the real chunk, the ring's write position or the bytes
 * still held.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
// 6000 vertices of 16 bytes: larger than the 64 KiB ring of the small-ring case.
constexpr uint32_t kDynamicChunkVertices = 6000;
constexpr uint32_t kDynamicChunkStride = 16;
// At 2 bytes each the indices add 18000 bytes to the 96000 of the vertices.
constexpr uint32_t kDynamicChunkIndices = 9000;

// The second term shifts the pattern, which would otherwise repeat every 256 bytes: byte 0 is 0
// but byte 256 is 1. A piece copied to the wrong place is therefore noticed.
uint8_t DynamicChunkByte(uint32_t i)
{
    return static_cast<uint8_t>((i * 7u + i / 251u) & 0xFF);
}

// One large indexed chunk and one small unindexed chunk, each drawn after a
// state change, then the rings released.
void RunDynamicChunkFrame(GfxDevice& device)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kDynamicChunkStride, kDynamicChunkVertices, 2, kDynamicChunkIndices, kPrimitiveTriangles, &vertices, &indices));
    for (uint32_t i = 0; i < kDynamicChunkVertices * kDynamicChunkStride; ++i)
        static_cast<uint8_t*>(vertices)[i] = DynamicChunkByte(i);
    // The remainder keeps indices 6000 to 8999 inside the chunk by starting again at vertex 0, and
    // it fits 16 bits.
    for (uint32_t i = 0; i < kDynamicChunkIndices; ++i)
        static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>(i % kDynamicChunkVertices);
    vbo.ReleaseChunk(kDynamicChunkVertices, kDynamicChunkIndices);
    Matrix4x4f world;
    world.SetIdentity();
    // Makes the matrix differ from the identity, so the state change between release and draw is
    // visible in the comparison.
    world.m_Data[12] = 3.0f;
    device.SetWorldMatrix(world);
    vbo.DrawChunk(nullptr);

    // Asks for four vertices but fills and releases three, 36 bytes, so the released count has to
    // decide what is sent and drawn.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 0, 0, kPrimitiveLineStrip, &vertices, nullptr));
    std::memset(vertices, 0x5A, 12 * 3);
    vbo.ReleaseChunk(3, 0);
    device.SetOddNegativeScale(true);
    vbo.DrawChunk(nullptr);
    // The draws finish before the buffers they read are released.
    device.FinishRendering();
    vbo.ReleaseDeviceBuffers();
    device.FinishRendering();
}

TEST(ThreadedDynamicVBO, ChunksReachTheRealDeviceAsInADirectRun)
{
    // Mode 1 calls the real DynamicVBO; the small ring makes the large chunk travel in pieces.
    ExpectClientRunsMatchDirect(&RunDynamicChunkFrame,
                                {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}, {kGfxThreadingModeThreaded, 64u << 10}});
}

TEST(ThreadedDynamicVBO, AChunkLargerThanTheRingIsCopiedWholeIntoTheRealChunk)
{
    GfxClientTestRun run(kGfxThreadingModeThreaded, 64u << 10);
    ASSERT_TRUE(run.started);
    DynamicVBO& vbo = run.client->GetDynamicVBO();
    // Makes sure the chunk really travels through the ring; with the real VBO behind this
    // reference the test would prove nothing about the copy.
    ASSERT_NE(dynamic_cast<ThreadedDynamicVBO*>(&vbo), nullptr);
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(kDynamicChunkStride, kDynamicChunkVertices, 0, 0, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    for (uint32_t i = 0; i < kDynamicChunkVertices * kDynamicChunkStride; ++i)
        static_cast<uint8_t*>(vertices)[i] = DynamicChunkByte(i);
    vbo.ReleaseChunk(kDynamicChunkVertices, 0);
    run.client->FinishRendering();

    const DynamicVBOChunkHandle chunk = run.real.GetDynamicVBO().GetLastVertexChunk();
    const uint8_t* bytes = run.real.GetBufferBytes(chunk.buffer);
    ASSERT_NE(bytes, nullptr);
    // Counted instead of checked byte by byte, so a bad copy gives one failure and not up to
    // 96000.
    uint32_t mismatches = 0;
    for (uint32_t i = 0; i < kDynamicChunkVertices * kDynamicChunkStride; ++i)
        mismatches += bytes[chunk.offset + i] != DynamicChunkByte(i) ? 1 : 0;
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(run.real.GetDynamicVBO().actualVertices, kDynamicChunkVertices);
}

// The index count is what GetChunk is asked for, the other two what ReleaseChunk is given. A chunk
// with indices asked for but none released counts as empty even with four vertices.
struct EmptyReleaseCase
{
    const char* name;
    uint32_t indexCount;
    uint32_t verticesReleased;
    uint32_t indicesReleased;
};

TEST(ThreadedDynamicVBO, AnEmptyReleaseWritesNothingAndFreesBothArrays)
{
    const EmptyReleaseCase cases[] = {
        {"no vertices", 6, 0, 6},
        {"no vertices, no indices", 0, 0, 0},
        {"indices asked for, none released", 6, 4, 0},
    };
    for (const EmptyReleaseCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        // Lets the commands of the start-up finish before the write position is noted.
        run.client->FinishRendering();
        auto& vbo = static_cast<ThreadedDynamicVBO&>(run.client->GetDynamicVBO());
        const uint32_t before = run.client->GetRing()->GetWritePosition();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(16, 4, 2, test.indexCount, kPrimitiveTriangles, &vertices, &indices));
        EXPECT_NE(vertices, nullptr);
        EXPECT_EQ(indices != nullptr, test.indexCount > 0);
        vbo.ReleaseChunk(test.verticesReleased, test.indicesReleased);
        vbo.DrawChunk(nullptr);
        EXPECT_EQ(run.client->GetRing()->GetWritePosition(), before) << "neither the chunk nor its draw is written";
        EXPECT_EQ(vbo.GetVertexBytesHeld(), 0u);
        EXPECT_EQ(vbo.GetIndexBytesHeld(), 0u);
    }
}

TEST(ThreadedDynamicVBO, ReleasingTheDeviceBuffersReleasesTheRealRings)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    DynamicVBO& vbo = run.client->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 2, 3, kPrimitiveTriangles, &vertices, &indices));
    // Three vertices of 16 bytes and three indices of 2 bytes, filled completely.
    std::memset(vertices, 1, 48);
    std::memset(indices, 0, 6);
    vbo.ReleaseChunk(3, 3);
    run.client->FinishRendering();
    // Shows that a real buffer existed first, so the null after the release means something.
    EXPECT_NE(run.real.GetDynamicVBO().GetLastVertexChunk().buffer, nullptr);
    vbo.ReleaseDeviceBuffers();
    run.client->FinishRendering();
    EXPECT_EQ(run.real.GetDynamicVBO().GetLastVertexChunk().buffer, nullptr);
    EXPECT_EQ(run.real.GetDynamicVBO().GetLastIndexChunk().buffer, nullptr);
}
} // namespace
