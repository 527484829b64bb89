// Sprite nodes and their drawing on a recording null device: which sprites
// batch and where groups split, how a batch falls into job records, the
// vertices jobs and single draws write, the neutral shader values, node
// preparation on workers and on the main thread, pivot sorting and the
// references the draw records hold.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace SpriteRendererJobsTests
{
// Position, colour and the first texture coordinate.
constexpr uint32_t kSpriteShaderChannels = 0x1 | 0x8 | 0x10;

// Keeps the batched draws' bytes and the per-draw property values.
class SpriteRecordingDevice : public GfxDeviceNull
{
public:
    // One call of DrawDynamicBuffers with its bytes copied out, so a test can compare them after
    // the dynamic buffers have been reused.
    struct BatchDraw
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t stride;
    };
    // The dynamic buffers are released while the derived device still exists; by the time the base
    // destructor runs, this object is no longer a SpriteRecordingDevice.
    ~SpriteRecordingDevice() override { ReleaseAllThreadDynamicBuffers(*this); }

    void DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk, uint32_t,
                            GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t, VertexDeclaration*) override
    {
        // The fence is dealt with before any byte is read, because the vertices and indices of a
        // batch are written by geometry jobs. Copying first could capture a half-written chunk.
        PutGeometryJobFence(fence);
        BatchDraw draw;
        draw.stride = stride;
        // The chunk is a slice of a larger buffer, so its offset is added before reading. Only the
        // first range is kept; a quad batch of two sprites copies 8 * 24 = 192 vertex bytes and 12
        // indices.
        const uint8_t* vertices = GetBufferBytes(vertexChunk.buffer) + vertexChunk.offset;
        draw.vertices.assign(vertices, vertices + size_t(ranges[0].vertexCount) * stride);
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(GetBufferBytes(indexChunk.buffer) + indexChunk.offset);
        draw.indices.assign(indices, indices + ranges[0].indexCount);
        batchDraws.push_back(draw);
        // Logged in order with the other calls, by its vertex count.
        GetLog().Add(GfxNullLogLine(GfxDeviceOp::kDrawDynamicBuffers).Uint(ranges[0].vertexCount));
    }
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        // A value is recorded only when the sheet holds it, so the two vectors grow independently
        // and an entry of one need not belong to the same call as the entry of the other.
        if (const Vector4f* color = sheet.FindVector(PropertyIDFromName("_RendererColor")))
            rendererColors.push_back(*color);
        if (const Vector4f* flip = sheet.FindVector(PropertyIDFromName("_Flip")))
            flips.push_back(*flip);
        // The call is still forwarded, so the null device's own handling of instance properties
        // stays in effect.
        GfxDeviceNull::SetInstanceProperties(sheet);
    }

    std::vector<BatchDraw> batchDraws;
    std::vector<Vector4f> rendererColors;
    std::vector<Vector4f> flips;
};

