/*
 * Decides which scene nodes a pass sees and writes their indices, in ascending order for a range
 * or in the existing order for a list. Range functions run one combined kernel, picked from a
 * table by plane groups, layer distance mode and whether shadows-only nodes are dropped. List
 * functions apply single tests in place, so callers can chain them around an occlusion query. Both
 * routes must give the same answer for the same test, so a change to a kernel's rule belongs in
 * its list counterpart too. Scene data is only read, and callers provide the index storage.
 */
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include <cmath>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
using math4::float4;

// Twelve planes at most. It also sizes the transpose buffer, so kMaxCullingPlanes rounded up to a
// multiple of four must not exceed 12.
constexpr int kMaxPlaneGroups = 3;
// The plane that ends the view in planar layer culling.
constexpr int kFarPlaneIndex = 5;

// Culling planes four at a time: normals, their absolute values and distances.
struct PlaneGroups
{
    // Lane i of group g belongs to plane g * 4 + i.
    float4 nx[kMaxPlaneGroups], ny[kMaxPlaneGroups], nz[kMaxPlaneGroups], d[kMaxPlaneGroups];
    float4 ax[kMaxPlaneGroups], ay[kMaxPlaneGroups], az[kMaxPlaneGroups];
    int count = 0;
};

PlaneGroups TransposeCullingPlanes(const SceneCullingParameters& parameters)
{
    const int planeCount = parameters.cullingPlaneCount < kMaxCullingPlanes ? parameters.cullingPlaneCount : kMaxCullingPlanes;
    Vector4f soa[kMaxPlaneGroups * 4];
    // The count comes back rounded up to whole groups: 6 planes give 8, which is 2 groups. Each
    // group takes four vectors: its four x components, then the y, the z and the distances.
    const int padded = PlanesToSoA(parameters.cullingPlanes, planeCount, soa);
    PlaneGroups groups;
    groups.count = padded / 4;
    for (int g = 0; g < groups.count; ++g)
    {
        groups.nx[g] = math4::Load(&soa[g * 4 + 0].x);
        groups.ny[g] = math4::Load(&soa[g * 4 + 1].x);
        groups.nz[g] = math4::Load(&soa[g * 4 + 2].x);
        groups.d[g] = math4::Load(&soa[g * 4 + 3].x);
        groups.ax[g] = math4::Abs(groups.nx[g]);
        groups.ay[g] = math4::Abs(groups.ny[g]);
        groups.az[g] = math4::Abs(groups.nz[g]);
    }
    return groups;
}

// True when the box (centre and extent splatted) is outside no plane of the first kGroups groups.
template <int kGroups>
inline bool BoxInsideGroups(const PlaneGroups& planes, const AABB& box)
{
    // Centre x, y, z, extent x from the front; extent x, y, z from offset 2 (stays within the box).
    const float4 front = math4::Load(&box.m_Center.x);
    const float4 back = math4::Load(&box.m_Center.z);
    const float4 cx = math4::SplatLane<0>(front), cy = math4::SplatLane<1>(front), cz = math4::SplatLane<2>(front);
    // Lanes 1 to 3, because the load began at the centre's z. A load starting at the extent would
    // read a float past the end of the box.
    const float4 ex = math4::SplatLane<1>(back), ey = math4::SplatLane<2>(back), ez = math4::SplatLane<3>(back);
    int outside = 0;
    for (int g = 0; g < kGroups; ++g)
    {
        // The signed distance of the box centre to four planes at once; reach is how far the box
        // extends along each normal.
        const float4 distance = planes.nx[g] * cx + planes.ny[g] * cy + planes.nz[g] * cz + planes.d[g];
        const float4 reach = planes.ax[g] * ex + planes.ay[g] * ey + planes.az[g] * ez;
        // Outside means that even the nearest corner lies behind the plane. For normal (1, 0, 0)
        // and distance 0, a centre at x = -3 with extent 2 gives -1 and is out; with extent 3 it
        // gives 0 and stays. A box that crosses no single plane completely is kept, even if it
        // misses the view near a corner.
        outside |= math4::LaneMask(math4::Less(distance + reach, math4::Zero()));
    }
    return outside == 0;
}

bool BoxInsideGroups(const PlaneGroups& planes, const AABB& box)
{
    // For callers that know the group count only at run time. Without planes every box passes.
    switch (planes.count)
    {
    case 0: return true;
    case 1: return BoxInsideGroups<1>(planes, box);
    case 2: return BoxInsideGroups<2>(planes, box);
    default: return BoxInsideGroups<3>(planes, box);
    }
}

