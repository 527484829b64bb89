#pragma once
// Shadow culling set-up: the region in which a camera draws shadows (the
// shadow distance, a cull sphere in front of the camera, the view frustum cut
// at that distance), the shadow fade values, and the planes that bound the
// casters whose shadows can fall into the view for one light. Then the
// culling of each shadowed light's casters into its ShadowCullingEntry, the
// split of a light's casters over its cascades or cube faces, and the test
// whether a box lies within the shadow range.
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Shader;
struct AABB;
struct CameraCullingSetup;
struct CullResults;
struct MinMaxAABB;
struct SceneNode;
struct ShadowCullingEntry;
struct SharedLightData;
struct VisibleLight;

inline constexpr int32_t kMaxShadowCasterPlanes = 10;
inline constexpr float kUnusedShadowCullRadius = 1e15f;

enum ShadowFrustumPlane : int32_t
{
    kShadowPlaneLeft = 0,
    kShadowPlaneRight,
    kShadowPlaneBottom,
    kShadowPlaneTop,
    kShadowPlaneNear,
    kShadowPlaneFar,
    kShadowFrustumPlaneCount,
};

// One camera pass's shadow view: what the set-up computes (shadow distance,
// shadow frustum, cull sphere) and a copy of the camera's culling data that
// caster culling and shadow maps read on worker threads.
struct ShadowCullData
{
    float shadowDistance = 0.0f;
    // The camera frustum cut at the shadow distance; the caster planes are built from it.
    Matrix4x4f shadowClipToWorld = Matrix4x4f::identity;
    // The far distance that frustum was built for: the shadow distance, or the far plane of an explicit projection.
    float shadowFarDistance = 0.0f;
    Vector3f shadowCullCenter{0.0f, 0.0f, 0.0f};
    float shadowCullRadius = kUnusedShadowCullRadius;
    float shadowCullSquareRadius = kUnusedShadowCullRadius * kUnusedShadowCullRadius;
    bool useSphereCulling = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;

    // The camera.
    uint32_t cullingMask = 0xffffffffu;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f viewDirection{0.0f, 0.0f, -1.0f};
    // The matrix the camera culls with, its projection and view matrices.
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    Matrix4x4f projectionMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f eyeWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    bool stereo = false;
    bool isOrthographic = false;
    bool fullScreenLightRects = false;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float orthographicSize = 5.0f;
    LODParameters lodParameters;
    // Left, right, bottom, top, near, far, normals inwards; the far plane at the shadow distance.
    Plane cullingPlanes[kShadowFrustumPlaneCount] = {};
    // The near clip distance along the view (the near plane's place).
    float nearPlaneDistance = 0.0f;
    // Added to a layer distance, the distance of a plane parallel to the far plane that far along the view.
    float farPlaneOffset = 0.0f;
    float nearClip = 0.3f;
    // Near and far of the camera's projection.
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    // Per layer; 0 is no limit.
    float layerCullDistances[kLayerCount] = {};
    uint8_t layerCullSpherical = 0;
    // The camera pass's own parameters (renderer lists, LOD data, culling callback).
    const SceneCullingParameters* sceneParameters = nullptr;
    // The pass's renderer culling, which local lights' caster culling starts after.
    JobFence rendererCullingFence;
};

// 0.4 for orthographic cameras, shrinking with the field of view to 0 at 180 degrees.
float CalculateShadowCullSphereFraction(bool orthographic, float fieldOfView);
// shadowProjection non-zero is the stable fit: a cull sphere is used. The
// camera's culling data comes from its culling set-up (extracted here when not given).
void SetupShadowCullData(const Camera& camera, const Shader* replacementShader, int32_t replacementTag, int32_t shadowProjection,
                         float shadowDistance, ShadowCullData& out);
void SetupShadowCullData(const Camera& camera, const CameraCullingSetup& setup, const Shader* replacementShader, int32_t replacementTag,
                         int32_t shadowProjection, float shadowDistance, ShadowCullData& out);
// The centre (w 1 when the sphere is used, else 0), the shadow distance and the radius.
void GetShadowCullSphere(const ShadowCullData& data, Vector4f& center, float& shadowDistance, float& radius);
// (1 - strength, far / distance, 1 / (0.2 distance), fade offset); without a radius the fade never starts.
Vector4f CalculateShadowFadeParams(float cameraFar, float lightStrength, float shadowDistance, float radius);

