// Pixels out of the current render target: multisample resolves, grabs into
// textures, depth copies and reads into CPU images, each by the cheapest
// path the driver offers (framebuffer blit, texture copy, blit program or a
// read through the CPU). Multisampled sources go through a single-sampled
// temporary where the chosen path cannot read samples. Every operation puts
// back the draw and read bindings it found.
#include <GLES3/gl32.h>
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLESSurfaces.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/CrunchCompression.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const char* const kReadbackFile = "Runtime/GfxDevice/opengles/FrameBufferGLESReadback";
constexpr uint32_t kFormatRGBA8 = 8;
constexpr uint32_t kFormatRGBAFloat = 52;

// Depth and stencil formats count as blocks of size 0.
uint32_t CopyBlockSize(uint32_t format)
{
    return (GetGraphicsFormatDesc(format).flags & (kFormatPropertyDepth | kFormatPropertyStencil)) ? 0 : GetBlockSize(format);
}

uint32_t CopyBlockWidth(uint32_t format)
{
    return (GetGraphicsFormatDesc(format).flags & (kFormatPropertyDepth | kFormatPropertyStencil)) ? 0 : GetGraphicsFormatDesc(format).blockWidth;
}

// Tells whether the source block is at least as large and as wide as the destination's. A 4-byte
// pixel copies into a 2-byte one, but not the reverse. Depth and stencil formats count as 0, so
// any source passes against them.
bool CopiesInto(uint32_t source, uint32_t destination)
{
    return CopyBlockSize(source) >= CopyBlockSize(destination) && CopyBlockWidth(source) >= CopyBlockWidth(destination);
}

uint32_t SurfaceFormat(const RenderSurfaceGLES& surface)
{
    // Format 0 is read as RGBA8, so later comparisons and lookups work on a real format.
    return surface.graphicsFormat != 0 ? surface.graphicsFormat : kFormatRGBA8;
}

// Puts the draw and read bindings back when the scope ends.
class ScopedBindings
{
public:
    // Both bindings are queried in the initialisers, so the object must be declared before the
    // first bind in its scope.
    explicit ScopedBindings(ApiGLES& api)
        : m_Api(api), m_Draw(api.GetFramebufferBinding(kGLESFramebufferDraw)), m_Read(api.GetFramebufferBinding(kGLESFramebufferRead))
    {
    }
    ~ScopedBindings()
    {
        // A binding reported as kGLESNoName is left alone instead of being bound.
        if (m_Read.name != kGLESNoName)
            m_Api.BindFramebuffer(kGLESFramebufferRead, m_Read);
        if (m_Draw.name != kGLESNoName)
            m_Api.BindFramebuffer(kGLESFramebufferDraw, m_Draw);
    }
    // A copy would put the same bindings back a second time, at the end of another scope.
    ScopedBindings(const ScopedBindings&) = delete;
    ScopedBindings& operator=(const ScopedBindings&) = delete;

private:
    ApiGLES& m_Api;
    GLESFramebufferName m_Draw;
    GLESFramebufferName m_Read;
};
} // namespace

// Decides whether the source has to be resolved before its pixels are used. The destination may be
// null, in which case only the sample count matters.
bool FrameBufferGLES::NeedsResolveCopy(const RenderSurfaceGLES& source, const RenderSurfaceGLES* destination)
{
    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    // With automatic resolve the textures already hold resolved pixels, so no extra copy is
    // needed.
    if (!caps.hasMultisample || caps.hasMultiSampleAutoResolve)
        return false;
    // A float source with a non-float destination, or the reverse, asks for a copy even at one
    // sample.
    if (destination && caps.hasBlitFramebuffer && IsFloatFormat(SurfaceFormat(source)) != IsFloatFormat(SurfaceFormat(*destination)))
        return true;
    // The back buffer's sample count comes from the driver, and GL_SAMPLES describes the
    // framebuffer bound at the time of the call.
    if (source.backBuffer)
        return m_Api.Get(GL_SAMPLES) > 0;
    return source.samples > 1;
}