// Writes the vertices and 16-bit indices as the single sub-mesh of the geometry.
void WriteSpriteGeometry(SharedMeshData& geometry, const std::vector<Vector3f>& positions, const std::vector<Vector2f>& uvs,
                         const std::vector<uint16_t>& indices)
{
    const uint32_t vertexCount = uint32_t(positions.size());
    // The vertex count is set before the channels are copied in and the index count before the
    // memcpy, so the destinations have their size when they are written. With a 12-byte position
    // and an 8-byte coordinate, a vertex takes 20 bytes, the source stride the tests below rely
    // on.
    SetSpriteVertexCount(geometry, vertexCount);
    SetSpriteChannelData(geometry, kShaderChannelPosition, positions.data(), vertexCount);
    SetSpriteChannelData(geometry, kShaderChannelTexCoord0, uvs.data(), uvs.size());
    SetSpriteIndexCount(geometry, uint32_t(indices.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes. A sprite without indices is a case the tests need.
    if (!indices.empty())
        std::memcpy(geometry.GetIndexBuffer().data(), indices.data(), indices.size() * sizeof(uint16_t));
    SetSpriteSingleSubMesh(geometry);
}

// The geometry of a sprite: a unit quad (optionally scaled), or vertexCount vertices in a fan.
SharedMeshData* MakeSpriteGeometry(uint32_t vertexCount = 4, uint32_t indexCount = 6, float scale = 1.0f)
{
    const Vector3f corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // Every further group of four vertices repeats the corners one unit deeper: vertex 5 is
        // corner 1 at z = 1. The scale applies to the position only, so at scale 2 vertex 2 lies
        // at (2, 2, 0) but keeps the coordinate (1, 1).
        positions.push_back(corners[v % 4] * scale + Vector3f(0, 0, float(v / 4)));
        uvs.push_back(Vector2f(corners[v % 4].x, corners[v % 4].y));
    }
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    std::vector<uint16_t> indices;
    // The pattern restarts after six indices without an offset, so the indices refer to the first
    // four vertices however large the sprite is. A 301-vertex sprite thus differs from a quad in
    // its vertex count alone.
    for (uint32_t i = 0; i < indexCount; ++i)
        indices.push_back(quad[i % 6]);
    SpriteRenderData data(kMemSprites);
    // The returned pointer carries a reference of its own, which outlives the local render data.
    // The caller has to release it or hand it to a SpriteNodeSet.
    SharedMeshData* geometry = data.AcquireUniqueData();
    WriteSpriteGeometry(*geometry, positions, uvs, indices);
    return geometry;
}

// Nodes over draw records the test owns.
class SpriteNodeSet
{
public:
    // Records are stored by value and nodes point into them; reserving the expected count keeps
    // them from moving while the set is filled.
    explicit SpriteNodeSet(uint32_t reserve) { m_Records.reserve(reserve); }
    ~SpriteNodeSet()
    {
        // Drops the one reference that came in with each Add. A geometry used by several records
        // must therefore have been retained once per record.
        for (SpriteDrawRecord& record : m_Records)
            record.geometry->Release();
    }
    void Add(SharedMeshData* geometry, int32_t maskInteraction = 0, const Matrix4x4f& world = Matrix4x4f::identity,
             ColorRGBAf color = ColorRGBAf(1, 1, 1, 1))
    {
        // Takes over the caller's reference to the geometry rather than adding one. The matrix
        // goes to the node, while tint and mask interaction go to the record, and both sit at the
        // same index.
        SpriteDrawRecord& record = m_Records.emplace_back();
        record.geometry = geometry;
        record.maskInteraction = maskInteraction;
        record.color = color;
        RenderNode& node = m_Queue.GetNodes().emplace_back();
        node.worldMatrix = world;
        // The size is read before the push, so it is the index of the node just added: the first
        // item refers to node 0, the second to node 1.
        m_Items.push_back(InstanceRecord::ForNode(uint32_t(m_Items.size()), 0));
    }
    // Node pointers are taken once every node is in.
    const RenderNode* Nodes()
    {
        // The pointers are set again on each call, because an Add in between may have moved the
        // records.
        for (size_t i = 0; i < m_Records.size(); ++i)
            m_Queue.GetNodes()[i].customData = &m_Records[i];
        return m_Queue.GetNodeData();
    }
    RenderNodeQueue& Queue()
    {
        // Binding the records here means a caller that passes the queue straight to a draw
        // function never sees nodes without their custom data.
        Nodes();
        return m_Queue;
    }
    const InstanceRecord* Items() const { return m_Items.data(); }
    uint32_t Count() const { return uint32_t(m_Items.size()); }
    // The callbacks and batch flags a prepared sprite node carries.
    void UseSpriteCallbacks()
    {
        // Covers just the nodes present at the time of the call, so it has to follow the last Add.
        // Tests that call the draw functions directly can do without it.
        for (RenderNode& node : m_Queue.GetNodes())
        {
            node.drawCallback = &DrawSpriteSingle;
            node.batchDrawCallback = &DrawSpriteBatchCallback;
            node.nodeFlags = kSpriteNodeBatchable;
        }
    }
    // What the batch renderer hands the batch callback for these nodes.
    BatchRendererBatch Batch(uint32_t channelMask, bool dynamicBatching) const
    {
        BatchRendererBatch batch;
        // The pass result is where the batch callback finds the shader's channel mask. The batch
        // borrows the item array, so the set must outlive it and no Add may follow before the
        // draw.
        batch.passResult = channelMask;
        batch.records = m_Items.data();
        batch.recordCount = Count();
        batch.dynamicBatching = dynamicBatching;
        return batch;
    }

private:
    std::vector<SpriteDrawRecord> m_Records;
    std::vector<InstanceRecord> m_Items;
    RenderNodeQueue m_Queue;
};

// Runs the sprite drawing functions against the recording device in place of the fixture's own.
class SpriteJobsTest : public GfxDeviceTest
{
protected:
    void SetUp() override { SetGfxDevice(&m_Recorder); }
    // The fixture's device is put back before m_Recorder is destroyed, since members die after
    // TearDown and the global device would otherwise point at a dead object.
    void TearDown() override { SetGfxDevice(&device()); }
    SpriteRecordingDevice m_Recorder;
};

TEST_F(SpriteJobsTest, SmallSpritesBatchAndLargeOnesDrawAlone)
{
    const uint32_t mask = BatchRendering::FillBatchChannelMask(kSpriteShaderChannels);
    // The vertex cases sit on both sides of 900 attribute values: 300 * 3 = 900 still batches,
    // while 301 * 3 = 903 and 300 * 4 = 1200 do not. The last two cases show that a small quad is
    // also refused when it has no indices or when batching is turned off.
    const struct
    {
        const char* what;
        uint32_t vertices;
        uint32_t indices;
        uint32_t mask;
        bool batching;
        bool batchable;
    } cases[] = {
        {"a quad", 4, 6, mask, true, true},
        {"300 vertices", 300, 6, mask, true, true},
        {"301 vertices", 301, 6, mask, true, false},
        {"300 vertices of four attributes", 300, 6, mask | 0x20, true, false},
        {"no indices", 4, 0, mask, true, false},
        {"batching off", 4, 6, mask, false, false},
    };
    for (const auto& c : cases)
    {
        // A set per case releases that case's geometry at the end of the iteration.
        SpriteNodeSet set(1);
        set.Add(MakeSpriteGeometry(c.vertices, c.indices));
        EXPECT_EQ(IsSpriteNodeBatchable(set.Nodes()[0], c.mask, c.batching), c.batchable) << c.what;
    }
}

TEST_F(SpriteJobsTest, GroupsSplitAtAnotherMaskInteractionAndAtTheIndexLimit)
{
    // The returned group end is exclusive. The third sprite has another mask interaction, so the
    // first group covers items 0 and 1 and ends at 2.
    const uint32_t mask = BatchRendering::FillBatchChannelMask(kSpriteShaderChannels);
    SpriteNodeSet masked(3);
    masked.Add(MakeSpriteGeometry());
    masked.Add(MakeSpriteGeometry());
    masked.Add(MakeSpriteGeometry(), kSpriteMaskInteractionVisibleInside);
    EXPECT_EQ(FindSpriteBatchGroupEnd(masked.Nodes(), masked.Items(), 0, masked.Count(), mask), 2u);

    SpriteNodeSet many(8000);
    for (int i = 0; i < 8000; ++i)
        many.Add(MakeSpriteGeometry());
    // A group has to stay below 32000 indices. 5333 quads make 31998, and one more would make
    // 32004, so the group ends there. The second search starts at that end and takes the remaining
    // 2667 quads, 16002 indices, up to the end of the list.
    const uint32_t end = FindSpriteBatchGroupEnd(many.Nodes(), many.Items(), 0, many.Count(), mask);
    EXPECT_EQ(end, 5333u) << "31998 indices";
    EXPECT_EQ(FindSpriteBatchGroupEnd(many.Nodes(), many.Items(), end, many.Count(), mask), 8000u);
}

TEST_F(SpriteJobsTest, TheJobIndexBudgetIsAShareOfAFullBatch)
{
    // The full 32000 indices are divided by the worker count, with a floor: 4 workers get 8000
    // each, but 16 workers get 4000 and not 2000. No workers counts the same as one.
    const struct
    {
        int32_t workers;
        uint32_t budget;
    } cases[] = {{0, 32000}, {1, 32000}, {4, 8000}, {16, 4000}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSpriteJobIndexBudget(c.workers), c.budget) << c.workers;
}

TEST_F(SpriteJobsTest, RecordsCloseEvery64SpritesOrAtTheBudgetAndChunksStayBelowTheIndexLimit)
{
    // The expected plan is a list of chunks, each a list of sprite counts per record.
    struct Case
    {
        const char* what;
        uint32_t sprites;
        uint32_t indicesPerSprite;
        uint32_t budget;
        std::vector<std::vector<uint32_t>> spritesPerRecord;
    };
    // 5333 quads are 31998 indices: a chunk's most.
    std::vector<uint32_t> quads(83, 64);
    // 83 full records hold 83 * 64 = 5312 quads, which leaves 21 for the last. A full record is
    // only 384 indices, so here the sprite count closes it and not the budget.
    quads.push_back(21);
    // In the big-sprite case a record closes after the sprite that reaches the budget: two sprites
    // are 6000 indices, the third brings 9000, past 8000. The triangles total 17088 indices, far
    // from the index limit, yet split after 88 records, so a chunk is also bounded by its record
    // count. In the last case the 5334th quad would reach 32004 indices and opens a second chunk.
    const Case cases[] = {
        {"5333 quads, one worker", 5333, 6, 32000, {quads}},
        {"big sprites, four workers", 10, 3000, 8000, {{3, 3, 3, 1}}},
        {"89 records of triangles", 89 * 64, 3, 32000, {std::vector<uint32_t>(88, 64), {64}}},
        {"over the index limit", 5334, 6, 32000, {quads, {1}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> vertices(c.sprites, 4);
        std::vector<uint32_t> indices(c.sprites, c.indicesPerSprite);
        dynamic_array<SpriteBatchPlanChunk> chunks(kMemTempAlloc);
        dynamic_array<SpriteBatchPlanRecord> records(kMemTempAlloc);
        // The planner works from two parallel arrays of per-sprite counts and needs no geometry,
        // so large batches can be tested cheaply.
        PlanSpriteBatchChunks(vertices.data(), indices.data(), c.sprites, c.budget, chunks, records);
        std::vector<std::vector<uint32_t>> actual;
        for (const SpriteBatchPlanChunk& chunk : chunks)
        {
            // The bound is strict: a chunk of exactly 32000 indices would fail.
            EXPECT_LT(chunk.indexCount, 32000u) << c.what;
            std::vector<uint32_t>& row = actual.emplace_back();
            // Records of all chunks lie in one flat array, and a chunk names its part by first
            // record and count. The row is rebuilt from that, so a wrong first record shows up as
            // wrong counts.
            for (uint32_t r = 0; r < chunk.recordCount; ++r)
                row.push_back(records[chunk.firstRecord + r].spriteCount);
        }
        EXPECT_EQ(actual, c.spritesPerRecord) << c.what;
    }
}

// Computes the expected vertex bytes by hand from the source geometry and compares them with the
// merged draw byte for byte.
TEST_F(SpriteJobsTest, BatchedVerticesAreTheSourcesInWorldSpaceWithTheTint)
{
    Matrix4x4f worlds[2];
    // The two matrices differ in kind, so using one for both sprites would show. Corner (1, 1, 0)
    // goes to (11, 1, 0) with the first, which moves x by 10, and to (2, 1, -4) with the second,
    // which doubles x and moves z.
    worlds[0].SetIdentity();
    worlds[0].Get(0, 3) = 10.0f;
    worlds[1].SetIdentity();
    worlds[1].Get(0, 0) = 2.0f;
    worlds[1].Get(2, 3) = -4.0f;
    const ColorRGBAf tint(1.0f, 0.0f, 0.5f, 1.0f);
    SpriteNodeSet set(2);
    std::vector<uint8_t> expected;
    for (const Matrix4x4f& world : worlds)
    {
        SharedMeshData* geometry = MakeSpriteGeometry();
        set.Add(geometry, 0, world, tint);
        const uint8_t* source = geometry->GetVertexData().GetDataPointer();
        for (uint32_t v = 0; v < 4; ++v)
        {
            Vector3f p;
            std::memcpy(&p, source + v * 20, 12);
            const Vector3f moved = world.MultiplyPoint3(p);
            const uint32_t color = PackSpriteColor(tint);
            // The source has no colour, so the output vertex is not a plain copy: 12 bytes of
            // moved position, 4 of packed tint, then the 8 bytes of coordinate that start at
            // source byte 12. That makes the stride of 24 checked below.
            const uint8_t* bytes[3] = {reinterpret_cast<const uint8_t*>(&moved), reinterpret_cast<const uint8_t*>(&color), source + v * 20 + 12};
            expected.insert(expected.end(), bytes[0], bytes[0] + 12);
            expected.insert(expected.end(), bytes[1], bytes[1] + 4);
            expected.insert(expected.end(), bytes[2], bytes[2] + 8);
        }
    }
    DrawSpriteBatch(set.Queue(), set.Batch(kSpriteShaderChannels, true));
    ASSERT_EQ(m_Recorder.batchDraws.size(), 1u);
    EXPECT_EQ(m_Recorder.batchDraws[0].stride, 24u);
    EXPECT_EQ(m_Recorder.batchDraws[0].vertices, expected);
    // Each sprite's indices are shifted by the vertices written before it, so the second quad runs
    // from 4 to 7.
    EXPECT_EQ(m_Recorder.batchDraws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    ASSERT_FALSE(m_Recorder.rendererColors.empty());
    // The tint is already in the vertices, so the shader's renderer colour has to be white, or the
    // tint would be applied twice. The same goes for the flip, whose neutral value is 1 in x and
    // y.
    EXPECT_EQ(m_Recorder.rendererColors.back(), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(m_Recorder.flips.back(), Vector4f(1, 1, 0, 0));
}

TEST_F(SpriteJobsTest, ManySpritesGatheredOnWorkersDrawInOrderAndLetGoOfTheirGeometry)
{
    // A queue that already exists is used as it is and left running; only one created here is
    // destroyed at the end.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Sprite worker", 2);
    // 6000 quads: two chunks; runs of 100 sprites per geometry cross the gathering jobs' blocks.
    constexpr uint32_t kSprites = 6000;
    // The scales make the three shapes differ in position bytes, so a sprite gathered with a
    // neighbour's geometry is noticed.
    SharedMeshData* shapes[3] = {MakeSpriteGeometry(), MakeSpriteGeometry(4, 6, 2.0f), MakeSpriteGeometry(4, 6, 0.5f)};
    std::vector<uint8_t> expected;
    std::vector<uint16_t> expectedIndices[2];
    {
        SpriteNodeSet set(kSprites);
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            // Sprites 0 to 99 use shape 0, 100 to 199 shape 1, and so on, 2000 sprites per shape.
            // The extra reference is the one the set releases for this record.
            SharedMeshData* geometry = shapes[(i / 100) % 3];
            geometry->Retain();
            Matrix4x4f world;
            world.SetIdentity();
            // The x offset is different for each sprite and the red channel alternates, so swapped
            // or repeated sprites change the bytes even inside a run of one shape.
            world.Get(0, 3) = float(i);
            const ColorRGBAf tint(float(i % 2), 0.5f, 0.25f, 1.0f);
            set.Add(geometry, 0, world, tint);
            const uint8_t* source = geometry->GetVertexData().GetDataPointer();
            const uint32_t color = PackSpriteColor(tint);
            for (uint32_t v = 0; v < 4; ++v)
            {
                Vector3f p;
                std::memcpy(&p, source + v * 20, 12);
                const Vector3f moved = world.MultiplyPoint3(p);
                const uint8_t* bytes[3] = {reinterpret_cast<const uint8_t*>(&moved), reinterpret_cast<const uint8_t*>(&color),
                                           source + v * 20 + 12};
                expected.insert(expected.end(), bytes[0], bytes[0] + 12);
                expected.insert(expected.end(), bytes[1], bytes[1] + 4);
                expected.insert(expected.end(), bytes[2], bytes[2] + 8);
            }
            // A chunk ends before the quad that would bring it to 32000 indices.
            const uint32_t inChunk = i < 5333 ? i : i - 5333;
            // Indices restart with each chunk: sprite 5333 begins at vertex 0 of the second draw.
            // The highest index of the first is 5332 * 4 + 3 = 21331, which fits 16 bits.
            const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint16_t q : quad)
                expectedIndices[i < 5333 ? 0 : 1].push_back(uint16_t(q + inChunk * 4));
        }
        // Counted after the set is filled, so the records' own references are included. Whatever
        // the gathering takes for its jobs must be given back by the time the draw returns, or the
        // counts below differ.
        const int32_t heldBefore[3] = {shapes[0]->GetRefCount(), shapes[1]->GetRefCount(), shapes[2]->GetRefCount()};
        DrawSpriteBatch(set.Queue(), set.Batch(kSpriteShaderChannels, true));
        for (uint32_t s = 0; s < 3; ++s)
            EXPECT_EQ(shapes[s]->GetRefCount(), heldBefore[s]) << s;
    }
    // The set has gone out of scope and released one reference per sprite. What remains is the
    // reference each shape was created with.
    for (SharedMeshData* shape : shapes)
        shape->Release();
    ASSERT_EQ(m_Recorder.batchDraws.size(), 2u);
    // Joining the two draws compares all 6000 * 4 * 24 = 576000 bytes in draw order, so chunks
    // issued the wrong way round fail as well. The indices are compared per draw because they
    // restart.
    std::vector<uint8_t> drawn = m_Recorder.batchDraws[0].vertices;
    drawn.insert(drawn.end(), m_Recorder.batchDraws[1].vertices.begin(), m_Recorder.batchDraws[1].vertices.end());
    EXPECT_TRUE(drawn == expected);
    EXPECT_TRUE(m_Recorder.batchDraws[0].indices == expectedIndices[0]);
    EXPECT_TRUE(m_Recorder.batchDraws[1].indices == expectedIndices[1]);
    if (ownQueue)
        DestroyJobQueue();
}

// The null device's log of a draw through the batch renderer: "b<sprites>"
// a merged draw of quads, "s" a sprite drawn alone, "m" a stencil set.
std::string SpriteDrawSummary(const SpriteRecordingDevice& device)
{
    std::string summary;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
    {
        // Other logged calls are skipped. A dynamic draw's line has its vertex count after the
        // first space, and the count divided by four gives quads: 12 vertices become "b3". The
        // division holds only while merged sprites are quads.
        if (call.op == GfxDeviceOp::kSetStencilState)
            summary += "m";
        else if (call.op == GfxDeviceOp::kDrawBuffers)
            summary += "s";
        else if (call.op == GfxDeviceOp::kDrawDynamicBuffers)
            summary += "b" + std::to_string(std::stoul(call.line.c_str() + call.line.find(' ')) / 4);
    }
    return summary;
}

TEST_F(SpriteJobsTest, SpritesDrawThroughTheBatchRenderer)
{
    // Sprites 0, 1 and 2 are added in order, and the string shows how that order is cut. A large
    // sprite at index 1 closes the group before it, so its neighbours cannot merge across it and
    // the result is "b1sb1". An index of 3 matches no sprite.
    struct Case
    {
        const char* what;
        uint32_t passResult;
        bool multiPass;
        uint32_t largeSprite; // index of a sprite too large to merge, or 3
        int32_t maskOfLast;
        const char* draws;
    } cases[] = {
        {"small sprites merge", kSpriteShaderChannels, false, 3, 0, "b3"},
        {"a multi-pass object draws each alone", kSpriteShaderChannels, true, 3, 0, "sss"},
        {"a large sprite draws alone between groups", kSpriteShaderChannels, false, 1, 0, "b1sb1"},
        {"a mask interaction starts a group with its stencil", kSpriteShaderChannels, false, 3, kSpriteMaskInteractionVisibleInside,
         "b2mb1"},
        {"a pass without batching draws each alone", kSpriteShaderChannels & ~1u, false, 3, 0, "sss"},
    };
    // Without shader programs there is nothing to set up instancing from, so the cases show
    // merging and single draws alone. The cast only satisfies the parameter type.
    const SubProgram* const noPrograms[kInstancingStageCount] = {};
    for (const Case& c : cases)
    {
        SpriteNodeSet set(3);
        for (uint32_t i = 0; i < 3; ++i)
            set.Add(i == c.largeSprite ? MakeSpriteGeometry(301, 6) : MakeSpriteGeometry(), i == 2 ? c.maskOfLast : 0);
        // Called after the loop because it marks the nodes that already exist.
        set.UseSpriteCallbacks();
        m_Recorder.batchDraws.clear();
        m_Recorder.ClearLog();
        m_Recorder.SetLogging(true);
        BatchRendererStats stats;
        BatchRenderer batch(&stats, set.Queue(), true, false, false);
        batch.SetAppliedPass(c.passResult, const_cast<SubProgram* const*>(noPrograms), 0, c.multiPass, false, false);
        for (uint32_t i = 0; i < 3; ++i)
            batch.Add(i, 0);
        // A group stays open while further sprites could join it, so the log is complete only
        // after End.
        batch.End();
        m_Recorder.SetLogging(false);
        EXPECT_EQ(SpriteDrawSummary(m_Recorder), c.draws) << c.what;
    }
}

// Sprites that share a mesh are drawn instanced from their own vertex and index buffers, even
// though dynamic batching is allowed too.
TEST_F(SpriteJobsTest, AnInstancedBatchDrawsTheSpritesOwnBuffersWithADefaultStreamForTheMissingColour)
{
    ScopedInstancingGlobals globals{InstancingGlobalsFor(kGfxRendererNull)};
    GpuProgramParameters vertex;
    vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
        "QuarnInstancing_Draw", 4096,
        {MakeInstancingStruct("DrawArray", 16, 64, {{"quarn_ObjectToWorldArray", GpuProgramParameters::kValueFloat, 4, 4, 0}})}));
    vertex.MakeReady();
    InstancingBatcher instancer;
    InitializeInstancing(instancer, vertex);
    // Without a layout the batch could not be instanced, and the checks further down would say
    // nothing about that path.
    ASSERT_TRUE(instancer.HasLayout());

    SpriteNodeSet set(2);
    SharedMeshData* geometry = MakeSpriteGeometry();
    set.Add(geometry);
    set.Add(MakeSpriteGeometry());
    // The format comes from the sprite's channels, which are position and texture coordinate. The
    // shader also reads a colour, and that gap is what the default stream has to fill.
    VertexFormat format(geometry->GetChannels());
    GfxBufferDesc desc;
    // Sizes follow the quad: 4 vertices of 20 bytes are 80, and 6 indices of 2 bytes are 12. No
    // contents are written, since only the logged call is checked.
    desc.size = 80;
    desc.stride = 20;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertices = m_Recorder.CreateBuffer(desc);
    desc.size = 12;
    desc.stride = 2;
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* indices = m_Recorder.CreateBuffer(desc);
    for (uint32_t i = 0; i < set.Count(); ++i)
    {
        // Nodes() binds the records and gives a const view, hence the cast. The records borrow the
        // format and the buffers, so these must live until the draw is done. One format serves
        // both sprites because their geometries have the same channels.
        auto* record = const_cast<SpriteDrawRecord*>(static_cast<const SpriteDrawRecord*>(set.Nodes()[i].customData));
        record->vertexFormat = &format;
        record->indexBuffer = indices;
        record->vertexBuffers[0] = vertices;
        record->vertexBufferCount = 1;
        // One mesh: both sprites share the instanced draw.
        set.Queue().GetNodes()[i].meshKey = 7;
    }
    BatchRendererBatch batch = set.Batch(kSpriteShaderChannels, true);
    // Setting the instancer is what separates this batch from the merged ones in the other tests.
    batch.instancer = &instancer;
    m_Recorder.ClearLog();
    m_Recorder.SetLogging(true);
    DrawSpriteBatch(set.Queue(), batch);
    m_Recorder.SetLogging(false);

    std::vector<std::string> draws;
    for (const GfxDeviceCall& call : m_Recorder.GetLoggedCalls())
        if (call.op == GfxDeviceOp::kDrawBuffers)
            draws.emplace_back(call.line.c_str());
    ASSERT_EQ(draws.size(), 1u) << "one instanced draw, no merged geometry";
    EXPECT_TRUE(m_Recorder.batchDraws.empty());
    // The index buffer, two streams (the sprite's, 20 bytes a vertex, then a
    // default one for the colour), one range of 6 indices for 2 instances.
    const std::string expected = "DrawBuffers buffer#" + std::to_string(GfxDeviceNull::GetOrdinal(indices)) + " 2 2 buffer#" +
                                 std::to_string(GfxDeviceNull::GetOrdinal(vertices)) + " 20 buffer#";
    // Only the beginning is compared. It stops after the second "buffer#", because the number of
    // the default colour buffer is not known to the test.
    EXPECT_EQ(draws[0].compare(0, expected.size(), expected), 0) << draws[0];
    // Read with the note above: one range, 6 indices, 4 vertices and 2 instances.
    EXPECT_NE(draws[0].find(" 1 0 0 6 0 0 4 2 0 "), std::string::npos) << draws[0];
    // The test created these buffers and deletes them itself; the set's destructor body releases
    // geometry and nothing else.
    m_Recorder.DeleteBuffer(vertices);
    m_Recorder.DeleteBuffer(indices);
}

// A sprite drawn alone goes through the same vertex layout as a merged one, so its bytes are read
// straight from the last dynamic vertex chunk.
TEST_F(SpriteJobsTest, ASingleDrawBakesTheTintAndTheFlipIntoTheChunk)
{
    SpriteNodeSet set(1);
    set.Add(MakeSpriteGeometry(), 0, Matrix4x4f::identity, ColorRGBAf(0, 1, 0, 1));
    const RenderNode* nodes = set.Nodes();
    // The flip is set on the record before the draw because it is applied while the vertices are
    // written.
    const_cast<SpriteDrawRecord*>(static_cast<const SpriteDrawRecord*>(nodes[0].customData))->flipX = true;
    DrawSpriteSingle(nodes, 0, kSpriteShaderChannels, 0);
    const DynamicVBOChunkHandle chunk = m_Recorder.GetDynamicVBO().GetLastVertexChunk();
    ASSERT_NE(chunk.buffer, nullptr);
    const uint8_t* written = m_Recorder.GetBufferBytes(chunk.buffer) + chunk.offset;
    // Flipping negates x, so the corners at 0, 0, 1, 1 become 0, 0, -1, -1. A negated zero may be
    // -0, which still compares equal to 0.
    const float cornersX[4] = {0, 0, -1, -1};
    for (uint32_t v = 0; v < 4; ++v)
    {
        float x;
        std::memcpy(&x, written + v * 24, 4);
        EXPECT_EQ(x, cornersX[v]) << v;
        uint32_t color;
        // The colour follows the 12 bytes of position in each 24-byte vertex.
        std::memcpy(&color, written + v * 24 + 12, 4);
        EXPECT_EQ(color, PackSpriteColor(ColorRGBAf(0, 1, 0, 1)));
    }
    ASSERT_EQ(m_Recorder.rendererColors.size(), 1u);
    EXPECT_EQ(m_Recorder.rendererColors[0], Vector4f(1, 1, 1, 1));
    // The flip is already in the positions; passing it to the shader as well would turn the sprite
    // back.
    EXPECT_EQ(m_Recorder.flips[0], Vector4f(1, 1, 0, 0));
}

TEST_F(SpriteJobsTest, ColorPackingMapsNaNToZero)
{
    // Out-of-range values are clamped: 2 gives 255 and -1 gives 0. NaN needs its own case because
    // it fails ordinary comparisons and has no defined conversion to an integer. Reading the bytes
    // through memcpy checks their order in memory, red first, as the vertex stream needs it.
    const uint32_t packed = PackSpriteColor(ColorRGBAf(std::nanf(""), 1.0f, 2.0f, -1.0f));
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 0);
}

