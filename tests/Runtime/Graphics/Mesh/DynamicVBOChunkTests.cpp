// Chunks of the dynamic vertex buffer over the per-thread dynamic buffers:
// quads turned into triangles on the CPU (caller lists cut, consecutive
// vertices drawn in batches), failures that reset the object, empty
// releases, the chunk's base vertex and the default vertex stream.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace DynamicVBOChunkTests
{
// Records every draw and can refuse the writes of one buffer target.
class ChunkRecordingDevice : public GfxDeviceNull
{
public:
    // One entry stands for one range, so a DrawBuffers call with three ranges gives three entries
    // with the same buffers and strides. The stream and stride arrays are copied, so a test can
    // read them after the call that passed them has returned.
    struct Draw
    {
        GfxBuffer* indices;
        uint32_t indexSize;
        std::vector<GfxBuffer*> streams;
        std::vector<int32_t> strides;
        DrawBuffersRange range;
    };

    ChunkRecordingDevice() { SetRendererForTests(4); }
    // The dynamic buffers belong to the thread, not to this object, so those made by this device
    // are deleted here, while it can still delete them.
    ~ChunkRecordingDevice() override { ReleaseAllThreadDynamicBuffers(*this); }

    // A refused write returns before the counter moves, so m_OpenWrites counts only writes that
    // were let through. A null buffer is never refused here and goes on to the base class.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        if (buffer && buffer->desc.target == m_RefusedTarget)
            return nullptr;
        ++m_OpenWrites;
        return GfxDeviceNull::BeginBufferWrite(buffer, offset, size);
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override
    {
        --m_OpenWrites;
        GfxDeviceNull::EndBufferWrite(buffer, bytesWritten);
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        for (int32_t r = 0; r < rangeCount; ++r)
            m_Draws.push_back(Draw{indices, indexSize, std::vector<GfxBuffer*>(streams, streams + streamCount),
                                   std::vector<int32_t>(strides, strides + streamCount), ranges[r]});
        GfxDeviceNull::DrawBuffers(indices, indexSize, streams, strides, streamCount, ranges, rangeCount, declaration);
    }

    // The range start is in bytes, so it is added before the cast to 16-bit indices. This works
    // only for a draw that has an index buffer with 2-byte indices.
    const uint16_t* IndicesOf(const Draw& draw) const
    {
        return reinterpret_cast<const uint16_t*>(GetBufferBytes(draw.indices) + draw.range.firstIndexByte);
    }

    std::vector<Draw> m_Draws;
    // The value ~0u is used as "refuse nothing"; the tests put it back to let writes through
    // again.
    uint32_t m_RefusedTarget = ~0u;
    // Begun writes minus ended ones. A test that finishes with zero here has ended each write it
    // began.
    int32_t m_OpenWrites = 0;
};

class DynamicVBOChunkTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        // Reservations live per thread and would carry over from one test to the next, which would
        // shift the offsets and buffer counts that the tests compare. The reset runs on both sides
        // of each test.
        ResetDynamicBufferReservationForTests(m_Recorder);
        GetGraphicsCaps().hasNativeQuads = false;
    }
    void TearDown() override { ResetDynamicBufferReservationForTests(m_Recorder); }

    ChunkRecordingDevice m_Recorder;
};

