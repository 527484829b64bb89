// The application shell's entries of the OpenGL ES device: render surfaces
// over the shell's GL names, the shell's framebuffers, its back buffer, the
// bindings it makes and the context it switches to. An initialised device
// hands them to the frame buffer manager and the call layer of the current
// context; the record the platform layer drives alone keeps them itself.
#include <GLES3/gl3.h>
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"

namespace
{
// A binding the cache does not know (after a context switch).
constexpr uint32_t kUnknownFramebuffer = ~0u;

// Sizes are narrowed to 16 bits and samples to 8. A sample count below 1 is stored as 1, so 0 and
// 1 both mean a surface without multisampling.
void SetSurfaceSize(RenderSurfaceBase& surface, const RenderSurfaceDesc& desc)
{
    surface.width = surface.scaledWidth = static_cast<uint16_t>(desc.width);
    surface.height = surface.scaledHeight = static_cast<uint16_t>(desc.height);
    surface.samples = static_cast<uint8_t>(desc.samples < 1 ? 1 : desc.samples);
}

// Any target other than the read one counts as the draw framebuffer.
GLESFramebufferRole RoleOf(int32_t target)
{
    return target == kGLESReadFramebuffer ? kGLESFramebufferRead : kGLESFramebufferDraw;
}
} // namespace

// A previous surface is filled again in place, so pointers to it held in registrations or as the
// back buffer stay good. No GL object is made here: the names are stored as they come in.
RenderSurfaceGLES* GfxDeviceGLES::CreateRenderSurface(RenderSurfaceGLES* previous, bool color, uint32_t textureName,
                                                      uint32_t renderbufferName, uint32_t internalFormat, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = previous ? previous : static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color));
    surface->colorSurface = color;
    surface->textureName = textureName;
    surface->renderbufferName = renderbufferName;
    surface->internalFormat = internalFormat;
    surface->graphicsFormat = GraphicsFormatFromGLInternalFormat(m_Api.translate, internalFormat);
    surface->desc = desc;
    // Only flags loses kSurfaceNoStorage; desc keeps the flags exactly as they were passed.
    surface->flags = desc.flags & ~kSurfaceNoStorage;
    SetSurfaceSize(*surface, desc);
    return surface;
}

RenderSurfaceGLES* GfxDeviceGLES::CreateDummySurface(bool color, const RenderSurfaceDesc& desc)
{
    return CreatePlaceholderSurface(*this, color, desc);
}

// Pointers to the surface go first (registrations, back buffer), then its GL objects, and its
// memory last, because the GL steps still read the surface.
void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // Compacts the list in place and keeps its order: when the second of three entries names the
    // surface, the third moves to index 1 and the size becomes 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_Framebuffers.size(); ++i)
    {
        if (m_Framebuffers[i].color != surface && m_Framebuffers[i].depth != surface)
            m_Framebuffers[kept++] = m_Framebuffers[i];
    }
    m_Framebuffers.resize(kept);
    // SetBackBuffer writes to the surfaces it finds here, so a freed one must not stay behind.
    if (m_ShellBackBufferColor == surface)
        m_ShellBackBufferColor = nullptr;
    if (m_ShellBackBufferDepth == surface)
        m_ShellBackBufferDepth = nullptr;
    // Every surface of this device is a RenderSurfaceGLES.
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
    {
        // Framebuffers the device made with its names go too; the storage
        // only when the device made it.
        frameBuffer->ReleaseShellSurface(*surface);
        frameBuffer->DestroySurface(*surface, *m_Contexts);
    }
    // Storage the device made goes with the last surface sharing it; names
    // the shell handed in stay the shell's.
    else if (gles->sharedReferences)
        DestroyRenderSurfaceGLES(*this, *gles);
    DeallocRenderSurface(gles);
}

// The colour surface is the key: registering it again replaces its depth surface, framebuffer and
// context. The frame buffer manager hears of it at once only if the context is the current one;
// otherwise the entry waits for RegisterShellFramebuffers.
void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer, void* context)
{
    const GLESFramebufferRegistration registration{color, depth, framebuffer, context};
    bool replaced = false;
    for (GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
        {
            entry = registration;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Framebuffers.push_back(registration);
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (frameBuffer && context == m_CurrentContext)
    {
        RenderTargetSetup setup;
        InitRenderTargetSetup(setup, color, depth);
        frameBuffer->RegisterFramebuffer(setup, GLESFramebufferName{framebuffer, m_Api.GetCurrentContext()});
    }
}

// Hands a context's record the registrations made for that context. Entries are matched against
// m_CurrentContext, so that has to be set before this runs.
void GfxDeviceGLES::RegisterShellFramebuffers(ContextRecordGLES& record)
{
    for (const GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.context != m_CurrentContext)
            continue;
        RenderTargetSetup setup;
        InitRenderTargetSetup(setup, entry.color, entry.depth);
        record.frameBuffer->RegisterFramebuffer(setup, GLESFramebufferName{entry.framebuffer, record.handle});
    }
}

// Points into m_Framebuffers, so the answer holds only until a registration is added or removed.
// The entry's context is not compared.
const GLESFramebufferRegistration* GfxDeviceGLES::FindFramebuffer(const RenderSurfaceBase* color) const
{
    for (const GLESFramebufferRegistration& entry : m_Framebuffers)
    {
        if (entry.color == color)
            return &entry;
    }
    return nullptr;
}

// Moves the backBuffer mark from the old surfaces to the new ones; a surface that stays in its
// place keeps it. Without a frame buffer manager or a colour surface, only the marks and the two
// pointers change.
void GfxDeviceGLES::SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_ShellBackBufferColor && m_ShellBackBufferColor != color)
        m_ShellBackBufferColor->backBuffer = false;
    if (m_ShellBackBufferDepth && m_ShellBackBufferDepth != depth)
        m_ShellBackBufferDepth->backBuffer = false;
    m_ShellBackBufferColor = color;
    m_ShellBackBufferDepth = depth;
    if (color)
        color->backBuffer = true;
    if (depth)
        depth->backBuffer = true;
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (!frameBuffer || !color)
        return;
    // A framebuffer registered for this colour surface becomes the default one; with none
    // registered, the manager keeps its present default name.
    const GLESFramebufferRegistration* registration = FindFramebuffer(color);
    const GLESFramebufferName framebuffer =
        registration ? GLESFramebufferName{registration->framebuffer, m_Api.GetCurrentContext()} : frameBuffer->GetDefaultFramebuffer();
    frameBuffer->SetDefaultFramebufferSurfaces(*color, depth, framebuffer);
    SetBackBufferSurfaces(&frameBuffer->GetDefaultColor(), &frameBuffer->GetDefaultDepth());
}

