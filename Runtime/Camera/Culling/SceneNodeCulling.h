#pragma once
// The tests every culling pass applies to scene nodes: layer and LOD
// visibility, culling planes, per-layer cull distances, the occludee split and
// spheres against planes. Filters work in place: passing entries stay at the
// front of the list, in order, and the list's size is set. Any thread; no allocation.
#include <cstdint>

struct AABB;
struct IndexList;
struct LODDataArray;
struct SceneCullingParameters;
struct SceneNode;
struct Vector4f;

bool IsNodeVisibleByLayerAndLOD(const SceneNode& node, const SceneCullingParameters& parameters, const LODDataArray* lodData);
bool IsBeyondSphericalLayerDistance(int32_t layer, const AABB& box, const SceneCullingParameters& parameters);
bool IsWithinLayerCullDistance(const SceneNode& node, const AABB& box, const SceneCullingParameters& parameters);

// Nodes [begin, end) that pass the layer/LOD test, the layer distance and the
// planes, written as indices. Without planes (or with an unknown layer mode)
// the list is left alone.
void CullNodeRange(IndexList& out, const SceneCullingParameters& parameters, const LODDataArray* lodData, const SceneNode* nodes,
                   const AABB* boxes, uint32_t begin, uint32_t end);
// The same for a camera's pass: shadows-only nodes are dropped too, and
// without planes the layer, LOD and distance tests still apply.
void CullVisibleNodeRange(IndexList& out, const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes,
                          uint32_t begin, uint32_t end);
// The layer/LOD test alone; shadows-only nodes are dropped.
void PrefilterNodeRange(const SceneCullingParameters& parameters, const SceneNode* nodes, uint32_t begin, uint32_t end, IndexList& out);
void CullListWithPlanes(const SceneCullingParameters& parameters, const AABB* boxes, IndexList& list);
// Through the occlusion-culling module; without one the list stays as it is.
void CullListWithOcclusion(const AABB* boxes, void* occlusionVisibility, IndexList& list);
void CullListByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes, IndexList& list);
// Layer/LOD and distance; the first drops shadows-only nodes, the second (for shadow casters) keeps them.
void FilterVisibleListByLayerLODAndDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* boxes, IndexList& list);
void FilterListByLayerLODAndDistance(const SceneCullingParameters& parameters, const LODDataArray* lodData, const SceneNode* nodes,
                                     const AABB* boxes, IndexList& list);
// Entries whose node may not be occlusion-culled move to the end of other.
void SplitByDynamicOccludee(const SceneNode* nodes, IndexList& list, IndexList& other);
// Spheres (centre, radius) inside every plane set the bit of their state byte;
// the others clear it when clearOutside is set, else keep it.
void CullSpheresWithPlanes(const SceneCullingParameters& parameters, const Vector4f* spheres, uint32_t begin, uint32_t end, uint8_t* states,
                           uint8_t bit, bool clearOutside);
