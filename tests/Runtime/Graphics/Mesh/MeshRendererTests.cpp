// The mesh renderer on the null device: scene membership without a mesh,
// users and bounds kept by the mesh messages, statically batched bounds,
// single and batched mesh nodes with their draw and clean-up, and the worker
// hand-back of renderers that need an upload.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRendererNodes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace MeshRendererTests
{
// The corners of a unit square in the plane z = 0. A mesh made of them has its centre at (0.5,
// 0.5, 0) and an extent of (0.5, 0.5, 0), which the bounds test relies on.
const Vector3f kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Tests build renderers and quads, then either add one node through AddAsRenderNode or run a
// prepare block over several scene nodes. Reference counts on the shared mesh data serve as the
// measure of ownership: each test ends its queue work with Clear and expects the counts back at 1.
class MeshRendererTest : public RendererWorldTest
{
protected:
    // The renderer is registered first and then attached to a new object. The name need not be
    // unique, since several tests call this in a loop with the default one.
    MeshRenderer* MakeMeshRenderer(const char* name = "Box")
    {
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        Make(name)->GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }
    // Makes a new mesh on every call, so two quads have equal content but separate shared data and
    // separate reference counts.
    Mesh* MakeQuadMesh()
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName("Quad");
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a pointer.
        EXPECT_TRUE(mesh->SetVertices(kCorners, 4));
        // Two triangles that share the diagonal from corner 0 to corner 2, all in sub-mesh 0.
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        return mesh;
    }
    // A node queue of count nodes and its page writer.
    void MakeQueue(uint32_t count)
    {
        // Resizing can move the nodes, so a pointer taken with data() earlier must be taken again
        // after this call.
        m_Queue.GetNodes().resize(count);
        m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    }
    // A main-thread or worker block over the queue's nodes for count visible scene nodes.
    void PointBlockAtQueue(PrepareBlock& block, RenderNodeQueuePrepareContext& context, const int32_t* visible, uint32_t count,
                           SceneNode* sceneNodes)
    {
        // Call MakeQueue first, because the block keeps a raw pointer to the nodes. It also keeps
        // the context, the visible indices and the scene nodes by pointer, so these must outlive
        // the block. The position and output index are not touched here; a block that is used a
        // second time has to be rewound by the caller.
        context.queue = &m_Queue;
        block.nodes = m_Queue.GetNodes().data();
        block.allocator.SetPageAllocator(m_Queue.GetAllocator());
        block.visibleIndices = visible;
        block.end = count;
        block.list.nodes = sceneNodes;
        block.context = &context;
    }
    // Counts over the whole log of the device, so a test turns logging on only right before the
    // calls it wants to count.
    int CountCalls(GfxDeviceOp op)
    {
        int count = 0;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
            count += call.op == op ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order, so the device scope, declared first, outlives the
    // queue and the page writer that points into the queue's allocator.
    ScopedNullGfxDevice m_Scope;
    RenderNodeQueue m_Queue;
    PerThreadPageAllocator m_Allocator;
};

TEST_F(MeshRendererTest, WithoutAMeshItIsInTheSceneButMakesNoNode)
{
    MeshRenderer* renderer = MakeMeshRenderer();
    renderer->AwakeFromLoad(0);
    // The scene handle is read only after the pending additions have been applied.
    GetRendererScene().ApplyPendingAddRemove();
    EXPECT_GE(renderer->GetSceneHandle(), 0);
    EXPECT_EQ(MeshRenderer::GetRegisteredCount(), 1);
    MakeQueue(1);
    RenderNodeAddContext context;
    context.allocator = &m_Allocator;
    // The result -1 means that no node was written. With a mesh the call returns the index of the
    // node it filled, as the later tests check.
    EXPECT_EQ(renderer->AddAsRenderNode(m_Queue, context), -1);
}

TEST_F(MeshRendererTest, TheMeshMessagesKeepTheBoundsAndADeletedMeshIsForgotten)
{
    MeshRenderer* renderer = MakeMeshRenderer();
    Mesh* mesh = MakeQuadMesh();
    // The mesh is passed by instance ID, and the renderer has its pointer and its bounds straight
    // away, without a separate update call.
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 0));

    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(3, 3, 3)));
    // The message is sent by hand after SetBounds. It reaches the renderer as a user of the mesh,
    // and the extent changes from 0.5 to 3.
    mesh->NotifyObjectUsers(kOnDidModifyMeshBounds);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(3, 3, 3));

    // After this the local pointer dangles, so the checks below ask only the renderer: it must
    // hold no mesh and have bounds of zero extent.
    DestroySingleObject(mesh);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshRendererTest, AStaticallyBatchedRendererTakesItsSubMeshBoundsAndANewMeshClearsTheBatch)
{
    MeshRenderer* renderer = MakeMeshRenderer();
    Mesh* mesh = MakeQuadMesh();
    // The sub-meshes must exist before indices can be set for number 2. Sub-mesh 0 keeps the
    // quad's two triangles and sub-mesh 1 is given none.
    mesh->SetSubMeshCount(3, false);
    const int32_t last[3] = {1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(last, 3, 2, kMeshTopologyTriangles, true, 0));
    renderer->SetMaterialCount(3);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    // The batch starts at sub-mesh 2 and spans one sub-mesh. It is set after the mesh, since
    // assigning a new mesh clears the batch, as the end of this test shows.
    renderer->SetStaticBatchInfo(2, 1);
    renderer->UpdateLocalAABB();
    const AABB& piece = mesh->GetSubMesh(2).localAABB;
    EXPECT_EQ(renderer->GetLocalAABB().m_Center, piece.m_Center);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, piece.m_Extent);
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), mesh->GetInstanceID());

    // A second quad has another instance ID, so this counts as a new mesh although its content is
    // the same.
    renderer->SetSharedMesh(MakeQuadMesh()->GetInstanceID());
    EXPECT_FALSE(renderer->IsStaticallyBatched());
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererTest, AMeshNodeUploadsDrawsItsSubMeshAndReleasesBothPayloads)
{
    MeshRenderer* renderer = MakeMeshRenderer();
    Mesh* mesh = MakeQuadMesh();
    // The extra streams come from a mesh of their own, so references to them can be counted apart
    // from those to the drawn mesh.
    Mesh* streams = MakeQuadMesh();
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(PPtr<Mesh>(streams));
    MakeQueue(1);
    RenderNodeAddContext context;
    context.allocator = &m_Allocator;
    ASSERT_EQ(renderer->AddAsRenderNode(m_Queue, context), 0);
    // Neither mesh was uploaded beforehand. Adding the node on the main thread does the upload,
    // which leaves no dirty flags.
    EXPECT_EQ(mesh->GetDirtyFlags(), 0u);
    const RenderNode& node = m_Queue.GetNodes()[0];
    const auto* data = static_cast<const MeshRenderNodeData*>(node.customData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mesh, mesh->GetSharedMeshData());
    EXPECT_EQ(data->additionalStreams, streams->GetSharedMeshData());
    // One vertex buffer comes from the mesh itself and one from the additional streams.
    EXPECT_EQ(data->buffers.vertexBufferCount, 2);
    EXPECT_EQ(node.meshValue, mesh->GetMeshID());
    EXPECT_EQ(node.drawCallback, &DrawMeshNode);
    // The node geometry and the node data each hold one reference.
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 3);
    // The streams are held by the mesh that owns them and by the node data, giving 2. The node
    // geometry refers only to the drawn mesh, which therefore stands at 3.
    EXPECT_EQ(streams->GetSharedMeshData()->GetRefCount(), 2);

    // Logging starts after the upload, so the log holds just what the draw callback does.
    m_Scope.Device().SetLogging(true);
    // The mask has only the position channel set, the one channel the quad was given.
    node.drawCallback(m_Queue.GetNodeData(), 0, 1u << kShaderChannelPosition, 0);
    ASSERT_EQ(CountCalls(GfxDeviceOp::kDrawBuffers), 1);

    // AddAsRenderNode was called directly, so the used count is set by hand before Clear is asked
    // to release what the node holds.
    m_Queue.SetUsedCount(1);
    m_Queue.Clear(false);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
    EXPECT_EQ(streams->GetSharedMeshData()->GetRefCount(), 1);
}

