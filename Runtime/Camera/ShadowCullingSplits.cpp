// A light's casters over its shadow splits: which cascades of a directional
// light and which cube faces of a point light each caster can shadow, the
// per-split caster lists, and the renderer-type callbacks of a shadow view.
#include <algorithm>
#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kShadowSplitsFile[] = "Runtime/Camera/ShadowCullingSplits";
// Bounds the record array in CalculateCascadeCasterMasks; a larger cascade count is clamped to it.
constexpr int32_t kMaxCascades = 4;
constexpr int32_t kMaxCascadePlanes = 12;
constexpr int32_t kCubeFaceCount = 6;
// Planes almost parallel to the light are skipped, which keeps the division by the slope away from
// zero.
constexpr float kRayParallelEpsilon = 1e-6f;
constexpr float kExtrusionEpsilon = 0.0001f;

ProfilerMarker gCullCascadesMarker(0, "Shadows.CullDirectionalCascades", 8);

// One enabled cascade as the mask test reads it.
struct CascadeRecord
{
    uint8_t mask;
    Vector3f center;
    float radius;
    // The sphere centre along the light's right, up and forward axes.
    Vector3f lightCenter;
    // Zero when there is a single cascade, since the plane test then has nothing to tell apart.
    int32_t planeCount;
    Plane planes[kMaxCascadePlanes];
};

struct LightAxes
{
    Vector3f right, up, forward;
};

bool SplitBoxBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.m_Normal;
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return Dot(n, box.m_Center) + plane.m_Distance < -reach;
}

// How far a caster's shadow reaches along the light before it leaves the
// camera frustum, widened by the caster's radius.
float CalculateShadowCasterExtrusion(const Vector3f& direction, const AABB& box, const Plane* planes, float radius)
{
    float nearest = -1.0f;
    float centerDistance = 0.0f;
    for (int32_t i = 0; i < kShadowFrustumPlaneCount; ++i)
    {
        const float along = Dot(direction, planes[i].m_Normal);
        // With inward normals, a negative slope means the light direction leaves the frustum
        // through this plane. Other planes cannot end the shadow.
        if (!(along < 0.0f) || !(std::fabs(along) > kRayParallelEpsilon))
            continue;
        const float signedDistance = planes[i].GetDistanceToPoint(box.m_Center);
        const float t = signedDistance / -along;
        // A plane the centre is already behind gives a negative t and is ignored; the nearest exit
        // among the rest wins.
        if (t > 0.0f && (nearest < 0.0f || t < nearest))
        {
            nearest = t;
            centerDistance = signedDistance;
        }
    }
    // No exit was found ahead of the centre, so the caster is not extended at all.
    if (nearest < 0.0f)
        return 0.0f;
    // This recovers the cosine between the light and the exit plane's normal, because distance
    // divided by path length is the slope. The radius is then scaled by the tangent of that angle:
    // at 45 degrees, a centre 5 from the plane travels about 7.07, and a radius of 1 adds about 1
    // more. A light hitting the plane head-on adds almost nothing.
    const float c = std::fabs(centerDistance) / (nearest + kExtrusionEpsilon);
    const float sine = std::sqrt(std::max(1.0f - c * c, 0.0f));
    return nearest + radius / (c / sine + kExtrusionEpsilon);
}

