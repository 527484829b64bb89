// The worker half of a light's shadow map: the light's values, the casters'
// draw items, the bounds the splits are fitted to, the splits, and which
// casters each split draws.
#include <algorithm>
#include <limits>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Camera/Shadows/ShadowMapSplits.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Modules/RenderingProfilerMarkers.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
ProfilerMarker gShadowSetupJobMarker(0, "Shadows.PrepareJob", 8);

// The box starts inside out, so the first box grown into it replaces both corners and no "has
// content" flag is needed.
MinMaxAABB EmptyShadowBounds()
{
    const float infinity = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
}

bool IsEmptyShadowBounds(const MinMaxAABB& bounds)
{
    // Written as negated comparisons so that a NaN corner also counts as empty. A flat box, with
    // minimum equal to maximum on an axis, is not empty.
    return !(bounds.m_Min.x <= bounds.m_Max.x) || !(bounds.m_Min.y <= bounds.m_Max.y) || !(bounds.m_Min.z <= bounds.m_Max.z);
}

void GrowShadowBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.m_Min = Min(bounds.m_Min, box.GetMin());
    bounds.m_Max = Max(bounds.m_Max, box.GetMax());
}

// False only when the box lies wholly behind one plane, so a box near a frustum corner can pass
// without truly touching the view. That errs towards keeping a caster.
bool IntersectsShadowFrustum(const AABB& box, const Plane* planes)
{
    for (int32_t i = 0; i < kShadowFrustumPlaneCount; ++i)
    {
        const Vector3f& n = planes[i].m_Normal;
        // The box's half-size measured along the plane normal. With normal (1, 0, 0), distance 0,
        // centre x -3 and extent 2, the test is -3 < -2 and the box is out; at centre x -2 it
        // still counts as touching.
        const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
        if (Dot(n, box.m_Center) + planes[i].m_Distance < -reach)
            return false;
    }
    return true;
}

// Runs before anything else in the job, because the caster loop and the split steps branch on
// header.lightType.
void CopyLightValues(ShadowMapJobHeader& header)
{
    const SharedLightData& light = *header.light;
    header.lightPosition = light.GetPosition();
    header.lightForward = light.localToWorld.GetAxisZ();
    header.range = light.GetEffectiveRange();
    header.shadowType = light.shadows.type;
    header.bias = light.shadows.bias;
    header.normalBias = light.shadows.normalBias;
    header.shadowNearPlane = light.shadows.nearPlane;
    header.lightType = light.type;
}

// Split masks of casters (one box each) over the header's splits.
void CalculateSplitMasks(ShadowMapJobHeader& header, const AABB* boxes, int32_t count, uint8_t* masks)
{
    // Reads the splits or cube matrices, so it must run after the light type's compute step. Other
    // light types write nothing here: the caller has to fill the masks with 1 beforehand, which
    // puts each caster in split 0.
    if (header.lightType == kLightDirectional)
    {
        ShadowCascadeInfo cascades[kShadowMapSplitCount];
        // Entries from splitsComputed on stay unset; the count passed along keeps them from being
        // used.
        for (int32_t i = 0; i < header.splitsComputed; ++i)
        {
            const ShadowMapSplit& split = header.splits[i];
            cascades[i] = {split.valid, split.sphereCenter, split.sphereRadius, split.nearDistance, split.farDistance};
        }
        CalculateCascadeCasterMasks(masks, boxes, count, cascades, header.splitsComputed, header.light->localToWorld, header.camera,
                                    header.lightType);
    }
    else if (header.lightType == kLightPoint)
        CalculateCubeFaceCasterMasks(masks, boxes, count, header.cubeViews, header.cubeProjections);
}
} // namespace

bool CollectShadowCasterItems(dynamic_array<ShadowCasterItem>& casters, dynamic_array<ShadowCasterDrawItem>& items, const RenderNode& node,
                              uint32_t nodeIndex, const ReplacementShaderContext& replacement)
{
    // Items are appended behind those of earlier nodes, and the caster records the range from
    // firstItem up to, not including, endItem. Indices stay right when the array reallocates,
    // where pointers would not.
    const uint32_t firstItem = static_cast<uint32_t>(items.size());
    const uint32_t staticCount = node.rendererData.staticBatchSubMeshCount;
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        const SharedMaterialData* material = node.materials ? node.materials[slot].data : nullptr;
        if (!material || !material->shader)
            continue;
        const int32_t subShader = SelectSubShaderForMaterial(material->shader, replacement, *material);
        if (subShader < 0)
            continue;
        // The sub-shader was chosen with the replacement in mind, so the pass has to be looked up
        // in that same shader.
        const Shader* shader = replacement.shader ? replacement.shader : material->shader;
        int32_t passIndex = -1;
        if (!shader->GetShadowCasterPassToUse(subShader, passIndex))
            continue;
        int32_t subMesh = slot;
        // A statically batched node draws a run of the batch's sub-meshes, and slots past the run
        // repeat its last one. With 2 sub-meshes starting at 5, slots 0, 1 and 2 draw 5, 6 and 6.
        if (staticCount != 0)
            subMesh = std::min(slot, static_cast<int32_t>(staticCount) - 1) + node.rendererData.staticBatchFirstSubMesh;
        items.push_back({subMesh, subShader, shader, material});
    }
    const uint32_t endItem = static_cast<uint32_t>(items.size());
    // No slot added an item, so both arrays are as they were before the call.
    if (endItem == firstItem)
        return false;
    casters.push_back({nodeIndex, firstItem, endItem});
    return true;
}