// Returns a single-sampled copy of the source, bound for reading, or null when no resolve is
// needed or the surface could not be created. On null the callers keep the original source. The
// caller owns the result, hands it to DestroyTemporary, and must hold a ScopedBindings because the
// read binding is left changed.
RenderSurfaceGLES* FrameBufferGLES::ResolveToTemporary(RenderSurfaceGLES& source, const RenderSurfaceGLES* destination)
{
    if (!NeedsResolveCopy(source, destination))
        return nullptr;
    const uint32_t format = source.backBuffer ? GetGraphicsCaps().GetDefaultFormat(kDefaultFormatLDR) : SurfaceFormat(source);
    const TextureID texture = m_Device.CreateTextureID();
    RenderSurfaceHandle handle = m_Device.CreateRenderColorSurface(texture, source.width, source.height, 1, 1, 1, 2,
                                                                   static_cast<GraphicsFormat>(format), 0);
    RenderSurfaceGLES* temporary = static_cast<RenderSurfaceGLES*>(handle.object);
    if (!temporary)
    {
        // The id was reserved before the surface, so it has to be given back when creation fails.
        m_Device.FreeTextureID(texture);
        return nullptr;
    }
    // The first counter only grows here, while the live count goes down again in DestroyTemporary;
    // a live count above 0 after an operation means a temporary was not destroyed.
    ++m_TemporariesMade;
    ++m_LiveTemporaries;
    ResolveColorSurface(*temporary, source);
    RenderTargetSetup setup;
    InitRenderTargetSetup(setup, temporary, nullptr);
    // Has to follow the resolve, whose own ScopedBindings puts the earlier read framebuffer back
    // when it returns.
    m_Api.BindFramebuffer(kGLESFramebufferRead, GetOrCreateFramebuffer(setup));
    return temporary;
}

// Accepts null, so callers can pass on whatever ResolveToTemporary returned.
void FrameBufferGLES::DestroyTemporary(RenderSurfaceGLES* temporary)
{
    if (!temporary)
        return;
    // The id is read first, because the surface that holds it is gone by the time the id is freed.
    const TextureID texture = temporary->textureID;
    DestroySurface(*temporary, m_Device.GetContexts());
    m_Device.DeallocRenderSurface(temporary);
    m_Device.FreeTextureID(texture);
    --m_LiveTemporaries;
}

// Copies the whole source into the destination at the same scale and restores the bindings on
// return. It does nothing on devices without multisampling or with automatic resolve.
void FrameBufferGLES::ResolveColorSurface(RenderSurfaceGLES& destination, RenderSurfaceGLES& source)
{
    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    if (!caps.hasMultisample || caps.hasMultiSampleAutoResolve)
        return;
    // Runs ahead of the framebuffer changes below, while the current render target's bindings are
    // still in place.
    if (m_DepthStore == kStoreActionDontCare)
        InvalidateAttachments(0, true);
    ScopedBindings bindings(m_Api);

    // Read from the current framebuffer where the source is bound there; a
    // source that is not reads through its own framebuffer.
    int32_t readAttachment = -1;
    for (int32_t i = 0; i < ColorAttachmentCount(m_CurrentSetup) && readAttachment < 0; ++i)
    {
        const RenderSurfaceGLES* color = AsSurfaceGLES(m_CurrentSetup.color[i]);
        // Renderbuffer surfaces are matched by name and the others by texture id. The id must not
        // be 0, or two surfaces without a texture would count as the same one.
        if (color && (color->renderbufferName != 0 ? color->renderbufferName == source.renderbufferName
                                                     : color->textureID != 0 && color->textureID == source.textureID))
            readAttachment = i;
    }
    GLESFramebufferName sourceFramebuffer = m_CurrentFramebuffer;
    if (readAttachment < 0)
    {
        // The source becomes the only colour attachment of its own framebuffer, hence attachment
        // 0.
        RenderTargetSetup own;
        InitRenderTargetSetup(own, &source, nullptr);
        sourceFramebuffer = GetOrCreateFramebuffer(own);
        readAttachment = 0;
    }

    RenderTargetSetup target;
    InitRenderTargetSetup(target, &destination, nullptr);
    // One rectangle, sized by the destination, serves both sides, so nothing is scaled.
    const ApiGLES::BlitRect area{0, 0, destination.width, destination.height};
    // This call takes no arguments: it resolves from the bound read framebuffer into the bound
    // draw framebuffer, so both must be bound first.
    if (source.samples >= 2 && caps.isES2 && m_Api.gl.glResolveMultisampleFramebufferAPPLE)
    {
        m_Api.BindFramebuffer(kGLESFramebufferRead, sourceFramebuffer);
        m_Api.BindFramebuffer(kGLESFramebufferDraw, GetOrCreateFramebuffer(target));
        m_Api.gl.glResolveMultisampleFramebufferAPPLE();
    }
    else if (destination.depth < 2)
        m_Api.BlitFramebuffer(sourceFramebuffer, area, 3 + readAttachment, GetOrCreateFramebuffer(target), GLESFramebufferName(), area, 0);
    else
    {
        // Array destinations are resolved slice by slice. If the source has no texture record the
        // loop does not run.
        const GLESTexture* texture = TextureIdMapGLES::Find(source.textureID);
        // Created on first use and kept, since only its attachment changes from slice to slice.
        if (m_LayerResolveFramebuffer.name == 0 || m_LayerResolveFramebuffer.name == kGLESNoName)
            m_LayerResolveFramebuffer = m_Api.CreateFramebuffer();
        for (int32_t slice = 0; slice < destination.depth && texture; ++slice)
        {
            m_Api.BindFramebuffer(kGLESFramebufferRead, m_LayerResolveFramebuffer);
            // Replaces the attachment of whichever framebuffer is bound for reading, so the bind
            // above must come first.
            m_Api.gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->name, 0, slice);
            // The slice is part of the framebuffer key, so each destination slice gets its own
            // cached framebuffer: 4 slices make 4 entries.
            target.depthSlice = slice;
            m_Api.BlitFramebuffer(m_LayerResolveFramebuffer, area, 3, GetOrCreateFramebuffer(target), GLESFramebufferName(), area, 0);
        }
    }
    LeaveSetup();
}