// One block is run three times: on a worker with meshes not yet uploaded, on the main thread, and
// on a worker again once the upload is done. The renderer without a mesh is visited in each pass
// but gives neither a node nor a deferred entry.
TEST_F(MeshRendererTest, BatchedPreparationDefersUploadsOnWorkersAndFlagsTheNodes)
{
    MeshRenderer* plain = MakeMeshRenderer("Plain");
    MeshRenderer* batched = MakeMeshRenderer("Batched");
    MeshRenderer* empty = MakeMeshRenderer("Empty");
    Mesh* mesh = MakeQuadMesh();
    Mesh* streams = MakeQuadMesh();
    for (MeshRenderer* renderer : {plain, batched})
    {
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetAdditionalVertexStreams(PPtr<Mesh>(streams));
    }
    batched->SetMaterialCount(1);
    // Makes this renderer statically batched from sub-mesh 0 over one sub-mesh. It is otherwise
    // set up like the plain one, so differences between the two nodes come from the batch.
    batched->SetStaticBatchInfo(0, 1);

    SceneNode sceneNodes[3];
    sceneNodes[0].renderer = plain;
    sceneNodes[1].renderer = batched;
    sceneNodes[2].renderer = empty;
    const int32_t visible[3] = {0, 1, 2};
    MakeQueue(3);
    RenderNodeQueuePrepareContext context;
    PrepareBlock block;
    PointBlockAtQueue(block, context, visible, 3, sceneNodes);

    // The meshes still need their upload: a worker hands both renderers back.
    AddMeshRendererNodesThreaded(block);
    // All three scene nodes were visited, yet nothing was written: two renderers are deferred and
    // the empty one is skipped.
    EXPECT_EQ(block.position, 3u);
    EXPECT_EQ(block.outputIndex, 0u);
    ASSERT_EQ(block.deferred.size(), 2u);

    // Rewinds the block so that the main-thread pass walks the same visible list from the start.
    // The output index is still 0, so its nodes begin at slot 0.
    block.position = 0;
    AddMeshRendererNodesMainThread(block);
    // Output slots are filled without gaps, so the skipped renderer takes none and slots 0 and 1
    // belong to the plain and the batched renderer.
    ASSERT_EQ(block.outputIndex, 2u);
    EXPECT_EQ(mesh->GetDirtyFlags(), 0u);
    const RenderNode* nodes = m_Queue.GetNodeData();
    EXPECT_EQ(nodes[0].nodeFlags, 3u);
    // The flags differ in the bit of value 2: the plain node has 3, the statically batched one has
    // 1.
    EXPECT_EQ(nodes[1].nodeFlags, 1u);
    EXPECT_EQ(nodes[0].batchDrawCallback, &DrawMeshNodeBatch);
    EXPECT_EQ(nodes[1].batchDrawCallback, &DrawMeshNodeBatch);
    EXPECT_NE(static_cast<const MeshRenderNodeData*>(nodes[0].customData)->additionalStreams, nullptr);
    // The streams were set on both renderers, but a statically batched node does not carry them.
    EXPECT_EQ(static_cast<const MeshRenderNodeData*>(nodes[1].customData)->additionalStreams, nullptr);

    // Uploaded meshes are prepared on the worker itself.
    m_Queue.SetUsedCount(2);
    // The first nodes give back their references before the slots are used again; otherwise the
    // count checked at the end would stay above 1.
    m_Queue.Clear(false);
    MakeQueue(3);
    // The block has to be reset in full for another pass: the node pointer after the resize, a
    // fresh page writer after the clear, and the position, output index and deferred list that the
    // earlier passes left at 3, 2 and two entries.
    block.nodes = m_Queue.GetNodes().data();
    block.allocator = PerThreadPageAllocator(m_Queue.GetAllocator());
    block.position = 0;
    block.outputIndex = 0;
    block.deferred.clear();
    AddMeshRendererNodesThreaded(block);
    EXPECT_EQ(block.deferred.size(), 0u);
    EXPECT_EQ(block.outputIndex, 2u);
    m_Queue.SetUsedCount(2);
    m_Queue.Clear(false);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
}
// Batched preparation can carry work over from one renderer to the next while the mesh stays the
// same. This test compares its nodes with those made singly, including where the mesh or the
// streams change and where a mesh returns after another one.
TEST_F(MeshRendererTest, BatchedNodesOfRunsOfOneMeshMatchSingleNodesAndHoldTheirReferences)
{
    Mesh* first = MakeQuadMesh();
    Mesh* second = MakeQuadMesh();
    Mesh* streams = MakeQuadMesh();
    // Uploading up front keeps the upload out of the preparation being compared.
    for (Mesh* mesh : {first, second, streams})
        mesh->CreateGpuBuffers();
    // Runs of one mesh, with and without the second mesh's streams.
    Mesh* const meshes[6] = {first, first, second, second, first, second};
    // With the meshes above this gives four runs: two nodes of the first mesh, two of the second
    // with streams, then one of each without streams. Each mesh is drawn three times and the
    // streams are used twice.
    Mesh* const added[6] = {nullptr, nullptr, streams, streams, nullptr, nullptr};
    constexpr uint32_t kCount = 6;
    std::vector<SceneNode> sceneNodes(kCount);
    std::vector<int32_t> visible(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        MeshRenderer* renderer = MakeMeshRenderer();
        renderer->SetSharedMesh(meshes[i]->GetInstanceID());
        if (added[i])
            renderer->SetAdditionalVertexStreams(PPtr<Mesh>(added[i]));
        sceneNodes[i].renderer = renderer;
        visible[i] = int32_t(i);
    }
    // The batched nodes take slots 0 to 5 and the single ones slots 6 to 11, so both sets exist at
    // once and can be compared.
    MakeQueue(2 * kCount);
    RenderNodeQueuePrepareContext context;
    PrepareBlock block;
    PointBlockAtQueue(block, context, visible.data(), kCount, sceneNodes.data());
    AddMeshRendererNodesMainThread(block);
    ASSERT_EQ(block.outputIndex, kCount);
    // Node and node data each hold a reference on the mesh; the node data one on the streams.
    EXPECT_EQ(first->GetSharedMeshData()->GetRefCount(), 1 + 2 * 3);
    // Three nodes with two references each, plus the mesh's own, make 7.
    EXPECT_EQ(second->GetSharedMeshData()->GetRefCount(), 1 + 2 * 3);
    EXPECT_EQ(streams->GetSharedMeshData()->GetRefCount(), 1 + 2);

    for (uint32_t i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        RenderNodeAddContext single;
        single.nodeIndex = kCount + i;
        single.allocator = &m_Allocator;
        // A successful call returns the slot it was told to fill, here 6 to 11.
        ASSERT_EQ(sceneNodes[i].renderer->AddAsRenderNode(m_Queue, single), int32_t(kCount + i));
        const RenderNode& batched = m_Queue.GetNodeData()[i];
        const RenderNode& alone = m_Queue.GetNodeData()[kCount + i];
        EXPECT_EQ(batched.geometry, alone.geometry);
        EXPECT_EQ(batched.geometrySubMeshCount, alone.geometrySubMeshCount);
        EXPECT_EQ(batched.meshValue, alone.meshValue);
        EXPECT_EQ(batched.rendererData.additionalStreams, alone.rendererData.additionalStreams);
        ASSERT_EQ(batched.materialCount, alone.materialCount);
        for (int32_t m = 0; m < batched.materialCount; ++m)
            EXPECT_EQ(batched.materials[m].data, alone.materials[m].data);
        const auto& data = *static_cast<const MeshRenderNodeData*>(batched.customData);
        const auto& aloneData = *static_cast<const MeshRenderNodeData*>(alone.customData);
        // The content has to match, but a node added singly must have node data of its own and not
        // borrow the batch's.
        EXPECT_NE(&data, &aloneData);
        EXPECT_EQ(data.mesh, aloneData.mesh);
        EXPECT_EQ(data.additionalStreams, aloneData.additionalStreams);
        EXPECT_EQ(data.format, aloneData.format);
        EXPECT_EQ(data.ownBufferCount, aloneData.ownBufferCount);
        // This check ends the test on a mismatch, because the loop below indexes both buffer lists
        // with the one count.
        ASSERT_EQ(data.buffers.vertexBufferCount, aloneData.buffers.vertexBufferCount);
        EXPECT_EQ(data.buffers.indexBuffer, aloneData.buffers.indexBuffer);
        for (int32_t b = 0; b < data.buffers.vertexBufferCount; ++b)
            EXPECT_EQ(data.buffers.vertexBuffers[b], aloneData.buffers.vertexBuffers[b]);
    }
    // Covers both halves, so Clear releases the batched and the single nodes together.
    m_Queue.SetUsedCount(2 * kCount);
    m_Queue.Clear(false);
    for (Mesh* mesh : {first, second, streams})
        EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
}

