// The deferred shading path's two jobs before the G-buffer: the sort of the
// objects, then the split into what the G-buffer draws and what goes
// forward, with the shadow receivers' bounds and the layers that get stencil
// bits.
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"

namespace
{
constexpr uint16_t kDeferredNoLightmap = 0xFFFF;

// Lighting the G-buffer cannot hold: baked shadows of a subtractive main
// light, or a shadow mask without its own target.
bool NeedsForwardLighting(const DeferredRenderLoopScratch& prepare, const RenderNode& node, int32_t probeMode)
{
    const uint16_t lightmap = node.rendererData.lightmapIndex;
    if (prepare.subtractiveMainLight && (lightmap < kDeferredFirstNoLightmap || probeMode >= kDeferredFirstProbeLitMode))
        return true;
    return lightmap != kDeferredNoLightmap && prepare.shadowMaskMode == kDeferredShadowMaskForward;
}
} // namespace

void SortDeferredLoopObjects(void* userData)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(userData);
    SortDeferredObjects(loop.objects.data(), loop.objects.size(), loop.sortSettings);
}

void PrepareDeferredObjects(void* userData)
{
    const DeferredRenderLoopScratch& prepare = *static_cast<const DeferredRenderLoopScratch*>(userData);
    DeferredRenderLoop& loop = *prepare.loop;
    const RenderLoopContext& context = *loop.context;
    const RenderNode* nodes = context.nodes->GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(context.nodes->GetNodeCount());
    const bool realtimeGI = context.scene->realtimeGIEnabled;
    const Matrix4x4f& worldToCamera = context.shadowCullingData.worldToCamera;
    const float shadowDistance = context.shadowCullingData.shadowDistance;
    dynamic_array<RenderObjectData>& forward = *loop.forwardList;
    const uint32_t count = static_cast<uint32_t>(loop.indices.size());

    // The main thread reserved room for every object: appending never reallocates here.
    loop.hasForwardShadowReceivers = 0;
    loop.marks.resize_zeroed(count, 0);
    uint32_t layers = 0;
    for (uint32_t i = prepare.first; i < prepare.end && i < count; ++i)
    {
        const uint32_t index = loop.indices[i];
        RenderObjectData& object = loop.objects[index];
        if (object.nodeIndex >= nodeCount)
        {
            loop.marks[index] = 1;
            continue;
        }
        const RenderNode& node = nodes[object.nodeIndex];
        const bool receiver = IsDeferredShadowReceiverInRange(object, node, worldToCamera, shadowDistance);
        if (receiver)
            GrowShadowReceiverBounds(loop.receiverBounds, node.worldAABB);
        const int32_t subShader = DeferredObjectSubShader(object, kDeferredShadingPassGroup);
        // The driver's forward loop chooses its own sub-shader: the entry goes as it came.
        const bool forwardLit = subShader == -1 || NeedsForwardLighting(prepare, node, GetRenderNodeProbeMode(node, loop.lighting, realtimeGI));
        if (forwardLit)
        {
            forward.push_back(object);
            loop.marks[index] = 1;
            loop.hasForwardShadowReceivers |= receiver ? 1 : 0;
            continue;
        }
        object.subShaderIndex = static_cast<int16_t>(subShader);
        layers |= 1u << (node.layer & 31);
    }
    loop.layerStencilBits = MakeLayerStencilBits(layers & loop.lightExcludedLayers);
}