// Each case takes a quad chunk, releases it and checks the draws that follow. A batch covers at
// most 16384 vertices, which is 4096 quads or 24576 indices. So 40000 consecutive vertices give
// 16384 + 16384 + 7232, and the last batch has 7232 / 4 * 6 = 10848 indices.
TEST_F(DynamicVBOChunkTest, QuadsWithoutNativeSupportBecomeTrianglesInBatches)
{
    struct Batch
    {
        uint32_t indexCount, baseVertex, vertexCount;
    };
    const struct Case
    {
        uint32_t vertices;
        uint32_t listIndices; // the caller's quad list; 0: consecutive vertices
        // An empty list means that nothing may be drawn, as with 3 vertices, which make no whole
        // quad. Leftovers are dropped: 6 vertices give one quad over 4 vertices, and a list of 7
        // indices gives one quad. A list of 20000 indices would need 30000 for its triangles and
        // is cut to 24576 instead of being split.
        std::vector<Batch> batches;
    } cases[] = {
        {6, 0, {{6, 0, 4}}},
        {4, 0, {{6, 0, 4}}},
        {3, 0, {}},
        {40000, 0, {{24576, 0, 16384}, {24576, 16384, 16384}, {10848, 32768, 7232}}},
        {8, 8, {{12, 0, 8}}},
        {8, 7, {{6, 0, 8}}},
        {4096, 20000, {{24576, 0, 4096}}},
    };
    for (const Case& c : cases)
    {
        m_Recorder.m_Draws.clear();
        DynamicVBO vbo(m_Recorder);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunkUInt16Indices(12, c.vertices, c.listIndices, kPrimitiveQuads, &vertices, &indices)) << c.vertices;
        ASSERT_NE(vertices, nullptr);
        // The index pointer is handed out only when the caller asked for a list. For consecutive
        // vertices it stays null, and the triangle indices come from the chunk code.
        ASSERT_EQ(indices != nullptr, c.listIndices > 0);
        // The caller's quads run backwards through the vertices.
        for (uint32_t i = 0; i < c.listIndices; ++i)
            indices[i] = static_cast<uint16_t>((c.listIndices - 1 - i) % c.vertices);
        vbo.ReleaseChunk(c.vertices, c.listIndices);
        // The mode changes on release, before any draw, and it does so even for the case whose
        // vertices make no quad.
        EXPECT_EQ(vbo.renderMode, kPrimitiveTriangles);
        vbo.DrawChunk(nullptr);
        ASSERT_EQ(m_Recorder.m_Draws.size(), c.batches.size()) << c.vertices << " " << c.listIndices;
        for (size_t b = 0; b < c.batches.size(); ++b)
        {
            const ChunkRecordingDevice::Draw& draw = m_Recorder.m_Draws[b];
            EXPECT_EQ(draw.range.topology, static_cast<uint32_t>(kPrimitiveTriangles));
            EXPECT_EQ(draw.range.indexCount, c.batches[b].indexCount) << c.vertices << " batch " << b;
            EXPECT_EQ(draw.range.baseVertex, c.batches[b].baseVertex) << c.vertices << " batch " << b;
            EXPECT_EQ(draw.range.vertexCount, c.batches[b].vertexCount) << c.vertices << " batch " << b;
            // Consecutive vertices repeat the same index pattern, so later batches reuse the first
            // one's indices and only move the base vertex. Index 0 of the second batch reads
            // vertex 0 + 16384.
            EXPECT_EQ(draw.range.firstIndexByte, m_Recorder.m_Draws[0].range.firstIndexByte) << "one index range for every batch";
            EXPECT_EQ(draw.indexSize, 2u);
        }
        // With no draw recorded there is no first entry to read indices from.
        if (c.batches.empty())
            continue;
        // Quad (a, b, c, d) gives the triangles (a, b, c) and (a, c, d).
        const uint16_t* written = m_Recorder.IndicesOf(m_Recorder.m_Draws[0]);
        // These are the first four entries of the backward list. With 8 vertices and 8 indices
        // they are 7, 6, 5, 4, so the triangles must be 7 6 5 and 7 5 4. With 20000 indices over
        // 4096 vertices the first is 19999 % 4096 = 3615.
        const uint16_t q0 = c.listIndices ? static_cast<uint16_t>((c.listIndices - 1) % c.vertices) : 0;
        const uint16_t q1 = c.listIndices ? static_cast<uint16_t>((c.listIndices - 2) % c.vertices) : 1;
        const uint16_t q2 = c.listIndices ? static_cast<uint16_t>((c.listIndices - 3) % c.vertices) : 2;
        const uint16_t q3 = c.listIndices ? static_cast<uint16_t>((c.listIndices - 4) % c.vertices) : 3;
        EXPECT_EQ(std::vector<uint16_t>(written, written + 6), (std::vector<uint16_t>{q0, q1, q2, q0, q2, q3})) << c.vertices;
        // The full batch of 24576 indices has 4095 as its last quad, whose last index must be 4095
        // * 4 + 3 = 16383. This catches a pattern that starts well but breaks further on.
        const uint32_t lastQuad = c.batches[0].indexCount / 6 - 1;
        if (!c.listIndices)
        {
            EXPECT_EQ(written[lastQuad * 6 + 5], lastQuad * 4 + 3) << "consecutive vertices four by four";
        }
    }
    EXPECT_EQ(m_Recorder.m_OpenWrites, 0);
}

