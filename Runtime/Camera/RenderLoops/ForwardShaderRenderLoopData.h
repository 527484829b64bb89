#pragma once
// The records the forward loop shares between its main-thread half and the
// device jobs that draw: the loop (the asynchronous command's argument, read
// only while jobs run), one scratch per job, the packed per-object light
// blocks, and the few neighbours the loop reaches through one small function
// each (render settings, shadows). Included by the loop's own units and tests.
#include <cstdint>
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class GfxDevice;
class RenderTexture;
struct CullResults;
struct GfxBuiltinParams;
struct ShadowCullData;
struct ShadowMapJobHeader;
struct ShadowMapRecord;
struct SharedLightmapSettingsData;
struct VisibleLight;

// Bits of the loop's flags byte.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopShadowsCollected = 1u << 0,
    kForwardLoopDynamicBatching = 1u << 1,
    kForwardLoopInstancing = 1u << 2,
    kForwardLoopSoftShadows = 1u << 3,
    kForwardLoopHasGrabPass = 1u << 4,
};

inline constexpr int32_t kForwardOpaqueEndQueue = 2501;
inline constexpr int32_t kForwardTransparentEndQueue = 5000;

// One object's lights as the loop stores them: this header, then
// lightCount i32 light indices (into the active lights), then lightCount
// f32 strengths. Blocks lie back to back in a byte array; read them with
// memcpy (they are 4-byte aligned at best).
struct ForwardPackedLightsHeader
{
    Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount];
    int32_t probeMode;
    int32_t mainLight;
    float mainLightStrength;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;
    uint32_t lightCount;
};

void AppendForwardLightsBlock(const ForwardLightsBlock& block, dynamic_array<uint8_t>& blocks);
// False (out emptied) when the offset leaves no room for a whole block.
bool ReadForwardLightsBlock(const dynamic_array<uint8_t>& blocks, uint32_t offset, ForwardLightsBlock& out);
// Equal for skipping state: main light, counts, the word after the SH, every
// light and strength, both last-light fades (strengths and fades within 1e-6).
bool ForwardLightsBlocksEqual(const dynamic_array<uint8_t>& blocks, uint32_t a, uint32_t b);

// A node's light-probe mode (its "GI mode": 2 and above read light probes)
// from its renderer's probe usage, its lightmaps and LOD, and what the
// scene's probes offer. The forward and deferred loops both ask it.
int32_t GetRenderNodeProbeMode(const RenderNode& node, const LightingSnapshot& lighting, bool realtimeGI);

// What the loop reads of the scene's render settings: the ambient probe in
// use and the spot cookie's instance id (0 without one).
struct ForwardRenderSettings
{
    SphericalHarmonicsL2 ambientProbe;
    int32_t spotCookie = 0;
};
ForwardRenderSettings GetForwardRenderSettings();

// Fog and ambient of the render settings into the device's values.
void ApplyForwardFogAndAmbient(GfxDevice& device);

// One shadowed light of a list: the receivers' bounds gathered during
// preparation, then the shadow map (or, for a directional light, its
// screen-space mask) the receivers sample and its matrices.
struct ForwardShadowRecord
{
    const VisibleLight* light = nullptr;
    // Texture id 0: no map.
    ShaderTextureBinding shadowMap;
    // A stereo mask given back after the list, when releaseMask is set.
    RenderTexture* temporaryMask = nullptr;
    Matrix4x4f worldToShadow[4] = {};
    MinMaxAABB receiverBounds;
    const ShadowMapRecord* cachedShadowMap = nullptr;
    // One reference held.
    ShadowMapJobHeader* job = nullptr;
    uint8_t releaseMask = 0;
};

// Empty bounds: the minimum at +infinity, the maximum at -infinity.
MinMaxAABB EmptyShadowReceiverBounds();
// The union of the bounds and the box.
void GrowShadowReceiverBounds(MinMaxAABB& bounds, const AABB& box);
// Shadows supported by the device and on in the quality level with a positive distance.
bool ShouldCollectShadows(const Camera* camera);
// Grows the light's record by the bounds, or appends one unless a local
// light lies wholly beyond the shadow distance.
void AddShadowReceiver(const AABB& receiverBounds, const VisibleLight& light, const Matrix4x4f& worldToCamera,
                       dynamic_array<ForwardShadowRecord>& shadowedLights, float shadowDistance);
// Whether the bounds meet the camera's shadow-receiving volume: its receiver
// sphere when there is one, else its shadow frustum.
bool InShadowReceiverVolume(const ShadowCullData& cullingData, const AABB& bounds);

