// Particle renderers as render nodes and their draws on the recording null
// device: the node builders (a worker hands renderers whose materials are
// not ready to the main thread), batch keys and kinds, billboards drawn in
// pieces against the shared quads, trails alone, instanced meshes and the
// sprite-mask stencil test.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "tests/Modules/ParticleSystem/ParticleRenderingTestSupport.h"

namespace ParticleSystemRenderNodesTests
{
using namespace ParticleRenderingTestSupport;
using Event = ParticleRecordingDevice::Event;

// Drives the particle renderer's node builders and its static draw functions and compares the
// results with fixed expectations. The builder tests take renderers with live particles and look
// at the nodes left in a queue. The draw tests skip the builders: they fill draw data by hand,
// wrap it in a node and read back the events the device recorded. Nodes point into storage the
// fixture keeps, so that storage must stay in place until the draws are done.
constexpr uint32_t kAllChannels = 0xFFFFFFFFu;

// Holds what hand-made nodes refer to for the length of one test: the blocks behind customData and
// the buffers named in them.
class ParticleRenderNodesTest : public ParticleRenderingTest
{
protected:
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            device().DeleteBuffer(buffer);
        ParticleRenderingTest::TearDown();
    }

    GfxBuffer* NewBuffer()
    {
        GfxBufferDesc desc;
        // 64 bytes are far below what the draws address (40000 quads of 4 vertices at 36 bytes
        // would need 5760000), which is enough because the tests look at recorded arguments and
        // not at buffer contents.
        desc.size = 64;
        m_Buffers.push_back(device().CreateBuffer(desc));
        return m_Buffers.back();
    }
    // A node carrying draw data as a prepared view leaves them.
    RenderNode NodeWith(const ParticleRendererDrawData& draw, uint32_t renderMode)
    {
        // The block holds a copy of the draw data, so later edits to the caller's struct do not
        // reach the node; a test that wants to change it edits m_Blocks.
        m_Blocks.push_back(ParticleRenderNodeBlock{draw, renderMode});
        RenderNode node;
        node.customData = &m_Blocks.back();
        return node;
    }
    ParticleRendererDrawData Billboards(uint32_t particles)
    {
        ParticleRendererDrawData draw;
        draw.m_ParticleCount = particles;
        draw.m_VertexStride = 36;
        draw.m_IndexOffset = 96;
        draw.m_VertexChunk.buffer = NewBuffer();
        draw.m_IndexChunk.buffer = NewBuffer();
        return draw;
    }

    std::vector<GfxBuffer*> m_Buffers;
    std::vector<ParticleRenderNodeBlock> m_Blocks = std::vector<ParticleRenderNodeBlock>();

public:
    // Room for 16 blocks up front keeps push_back from reallocating, which would leave the
    // customData of earlier nodes dangling. A test that makes more nodes needs a larger reserve.
    ParticleRenderNodesTest() { m_Blocks.reserve(16); }
};

TEST_F(ParticleRenderNodesTest, TheThreadedBuilderDefersRenderersWhoseMaterialsAreNotReadyAndStopsAtAnotherKind)
{
    ParticleSystemRenderer* ready = RendererWithParticles(2);
    ParticleSystemRenderer* waiting = RendererWithParticles(2);
    waiting->KeepMaterialSlots();
    waiting->SetMaterial(987654, 0);
    auto* line = NewRegisteredObject<LineRenderer>();
    RenderNodeQueue queue(kMemTempJobAlloc);
    // Sized before the block takes the raw data pointer below, since a later resize could move the
    // nodes away from it.
    queue.GetNodes().resize(3);
    RenderNodeQueuePrepareContext context;
    context.queue = &queue;
    // With the waiting renderer first, the ready one at position 1 has to land in node 0, which
    // shows that a deferred entry takes up no output slot.
    const SceneNode scene[3] = {{waiting}, {ready}, {line}};
    const int32_t visible[3] = {0, 1, 2};
    PrepareBlock& block = context.blocks[0];
    block.context = &context;
    block.nodes = queue.GetNodes().data();
    block.list.nodes = scene;
    block.visibleIndices = visible;
    block.end = 3;
    block.allocator.SetPageAllocator(queue.GetAllocator());

    ParticleSystemRenderer::AddRenderNodesThreaded(block);
    ASSERT_EQ(block.deferred.size(), 1u) << "left to the main thread, not dropped";
    EXPECT_EQ(block.deferred[0].position, 0u);
    EXPECT_EQ(block.outputIndex, 1u);
    EXPECT_EQ(block.position, 2u) << "the line renderer ends the run";
    const RenderNode& node = queue.GetNodes()[0];
    EXPECT_EQ(node.rendererInstanceID, ready->GetInstanceID());
    ASSERT_NE(node.customData, nullptr);
    EXPECT_EQ(static_cast<const ParticleRenderNodeBlock*>(node.customData)->drawData.m_ParticleCount, 0u) << "a copy of its draw data";

    // The main thread takes the deferred renderer as its materials are.
    block.position = 0;
    // The window shrinks to entry 0 alone while outputIndex stays at 1, so the deferred renderer
    // is appended behind the ready one's node.
    block.end = 1;
    ParticleSystemRenderer::AddRenderNodesMainThread(block);
    EXPECT_EQ(block.outputIndex, 2u);
    EXPECT_EQ(queue.GetNodes()[1].rendererInstanceID, waiting->GetInstanceID());
}

