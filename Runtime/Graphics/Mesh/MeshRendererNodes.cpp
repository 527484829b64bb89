#include "Runtime/Graphics/Mesh/MeshRendererNodes.h"
#include <cstdint>
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/RenderNodeGeometryPart.h"
#include "Runtime/Graphics/RenderNodeMaterials.h"

namespace
{
constexpr uint32_t kMeshNodeFlagMesh = 1u << 0;
constexpr uint32_t kMeshNodeFlagNotStaticallyBatched = 1u << 1;

bool MeshNeedsUpload(const Mesh* mesh)
{
    return mesh && (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0;
}

// How far ahead preparation asks for a renderer (its base part and the
// part of the whole object before it), and for what the renderer points at
// once the renderer itself has arrived.
constexpr uint32_t kRendererLookAhead = 8;
constexpr uint32_t kRendererSourcesLookAhead = 4;
constexpr int32_t kRendererPrefetchFirstLine = -1;
constexpr int32_t kRendererPrefetchEndLine = 7;

const MeshRenderer& AsMeshRenderer(const BaseRenderer& renderer)
{
    return *static_cast<const MeshRenderer*>(static_cast<const Renderer*>(&renderer));
}

// Renderers lie scattered on the heap: the one kRendererLookAhead places
// ahead is asked for now, and the game object and materials of the one
// kRendererSourcesLookAhead places ahead.
void PrefetchLaterRenderers(const PrepareBlock& block)
{
    if (block.position + kRendererLookAhead < block.end)
    {
        const char* const bytes = reinterpret_cast<const char*>(block.list.nodes[block.visibleIndices[block.position + kRendererLookAhead]].renderer);
        if (bytes)
        {
#pragma GCC unroll 8
            for (int32_t line = kRendererPrefetchFirstLine; line < kRendererPrefetchEndLine; ++line)
                __builtin_prefetch(bytes + line * 64);
        }
    }
    if (block.position + kRendererSourcesLookAhead < block.end)
    {
        const BaseRenderer* const later = block.list.nodes[block.visibleIndices[block.position + kRendererSourcesLookAhead]].renderer;
        if (later && later->GetRendererKind() == kRendererMesh)
            AsMeshRenderer(*later).PrefetchNodeSources();
    }
}

// Every slot is written whole, but its lines are cold (the queue's last clear
// left them, often on another core): the slot kNodeLookAhead places ahead is
// asked for. A prefetch never faults, so an address past the queue's end is
// only formed, never used.
constexpr uint32_t kNodeLookAhead = 4;

void PrefetchLaterNodeSlot(const PrepareBlock& block)
{
    const uintptr_t slot = reinterpret_cast<uintptr_t>(block.nodes + block.outputIndex) + kNodeLookAhead * sizeof(RenderNode);
#pragma GCC unroll 9
    for (uintptr_t offset = 0; offset < sizeof(RenderNode); offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(slot + offset), 1);
}

// A worker hands back renderers whose materials are not ready. Neighbours
// mostly name the one material of the renderer before them, whose entry the
// material run shares with them as it was taken: that material is looked up
// once per run rather than once per renderer.
class LastReadySingleMaterial
{
public:
    bool AreReady(const MeshRenderer& renderer)
    {
        const bool single = renderer.GetMaterialCount() == 1;
        if (single && m_Known && renderer.GetMaterial(0) == m_InstanceID)
            return true;
        const bool ready = renderer.AreMaterialsReady();
        m_Known = single && ready;
        m_InstanceID = single ? renderer.GetMaterial(0) : 0;
        return ready;
    }

private:
    bool m_Known = false;
    int32_t m_InstanceID = 0;
};

void AddMeshRendererNodes(PrepareBlock& block, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    // Neighbouring renderers mostly share their mesh and materials: the
    // nodes' references on them are taken once per run.
    RenderNodeMaterialRun materials(!onWorkerThread);
    MeshRenderNodeRun meshes;
    LastReadySingleMaterial readyMaterial;
    while (block.position < block.end)
    {
        PrefetchLaterRenderers(block);
        PrefetchLaterNodeSlot(block);
        const SceneNode& sceneNode = block.CurrentNode();
        if (!sceneNode.renderer || block.CurrentKind() != kRendererMesh)
            break;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        Mesh* const mesh = renderer.GetCachedMesh();
        if (sceneNode.IsRemovalPending() || !mesh)
        {
            ++block.position;
            continue;
        }
        const bool staticallyBatched = renderer.IsStaticallyBatched();
        Mesh* const streams = staticallyBatched ? nullptr : renderer.GetCachedVertexStreamsMesh();
        if (onWorkerThread && (MeshNeedsUpload(mesh) || MeshNeedsUpload(streams) || !readyMaterial.AreReady(renderer)))
        {
            block.deferred.push_back({block.listIndex, block.position});
            ++block.position;
            continue;
        }
        if (!onWorkerThread)
        {
            if (MeshNeedsUpload(mesh))
                mesh->CreateGpuBuffers();
            if (MeshNeedsUpload(streams))
                streams->CreateGpuBuffers();
        }
        RenderNodeAddContext add;
        add.lodFade = ComputeRenderNodeLODFade(sceneNode, context.lodData);
        add.nodeIndex = block.outputIndex;
        add.allocator = &block.allocator;
        add.lightingSnapshot = context.lightingSnapshot;
        add.materials = &materials;
        RenderNodeGeometryPart geometry;
        meshes.Next(*mesh, streams, block.allocator, geometry);
        geometry.lodMask = sceneNode.lodMask;
        geometry.nodeFlags = kMeshNodeFlagMesh | (staticallyBatched ? 0u : kMeshNodeFlagNotStaticallyBatched);
        renderer.WriteBatchedRenderNode(block.OutputSlot(), add, geometry, withLighting);
        ++block.outputIndex;
        ++block.position;
    }
}
} // namespace

void AddMeshRendererNodesMainThread(PrepareBlock& block)
{
    AddMeshRendererNodes(block, false);
}

void AddMeshRendererNodesThreaded(PrepareBlock& block)
{
    AddMeshRendererNodes(block, true);
}

void RegisterMeshRendererNodePreparation()
{
    RegisterRenderNodePrepareCallbacks(kRendererMesh, &AddMeshRendererNodesMainThread, &AddMeshRendererNodesThreaded, nullptr, nullptr, nullptr);
}

void UnregisterMeshRendererNodePreparation()
{
    RegisterRenderNodePrepareCallbacks(kRendererMesh, nullptr, nullptr, nullptr, nullptr, nullptr);
}