void ShadowMapSetupJob(void* userData)
{
    ProfilerAutoSample sample(gShadowSetupJobMarker);
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    CopyLightValues(header);

    // The casters, and the bounds the splits fit: those of casters that touch
    // the view (directional lights), else of all of them.
    MinMaxAABB focus = EmptyShadowBounds();
    // For a directional light, the casters that miss the view; for other types, every shared
    // caster.
    MinMaxAABB outside = EmptyShadowBounds();
    {
        ProfilerAutoSample extract(GetShadowProfilerMarker(kShadowMarkerExtractCasters));
        const ReplacementShaderContext replacement{header.camera.replacementShader, header.camera.replacementTag};
        const RenderNode* nodes = header.casterQueue.GetNodeData();
        const uint32_t nodeCount = static_cast<uint32_t>(header.casterQueue.GetNodeCount());
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            // A node that draws nothing into the map must not stretch the bounds either.
            if (!CollectShadowCasterItems(header.sharedCasters, header.drawItems, nodes[i], i, replacement))
                continue;
            const AABB& box = nodes[i].worldAABB;
            if (header.lightType == kLightDirectional && IntersectsShadowFrustum(box, header.camera.cullingPlanes))
                GrowShadowBounds(focus, box);
            else
                GrowShadowBounds(outside, box);
        }
    }
    // With no caster touching the view, the directional fit falls back to the casters outside it.
    // This has to come before the visible casters are added below: they would make focus non-empty
    // and the outside casters would be lost from the fit.
    if (IsEmptyShadowBounds(focus))
        focus = outside;
    dynamic_array<AABB> visibleBounds(kMemTempJobAlloc);
    for (uint32_t i = 0; i < header.visibleCasterCount; ++i)
    {
        const AABB& box = header.sceneNodes[header.visibleCasters[i].nodeIndex].worldAABB;
        GrowShadowBounds(focus, box);
        // Kept in the order of visibleCasters, so that mask i further down belongs to visible
        // caster i.
        visibleBounds.push_back(box);
    }

    // Done ahead of the early return, so the matrices are defined even for a light without
    // casters, and any matrix the split step does not write keeps these values.
    for (Matrix4x4f& matrix : header.worldToShadow)
    {
        matrix = Matrix4x4f();
        matrix.Get(3, 3) = 1.0f;
        if (header.usesReversedDepth)
            matrix.Get(2, 3) = 1.0f;
    }
    if (header.sharedCasters.empty() && header.visibleCasterCount == 0)
        return;
    // One mask per shared caster, in the same order. The 1 is the final value for a light with a
    // single split, as CalculateSplitMasks leaves it alone.
    header.sharedCasterSplitMasks.resize_filled(header.sharedCasters.size(), 1);

    // Needs the finished focus bounds, and has to precede the mask calculation, which reads its
    // results.
    switch (header.lightType)
    {
    case kLightDirectional: ComputeDirectionalCascades(header, focus); break;
    case kLightPoint: ComputePointLightFaces(header); break;
    default: ComputeSpotLightSplit(header); break;
    }
    if (header.lightType == kLightDirectional || header.lightType == kLightPoint)
    {
        dynamic_array<AABB> sharedBounds(kMemTempJobAlloc);
        sharedBounds.reserve(header.sharedCasters.size());
        // nodeIndex is a place in the caster queue, not in sceneNodes, which the visible casters
        // index.
        for (const ShadowCasterItem& caster : header.sharedCasters)
            sharedBounds.push_back(header.casterQueue.GetNodeData()[caster.nodeIndex].worldAABB);
        CalculateSplitMasks(header, sharedBounds.data(), static_cast<int32_t>(sharedBounds.size()), header.sharedCasterSplitMasks.data());
    }

    if (header.visibleCasterCount == 0)
        return;
    // Point lights use the fixed face count, directional lights the number of cascades really
    // computed, and the rest one.
    const int32_t splitCount = header.lightType == kLightPoint ? kShadowCubeFaceCount
                             : header.lightType == kLightDirectional ? header.splitsComputed
                                                                      : 1;
    dynamic_array<uint8_t> masks(kMemTempJobAlloc);
    masks.resize_filled(header.visibleCasterCount, 1);
    CalculateSplitMasks(header, visibleBounds.data(), static_cast<int32_t>(visibleBounds.size()), masks.data());
    dynamic_array<int32_t> indices(kMemTempJobAlloc);
    // Indices 0, 1, 2 and so on tie each mask to its place in visibleCasters.
    for (uint32_t i = 0; i < header.visibleCasterCount; ++i)
        indices.push_back(static_cast<int32_t>(i));
    SplitCastersByMask(header.visibleCasterSplits, masks.data(), indices.data(), static_cast<int32_t>(header.visibleCasterCount), splitCount);
}
