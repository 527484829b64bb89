#pragma once
// What one camera's culling hands to its render: the scene's renderer lists
// as they were culled, their visible indices, the parameters the culling
// used, the replacement shader and the shadow-culling record. Made empty by
// the caller, valid once culling ends, consumed by one render and freed with
// the results. The buffers live under TempJobAlloc, as the culling jobs
// that fill them need. Main thread, except for the jobs that fill it.
#include <cstdint>
#include "Runtime/Camera/Culling/SceneCullingTypes.h"
#include "Runtime/Jobs/JobTypes.h"

class Camera;
class Shader;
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

struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Frees what an earlier culling left and makes the results empty and invalid.
    void Init();
    // Takes the lists and sizes each visible list to its list's count.
    void SetRendererLists(const RendererCullingList* lists, int32_t count);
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
    IndexList visibleLists[kFixedRendererListCount];
    // The camera's LOD data: none while no LOD group manager exists.
    LODDataArray lodData;

private:
    int32_t* m_VisibleStorage = nullptr;
};

// The culling run of a prepared pass: the lists culled by jobs after
// dependsOn, waited for, then the renderer scene learns what it saw.
void RunSceneCulling(CullResults& results, const JobFence& dependsOn);