// Sharing the node data saves memory, yet each node still has a reference to give back. The node
// count in the data tells the clean-up when the last user is gone.
TEST_F(MeshRendererTest, NodesOfARunShareOneNodeDataThatTheLastCleanUpEmpties)
{
    Mesh* mesh = MakeQuadMesh();
    mesh->CreateGpuBuffers();
    constexpr uint32_t kCount = 3;
    SceneNode sceneNodes[kCount];
    const int32_t visible[kCount] = {0, 1, 2};
    for (SceneNode& sceneNode : sceneNodes)
    {
        MeshRenderer* renderer = MakeMeshRenderer();
        renderer->SetSharedMesh(mesh->GetInstanceID());
        sceneNode.renderer = renderer;
    }
    MakeQueue(kCount);
    RenderNodeQueuePrepareContext context;
    PrepareBlock block;
    PointBlockAtQueue(block, context, visible, kCount, sceneNodes);
    AddMeshRendererNodesMainThread(block);
    ASSERT_EQ(block.outputIndex, kCount);
    const RenderNode* nodes = m_Queue.GetNodeData();
    auto* data = static_cast<const MeshRenderNodeData*>(nodes[0].customData);
    ASSERT_NE(data, nullptr);
    for (uint32_t i = 1; i < kCount; ++i)
        EXPECT_EQ(nodes[i].customData, data) << i;
    EXPECT_EQ(data->nodeCount, int32_t(kCount));
    // The mesh's own reference plus two for each of the three nodes, 7 in all, although only one
    // node data exists.
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1 + 2 * int32_t(kCount));

    // Each clean-up gives back its node's reference; the last one empties the
    // data, and clean-ups after it give back nothing more.
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // The data must keep its mesh until the last node has been cleaned up, so this is checked
        // before each clean-up.
        EXPECT_EQ(data->mesh, mesh->GetSharedMeshData()) << i;
        CleanupMeshNode(m_Queue, i);
        // The count goes 7, then 6, 5 and 4. What remains is the mesh's own reference and the
        // three held through the node geometry.
        EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1 + 2 * int32_t(kCount) - int32_t(i) - 1) << i;
    }
    EXPECT_EQ(data->mesh, nullptr);
    EXPECT_EQ(data->nodeCount, 0);
    m_Queue.SetUsedCount(kCount);
    // Clear brings the count from 4 to 1. It must release the geometry references without taking
    // the node data's references away a second time.
    m_Queue.Clear(false);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
}