TEST_F(ParticleRenderNodesTest, NodesOfOneLayoutTrailWordAndSpriteTextureShareABatchKeyAndMeshModeChoosesItsKind)
{
    ParticleSystemRenderer* a = RendererWithParticles(2);
    ParticleSystemRenderer* b = RendererWithParticles(3);
    PrepareView({a, b});
    RenderNodeQueue queue(kMemTempJobAlloc);
    // Nodes 0 and 1 hold the pair under comparison, 2 is rewritten for the variations of b and 3
    // for the mesh cases. The count stays fixed because the references taken below point into this
    // array.
    queue.GetNodes().resize(4);
    PerThreadPageAllocator pages(queue.GetAllocator());
    RenderNodeAddContext add;
    add.allocator = &pages;
    auto nodeOf = [&](ParticleSystemRenderer* renderer, uint32_t index) -> const RenderNode& {
        add.nodeIndex = index;
        EXPECT_EQ(renderer->AddAsRenderNode(queue, add), static_cast<int32_t>(index));
        return queue.GetNodes()[index];
    };
    const RenderNode& first = nodeOf(a, 0);
    const RenderNode& second = nodeOf(b, 1);
    const uint32_t L = a->GetData().m_LayoutHash;
    // The key starts from the layout hash and is multiplied by 33 for each further word; with
    // three zero words that leaves L * 35937, modulo 2^32.
    EXPECT_EQ(first.nodeValue, ((L * 33u) * 33u) * 33u) << "no trail word, sprite texture or reserved word";
    EXPECT_EQ(first.nodeValue, second.nodeValue);
    EXPECT_EQ(first.nodeFlags, kBatchNodeMayDynamicBatch) << "billboards: kind 1";
    EXPECT_EQ(first.batchDrawCallback, second.batchDrawCallback);
    b->GetDrawData().m_SpriteTexture = 5;
    EXPECT_NE(nodeOf(b, 2).nodeValue, first.nodeValue) << "another sprite texture";
    b->GetData().m_TrailWord = -1;
    // Back to no sprite texture, so that the trail word is what sets this key apart from the first
    // node's.
    b->GetDrawData().m_SpriteTexture = 0;
    EXPECT_NE(nodeOf(b, 2).nodeValue, first.nodeValue) << "lit trails";

    struct Kind
    {
        bool instancing;
        uint32_t indexFormat;
        uint32_t expected;
    };
    // Index format 0 contributes 1 and instancing contributes 12, so the four rows give 1, 0, 12
    // and 12 + 1 = 13.
    const Kind kinds[] = {{false, 0, 1}, {false, 1, 0}, {true, 1, 12}, {true, 0, 13}};
    ParticleSystemRenderer* mesh = RendererWithParticles(1);
    mesh->SetRenderMode(kParticleRenderModeMesh);
    for (const Kind& k : kinds)
    {
        mesh->GetData().m_EnableGPUInstancing = k.instancing;
        mesh->GetDrawData().m_Meshes.m_OutputIndexFormat = k.indexFormat;
        const RenderNode& node = nodeOf(mesh, 3);
        EXPECT_EQ(node.nodeFlags, k.expected) << "instancing " << k.instancing << ", format " << k.indexFormat;
        EXPECT_NE(node.batchDrawCallback, first.batchDrawCallback) << "the mesh kind's draws";
    }
    b->GetData().m_SortingFudge = 2.5f;
    EXPECT_EQ(nodeOf(b, 2).sortDistanceBias, 2.5f);
}