// Sprite renderers in a scene, prepared into nodes.
class SpriteNodesTest : public RendererWorldTest
{
protected:
    SpriteRenderer* MakeRenderer(Sprite* sprite)
    {
        // The renderer is attached to a game object before it gets its sprite. The sprite may be
        // null, which gives a renderer with nothing to draw.
        Transform* transform = Make("Sprite");
        SpriteRenderer* renderer = NewRegisteredObject<SpriteRenderer>();
        transform->GetGameObject().AddComponentInternal(renderer);
        renderer->SetSprite(sprite);
        return renderer;
    }
    // A 200 x 100 quad at 100 pixels per unit around its pivot; without a texture when asked.
    Sprite* MakeSprite(bool withTexture = true, bool withIndices = true, Vector2f pivot = Vector2f(0.5f, 0.5f))
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        // At 100 pixels per unit the rect is 2 x 1 units, which matches the vertices at x = -1 and
        // 1 and y = -0.5 and 0.5. Those vertices stay centred on the origin whatever pivot is
        // passed; the pivot is only stored on the sprite.
        sprite->SetRect(Rectf(0, 0, 200, 100));
        sprite->SetPivot(pivot);
        SpriteRenderData& data = sprite->GetRenderData();
        if (withTexture)
        {
            Texture2D* texture = NewRegisteredObject<Texture2D>();
            EXPECT_TRUE(texture->InitializeStorage(64, 64, 4, 0, 1, 1));
            data.texture = PPtr<Texture2D>(texture);
        }
        SharedMeshData* geometry = data.AcquireUniqueData();
        WriteSpriteGeometry(*geometry, {{-1, -0.5f, 0}, {-1, 0.5f, 0}, {1, 0.5f, 0}, {1, -0.5f, 0}}, std::vector<Vector2f>(4, Vector2f(0, 0)),
                            withIndices ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>());
        // Gives back the reference taken for writing. The sprite's render data keeps its own, and
        // the reference counts checked later depend on this one being gone.
        geometry->Release();
        sprite->AwakeFromLoad(0);
        return sprite;
    }
    // Sets up one block over all given renderers and runs either preparation on it. The output
    // index and the deferred list are not reset here, so a test that prepares repeatedly has to
    // clear them between rounds.
    void Prepare(const std::vector<SpriteRenderer*>& renderers, bool worker)
    {
        m_SceneNodes.assign(renderers.size(), SceneNode());
        m_Visible.clear();
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            m_SceneNodes[i].renderer = renderers[i];
            // The visible list maps each position to the scene node of the same index, so a
            // deferred position is also the index into the renderers passed in.
            m_Visible.push_back(int32_t(i));
        }
        m_Queue.GetNodes().resize(renderers.size());
        // Taken after the resize, which may move the node array.
        m_Block.nodes = m_Queue.GetNodes().data();
        m_Block.allocator.SetPageAllocator(m_Queue.GetAllocator());
        m_Block.visibleIndices = m_Visible.data();
        m_Block.end = uint32_t(renderers.size());
        m_Block.position = 0;
        m_Block.list.nodes = m_SceneNodes.data();
        m_Block.context = &m_Context;
        m_Context.queue = &m_Queue;
        if (worker)
            PrepareSpriteNodesThreaded(m_Block);
        else
            PrepareSpriteNodesMainThread(m_Block);
    }
    void TearDown() override
    {
        // Only the slots that were written count as used, so Clear releases the references of real
        // records and leaves the unfilled slots alone. This happens before the base fixture takes
        // its world down.
        m_Queue.SetUsedCount(m_Block.outputIndex);
        m_Queue.Clear(false);
        RendererWorldTest::TearDown();
    }

    // Declared first, so the device exists before the queue and the block are built and is
    // destroyed after them.
    ScopedNullGfxDevice m_Scope;
    RenderNodeQueue m_Queue;
    RenderNodeQueuePrepareContext m_Context;
    PrepareBlock m_Block;
    std::vector<SceneNode> m_SceneNodes;
    std::vector<int32_t> m_Visible;
};

