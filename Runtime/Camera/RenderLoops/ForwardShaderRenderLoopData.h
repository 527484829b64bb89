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
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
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

// Shadows of the forward loop: none are collected yet, so receivers get no
// shadow state and the loop clears the shadow keywords it meets set.
bool CollectForwardShadowLights(bool opaque, bool& localLightShadows);

class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    ForwardShaderRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedLightmapSettingsData* lightmapSettings);

    // No reference of the loop's own; every scratch holds one.
    RenderLoopContext* context;
    // One reference held (null without lightmap settings).
    SharedLightmapSettingsData* lightmapSettingsData;
    const VisibleLight* mainLightShadow = nullptr;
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

namespace ForwardShaderRenderLoopSteps
{
// Hands the creator's reference on the loop to the device at its end.
void Render(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool useShadowmaskDistanceFade, bool noDynamicBatching, bool clearCamera,
            bool opaque, uint32_t cameraSetupFlags);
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