// With native quads the chunk keeps its topology and its 8 vertices, and no index buffer is bound,
// because there is nothing to turn into triangles.
TEST_F(DynamicVBOChunkTest, NativeQuadsAreDrawnAsTheyCame)
{
    GetGraphicsCaps().hasNativeQuads = true;
    DynamicVBO vbo(m_Recorder);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunkUInt16Indices(12, 8, 0, kPrimitiveQuads, &vertices, &indices));
    vbo.ReleaseChunk(8, 0);
    vbo.DrawChunk(nullptr);
    ASSERT_EQ(m_Recorder.m_Draws.size(), 1u);
    EXPECT_EQ(m_Recorder.m_Draws[0].range.topology, static_cast<uint32_t>(kPrimitiveQuads));
    EXPECT_EQ(m_Recorder.m_Draws[0].indices, nullptr);
    EXPECT_EQ(m_Recorder.m_Draws[0].range.vertexCount, 8u);
    // The caps are reached through a global accessor and are not held by the fixture, so the
    // change is undone here.
    GetGraphicsCaps().hasNativeQuads = false;
}

TEST_F(DynamicVBOChunkTest, FailedChunksReturnNullPointersAndResetTheObject)
{
    const struct Case
    {
        const char* name;
        uint32_t indexStride, indexCount;
        GfxPrimitiveType mode;
        // The first case refuses no write at all: it has to fail on its arguments alone, since
        // quads are turned into triangles with 16-bit indices.
        uint32_t refusedTarget;
    } cases[] = {
        {"quads with 32-bit indices", 4, 6, kPrimitiveQuads, ~0u},
        {"vertex write refused", 2, 6, kPrimitiveTriangles, kGfxBufferTargetVertex},
        {"index write refused", 2, 6, kPrimitiveTriangles, kGfxBufferTargetIndex},
        {"quad vertex write refused", 2, 0, kPrimitiveQuads, kGfxBufferTargetVertex},
    };
    for (const Case& c : cases)
    {
        DynamicVBO vbo(m_Recorder);
        m_Recorder.m_RefusedTarget = c.refusedTarget;
        // Both pointers start as non-null values, so the null checks below prove that GetChunk
        // cleared them and did not merely leave them alone.
        void* vertices = &vbo;
        void* indices = &vbo;
        EXPECT_FALSE(vbo.GetChunk(16, 4, c.indexStride, c.indexCount, c.mode, &vertices, &indices)) << c.name;
        EXPECT_EQ(vertices, nullptr) << c.name;
        EXPECT_EQ(indices, nullptr) << c.name;
        EXPECT_EQ(vbo.vertexStride, 0u) << c.name;
        EXPECT_EQ(vbo.indexStride, 0u) << c.name;
        // A failed chunk leaves -1 as the mode, which matches none of the modes used here, along
        // with zero strides and state 0.
        EXPECT_EQ(vbo.renderMode, static_cast<GfxPrimitiveType>(-1)) << c.name;
        EXPECT_EQ(vbo.chunkState, 0) << c.name;
        // This matters most when the index write is refused: a vertex write begun before that
        // point must still be ended, or the counter would stay at 1.
        EXPECT_EQ(m_Recorder.m_OpenWrites, 0) << c.name << ": a begun write is ended";
        // The object takes the next chunk.
        m_Recorder.m_RefusedTarget = ~0u;
        uint16_t* next = nullptr;
        // The same object is used again on purpose. Anything the failed chunk left behind would
        // show up here or in the final count of open writes.
        EXPECT_TRUE(vbo.GetChunkUInt16Indices(16, 4, 6, kPrimitiveTriangles, &vertices, &next)) << c.name;
        vbo.ReleaseChunk(4, 6);
    }
    EXPECT_EQ(m_Recorder.m_OpenWrites, 0);
}