// The three renderers cover the three outcomes on a worker: a node written, a renderer put off to
// the main thread, and one dropped without being put off.
TEST_F(SpriteNodesTest, AWorkerDefersWhatIsNotReadyAndTheMainThreadSkipsWhatCannotDraw)
{
    // A sprite drawn before has its coordinates and buffers made.
    Sprite* prepared = MakeSprite();
    ASSERT_TRUE(prepared->PrepareRenderData(true));
    SpriteRenderer* ready = MakeRenderer(prepared);
    SpriteRenderer* untextured = MakeRenderer(MakeSprite(false));
    SpriteRenderer* spriteless = MakeRenderer(nullptr);
    Prepare({ready, untextured, spriteless}, true);
    EXPECT_EQ(m_Block.outputIndex, 1u);
    ASSERT_EQ(m_Block.deferred.size(), 1u);
    EXPECT_EQ(m_Block.deferred[0].position, 1u);
    const RenderNode& node = m_Queue.GetNodeData()[0];
    // Nodes prepared in a block carry a second flag besides the batchable one; a node added
    // directly has only the latter.
    EXPECT_EQ(node.nodeFlags, kSpriteNodeBatchable | kSpriteNodePreparedInBatch);
    EXPECT_EQ(node.drawCallback, &DrawSpriteSingle);
    EXPECT_TRUE(node.IsSpriteRenderer());
    // Checked first, so that the comparison on the next line cannot pass with two zeros.
    EXPECT_NE(prepared->GetSpriteID(), 0u);
    EXPECT_EQ(node.meshValue, prepared->GetSpriteID());
    const SpriteDrawRecord* record = static_cast<const SpriteDrawRecord*>(node.customData);
    ASSERT_NE(record, nullptr);
    const SpriteRenderData& data = prepared->GetRenderData();
    EXPECT_EQ(record->geometry, &data.GetGeometry()) << "the sprite's own geometry, not a copy";
    EXPECT_EQ(record->geometry->GetRefCount(), 2) << "the sprite's reference and the record's";
    EXPECT_EQ(record->vertexFormat, data.GetVertexFormat());
    EXPECT_EQ(record->indexBuffer, data.GetIndexBuffer());
    ASSERT_EQ(record->vertexBufferCount, 1u);
    EXPECT_EQ(record->vertexBuffers[0], data.GetVertexBuffer(0));

    // The main thread cannot draw a sprite whose texture does not resolve.
    m_Block.position = 1;
    // The range from 1 to 2 holds just the deferred renderer. The output index still stands at 1,
    // so a node made now would be appended and raise it to 2.
    m_Block.end = 2;
    PrepareSpriteNodesMainThread(m_Block);
    EXPECT_EQ(m_Block.outputIndex, 1u);
}