// Copies a rectangle of the first colour target to the origin of the destination. It resolves
// first if needed, then picks a draw, a texture copy, a framebuffer blit or a trip through the
// CPU.
void FrameBufferGLES::GrabIntoRenderTexture(RenderSurfaceGLES& destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    RenderSurfaceGLES* source = AsSurfaceGLES(m_CurrentSetup.colorCount > 0 ? m_CurrentSetup.color[0] : nullptr);
    GLESTexture* texture = destination.textureID != 0 ? TextureIdMapGLES::Find(destination.textureID) : nullptr;
    if (!source || !texture || texture->name == 0 || width <= 0 || height <= 0)
        return;
    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    ScopedBindings bindings(m_Api);
    m_Api.BindFramebuffer(kGLESFramebufferRead, m_CurrentFramebuffer);

    RenderSurfaceGLES* temporary = nullptr;
    if (NeedsResolveCopy(*source, &destination))
    {
        m_Device.BeforeTextureUse(*texture, kGLESBarrierFramebuffer);
        // ResolveColorSurface takes no rectangle, so resolving straight into the destination works
        // only for a full grab. On a 1920 by 1080 source, a grab 960 wide goes through the
        // temporary instead.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        const uint32_t from = SurfaceFormat(*source), to = SurfaceFormat(destination);
        if (whole && (from == to || CopiesInto(from, to)))
        {
            ResolveColorSurface(destination, *source);
            return;
        }
        temporary = ResolveToTemporary(*source, &destination);
        if (temporary)
            source = temporary;
    }

    // The texture copy and the upload below write to the texture bound on the active unit, so the
    // destination is bound here, after the resolve that may have changed state.
    m_Device.GetDeviceState().SetTexture(texture->name, texture->target, 0, m_Device.GetDeviceState().GetUnitSamplerCode(0));
    m_Device.BeforeTextureUse(*texture, kGLESBarrierTextureUpdate);
    // Worked out again because the source may now be the temporary, whose format can differ from
    // the original's.
    const uint32_t from = SurfaceFormat(*source), to = SurfaceFormat(destination);
    const GLESTexture* sourceTexture = source->textureID != 0 ? TextureIdMapGLES::Find(source->textureID) : nullptr;
    RenderTargetSetup target;
    InitRenderTargetSetup(target, &destination, nullptr);
    // A source that can be sampled is drawn with the blit program. Integer textures need a
    // different sampler type in the shader, so they take the copy paths.
    if (sourceTexture && sourceTexture->name != 0 && !IsIntegerFormat(from))
    {
        m_Api.BindFramebuffer(kGLESFramebufferDraw, GetOrCreateFramebuffer(target));
        if (CreateBlitProgram(m_Device, m_Blit, kBlitKeepAlpha, false))
            DrawBlitRegion(m_Blit, m_Device, source->width, source->height, source->textureID, x, y, width, height, width, height);
    }
    else
    {
        const bool sameKind = IsIntegerFormat(from) == IsIntegerFormat(to);
        const bool desktop = IsGLESLevelDesktop(caps.level);
        // Equal formats copy directly. On ES, different formats must both be integer or both not,
        // the source must not be float, and its block must be large enough: 4 bytes into 2 copies,
        // 2 into 4 goes on to the blit. Desktop GL converts in the copy, so there matching kinds
        // are enough.
        if (from == to || (sameKind && (desktop || (!IsFloatFormat(from) && CopiesInto(from, to)))))
            m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (caps.hasBlitFramebuffer && sameKind)
            m_Api.BlitFramebuffer(m_Api.GetFramebufferBinding(kGLESFramebufferRead), ApiGLES::BlitRect{x, y, width, height}, 1,
                                  GetOrCreateFramebuffer(target), GLESFramebufferName(), ApiGLES::BlitRect{0, 0, width, height}, 0);
        else
        {
            m_Device.BeforeTextureUse(*texture, kGLESBarrierPixelBuffer);
            // Four bytes per pixel, widened before multiplying so large rectangles do not overflow
            // 32 bits: 256 by 256 needs 262144 bytes.
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            void* pixels = AllocateMemory(bytes, 16, kMemTempAlloc, 0, kReadbackFile, __LINE__);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            m_Api.UploadTextureLevel(GL_TEXTURE_2D, kFormatRGBA8, 0, 0, 0, 0, width, height, 1, pixels, bytes, true);
            FreeMemory(pixels, kMemTempAlloc);
        }
    }
    // Destroyed only now, since the temporary is the read source of every path above. The earlier
    // returns happen before it exists.
    DestroyTemporary(temporary);
}