// The same test against one plane, with the distance passed separately so that a layer's cull
// distance can replace the plane's own.
bool BoxOutsidePlane(const AABB& box, const Vector3f& normal, float distance)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float reach = std::fabs(normal.x) * e.x + std::fabs(normal.y) * e.y + std::fabs(normal.z) * e.z;
    return normal.x * c.x + normal.y * c.y + normal.z * c.z + distance < -reach;
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Keeps the entries that pass, in order.
template <class Pass>
void FilterList(IndexList& list, Pass pass)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        // Writes before testing, which is fine because kept never runs ahead of i. For {4, 7, 9}
        // with 7 failing, 7 is written to slot 1 and then replaced by 9, and the size becomes 2.
        list.indices[kept] = index;
        kept += pass(index) ? 1u : 0u;
    }
    list.size = kept;
}

bool LODGroupPasses(const SceneNode& node, const LODDataArray* lodData, uint32_t lodGroup)
{
    // A node of a LOD group is hidden when there is no LOD data or its group lies beyond the set.
    // The set index itself is not checked, so it must be valid for the array.
    if (!lodData)
        return false;
    const LODDataArray& set = lodData[node.lodDataIndex];
    // One shared bit is enough: a node mask of 3 passes while the group's active mask is 2.
    return lodGroup < set.count && (set.activeLODMask[lodGroup] & node.lodMask) != 0;
}

// IsNodeVisibleByLayerAndLOD with one branch, taken only by nodes of LOD groups.
inline bool NodePassesPrefilter(const SceneNode& node, uint32_t cullingMask, const LODDataArray* lodData)
{
    // The mask keeps the shift below 32, where it is defined.
    const bool layerVisible = (cullingMask >> (static_cast<uint32_t>(node.layer) & 31u)) & 1u;
    // The single & evaluates both sides without a branch. That works for a null renderer too, as
    // the second call is made on the node.
    const bool alive = (node.renderer != nullptr) & !node.IsRemovalPending();
    const uint32_t lodGroup = node.GetLODGroupIndex();
    const bool lodVisible = lodGroup == 0 || LODGroupPasses(node, lodData, lodGroup);
    return layerVisible & alive & lodVisible;
}

// Branch-free compaction: the index is always written, the count only grows for passing nodes.
// kVisibleOnly: a camera's pass, which also drops shadows-only nodes.
template <int kGroups, int kMode, bool kVisibleOnly>
void CullNodeRangeKernel(IndexList& out, const SceneCullingParameters& parameters, const LODDataArray* lodData, const SceneNode* nodes,
                         const AABB* boxes, uint32_t begin, uint32_t end)
{
    const PlaneGroups planes = TransposeCullingPlanes(parameters);
    // Used by planar mode only, which counts on the far plane being at index 5.
    const Vector3f farNormal = parameters.cullingPlanes[kFarPlaneIndex].m_Normal;
    const uint32_t cullingMask = parameters.cullingMask;
    int32_t* const indices = out.indices;
    uint32_t count = 0;
    for (uint32_t i = begin; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        const AABB& box = boxes[i];
        bool pass = NodePassesPrefilter(node, cullingMask, lodData);
        if constexpr (kVisibleOnly)
            pass &= node.GetShadowCastingMode() != kShadowCastingModeShadowsOnly;
        // The mask wraps the layer into the table, which requires kLayerCount to be a power of
        // two.
        const float layerDistance = parameters.layerCullDistances[node.layer & (kLayerCount - 1)];
        // The far plane's direction with the layer's own distance. For normal (0, 0, -1) and
        // distance 50, a box centred at z = 60 with extent 5 gives -10, below -5, and is dropped;
        // at z = 55 it just stays. A distance of 0 is not an exemption here.
        if constexpr (kMode == kLayerCullPlanar)
            pass &= !BoxOutsidePlane(box, farNormal, layerDistance);
        // Measured to the box centre, so the extent plays no part. A distance of 0 means the layer
        // has no limit.
        if constexpr (kMode == kLayerCullSpherical)
            pass &= (SquaredDistance(box.m_Center, parameters.position) <= layerDistance * layerDistance) | (layerDistance == 0.0f);
        pass &= BoxInsideGroups<kGroups>(planes, box);
        // Failing indices are written too, and the next node overwrites them. The storage needs
        // room for end - begin entries, and what lies past the final size is leftover.
        indices[count] = static_cast<int32_t>(i);
        count += pass ? 1u : 0u;
    }
    out.size = count;
}

using CullNodeRangeFunction = void (*)(IndexList&, const SceneCullingParameters&, const LODDataArray*, const SceneNode*, const AABB*, uint32_t,
                                       uint32_t);
