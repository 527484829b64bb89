#include "Runtime/Graphics/Mesh/MeshRendererNodes.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

namespace
{
constexpr uint32_t kMeshNodeFlagMesh = 1u << 0;
constexpr uint32_t kMeshNodeFlagNotStaticallyBatched = 1u << 1;

bool MeshNeedsUpload(const Mesh* mesh)
{
    return mesh && (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0;
}

// How far ahead, and how much of a renderer's base part, preparation asks for.
constexpr uint32_t kRendererLookAhead = 4;
constexpr uint32_t kRendererPrefetchLines = 6;

void AddMeshRendererNodes(PrepareBlock& block, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    while (block.position < block.end)
    {
        // Renderers lie scattered on the heap: the transform data and the
        // rest of the one a few places ahead are asked for now.
        if (block.position + kRendererLookAhead < block.end)
        {
            const BaseRenderer* later = block.list.nodes[block.visibleIndices[block.position + kRendererLookAhead]].renderer;
            const char* bytes = reinterpret_cast<const char*>(later);
            for (uint32_t line = 0; later && line < kRendererPrefetchLines; ++line)
                __builtin_prefetch(bytes + line * 64);
        }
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
        if (onWorkerThread && (MeshNeedsUpload(mesh) || MeshNeedsUpload(streams) || !renderer.AreMaterialsReady()))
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
        RenderNode& node = block.nodes[block.outputIndex];
        renderer.FillRenderNodeForBatch(node, add, onWorkerThread, withLighting);
        node.lodMask = sceneNode.lodMask;
        renderer.FillMeshNode(node, block.allocator, !staticallyBatched);
        node.nodeFlags = kMeshNodeFlagMesh | (staticallyBatched ? 0u : kMeshNodeFlagNotStaticallyBatched);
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