TEST_F(SpriteNodesTest, IncompleteGeometryWarnsFromPreparationAndMakesNoNode)
{
    const struct
    {
        const char* what;
        bool withIndices;
        bool twoSubMeshes;
    } cases[] = {
        {"no indices", false, false},
        {"two sub-meshes", true, true},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = MakeSprite(true, c.withIndices);
        if (c.twoSubMeshes)
        {
            // The second sub-mesh is added to the sprite's own geometry before the renderer is
            // made, and the reference taken for the edit is returned at once.
            SharedMeshData* geometry = sprite->GetRenderData().AcquireUniqueData();
            geometry->GetSubMeshes().push_back(geometry->GetSubMeshes()[0]);
            geometry->Release();
        }
        SpriteRenderer* renderer = MakeRenderer(sprite);
        // Started after the sprite and renderer exist, so the single message counted comes from
        // the preparation. A new capture per case keeps the counts apart.
        ScopedLogCapture capture;
        Prepare({renderer}, false);
        EXPECT_EQ(m_Block.outputIndex, 0u) << c.what;
        ASSERT_EQ(capture.Count(), 1u) << c.what;
        EXPECT_EQ(capture.Entry(0).message, "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.") << c.what;
    }
}

// The box is centred on the pivot, the local origin, and has to reach the sprite's far side from
// there. A 2 x 1 sprite has half extents (1, 0.5) with a centred pivot, but (2, 1) with a corner
// pivot. In sliced mode the extents are half the renderer's size of (3, 2), whatever the pivot.
TEST_F(SpriteNodesTest, PivotSortingCentresTheBoundsOnThePivot)
{
    const struct
    {
        const char* what;
        int32_t mode;
        Vector2f pivot;
        Vector3f center;
        Vector3f extent;
    } cases[] = {
        {"simple, centred pivot", 0, {0.5f, 0.5f}, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {"simple, corner pivot", 0, {0, 0}, {0, 0, 0}, {2, 1, 0.1f}},
        {"sliced, corner pivot", 1, {0, 0}, {0, 0, 0}, {1.5f, 1, 0.1f}},
    };
    for (const auto& c : cases)
    {
        SpriteRenderer* renderer = MakeRenderer(MakeSprite(true, true, c.pivot));
        renderer->SetDrawMode(c.mode);
        // Set in each case, although simple mode ignores it: its expected extents come from the
        // sprite's rect.
        renderer->SetSize(Vector2f(3, 2));
        renderer->SetSpriteSortPoint(1);
        RenderNode node;
        ApplySpritePivotSorting(*renderer, node);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(node.localAABB.m_Center[i], c.center[i], 1e-6f) << c.what;
            EXPECT_NEAR(node.localAABB.m_Extent[i], c.extent[i], 1e-6f) << c.what;
        }
    }
}

