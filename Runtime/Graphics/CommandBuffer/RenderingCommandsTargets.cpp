// Render targets and the device state around them: targets (codes 14, 15),
// random-write textures (16, 18), viewport and scissor (19-21), clears
// (25), shadow-map sampling (40), mips and resolves (46, 47) and culling
// (51).
#include <algorithm>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kShadowSamplingCompare = 1;
constexpr int32_t kFilterPoint = 0;

// Only the don't-care actions come from the record; any other value keeps
// what the surface's setup chose.
void ApplyActions(RenderSurfaceBase* surface, uint8_t load, uint8_t store)
{
    // A target may lack a colour or depth surface, so callers pass what they get without testing
    // it.
    if (!surface)
        return;
    if (load == kLoadActionDontCare)
        surface->loadAction = kLoadActionDontCare;
    if (store == kStoreActionDontCare)
        surface->storeAction = kStoreActionDontCare;
}

// The listed render texture passed through the target lookup.
bool ResolveTarget(RenderingCommandExecution& e, const RenderTargetListedRef& ref, const char* label, Texture*& texture)
{
    // The order matters: a bad list index stops here before the lookup runs, and the lookup may
    // replace the texture that the list gave.
    return e.ListedTexture(ref, true, texture) && e.state.GetAndCheckRT(ref.targetType, ref.nameID, label, texture);
}

void SetRenderTarget(RenderingCommandExecution& e)
{
    const SetRenderTargetRecord r = e.Read<SetRenderTargetRecord>();
    Texture* found = nullptr;
    if (!ResolveTarget(e, r.target, "SetRenderTarget", found))
        return;
    // From here a null texture stands for the back buffer, which is why the surfaces below then
    // come from the device.
    RenderTexture* texture = RenderTexture::CreateIfNeeded(AsRenderTexture(found));
    // The actions are put on the surfaces before SetActive makes them current, so the new binding
    // starts with them.
    ApplyActions(texture ? texture->GetColorSurface() : e.device.GetBackBufferColorSurface(), r.colorLoad, r.colorStore);
    ApplyActions(texture ? texture->GetDepthSurface() : e.device.GetBackBufferDepthSurface(), r.depthLoad, r.depthStore);
    RenderTexture::SetActive(texture, r.mipLevel, r.cubeFace, r.depthSlice, 0);
    // Set only once the target has really been switched; the early return above leaves it alone.
    e.targetsChanged = true;
}

