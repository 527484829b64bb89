// The per-caster tests of shadow caster culling and the shadow-range test.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"

namespace
{
// A renderer whose lightmapIndex differs from this value counts as lightmapped in IsShadowCaster.
constexpr uint16_t kCasterWithoutLightmap = 0xffff;

// True only when the whole box lies on the negative side. The reach is the box's half size along
// the normal: normal (0.6, 0.8, 0) and extent (1, 2, 1) give 2.2, so a centre at signed distance
// -2 is kept and one at -3 is behind. A box that just touches the plane is kept.
bool CasterBoxBehindPlane(const Vector3f& center, const Vector3f& extent, const Plane& plane)
{
    const Vector3f& n = plane.m_Normal;
    const float reach = std::fabs(n.x) * extent.x + std::fabs(n.y) * extent.y + std::fabs(n.z) * extent.z;
    return Dot(n, center) + plane.m_Distance < -reach;
}

// The renderer's own bounds placed by its matrix: centre moved, reach summed over the three axes.
bool OrientedCasterBoxBehindPlane(const AABB& local, const Matrix4x4f& matrix, const Plane& plane)
{
    const Vector3f center = matrix.MultiplyPoint3(local.m_Center);
    const Vector3f& n = plane.m_Normal;
    // The absolute value is taken per axis, so axes pointing opposite ways along the normal add up
    // instead of cancelling.
    const float reach = std::fabs(Dot(n, matrix.GetAxisX() * local.m_Extent.x)) + std::fabs(Dot(n, matrix.GetAxisY() * local.m_Extent.y)) +
                        std::fabs(Dot(n, matrix.GetAxisZ() * local.m_Extent.z));
    return Dot(n, center) + plane.m_Distance < -reach;
}

// Compacts the list in place and keeps its order. The write position never passes the read
// position, so no unread index is overwritten: {4, 7, 9} with 7 rejected becomes {4, 9} with size
// 2.
template <class Pass>
void KeepPassingCasters(IndexList& list, Pass pass)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (pass(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}
} // namespace

bool IsShadowCaster(const ShadowCasterTestParameters& parameters, const SceneNode& node, const AABB& box)
{
    if (node.GetShadowCastingMode() == 0)
        return false;
    // A node without a renderer has no lightmap index to read and passes this test.
    if (parameters.excludeLightmapped && node.renderer && node.renderer->GetRendererData().lightmapIndex != kCasterWithoutLightmap)
        return false;
    // The mask keeps the layer below kLayerCount, which makes it usable both as a bit position and
    // as an index into layerDistances.
    const uint32_t layer = static_cast<uint32_t>(node.layer) & (kLayerCount - 1);
    if (((parameters.casterMask >> layer) & 1u) == 0)
        return false;
    // Zero means no distance limit, as does a null table.
    const float distance = parameters.layerDistances ? parameters.layerDistances[layer] : 0.0f;
    if (distance == 0.0f)
        return true;
    const ShadowCullData& camera = *parameters.camera;
    // The spherical limit looks at the box centre alone: with a limit of 50, a caster centred 60
    // away is dropped even if its box reaches inside.
    if (camera.layerCullSpherical)
        return SqrMagnitude(box.m_Center - camera.position) <= distance * distance;
    // Without spherical limits the layer gets a plane parallel to the far plane, and a box partly
    // in front of it still counts.
    const Plane layerPlane(camera.cullingPlanes[kShadowPlaneFar].m_Normal, distance + camera.farPlaneOffset);
    return !CasterBoxBehindPlane(box.m_Center, box.m_Extent, layerPlane);
}

void FilterShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters)
{
    KeepPassingCasters(list, [&](int32_t index) { return IsShadowCaster(parameters, nodes[index], bounds[index]); });
}

void FilterShadowCastersBySphere(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters)
{
    const Vector3f center = parameters.lightSphere.GetXYZ();
    const float radius = parameters.lightSphere.w;
    KeepPassingCasters(list,
                [&](int32_t index)
                {
                    if (!IsShadowCaster(parameters, nodes[index], bounds[index]))
                        return false;
                    // The distance is to the nearest point of the box, so a large caster around
                    // the light passes. The comparison is strict: with radius 10, a box exactly 10
                    // away is dropped.
                    return SquaredDistancePointAABB(center, bounds[index]) < radius * radius;
                });
}