// Compares the stored bytes, which is stricter than == for floats: 0.0 and -0.0 count as
// different. Padding inside T would be compared too.
template <class T>
bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of a batched node against the node the renderer makes alone;
// the node data and material lists batched nodes share compare by content.
// The scene node's LOD mask and the mesh flags are the batched node's own.
void ExpectSameNodeFields(const RenderNode& batched, const RenderNode& alone)
{
// Both macros print the field name on a failure, so one failing line names the field that differs.
// They are undefined again at the end of the function.
#define EXPECT_SAME(field) EXPECT_EQ(batched.field, alone.field) << #field
#define EXPECT_SAME_BYTES(field) EXPECT_TRUE(SameBytes(batched.field, alone.field)) << #field
    EXPECT_SAME_BYTES(worldMatrix);
    EXPECT_SAME_BYTES(previousWorldMatrix);
    EXPECT_SAME_BYTES(worldAABB);
    EXPECT_SAME_BYTES(localAABB);
    EXPECT_SAME(transformType);
    EXPECT_SAME(transformChangeFrame);
    // Naming the type limits the comparison to the size of RendererData. The mesh, streams and
    // sprite members are checked one by one below.
    EXPECT_TRUE(SameBytes<RendererData>(batched.rendererData, alone.rendererData)) << "rendererData";
    EXPECT_SAME(rendererData.mesh);
    EXPECT_SAME(rendererData.additionalStreams);
    EXPECT_SAME_BYTES(rendererData.spriteColor);
    EXPECT_SAME_BYTES(rendererData.spriteFlip);
    EXPECT_SAME(nodeKind);
    EXPECT_SAME(layer);
    EXPECT_SAME(meshValue);
    EXPECT_SAME(lodFade);
    EXPECT_SAME(lodFadeMode);
    EXPECT_SAME(sortDistanceBias);
    EXPECT_SAME(subsetCount);
    EXPECT_SAME(geometry);
    EXPECT_SAME(geometryInfo);
    EXPECT_SAME(geometrySubMeshCount);
    EXPECT_SAME(lightProbeProxyVolumeIndex);
    EXPECT_SAME(lightProbeProxyVolumeSecond);
    EXPECT_SAME(canvasSubOrder);
    EXPECT_SAME(reflectionProbeAnchorIndex);
    EXPECT_SAME(reflectionProbeAnchorSecond);
    EXPECT_SAME_BYTES(probeAnchorBounds);
    EXPECT_SAME_BYTES(lightProbeCoordinates);
    EXPECT_SAME(drawCallback);
    EXPECT_SAME(extraCallback);
    EXPECT_SAME(batchDrawCallback);
    EXPECT_SAME(cleanupCallback);
    EXPECT_SAME(nodeValue);
    EXPECT_SAME(instanceID);
    EXPECT_SAME(baseRenderer);
    EXPECT_SAME(meshKey);
    EXPECT_SAME(staticBatchPieceCount);
    EXPECT_SAME(renderingLayerMask);
    EXPECT_SAME(propertyBlock);
    EXPECT_SAME(perSubMeshBlocks);
    EXPECT_SAME(firstSubMeshBlock);
    EXPECT_SAME(subMeshBlockCount);
    // The block lists are compared by entry, not by address. If either pointer is null the loop
    // does not run, and only the count and the flags above are compared.
    for (int32_t b = 0; b < alone.subMeshBlockCount && batched.subMeshBlocks && alone.subMeshBlocks; ++b)
        EXPECT_EQ(batched.subMeshBlocks[b], alone.subMeshBlocks[b]) << "sub-mesh block " << b;
    EXPECT_SAME(rendererInstanceID);
    EXPECT_SAME(drawCallbackIdentity);
    // Stops before the loop can read past the shorter material list. In a helper an ASSERT leaves
    // only the helper, so the calling test goes on with its next checks.
    ASSERT_EQ(batched.materialCount, alone.materialCount);
    for (int32_t m = 0; m < alone.materialCount; ++m)
    {
        EXPECT_EQ(batched.materials[m].data, alone.materials[m].data) << "material " << m;
        EXPECT_EQ(batched.materials[m].customRenderQueue, alone.materials[m].customRenderQueue) << "material " << m;
    }
    const auto* data = static_cast<const MeshRenderNodeData*>(batched.customData);
    const auto* aloneData = static_cast<const MeshRenderNodeData*>(alone.customData);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(aloneData, nullptr);
    EXPECT_EQ(data->mesh, aloneData->mesh);
    EXPECT_EQ(data->format, aloneData->format);
    EXPECT_EQ(data->buffers.vertexBufferCount, aloneData->buffers.vertexBufferCount);
#undef EXPECT_SAME
#undef EXPECT_SAME_BYTES
}

