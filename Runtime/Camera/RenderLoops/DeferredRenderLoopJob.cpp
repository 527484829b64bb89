// One device job of the deferred shading path: a range of the sorted
// objects drawn into the G-buffer with their "DEFERRED" passes through the
// job's own batch renderer, each draw writing its stencil reference. The
// loop and the node queue are only read here.
#include <algorithm>
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopDrawer.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
ProfilerMarker gGBufferJobMarker(0, "RenderDeferred.GBufferJob", 8);
const char kDeferredLightModeName[] = "DEFERRED";
} // namespace

void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    DeferredRenderLoopScratch* scratch = static_cast<DeferredRenderLoopScratch*>(scratchArg);
    const DeferredRenderLoop* loop = static_cast<const DeferredRenderLoop*>(loopArg);
    if (!scratch || !loop || !scratch->device || !scratch->context || !scratch->context->nodes || !scratch->context->scene)
        return;
    // Pass application and the nodes' draw callbacks reach the device through GetGfxDevice: on a render thread it must be this one.
    GfxDeviceJobScope onDevice(*scratch->device);
    RenderLoopMarkedScope marked(*scratch->device, gGBufferJobMarker);

    DeferredDrawSetup setup;
    setup.context = scratch->context;
    setup.lighting = &loop->lighting;
    setup.lightmapSettings = loop->lightmapSettingsData;
    setup.passType = kPassTypeDeferred;
    setup.lightModeName = kDeferredLightModeName;
    setup.stencil = scratch->gBufferStencil;
    setup.layerStencilBits = &loop->layerStencilBits;
    setup.defaultReflection = &loop->defaultReflection;
    setup.reflections = (loop->flags & kDeferredLoopReflections) != 0 ? kDeferredReflectionBlack : kDeferredReflectionPerObject;
    setup.dynamicBatching = (loop->flags & kDeferredLoopDynamicBatching) != 0;
    setup.shadowMaskTexture = scratch->shadowMaskMode == kDeferredShadowMaskTarget;
    DeferredObjectDrawer drawer(*scratch->device, scratch->passContext, setup);

    const uint32_t count = static_cast<uint32_t>(loop->indices.size());
    const uint32_t end = std::min<uint32_t>(scratch->end, count);
    for (uint32_t i = scratch->first; i < end; ++i)
    {
        const uint32_t index = loop->indices[i];
        // Marked objects went forward.
        if (index >= loop->objects.size() || loop->marks.size() <= index || loop->marks[index])
            continue;
        const RenderObjectData& object = loop->objects[index];
        drawer.Draw(object, object.subShaderIndex);
    }
    drawer.End();
}
