#pragma once
// Everything the shadow map of one shadowed light needs for one camera: the
// map's size and format, the light's values, the cascade or cube-face
// splits with their matrices, and the casters to draw per split. Made by
// PrepareShadowMapJob on the main thread and filled by ShadowMapSetupJob on
// a worker; readers wait for setupFence. Shared by the caller (one
// reference) and the job chain (one more until the set-up ends); the last
// release, on any thread, destroys it under its label.
#include <cstdint>
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
struct CullResults;
struct SharedLightData;
struct SharedMaterialData;

// Cascades of a directional light; a point light's cube faces.
inline constexpr int32_t kShadowMapSplitCount = 4;
inline constexpr int32_t kShadowCubeFaceCount = 6;
inline constexpr int32_t kShadowSplitDistanceCount = kShadowMapSplitCount + 1;

// A caster with draw items: its node in the caster queue and its items [firstItem, endItem).
struct ShadowCasterItem
{
    uint32_t nodeIndex;
    uint32_t firstItem;
    uint32_t endItem;
};

// One sub-mesh of a caster drawn with the shadow-caster pass of a sub-shader.
struct ShadowCasterDrawItem
{
    int32_t subMeshIndex;
    int32_t subShaderIndex;
    const Shader* shader;
    const SharedMaterialData* materialData;
};

// One cascade, cube face or spot frustum as the set-up computed it.
struct ShadowMapSplit
{
    uint8_t valid = 0;
    // Light to world, before the view inverts it.
    Matrix4x4f lightMatrix = Matrix4x4f::identity;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    // Projection x view: what the split's casters are culled with.
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity;
    // Before the split's placement in the cascade atlas.
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = -1e9f;
    // World size of one shadow texel in x and y.
    Vector2f texelSize{0.0f, 0.0f};
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};

struct ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
    // Takes one reference on the light; copies the bounds and the camera data.
    ShadowMapJobHeader(MemLabelId label, SharedLightData& light, const MinMaxAABB& casterBounds, const ShadowCullData& camera);

    SharedLightData* light;
    // The bounds the caller handed in (minimum then maximum corner), copied
    // so that the set-up job never reads the caller's memory.
    MinMaxAABB casterBounds;
    // 0 close fit, 1 stable fit.
    int32_t shadowProjection = 0;
    // Texels; the height is halved for two directional cascades.
    int32_t width = 0;
    int32_t height = 0;
    uint8_t isCubemap = 0;
    // 3 minus the resolution setting.
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 0.0f;
    // The GraphicsFormat of the map.
    int32_t format = 0;
    // 2 with 32-bit shadow maps preferred, else 1 (16-bit).
    int32_t depthBufferCode = 1;
    // Stable fit: the camera's projection and camera-to-world matrices.
    Matrix4x4f stableProjection = Matrix4x4f::identity;
    Matrix4x4f stableCameraToWorld = Matrix4x4f::identity;
    ShadowCullData camera;
    CullResults* cullResults = nullptr;

    // Casters of the caster queue with draw items, one split-mask byte each
    // (bit i: the caster touches split i), and their draw items.
    dynamic_array<ShadowCasterItem> sharedCasters{kMemTempJobAlloc};
    dynamic_array<uint8_t> sharedCasterSplitMasks{kMemTempJobAlloc};
    dynamic_array<ShadowCasterDrawItem> drawItems{kMemTempJobAlloc};
    // Casters whose nodes the pass already prepared (in sceneNodes), and per
    // split the indices into them of those that touch it. No culling output
    // of this build carries any: the count stays 0.
    const ShadowCasterItem* visibleCasters = nullptr;
    uint32_t visibleCasterCount = 0;
    const RenderNode* sceneNodes = nullptr;
    dynamic_array<ShadowCasterSplit> visibleCasterSplits{kMemTempJobAlloc};

    // The light's values, copied by the set-up job.
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float bias = 0.0f;
    float normalBias = 0.0f;
    float shadowNearPlane = 0.0f;
    Vector3f lightPosition{0.0f, 0.0f, 0.0f};
    Vector3f lightForward{0.0f, 0.0f, 1.0f};

    RenderNodeQueue casterQueue{kMemTempJobAlloc};
    // The set-up job; waited for (and cleared) before the map is drawn.
    JobFence setupFence;

    ShadowMapSplit splits[kShadowMapSplitCount];
    // After atlas placement.
    Matrix4x4f worldToShadow[kShadowMapSplitCount] = {};
    // Centre and squared radius.
    Vector4f splitSpheres[kShadowMapSplitCount] = {};
    float splitDistances[kShadowSplitDistanceCount] = {};
    float splitRatios[kShadowSplitDistanceCount] = {};

    // Cascade layout.
    int32_t cascadeColumns = 1;
    int32_t cascadeRows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t splitsComputed = 0;
    int32_t cascadeCount = 1;

    // Point light faces (+X, -X, +Y, -Y, +Z, -Z) and their view directions; spot light.
    Matrix4x4f cubeViews[kShadowCubeFaceCount] = {};
    Matrix4x4f cubeProjections[kShadowCubeFaceCount] = {};
    Vector3f cubeDirections[kShadowCubeFaceCount] = {};
    Matrix4x4f spotView = Matrix4x4f::identity;
    Matrix4x4f spotProjection = Matrix4x4f::identity;

    // Copied at preparation: the tier's cascades switch, the device's
    // reversed depth, the quality level's shadows and shadow distance.
    uint8_t useCascadedShadowMaps = 0;
    uint8_t usesReversedDepth = 0;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

protected:
    // Frees the split lists and the arrays and drops the light's reference.
    ~ShadowMapJobHeader() override;
};
