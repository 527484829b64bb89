// Render nodes of batch renderer groups (renderer type 13): every visible
// batch with visible instances becomes one node whose draw callbacks draw
// exactly those instances, one draw each or one instanced draw, with the
// world matrices of the batch's "quarn_ObjectToWorldArray".
#include <new>
#include "Runtime/Camera/BatchRendererGroup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/InstancedMeshRenderer.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Nodes of batches may be instanced, also alone.
constexpr uint32_t kBatchRendererGroupNodeFlags = kBatchNodeMayInstance | kBatchNodeMayInstanceAlone;

FastPropertyName gObjectToWorldArrayName;
FastPropertyName gPreviousMatrixArrayName;

// What a batch's node draws from: the mesh's payload and buffers, the
// instance values (one reference each) and the visible instances of the pass.
struct InstancedDrawData
{
    MeshRenderNodeData mesh;
    ShaderPropertySheet* instanceData;
    const int32_t* visibleIndices;
    int32_t visibleCount;
    int32_t groupIndex;
    int32_t batchIndex;
    int32_t subMesh;
    bool negativeScale;
};

bool MeshNeedsUpload(const Mesh& mesh)
{
    return (mesh.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0;
}

// The batch's node draws one draw per visible instance, each with its matrix.
void DrawBatchInstances(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t)
{
    const RenderNode& node = nodes[nodeIndex];
    const InstancedDrawData* data = static_cast<const InstancedDrawData*>(node.customData);
    if (!data || data->mesh.buffers.vertexBufferCount == 0 || data->visibleCount <= 0 || !data->instanceData)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshDrawInfo info;
    if (!Mesh::PrepareSubMeshDraw(data->mesh, device, channelMask, data->subMesh, info))
        return;
    int32_t matrixCount = 0;
    const Matrix4x4f* matrices = data->instanceData->GetMatrixArray(ShaderPropertyID{gObjectToWorldArrayName.index}, matrixCount);
    if (!matrices)
        return;
    for (int32_t i = 0; i < data->visibleCount; ++i)
    {
        const int32_t instance = data->visibleIndices[i];
        // The culling wrote the index; the sheet decides how many matrices there are.
        if (instance < 0 || instance >= matrixCount)
            continue;
        device.SetWorldMatrixAndType(matrices[instance], node.transformType);
        DrawPreparedSubMesh(device, info);
    }
}

// A run of batch nodes the batch renderer instances: one instanced draw of
// each node's visible instances.
void DrawBatchesInstanced(RenderNodeQueue& queue, const void* batchArgument, const void*)
{
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchArgument);
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t stride = batch.recordsPerDraw > 0 ? batch.recordsPerDraw : 1;
    GfxDevice& device = GetGfxDevice();
    dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
    for (uint32_t r = 0; r < batch.recordCount; r += stride)
    {
        const uint32_t nodeIndex = batch.records[r].NodeIndex();
        if (nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = nodes[nodeIndex];
        const InstancedDrawData* data = static_cast<const InstancedDrawData*>(node.customData);
        if (!data || data->visibleCount <= 0 || !data->mesh.mesh || !data->instanceData)
            continue;
        if (!batch.instancer)
        {
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            DrawBatchInstances(nodes, nodeIndex, batch.passResult, batch.records[r].SubMesh());
            continue;
        }
        int32_t matrixCount = 0;
        const Matrix4x4f* all = data->instanceData->GetMatrixArray(ShaderPropertyID{gObjectToWorldArrayName.index}, matrixCount);
        matrices.clear();
        for (int32_t i = 0; all && i < data->visibleCount; ++i)
        {
            const int32_t instance = data->visibleIndices[i];
            if (instance >= 0 && instance < matrixCount)
                matrices.push_back(all[instance]);
        }
        if (matrices.empty())
            continue;
        const InstancedDrawArgs args(data->instanceData, nullptr, nullptr, nullptr, 0, static_cast<int32_t>(matrices.size()), matrices.data(),
                                     static_cast<uint32_t>(matrices.size()));
        batch.instancer->DrawMeshInstanced(device, args, *data->mesh.mesh, data->subMesh, batch.passResult, data->negativeScale, nullptr);
    }
}

void ReleaseInstancedDrawData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNodes()[nodeIndex];
    InstancedDrawData* data = static_cast<InstancedDrawData*>(node.customData);
    if (!data)
        return;
    // The page memory goes with the queue; only the references are ours.
    if (data->mesh.mesh)
        data->mesh.mesh->Release();
    if (data->mesh.additionalStreams)
        data->mesh.additionalStreams->Release();
    if (data->instanceData)
        data->instanceData->Release();
    data->mesh.mesh = nullptr;
    data->mesh.additionalStreams = nullptr;
    data->instanceData = nullptr;
}

const BatchRendererGroupCullingData* GroupCullingData(const PrepareBlock& block, int32_t& groupIndex)
{
    const auto* output = static_cast<const BatchRendererGroupCullingOutput*>(block.context->typeUserData[kRendererBatchRendererGroup]);
    groupIndex = static_cast<int32_t>(block.listIndex) - kFixedRendererListCount;
    if (!output || groupIndex < 0 || groupIndex >= static_cast<int32_t>(output->groups.size()))
        return nullptr;
    return &output->groups[size_t(groupIndex)];
}

