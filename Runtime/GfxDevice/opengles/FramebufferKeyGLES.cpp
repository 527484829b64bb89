// The key a framebuffer is cached under: what is attached, at which level,
// slice and face.
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLESSurfaces.h"

// Orders keys for the cache: the first field that differs decides. Fields compared here must cover
// whatever changes the attachments, or two different setups would share one framebuffer.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    auto differ = [](uint32_t a, uint32_t b, bool& less) {
        if (a == b)
            return false;
        less = a < b;
        return true;
    };
    bool less = false;
    // Compared first, so the loop below looks at the same number of slots in both keys and ignores
    // the unused ones.
    if (differ(static_cast<uint32_t>(colorCount), static_cast<uint32_t>(other.colorCount), less))
        return less;
    for (int32_t i = 0; i < colorCount && i < kMaxColorAttachments; ++i)
    {
        if (differ(colorTextures[i], other.colorTextures[i], less) || differ(colorRenderbuffers[i], other.colorRenderbuffers[i], less))
            return less;
    }
    if (differ(hasDepth, other.hasDepth, less))
        return less;
    // Depth names matter only when both keys have depth; otherwise their contents are ignored.
    if (hasDepth && (differ(depthRenderbuffer, other.depthRenderbuffer, less) || differ(depthTexture, other.depthTexture, less) ||
                     differ(depthStencilRenderbuffer, other.depthStencilRenderbuffer, less)))
        return less;
    // The casts make -1 the largest value, so slice -1 sorts after slice 0; only a consistent
    // order is needed.
    if (differ(static_cast<uint32_t>(mipLevel), static_cast<uint32_t>(other.mipLevel), less) ||
        differ(static_cast<uint32_t>(depthSlice), static_cast<uint32_t>(other.depthSlice), less) ||
        differ(static_cast<uint32_t>(cubemapFace), static_cast<uint32_t>(other.cubemapFace), less))
        return less;
    return false;
}

// Built on the ordering, so equality and cache lookup cannot disagree.
bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& other) const
{
    return !(*this < other) && !(other < *this);
}

// Tells whether the framebuffer refers to a given texture or renderbuffer. An argument of 0
// matches nothing, so callers can pass 0 for what they do not have.
bool FramebufferKeyGLES::Uses(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer) const
{
    auto matches = [&](uint32_t textureId, uint32_t name) {
        return (texture != 0 && textureId == texture) || (name != 0 && (name == renderbuffer || name == stencilRenderbuffer));
    };
    for (int32_t i = 0; i < colorCount && i < kMaxColorAttachments; ++i)
        if (matches(colorTextures[i], colorRenderbuffers[i]))
            return true;
    return hasDepth && (matches(depthTexture, depthRenderbuffer) ||
                        (depthStencilRenderbuffer != 0 && (depthStencilRenderbuffer == renderbuffer || depthStencilRenderbuffer == stencilRenderbuffer)));
}

FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    const int32_t count = ColorAttachmentCount(setup);
    // A lone placeholder colour counts as no colour, so such a setup shares its framebuffer with a
    // depth-only one. Among several colours a placeholder keeps its slot.
    key.colorCount = count == 1 && IsPlaceholderSurface(setup.color[0]) ? 0 : count;
    for (int32_t i = 0; i < key.colorCount; ++i)
    {
        if (const RenderSurfaceGLES* color = AsSurfaceGLES(setup.color[i]))
        {
            key.colorTextures[i] = color->textureID;
            key.colorRenderbuffers[i] = color->renderbufferName;
        }
    }
    const RenderSurfaceGLES* depth = AsSurfaceGLES(setup.depth);
    key.hasDepth = depth && !IsPlaceholderSurface(depth) ? 1 : 0;
    if (key.hasDepth)
    {
        key.depthRenderbuffer = depth->renderbufferName;
        key.depthTexture = depth->textureID;
        key.depthStencilRenderbuffer = depth->stencilRenderbufferName;
    }
    // Stored as requested, before AttachTexture clamps it: levels 4 and 7 of a 5-level texture
    // make two entries.
    key.mipLevel = setup.mipLevel;
    key.depthSlice = setup.depthSlice;
    key.cubemapFace = setup.cubemapFace;
    return key;
}

void InitRenderTargetSetup(RenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    setup = RenderTargetSetup();
    setup.color[0] = color;
    setup.colorCount = color ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    // AttachTexture clamps this to face 0 for cube maps, and slice 0 selects a single layer, not
    // all of them.
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    setup.flags = 0;
}
