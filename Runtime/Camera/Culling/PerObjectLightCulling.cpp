/*
 * Builds, for the render nodes that need it, the list of lights reaching each node, highest sort
 * key first. StartPerObjectLightCulling marks the nodes, cuts them into blocks and schedules a job
 * per block. Each job fills a pair list of its own with offsets local to that list; the combine
 * step joins the lists in block order, shifts the offsets to match and frees the job data. Nodes,
 * lights and output are held by pointer, so they must stay alive and unmoved until the fence
 * completes.
 */
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
const char kPerObjectLightSource[] = "Runtime/Camera/Culling/PerObjectLightCulling";
constexpr uint64_t kObjectLightPairsPerBlock = 500;
constexpr uint32_t kReservedLightsPerNode = 5;
constexpr float kRenderModeBias[3] = {0.0f, 1000.0f, -1000.0f};
constexpr uint16_t kNoLightmap = 0xffff;
constexpr uint16_t kRealtimeOnlyLightmap = 0xfffe;
constexpr int32_t kLastOpaqueQueue = 2500;
constexpr float kShadowedDirectionalWeight = 16.0f;

struct ObjectLightBlockList
{
    dynamic_array<ObjectLight> pairs{kMemTempJobAlloc};
};

struct PerObjectLightJobData
{
    const RenderNode* nodes;
    const VisibleLights* lights;
    PerObjectLightLists* out;
    // One bit per node: node 37 is bit 5 of word 1.
    dynamic_array<uint32_t> marked{kMemTempJobAlloc};
    uint32_t* offsets;
    uint32_t nodeCount;
    BlockRange blocks[kMaxBlockRanges];
    ObjectLightBlockList blockLists[kMaxBlockRanges];
    int32_t blockCount;
};

// The pass group the deferred paths draw with: 3 deferred lighting, 4 deferred shading.
int32_t DeferredPassGroup(int32_t renderingPath)
{
    return renderingPath == 2 ? 3 : 4;
}

bool MaterialNeedsForwardLighting(const RenderNodeMaterial& material, int32_t renderingPath)
{
    const Shader* const shader = material.data ? material.data->shader : nullptr;
    const RuntimeShader* const form = shader ? shader->GetParsedForm() : nullptr;
    if (!form)
        return true;
    // A custom queue of 0 or more wins over the shader's. Above 2500 the answer is yes even when
    // the shader has a subshader for the deferred pass group.
    const int32_t queue = material.customRenderQueue >= 0 ? material.customRenderQueue : form->renderQueue;
    if (queue > kLastOpaqueQueue)
        return true;
    return form->firstSubShaderForGroup[DeferredPassGroup(renderingPath)] < 0;
}

bool IsNodeLightmapped(const RenderNode& node)
{
    return node.rendererData.lightmapIndex < kRealtimeOnlyLightmap;
}

bool CanLight(const VisibleLight& light, uint32_t layerBit, bool notLightmapped)
{
    // A lightmapped node takes realtime lights only, any other node takes every bake category. The
    // culling mask must hold the node's layer either way.
    return (notLightmapped || light.bakeCategory == kLightBakeRealtime) && (light.cullingMask & layerBit) != 0;
}

bool SphereReachesNode(const VisibleLight& light, const RenderNode& node)
{
    const Sphere sphere(light.position, light.range);
    // The cheap world box test comes first; the second uses the local box under the node's matrix,
    // which fits a rotated node more tightly.
    return SphereOverlapsAABB(sphere, node.worldAABB) && SphereOverlapsTransformedAABB(node.localAABB, node.worldMatrix, 2, sphere);
}

// Spot lights, then point lights, then area lights of [first, first + counts).
void AddLocalLights(const VisibleLights& lights, const RenderNode& node, uint32_t layerBit, bool notLightmapped, const Vector3f& center,
                    size_t first, const uint64_t counts[kVisibleLightGroupCount], dynamic_array<ObjectLight>& list)
{
    // The index runs on across the groups because their lights lie one after another in the array.
    // The spot test does its own layer and bake checks, so that branch needs no CanLight.
    size_t index = first;
    for (int32_t group = 0; group < kVisibleLightGroupCount; ++group)
    {
        for (uint64_t k = 0; k < counts[group]; ++k, ++index)
        {
            const VisibleLight& light = lights.lights[index];
            const bool reaches = group == kVisibleSpotLights
                                     ? !IsLightOutsideSpotForObject(light, layerBit, !notLightmapped, node.worldAABB, node.localAABB, node.worldMatrix)
                                     : CanLight(light, layerBit, notLightmapped) && SphereReachesNode(light, node);
            if (reaches)
                AddLightToObject(lights, center, static_cast<int32_t>(index), list);
        }
    }
}

