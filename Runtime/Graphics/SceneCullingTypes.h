#pragma once
// The records one culling pass shares between the camera, its culling jobs and
// the render-node queue: index lists of visible candidates, the renderer lists
// they index, per-camera LOD data and the culling parameters.
#include <cstdint>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector3.h"

struct AABB;
struct BatchRendererGroupCullingOutput;
struct SceneNode;

// Visible indices of one renderer list; culling never writes more than capacity.
struct IndexList
{
    int32_t* indices = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

    // Room for count indices (16-byte aligned, TempJobAlloc), none used yet.
    void Allocate(uint32_t count);
    void Free();
};

// One list of candidates: bounds and scene nodes, same index.
struct RendererCullingList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    uint32_t count = 0;
};

// Renderer lists of a pass, in this order.
enum RendererListIndex : int32_t
{
    kStaticRendererList = 0,
    kDynamicRendererList = 1,
    kSceneIntermediateRendererList = 2,
    kCameraIntermediateRendererList = 3,
    // Never produces render nodes.
    kTerrainRendererList = 5,
};

// One LOD data set: per LOD group its active-LOD mask and fade fraction.
struct LODDataArray
{
    const uint8_t* activeLODMask = nullptr;
    const float* lodFade = nullptr;
    uint32_t count = 0;
};

// What LOD selection needs of the camera.
struct LODParameters
{
    bool isOrthographic = false;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
};

// Called by every culling block with its list's bounds and nodes and the
// block's visible indices, which it may filter further (on a worker thread).
using SceneCullingCallback = void (*)(const AABB* bounds, const SceneNode* nodes, IndexList& visible, void* userData);

struct CullingOutput
{
    IndexList* visible = nullptr;
    int32_t listCount = 0;
    uint8_t useOcclusionCulling = 0;
    void* occlusionVisibility = nullptr;
    // The batch renderer groups' culling of the pass (one reference), or null.
    BatchRendererGroupCullingOutput* batchRendererGroupOutput = nullptr;

    // Frees every list's indices and the list array AllocateIndexLists made,
    // and drops the groups' output once their jobs are done.
    void Release();
};

// count zeroed lists (TempJobAlloc), list i with room for descriptor i's candidates.
void AllocateIndexLists(const RendererCullingList* descriptors, int32_t count, CullingOutput& output);

constexpr int kMaxCullingPlanes = 10;
constexpr int kLayerCount = 32;

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct SceneCullingParameters
{
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xffffffffu;
    float layerCullDistances[kLayerCount] = {};
    int32_t layerCullMode = kLayerCullNone;
    Vector3f position = Vector3f(0, 0, 0);
    const RendererCullingList* rendererLists = nullptr;
    int32_t rendererListCount = 0;
    // Indexed by a scene node's lodDataIndex.
    const LODDataArray* lodDataPointer = nullptr;
    void* occlusionVisibility = nullptr;

    LODParameters lodParameters;
    uint64_t sceneMask = 0;
    // Static-scene occlusion: the scene's occlusion data, whether this pass
    // uses it and how many jobs its query may take (0 or 1: one;
    // fewer than 3 workers run it as one job anyway).
    const void* occlusionData = nullptr;
    bool useOcclusionCulling = false;
    int32_t occlusionJobCount = 6;
    bool cullLights = false;
    bool cullReflectionProbes = false;
    bool stereo = false;
    bool useShadowMask = false;
    bool cullShadowCasters = true;
    // Shadow casters: lightmapped ones are left out by default (lights may
    // override), and the union of each light's caster boxes is gathered.
    bool excludeLightmappedShadowCasters = false;
    bool computeShadowCasterBounds = false;
    bool computePerObjectData = true;
    int32_t renderingPath = 1;
    SceneCullingCallback cullingCallback = nullptr;
    void* cullingCallbackUserData = nullptr;

    // The camera's part of the parameters; the layer distances stay the
    // caller's, so their mode starts at none.
    void SetCullingPlanes(const LODParameters& lod, uint32_t mask, uint64_t sceneCullingMask, const Plane* planes, int32_t planeCount);
};