TEST_F(MeshRendererTest, BatchedNodesWrittenOverRawSlotsMatchSingleNodesInEveryField)
{
    Mesh* mesh = MakeQuadMesh();
    mesh->CreateGpuBuffers();
    // Renderers unlike each other in what the node takes from them.
    struct Case
    {
        const char* name;
        int32_t materialSlots;
        bool rendererWideSheet;
        int32_t perMaterialSheetSlot;
        uint32_t layer;
        uint8_t lodMask;
    };
    // Neighbouring rows differ on purpose, so a value carried over from the previous renderer
    // shows up as a mismatch. The third row has both a renderer-wide sheet and one for slot 1, and
    // the fourth has no material slot at all.
    const Case cases[] = {
        {"one slot", 1, false, -1, 0, 0},
        {"renderer-wide sheet", 1, true, -1, 3, 0},
        {"per-material sheet", 2, true, 1, 5, 0},
        {"no slot", 0, false, -1, 0, 2},
        {"three slots", 3, false, -1, 31, 1},
    };
    constexpr uint32_t kCount = sizeof(cases) / sizeof(cases[0]);
    SceneNode sceneNodes[kCount];
    int32_t visible[kCount];
    ShaderPropertySheet* sheets[kCount] = {};
    for (uint32_t i = 0; i < kCount; ++i)
    {
        MeshRenderer* renderer = MakeMeshRenderer(cases[i].name);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(cases[i].materialSlots);
        renderer->GetGameObject().SetLayer(cases[i].layer);
        // The sheet is remembered so that its reference count can be checked later; entries for
        // renderers without one stay null.
        if (cases[i].rendererWideSheet)
            sheets[i] = renderer->GetCustomPropertiesForWriting();
        // The slot must exist already, which is why the material count is set above: slot 1 is
        // used with two slots.
        if (cases[i].perMaterialSheetSlot >= 0)
            renderer->GetPerMaterialCustomPropertiesForWriting(cases[i].perMaterialSheetSlot);
        RendererTransformInfo& transform = renderer->GetTransformInfo();
        // Every transform value depends on the index, so a node filled from the wrong renderer
        // cannot match. Renderer 2, for example, stands at (2, 2, 3) and last changed in frame 12.
        transform.worldMatrix.SetTRS(Vector3f(float(i), 2, 3), Quaternionf::identity, Vector3f(1, 1, 1));
        transform.previousWorldMatrix.SetTRS(Vector3f(0, float(i), 3), Quaternionf::identity, Vector3f(1, 1, 1));
        transform.worldAABB = AABB(Vector3f(float(i), 0, 0), Vector3f(1, 2, 3));
        transform.transformType = i;
        transform.transformChangeFrame = 10 + i;
        renderer->GetRendererData().lightmapIndex = uint16_t(i);
        sceneNodes[i].renderer = renderer;
        sceneNodes[i].lodMask = cases[i].lodMask;
        visible[i] = int32_t(i);
    }
    // The batched slots are raw memory, as on a worker.
    MakeQueue(2 * kCount);
    // Only the first half is overwritten; the single nodes need their constructed slots. The
    // pattern makes a field that the batched path forgets to write differ from the single node's.
    std::memset(static_cast<void*>(m_Queue.GetNodes().data()), 0xcd, kCount * sizeof(RenderNode));
    RenderNodeQueuePrepareContext context;
    PrepareBlock block;
    PointBlockAtQueue(block, context, visible, kCount, sceneNodes);
    // Lighting as the single node has it.
    context.flags = kPrepareLightingForExtraSources;
    // Tells the block that its slots hold no constructed nodes, so it must not rely on anything
    // already stored in them.
    block.nodesConstructed = false;
    AddMeshRendererNodesMainThread(block);
    ASSERT_EQ(block.outputIndex, kCount);

    for (uint32_t i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        RenderNodeAddContext single;
        single.nodeIndex = kCount + i;
        single.allocator = &m_Allocator;
        ASSERT_EQ(sceneNodes[i].renderer->AddAsRenderNode(m_Queue, single), int32_t(kCount + i));
        const RenderNode& batched = m_Queue.GetNodeData()[i];
        ExpectSameNodeFields(batched, m_Queue.GetNodeData()[kCount + i]);
        // The LOD mask is compared with the case and not with the single node, because the batched
        // path takes it from the scene node.
        EXPECT_EQ(batched.lodMask, cases[i].lodMask);
        EXPECT_EQ(batched.nodeFlags, 3u);
        if (sheets[i])
        {
            // The renderer's own reference, one for the batched node and one for the single node
            // make 3.
            EXPECT_EQ(sheets[i]->GetReferenceCount(), 1 + 2) << "one reference per node";
        }
    }
    m_Queue.SetUsedCount(2 * kCount);
    m_Queue.Clear(false);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
    for (ShaderPropertySheet* sheet : sheets)
    {
        if (sheet)
        {
            EXPECT_EQ(sheet->GetReferenceCount(), 1);
        }
    }
}