void AddBatchNodes(PrepareBlock& block, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    int32_t groupIndex = -1;
    const BatchRendererGroupCullingData* culling = GroupCullingData(block, groupIndex);
    static const LightProbeContext kNoLightProbes;
    const LightProbeContext& probes = context.lightingSnapshot ? *static_cast<const LightProbeContext*>(context.lightingSnapshot) : kNoLightProbes;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    while (block.position < block.end)
    {
        const SceneNode& sceneNode = block.CurrentNode();
        if (!sceneNode.renderer || block.CurrentKind() != kRendererBatchRendererGroup)
            break;
        const InstancedMeshRenderer& renderer = *static_cast<const InstancedMeshRenderer*>(sceneNode.renderer);
        Mesh* const mesh = renderer.GetMesh();
        const int32_t batch = renderer.GetBatchIndex();
        const BatchVisibilityRecord* visibility =
            culling && batch >= 0 && batch < culling->batchCount ? &culling->batchVisibility[batch] : nullptr;
        // A count the culling never wrote (-1) draws nothing either.
        if (sceneNode.IsRemovalPending() || !mesh || !visibility || visibility->visibleCount <= 0)
        {
            ++block.position;
            continue;
        }
        if (onWorkerThread && (MeshNeedsUpload(*mesh) || !renderer.AreMaterialsReady()))
        {
            block.DeferCurrent();
            continue;
        }
        if (!onWorkerThread && MeshNeedsUpload(*mesh))
            mesh->CreateGpuBuffers();

        RenderNode& node = block.OutputNode();
        BaseRenderer::FillRenderNodeCommon(renderer, ComputeRenderNodeLODFade(sceneNode, context.lodData), node);
        SharedMeshData* const payload = mesh->GetSharedMeshData();
        RenderNode::SetSharedMeshData(&payload, 1, block.allocator, node);
        node.lodMask = 0;
        node.instanceID = 0;
        const uint32_t probeUsage = renderer.GetRendererData().flags & kRendererLightProbeUsageMask;
        if (withLighting && probeUsage != 0)
        {
            node.rendererData.flags = (node.rendererData.flags & ~kRendererLightProbeUsageMask) | probeUsage;
            FillRenderNodeLightingDataForBatch(nullptr, 0, renderer.GetProxyVolumeID(), probes, node);
        }
        else
            ResetRenderNodeLighting(node);
        if (onWorkerThread)
            BaseRenderer::FillRenderNodeMaterialsThreaded(renderer, block.allocator, node);
        else
            BaseRenderer::FillRenderNodeMaterials(renderer, block.allocator, node);

        node.meshValue = mesh->GetMeshID();
        void* memory = block.allocator.Allocate(sizeof(InstancedDrawData));
        InstancedDrawData* data = memory ? new (memory) InstancedDrawData() : nullptr;
        if (data)
        {
            FillMeshRenderNodeData(data->mesh, *mesh, nullptr);
            data->instanceData = renderer.GetInstanceProperties();
            if (data->instanceData)
                data->instanceData->AddRef();
            data->visibleIndices = culling->visibleIndices + visibility->offset;
            data->visibleCount = visibility->visibleCount;
            data->groupIndex = groupIndex;
            data->batchIndex = batch;
            data->subMesh = renderer.GetSubMesh();
            data->negativeScale = (renderer.GetTransformInfo().transformType & kTransformOddNegativeScale) != 0;
        }
        node.customData = data;
        node.nodeFlags = kBatchRendererGroupNodeFlags;
        node.nodeValue = 0;
        node.drawCallback = &DrawBatchInstances;
        node.extraCallback = nullptr;
        node.batchDrawCallback = &DrawBatchesInstanced;
        node.cleanupCallback = &ReleaseInstancedDrawData;
        ++block.outputIndex;
        ++block.position;
    }
}

void AddBatchNodesMainThread(PrepareBlock& block)
{
    AddBatchNodes(block, false);
}

void AddBatchNodesThreaded(PrepareBlock& block)
{
    AddBatchNodes(block, true);
}

// The queue keeps the pass's culling output alive for its nodes; the
// preparation waits for the groups' culling jobs.
void* PrepareBatchNodes(RenderNodeQueuePrepareContext& context)
{
    BatchRendererGroupCullingOutput* output = context.batchRendererGroupOutput;
    if (!output)
        return nullptr;
    output->refCount.fetch_add(1, std::memory_order_relaxed);
    if (!SetRenderNodeQueueCleanup(kRendererBatchRendererGroup, *context.queue, output))
        return nullptr;
    for (const BatchRendererGroupCullingData& group : output->groups)
        if (group.cullingFence.NamesGroup())
            context.dependencies.push_back(group.cullingFence);
    return output;
}

void ReleaseBatchNodesOutput(void* output)
{
    ReleaseBatchRendererGroupOutput(static_cast<BatchRendererGroupCullingOutput*>(output));
}

void InitializeBatchRendererGroupNodes(void*)
{
    gObjectToWorldArrayName.Init("quarn_ObjectToWorldArray");
    gPreviousMatrixArrayName.Init("quarn_PreviousMatrixArray");
    RegisterRenderNodePrepareCallbacks(kRendererBatchRendererGroup, &AddBatchNodesMainThread, &AddBatchNodesThreaded, &PrepareBatchNodes, nullptr,
                                       &ReleaseBatchNodesOutput);
}

void CleanupBatchRendererGroupNodes(void*)
{
    RegisterRenderNodePrepareCallbacks(kRendererBatchRendererGroup, nullptr, nullptr, nullptr, nullptr, nullptr);
}
} // namespace

static StaticInitCleanupEntry gBatchRendererGroupNodesStaticInit(&InitializeBatchRendererGroupNodes, &CleanupBatchRendererGroupNodes, 0);