// By visible-only, plane groups (1-3) and layer mode (0-2).
const CullNodeRangeFunction kCullNodeRangeKernels[2][kMaxPlaneGroups][3] = {
    {
        {&CullNodeRangeKernel<1, 0, false>, &CullNodeRangeKernel<1, 1, false>, &CullNodeRangeKernel<1, 2, false>},
        {&CullNodeRangeKernel<2, 0, false>, &CullNodeRangeKernel<2, 1, false>, &CullNodeRangeKernel<2, 2, false>},
        {&CullNodeRangeKernel<3, 0, false>, &CullNodeRangeKernel<3, 1, false>, &CullNodeRangeKernel<3, 2, false>},
    },
    {
        {&CullNodeRangeKernel<1, 0, true>, &CullNodeRangeKernel<1, 1, true>, &CullNodeRangeKernel<1, 2, true>},
        {&CullNodeRangeKernel<2, 0, true>, &CullNodeRangeKernel<2, 1, true>, &CullNodeRangeKernel<2, 2, true>},
        {&CullNodeRangeKernel<3, 0, true>, &CullNodeRangeKernel<3, 1, true>, &CullNodeRangeKernel<3, 2, true>},
    },
};

bool DispatchCullNodeRange(bool visibleOnly, IndexList& out, const SceneCullingParameters& parameters, const LODDataArray* lodData,
                           const SceneNode* nodes, const AABB* boxes, uint32_t begin, uint32_t end)
{
    const int planeCount = parameters.cullingPlaneCount;
    const int mode = parameters.layerCullMode;
    // Without planes or with an unknown mode no kernel fits, and out is left untouched, its size
    // included. The mode is used directly as a table index, so the layer mode constants have to
    // match the table's order.
    if (planeCount <= 0 || mode < kLayerCullNone || mode > kLayerCullSpherical)
        return false;
    // Must agree with the padded count of TransposeCullingPlanes, since the kernel reads exactly
    // this many groups: 4 planes use one group, 5 use two, and anything above 8 uses three.
    const int groups = planeCount <= 4 ? 1 : planeCount <= 8 ? 2 : 3;
    kCullNodeRangeKernels[visibleOnly ? 1 : 0][groups - 1][mode](out, parameters, lodData, nodes, boxes, begin, end);
    return true;
}
} // namespace

// The early-return form of NodePassesPrefilter; the two have to accept the same nodes.
bool IsNodeVisibleByLayerAndLOD(const SceneNode& node, const SceneCullingParameters& parameters, const LODDataArray* lodData)
{
    const bool layerVisible = (parameters.cullingMask >> (static_cast<uint32_t>(node.layer) & 31u)) & 1u;
    if (!layerVisible || !node.renderer || node.IsRemovalPending())
        return false;
    const uint32_t lodGroup = node.GetLODGroupIndex();
    return lodGroup == 0 || LODGroupPasses(node, lodData, lodGroup);
}

// Applies the spherical rule whatever the pass's layer mode is. With a distance of 10, a squared
// distance of 144 is beyond 100; exactly 100 is not.
bool IsBeyondSphericalLayerDistance(int32_t layer, const AABB& box, const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[layer & (kLayerCount - 1)];
    return distance != 0.0f && SquaredDistance(box.m_Center, parameters.position) > distance * distance;
}

bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& box, const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[node.layer & (kLayerCount - 1)];
    // Repeats the kernel's distance rules for single nodes. Other modes set no limit.
    switch (parameters.layerCullMode)
    {
    case kLayerCullSpherical: return distance == 0.0f || SquaredDistance(box.m_Center, parameters.position) <= distance * distance;
    case kLayerCullPlanar: return !BoxOutsidePlane(box, parameters.cullingPlanes[kFarPlaneIndex].m_Normal, distance);
    default: return true;
    }
}

void CullNodeRange(IndexList& out, const SceneCullingParameters& parameters, const LODDataArray* lodData, const SceneNode* nodes,
                   const AABB* boxes, uint32_t begin, uint32_t end)
{
    // Shadows-only nodes are kept here. When the dispatch declines, out keeps the size it came
    // with, so the caller should set that beforehand.
    DispatchCullNodeRange(false, out, parameters, lodData, nodes, boxes, begin, end);
}

void CullVisibleNodeRange(IndexList& out, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                          uint32_t begin, uint32_t end)
{
    // An unknown layer mode also ends up in the fallback below, where the distance test then lets
    // every node through.
    if (DispatchCullNodeRange(true, out, parameters, parameters.lodDataPointer, nodes, boxes, begin, end))
        return;
    // No planes: the layer, LOD and distance tests alone.
    PrefilterNodeRange(parameters, nodes, begin, end, out);
    CullListByLayerDistance(parameters, nodes, boxes, out);
}