// The five renderers share one mesh, and their materials run known, known, not ready, known,
// known. The gap in the middle shows how far a material lookup is reused.
TEST_F(MeshRendererTest, AWorkerHandsBackRenderersWhoseMaterialIsNotReadyAndLooksUpARunsMaterialOnce)
{
    FakeMaterialSource source;
    Mesh* mesh = MakeQuadMesh();
    mesh->CreateGpuBuffers();
    const int32_t materials[] = {FakeMaterialSource::kKnownMaterial, FakeMaterialSource::kKnownMaterial, FakeMaterialSource::kNotReadyMaterial,
                                 FakeMaterialSource::kKnownMaterial, FakeMaterialSource::kKnownMaterial};
    constexpr uint32_t kCount = sizeof(materials) / sizeof(materials[0]);
    SceneNode sceneNodes[kCount];
    int32_t visible[kCount];
    for (uint32_t i = 0; i < kCount; ++i)
    {
        MeshRenderer* renderer = MakeMeshRenderer();
        renderer->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(materials[i], 0);
        sceneNodes[i].renderer = renderer;
        visible[i] = int32_t(i);
    }
    MakeQueue(kCount);
    RenderNodeQueuePrepareContext context;
    PrepareBlock block;
    PointBlockAtQueue(block, context, visible, kCount, sceneNodes);
    // Reset after the setup, so lookups made while the renderers were built are not counted.
    source.lookUps = 0;
    AddMeshRendererNodesThreaded(block);
    ASSERT_EQ(block.deferred.size(), 1u);
    // The deferred entry records the position in the visible list, which is 2 for the third
    // renderer.
    EXPECT_EQ(block.deferred[0].position, 2u);
    // The four other nodes are written without a gap, so slot 2 holds the renderer at position 3.
    // All four must therefore show the known material.
    ASSERT_EQ(block.outputIndex, kCount - 1);
    for (uint32_t i = 0; i < block.outputIndex; ++i)
    {
        ASSERT_EQ(m_Queue.GetNodeData()[i].materialCount, 1) << i;
        EXPECT_EQ(m_Queue.GetNodeData()[i].materials[0].data, source.known) << i;
    }
    // Readiness: the known material, the one not ready, the known one again
    // after it; the known material's data is taken once for all four nodes.
    EXPECT_EQ(source.lookUps, 3 + 1);
    // Taking the data once does not mean one reference: each of the four nodes holds its own, and
    // the source holds the fifth.
    EXPECT_EQ(source.known->GetRefCount(), 1 + 4);
    m_Queue.SetUsedCount(block.outputIndex);
    m_Queue.Clear(false);
    EXPECT_EQ(source.known->GetRefCount(), 1);
}