// Chunks are taken with room for 8 vertices but released with too little written to draw. Besides
// the all-zero releases, this covers 4 vertices with no indices for an indexed chunk, and 8
// vertices with 3 quad indices, where 3 / 4 leaves no quad.
TEST_F(DynamicVBOChunkTest, EmptyReleasesDrawNothing)
{
    const struct Case
    {
        uint32_t indexCount;
        GfxPrimitiveType mode;
        uint32_t verticesWritten, indicesWritten;
    } cases[] = {
        {6, kPrimitiveTriangles, 0, 0}, {0, kPrimitiveTriangles, 0, 0}, {0, kPrimitiveQuads, 0, 0},
        {8, kPrimitiveQuads, 0, 0},     {6, kPrimitiveTriangles, 4, 0}, {8, kPrimitiveQuads, 8, 3},
    };
    for (const Case& c : cases)
    {
        DynamicVBO vbo(m_Recorder);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 8, c.indexCount, c.mode, &vertices, &indices));
        // Chunks without an index list have a null pointer here. The others are zeroed at two
        // bytes per index, so that a release never reads unwritten memory.
        if (indices)
            std::memset(indices, 0, c.indexCount * 2);
        vbo.ReleaseChunk(c.verticesWritten, c.indicesWritten);
        vbo.DrawChunk(nullptr);
        // The second call checks that drawing an empty chunk leaves no state behind that would
        // make a later call draw.
        vbo.DrawChunk(nullptr);
        // The recorded draws are not cleared between cases, so this holds for all the cases run so
        // far.
        EXPECT_TRUE(m_Recorder.m_Draws.empty()) << c.mode << " " << c.verticesWritten << " " << c.indicesWritten;
    }
    EXPECT_EQ(m_Recorder.m_OpenWrites, 0);
}

