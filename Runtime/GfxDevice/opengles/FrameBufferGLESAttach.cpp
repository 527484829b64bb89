// Framebuffers made for render-target setups: colour, depth and stencil
// attachments by surface kind and dimension, draw buffers and debug labels.
#include <GLES3/gl32.h>
#include <cstring>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLESSurfaces.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kFrameBufferAttachFile = "Runtime/GfxDevice/opengles/FrameBufferGLESAttach";
constexpr uint32_t kSurfaceMultiview = 0x200;
constexpr uint32_t kSurfaceMultisampledTexture = 0x4000;
constexpr size_t kMaxLabelLength = 128;
} // namespace

// A cached key returns at once without touching any binding. On a miss the framebuffer is created,
// bound for drawing, given its attachments and draw buffers, labelled and inserted, so the next
// setup with an equal key finds it. The setup is read again for the attachments, but the counts
// and the depth decision come from the key.
GLESFramebufferName FrameBufferGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = MakeFramebufferKey(setup);
    if (const CacheEntry* entry = Find(key))
        return entry->name;

    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    const GLEntryPoints& gl = m_Api.gl;
    // Taken before the new framebuffer is bound, because the attach calls below act on the bound
    // framebuffer and the caller's binding has to come back afterwards.
    const GLESFramebufferName previous = m_Api.GetFramebufferBinding(kGLESFramebufferDraw);
    const GLESFramebufferName framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(kGLESFramebufferDraw, framebuffer);
    const uint32_t target = caps.blitReadTarget != 0 ? caps.blitReadTarget : GL_FRAMEBUFFER;

    for (int32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = AsSurfaceGLES(setup.color[i]);
        if (!color || IsPlaceholderSurface(color))
            continue;
        // The attachment point follows the slot number, not the number of surfaces attached so
        // far. With slot 1 empty, slot 2 still lands on GL_COLOR_ATTACHMENT2, which is what the
        // draw buffer list below expects.
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        // Surfaces with a usable texture record go through AttachTexture, which knows about
        // dimension, level and slice. A surface that only carries a raw texture name is attached
        // as a plain 2D texture at level 0, and the rest as renderbuffers.
        if (AttachableTexture(*color))
            AttachTexture(attachment, *color, setup);
        else if (color->renderbufferName == 0 && color->textureName != 0)
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, color->textureName, 0);
        else
            gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, color->renderbufferName);
    }

    const RenderSurfaceGLES* depth = AsSurfaceGLES(setup.depth);
    if (key.hasDepth)
    {
        // The depth pointer can be used unchecked here, since the key sets hasDepth only for a
        // depth surface that is present and not a placeholder.
        const bool stencil = IsStencilFormat(depth->graphicsFormat);
        if (AttachableTexture(*depth))
        {
            // Stencil is decided apart from depth: name 0 clears the point when the format has no
            // stencil or the device cannot pair it with depth textures, a separate stencil
            // renderbuffer wins if there is one, and otherwise the same texture serves both
            // points.
            AttachTexture(GL_DEPTH_ATTACHMENT, *depth, setup);
            if (!stencil || caps.noStencilWithDepthTextures)
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (depth->stencilRenderbufferName != 0)
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbufferName);
            else
                AttachTexture(GL_STENCIL_ATTACHMENT, *depth, setup);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbufferName);
            // A format with stencil but no separate stencil renderbuffer reuses the depth
            // renderbuffer for both points; a format without stencil yields 0, which detaches.
            const uint32_t stencilName = !stencil ? 0 : depth->stencilRenderbufferName != 0 ? depth->stencilRenderbufferName : depth->renderbufferName;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
        }
    }

    if (key.colorCount > 0 && caps.hasDrawBuffers)
    {
        // The array cannot overflow, because the key's colour count is clamped to
        // kMaxColorAttachments. Slots 0 and 2 filled with slot 1 empty give colour 0, GL_NONE,
        // colour 2.
        uint32_t buffers[kMaxColorAttachments];
        for (int32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = !setup.color[i] || IsPlaceholderSurface(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        m_Api.DrawBuffers(key.colorCount, buffers);
    }
    else if (key.colorCount == 0 && caps.drawBufferNoneWithoutColor)
    {
        // A depth-only framebuffer, or one whose single colour is a placeholder, has a colour
        // count of 0 and gets one GL_NONE entry.
        const uint32_t none = GL_NONE;
        m_Api.DrawBuffers(1, &none);
    }

    if (caps.hasDebugLabel)
        LabelFramebuffer(framebuffer, setup, key);

    if (previous.name != kGLESNoName)
        m_Api.BindFramebuffer(kGLESFramebufferDraw, previous);
    Insert(key, framebuffer, true);
    return framebuffer;
}

// Gives the framebuffer the label its attachments share. Colour and depth both labelled "Main"
// produce "Main"; "Main" with "Shadow", or an unlabelled attachment, leaves the framebuffer
// without a label.
void FrameBufferGLES::LabelFramebuffer(GLESFramebufferName framebuffer, const RenderTargetSetup& setup, const FramebufferKeyGLES& key)
{
    const GLEntryPoints& gl = m_Api.gl;
    auto readLabel = [&](uint32_t space, uint32_t name, char* text) {
        GLsizei length = 0;
        text[0] = '\0';
        // With neither entry point loaded the text stays empty, which visit treats as unlabelled.
        if (gl.glGetObjectLabel)
            gl.glGetObjectLabel(space, name, kMaxLabelLength, &length, text);
        else if (gl.glGetObjectLabelEXT)
            gl.glGetObjectLabelEXT(space, name, kMaxLabelLength, &length, text);
        // The clamp keeps the terminator inside the 128-character buffer whatever length the
        // driver reports: 200 writes at index 127.
        text[std::clamp<GLsizei>(length, 0, kMaxLabelLength - 1)] = '\0';
    };
    char first[kMaxLabelLength] = {};
    char other[kMaxLabelLength] = {};
    bool any = false;
    // Returns false to stop the walk. The first real surface fills first and must have a label;
    // later ones fill other and must match it. Empty slots and placeholders do not count.
    auto visit = [&](const RenderSurfaceGLES* surface) {
        if (!surface || IsPlaceholderSurface(surface))
            return true;
        const GLESTexture* texture = AttachableTexture(*surface);
        readLabel(texture ? GL_TEXTURE : GL_RENDERBUFFER, texture ? texture->name : surface->renderbufferName, any ? other : first);
        if (!any)
        {
            any = true;
            return first[0] != '\0';
        }
        return std::strcmp(first, other) == 0;
    };
    for (int32_t i = 0; i < key.colorCount; ++i)
        if (!visit(AsSurfaceGLES(setup.color[i])))
            return;
    if (key.hasDepth && !visit(AsSurfaceGLES(setup.depth)))
        return;
    if (any && first[0] != '\0')
        m_Api.SetObjectLabel(10, framebuffer.name, first);
}

// Works on the framebuffer GetOrCreateFramebuffer has just bound. The surface must have an
// attachable texture, since the lookup result is dereferenced without a check.
void FrameBufferGLES::AttachTexture(uint32_t attachment, const RenderSurfaceGLES& surface, const RenderTargetSetup& setup)
{
    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    const GLEntryPoints& gl = m_Api.gl;
    const GLESTexture& texture = *AttachableTexture(surface);
    const uint32_t target = caps.blitReadTarget != 0 ? caps.blitReadTarget : GL_FRAMEBUFFER;
    int32_t level = setup.mipLevel;
    if (level != 0 && !caps.hasRenderToMipLevel)
    {
        SubmitLogEntry(MakeLogEntry("Warning: Rendering to mipmap levels other than zero is not supported on this device", kLogModeLog | kLogModeAssetWarning,
                                    kFrameBufferAttachFile, __LINE__));
        level = 0;
    }
    // Keeps the level inside the texture's chain: level 7 of a texture with 5 levels becomes 4,
    // and a mip count of 0 still gives level 0.
    level = std::clamp(level, 0, std::max(texture.mipCount - 1, 0));
    const bool layered = gl.glFramebufferTexture != nullptr;
    const int32_t slice = setup.depthSlice;
    switch (surface.dimension)
    {
    case 4:
        // Slice -1 asks for all faces at once. Otherwise one face is attached, and the face of -1
        // that InitRenderTargetSetup leaves is clamped to 0, the positive X face.
        if (slice == -1 && layered)
            gl.glFramebufferTexture(target, attachment, texture.name, level);
        else
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(std::clamp(setup.cubemapFace, 0, 5)),
                                      texture.name, level);
        return;
    case 5:
        // Multiview applies only when all slices are requested; the surface's depth is passed as
        // the number of views, starting at view 0.
        if (slice == -1 && (surface.flags & kSurfaceMultiview) && caps.hasMultiview)
        {
            // The stencil call follows the depth call for the same texture, so it takes the
            // combined point and covers both.
            const uint32_t point = attachment == GL_STENCIL_ATTACHMENT ? GL_DEPTH_STENCIL_ATTACHMENT : attachment;
            if (surface.samples >= 2 && caps.hasMultiviewMultisample && gl.glFramebufferTextureMultisampleMultiviewOVR)
                gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture.name, level, surface.samples, 0, surface.depth);
            else if (gl.glFramebufferTextureMultiviewOVR)
                gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture.name, level, 0, surface.depth);
            return;
        }
        // An array surface that does not qualify for multiview is attached like the other layered
        // kinds below.
        [[fallthrough]];
    case 3:
    case 6:
        // Without the layered entry point, slice -1 falls back to layer 0, because a single-layer
        // attach cannot take a negative index.
        if (slice == -1 && layered)
            gl.glFramebufferTexture(target, attachment, texture.name, level);
        else
            gl.glFramebufferTextureLayer(target, attachment, texture.name, level, slice < 0 ? 0 : slice);
        return;
    default:
        break;
    }
    const uint32_t textureTarget = (surface.flags & kSurfaceMultisampledTexture) ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    // With automatic resolve the texture itself holds single samples and the driver keeps the
    // multisampled data, so the target is plain GL_TEXTURE_2D and the sample count is passed
    // along.
    if (surface.samples > 1 && caps.hasMultiSampleAutoResolve && gl.glFramebufferTexture2DMultisample)
        gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture.name, level, surface.samples);
    else
        gl.glFramebufferTexture2D(target, attachment, textureTarget, texture.name, level);
}