// A directional light starts with no cascades and gains those whose sphere the shadow can reach;
// other lights start with the full mask. Both then lose the cascades whose planes reject the box.
uint8_t CalculateCascadeMask(uint8_t all, const AABB& box, const CascadeRecord* records, int32_t recordCount, const LightAxes& axes,
                             const Plane* cameraPlanes, bool directional)
{
    uint8_t mask = all;
    if (directional)
    {
        mask = 0;
        const float r = Magnitude(box.m_Extent);
        const float extrusion = CalculateShadowCasterExtrusion(axes.forward, box, cameraPlanes, r);
        // The caster's centre moved to where its shadow leaves the frustum. Together with the box
        // centre it gives the two ends of the swept volume checked below.
        const Vector3f capsuleEnd = box.m_Center + axes.forward * extrusion;
        const Vector3f light(Dot(box.m_Center, axes.right), Dot(box.m_Center, axes.up), Dot(box.m_Center, axes.forward));
        for (int32_t i = 0; i < recordCount; ++i)
        {
            const CascadeRecord& record = records[i];
            // A cascade without a sphere (close fit) is told apart by its planes alone.
            if (record.radius < 0.0f)
            {
                mask |= record.mask;
                continue;
            }
            const float dx = light.x - record.lightCenter.x, dy = light.y - record.lightCenter.y;
            const float reach = (r + record.radius) * (r + record.radius);
            const float sideways = dx * dx + dy * dy;
            // Seen along the light, the caster must overlap the sphere sideways and must not lie
            // wholly past it. With r 1 and a cascade radius of 4 the reach is 25; a sideways
            // square of 9 leaves 4, so a caster more than 4 beyond the sphere's centre is dropped.
            // Casters any distance before the sphere stay, since their shadows travel towards it.
            if (sideways > reach || light.z > record.lightCenter.z + std::sqrt(reach - sideways))
                continue;
            mask |= record.mask;
            // When both ends of the swept caster are well inside this sphere, later cascades are
            // not needed and the loop stops, so the order of the records matters. A caster with a
            // larger radius than the sphere makes this negative and never stops the loop.
            const float inner = record.radius * record.radius - r * r;
            if (inner > SqrMagnitude(box.m_Center - record.center) && inner > SqrMagnitude(capsuleEnd - record.center))
                break;
        }
    }
    // With fewer than two enabled cascades the planes are not tested and the mask stands as it is.
    if (recordCount >= 2)
    {
        for (int32_t i = 0; i < recordCount; ++i)
        {
            const CascadeRecord& record = records[i];
            if ((mask & record.mask) == 0)
                continue;
            for (int32_t p = 0; p < record.planeCount; ++p)
                if (SplitBoxBehindPlane(box, record.planes[p]))
                {
                    mask = static_cast<uint8_t>(mask & ~record.mask);
                    break;
                }
        }
    }
    return mask;
}

// The planes bounding the casters of one cascade: the camera frustum cut to
// the cascade's distances, its side planes left out.
int32_t CalculateCascadePlanes(const ShadowCascadeInfo& cascade, int32_t index, int32_t count, const Vector3f& lightForward,
                               const ShadowCullData& camera, Plane* out)
{
    ShadowCasterPlaneInput input;
    std::copy(std::begin(camera.cullingPlanes), std::end(camera.cullingPlanes), input.frustum);
    // Inward normals: the near plane moves out along the view, the far plane in.
    input.frustum[kShadowPlaneNear].m_Distance -= cascade.nearDistance - camera.nearPlaneDistance;
    // With a shadow distance of 100 and a cascade ending at 30, the plane's distance drops by 70.
    input.frustum[kShadowPlaneFar].m_Distance += cascade.farDistance - camera.shadowDistance;
    input.skip[kShadowPlaneLeft] = input.skip[kShadowPlaneRight] = input.skip[kShadowPlaneBottom] = input.skip[kShadowPlaneTop] = true;
    // The first cascade's near plane and the last cascade's far plane are skipped, leaving the
    // plane tests to separate neighbouring cascades.
    input.skip[kShadowPlaneNear] = index == 0;
    input.skip[kShadowPlaneFar] = index == count - 1;
    input.clipToWorld = camera.shadowClipToWorld;
    input.orthographic = camera.isOrthographic;
    input.cameraPosition = camera.position;
    input.directional = true;
    input.light = lightForward;
    // Cascade distances as multiples of the camera's near and far distances; 1 stands in when the
    // divisor is zero.
    input.nearFraction = camera.nearClip != 0.0f ? cascade.nearDistance / camera.nearClip : 1.0f;
    input.farFraction = camera.shadowFarDistance != 0.0f ? cascade.farDistance / camera.shadowFarDistance : 1.0f;
    Plane planes[kMaxShadowCasterPlanes];
    // The record holds kMaxCascadePlanes planes, so extra ones are dropped. Fewer planes can only
    // keep more casters, not lose any.
    const int32_t planeCount = std::min(CalculateShadowCasterCullingPlanes(input, planes), kMaxCascadePlanes);
    std::copy(planes, planes + planeCount, out);
    return planeCount;
}
} // namespace