// Runs the whole preparation from Begin to End with real jobs, where blocks on different threads
// take references on the same mesh data at the same time. A lost or doubled reference shows in the
// final counts.
TEST_F(MeshRendererTest, WorkerBlocksPrepareRenderersSharingOneMesh)
{
    // Enough renderers for several blocks, all on one uploaded mesh.
    constexpr uint32_t kCount = 3 * kMinRenderersPerPrepareBlock;
    Mesh* mesh = MakeQuadMesh();
    // Done before the jobs start, so the workers find the mesh ready and need not defer its
    // renderers.
    mesh->CreateGpuBuffers();
    std::vector<SceneNode> sceneNodes(kCount);
    std::vector<int32_t> visible(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        MeshRenderer* renderer = MakeMeshRenderer();
        renderer->SetSharedMesh(mesh->GetInstanceID());
        sceneNodes[i].renderer = renderer;
        visible[i] = int32_t(i);
    }
    IndexList lists[6];
    // Only the dynamic renderer list is filled. The visible list and the scene nodes behind it
    // must stay alive until the preparation has ended.
    lists[kDynamicRendererList] = {visible.data(), kCount, kCount};
    RendererCullingList rendererLists[6];
    rendererLists[kDynamicRendererList] = {nullptr, sceneNodes.data(), kCount};
    // Fixes the number of workers at two for this test, so it does not depend on the machine.
    SetRenderNodePrepareWorkerCount(2);
    JobBatch batch(0, JobBatch::kUnlimited);
    RenderNodeQueuePrepareContext* const context = BeginPrepareRenderNodeQueue(m_Queue, lists, rendererLists, 6, nullptr, 0, 0, batch);
    EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
    // Set back before the first ASSERT below, so a failure there cannot leave the setting in place
    // for later tests.
    SetRenderNodePrepareWorkerCount(-1);
    // Here the preparation sets the used count itself, so the Clear at the end needs no
    // SetUsedCount before it.
    ASSERT_EQ(m_Queue.GetUsedCount(), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(m_Queue.GetNodeData()[i].drawCallback, &DrawMeshNode) << i;
    // Every node holds the geometry's and the node data's reference.
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1 + 2 * int32_t(kCount));
    m_Queue.Clear(false);
    EXPECT_EQ(mesh->GetSharedMeshData()->GetRefCount(), 1);
}
} // namespace MeshRendererTests