// The sprite has no border and no layout has been generated, so drawing falls back to the sprite's
// own render data. The pointers are compared, which rules out a copy.
TEST_F(SpriteNodesTest, SlicedWithoutGeneratedGeometryDrawsTheSpritesOwn)
{
    Sprite* sprite = MakeSprite();
    SpriteRenderer* renderer = MakeRenderer(sprite);
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    EXPECT_EQ(renderer->GetRenderDataForDrawing(), &sprite->GetRenderData());
}

TEST_F(SpriteNodesTest, SlicedAndTiledNodesDrawTheTilingJobsGeometry)
{
    // 50-pixel borders on a 200 x 100 sprite stretched to (4, 2): nine cells.
    const struct
    {
        const char* what;
        int32_t mode;
        bool worker;
        uint32_t vertices;
    } cases[] = {
        {"sliced, main thread", kSpriteDrawModeSliced, false, 36},
        {"sliced, worker then main thread", kSpriteDrawModeSliced, true, 36},
        // Centre 3 x 3 tiles, bottom and top 3 each, left and right 3 each, four corners.
        {"tiled, main thread", kSpriteDrawModeTiled, false, 4 * (9 + 6 + 6 + 4)},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = MakeSprite();
        // In units the borders are 0.5 left and right and 0.25 bottom and top. Of (4, 2) this
        // leaves a centre of 3 x 1.5, and the sprite's own centre is 1 x 0.5, hence 3 x 3 tiles.
        // With edges and corners that is 25 quads, or 100 vertices and 150 indices; slicing gives
        // 9 quads, 36 vertices and 54 indices.
        sprite->SetBorder(Vector4f(50, 25, 50, 25));
        SpriteRenderer* renderer = MakeRenderer(sprite);
        renderer->SetSize(Vector2f(4, 2));
        renderer->SetDrawMode(c.mode);
        EXPECT_TRUE(renderer->IsTilingPending()) << c.what;
        Prepare({renderer}, c.worker);
        if (c.worker)
        {
            EXPECT_EQ(m_Block.outputIndex, 0u) << c.what << ": the job's geometry is not uploaded on a worker";
            ASSERT_EQ(m_Block.deferred.size(), 1u) << c.what;
            // Starts the block again from its first entry, so the main thread picks up the
            // renderer the worker put off.
            m_Block.position = 0;
            PrepareSpriteNodesMainThread(m_Block);
        }
        ASSERT_EQ(m_Block.outputIndex, 1u) << c.what;
        // Preparing the node has to finish the pending layout first, since the record points at
        // the generated geometry and its buffers.
        EXPECT_FALSE(renderer->IsTilingPending()) << c.what;
        const SpriteDrawRecord* record = static_cast<const SpriteDrawRecord*>(m_Queue.GetNodeData()[0].customData);
        ASSERT_NE(record, nullptr) << c.what;
        const SpriteRenderData& generated = renderer->GetGeneratedRenderData();
        EXPECT_EQ(record->geometry, &generated.GetGeometry()) << c.what;
        EXPECT_EQ(record->geometry->GetVertexCount(), c.vertices) << c.what;
        EXPECT_EQ(record->geometry->GetSubMeshes()[0].indexCount, c.vertices / 4 * 6) << c.what;
        EXPECT_EQ(record->indexBuffer, generated.GetIndexBuffer()) << c.what;
        EXPECT_FALSE(generated.AreBuffersDirty()) << c.what;
        // Releases this case's record and resets the output index and deferred list, which Prepare
        // leaves as they are. Otherwise the next case would start at slot 1. TearDown then finds
        // nothing left to release.
        m_Queue.SetUsedCount(m_Block.outputIndex);
        m_Queue.Clear(false);
        m_Block.outputIndex = 0;
        m_Block.deferred.clear();
    }
}

