#pragma once
// The records the deferred shading path shares between its main-thread half,
// its sort and prepare jobs and the device jobs that draw the G-buffer: the
// loop (the asynchronous command's argument) and one scratch per job. Only
// the prepare job writes the loop once the sort is done (the forward list,
// the marks, the receiver bounds and the layer stencil bits); the main
// thread waits for it before reading them, the G-buffer jobs start after it.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredObjectSort.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CachedStencilState;
struct SharedLightmapSettingsData;

// Bits of the loop's flags byte.
enum DeferredLoopFlags : uint8_t
{
    kDeferredLoopReflections = 1u << 0,
    kDeferredLoopDynamicBatching = 1u << 1,
};

// Where the shadow mask of mixed lights goes.
enum DeferredShadowMaskMode : int32_t
{
    kDeferredShadowMaskNone = 0,
    // A fifth G-buffer target holds it.
    kDeferredShadowMaskTarget = 1,
    // Mixed shadow-mask lighting with fewer than five targets: lightmapped objects go forward.
    kDeferredShadowMaskForward = 2,
};

class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // One reference on the lightmap settings (null none).
    DeferredRenderLoop(MemLabelId label, RenderLoopContext& renderContext, SharedLightmapSettingsData* lightmapSettings,
                       dynamic_array<RenderObjectData>& forward);

    // No reference of the loop's own; every scratch holds one.
    RenderLoopContext* context;
    SharedLightmapSettingsData* lightmapSettingsData;
    // Sorted in place by the sort job.
    dynamic_array<RenderObjectData> objects;
    // The drawing order into objects.
    dynamic_array<uint32_t> indices;
    // The driver's list (the prepare job appends to it).
    dynamic_array<RenderObjectData>* forwardList;
    // Per object: 1 when it goes forward although it has a deferred sub-shader.
    dynamic_array<uint8_t> marks;
    uint8_t hasForwardShadowReceivers = 0;
    // The receivers' union (deferred or forward); empty until one is added.
    MinMaxAABB receiverBounds;
    // The layers some visible light does not light (the prepare job's input).
    uint32_t lightExcludedLayers = 0;
    LayerStencilBits layerStencilBits;
    LightingSnapshot lighting;
    // What objects without their own reflection probes are lit with.
    ReflectionProbeBlendInfo defaultReflection;
    DeferredSortSettings sortSettings;
    uint8_t flags = 0;

protected:
    ~DeferredRenderLoop() override;
};

class DeferredRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Takes one reference on the context.
    DeferredRenderLoopScratch(MemLabelId label, const ShaderPassContext& callerContext, RenderLoopContext& renderContext);
    // Drops the context's reference.
    void ReleaseAfterJob() override;

    ShaderPassContext passContext;
    RenderLoopContext* context;
    const CachedStencilState* gBufferStencil = nullptr;
    int32_t shadowMaskMode = kDeferredShadowMaskNone;
    uint8_t subtractiveMainLight = 0;
    // The range of the drawing order this job draws.
    uint32_t first = 0;
    uint32_t end = 0;
    // The prepare step's scratch: the loop it prepares.
    DeferredRenderLoop* loop = nullptr;

protected:
    ~DeferredRenderLoopScratch() override;
};

// The prepare job over the sorted objects (its user data is the prepare scratch).
void PrepareDeferredObjects(void* prepareScratch);
// The sort job (its user data is the loop).
void SortDeferredLoopObjects(void* loop);
// One device job: the range's objects into the G-buffer.
void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* loop);

// The G-buffer targets as the path makes them.
struct DeferredGBuffer
{
    RenderTexture* targets[kDeferredGBufferTargetCount] = {};
    // 4 without the shadow-mask target.
    int32_t count = 0;
};
// The format in the sRGB or linear form (as given when it has no such form).
uint32_t DeferredTargetFormat(uint32_t format, bool sRGB);
// Whether the path's targets take sRGB formats: the camera target's
// format is, or (the back buffer) the colour space is linear.
bool DeferredTargetIsSRGB(const RenderTexture* cameraTarget);
// GraphicsFormat of G-buffer target 0-4 for a camera of that colour space
// and HDR setting (target 3 of an HDR camera is the camera's own).
int32_t GetGBufferTargetFormat(int32_t target);
// The targets made, bound (an HDR camera's target as the fourth) and
// cleared, the "BeforeGBuffer" event run, the objects drawn by the device's
// jobs after the prepare fence, then "AfterGBuffer".
void RenderGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, DeferredGBuffer& gBuffer, bool hdr, JobFence& prepareFence,
                   const DeferredRenderLoopScratch& prepare, RenderSurfaceBase* customDepth, ShaderPassContext& passContext);
