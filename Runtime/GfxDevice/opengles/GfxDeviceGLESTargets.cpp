// The OpenGL ES device's render targets: setting, binding before draws,
// clears, resolves, the back buffer, surface names and the plug-ins' texture
// updates, through the frame buffer manager of the current context.
#include <GLES3/gl32.h>
#include <algorithm>
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kTargetsSourceFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
constexpr uint32_t kGLCoverageBufferBit = 0x8000;
// Desktop GL's stereo back buffers.
constexpr uint32_t kGLBackLeft = 0x402;
constexpr uint32_t kGLBackRight = 0x403;

// Load and store actions count as well as surfaces, so the same surfaces with another load action
// are a new setup. Entries past colorCount are not compared: with a count of 1, whatever is left
// in color[1] makes no difference.
bool SameTargets(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubemapFace != b.cubemapFace ||
        a.depthSlice != b.depthSlice || a.flags != b.flags || a.depthLoad != b.depthLoad || a.depthStore != b.depthStore)
        return false;
    const int32_t count = std::clamp(a.colorCount, 0, kMaxColorAttachments);
    for (int32_t i = 0; i < count; ++i)
        if (a.color[i] != b.color[i] || a.colorLoad[i] != b.colorLoad[i] || a.colorStore[i] != b.colorStore[i])
            return false;
    return true;
}

void LogTargetsError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kTargetsSourceFile, line));
}
} // namespace

// Null while the device has no context records. The methods here take that as having no targets to
// work on, and return early or fall back to the back buffer.
FrameBufferGLES* GfxDeviceGLES::GetFrameBuffer() const
{
    return m_Contexts ? GetCurrentFrameBuffer(*m_Contexts) : nullptr;
}

// A framebuffer binding can be left pending, as BindFramebuffer does after a shell bind, so this
// has to run before a draw.
void GfxDeviceGLES::PrepareRenderTargetForDraw()
{
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->PrepareForRender(false);
}

// A setup equal to the active one stops here and is not counted as a switch.
// kGLESRenderTargetForceBind gets past that check.
void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return;
    const bool force = (setup.flags & kGLESRenderTargetForceBind) != 0;
    if (!force && SameTargets(setup, frameBuffer->GetActiveSetup()))
        return;
    ++m_FrameStats.renderTargetSwitches;
    frameBuffer->SetRenderTargets(setup);
    // A forced setup is prepared right away instead of at the next draw.
    if (force)
        frameBuffer->PrepareForRender(false);
    if (m_Api.capsGLES->sRGBWriteFollowsTarget)
    {
        // The field serves as a flag: 1 when the first colour surface exists, is not a back
        // buffer, and no colour surface in the setup has an sRGB format; 0 otherwise. One sRGB
        // surface among four is enough for 0, and so is a setup without colour.
        bool linear = setup.colorCount > 0 && setup.color[0] && !setup.color[0]->backBuffer;
        for (int32_t i = 0; i < std::clamp(setup.colorCount, 0, kMaxColorAttachments) && linear; ++i)
            linear = !setup.color[i] || !IsSRGBFormat(static_cast<const RenderSurfaceGLES*>(setup.color[i])->graphicsFormat);
        m_SRGBRenderTargetCount = linear ? 1 : 0;
        UpdateSRGBWrite();
    }
}

// Without a manager the back buffer stands as the only target, at index 0. With one, an index
// below 0 or at the colour count and beyond answers null.
RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index)
{
    const FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return index == 0 ? GetBackBufferColor() : nullptr;
    const RenderTargetSetup& setup = frameBuffer->GetActiveSetup();
    return index >= 0 && index < std::min(setup.colorCount, kMaxColorAttachments) ? setup.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    const FrameBufferGLES* frameBuffer = GetFrameBuffer();
    return frameBuffer ? frameBuffer->GetActiveSetup().depth : GetBackBufferDepth();
}

// The 1 without a manager agrees with GetActiveRenderColorSurface, which then answers for index 0
// alone.
int32_t GfxDeviceGLES::GetActiveRenderTargetCount()
{
    const FrameBufferGLES* frameBuffer = GetFrameBuffer();
    return frameBuffer ? std::clamp(frameBuffer->GetActiveSetup().colorCount, 0, kMaxColorAttachments) : 1;
}