void CullObjectLightBlock(void* userData, uint32_t block)
{
    PerObjectLightJobData& data = *static_cast<PerObjectLightJobData*>(userData);
    const VisibleLights& lights = *data.lights;
    dynamic_array<ObjectLight>& list = data.blockLists[block].pairs;
    const size_t firstOnscreen = lights.directionalCount;
    // Lights lie in the order directional, on-screen, off-screen: with 2 directional and 3, 4 and
    // 1 on-screen, the off-screen ones start at 10.
    const size_t firstFading = firstOnscreen + lights.onscreenCount[0] + lights.onscreenCount[1] + lights.onscreenCount[2];
    const uint32_t begin = static_cast<uint32_t>(data.blocks[block].startIndex);
    const uint32_t end = begin + static_cast<uint32_t>(data.blocks[block].rangeSize);
    for (uint32_t i = begin; i < end; ++i)
    {
        const uint32_t start = static_cast<uint32_t>(list.size());
        if ((data.marked[i >> 5] & (1u << (i & 31))) == 0)
        {
            // An unmarked node still needs an offset: it ends the range of the node before it, and
            // its own range comes out empty.
            data.offsets[i] = start;
            continue;
        }
        const RenderNode& node = data.nodes[i];
        const uint32_t layerBit = 1u << (static_cast<uint32_t>(node.layer) & 31u);
        const bool notLightmapped = !IsNodeLightmapped(node);
        const Vector3f center = node.worldAABB.m_Center;
        for (size_t j = 0; j < lights.directionalCount; ++j)
            if (CanLight(lights.lights[j], layerBit, notLightmapped))
                AddLightToObject(lights, center, static_cast<int32_t>(j), list);
        AddLocalLights(lights, node, layerBit, notLightmapped, center, firstOnscreen, lights.onscreenCount, list);
        const size_t beforeFading = list.size();
        AddLocalLights(lights, node, layerBit, notLightmapped, center, firstFading, lights.offscreenCount, list);
        if (list.size() > start)
            std::sort(list.begin() + start, list.end(), [](const ObjectLight& a, const ObjectLight& b) { return a.sortKey > b.sortKey; });
        // The flag says that at least one off-screen light was added. Only sizes are compared, so
        // the sort above does not disturb it.
        data.offsets[i] = start | (list.size() != beforeFading ? kObjectLightFadingBit : 0u);
    }
}

void CombineObjectLightBlocks(void* userData)
{
    PerObjectLightJobData* const data = static_cast<PerObjectLightJobData*>(userData);
    PerObjectLightLists& out = *data->out;
    size_t total = 0;
    for (int32_t block = 0; block < data->blockCount; ++block)
        total += data->blockLists[block].pairs.size();
    out.objectLights.reserve(total);
    out.objectLightOffsets.resize_uninitialized(data->nodeCount + 1);
    for (int32_t block = 0; block < data->blockCount; ++block)
    {
        // Shifts block-local starts to the joined list: a node at 3 in the second block lands at
        // 10 when the first block holds 7 pairs. The flag is masked off for the sum and put back.
        const uint32_t base = static_cast<uint32_t>(out.objectLights.size());
        const uint32_t begin = static_cast<uint32_t>(data->blocks[block].startIndex);
        const uint32_t end = begin + static_cast<uint32_t>(data->blocks[block].rangeSize);
        for (uint32_t i = begin; i < end; ++i)
            out.objectLightOffsets[i] = ((data->offsets[i] & kObjectLightOffsetMask) + base) | (data->offsets[i] & kObjectLightFadingBit);
        for (const ObjectLight& pair : data->blockLists[block].pairs)
            out.objectLights.push_back(pair);
    }
    // The extra entry closes the last node's range, so node i spans entry i to entry i + 1 once
    // the flag is masked off.
    out.objectLightOffsets[data->nodeCount] = static_cast<uint32_t>(out.objectLights.size());
    FreeMemory(data->offsets, kMemTempJobAlloc);
    data->~PerObjectLightJobData();
    FreeMemory(data, kMemTempJobAlloc);
}
} // namespace

float ComputeObjectLightSortKey(const VisibleLight& light, const Vector3f& nodeCenter)
{
    float base = light.luminance;
    if (light.lightType == kLightDirectional)
    {
        if (light.light && light.light->shadows.type != 0)
            base *= kShadowedDirectionalWeight;
    }
    else
    {
        const float squaredDistance = SqrMagnitude(nodeCenter - light.position);
        const float squaredRange = light.range * light.range;
        base *= 1.0f / (1.0f + 25.0f * squaredDistance / squaredRange);
    }
    // Mode 1 adds 1000 and mode 2 takes 1000 away, which outweighs luminance differences below
    // that size; other modes change nothing.
    const float bias = light.renderMode >= 0 && light.renderMode < 3 ? kRenderModeBias[light.renderMode] : 0.0f;
    return base + bias;
}

void AddLightToObject(const VisibleLights& lights, const Vector3f& nodeCenter, int32_t lightIndex, dynamic_array<ObjectLight>& list)
{
    list.push_back(ObjectLight{lightIndex, ComputeObjectLightSortKey(lights.lights[lightIndex], nodeCenter)});
}