void CalculateCascadeCasterMasks(uint8_t* masks, const AABB* casters, int32_t casterCount, const ShadowCascadeInfo* cascades,
                                 int32_t cascadeCount, const Matrix4x4f& lightToWorld, const ShadowCullData& camera, int32_t lightType)
{
    const bool directional = lightType == kLightDirectional;
    // The masks are left untouched here, so the caller must not rely on this function to fill them
    // for a light that is not directional and has one cascade.
    if (cascadeCount == 1 && !directional)
        return;
    ProfilerAutoSample sample(gCullCascadesMarker);
    const int32_t count = std::clamp(cascadeCount, 0, kMaxCascades);
    const LightAxes axes{lightToWorld.GetAxisX(), lightToWorld.GetAxisY(), lightToWorld.GetAxisZ()};
    CascadeRecord records[kMaxCascades];
    int32_t recordCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const ShadowCascadeInfo& cascade = cascades[i];
        if (!cascade.enabled)
            continue;
        CascadeRecord& record = records[recordCount++];
        // The bit follows the cascade's own index, not its place among the enabled records: with
        // cascades 0 and 2 enabled, the masks are 1 and 4.
        record.mask = static_cast<uint8_t>(1u << i);
        record.center = cascade.sphereCenter;
        record.radius = cascade.sphereRadius;
        record.lightCenter = Vector3f(Dot(record.center, axes.right), Dot(record.center, axes.up), Dot(record.center, axes.forward));
        record.planeCount = count == 1 ? 0 : CalculateCascadePlanes(cascade, i, count, axes.forward, camera, record.planes);
    }
    // One bit per cascade: a count of 4 gives 15, a count of 0 gives 0.
    const uint8_t all = static_cast<uint8_t>((1u << count) - 1u);
    for (int32_t c = 0; c < casterCount; ++c)
        masks[c] = CalculateCascadeMask(all, casters[c], records, recordCount, axes, camera.cullingPlanes, directional);
}

void CalculateCubeFaceCasterMasks(uint8_t* masks, const AABB* casters, int32_t casterCount, const Matrix4x4f views[6],
                                  const Matrix4x4f projections[6])
{
    // The planes of the six faces are extracted once up front, then shared by all casters.
    Plane faces[kCubeFaceCount][kFrustumPlaneCount];
    for (int32_t f = 0; f < kCubeFaceCount; ++f)
    {
        Matrix4x4f viewProjection = projections[f];
        MultiplyMatrices4x4(viewProjection, views[f]);
        ExtractProjectionPlanes(viewProjection, faces[f]);
    }
    for (int32_t c = 0; c < casterCount; ++c)
    {
        uint8_t mask = 0;
        for (int32_t f = 0; f < kCubeFaceCount; ++f)
        {
            bool inside = true;
            // The range runs from the left to the top plane, and the first plane that rejects the
            // box ends it. A box across the edge between two faces gets both bits, and one that no
            // face accepts gets mask 0.
            for (int32_t p = kFrustumPlaneLeft; p <= kFrustumPlaneTop && inside; ++p)
                inside = !SplitBoxBehindPlane(casters[c], faces[f][p]);
            mask |= inside ? static_cast<uint8_t>(1u << f) : 0;
        }
        masks[c] = mask;
    }
}