TEST_F(ParticleRenderNodesTest, ALargeRendererIsDrawnInPiecesOfSixteenThousandQuadsInOneCall)
{
    ParticleRendererDrawData draw = Billboards(40000);
    // 72 bytes at a stride of 36 put the first vertex at index 2, the base vertex the first piece
    // has to start from.
    draw.m_VertexOffset = 72;
    const RenderNode node = NodeWith(draw, kParticleRenderModeBillboard);
    const ParticleDrawItem item{0, 0};
    ParticleSystemRenderer::DrawBillboardParticles(&node, 1, &item, 1, kAllChannels, 0);
    const std::vector<Event> draws = device().EventsOf(Event::kDynamicDraw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indexSize, 2u);
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_EQ(draws[0].vertices, draw.m_VertexChunk.buffer);
    EXPECT_EQ(draws[0].indices, draw.m_IndexChunk.buffer);
    // A 2-byte index reaches 65536 vertices, which is 16384 quads of four; 40000 quads therefore
    // split into two full pieces and 40000 - 32768 = 7232.
    const uint32_t quads[3] = {16384, 16384, 7232};
    ASSERT_EQ(draws[0].ranges.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const DrawBuffersRange& range = draws[0].ranges[i];
        EXPECT_EQ(range.topology, static_cast<uint32_t>(kPrimitiveTriangles));
        EXPECT_EQ(range.indexCount, 6 * quads[i]);
        EXPECT_EQ(range.vertexCount, 4 * quads[i]);
        EXPECT_EQ(range.firstIndexByte, 96u) << "every piece from the start of the shared list";
        // Since the pieces reuse the same indices, the base vertex is what moves them on: 2, 65538
        // and 131074.
        EXPECT_EQ(range.baseVertex, 2u + 65536u * i);
    }
    EXPECT_TRUE(device().EventsOf(Event::kStencil).empty()) << "no mask, no stencil state";
}

TEST_F(ParticleRenderNodesTest, RenderModeNoneDrawsOnlyItsTrailsAndNodesWithoutParticlesNothing)
{
    // Ten particles with buffers would give a quad draw in billboard mode, so its absence below
    // comes from the render mode.
    ParticleRendererDrawData trails = Billboards(10);
    trails.m_TrailVertexCount = 64;
    // Byte 50 is not on a 24-byte vertex boundary. Rounding up starts the strip at vertex 3, byte
    // 72; rounding down would start at byte 48, ahead of the trail's data.
    trails.m_TrailVertexOffset = 50;
    trails.m_TrailChunk.buffer = NewBuffer();
    const RenderNode nodes[2] = {NodeWith(trails, kParticleRenderModeNone), NodeWith(Billboards(0), kParticleRenderModeBillboard)};
    const ParticleDrawItem items[3] = {{0, 0}, {0, 1}, {1, 0}};
    ParticleSystemRenderer::DrawBillboardParticles(nodes, 2, items, 3, kAllChannels, 0);
    const std::vector<Event> draws = device().EventsOf(Event::kDynamicDraw);
    ASSERT_EQ(draws.size(), 1u) << "the trails' call alone";
    EXPECT_EQ(draws[0].vertices, trails.m_TrailChunk.buffer);
    EXPECT_EQ(draws[0].stride, 24u);
    EXPECT_EQ(draws[0].indices, nullptr);
    ASSERT_EQ(draws[0].ranges.size(), 1u);
    EXPECT_EQ(draws[0].ranges[0].topology, static_cast<uint32_t>(kPrimitiveTriangleStrip));
    EXPECT_EQ(draws[0].ranges[0].firstVertex, 3u) << "ceil(50 / 24)";
    EXPECT_EQ(draws[0].ranges[0].vertexCount, 64u);
}