class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    ForwardShaderRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedLightmapSettingsData* lightmapSettings);

    // No reference of the loop's own; every scratch holds one.
    RenderLoopContext* context;
    // One reference held (null without lightmap settings).
    SharedLightmapSettingsData* lightmapSettingsData;
    const VisibleLight* mainLightShadow = nullptr;
    // The main directional light's shadow and the other shadowed lights'.
    ForwardShadowRecord mainLightShadowRecord;
    dynamic_array<ForwardShadowRecord> shadowedLights;
    MinMaxAABB mainReceiverBounds = EmptyShadowReceiverBounds();
    // The main light the receivers met while gathering.
    const VisibleLight* mainLightMet = nullptr;
    int32_t spotCookie = 0;
    int32_t attenuationTexture = 0;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<uint32_t> lightBlockOffsets;
    dynamic_array<uint8_t> lightBlocks;
    dynamic_array<ForwardPassEntry> passEntries;
    // The visible lights the blocks' indices name.
    dynamic_array<ForwardLight> activeLights;
    LightingSnapshot lighting;
    // What objects without reflection probes are lit with.
    ReflectionProbeBlendInfo defaultReflection;
    // Read by the sort job.
    ForwardSortData sortData;
    bool sortOpaque = true;
    float shadowDistance = 0.0f;
    float shadowFadeEnd = 0.0f;
    int32_t shadowProjection = 0;
    ShaderPassContext passContext;
    uint8_t flags = 0;

protected:
    ~ForwardShaderRenderLoop() override;
};

class ForwardShaderRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Takes one reference on the context.
    ForwardShaderRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext, RenderLoopContext& renderContext);
    // Drops the context's reference.
    void ReleaseAfterJob() override;

    ShaderPassContext passContext;
    uint32_t firstEntry = 0;
    uint32_t endEntry = 0;
    RenderLoopContext* context;
    uint32_t callbackNodeIndex = 0;
    int32_t currentQueue = 0;
    int32_t endQueue = kForwardOpaqueEndQueue;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    uint8_t isLastJob = 0;
    uint8_t useShadowmaskDistanceFade = 0;

protected:
    ~ForwardShaderRenderLoopScratch() override;
};

// The callback nodes of a queue: kind-2 nodes behind the renderer nodes.
uint32_t GetFirstForwardCallbackNode(const RenderNodeQueue& queue);
uint32_t GetEndForwardCallbackNode(const RenderNodeQueue& queue);
// A callback node's render queue (its node value, published by its writer).
int32_t GetForwardCallbackNodeQueue(const RenderNode& node);

// The shadow-map jobs of the gathered lights; the main light kept for
// shadows (cached or with a job), or null.
const VisibleLight* CreateShadowJobs(ForwardShaderRenderLoop& loop, const VisibleLight* mainLight, CullResults& results);
// Before the draws: every gathered light's shadow map (and a directional
// light's mask) rendered or taken from the camera's cache, the fade values
// set, and the camera set up again when anything casts shadows.
void RenderForwardShadows(ForwardShaderRenderLoop& loop, const VisibleLight* mainLight, bool opaque, uint32_t cameraSetupFlags,
                          const ShadowCullData& cullingData, ShaderPassContext& context);
void RenderShadowRecord(ForwardShaderRenderLoop& loop, ForwardShadowRecord& record, bool softShadows, ShaderPassContext& context);
// The directional light's screen-space mask from its shadow map, or null.
RenderTexture* CollectMainLightShadows(ForwardShaderRenderLoop& loop, const ShadowMapRecord& shadowMap, const VisibleLight& light,
                                       ShaderPassContext& context);
// The receivers' values of the light's map; false, nothing set, without a texture.
bool SetShadowReceiverValues(const ForwardShaderRenderLoop& loop, const VisibleLight& light, const ShaderTextureBinding& shadowMap,
                             const Matrix4x4f worldToShadow[4], ShaderPassContext& context, GfxBuiltinParams& builtins);
// Per draw: the receiver values and shadow keywords of the record, or the
// keywords cleared; shadowKeywordsOn tells whether they are set.
void SetupShadowReceiver(const ForwardShaderRenderLoop& loop, const VisibleLight& light, const ForwardShadowRecord& record, bool isDirectional,
                         ShaderPassContext& context, GfxBuiltinParams& builtins, bool& shadowKeywordsOn);
// The record of the light: the main one's or one of the shadowed lights', null without.
const ForwardShadowRecord* FindForwardShadowRecord(const ForwardShaderRenderLoop& loop, const VisibleLight* light);
// After the list: stereo masks given back and the jobs' references dropped.
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop);
void ReleaseShadowJobs(ForwardShaderRenderLoop& loop);

namespace ForwardShaderRenderLoopSteps
{
// Hands the creator's reference on the loop to the device at its end.
void Render(ForwardShaderRenderLoop& loop, JobFence& sortFence, const VisibleLight* mainLightForShadows, bool useShadowmaskDistanceFade,
            bool noDynamicBatching, bool clearCamera, bool opaque, uint32_t cameraSetupFlags);
void ScheduleJobs(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool opaque, bool useShadowmaskDistanceFade,
                  const ShaderPassContext& passContext);
} // namespace ForwardShaderRenderLoopSteps

// What ForwardPrepareJobStarts reads: the scratches (their start positions
// are written), the loop, the first callback node and the job split.
struct ForwardJobStartsArgs
{
    ForwardShaderRenderLoopScratch** scratches;
    ForwardShaderRenderLoop* loop;
    uint32_t firstCallbackNode;
    uint32_t perJob;
    uint32_t jobCount;
};
void ForwardPrepareJobStarts(void* userData);
void ForwardShaderRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* loop);