struct ShadowCasterPlaneInput
{
    Plane frustum[kShadowFrustumPlaneCount];
    bool skip[kShadowFrustumPlaneCount] = {};
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    bool orthographic = false;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    bool directional = true;
    // The light's direction for a directional light, else its position.
    Vector3f light{0.0f, 0.0f, 1.0f};
    float nearFraction = 1.0f;
    float farFraction = 1.0f;
};
// The planes in order; returns their count (at most kMaxShadowCasterPlanes).
int32_t CalculateShadowCasterCullingPlanes(ShadowCasterPlaneInput input, Plane (&out)[kMaxShadowCasterPlanes]);

// Caster culling of a culling pass. Directional lights' entries [0, count)
// right after light culling was scheduled (main thread); local lights'
// entries [first, end) from the final light step (a job). Nothing happens for
// the vertex-lit path or when every renderer list is empty; otherwise every
// entry gets its lists, and its cullingFence completes when they are final.
void CullDirectionalShadowCasters(int32_t count, CullResults& results);
void CullLocalLightShadowCasters(int32_t first, int32_t end, CullResults& results);
// The entry's caster lists (one per renderer list of the camera pass) and its caster volume.
void SetupShadowCullingEntry(const VisibleLight& light, const ShadowCullData& camera, ShadowCullingEntry& entry);

// What every caster test reads: the camera data, the 32 layer distances (0 no
// limit), the light's and camera's layer masks ANDed, the lightmapped-caster rule.
struct ShadowCasterTestParameters
{
    const ShadowCullData* camera = nullptr;
    const float* layerDistances = nullptr;
    uint32_t casterMask = 0xffffffffu;
    uint8_t excludeLightmapped = 0;
    // Centre and radius of a local light.
    Vector4f lightSphere{0.0f, 0.0f, 0.0f, 0.0f};
    // Six planes of a spot light's (or an override's) frustum.
    Plane lightPlanes[kShadowFrustumPlaneCount] = {};
};

bool IsShadowCaster(const ShadowCasterTestParameters& parameters, const SceneNode& node, const AABB& box);
// In place and in order: the entries that pass.
void FilterShadowCasters(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters);
void FilterShadowCastersBySphere(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters);
// The world box, then the renderer's own bounds placed by its matrix, against the light planes.
void FilterShadowCastersByFrustum(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterTestParameters& parameters);
bool ShouldExcludeLightmappedCasters(const SharedLightData& light, bool sceneDefault);
// The light's own per-layer distances combined with the camera's: the
// smaller of the two where 0 counts as no limit, 0 again where neither limits.
void CombineLayerShadowDistances(const float* camera, const float* light, float out[kLayerCount]);

MinMaxAABB CalculateListBounds(const AABB* bounds, const IndexList& list);
// Grows destination (when not null) by every element.
void MergeMinMaxAABBs(const MinMaxAABB* boxes, int32_t count, MinMaxAABB* destination);

// One cascade of a directional light as shadow maps computed it: its sphere
// (world space; a negative radius: none) and its distances along the view.
struct ShadowCascadeInfo
{
    uint8_t enabled = 0;
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = -1.0f;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};

// Bit i of masks[c] set when caster c can shadow cascade i.
void CalculateCascadeCasterMasks(uint8_t* masks, const AABB* casters, int32_t casterCount, const ShadowCascadeInfo* cascades,
                                 int32_t cascadeCount, const Matrix4x4f& lightToWorld, const ShadowCullData& camera, int32_t lightType);
// Bit f set when caster c lies within the side planes of cube face f.
void CalculateCubeFaceCasterMasks(uint8_t* masks, const AABB* casters, int32_t casterCount, const Matrix4x4f views[6],
                                  const Matrix4x4f projections[6]);

// One split's casters: entries allocated under TempJobAlloc (null when empty).
struct ShadowCasterSplit
{
    int32_t* indices = nullptr;
    uint32_t count = 0;
};
// out gets splitCount lists (earlier ones freed); list i holds, in caster
// order, casterIndices[k] of every caster k whose mask has bit i.
void SplitCastersByMask(dynamic_array<ShadowCasterSplit>& out, const uint8_t* masks, const int32_t* casterIndices, int32_t casterCount,
                        int32_t splitCount);
void FreeShadowCasterSplits(dynamic_array<ShadowCasterSplit>& splits);

// The visibility callbacks of every renderer type with callbacks, for the
// casters of a shadow view (renderer list 5 excepted).
void InvokeShadowCasterTypeCallbacks(const CullingOutput& casters, const ShadowCullData& camera, const Matrix4x4f& viewMatrix);

// Whether a box lies within the camera's shadow range: the cull sphere when
// there is one, else in front of the shadow frustum's far plane.
bool IsInShadowRange(const ShadowCullData& camera, const AABB& box);