void FreeShadowCasterSplits(dynamic_array<ShadowCasterSplit>& splits)
{
    for (ShadowCasterSplit& split : splits)
    {
        if (split.indices)
            FreeMemory(split.indices, kMemTempJobAlloc);
        // Resetting the entry drops its pointer, so the freed memory cannot be reached through it
        // again.
        split = ShadowCasterSplit();
    }
    splits.clear();
}

// Whatever the output held is freed first, so its entries must be null or own memory from
// kMemTempJobAlloc. Masks {1, 3, 2} with indices {10, 11, 12} give split 0 {10, 11} and split 1
// {11, 12}. The masks and casterIndices run in parallel.
void SplitCastersByMask(dynamic_array<ShadowCasterSplit>& out, const uint8_t* masks, const int32_t* casterIndices, int32_t casterCount,
                        int32_t splitCount)
{
    FreeShadowCasterSplits(out);
    out.resize(static_cast<size_t>(std::max(splitCount, 0)));
    for (int32_t split = 0; split < splitCount; ++split)
    {
        // Masks have eight bits, so a split index of 8 or more would get a zero bit and an empty
        // list.
        const uint8_t bit = static_cast<uint8_t>(1u << split);
        uint32_t count = 0;
        for (int32_t c = 0; c < casterCount; ++c)
            count += (masks[c] & bit) != 0 ? 1u : 0u;
        ShadowCasterSplit& list = out[split];
        if (count == 0)
            continue;
        // The first pass counted the exact size and the second fills it, so both must use the same
        // bit test or the writes would overrun the allocation. The caller owns the memory until
        // FreeShadowCasterSplits.
        list.indices = static_cast<int32_t*>(
            AllocateMemory(sizeof(int32_t) * count, alignof(int32_t), kMemTempJobAlloc, 0, kShadowSplitsFile, __LINE__));
        for (int32_t c = 0; c < casterCount; ++c)
            if ((masks[c] & bit) != 0)
                list.indices[list.count++] = casterIndices[c];
    }
}

void InvokeShadowCasterTypeCallbacks(const CullingOutput& casters, const ShadowCullData& camera, const Matrix4x4f& viewMatrix)
{
    if (!camera.sceneParameters || !camera.sceneParameters->rendererLists)
        return;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    bool wanted[kVisibleRendererTypeCount];
    bool anyWanted = false;
    for (int32_t type = 0; type < kVisibleRendererTypeCount; ++type)
    {
        // Collecting casters costs a walk over every visible index, so it is done only if at least
        // one renderer type has a listener.
        wanted[type] = callbacks.prepareRenderNodes[type].GetCount() != 0;
        anyWanted |= wanted[type];
    }
    if (!anyWanted)
        return;
    VisibleRendererList lists[kVisibleRendererTypeCount];
    // The smaller count keeps the index valid for both the caster lists and the camera's renderer
    // lists.
    const int32_t listCount = std::min(casters.listCount, camera.sceneParameters->rendererListCount);
    for (int32_t list = 0; list < listCount; ++list)
    {
        if (list == kTerrainRendererList)
            continue;
        const SceneNode* nodes = camera.sceneParameters->rendererLists[list].nodes;
        const IndexList& visible = casters.visible[list];
        for (uint32_t i = 0; i < visible.size; ++i)
        {
            // Visible indices refer to the nodes of the same renderer list. Nodes without a
            // renderer, and renderers of a type nobody listens to, are left out.
            BaseRenderer* renderer = nodes[visible.indices[i]].renderer;
            const uint32_t type = renderer ? renderer->GetRendererData().GetKind() : 0;
            if (renderer && wanted[type])
                lists[type].renderers.push_back(renderer);
        }
    }
    // The camera info combines the shadow data with the given view matrix, so listeners are told
    // about the view passed in by the caller.
    CullingCameraInfo info;
    FillCullingCameraInfoFromShadowData(info, camera, viewMatrix);
    InvokeRendererTypeVisibleCallbacks(lists, info);
}