// Copies the depth of the current framebuffer into the given surface at the same size; without
// framebuffer blits no depth is copied.
void FrameBufferGLES::ResolveDepthIntoTexture(RenderSurfaceGLES& depth)
{
    ForgetClearStencil();
    if (!m_Api.capsGLES->hasBlitFramebuffer)
        return;
    ScopedBindings bindings(m_Api);
    RenderTargetSetup target;
    InitRenderTargetSetup(target, nullptr, &depth);
    const ApiGLES::BlitRect area{0, 0, depth.width, depth.height};
    m_Api.BlitFramebuffer(m_CurrentFramebuffer, area, 1, GetOrCreateFramebuffer(target), GLESFramebufferName(), area, 1);
}

// Copies depth between two surfaces through framebuffers that hold only a depth attachment. The
// rectangles may differ in size; an empty one, or a device without blits, returns before any state
// changes.
void FrameBufferGLES::BlitDepth(RenderSurfaceGLES& source, int32_t sourceSlice, const RectInt& sourceRect, RenderSurfaceGLES& destination,
                                int32_t destinationSlice, const RectInt& destinationRect)
{
    if (!m_Api.capsGLES->hasBlitFramebuffer || sourceRect.width <= 0 || sourceRect.height <= 0 || destinationRect.width <= 0 ||
        destinationRect.height <= 0)
        return;
    ForgetClearStencil();
    ScopedBindings bindings(m_Api);
    RenderTargetSetup from, to;
    InitRenderTargetSetup(from, nullptr, &source);
    // A blit works on one layer, while -1 would make AttachTexture attach all of them, so negative
    // slices become 0.
    from.depthSlice = sourceSlice < 0 ? 0 : sourceSlice;
    InitRenderTargetSetup(to, nullptr, &destination);
    to.depthSlice = destinationSlice < 0 ? 0 : destinationSlice;
    const ApiGLES::BlitRect fromArea{sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height};
    const ApiGLES::BlitRect toArea{destinationRect.x, destinationRect.y, destinationRect.width, destinationRect.height};
    m_Api.BlitFramebuffer(GetOrCreateFramebuffer(from), fromArea, 0, GetOrCreateFramebuffer(to), GLESFramebufferName(), toArea, 1);
}

