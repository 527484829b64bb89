/*
 * Checks how the device turns draw requests into logged draws, uploaded bytes and frame
 * statistics. Dynamic draws and batches take their space from chunks of shared buffers, so most
 * expected values come from adding a chunk's offset or an earlier mesh's vertex count. Batches
 * follow a fixed order: reset the statistics, begin, append meshes, end, then read the counts and
 * the last chunks. Later tests cover whole-buffer uploads, state snapshots and device callbacks.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The draw lines the device logged.
std::vector<std::string> LoggedDraws(GfxDeviceNull& device)
{
    // Needs logging switched on before the draws. The lines are copied, in call order.
    std::vector<std::string> draws;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
    {
        if (call.op == GfxDeviceOp::kDrawBuffers)
            draws.push_back(call.line.c_str());
    }
    return draws;
}

TEST_F(GfxDeviceTest, DynamicBufferDrawsPassRangesUnchangedAtOffsetZeroAndRebaseThemOtherwise)
{
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* vertices = device().CreateBuffer(desc);
    GfxBuffer* indices = device().CreateBuffer(desc);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    range.baseVertex = 1;
    range.firstIndexByte = 2;
    // No job stands behind this value. It just has to differ from kNoGeometryJobFence, so that the
    // reset done by the draw can be seen.
    GeometryJobFence fence = 7;
    device().SetLogging(true);

    device().DrawDynamicBuffers({vertices, 0}, 16, {indices, 0}, 2, fence, &range, 1, nullptr);
    EXPECT_EQ(fence, kNoGeometryJobFence);
    device().DrawDynamicBuffers({vertices, 64}, 16, {indices, 12}, 2, fence, &range, 1, nullptr);
    const std::vector<std::string> draws = LoggedDraws(device());
    ASSERT_EQ(draws.size(), 2u);
    // The part both lines share: the buffers and strides do not change, because the chunk offsets
    // go into the range and not into the bindings.
    const std::string prefix = "DrawBuffers buffer#" + std::to_string(GfxDeviceNull::GetOrdinal(indices)) + " 2 1 buffer#" +
                               std::to_string(GfxDeviceNull::GetOrdinal(vertices)) + " 16 1 0 ";
    // After the prefix come first index byte 2, index count 6, base vertex 1, a zero and vertex
    // count 4, just as the caller gave them.
    EXPECT_EQ(draws[0], prefix + "2 6 1 0 4 0 0 null");
    // Base vertex + 64 / 16, first index byte + 12.
    EXPECT_EQ(draws[1], prefix + "14 6 5 0 4 0 0 null");
    EXPECT_EQ(range.baseVertex, 1u) << "the caller's ranges stay as they are";
}

TEST_F(GfxDeviceTest, DynamicBufferDrawsOfChunksNamedByKindUseTheDrawingThreadsCurrentChunks)
{
    // Chunks left on this thread by earlier work would make the first draw succeed, so they are
    // dropped.
    ResetDynamicBufferReservationForTests(device());
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    GeometryJobFence fence = kNoGeometryJobFence;
    device().SetLogging(true);
    const DynamicVBOChunkHandle namedVertices{nullptr, 0, kGeometryBufferVertex};
    const DynamicVBOChunkHandle namedIndices{nullptr, 0, kGeometryBufferIndex};
    device().DrawDynamicBuffers(namedVertices, 16, namedIndices, 2, fence, &range, 1, nullptr);
    EXPECT_TRUE(LoggedDraws(device()).empty()) << "no chunk reserved on this thread: nothing drawn";

    // Two reservations of each kind, so that the current chunks do not start at zero: 4 * 16 = 64
    // vertex bytes and 3 * 2 = 6 index bytes lie before them.
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 4, 16);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 4, 16);
    ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 3, 2);
    ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 6, 2);
    const DynamicVBOChunkHandle vertices = GetCurrentDynamicChunk(kGeometryBufferVertex);
    const DynamicVBOChunkHandle indices = GetCurrentDynamicChunk(kGeometryBufferIndex);
    ASSERT_NE(vertices.buffer, nullptr);
    EXPECT_EQ(vertices.offset, 64u);
    EXPECT_EQ(indices.offset, 6u);
    // The stale buffer and offset a naming thread saw are read again.
    device().DrawDynamicBuffers({nullptr, 999, kGeometryBufferVertex}, 16, {nullptr, 999, kGeometryBufferIndex}, 2, fence, &range, 1,
                                nullptr);
    const std::vector<std::string> draws = LoggedDraws(device());
    // One line for two draw calls: the earlier one, without chunks, logged nothing.
    ASSERT_EQ(draws.size(), 1u);
    // The offsets used are 64 and 6, not the 999 passed in: first index byte 0 + 6 = 6, and base
    // vertex 0 + 64 / 16 = 4.
    EXPECT_EQ(draws[0], "DrawBuffers buffer#" + std::to_string(GfxDeviceNull::GetOrdinal(indices.buffer)) + " 2 1 buffer#" +
                            std::to_string(GfxDeviceNull::GetOrdinal(vertices.buffer)) + " 16 1 0 6 6 4 0 4 0 0 null");
    // Leaves no current chunk behind for whatever runs next on this thread.
    ResetDynamicBufferReservationForTests(device());
}

struct BatchVertex
{
    float x, y, z;
};

TEST_F(GfxDeviceTest, DynamicBatchingOfTwoQuadsWritesTwelveIndicesAndCountsFourPrimitives)
{
    const BatchVertex quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f moved = identity;
    // Element 12 is the x translation, so this matrix moves the mesh by 10 along x.
    moved[12] = 10.0f;
    device().ResetFrameStats();
    // The budgets of 8 vertices and 8 indices are filled exactly by two quads. The index budget
    // counts the quad indices passed in, since 12 triangle indices are written in the end.
    device().BeginDynamicBatching(0, 0, sizeof(BatchVertex), nullptr, 8, 8, kPrimitiveQuads);
    ASSERT_TRUE(device().IsDynamicBatchOpen());
    device().DynamicBatchMesh(identity, quad, 0, 4, quadIndices, 4, 1, sizeof(BatchVertex));
    device().DynamicBatchMesh(moved, quad, 0, 4, quadIndices, 4, 1, sizeof(BatchVertex));
    DynamicVBO& vbo = device().GetDynamicVBO();
    device().SetLogging(true);
    device().EndDynamicBatching(0);
    EXPECT_FALSE(device().IsDynamicBatchOpen());
    EXPECT_EQ(vbo.actualIndices, 12u);
    const GfxDeviceStats& stats = device().GetFrameStats();
    EXPECT_EQ(stats.dynamicBatches, 1u);
    EXPECT_EQ(stats.dynamicBatchedDrawCalls, 2u);
    // Primitives are counted as the triangles drawn, two per quad, not as the quads given.
    EXPECT_EQ(stats.primitives, 4u);
    EXPECT_EQ(stats.vertices, 8u);

    const uint16_t* written = reinterpret_cast<const uint16_t*>(device().GetBufferBytes(vbo.GetLastIndexChunk().buffer) +
                                                                vbo.GetLastIndexChunk().offset);
    // Quad 0 1 2 3 becomes triangles 0 1 2 and 0 2 3. The second quad is shifted by the four
    // vertices before it, giving 4 5 6 and 4 6 7.
    EXPECT_EQ((std::vector<uint16_t>(written, written + 12)), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const BatchVertex* positions = reinterpret_cast<const BatchVertex*>(device().GetBufferBytes(vbo.GetLastVertexChunk().buffer) +
                                                                        vbo.GetLastVertexChunk().offset);
    // Vertex 5 is corner 1 of the second quad: x = 1 + 10 = 11.
    EXPECT_EQ(positions[5].x, 11.0f) << "the second mesh is transformed";
    EXPECT_EQ(LoggedDraws(device()).size(), 1u);
}

TEST_F(GfxDeviceTest, AMeshThatWouldPassTheBatchBudgetsIsNotAppended)
{
    const BatchVertex triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t triangleIndices[3] = {0, 1, 2};
    Matrix4x4f identity;
    identity.SetIdentity();
    device().ResetFrameStats();
    // A second triangle would fit the index budget, 3 + 3 = 6, but not the vertex budget, 3 + 3 >
    // 4. The vertices alone cause the refusal.
    device().BeginDynamicBatching(0, 0, sizeof(BatchVertex), nullptr, 4, 6, kPrimitiveTriangles);
    device().DynamicBatchMesh(identity, triangle, 0, 3, triangleIndices, 3, 1, sizeof(BatchVertex));
    {
        // Captures just the refused append, so a message from the first mesh could not be taken
        // for it.
        ScopedLogCapture log;
        // Three more vertices would pass the vertex budget of 4.
        device().DynamicBatchMesh(identity, triangle, 0, 3, triangleIndices, 3, 1, sizeof(BatchVertex));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entry(0).message.find("does not fit"), std::string::npos);
    }
    // The refused mesh leaves the batch open and its earlier content intact: one mesh, three
    // vertices and one triangle are still drawn.
    device().EndDynamicBatching(0);
    EXPECT_EQ(device().GetFrameStats().dynamicBatchedDrawCalls, 1u);
    EXPECT_EQ(device().GetFrameStats().vertices, 3u);
    EXPECT_EQ(device().GetFrameStats().primitives, 1u);
}

TEST_F(GfxDeviceTest, UpdateBufferDataRefusesLessThanTheWholeBuffer)
{
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* buffer = device().CreateBuffer(desc);
    // Exactly 64 bytes of caller data: reading 256 would run past it (ASan).
    std::vector<uint8_t> shortData(64, 0x5A);
    {
        ScopedLogCapture log;
        device().UpdateBufferData(buffer, shortData.data(), 0, shortData.size());
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entry(0).message.find("64 bytes given for a buffer of 256 bytes"), std::string::npos);
    }
    // A new buffer of this device reads as zero, so a single 0x5A here would mean that a part was
    // uploaded.
    EXPECT_EQ(device().GetBufferBytes(buffer)[0], 0) << "nothing uploaded";
    std::vector<uint8_t> whole(256, 0x33);
    device().UpdateBufferData(buffer, whole.data(), 0, whole.size());
    // The last byte shows that the whole 256 were copied.
    EXPECT_EQ(device().GetBufferBytes(buffer)[255], 0x33);
}
} // namespace

namespace
{
TEST_F(GfxDeviceTest, BatchPrimitivesAreCountedPerTopologyAndStripsAreJoined)
{
    const BatchVertex points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t fourIndices[4] = {0, 1, 2, 3};
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t indicesPerMesh;
        // Indices written and primitives counted for two meshes.
        uint32_t indicesWritten;
        // Counted from the indices written for the whole batch, not mesh by mesh. Joined strips
        // thus include the joining triangles: 10 - 2 = 8 and 9 - 2 = 7. Two line strips of 4 count
        // as one of 8, giving 8 - 1 = 7.
        uint64_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 3, 6, 2},
        // 4 + 2 joining indices + 4 (the first strip's count is even).
        {kPrimitiveTriangleStrip, 4, 10, 8},
        // An odd first strip gets one more joining index.
        {kPrimitiveTriangleStrip, 3, 9, 7},
        {kPrimitiveLines, 4, 8, 4},
        {kPrimitiveLineStrip, 4, 8, 7},
        {kPrimitivePoints, 4, 8, 8},
    };
    for (const Case& c : cases)
    {
        device().ResetFrameStats();
        // Eight vertices are exactly two meshes of four, and 16 indices leave room for the longest
        // case, which writes 10.
        device().BeginDynamicBatching(0, 0, sizeof(BatchVertex), nullptr, 8, 16, c.topology);
        // All four vertices go in even when three indices are used, so the second mesh is rebased
        // by 4 and not by 3.
        device().DynamicBatchMesh(identity, points, 0, 4, fourIndices, c.indicesPerMesh, 1, sizeof(BatchVertex));
        device().DynamicBatchMesh(identity, points, 0, 4, fourIndices, c.indicesPerMesh, 1, sizeof(BatchVertex));
        device().EndDynamicBatching(0);
        EXPECT_EQ(device().GetDynamicVBO().actualIndices, c.indicesWritten) << c.topology << " " << c.indicesPerMesh;
        EXPECT_EQ(device().GetFrameStats().primitives, c.primitives) << c.topology << " " << c.indicesPerMesh;
        if (c.topology == kPrimitiveTriangleStrip && c.indicesPerMesh == 3)
        {
            // The odd strip 0 1 2 is joined to the second (rebased to 4 5 6) by 2 4 4.
            const DynamicVBOChunkHandle chunk = device().GetDynamicVBO().GetLastIndexChunk();
            const uint16_t* written = reinterpret_cast<const uint16_t*>(device().GetBufferBytes(chunk.buffer) + chunk.offset);
            // Every second triangle of a strip has its winding flipped. With three joining indices
            // the second strip starts at position 6, which is even, so 4 5 6 keeps its winding.
            // Two would start it at 5 and turn it over.
            EXPECT_EQ((std::vector<uint16_t>(written, written + 9)), (std::vector<uint16_t>{0, 1, 2, 2, 4, 4, 4, 5, 6}));
        }
    }
}

TEST_F(GfxDeviceTest, StateSnapshotsAndDeviceCallbacksRoundTrip)
{
    GfxDeviceStateSnapshot snapshot;
    device().SetGlobalDepthBias(1.0f, 2.0f);
    device().SaveDeviceState(snapshot);
    device().SetGlobalDepthBias(5.0f, 6.0f);
    // Changed after the snapshot was taken, so the restore has to bring this flag back as well as
    // the bias.
    device().SetInvertProjectionMatrix(true);
    device().RestoreDeviceState(snapshot);
    float bias = 0, slope = 0;
    device().GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
    EXPECT_FALSE(device().GetRenderFlags().invertProjectionMatrix);

    // Static because lambdas without captures fill it. It is cleared since it keeps its content
    // between runs.
    static std::vector<int32_t> sPhases;
    sPhases.clear();
    device().RegisterDeviceCallback([](GfxDevice&, int32_t phase) { sPhases.push_back(phase); });
    device().InvokeDeviceCallbacks();
    device().ForEachRenderThreadCallback([](GfxDevice&, int32_t phase) { sPhases.push_back(phase + 10); });
    // Invoking the callbacks runs the registered one with phases 0 and 1.
    // ForEachRenderThreadCallback calls the function it is given instead, once with phase 1, which
    // adds 1 + 10 = 11.
    EXPECT_EQ(sPhases, (std::vector<int32_t>{0, 1, 11}));

    static std::vector<int32_t> sMarkers;
    sMarkers.clear();
    const uint8_t record[32] = {};
    device().InsertCustomMarkerRecord([](int32_t eventId, void*) { sMarkers.push_back(eventId); }, record);
    EXPECT_EQ(sMarkers, (std::vector<int32_t>{6}));
}
} // namespace