// The secondary textures travel as a property sheet shared by renderer and record, and its content
// hash becomes the node value. Sprites with different extra textures therefore do not count as
// equal, while a sprite without any keeps a null sheet and the value 0.
TEST_F(SpriteNodesTest, SecondaryTexturesGoToTheRecordAndKeyTheBatch)
{
    Sprite* plain = MakeSprite();
    Sprite* normalMapped = MakeSprite();
    Texture2D* normalMap = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(normalMap->InitializeStorage(4, 4, 4, 0, 1, 1));
    SecondarySpriteTexture& entry = normalMapped->GetRenderData().secondaryTextures.emplace_back();
    entry.name = "_NormalMap";
    entry.texture = PPtr<Texture2D>(normalMap);
    SpriteRenderer* without = MakeRenderer(plain);
    SpriteRenderer* with = MakeRenderer(normalMapped);
    Prepare({without, with}, false);
    ASSERT_EQ(m_Block.outputIndex, 2u);
    const RenderNode* nodes = m_Queue.GetNodeData();
    const SpriteDrawRecord* plainRecord = static_cast<const SpriteDrawRecord*>(nodes[0].customData);
    const SpriteDrawRecord* mappedRecord = static_cast<const SpriteDrawRecord*>(nodes[1].customData);
    EXPECT_EQ(plainRecord->secondaryTextures, nullptr);
    EXPECT_EQ(nodes[0].nodeValue, 0u);
    ShaderPropertySheet* sheet = with->GetSecondaryTextures();
    ASSERT_NE(sheet, nullptr);
    const int32_t* texture = sheet->FindTexture(PropertyIDFromName("_NormalMap"));
    ASSERT_NE(texture, nullptr);
    // The sheet stores texture IDs, not object pointers, so the ID is compared.
    EXPECT_EQ(*texture, int32_t(normalMap->GetTextureID()));
    EXPECT_EQ(mappedRecord->secondaryTextures, sheet);
    EXPECT_EQ(sheet->GetReferenceCount(), 2) << "the renderer's reference and the record's";
    EXPECT_NE(nodes[1].nodeValue, 0u);
    EXPECT_EQ(nodes[1].nodeValue, sheet->GetContentHash());

    // A sprite that loses its secondary textures leaves the sheet empty;
    // the record of the frame in flight keeps what it drew with.
    normalMapped->GetRenderData().secondaryTextures.clear();
    with->UpdateMaterialProperties(false);
    // The sheet is fetched again because the renderer now holds another one: the record still
    // refers to the old sheet. Clearing that one in place would change a draw already queued.
    EXPECT_EQ(with->GetSecondaryTextures()->GetPropertyCount(), 0);
    EXPECT_NE(mappedRecord->secondaryTextures->FindTexture(PropertyIDFromName("_NormalMap")), nullptr);
}