// Reads a rectangle of the current colour target into the image at the given position. Pixels go
// straight into the image when format and row layout allow it, and otherwise through a temporary
// buffer and a conversion.
bool FrameBufferGLES::ReadPixels(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX,
                                 int32_t destinationY)
{
    ScopedBindings bindings(m_Api);
    m_Api.BindFramebuffer(kGLESFramebufferRead, m_CurrentFramebuffer);
    RenderSurfaceGLES* source = AsSurfaceGLES(m_CurrentSetup.colorCount > 0 ? m_CurrentSetup.color[0] : nullptr);
    // With no colour target in the current setup, the default colour surface supplies the format
    // and sample count.
    if (!source)
        source = m_DefaultColor;
    RenderSurfaceGLES* temporary = ResolveToTemporary(*source, nullptr);
    if (temporary)
        source = temporary;

    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    const uint32_t surfaceFormat = SurfaceFormat(*source);
    const uint32_t imageFormat = GetGraphicsFormat(image.GetFormat(), false);
    const int32_t rowBytes = image.GetRowBytes();
    const uint32_t pixelBytes = GetBytesPerPixel(image.GetFormat());
    // Address of the first pixel to write: with 1024 bytes per row and 4 per pixel, position (2,
    // 3) starts at 3 * 1024 + 2 * 4 = 3080.
    uint8_t* out = image.GetPixels() + static_cast<size_t>(destinationY) * static_cast<size_t>(rowBytes) +
                   static_cast<size_t>(destinationX) * pixelBytes;
    const uint32_t block = GetBlockSize(imageFormat);
    const bool blockReadable = caps.isES ? block == 4 : IsGLESLevelDesktop(caps.level) ? (block == 4 || block == 1) : true;
    // Reading a half-float surface as GL_FLOAT lets the driver widen the values, so no conversion
    // pass is needed.
    const bool floatWiden = IsFloat32Format(imageFormat) && IsHalfFormat(surfaceFormat);
    // Rows wider than the rectangle need a pack row length, which ES 2.0 lacks.
    const bool tightRows = static_cast<uint32_t>(rowBytes) == static_cast<uint32_t>(width) * pixelBytes;
    // The row length is given in pixels, so the row size must divide evenly: for a rectangle 100
    // wide at 4 bytes, rows of 400 bytes are tight and rows of 1024 use a length of 256. The zero
    // test protects the modulus.
    const bool rowLength = !tightRows && !caps.isES2 && pixelBytes != 0 && rowBytes % pixelBytes == 0;
    if (blockReadable && (imageFormat == surfaceFormat || floatWiden) && (tightRows || rowLength))
    {
        const GLESFormatTranslation& gl = m_Api.translate.GetFormat(surfaceFormat);
        if (rowLength)
            m_Api.gl.glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / static_cast<int32_t>(pixelBytes));
        m_Api.gl.glReadPixels(x, y, width, height, gl.externalFormat, floatWiden ? GL_FLOAT : gl.type, out);
        // Pack row length is context state; left set, it would spread the rows of later reads.
        if (rowLength)
            m_Api.gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    else
    {
        // Float surfaces go through a float format so that values outside 0 to 1 survive until the
        // conversion.
        const uint32_t readFormat = IsFloatFormat(surfaceFormat) ? kFormatRGBAFloat : kFormatRGBA8;
        const GLESFormatTranslation& gl = m_Api.translate.GetFormat(readFormat);
        const size_t bytes = static_cast<size_t>(ComputeImageSize(width, height, readFormat));
        void* pixels = AllocateMemory(bytes, 16, kMemTempAlloc, 0, kReadbackFile, __LINE__);
        m_Api.gl.glReadPixels(x, y, width, height, gl.externalFormat, gl.type, pixels);
        // The image's row size is passed as the output stride, so each converted row lands in its
        // place even when the image is wider than the rectangle.
        ConvertImageData(readFormat, pixels, imageFormat, out, static_cast<uint32_t>(rowBytes), width, height, 1);
        FreeMemory(pixels, kMemTempAlloc);
    }
    DestroyTemporary(temporary);
    return true;
}