void FilterShadowCastersByFrustum(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters)
{
    KeepPassingCasters(list,
                [&](int32_t index)
                {
                    if (!IsShadowCaster(parameters, nodes[index], bounds[index]))
                        return false;
                    const AABB& box = bounds[index];
                    for (const Plane& plane : parameters.lightPlanes)
                        if (CasterBoxBehindPlane(box.m_Center, box.m_Extent, plane))
                            return false;
                    const BaseRenderer* renderer = nodes[index].renderer;
                    if (!renderer)
                        return true;
                    // The world box of a rotated renderer can be much larger than the renderer's
                    // own box, so casters that survive the cheaper world test are tested again
                    // with their oriented box. Nodes without a renderer keep the first result.
                    const RendererTransformInfo& transform = renderer->GetTransformInfo();
                    for (const Plane& plane : parameters.lightPlanes)
                        if (OrientedCasterBoxBehindPlane(transform.localAABB, transform.worldMatrix, plane))
                            return false;
                    return true;
                });
}

bool ShouldExcludeLightmappedCasters(const SharedLightData& light, bool sceneDefault)
{
    // A light that is not purely realtime excludes lightmapped casters whatever its caster mode
    // says; the mode matters only for a realtime light with an occlusion mask channel.
    if (GetLightBakeCategory(light) != kLightBakeRealtime)
        return true;
    if (light.bakingOutput.occlusionMaskChannel == -1)
        return false;
    switch (light.lightShadowCasterMode)
    {
    case 0: return sceneDefault;
    case 1: return true;
    default: return false;
    }
}

// Zero stands for no limit on input and output. It is swapped for FLT_MAX so that the minimum does
// not pick it: 0 and 30 give 30, 50 and 30 give 30, 0 and 0 give 0.
void CombineLayerShadowDistances(const float* camera, const float* light, float out[kLayerCount])
{
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
    {
        const float a = camera[layer] == 0.0f ? FLT_MAX : camera[layer];
        const float b = light[layer] == 0.0f ? FLT_MAX : light[layer];
        const float nearest = std::min(a, b);
        out[layer] = nearest == FLT_MAX ? 0.0f : nearest;
    }
}

MinMaxAABB CalculateListBounds(const AABB* bounds, const IndexList& list)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Inverted infinite bounds are the neutral start for growing. An empty list returns them
    // unchanged, and merging them into another box leaves that box as it was.
    MinMaxAABB result(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    for (uint32_t i = 0; i < list.size; ++i)
    {
        const AABB& box = bounds[list.indices[i]];
        result.m_Min = Min(result.m_Min, box.GetMin());
        result.m_Max = Max(result.m_Max, box.GetMax());
    }
    return result;
}

// Grows the destination rather than replacing it, so it must already hold valid or inverted empty
// bounds. A null destination makes the call do nothing.
void MergeMinMaxAABBs(const MinMaxAABB* boxes, int32_t count, MinMaxAABB* destination)
{
    if (!destination)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        destination->m_Min = Min(destination->m_Min, boxes[i].m_Min);
        destination->m_Max = Max(destination->m_Max, boxes[i].m_Max);
    }
}

bool IsInShadowRange(const ShadowCullData& camera, const AABB& box)
{
    if (!camera.useSphereCulling)
        return !CasterBoxBehindPlane(box.m_Center, box.m_Extent, camera.cullingPlanes[kShadowPlaneFar]);
    // A cheap accept: the box's nearest point is no farther than its centre. A centre outside the
    // sphere proves nothing, so the exact box distance decides then.
    if (SqrMagnitude(box.m_Center - camera.shadowCullCenter) < camera.shadowCullSquareRadius)
        return true;
    return SquaredDistancePointAABB(camera.shadowCullCenter, box) < camera.shadowCullSquareRadius;
}