TEST_F(ParticleRenderNodesTest, InstancedMeshesDrawEachMeshWithItsCountFromTheRunningBaseInstance)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemGeometry);
    mesh->GetVertexData().Resize(3, 0x1u, 0, kChannelIndexOrder, kDefaultChannelFormats);
    SubMesh sub;
    sub.indexCount = 3;
    sub.vertexCount = 3;
    mesh->GetSubMeshes().push_back(sub);
    mesh->m_GPUVertexBuffer = NewBuffer();
    mesh->m_GPUIndexBuffer = NewBuffer();
    ComputeBuffer instances(32, 64, kComputeBufferDefault, 0);

    ParticleRendererDrawData draw;
    draw.m_ParticleCount = 15;
    draw.m_InstanceBuffer = &instances;
    ParticleMeshTable& table = draw.m_Meshes;
    table.m_Instanced = true;
    table.m_MeshCount = 3;
    // The empty entry sits between two filled ones, so the test sees both that it is skipped and
    // that the base after it is still 10 + 0 = 10. The counts add up to the 15 particles.
    const uint32_t counts[3] = {10, 0, 5};
    for (int m = 0; m < 3; ++m)
    {
        table.m_Entries[m].m_SharedData = mesh;
        table.m_Entries[m].m_InstanceCount = counts[m];
    }
    const RenderNode node = NodeWith(draw, kParticleRenderModeMesh);
    const ParticleDrawItem item{0, 0};
    ParticleSystemRenderer::DrawMeshParticles(&node, 1, &item, 1, kAllChannels, 0);
    const std::vector<Event> drawn = device().EventsOf(Event::kDraw);
    ASSERT_EQ(drawn.size(), 2u) << "the mesh of no instances is skipped";
    EXPECT_EQ(drawn[0].ranges[0].instanceCount, 10u);
    EXPECT_EQ(drawn[0].ranges[0].baseInstance, 0u);
    EXPECT_EQ(drawn[1].ranges[0].instanceCount, 5u);
    EXPECT_EQ(drawn[1].ranges[0].baseInstance, 10u);
    std::vector<float> bases;
    for (const Event& e : device().EventsOf(Event::kProperties))
        if (e.baseInstance >= 0.0f)
            bases.push_back(e.baseInstance);
    // The property holds the base plus a half, 0 + 0.5 and 10 + 0.5, next to the whole-number base
    // in the draw's range.
    EXPECT_EQ(bases, (std::vector<float>{0.5f, 10.5f}));

    // Without an instance buffer nothing is drawn.
    device().events.clear();
    // The node is const, but its customData points at this block, so the change reaches it. back()
    // is the right block because the test made one node.
    m_Blocks.back().drawData.m_InstanceBuffer = nullptr;
    ParticleSystemRenderer::DrawMeshParticles(&node, 1, &item, 1, kAllChannels, 0);
    EXPECT_TRUE(device().EventsOf(Event::kDraw).empty());
    mesh->Release();
}

TEST_F(ParticleRenderNodesTest, AMaskInteractionSetsItsStencilStateWithReferenceOneBeforeAnyDraw)
{
    ParticleRendererDrawData draw = Billboards(4);
    draw.m_SpriteTexture = 77;
    const RenderNode node = NodeWith(draw, kParticleRenderModeBillboard);
    const ParticleDrawItem item{0, 0};
    ParticleSystemRenderer::DrawBillboardParticles(&node, 1, &item, 1, kAllChannels, kSpriteMaskInteractionVisibleOutside);
    ASSERT_GE(device().events.size(), 2u);
    // The stencil state has to come first in the log: set after a draw, it would leave that draw
    // unmasked.
    EXPECT_EQ(device().events[0].kind, Event::kStencil);
    EXPECT_EQ(device().events[0].stencil, GetSpriteMaskStencilState(kSpriteMaskInteractionVisibleOutside));
    EXPECT_EQ(device().events[0].reference, 1);
    EXPECT_EQ(device().events.back().kind, Event::kDynamicDraw);
    bool spriteTexture = false;
    for (const Event& e : device().EventsOf(Event::kProperties))
        spriteTexture |= e.mainTexture;
    EXPECT_TRUE(spriteTexture) << "the sprites' texture as _MainTex";
}
} // namespace ParticleSystemRenderNodesTests