// The default framebuffer keeps its name; only its surfaces change. With a null colour surface
// they stay too, and the base device is just told of the present ones again.
void GfxDeviceGLES::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return;
    if (color)
        frameBuffer->SetDefaultFramebufferSurfaces(*color, depth, frameBuffer->GetDefaultFramebuffer());
    SetBackBufferSurfaces(&frameBuffer->GetDefaultColor(), &frameBuffer->GetDefaultDepth());
}

void GfxDeviceGLES::SetBackBufferActive()
{
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
    {
        // Taken as a copy, so the setup cannot change underneath while the manager switches
        // targets.
        const RenderTargetSetup backBuffer = frameBuffer->GetDefaultSetup();
        SetRenderTargets(backBuffer);
    }
}

// Brings the device in line with the context that is current on the platform. Call it only once
// m_Contexts exists; without a record for that context nothing changes.
void GfxDeviceGLES::RefreshDefaultFramebuffer()
{
    ContextRecordGLES* record = MakeContextCurrent(*m_Contexts, m_Api, kGLESPlatformCurrentContext);
    if (!record)
        return;
    // The order matters: the record learns the shell's framebuffers, then the cached state
    // restarts from the record's default framebuffer and vertex array. Only after that is the
    // default framebuffer reset, which supplies the two surfaces handed on at the end.
    RegisterShellFramebuffers(*record);
    m_State.Invalidate(record->frameBuffer->GetDefaultFramebuffer().name, GetCurrentVertexArray(*m_Contexts).name);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    record->frameBuffer->ResetDefaultFramebuffer(color, depth);
    UpdateSRGBWrite();
    GenerateMipsForPendingSurfaces();
    SetBackBufferSurfaces(color, depth);
}

// A null colour clears to black with zero alpha.
void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil)
{
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->Clear(clearFlags, color ? *color : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), depth, stencil);
}

// GL clears obey the write masks, so each buffer to be cleared first gets a state with its mask
// fully open. The states set here stay set on return. The clear goes straight to the call layer
// without PrepareForRender, so it hits whatever framebuffer is bound at that moment.
void GfxDeviceGLES::ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue,
                                           int32_t stencilValue)
{
    GLESRenderStateCache& states = *m_RenderStates;
    uint32_t bits = 0;
    if (color)
    {
        // After an invalidation there is no current state, so the default one serves as the base.
        // The description is copied because cached objects are shared; the cache then finds or
        // makes the object for the changed copy.
        BlendStateDesc desc = (states.currentBlend ? states.currentBlend : states.defaultBlend)->desc;
        for (BlendTargetDesc& target : desc.renderTarget)
            target.writeMask = kColorWriteAll;
        ApplyBlendState(states.Blend(desc));
        bits |= GL_COLOR_BUFFER_BIT;
        if (m_Api.capsGLES->hasCoverageSample)
            bits |= kGLCoverageBufferBit;
    }
    if (depth)
    {
        DepthStateDesc desc = (states.currentDepth ? states.currentDepth : states.defaultDepth)->desc;
        desc.depthWrite = 1;
        SetDepthState(states.Depth(desc));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        // With no current stencil state, a default description is used. A current reference of -1
        // means GL's value is not known, and m_StencilRef is sent instead.
        StencilStateDesc desc = states.currentStencil ? states.currentStencil->desc : StencilStateDesc();
        desc.writeMask = 255;
        SetStencilState(states.Stencil(desc), states.currentStencilRef >= 0 ? states.currentStencilRef : m_StencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // Only the bits gathered above are cleared, so with all three choices false the mask is 0.
    const float rgba[4] = {colorValue.r, colorValue.g, colorValue.b, colorValue.a};
    m_Api.Clear(bits, rgba, false, depthValue, stencilValue);
}

// The destination must be a colour surface whose texture already has a GL name. Both checks log an
// error and return before any GL work; a missing manager returns silently.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* src, RenderSurfaceBase* dst)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return;
    if (!src || !dst || !src->colorSurface || !dst->colorSurface)
    {
        LogTargetsError("RenderTexture: Resolving non-color surfaces.", __LINE__);
        return;
    }
    const GLESTexture* texture = dst->textureID != 0 ? TextureIdMapGLES::Find(dst->textureID) : nullptr;
    if (!texture || texture->name == 0)
    {
        LogTargetsError("RenderTexture: Resolving NULL buffers.", __LINE__);
        return;
    }
    BeforeTextureUse(*texture, kGLESBarrierFramebuffer);
    frameBuffer->PrepareForRender(false);
    // The manager takes the destination first, the reverse of this method's order.
    frameBuffer->ResolveColorSurface(*static_cast<RenderSurfaceGLES*>(dst), *static_cast<RenderSurfaceGLES*>(src));
}

// The source is not used: the manager gets only the destination, after PrepareForRender. Unlike in
// the colour resolve, a destination without a texture record is no error; it just skips the
// texture step.
void GfxDeviceGLES::ResolveDepthSurface(RenderSurfaceBase* /*src*/, RenderSurfaceBase* dst)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer || !dst)
        return;
    if (const GLESTexture* texture = dst->textureID != 0 ? TextureIdMapGLES::Find(dst->textureID) : nullptr)
        BeforeTextureUse(*texture, kGLESBarrierFramebuffer);
    frameBuffer->PrepareForRender(false);
    frameBuffer->ResolveDepthIntoTexture(*static_cast<RenderSurfaceGLES*>(dst));
}