void SetRTBuffers(RenderingCommandExecution& e)
{
    const SetRTBuffersRecord r = e.Read<SetRTBuffersRecord>();
    // The count bounds every loop over the fixed-size arrays below, so it is checked before any of
    // them is touched.
    if (r.colorCount < 1 || r.colorCount > kRenderingCommandMaxColorTargets)
        return e.Invalid("colour count out of range");
    RenderSurfaceBase* colors[kRenderingCommandMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    // A colour target that fails its lookup does not end the loop. With three colours and the
    // second missing, the third and the depth target are still looked up, each under its own
    // label, and then the command gives up with the old targets in place.
    bool allFound = true;
    for (int32_t i = 0; i < r.colorCount; ++i)
    {
        Texture* found = nullptr;
        const RenderTargetListedRef ref{r.colorIndices[i], r.colorTypes[i], r.colorNameIDs[i]};
        // A bad list index, unlike a failed lookup, ends the command at once.
        if (!e.ListedTexture(ref, true, found))
            return;
        if (!e.state.GetAndCheckRT(ref.targetType, ref.nameID, "SetRenderTarget color buffer", found))
        {
            allFound = false;
            continue;
        }
        RenderTexture* texture = RenderTexture::CreateIfNeeded(AsRenderTexture(found));
        colors[i] = texture ? texture->GetColorSurface() : e.device.GetBackBufferColorSurface();
        // SetActiveMRT also takes the render texture of colour 0, which is null when that colour
        // is the back buffer.
        if (i == 0)
            first = texture;
    }
    Texture* foundDepth = nullptr;
    const RenderTargetListedRef depthRef{r.depthIndex, r.depthType, r.depthNameID};
    if (!e.ListedTexture(depthRef, true, foundDepth))
        return;
    // The depth lookup stands first so that it runs even when a colour was missing.
    if (!e.state.GetAndCheckRT(depthRef.targetType, depthRef.nameID, "SetRenderTarget depth buffer", foundDepth) || !allFound)
        return;
    RenderTexture* depthTexture = RenderTexture::CreateIfNeeded(AsRenderTexture(foundDepth));
    RenderSurfaceBase* depth = depthTexture ? depthTexture->GetDepthSurface() : e.device.GetBackBufferDepthSurface();
    // Actions are applied only after all lookups have passed, so a command that gives up leaves
    // the surfaces' load and store actions as they were.
    for (int32_t i = 0; i < r.colorCount; ++i)
        ApplyActions(colors[i], r.colorLoad[i], r.colorStore[i]);
    ApplyActions(depth, r.depthLoad, r.depthStore);
    RenderTexture::SetActiveMRT(r.colorCount, colors, depth, first, r.mipLevel, r.cubeFace, r.depthSlice, 0);
    e.targetsChanged = true;
}

void SetRandomWriteTexture(RenderingCommandExecution& e)
{
    const SetRandomWriteTextureRecord r = e.Read<SetRandomWriteTextureRecord>();
    Texture* found = nullptr;
    if (!ResolveTarget(e, r.target, "SetRWTexture target", found))
        return;
    RenderTexture* texture = AsRenderTexture(found);
    // A target that is not a render texture leaves the slot's present binding alone, whereas one
    // without random write enabled has the slot emptied below.
    if (!texture)
        return;
    if (!texture->IsRandomWriteEnabled())
    {
        const core::string message =
            Format("CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                   texture->GetName());
        LogStringOnce(message.c_str(), kLogModeError, 0);
        // Texture id 0 empties the slot, so later shaders do not go on writing to whatever was
        // bound there before. The message is logged through LogStringOnce because a buffer may run
        // every frame.
        e.device.SetRandomWriteTargetTexture(r.slot, 0);
        return;
    }
    // Creation waits until the random-write test has passed, so a rejected texture is not created
    // for nothing. If creation gives null, the slot gets id 0.
    texture = RenderTexture::CreateIfNeeded(texture);
    e.device.SetRandomWriteTargetTexture(r.slot, texture ? texture->GetTextureID() : 0);
}

void SetShadowSamplingMode(RenderingCommandExecution& e)
{
    const SetShadowSamplingModeRecord r = e.Read<SetShadowSamplingModeRecord>();
    // An index past the list names no texture rather than a bad record.
    Texture* found = nullptr;
    // The sign is tested before the cast, since a negative index would otherwise turn into a huge
    // unsigned one. For an index outside the list found stays null and the lookup below decides.
    if (r.target.listIndex >= 0 && uint64_t(r.target.listIndex) < e.buffer.GetRenderTextures().size())
        found = e.state.GetRenderTexture(r.target.listIndex);
    if (!e.state.GetAndCheckRT(r.target.targetType, r.target.nameID, "Shadowmap", found))
        return;
    RenderTexture* texture = AsRenderTexture(found);
    // Shadow sampling applies only to textures with a depth format; other targets are skipped
    // without marking the record invalid.
    if (!texture || !(GetGraphicsFormatDesc(uint32_t(texture->GetRenderTextureDesc().colorFormat)).flags & kFormatPropertyDepth))
        return;
    texture->SetShadowSamplingMode(r.mode);
    e.shadowTexture = texture;
    e.shadowFilterMode = texture->GetTextureSettings().filterMode;
    // Only the compare mode changes the filter; the other modes leave the texture's own filter in
    // place.
    if (r.mode == kShadowSamplingCompare)
        texture->SetFilterMode(kFilterPoint);
}

// Finds a render texture by instance id rather than through the buffer's lists, so the object may
// have gone since recording. Callers must test for null.
RenderTexture* LookupRenderTexture(int32_t instanceID)
{
    return PPtr<RenderTexture>::FromInstanceID(instanceID).Resolve();
}

void ResolveAntiAliasedSurface(RenderingCommandExecution& e)
{
    const ResolveAntiAliasedSurfaceRecord r = e.Read<ResolveAntiAliasedSurfaceRecord>();
    RenderTexture* source = LookupRenderTexture(r.source);
    if (!source)
        return;
    // Id 0 means no separate destination, and the source resolves by itself. A non-zero id that
    // finds no texture does nothing, rather than falling back to this case.
    if (r.destination == 0)
        return source->ResolveAA();
    if (RenderTexture* destination = LookupRenderTexture(r.destination))
        source->ResolveAAInto(destination);
}
} // namespace

// Runs one command of the target group according to e.kind. Each case reads its own record type,
// so the kind and the record in the buffer must match. Kinds outside the group are ignored.
void ExecuteTargetCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandSetRenderTarget:
        return SetRenderTarget(e);
    case kRenderingCommandSetRTBuffers:
        return SetRTBuffers(e);
    case kRenderingCommandSetRandomWriteTexture:
        return SetRandomWriteTexture(e);
    case kRenderingCommandClearRandomWriteTargets:
        return e.device.ClearRandomWriteTargets();
    case kRenderingCommandSetViewport:
        return e.device.SetViewport(RoundRectfToRectInt(e.Read<RectRecord>().rect));
    case kRenderingCommandEnableScissor:
        // Disabling sets this flag as well as enabling, because either one changes the device's
        // scissor state from what it was before the execution.
        e.scissorTouched = true;
        return e.device.SetScissorRect(RoundRectfToRectInt(e.Read<RectRecord>().rect));
    case kRenderingCommandDisableScissor:
        e.scissorTouched = true;
        return e.device.DisableScissor();
    case kRenderingCommandClearRenderTarget:
    {
        const ClearRenderTargetRecord r = e.Read<ClearRenderTargetRecord>();
        // The clear goes through the stereo helper with the execution's context instead of
        // straight to the device.
        return ClearWithStereoSupport(r.flags, r.color, r.depth, int32_t(r.stencil), e.context);
    }
    case kRenderingCommandSetShadowSamplingMode:
        return SetShadowSamplingMode(e);
    case kRenderingCommandGenerateMips:
        // An id that no longer names a render texture makes this command do nothing.
        if (RenderTexture* texture = LookupRenderTexture(e.Read<IntRecord>().value))
            texture->GenerateMips();
        return;
    case kRenderingCommandResolveAntiAliasedSurface:
        return ResolveAntiAliasedSurface(e);
    case kRenderingCommandSetInvertCulling:
        return e.device.SetUserBackfaceMode(e.Read<SetInvertCullingRecord>().invert != 0);
    default:
        return;
    }
}