void PrefilterNodeRange(const SceneCullingParameters& parameters, const SceneNode* nodes, uint32_t begin, uint32_t end, IndexList& out)
{
    uint32_t count = 0;
    for (uint32_t i = begin; i < end; ++i)
    {
        // Written before the test and overwritten if the node fails, so out needs room for the
        // whole range.
        out.indices[count] = static_cast<int32_t>(i);
        const SceneNode& node = nodes[i];
        count += node.GetShadowCastingMode() != kShadowCastingModeShadowsOnly &&
                 IsNodeVisibleByLayerAndLOD(node, parameters, parameters.lodDataPointer);
    }
    out.size = count;
}

void CullListWithPlanes(const SceneCullingParameters& parameters, const AABB* boxes, IndexList& list)
{
    // Transposed once for the whole list, not per box. With no planes the list stays as it is.
    const PlaneGroups planes = TransposeCullingPlanes(parameters);
    FilterList(list, [&](int32_t index) { return BoxInsideGroups(planes, boxes[index]); });
}

void CullListWithOcclusion(const AABB* boxes, void* occlusionVisibility, IndexList& list)
{
    // Without a provider nothing is removed, so the nodes count as visible.
    if (IOcclusionCulling* const occlusion = GetOcclusionCullingInterface())
        occlusion->CullIndexList(boxes, occlusionVisibility, list.indices, list.size);
}

void CullListByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes, IndexList& list)
{
    FilterList(list, [&](int32_t index) { return IsWithinLayerCullDistance(nodes[index], boxes[index], parameters); });
}

void FilterVisibleListByLayerLODAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes, IndexList& list)
{
    FilterList(list,
               [&](int32_t index)
               {
                   // The list form of what a camera pass checks besides planes and occlusion. The
                   // tests that need only the node come before the distance test, which also reads
                   // the box.
                   const SceneNode& node = nodes[index];
                   return node.GetShadowCastingMode() != kShadowCastingModeShadowsOnly &&
                          IsNodeVisibleByLayerAndLOD(node, parameters, parameters.lodDataPointer) &&
                          IsWithinLayerCullDistance(node, boxes[index], parameters);
               });
}

void FilterListByLayerLODAndDistance(const SceneCullingParameters& parameters, const LODDataArray* lodData, const SceneNode* nodes,
                                     const AABB* boxes, IndexList& list)
{
    FilterList(list,
               [&](int32_t index)
               {
                   // Takes the LOD data from the caller and, unlike the visible-list filter above,
                   // keeps shadows-only nodes.
                   return IsNodeVisibleByLayerAndLOD(nodes[index], parameters, lodData) &&
                          IsWithinLayerCullDistance(nodes[index], boxes[index], parameters);
               });
}

void SplitByDynamicOccludee(const SceneNode* nodes, IndexList& list, IndexList& other)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.size; ++i)
    {
        const int32_t index = list.indices[i];
        if (nodes[index].dynamicOccludee)
            list.indices[kept++] = index;
        else
            other.indices[other.size++] = index;
    }
    list.size = kept;
}

void CullSpheresWithPlanes(const SceneCullingParameters& parameters, const Vector4f* spheres, uint32_t begin, uint32_t end, uint8_t* states,
                           uint8_t bit, bool clearOutside)
{
    const PlaneGroups planes = TransposeCullingPlanes(parameters);
    for (uint32_t i = begin; i < end; ++i)
    {
        const float4 sphere = math4::Load(&spheres[i].x);
        const float4 cx = math4::SplatLane<0>(sphere), cy = math4::SplatLane<1>(sphere), cz = math4::SplatLane<2>(sphere);
        // The fourth component is the radius and takes the place of the box's reach. This holds
        // only for planes with unit-length normals.
        const float4 radius = math4::SplatLane<3>(sphere);
        int outside = 0;
        for (int g = 0; g < planes.count; ++g)
        {
            const float4 distance = planes.nx[g] * cx + planes.ny[g] * cy + planes.nz[g] * cz + planes.d[g];
            outside |= math4::LaneMask(math4::Less(distance + radius, math4::Zero()));
        }
        // Only the given bit changes, so several passes can share one state byte. An outside
        // sphere keeps its bit unless clearOutside is set, which lets calls with different planes
        // add up. With bit 4 and state 5, clearing leaves 1. Without planes every sphere in the
        // range gets the bit.
        if (outside == 0)
            states[i] |= bit;
        else if (clearOutside)
            states[i] &= static_cast<uint8_t>(~bit);
    }
}