// A surface is never blitted onto itself, not even between slices: from slice 0 to slice 1 of the
// same surface nothing happens.
void GfxDeviceGLES::BlitDepthSurface(RenderSurfaceBase* src, int32_t srcSlice, const RectInt& srcRect, RenderSurfaceBase* dst, int32_t dstSlice,
                                     const RectInt& dstRect)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer || !src || !dst || src == dst)
        return;
    if (const GLESTexture* texture = dst->textureID != 0 ? TextureIdMapGLES::Find(dst->textureID) : nullptr)
        BeforeTextureUse(*texture, kGLESBarrierFramebuffer);
    // What was drawn into the source so far reaches it first.
    frameBuffer->PrepareForRender(false);
    frameBuffer->BlitDepth(*static_cast<RenderSurfaceGLES*>(src), srcSlice, srcRect, *static_cast<RenderSurfaceGLES*>(dst), dstSlice, dstRect);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (frameBuffer && surface.object)
        frameBuffer->DiscardContents(*surface.object);
}

// Expects the surface to carry the shared count already and adds one reference to it, so the
// storage lasts until the last sharer lets go. Surfaces without a count take none.
void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    if (gles.sharedReferences)
        __atomic_add_fetch(gles.sharedReferences, 1, __ATOMIC_ACQ_REL);
    if (surface->textureID == 0 || sourceTexture == 0)
        return;
    const GLESTexture* source = TextureIdMapGLES::Find(sourceTexture);
    GLESTexture* alias = source ? TextureIdMapGLES::GetOrCreateRecord(surface->textureID) : nullptr;
    // Both texture IDs now lead to the same GL name. It is a copy, so later changes to the
    // source's record do not reach the alias.
    if (alias)
        *alias = *source;
}

// Both sides must be larger than 1, so a 256 by 1 surface gets no ID. An ID already there is kept.
void GfxDeviceGLES::PrepareRenderSurfaceTextureID(RenderSurfaceBase* surface)
{
    if (surface && surface->textureID == 0 && surface->width > 1 && surface->height > 1 && !(surface->flags & kSurfaceNoStorage))
        surface->textureID = CreateTextureID();
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!surface || !name || !m_Api.capsGLES->hasDebugLabel || (surface->flags & kSurfaceNoStorage))
        return;
    const RenderSurfaceGLES& gles = *static_cast<RenderSurfaceGLES*>(surface);
    // A texture name is labelled in preference to a renderbuffer name; a surface with neither is
    // left without a label.
    const GLESTexture* texture = gles.textureID != 0 ? TextureIdMapGLES::Find(gles.textureID) : nullptr;
    if (texture && texture->name != 0)
        m_Api.SetObjectLabel(8, texture->name, name);
    else if (gles.renderbufferName != 0)
        m_Api.SetObjectLabel(9, gles.renderbufferName, name);
}

