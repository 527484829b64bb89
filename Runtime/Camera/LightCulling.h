#pragma once
// Light culling of one camera pass: which active lights matter, the main
// directional light, a parallel test of every local light's bounding sphere
// against the culling planes with a fade for lights just outside, each
// visible light's screen rectangle per eye, and the visible-light set in a
// fixed order by type. The gathering runs on the main thread; the sphere test
// and the final step run as jobs.
#include <cstdint>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
struct ShadowCullData;

// The local groups of the visible-light set, in their order.
enum VisibleLightGroup : int32_t
{
    kVisibleSpotLights = 0,
    kVisiblePointLights = 1,
    kVisibleAreaLights = 2,
    kVisibleLightGroupCount = 3,
};

// Bake categories: 0 realtime, 1 mixed subtractive, 2 baked.
enum LightBakeCategory : int32_t
{
    kLightBakeRealtime = 0,
    kLightBakeMixedSubtractive = 1,
    kLightBakeBaked = 2,
};

struct VisibleLight
{
    // One reference held.
    SharedLightData* light = nullptr;
    LightBakingOutput bakingOutput;
    int32_t shadowCullingIndex = -1;
    uint8_t needsShadowCulling = 0;
    uint8_t castsShadowsInView = 0;
    int32_t bakeCategory = kLightBakeRealtime;
    uint32_t cullingMask = 0;
    uint8_t intersectsNearPlane = 0;
    uint8_t intersectsFarPlane = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Rectf screenRects[2] = {Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0)};
    uint8_t isStereo = 0;
    uint8_t hasCookie = 0;
    int32_t renderMode = 0;
    int32_t lightType = kLightPoint;
    Vector4f boundingSphere{0, 0, 0, 0};
    Vector3f position{0, 0, 0};
    float range = 0.0f;
    float luminance = 0.0f;
    uint8_t isOffscreen = 0;
    float fade = 1.0f;
};

struct VisibleLights
{
    // Main directional light, the other directional lights, then per group
    // the on-screen lights, then per group the fading ones.
    dynamic_array<VisibleLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    uint64_t directionalCount = 0;
    uint64_t onscreenCount[kVisibleLightGroupCount] = {};
    uint64_t offscreenCount[kVisibleLightGroupCount] = {};
    uint8_t anyDirectionalShadows = 0;
    uint8_t directionalMixedShadowmask = 0;
    uint8_t localMixedShadowmask = 0;
    // Of the on-screen spot and point lights, how many particle lights
    // follow the scene's own (no shadow entry for them).
    uint64_t particleLightCount[2] = {};

    // Copies everything and takes one more reference on every record's light.
    void CopyFrom(const VisibleLights& other);
    // Drops every record's reference, then empties the array.
    void ReleaseLights();
};

// What light culling knows of the camera (from its culling set-up).
struct LightCullingCamera
{
    uint32_t cullingMask = 0xffffffffu;
    Vector3f position{0, 0, 0};
    Vector3f viewDirection{0, 0, -1};
    Matrix4x4f worldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    bool stereo = false;
    bool fullScreenLightRects = false;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
};

// The view the final step measures local lights against.
struct LightCullingView
{
    Plane viewPlane{Vector3f(0, 0, -1), 0.0f};
    float farDistance = 0.0f;
    // The shadow distance reaches beyond the near plane.
    bool shadowsInRange = false;
    uint32_t cullingMask = 0;
};

// What the particle lights of one culling pass are offered with: the
// camera, its view, the shadow record (or null) and the visible particle
// system renderers.
struct ParticleLightCullingData
{
    const LightCullingCamera& camera;
    const LightCullingView& view;
    const ShadowCullData* shadow;
    BaseRenderer* const* renderers;
    int32_t rendererCount;
};

// What one pass of light culling reads and where it writes. The targets and
// the camera data stay alive, and unread, until the completion fence is done.
struct LightCullingRequest
{
    const Plane* cullingPlanes = nullptr;
    int32_t cullingPlaneCount = 0;
    uint64_t sceneCullingMask = kDefaultSceneLightMask;
    bool cullShadowCasters = true;
    int32_t renderingPath = 1;
    LightCullingCamera camera;
    const ShadowCullData* shadow = nullptr;
    // The culling job waits for it (the pre-culling jobs).
    JobFence dependsOn;
    // Shadow caster culling of the new shadow entries [first, end): the
    // directional lights' on the calling thread once light culling is
    // scheduled, the local lights' from the final step (a job).
    void (*directionalShadowEntriesAdded)(void* userData, size_t first, size_t end) = nullptr;
    void (*localShadowEntriesAdded)(void* userData, size_t first, size_t end) = nullptr;
    void* shadowEntriesUserData = nullptr;
    // On the calling thread once the scene's lights are gathered: the
    // particle lights offered for the spot (out[0]) and point (out[1])
    // groups, each entry with one reference; the final step places them
    // after the scene's on-screen lights of their group.
    void (*gatherParticleLights)(void* userData, const LightCullingView& view, VisibleLights out[2]) = nullptr;
    void* particleLightsUserData = nullptr;
};

struct LightCullingTargets
{
    VisibleLights* visibleLights = nullptr;
    dynamic_array<ShadowCullingEntry>* shadowCullingEntries = nullptr;
    dynamic_array<int32_t>* lightIndexRemap = nullptr;
    // One per gathered local light: shadows on with full strength.
    dynamic_array<uint8_t>* localLightFullShadowFlags = nullptr;
};

bool IsLightRelevant(const LightSettings& light, uint32_t cullingMask);
int32_t GetLightBakeCategory(const LightSettings& light);
float GetLightLuminance(const LightSettings& light);
// The brightest directional light (shadowed ones count 16 times), never one
// forced to vertex lighting; ties keep the earlier. -1 when none qualifies.
int32_t SelectMainLight(const SharedLightData* const* lights, int32_t count);
void FillDirectionalVisibleLight(SharedLightData& light, VisibleLight& out);
void AddDirectionalLights(SharedLightData* const* lights, int32_t count, VisibleLights& out);
// The light's screen rectangle per eye (two in stereo), bit e of the mask set
// when eye e sees some of it; empty projections give a zero rectangle.
void CalculateLightScreenRects(const LightCullingCamera& camera, const Vector4f& sphere, const LightSettings& light, Rectf outRects[2],
                               int32_t& outEyeMask);
void SetupLightCullingView(const LightCullingCamera& camera, const ShadowCullData* shadow, LightCullingView& out);
void FillLocalVisibleLight(const LightCullingView& view, const LightCullingCamera& camera, const ShadowCullData* shadow, SharedLightData& light,
                           const Vector4f& sphere, const Rectf rects[2], bool stereo, bool onscreen, float fade, VisibleLight& out);

// The whole pass: gathers the scene's lights on the calling (main) thread,
// adds the directional lights, schedules the sphere test into cullingFence
// and the final step (local lights appended, shadow entries of local lights,
// references dropped) into completionFence. With no light nothing is
// scheduled and the counts stay 0.
void StartLightCulling(const LightCullingRequest& request, const LightCullingTargets& targets, JobFence& cullingFence,
                       JobFence& completionFence);

// The sun of the render settings: the main light among the directional lights
// of the scene mask (only relevant ones when asked); null when none.
Light* FindMainDirectionalLight(bool onlyRelevant, uint64_t sceneCullingMask);