TEST_F(DynamicVBOChunkTest, ChunksDrawFromTheirPlaceAndBindTheDefaultStreamWhenRead)
{
    DynamicVBO vbo(m_Recorder);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;

    // Positions come from stream 0, which the chunk fills. The colour is read from stream 1, which
    // the chunk does not have, so a default buffer has to be bound there.
    VertexChannelsInfo secondStream{};
    secondStream.channels[kShaderChannelPosition] = ChannelInfo{0, 0, kChannelFormatFloat32, 3};
    secondStream.channels[kShaderChannelColor] = ChannelInfo{1, 4, kChannelFormatUNorm8, 4};
    VertexDeclaration readsDefault(secondStream);
    const struct Case
    {
        uint32_t indexCount;
        VertexDeclaration* declaration;
        // Where the chunk starts is passed on in one of two ways. An indexed draw adds 3 through
        // the base vertex and keeps its first vertex at 0, while a draw without indices starts at
        // vertex 3 with base 0.
        uint32_t baseVertex, firstVertex;
    } cases[] = {{3, nullptr, 3, 0}, {0, nullptr, 0, 3}, {3, &readsDefault, 3, 0}};
    for (const Case& c : cases)
    {
        // Each case starts from an empty reservation; otherwise the second chunk would not land at
        // byte 48.
        ResetDynamicBufferReservationForTests(m_Recorder);
        m_Recorder.m_Draws.clear();
        // 36 bytes of stride 12: the next chunk of stride 16 starts at byte 48, its vertex 3.
        ASSERT_TRUE(vbo.GetChunkUInt16Indices(12, 3, 0, kPrimitiveTriangles, &vertices, &indices));
        vbo.ReleaseChunk(3, 0);
        ASSERT_TRUE(vbo.GetChunkUInt16Indices(16, 4, c.indexCount, kPrimitiveTriangles, &vertices, &indices));
        for (uint32_t i = 0; i < c.indexCount; ++i)
            indices[i] = static_cast<uint16_t>(i);
        vbo.ReleaseChunk(4, c.indexCount);
        EXPECT_EQ(vbo.GetLastVertexChunk().offset, 48u);
        vbo.DrawChunk(c.declaration);
        ASSERT_EQ(m_Recorder.m_Draws.size(), 1u);
        const ChunkRecordingDevice::Draw& draw = m_Recorder.m_Draws[0];
        EXPECT_EQ(draw.range.baseVertex, c.baseVertex) << c.indexCount;
        EXPECT_EQ(draw.range.firstVertex, c.firstVertex) << c.indexCount;
        EXPECT_EQ(draw.range.indexCount, c.indexCount);
        EXPECT_EQ(draw.range.vertexCount, 4u);
        EXPECT_EQ(draw.indices != nullptr, c.indexCount > 0);
        // Without a declaration only the chunk's own stream is bound. The declaration that reads
        // stream 1 raises the count to two.
        ASSERT_EQ(draw.streams.size(), c.declaration ? 2u : 1u);
        EXPECT_EQ(draw.streams[0], vbo.GetLastVertexChunk().buffer);
        EXPECT_EQ(draw.strides[0], 16);
        if (c.declaration)
        {
            // The default buffer must reach the last vertex read, not just the chunk's own count:
            // base vertex 3 plus 4 vertices gives 7.
            EXPECT_EQ(draw.streams[1], m_Recorder.GetDefaultVertexBuffer(0, 7)) << "stream 1 covers base vertex + vertex count";
        }
    }
}
} // namespace DynamicVBOChunkTests

namespace DynamicVBOChunkTests
{
// Two devices take turns on the thread's one dynamic vertex slot. Buffer counts are compared with
// values taken just before, so buffers that a device already had do not matter.
TEST_F(DynamicVBOChunkTest, EachDeviceDeletesOnlyTheDynamicBuffersItMade)
{
    // The handle carries no buffer of its own, only the kind. Resolving it gives whatever buffer
    // the thread's slot holds at that moment, so the same handle can be asked again after each
    // step.
    const GeometryBufferHandle vertexSlot{nullptr, false, kGeometryBufferVertex, nullptr, nullptr};
    const int32_t recorderBuffers = m_Recorder.GetLinkedBufferCount();
    ReserveDynamicBufferSpace(m_Recorder, kGeometryBufferVertex, 4, 16);
    EXPECT_EQ(m_Recorder.GetLinkedBufferCount(), recorderBuffers + 1);
    // Another device reserving on this thread cannot draw from the first one's buffer.
    const int32_t otherBuffers = device().GetLinkedBufferCount();
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 4, 16);
    EXPECT_EQ(m_Recorder.GetLinkedBufferCount(), recorderBuffers) << "deleted by the device that made it";
    EXPECT_EQ(device().GetLinkedBufferCount(), otherBuffers + 1);
    GfxBuffer* otherBuffer = ResolveGeometryBufferHandle(vertexSlot).buffer;
    // The slot now holds the other device's buffer, so this release must leave it in place. Only
    // the release by that device empties the slot.
    ReleaseAllThreadDynamicBuffers(m_Recorder);
    EXPECT_EQ(ResolveGeometryBufferHandle(vertexSlot).buffer, otherBuffer) << "not the recorder's to delete";
    ReleaseAllThreadDynamicBuffers(device());
    EXPECT_EQ(ResolveGeometryBufferHandle(vertexSlot).buffer, nullptr);
    EXPECT_EQ(device().GetLinkedBufferCount(), otherBuffers);
}
} // namespace DynamicVBOChunkTests