// Changing the mode twice leaves a layout request behind that no longer matters. Adding the node
// must prepare the sprite's own data all the same, which the buffer checks at the end confirm.
TEST_F(SpriteNodesTest, ADirectNodeBackInSimpleModeDrawsThePreparedSprite)
{
    // A layout left pending by the sliced mode must not keep the sprite's own data unprepared.
    Sprite* sprite = MakeSprite();
    SpriteRenderer* renderer = MakeRenderer(sprite);
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    renderer->SetDrawMode(kSpriteDrawModeSimple);
    // AddAsRenderNode fills an existing slot of the queue and returns its index, so the slot has
    // to be there first.
    m_Queue.GetNodes().resize(1);
    PerThreadPageAllocator allocator(m_Queue.GetAllocator());
    RenderNodeAddContext context;
    context.allocator = &allocator;
    ASSERT_EQ(renderer->AddAsRenderNode(m_Queue, context), 0);
    // The node was written without the block, so the count is set by hand; TearDown uses it to
    // release the record's references.
    m_Block.outputIndex = 1;
    EXPECT_TRUE(sprite->IsRenderDataReady());
    const SpriteDrawRecord* record = static_cast<const SpriteDrawRecord*>(m_Queue.GetNodeData()[0].customData);
    EXPECT_EQ(record->geometry, &sprite->GetRenderData().GetGeometry());
    EXPECT_EQ(record->indexBuffer, sprite->GetRenderData().GetIndexBuffer());
    EXPECT_NE(record->indexBuffer, nullptr);
}

// The same renderer is first refused and then accepted, which shows that a refusal returns -1 and
// uses up no slot: the next attempt still gets index 0.
TEST_F(SpriteNodesTest, TheDirectNodeRefusesSeveralMaterialsAndReleasesItsReferenceOnce)
{
    SpriteRenderer* renderer = MakeRenderer(MakeSprite());
    renderer->SetMaterialCount(2);
    m_Queue.GetNodes().resize(1);
    PerThreadPageAllocator allocator(m_Queue.GetAllocator());
    RenderNodeAddContext context;
    context.allocator = &allocator;
    {
        ScopedLogCapture capture;
        EXPECT_EQ(renderer->AddAsRenderNode(m_Queue, context), -1);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Sprite has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the "
                                            "SpriteRenderer's material list.");
    }
    renderer->SetMaterialCount(1);
    ASSERT_EQ(renderer->AddAsRenderNode(m_Queue, context), 0);
    const RenderNode& node = m_Queue.GetNodeData()[0];
    EXPECT_EQ(node.nodeFlags, kSpriteNodeBatchable);
    SharedMeshData* geometry = static_cast<const SpriteDrawRecord*>(node.customData)->geometry;
    // An extra reference keeps the geometry alive through the Clear, so that its count can be read
    // afterwards.
    geometry->Retain();
    const int32_t held = geometry->GetRefCount();
    // One used node is cleared, so the count drops by exactly one. The block's output index is
    // still 0, so TearDown does not release the same record a second time.
    m_Queue.SetUsedCount(1);
    m_Queue.Clear(false);
    EXPECT_EQ(geometry->GetRefCount(), held - 1) << "the record's reference went with the queue";
    geometry->Release();
}
} // namespace SpriteRendererJobsTests