// Calls the plug-in twice with the same struct, before and after the upload. The second call comes
// even if no data was supplied, so the plug-in can rely on the pair. An unknown texture ID gets
// neither call.
void GfxDeviceGLES::IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params)
{
    if (!callback || !params)
        return;
    // The plug-in writes its data pointer into the device's own copy.
    GLESPluginTextureUpdate update = *static_cast<const GLESPluginTextureUpdate*>(params);
    const GLESTexture* texture = TextureIdMapGLES::Find(update.textureID);
    if (!texture)
        return;
    update.format = texture->format;
    update.width = static_cast<uint32_t>(texture->width);
    update.height = static_cast<uint32_t>(texture->height);
    const GraphicsFormatDesc& format = GetGraphicsFormatDesc(texture->format);
    const uint32_t blockPixels = static_cast<uint32_t>(format.blockWidth) * format.blockHeight;
    // A 4 by 4 block of 8 bytes gives 8 * 8 / 16 = 4 bits per pixel; a single pixel of 4 bytes
    // gives 32. A format without a block size gives 0 instead of dividing by zero.
    update.bitsPerPixel = blockPixels != 0 ? format.blockSize * 8u / blockPixels : 0;
    // Cleared so that a pointer left in the caller's struct is not uploaded as if the plug-in had
    // just supplied it.
    update.data = nullptr;
    // Version 0 gets events 7 and 8, any other version 9 and 10.
    const bool second = update.version != 0;
    callback(second ? 9 : 7, &update);
    if (update.data)
        UploadTextureSubData2D(update.textureID, 2, static_cast<const uint8_t*>(update.data),
                               static_cast<size_t>(ComputeImageSize(texture->width, texture->height, texture->format)), 0, 0, texture->width,
                               texture->height, static_cast<GraphicsFormat>(texture->format), 0);
    callback(second ? 10 : 8, &update);
}

void GfxDeviceGLES::SetStereoDrawBuffer(bool rightEye)
{
    if (!GetFrameBuffer())
        return;
    const uint32_t buffer = rightEye ? kGLBackRight : kGLBackLeft;
    m_Api.DrawBuffers(1, &buffer);
}

void GfxDeviceGLES::InvalidateFrameBufferAttachments()
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer)
        return;
    const RenderTargetSetup& current = frameBuffer->GetCurrentSetup();
    const int32_t count = std::clamp(current.colorCount, 0, kMaxColorAttachments);
    // One bit for each colour attachment: a count of 3 gives (1 << 3) - 1 = 7, and a count of 0
    // gives an empty mask. Depth is included only if the setup has a depth surface.
    frameBuffer->InvalidateAttachments((1u << count) - 1u, current.depth != nullptr);
}

// Each surface is queued once, however often it is asked for. The list holds plain pointers, so a
// surface must be taken out with ForgetMipGeneration before it is freed.
void GfxDeviceGLES::QueueMipGeneration(RenderSurfaceGLES& surface)
{
    if (std::find(m_PendingMipSurfaces.begin(), m_PendingMipSurfaces.end(), &surface) == m_PendingMipSurfaces.end())
        m_PendingMipSurfaces.push_back(&surface);
}

void GfxDeviceGLES::ForgetMipGeneration(const RenderSurfaceGLES& surface)
{
    RenderSurfaceGLES** at = std::find(m_PendingMipSurfaces.begin(), m_PendingMipSurfaces.end(), &surface);
    if (at != m_PendingMipSurfaces.end())
        m_PendingMipSurfaces.erase(at);
}

// Surfaces whose texture is gone or has no GL name are passed over. The list is emptied all the
// same, so they are not tried again unless queued anew.
void GfxDeviceGLES::GenerateMipsForPendingSurfaces()
{
    for (RenderSurfaceGLES* surface : m_PendingMipSurfaces)
    {
        const GLESTexture* texture = surface->textureID != 0 ? TextureIdMapGLES::Find(surface->textureID) : nullptr;
        if (texture && texture->name != 0)
            m_Api.GenerateMipmap(texture->name, texture->target);
    }
    m_PendingMipSurfaces.clear();
}
