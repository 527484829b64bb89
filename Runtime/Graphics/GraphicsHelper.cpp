/*
 * Packs the parameter values of a pass's stages into one buffer, turns render surfaces into a
 * single target setup for the device, and answers which single-pass stereo mode a request gets.
 * The three functions share no state and need no order among themselves. Binding surfaces also
 * changes them, because their store actions may be reset once copied into the setup.
 */
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"

namespace GraphicsHelper
{
void PrepareStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* programs[kStageCount], const GpuProgramParameters* params[kStageCount],
                            size_t offsets[kStageCount], size_t sizes[kStageCount], SubProgram* const stages[kStageCount],
                            const ShaderPropertySheet* sheet, const ShaderPropertySheet* secondSheet)
{
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        const SubProgram* variant = stages ? stages[stage] : nullptr;
        programs[stage] = variant ? variant->GetGpuProgram() : nullptr;
        params[stage] = variant ? variant->GetParameters() : nullptr;
        // An offset rather than a pointer, since appending can move the buffer's storage. With 16
        // bytes already there and 64 added by the first stage, that stage gets offset 16 and size
        // 64, and an empty stage after it gets offset 80 and size 0.
        offsets[stage] = buffer.size();
        if (params[stage])
            params[stage]->PrepareValues(sheet, secondSheet, buffer, 0, nullptr, nullptr);
        sizes[stage] = buffer.size() - offsets[stage];
    }
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  int32_t mip, int32_t face, int32_t slice, uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = colors ? std::clamp(colorCount, 0, kMaxColorAttachments) : 0;
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        setup.colorLoad[i] = surface ? surface->loadAction : kLoadActionLoad;
        setup.colorStore[i] = surface ? surface->storeAction : kStoreActionStore;
    }
    setup.depth = depth;
    setup.depthLoad = depth ? depth->loadAction : kLoadActionLoad;
    setup.depthStore = depth ? depth->storeAction : kStoreActionStore;
    setup.mipLevel = mip;
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    setup.flags = flags;
    // A store action set on a surface lasts for one binding unless kSurfaceKeepStoreAction is set.
    // The reset has its own loop after the copying, so a surface listed twice is copied with the
    // same action both times.
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] && (setup.color[i]->flags & kSurfaceKeepStoreAction) == 0)
            setup.color[i]->storeAction = kStoreActionStore;
    }
    if (depth && (depth->flags & kSurfaceKeepStoreAction) == 0)
        depth->storeAction = kStoreActionStore;
    device.SetRenderTargets(setup);
}

int32_t GetSupportedStereoMode(int32_t requested)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    constexpr int32_t kSideBySide = 1;
    constexpr int32_t kInstancing = 2;
    // The answer is the mode the device reports, which need not be the one requested.
    if (requested == kSideBySide)
        return caps.singlePassStereo;
    // Instanced eyes pick their layer per instance.
    if (requested == kInstancing)
        return caps.hasInstancing && caps.singlePassStereo == kInstancing ? kInstancing : 0;
    return 0;
}
} // namespace GraphicsHelper
