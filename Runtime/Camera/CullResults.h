#pragma once
// What one camera's culling hands to its render: the scene's renderer lists
// as they were culled, their visible indices, the parameters the culling
// used, the replacement shader and the shadow-culling record. Made empty by
// the caller, valid once culling ends, consumed by one render and freed with
// the results. The buffers live under TempJobAlloc, as the culling jobs
// that fill them need. Main thread, except for the jobs that fill it.
#include <cstdint>
#include "Runtime/Camera/Culling/CullingExtension.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;
class Camera;
class Shader;
struct SharedRendererScene;
struct ShadowCullData;

// Bits of a culling request.
enum CullFlags : int32_t
{
    // Cull even when "OnPreCull" disabled or deactivated the camera.
    kCullFlagForceEvenIfCameraIsNotActive = 1 << 0,
    kCullFlagOcclusionCull = 1 << 1,
    kCullFlagNeedsLighting = 1 << 2,
    kCullFlagNeedsReflectionProbes = 1 << 3,
    kCullFlagStereo = 1 << 4,
};

// One culling request, built on the stack for one pass.
struct CameraCullingParameters
{
    Camera* camera = nullptr;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    int32_t cullFlags = 0;
};

// The scene's fixed renderer lists: static, dynamic, scene and camera
// intermediate renderers, one unused, terrain.
inline constexpr int32_t kFixedRendererListCount = 6;

// The visible renderers of one renderer type whose type has visibility callbacks.
struct VisibleRendererList
{
    dynamic_array<BaseRenderer*> renderers{kMemTempJobAlloc};
};

inline constexpr int32_t kVisibleRendererTypeCount = 16;

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Frees what an earlier culling left and makes the results empty and invalid.
    void Init();
    // Waits for and clears every fence: renderer culling, its gathering, the
    // pre-culling jobs, occlusion shadow casters, light completion and
    // culling, probe culling and completion, then every shadow entry's.
    void SyncFences();
    // The pass's snapshot for rendering, made on the first call (later calls
    // return it): render nodes, lights and probes copied, per-object lists
    // started when the parameters ask for them.
    SharedRendererScene* CreateSharedRendererScene();
    // Drops the results' reference on the snapshot.
    void ReleaseSharedRendererScene();
    // Takes the lists and sizes each visible list to its list's count.
    void SetRendererLists(const RendererCullingList* lists, int32_t count);
    // Zeroes the visible-light counters; with occlusion data list 0 gets room
    // for the static renderers the occlusion query may keep, without it the
    // pass has no occlusion visibility.
    void PrepareOcclusionCulling(const void* occlusionData);
    // Lists 1 on get room for their candidates; list 0 too unless the
    // occlusion preparation already gave it its room.
    void AllocateRendererLists(const RendererCullingList* descriptors, int32_t count);
    // The per-frame clean-up: the buffers go and the results are invalid.
    void Cleanup();

    bool valid = false;
    int32_t renderingPath = -1;
    bool usesReplacementShader = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    // The request the results were culled for.
    int32_t cullFlags = 0;
    // Set when the request asked for light and shadow-caster culling (owned).
    ShadowCullData* shadowRecord = nullptr;

    SceneCullingParameters sceneCullParameters;
    CullingOutput sceneCullingOutput;
    RendererCullingList rendererLists[kFixedRendererListCount];
    // The camera's LOD data: none while no LOD group manager exists.
    LODDataArray lodData;

    JobFence preCullingFence;
    JobFence sceneCullingFence;
    JobFence lightCullingCompletionFence;
    JobFence lightCullingFence;
    // The gathering of the two renderer lists below.
    JobFence postCullingFence;
    JobFence reflectionProbeCompletionFence;
    JobFence reflectionProbeCullingFence;
    // Visible renderers that asked for "OnWillRenderObject", and per type those
    // whose type has visibility callbacks; valid after the post-culling fence.
    dynamic_array<BaseRenderer*> onWillRenderObjectRenderers{kMemTempJobAlloc};
    VisibleRendererList visibleRenderersByType[kVisibleRendererTypeCount];
    // Valid after the light-culling completion fence.
    VisibleLights visibleLights;
    dynamic_array<uint8_t> localLightFullShadowFlags{kMemDynamicArray};
    dynamic_array<ShadowCullingEntry> shadowCullingEntries{kMemTempJobAlloc};
    // Valid after the probe completion fence.
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes{kMemTempJobAlloc};
    dynamic_array<int32_t> lightIndexRemap{kMemDynamicArray};
    dynamic_array<int32_t> reflectionProbeIndexRemap{kMemDynamicArray};
    // Modules' render nodes after the visible renderers; cleaned up with the results.
    dynamic_array<CullingExtension*> cullingExtensions{kMemTempJobAlloc};
    // Occlusion-aware shadow-caster culling: its job and the casters it found.
    JobFence occlusionShadowCasterFence;
    dynamic_array<int32_t> occlusionCasterIndices{kMemTempJobAlloc};
    dynamic_array<AABB> occlusionCasterBounds{kMemTempJobAlloc};
    // What light culling reads of the camera.
    LightCullingCamera lightCullingCamera;
    SharedRendererScene* sharedScene = nullptr;
};

// The culling run of a prepared pass: the lists culled by jobs after
// dependsOn, waited for, then the renderer scene learns what it saw.
void RunSceneCulling(CullResults& results, const JobFence& dependsOn);