// True means the light does not reach the node, so AddLocalLights negates it. Cheap rejections
// come first, then the node's box is tested against a frustum around the spot cone.
bool IsLightOutsideSpotForObject(const VisibleLight& light, uint32_t layerBit, bool lightmapped, const AABB& worldBounds, const AABB& localBounds,
                                 const Matrix4x4f& worldMatrix)
{
    if ((lightmapped && light.bakeCategory != kLightBakeRealtime) || (light.cullingMask & layerBit) == 0 || !AABBOverlapStrict(worldBounds, light.bounds))
        return true;
    // Without a light object there is no angle or matrix to build the frustum from, so the bounds
    // overlap alone decides.
    if (!light.light)
        return false;
    // The far plane stays at least 0.0001 beyond the near one, so a range of 0 still leaves some
    // depth. The cone scale is the cotangent of half the angle: 90 degrees gives 1.
    const float nearPlane = std::max(light.range * 0.00001f, 0.0001f);
    const float farPlane = std::max(nearPlane + 0.0001f, light.range);
    const float coneScale = 1.0f / std::tan(light.light->spotAngle * 0.5f * (3.14159265358979f / 180.0f));
    Matrix4x4f toLocalClip;
    toLocalClip.SetPerspectiveCotan(coneScale, nearPlane, farPlane);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(toLocalClip, flip);
    MultiplyMatrices4x4(toLocalClip, light.light->worldToLocal);
    // With the node's matrix multiplied in last, the product leads from node space to the light's
    // clip space. The planes therefore come out in node space, and the local box is tested as it
    // is.
    MultiplyMatrices4x4(toLocalClip, worldMatrix);
    Plane planes[6];
    ExtractProjectionPlanes(toLocalClip, planes);
    return !AABBInsidePlanes(localBounds, planes, 6);
}

// Paths 0 and 1 take every node. On other paths the first condition that holds is enough, and the
// walk over the materials comes last.
bool NodeNeedsPerObjectLights(const RenderNode& node, int32_t renderingPath, const VisibleLights& lights)
{
    if (renderingPath == 0 || renderingPath == 1)
        return true;
    const uint16_t lightmap = node.rendererData.lightmapIndex;
    if (GetGraphicsCaps().maxMRTs <= 4 && lightmap != kNoLightmap)
        return true;
    if (lights.hasMainLight && !lights.lights.empty() && lights.lights[0].bakeCategory == kLightBakeMixedSubtractive &&
        lightmap < kRealtimeOnlyLightmap)
        return true;
    if (node.rendererData.GetLightProbeUsage() != 0)
        return true;
    for (int32_t m = 0; m < node.materialCount; ++m)
        if (node.materials && MaterialNeedsForwardLighting(node.materials[m], renderingPath))
            return true;
    return false;
}

void StartPerObjectLightCulling(int32_t renderingPath, const RenderNodeQueue& queue, const VisibleLights& lights, PerObjectLightLists& out,
                                JobFence& fence)
{
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    const uint64_t lightCount = lights.lights.size();
    if (nodeCount == 0 || lightCount == 0)
        return;
    void* const memory = AllocateMemory(sizeof(PerObjectLightJobData), alignof(PerObjectLightJobData), kMemTempJobAlloc, 0,
                                        kPerObjectLightSource, __LINE__);
    if (!memory)
        return;
    PerObjectLightJobData* const data = new (memory) PerObjectLightJobData();
    data->nodes = queue.GetNodeData();
    data->lights = &lights;
    data->out = &out;
    data->nodeCount = nodeCount;
    // 100 nodes and 20 lights make 2000 pairs, worth 4 blocks, so a block gets at least 25 nodes.
    // Fewer lights mean more nodes per block.
    const uint64_t blocksOfPairs = std::max<uint64_t>(1, (nodeCount * lightCount + kObjectLightPairsPerBlock - 1) / kObjectLightPairsPerBlock);
    const uint64_t minimumNodes = std::max<uint64_t>(1, nodeCount / blocksOfPairs);
    data->blockCount = SplitIntoBlockRangesForWorkers(data->blocks, nodeCount, minimumNodes);
    data->offsets = static_cast<uint32_t*>(AllocateMemory(sizeof(uint32_t) * nodeCount, 16, kMemTempJobAlloc, 0, kPerObjectLightSource, __LINE__));
    for (int32_t block = 0; block < data->blockCount; ++block)
        data->blockLists[block].pairs.reserve(data->blocks[block].rangeSize * kReservedLightsPerNode);
    data->marked.resize_zeroed((nodeCount + 31) / 32);
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (NodeNeedsPerObjectLights(data->nodes[i], renderingPath, lights))
            data->marked[i >> 5] |= 1u << (i & 31);
    // From here on the job data belongs to the jobs: the marks must be complete, and nothing here
    // may touch the data afterwards, as the combine step frees it.
    ScheduleJobForEach(fence, &CullObjectLightBlock, data, static_cast<uint32_t>(data->blockCount), &CombineObjectLightBlocks);
}