// Answers whether the binding changed. The context is switched first, because a switch makes the
// remembered bindings worthless and they are compared below.
bool GfxDeviceGLES::BindFramebuffer(int32_t target, uint32_t framebuffer, void* context)
{
    SetCurrentContext(context);
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
    {
        const GLESFramebufferName wanted{framebuffer, m_Api.GetCurrentContext()};
        const GLESFramebufferName before = m_Api.GetFramebufferBinding(RoleOf(target));
        m_Api.BindFramebuffer(RoleOf(target), wanted);
        // The engine's target is bound again before it draws.
        frameBuffer->SetBindPending();
        // Going from name 0 to name 0 counts as no change, even if the two values differ in their
        // context.
        return !(before == wanted) && !(framebuffer == 0 && before.name == 0);
    }
    const int32_t slot = target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer;
    if (m_BoundFramebuffer[slot] == framebuffer)
        return false;
    // Before OpenGL ES 3 there is a single binding point for drawing and reading, so one bind has
    // to update both remembered names.
    if (m_ContextAPI < 3)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m_BoundFramebuffer[kGLESDrawFramebuffer] = m_BoundFramebuffer[kGLESReadFramebuffer] = framebuffer;
        return true;
    }
    glBindFramebuffer(slot == kGLESReadFramebuffer ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
    m_BoundFramebuffer[slot] = framebuffer;
    return true;
}

// Asking for the current context again costs nothing and keeps the remembered bindings.
void GfxDeviceGLES::SetCurrentContext(void* context)
{
    if (context == m_CurrentContext)
        return;
    m_CurrentContext = context;
    // The unknown value differs from name 0 too, so even a bind of framebuffer 0 reaches GL after
    // a switch.
    m_BoundFramebuffer[kGLESDrawFramebuffer] = m_BoundFramebuffer[kGLESReadFramebuffer] = kUnknownFramebuffer;
    // Until the device is initialised, or with a null context, there is no record to take over and
    // remembering the context is enough.
    if (!m_Initialized || !context)
        return;
    // The shell has made the context current: its record takes over, and
    // the call layer's caches are read again for it.
    ContextRecordGLES* record = MakeContextCurrent(*m_Contexts, m_Api, m_Api.QueryPlatformContext());
    RegisterShellFramebuffers(*record);
    InvalidateState();
}

// Without a manager, this answers kUnknownFramebuffer between a context switch and the next bind.
uint32_t GfxDeviceGLES::GetBoundFramebuffer(int32_t target) const
{
    if (GetFrameBuffer())
        return m_Api.GetFramebufferBinding(RoleOf(target)).name;
    return m_BoundFramebuffer[target == kGLESReadFramebuffer ? kGLESReadFramebuffer : kGLESDrawFramebuffer];
}

// Units out of range are ignored. The unit's present sampler code is passed back in, so only the
// texture changes. Without a manager the name is just noted, with no GL call.
void GfxDeviceGLES::BindTexture(int32_t unit, uint32_t textureName)
{
    if (unit < 0 || unit >= kGLESTextureUnitCount)
        return;
    if (GetFrameBuffer())
        m_State.SetTexture(textureName, GL_TEXTURE_2D, unit, m_State.GetUnitSamplerCode(unit));
    else
        m_BoundTextures[unit] = textureName;
}

uint32_t GfxDeviceGLES::GetBoundTexture(int32_t unit) const
{
    if (unit < 0 || unit >= kGLESTextureUnitCount)
        return 0;
    return GetFrameBuffer() ? m_Api.GetBoundTexture(unit) : m_BoundTextures[unit];
}

// GL may give a deleted name to a new texture. A unit still noted as holding the old name would
// then seem to have the new texture bound, so the name is cleared from the caches.
void GfxDeviceGLES::TextureDeleted(uint32_t textureName)
{
    if (GetFrameBuffer())
    {
        m_State.UnbindTexture(textureName);
        m_Api.UnbindTextureFromUnits(textureName);
        return;
    }
    for (uint32_t& bound : m_BoundTextures)
    {
        if (bound == textureName)
            bound = 0;
    }
}
