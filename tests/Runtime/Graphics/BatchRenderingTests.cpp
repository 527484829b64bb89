/*
 * Drives BatchRendering::RenderNodes over small hand-built scenes and checks which draws reach the
 * device and with what data. A scene fills a node queue and a matching item list. Rendering it
 * ends in a dynamic draw, a plain buffer draw or a node's own callback, and each of the three
 * routes has its own record to compare with the expected one. The recording device outlives the
 * scene in each test, so the checks can run on copied data after meshes and buffers are gone.
 * Another device wraps the scheduled geometry jobs to observe mesh reference counts while they
 * run. One test skips the scene and compares the vertex writers with the scalar kernel byte by
 * byte.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/BatchRenderingVertices.h"
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// A null device that keeps what each draw hands it.
class BatchRecordingDevice : public GfxDeviceNull
{
public:
    // One dynamic draw copied out of the device's buffers, so it stays readable after they are
    // released or reused. Vertices are kept as floats and indices as 16-bit values, the formats
    // these tests batch.
    struct DynamicDraw
    {
        std::vector<uint16_t> indices;
        std::vector<float> vertices;
        uint32_t stride;
        DrawBuffersRange range;
    };

    // The per-thread dynamic buffers belong to this device, so they are given back here, while its
    // base class still exists.
    ~BatchRecordingDevice() override { ReleaseAllThreadDynamicBuffers(*this); }

    // Waits for the jobs, then copies the bytes that the first range covers. Offsets and stride
    // are in bytes, hence the division by 4 for floats and the factor of 2 for indices: 8 vertices
    // at stride 32 give 64 floats.
    void DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk, uint32_t,
                            GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t, VertexDeclaration*) override
    {
        // The batch is written by geometry jobs: their fence closes the writes.
        PutGeometryJobFence(fence);
        DynamicDraw draw;
        draw.stride = stride;
        draw.range = ranges[0];
        const uint8_t* vertices = GetBufferBytes(vertexChunk.buffer) + vertexChunk.offset;
        draw.vertices.resize(ranges[0].vertexCount * stride / 4);
        std::memcpy(draw.vertices.data(), vertices, draw.vertices.size() * 4);
        const uint8_t* indices = GetBufferBytes(indexChunk.buffer) + indexChunk.offset;
        draw.indices.resize(ranges[0].indexCount);
        std::memcpy(draw.indices.data(), indices, draw.indices.size() * 2);
        dynamicDraws.push_back(draw);
        // The fence is passed by reference and has been waited for above, so the caller gets back
        // the value that means nothing is pending.
        fence = kNoGeometryJobFence;
    }
    // Keeps one list of ranges per call, so a test can tell ranges merged into one draw from
    // separate draws. Static batches and instanced groups both arrive here.
    void DrawBuffers(GfxBuffer*, uint32_t, GfxBuffer* const*, const int32_t*, int32_t, const DrawBuffersRange* ranges, int32_t rangeCount,
                     VertexDeclaration*) override
    {
        staticDraws.emplace_back(ranges, ranges + rangeCount);
    }

    std::vector<DynamicDraw> dynamicDraws;
    std::vector<std::vector<DrawBuffersRange>> staticDraws;
};

// Watches the geometry jobs a dynamic batch schedules: the vertex and index
// counts of each job, the reference counts its meshes have while it runs and
// once it has finished.
struct BatchJobWatch
{
    // The batch's real job functions, which the wrappers call after taking their counts.
    JobForEachFunc fill = nullptr;
    JobFunc release = nullptr;
    std::vector<SharedMeshData*> meshes;
    std::vector<std::vector<uint32_t>> jobVertices;
    std::vector<std::vector<uint32_t>> jobIndices;
    // Atomic because several fill jobs may run at once on different threads. The start value 1000
    // below is above the largest scene watched, 150 meshes, so the first count taken replaces it.
    std::atomic<int> runs{0};
    // The fewest meshes referenced by a batch as well as by the scene.
    std::atomic<int> fewestHeldInJob{1000};
    std::atomic<int> releases{0};
};
// A global because the job functions are plain function pointers and their userData already
// belongs to the batch. It must be set before a watched device schedules jobs and stay valid until
// they have finished.
BatchJobWatch* gBatchJobWatch = nullptr;

// Counts the meshes with exactly two references, the scene's and a batch's, and lowers the stored
// minimum to that count. With 6 of 70 meshes held by the running batch, the count is 6.
void CountHeldMeshes(std::atomic<int>& fewest)
{
    int held = 0;
    for (SharedMeshData* mesh : gBatchJobWatch->meshes)
        held += mesh->GetRefCount() == 2 ? 1 : 0;
    int seen = fewest.load();
    // A failed exchange reloads seen with the current value, so the loop ends either when this
    // count is stored or when another thread has stored one as low.
    while (held < seen && !fewest.compare_exchange_weak(seen, held))
    {
    }
}

void WatchedBatchFill(void* userData, uint32_t index)
{
    ++gBatchJobWatch->runs;
    CountHeldMeshes(gBatchJobWatch->fewestHeldInJob);
    gBatchJobWatch->fill(userData, index);
}

void WatchedBatchRelease(void* userData)
{
    // Counts before calling the real release, since the batch's references are gone after it.
    CountHeldMeshes(gBatchJobWatch->fewestHeldInJob);
    gBatchJobWatch->release(userData);
    ++gBatchJobWatch->releases;
}

class BatchJobWatchingDevice : public BatchRecordingDevice
{
public:
    // Notes the size of each job, then passes the work on with the wrappers in place of the
    // batch's functions. One call stands for one batch, so the outer vectors have one entry per
    // batch.
    int32_t ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                           GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                           const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk) override
    {
        // Stored before the base class schedules anything, because a job may start at once and the
        // wrappers call through these pointers.
        gBatchJobWatch->fill = itemJob;
        gBatchJobWatch->release = combine;
        const GeometryJobItem* jobs = static_cast<GeometryJobItems*>(userData)->items;
        std::vector<uint32_t> vertices;
        std::vector<uint32_t> indices;
        for (uint32_t j = 0; j < itemCount; ++j)
        {
            vertices.push_back(jobs[j].vertexCount);
            indices.push_back(jobs[j].indexCount);
        }
        gBatchJobWatch->jobVertices.push_back(vertices);
        gBatchJobWatch->jobIndices.push_back(indices);
        return BatchRecordingDevice::ScheduleDynamicVBOGeometryJobs(fence, WatchedBatchFill, WatchedBatchRelease, fenceCallback, userData,
                                                                    itemCount, vertexChunk, indexChunk);
    }
};

// Draws made through a node's own callback, as "node:subMesh"; "2:0" is sub-mesh 0 of node 2. The
// list outlives the scene that filled it and is emptied when the next scene is built.
std::vector<std::string> gBatchCallbackDraws;

void RecordOwnDraw(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    gBatchCallbackDraws.push_back(std::to_string(nodeIndex) + ":" + std::to_string(subMesh));
}

// The defaults describe one quad as two triangles over four vertices, so a test sets just what it
// varies.
struct BatchMeshShape
{
    uint32_t vertices = 4;
    int32_t topology = kPrimitiveTriangles;
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    bool normalsAndUV = false;
};

// Meshes, their nodes and the sorted items of one group.
class BatchScene
{
public:
    explicit BatchScene(GfxDevice& device) : m_Device(device) { gBatchCallbackDraws.clear(); }
    ~BatchScene()
    {
        for (SharedMeshData* mesh : m_Meshes)
            mesh->Release();
        for (GfxBuffer* buffer : m_Buffers)
            m_Device.DeleteBuffer(buffer);
    }

    // Fills the vertices with a rising sequence, 1.0, 1.25, 1.5 and so on, so that a value read
    // from the wrong place differs from the expected one. The returned pointer is covered by the
    // scene's own reference; callers don't release it.
    SharedMeshData* AddMesh(const BatchMeshShape& shape)
    {
        SharedMeshData* mesh = SharedMeshData::Create(kMemGeometry);
        // Position, or position, normal and first texture coordinate: stride 12 or 32.
        VertexData& data = mesh->GetVertexData();
        // Mask 0x13 sets bits 0, 1 and 4: 12 bytes of position, 12 of normal and 8 of texture
        // coordinate make the stride of 32.
        data.Resize(shape.vertices, shape.normalsAndUV ? 0x13u : 0x1u, 0, kChannelIndexOrder, kDefaultChannelFormats);
        const uint32_t stride = data.GetStream(0).stride;
        float* floats = reinterpret_cast<float*>(data.GetDataPointer());
        for (uint32_t i = 0; floats && i < shape.vertices * stride / 4; ++i)
            floats[i] = float(i) * 0.25f + 1.0f;
        for (uint16_t index : shape.indices)
        {
            // The index buffer is a byte array, so each 16-bit index goes in low byte first: 258
            // becomes 2, 1.
            mesh->GetIndexBuffer().push_back(uint8_t(index & 0xFF));
            mesh->GetIndexBuffer().push_back(uint8_t(index >> 8));
        }
        SubMesh sub;
        sub.indexCount = uint32_t(shape.indices.size());
        sub.topology = shape.topology;
        sub.vertexCount = shape.vertices;
        mesh->GetSubMeshes().push_back(sub);
        GfxBufferDesc desc;
        // The size doesn't follow the vertex count. The recorder keeps the ranges of a buffer draw
        // and doesn't read this buffer.
        desc.size = 64;
        mesh->m_GPUVertexBuffer = m_Device.CreateBuffer(desc);
        m_Buffers.push_back(mesh->m_GPUVertexBuffer);
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // Adds a node and its item together, so the item's nodeIndex equals the node's place in the
    // queue. Use the returned reference before the next AddNode, which grows the container it
    // points into.
    RenderNode& AddNode(SharedMeshData* mesh, int32_t subMesh = 0)
    {
        RenderNode node;
        node.rendererData.mesh = mesh;
        // The key is the number of meshes so far. Nodes added right after their own mesh get
        // different keys, while nodes added in a row for one mesh share a key.
        node.meshKey = int32_t(m_Meshes.size());
        node.drawCallback = RecordOwnDraw;
        m_Queue.GetNodes().push_back(node);
        BatchInstanceData item;
        item.nodeIndex = uint32_t(m_Items.size());
        item.subMesh = subMesh;
        m_Items.push_back(item);
        return m_Queue.GetNodes().back();
    }

    void Render(uint32_t channelMask) { Render(channelMask, BatchRenderingSettings{true, nullptr, nullptr}); }
    void Render(uint32_t channelMask, const BatchRenderingSettings& settings)
    {
        BatchRendering::RenderNodes(m_Device, m_Queue, m_Items.data(), uint32_t(m_Items.size()), settings, channelMask);
    }

private:
    GfxDevice& m_Device;
    RenderNodeQueue m_Queue;
    std::vector<BatchInstanceData> m_Items;
    std::vector<SharedMeshData*> m_Meshes;
    std::vector<GfxBuffer*> m_Buffers;
};
} // namespace

// Each row gives the number of dynamic batches and the callback draws expected for a run of nodes.
// The meshes hold positions alone, so the channel count comes from the mask given to Render: 0x7B
// has six bits set and 0xFB seven. At 150 vertices that is 900 values, which batch, against 1050,
// which don't. 301 vertices are refused even with one channel, so the vertex count is limited on
// its own as well.
TEST_F(GfxDeviceTest, BatchingChoosesPerMeshBetweenDynamicBatchesAndOwnDraws)
{
    struct Case
    {
        const char* what;
        uint32_t vertices;
        uint32_t channelMask;
        int mirroredNode; // -1 none
        int emptyNode;    // -1 none: a node whose mesh has no sub-meshes
        size_t batches;
        std::vector<std::string> ownDraws;
        int blockNode = -1; // -1 none: a node with a property block for its sub-mesh
    } cases[] = {
        {"301 vertices", 301, 0x1, -1, -1, 0, {"0:0", "1:0"}},
        {"150 vertices with 6 channels", 150, 0x7B, -1, -1, 1, {}},
        {"150 vertices with 7 channels", 150, 0xFB, -1, -1, 0, {"0:0", "1:0"}},
        {"a mirrored node between batches", 4, 0x1, 2, -1, 2, {"2:0"}},
        {"an item without sub-meshes", 4, 0x1, -1, 1, 1, {}},
        {"a node with a property block between batches", 4, 0x1, -1, -1, 2, {"2:0"}, 2},
    };
    // Nodes keep a pointer to this block, so it is declared outside the loop and outlives the
    // scenes.
    ShaderPropertySheet block;
    for (const Case& c : cases)
    {
        BatchRecordingDevice recorder;
        {
            BatchScene scene(recorder);
            BatchMeshShape shape;
            shape.vertices = c.vertices;
            // Five nodes leave two on either side of node 2, enough for a batch before it and
            // another after it. With three nodes, the one without sub-meshes sits in the middle
            // and must not split its neighbours' batch.
            const size_t nodes = c.mirroredNode >= 0 || c.blockNode >= 0 ? 5 : c.emptyNode >= 0 ? 3 : 2;
            for (size_t n = 0; n < nodes; ++n)
            {
                SharedMeshData* mesh = scene.AddMesh(shape);
                if (int(n) == c.emptyNode)
                    mesh->GetSubMeshes().clear();
                RenderNode& node = scene.AddNode(mesh);
                if (int(n) == c.mirroredNode)
                    node.transformType = kTransformOddNegativeScale;
                if (int(n) == c.blockNode)
                    node.propertyBlock = &block;
            }
            scene.Render(c.channelMask);
        }
        EXPECT_EQ(recorder.dynamicDraws.size(), c.batches) << c.what;
        EXPECT_EQ(gBatchCallbackDraws, c.ownDraws) << c.what;
    }
}

// Strips are joined by repeating the last index of one and the first of the next, and an odd strip
// repeats its last index to keep the count even and the winding unchanged. Quads become two
// triangles each, so their batch is drawn as a triangle list.
TEST_F(GfxDeviceTest, DynamicBatchesStitchStripsAndExpandQuads)
{
    BatchRecordingDevice recorder;
    {
        BatchScene scene(recorder);
        const uint32_t lengths[3] = {5, 4, 7};
        for (uint32_t length : lengths)
        {
            BatchMeshShape strip;
            strip.vertices = length;
            strip.topology = kPrimitiveTriangleStrip;
            strip.indices.clear();
            for (uint16_t i = 0; i < length; ++i)
                strip.indices.push_back(i);
            scene.AddNode(scene.AddMesh(strip));
        }
        scene.Render(0x1);
    }
    ASSERT_EQ(recorder.dynamicDraws.size(), 1u);
    // The strip of 5 is padded to 6 indices. The strip of 4 gains the two joining indices 4, 5 for
    // 6 in all, and the strip of 7 gains 8, 9 and a padding 15 for 10.
    const std::vector<uint16_t> stitched = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 8, 9, 9, 10, 11, 12, 13, 14, 15, 15};
    EXPECT_EQ(recorder.dynamicDraws[0].indices, stitched) << "6, 6 and 10 indices";
    EXPECT_EQ(recorder.dynamicDraws[0].range.topology, uint32_t(kPrimitiveTriangleStrip));

    BatchRecordingDevice quadRecorder;
    {
        BatchScene scene(quadRecorder);
        BatchMeshShape quads;
        quads.vertices = 8;
        quads.topology = kPrimitiveQuads;
        quads.indices = {0, 1, 2, 3, 4, 5, 6, 7};
        scene.AddNode(scene.AddMesh(quads));
        scene.AddNode(scene.AddMesh(quads));
        scene.Render(0x1);
    }
    ASSERT_EQ(quadRecorder.dynamicDraws.size(), 1u);
    const std::vector<uint16_t>& indices = quadRecorder.dynamicDraws[0].indices;
    ASSERT_EQ(indices.size(), 24u) << "12 per quad-list mesh of 8";
    // The second mesh shows both steps at once: its quad 0, 1, 2, 3 moves up by the first mesh's 8
    // vertices and splits into 8, 9, 10 and 8, 10, 11.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 12, indices.end()),
              (std::vector<uint16_t>{8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15}));
    EXPECT_EQ(quadRecorder.dynamicDraws[0].range.topology, uint32_t(kPrimitiveTriangles));
}

// Positions take the full matrix, normals its upper 3x3 part without being normalized again, and
// texture coordinates are copied as they are. Under the second matrix the first vertex's position
// 1, 1.25, 1.5 becomes 2, 3.75, -2.5 and its normal 1.75, 2, 2.25 becomes 3.5, 6, 2.25.
TEST_F(GfxDeviceTest, DynamicBatchVerticesAreTheSourcesInWorldSpace)
{
    BatchRecordingDevice recorder;
    std::vector<float> expected;
    {
        BatchScene scene(recorder);
        BatchMeshShape shape;
        shape.normalsAndUV = true;
        Matrix4x4f worlds[2];
        worlds[0].SetIdentity();
        worlds[0].Get(0, 3) = 10.0f;
        worlds[1].SetIdentity();
        worlds[1].Get(0, 0) = 2.0f;
        worlds[1].Get(1, 1) = 3.0f;
        worlds[1].Get(2, 3) = -4.0f;
        for (const Matrix4x4f& world : worlds)
        {
            SharedMeshData* mesh = scene.AddMesh(shape);
            scene.AddNode(mesh).worldMatrix = world;
            const float* source = reinterpret_cast<const float*>(mesh->GetVertexData().GetDataPointer());
            for (uint32_t v = 0; v < shape.vertices; ++v)
            {
                // Stride 32 is eight floats per vertex: position at 0, normal at 3, texture
                // coordinate at 6.
                const float* vertex = source + v * 8;
                const Vector3f p = world.MultiplyPoint3(Vector3f(vertex[0], vertex[1], vertex[2]));
                const Vector3f n = world.MultiplyVector3(Vector3f(vertex[3], vertex[4], vertex[5]));
                expected.insert(expected.end(), {p.x, p.y, p.z, n.x, n.y, n.z, vertex[6], vertex[7]});
            }
        }
        scene.Render(0x1 | 0x2 | 0x10);
    }
    ASSERT_EQ(recorder.dynamicDraws.size(), 1u);
    EXPECT_EQ(recorder.dynamicDraws[0].stride, 32u);
    EXPECT_EQ(recorder.dynamicDraws[0].vertices, expected);
    EXPECT_EQ(recorder.dynamicDraws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(GfxDeviceTest, DynamicBatchesFillOnGeometryJobsThatHoldTheirMeshes)
{
    // Each job takes at most 64 meshes and closes at its share of a full
    // batch's indices; a strip batch is one job.
    const uint32_t budget = std::max(32000u / uint32_t(std::max(GetJobQueueThreadCount(), 1)), 4000u);
    // Rounds up, since a job closes with the mesh that reaches the budget. For 8000 that is 4
    // meshes of 2001 indices, so ten meshes make jobs of 8004, 8004 and 4002.
    const uint32_t bigPerJob = (budget + 2000) / 2001;
    std::vector<uint32_t> bigJobs(10 / bigPerJob, bigPerJob * 2001);
    if (10 % bigPerJob)
        bigJobs.push_back(10 % bigPerJob * 2001);
    struct Case
    {
        const char* what;
        uint32_t meshes;
        int32_t topology;
        uint32_t indicesPerMesh;
        std::vector<std::vector<uint32_t>> jobIndices;
        int smallestBatch;
    } cases[] = {
        {"150 small meshes", 150, kPrimitiveTriangles, 6, {{64 * 6, 64 * 6, 22 * 6}}, 150},
        {"70 strips", 70, kPrimitiveTriangleStrip, 4, {{4 + 63 * 6}, {4 + 5 * 6}}, 6},
        {"10 meshes of 2001 indices", 10, kPrimitiveTriangles, 2001, {bigJobs}, 10},
    };
    for (const Case& c : cases)
    {
        // Declared before the device and the scene, so it is still there for a job that runs while
        // either is being destroyed.
        BatchJobWatch watch;
        gBatchJobWatch = &watch;
        BatchJobWatchingDevice recorder;
        {
            BatchScene scene(recorder);
            BatchMeshShape shape;
            shape.topology = c.topology;
            shape.indices.assign(c.indicesPerMesh, 0);
            // Indices cycle through 0 to 3 to stay within the four vertices, however many a row
            // asks for.
            for (uint32_t i = 0; i < c.indicesPerMesh; ++i)
                shape.indices[i] = uint16_t(i % 4);
            for (uint32_t m = 0; m < c.meshes; ++m)
            {
                watch.meshes.push_back(scene.AddMesh(shape));
                scene.AddNode(watch.meshes.back());
            }
            scene.Render(0x1);
            // Checked while the scene lives, because its own reference is the one expected to
            // remain.
            for (SharedMeshData* mesh : watch.meshes)
                EXPECT_EQ(mesh->GetRefCount(), 1) << c.what << ": released once the jobs ran";
        }
        gBatchJobWatch = nullptr;
        EXPECT_EQ(watch.jobIndices, c.jobIndices) << c.what;
        size_t jobs = 0;
        for (const std::vector<uint32_t>& batch : watch.jobIndices)
            jobs += batch.size();
        // One fill per job and one release per batch: the three jobs of the 150 small meshes share
        // a single release.
        EXPECT_EQ(size_t(watch.runs.load()), jobs) << c.what;
        EXPECT_EQ(size_t(watch.releases.load()), watch.jobIndices.size()) << c.what;
        EXPECT_EQ(watch.fewestHeldInJob.load(), c.smallestBatch) << c.what << ": every mesh of a batch referenced while its jobs run";
        ASSERT_EQ(recorder.dynamicDraws.size(), c.jobIndices.size()) << c.what;
        uint32_t total = 0;
        for (uint32_t count : c.jobIndices[0])
            total += count;
        EXPECT_EQ(recorder.dynamicDraws[0].indices.size(), total) << c.what;
        uint32_t vertices = 0;
        for (const std::vector<uint32_t>& batch : watch.jobVertices)
            for (uint32_t count : batch)
                vertices += count;
        // The jobs' vertex counts add up to four per mesh, so no mesh is left out or counted
        // twice.
        EXPECT_EQ(vertices, c.meshes * 4) << c.what;
    }
}

// Pieces that follow each other in both index bytes and vertices become one range, and ranges
// apart from each other still share a draw. Six 16-bit indices from byte 0 end at byte 12, where
// the second piece starts, so the two merge into 12 indices and 8 vertices.
TEST_F(GfxDeviceTest, StaticBatchPiecesMergeAdjacentRangesAndSplitLongRuns)
{
    struct Piece
    {
        uint32_t firstByte;
        uint32_t count;
        uint32_t firstVertex;
        uint32_t vertexCount;
    };
    struct Case
    {
        const char* what;
        std::vector<Piece> pieces;
        std::vector<int32_t> subMeshIndices;
        std::vector<std::vector<uint32_t>> draws; // per draw: first byte, index count, first vertex, vertex count per range
    } cases[] = {
        {"adjacent pieces", {{0, 6, 0, 4}, {12, 6, 4, 4}, {100, 3, 20, 3}}, {0, 1, 2}, {{0, 12, 0, 8, 100, 3, 20, 3}}},
        {"indices past the limit", {{0, 200000, 0, 10}, {400000, 200000, 10, 10}}, {0, 1}, {{0, 200000, 0, 10}, {400000, 200000, 10, 10}}},
        {"sub-mesh indices clamped both ways", {{0, 6, 0, 4}, {12, 6, 4, 4}, {100, 3, 20, 3}}, {-5, 9}, {{0, 6, 0, 4, 100, 3, 20, 3}}},
    };
    for (const Case& c : cases)
    {
        BatchRecordingDevice recorder;
        {
            BatchScene scene(recorder);
            SharedMeshData* combined = scene.AddMesh(BatchMeshShape());
            // Drops the default sub-mesh so that piece 0 is sub-mesh 0. The ranges may point past
            // the mesh's six indices, as they are recorded and not read.
            combined->GetSubMeshes().clear();
            for (const Piece& piece : c.pieces)
            {
                SubMesh sub;
                sub.firstByte = piece.firstByte;
                sub.indexCount = piece.count;
                sub.firstVertex = piece.firstVertex;
                sub.vertexCount = piece.vertexCount;
                combined->GetSubMeshes().push_back(sub);
            }
            for (int32_t subMesh : c.subMeshIndices)
            {
                RenderNode& node = scene.AddNode(combined, subMesh);
                // A piece count and a key common to the nodes put them in one static group.
                node.staticBatchPieceCount = 1;
                node.meshKey = 77;
            }
            scene.Render(0x1);
        }
        ASSERT_EQ(recorder.staticDraws.size(), c.draws.size()) << c.what;
        for (size_t d = 0; d < c.draws.size(); ++d)
        {
            std::vector<uint32_t> got;
            for (const DrawBuffersRange& range : recorder.staticDraws[d])
                got.insert(got.end(), {range.firstIndexByte, range.indexCount, range.firstVertex, range.vertexCount});
            EXPECT_EQ(got, c.draws[d]) << c.what;
        }
        EXPECT_TRUE(gBatchCallbackDraws.empty()) << c.what;
    }
}

// The instancing array has room for two 64-byte matrices, 128 bytes in all, so three nodes with
// the same mesh and key need two instanced draws. Both come through DrawBuffers, leaving the
// dynamic and callback records empty.
TEST_F(GfxDeviceTest, InstancedPassesDrawTheirGroupsInstanced)
{
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Batch", 128,
        {MakeInstancingStruct("BatchArray", 2, 64, {{"quarn_ObjectToWorldArray", GpuProgramParameters::kValueFloat, 4, 4, 0}})}));
    InstancingBatcher batcher;
    InitializeInstancing(batcher, vertex);

    BatchRecordingDevice recorder;
    {
        BatchScene scene(recorder);
        SharedMeshData* mesh = scene.AddMesh(BatchMeshShape());
        for (int i = 0; i < 3; ++i)
            scene.AddNode(mesh).meshKey = 5;
        BatchRenderingSettings settings;
        settings.instancing = &batcher;
        scene.Render(0x1, settings);
    }
    ASSERT_EQ(recorder.staticDraws.size(), 2u) << "fills of 2 and 1";
    EXPECT_EQ(recorder.staticDraws[0][0].instanceCount, 2u);
    EXPECT_EQ(recorder.staticDraws[1][0].instanceCount, 1u);
    EXPECT_EQ(recorder.staticDraws[0][0].indexCount, 6u);
    EXPECT_TRUE(recorder.dynamicDraws.empty());
    EXPECT_TRUE(gBatchCallbackDraws.empty());
}

// For each mix of transformed channels and trailing bytes, the selected writer must produce the
// same bytes as the scalar kernel. Bytes are compared because a NaN is unequal to itself as a
// float and because 0.0 and -0.0 would pass as equal.
TEST(BatchRenderingVertices, WritersGiveTheScalarKernelsBytes)
{
    // Awkward values: signed zeros, a denormal, a NaN payload, large and tiny
    // magnitudes, so any change of rounding or of the operations' order shows.
    const float awkward[] = {1.0f / 3.0f, -0.0f, 1e-40f, std::numeric_limits<float>::quiet_NaN(), 3.0e38f, -7.25f, 1e-7f, 12345.678f,
                             -1.5e-3f, 2.0f / 7.0f, 0.0f, -3.0e30f, 5.5f};
    Matrix4x4f world;
    // Sevenths have no exact binary form, and every third element is also shifted by -13000, so
    // sums mix very different magnitudes and depend on the order of adding.
    for (int i = 0; i < 16; ++i)
        world.m_Data[i] = float(i + 1) / 7.0f - (i % 3 == 0 ? 1.3e4f : 0.0f);
    const uint32_t flagCases[] = {0, kBatchTransformNormals, kBatchTransformTangents, kBatchTransformNormals | kBatchTransformTangents};
    const uint32_t otherSizes[] = {0, 4, 8, 12, 16, 20};
    // An odd count leaves a remainder for a writer that takes vertices two or four at a time.
    constexpr uint32_t kVertices = 5;
    for (uint32_t flags : flagCases)
    {
        for (uint32_t others : otherSizes)
        {
            // The transformed channels come first in a vertex: 12 bytes of position, 12 of normal
            // and 16 of tangent, up to 40. The bytes to copy unchanged start right after them.
            const uint32_t transformed = 12 + ((flags & kBatchTransformNormals) ? 12 : 0) + ((flags & kBatchTransformTangents) ? 16 : 0);
            const uint32_t stride = transformed + others;
            // Exactly the vertices' bytes: a read past the last one leaves the data.
            std::vector<uint8_t> source(size_t(stride) * kVertices);
            for (size_t f = 0; f < source.size() / 4; ++f)
                std::memcpy(source.data() + f * 4, &awkward[f % (sizeof(awkward) / sizeof(float))], 4);
            BatchTransformSource scalar;
            scalar.positions = source.data();
            scalar.positionStride = stride;
            scalar.others = source.data() + transformed;
            scalar.otherSize = others;
            scalar.otherStride = stride;
            BatchVertexSource fast;
            fast.positions = source.data();
            fast.others = source.data() + transformed;
            fast.stride = stride;
            fast.otherSize = others;
            // One byte more than the vertices, so a store past them shows too.
            std::vector<uint8_t> expected(size_t(stride) * kVertices + 1, 0xCD);
            std::vector<uint8_t> got(expected.size(), 0xCD);
            TransformBatchVertexKernel(expected.data(), world, kVertices, scalar, flags);
            SelectBatchVertexWriter(flags, others)(got.data(), world, fast, kVertices);
            EXPECT_EQ(got, expected) << "flags " << flags << ", " << others << " other bytes";
        }
    }
}

// Each index loses the sub-mesh's first vertex and gains the vertices placed before it: index 2 of
// mesh 64 becomes 2 - 2 + 64 * 3 = 192. Vertices 0, 1 and 5 of a mesh must not reach the batch.
TEST_F(GfxDeviceTest, DynamicBatchesRebaseEachMeshsIndicesToItsPlaceInTheBatch)
{
    // Sub-meshes using vertices 2 to 4 of six; 70 meshes fill two jobs, so
    // the second job's first mesh starts at vertex 64 * 3.
    constexpr uint32_t kMeshes = 70;
    BatchRecordingDevice recorder;
    std::vector<uint16_t> expectedIndices;
    std::vector<float> expectedVertices;
    {
        BatchScene scene(recorder);
        BatchMeshShape shape;
        shape.vertices = 6;
        shape.indices = {2, 3, 4, 4, 3, 2};
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            SharedMeshData* mesh = scene.AddMesh(shape);
            SubMesh& sub = mesh->GetSubMeshes()[0];
            sub.firstVertex = 2;
            sub.vertexCount = 3;
            Matrix4x4f world;
            world.SetIdentity();
            // The meshes have equal source vertices, so a different height for each one shows if
            // two of them change places.
            world.Get(1, 3) = float(m);
            scene.AddNode(mesh).worldMatrix = world;
            for (uint16_t index : shape.indices)
                expectedIndices.push_back(uint16_t(index - 2 + m * 3));
            const float* source = reinterpret_cast<const float*>(mesh->GetVertexData().GetDataPointer());
            for (uint32_t v = 2; v < 5; ++v)
            {
                const Vector3f p = world.MultiplyPoint3(Vector3f(source[v * 3], source[v * 3 + 1], source[v * 3 + 2]));
                expectedVertices.insert(expectedVertices.end(), {p.x, p.y, p.z});
            }
        }
        scene.Render(0x1);
    }
    ASSERT_EQ(recorder.dynamicDraws.size(), 1u);
    EXPECT_EQ(recorder.dynamicDraws[0].indices, expectedIndices);
    EXPECT_EQ(recorder.dynamicDraws[0].vertices, expectedVertices);
    EXPECT_EQ(recorder.dynamicDraws[0].range.vertexCount, kMeshes * 3);
}

// The expected list joins the first and third strips directly with 3, 8. The empty strip's four
// vertices still take places 4 to 7, so the third strip starts at vertex 8.
TEST_F(GfxDeviceTest, DynamicBatchStripsSkipSubMeshesWithoutIndices)
{
    // The empty strip between two others adds no stitch: every index drawn
    // was written.
    BatchRecordingDevice recorder;
    {
        BatchScene scene(recorder);
        const std::vector<std::vector<uint16_t>> strips = {{0, 1, 2, 3}, {}, {0, 1, 2, 3}};
        for (const std::vector<uint16_t>& indices : strips)
        {
            BatchMeshShape strip;
            strip.topology = kPrimitiveTriangleStrip;
            strip.indices = indices;
            scene.AddNode(scene.AddMesh(strip));
        }
        scene.Render(0x1);
    }
    ASSERT_EQ(recorder.dynamicDraws.size(), 1u);
    EXPECT_EQ(recorder.dynamicDraws[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 3, 8, 8, 9, 10, 11}));
}
