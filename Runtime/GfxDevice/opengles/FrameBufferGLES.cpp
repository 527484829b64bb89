/*
 * Takes one context from render-target setup to setup in two halves. SetRenderTargets settles the
 * outgoing setup's store actions and records the new one as active; PrepareForRender finds its
 * framebuffer, makes it current and carries out the load actions. In between, m_ActiveSetup is
 * what was asked for and m_CurrentSetup what was last bound, so they can differ. Framebuffers live
 * in a cache sorted by key, which lookup, registration and deletion share. Setups and cache hold
 * plain pointers and GL names, so DestroySurface takes a surface out of them before its storage
 * goes.
 */
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include <GLES3/gl32.h>
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLESSurfaces.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kFrameBufferFile = "Runtime/GfxDevice/opengles/FrameBufferGLES";
constexpr uint32_t kSurfaceAutoMips = 0x80;
constexpr uint32_t kSurfaceContentsNotKept = 0x2000;

// The size a setup's viewport starts from: colour 0, else the depth surface.
const RenderSurfaceBase* SizeSurface(const RenderTargetSetup& setup)
{
    // A null colour 0 falls through to depth even when colorCount is above zero. The result is
    // null when neither exists, so callers check it.
    if (setup.colorCount > 0 && setup.color[0])
        return setup.color[0];
    return setup.depth;
}

// The back buffer's depth always has a stencil.
bool HasStencil(const RenderSurfaceBase& depth)
{
    // For a back buffer the format is not consulted; its record may be an empty one with no format
    // set.
    return depth.backBuffer || IsStencilFormat(static_cast<const RenderSurfaceGLES&>(depth).graphicsFormat);
}

// Rewrites the record in place. Setups keep pointers to the two default surfaces, so replacing the
// objects instead would leave those pointers dangling. The whole-record reset also drops names and
// flags copied earlier from the shell.
void MakeEmptyBackBufferSurface(RenderSurfaceGLES& surface, bool color)
{
    surface = RenderSurfaceGLES();
    surface.width = surface.height = surface.scaledWidth = surface.scaledHeight = 0;
    surface.samples = 1;
    surface.mipCount = 1;
    surface.dimension = 2;
    surface.colorSurface = color;
    surface.backBuffer = true;
}

// A copy of a shell record: its storage stays the shell's.
void CopyShellSurface(RenderSurfaceGLES& copy, const RenderSurfaceBase& source, bool color)
{
    // The cast is unchecked: the source must really be a RenderSurfaceGLES.
    copy = *static_cast<const RenderSurfaceGLES*>(&source);
    // DestroySurface frees storage only when sharedReferences is set, so a null here keeps the
    // copy from ever releasing the shell's storage.
    copy.sharedReferences = nullptr;
    copy.colorSurface = color;
    copy.backBuffer = true;
}
} // namespace

FrameBufferGLES::FrameBufferGLES(GfxDeviceGLES& device, ContextRecordGLES& owner) : m_Device(device), m_Owner(owner), m_Api(device.GetApi())
{
    for (RenderSurfaceGLES** slot : {&m_DefaultColor, &m_DefaultDepth})
    {
        // Raw memory plus placement new, so the destructor has to run ~RenderSurfaceGLES by hand
        // and free under the same memory label.
        void* memory = AllocateMemory(sizeof(RenderSurfaceGLES), alignof(RenderSurfaceGLES), kMemGfxDevice, 0, kFrameBufferFile, __LINE__);
        *slot = new (memory) RenderSurfaceGLES();
    }
    MakeEmptyBackBufferSurface(*m_DefaultColor, true);
    MakeEmptyBackBufferSurface(*m_DefaultDepth, false);
    // The default setup has to exist before it is copied: current and active both start out as the
    // back buffer, with m_BindPending true, so the first PrepareForRender binds it.
    RebuildDefaultSetup();
    m_CurrentSetup = m_DefaultSetup;
    m_ActiveSetup = m_DefaultSetup;
}

// Frees the two surface records only. Deleting the GL objects is left to ReleaseObjects, which
// needs the context current and so has to be called earlier.
FrameBufferGLES::~FrameBufferGLES()
{
    for (RenderSurfaceGLES* surface : {m_DefaultColor, m_DefaultDepth})
    {
        surface->~RenderSurfaceGLES();
        FreeMemory(surface, kMemGfxDevice);
    }
}

void FrameBufferGLES::ReleaseObjects()
{
    // Entries the shell registered are dropped by the clear below without a GL delete.
    for (CacheEntry& entry : m_Cache)
        if (entry.owned)
            m_Api.DeleteFramebuffer(entry.name);
    m_Cache.clear();
    m_Api.DeleteFramebuffer(m_LayerResolveFramebuffer);
    // Back to the empty pair, so the next DeleteFramebuffer on this member, as in DestroySurface,
    // is not handed a name already deleted.
    m_LayerResolveFramebuffer = GLESFramebufferName{0, kGLESDeadContext};
    DestroyBlitProgram(m_Api, m_Blit);
}

FrameBufferGLES::CacheEntry* FrameBufferGLES::Find(const FramebufferKeyGLES& key)
{
    // Binary search, which relies on m_Cache staying sorted by key: Insert places entries at their
    // lower bound, and the removals keep the remaining order. The returned pointer goes stale as
    // soon as the cache is changed.
    CacheEntry* at = std::lower_bound(m_Cache.begin(), m_Cache.end(), key,
                                      [](const CacheEntry& entry, const FramebufferKeyGLES& wanted) { return entry.key < wanted; });
    return at != m_Cache.end() && at->key == key ? at : nullptr;
}

// Adds an entry or overwrites the one with an equal key, so a key occurs once at most. With keys A
// and C cached, B gets C's position as its lower bound and is inserted before it.
void FrameBufferGLES::Insert(const FramebufferKeyGLES& key, GLESFramebufferName name, bool owned, const RenderSurfaceBase* registeredFor)
{
    CacheEntry* at = std::lower_bound(m_Cache.begin(), m_Cache.end(), key,
                                      [](const CacheEntry& entry, const FramebufferKeyGLES& wanted) { return entry.key < wanted; });
    if (at != m_Cache.end() && at->key == key)
    {
        // A framebuffer this manager made gives way to the new one.
        if (at->owned && !(at->name == name))
            m_Api.DeleteFramebuffer(at->name);
        at->name = name;
        at->owned = owned;
        at->registeredFor = registeredFor;
        return;
    }
    m_Cache.insert(at, CacheEntry{key, name, owned, registeredFor});
}

// An owned entry under this key stays, because the cache is what ReleaseObjects goes through to
// delete it.
void FrameBufferGLES::ForgetFramebuffer(const FramebufferKeyGLES& key)
{
    if (CacheEntry* entry = Find(key); entry && !entry->owned)
        m_Cache.erase(entry);
}

// Carries out the store actions of the bound setup. It has to run while that framebuffer is still
// bound, since invalidation acts on the binding and not on a named framebuffer.
void FrameBufferGLES::LeaveSetup()
{
    // Only the framebuffer GL has bound can be invalidated.
    if (!m_CurrentValid || !(m_Api.GetFramebufferBinding(kGLESFramebufferDraw) == m_CurrentFramebuffer))
        return;
    const bool autoResolve = m_Api.capsGLES->hasMultiSampleAutoResolve;
    uint32_t colors = 0;
    for (int32_t i = 0; i < ColorAttachmentCount(m_CurrentSetup); ++i)
    {
        const RenderSurfaceBase* color = m_CurrentSetup.color[i];
        if (!color || m_ColorStore[i] != kStoreActionDontCare)
            continue;
        // With auto resolve, a colour with 4 samples and this flag is left alone, while one with 1
        // sample and the same flag is still invalidated.
        if (autoResolve && color->samples >= 2 && (color->flags & kSurfaceContentsNotKept))
            continue;
        // One bit per slot: don't-care on colours 0 and 2 gives 1 | 4 = 5.
        colors |= 1u << i;
    }
    const bool depth = m_CurrentSetup.depth && m_DepthStore == kStoreActionDontCare;
    if (colors != 0 || depth)
        InvalidateAttachments(colors, depth);
    // Reset so that a second SetRenderTargets without a bind in between does not invalidate the
    // same attachments again.
    std::fill(std::begin(m_ColorStore), std::end(m_ColorStore), kStoreActionStore);
    m_DepthStore = kStoreActionStore;
}

// Resets viewport and scissor to the full size of the new target, so a caller's own rectangles
// must be set after this call. A setup without surfaces gets an empty rectangle.
void FrameBufferGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    LeaveSetup();
    m_ActiveSetup = setup;
    m_ActiveValid = true;
    m_BindPending = true;
    const RenderSurfaceBase* size = SizeSurface(setup);
    m_RequestedViewport = RectInt(0, 0, size ? size->width : 0, size ? size->height : 0);
    m_RequestedScissor = m_RequestedViewport;
    // The framebuffer itself is found (or made) when it is bound.
    m_ActiveFramebuffer = GLESFramebufferName{kGLESNoName, kGLESDeadContext};
    // Slots past the setup's colours are set to load, so no don't-care from an earlier setup
    // lingers there.
    for (int32_t i = 0; i < kMaxColorAttachments; ++i)
        m_PendingColorLoad[i] = i < ColorAttachmentCount(setup) ? setup.colorLoad[i] : kLoadActionLoad;
    m_PendingDepthLoad = setup.depthLoad;
}

// Does nothing unless a bind is pending, so it can be called before any draw. The order inside
// matters: the framebuffer is bound first, because the invalidation and clear further down act on
// whatever is bound.
void FrameBufferGLES::PrepareForRender(bool fullClearFollows)
{
    if (!m_BindPending)
        return;
    const int32_t count = ColorAttachmentCount(m_ActiveSetup);
    uint32_t dontCareColors = 0;
    for (int32_t i = 0; i < count; ++i)
        if (m_PendingColorLoad[i] == kLoadActionDontCare)
            dontCareColors |= 1u << i;
    const bool dontCareDepth = m_PendingDepthLoad == kLoadActionDontCare;

    m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
    BindSetup(m_ActiveSetup, m_ActiveFramebuffer);
    // Kept apart from the setup because DiscardContents may later turn single entries into
    // don't-care before LeaveSetup reads them.
    for (int32_t i = 0; i < kMaxColorAttachments; ++i)
        m_ColorStore[i] = i < count ? m_CurrentSetup.colorStore[i] : kStoreActionStore;
    m_DepthStore = m_CurrentSetup.depthStore;

    // What the last target rendered gets its mips now that rendering moves on.
    m_Device.GenerateMipsForPendingSurfaces();
    // Queued only after the call above; the other way round, that call would find a target into
    // which nothing has been drawn yet.
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* color = m_CurrentSetup.color[i];
        if (color && (color->flags & kSurfaceHasMips) && (color->flags & kSurfaceAutoMips))
            m_Device.QueueMipGeneration(*AsSurfaceGLES(color));
    }

    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    if (caps.invalidateOnDontCareLoad)
        InvalidateAttachments(dontCareColors, dontCareDepth);
    else if (caps.clearOnDontCareLoad && !fullClearFollows && (dontCareColors != 0 || dontCareDepth))
    {
        // A clear is used only when all colours are don't-care: with two colours the full mask is
        // (1 << 2) - 1 = 3. A mask of 1 would leave colour 1 to be loaded, and a clear could wipe
        // it, so that case goes to invalidation. With no colours both sides are 0 and depth alone
        // is cleared.
        if (dontCareColors == (1u << count) - 1u)
        {
            const RenderSurfaceBase* depth = m_CurrentSetup.depth;
            const bool clearDepth = dontCareDepth && depth && !IsPlaceholderSurface(depth);
            // This clear does not pass through Clear, so the remembered stencil value would no
            // longer describe the surface.
            if (clearDepth)
                ForgetClearStencil();
            m_Device.ClearWithStateOverride(count > 0 && !IsPlaceholderSurface(m_CurrentSetup.color[0]), clearDepth, clearDepth && HasStencil(*depth),
                                            ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        }
        else
            InvalidateAttachments(dontCareColors, dontCareDepth);
    }
    // From here on SetViewport and SetScissor go straight to GL.
    m_BindPending = false;
}

// Makes a setup current without touching load or store actions; PrepareForRender adds those. The
// setup is copied, so later changes to the active one do not alter what counts as bound.
void FrameBufferGLES::BindSetup(const RenderTargetSetup& setup, GLESFramebufferName framebuffer)
{
    if (&setup != &m_CurrentSetup)
        m_CurrentSetup = setup;
    m_CurrentFramebuffer = framebuffer;
    m_CurrentValid = true;
    m_Api.BindFramebuffer(kGLESFramebufferDraw, framebuffer);
    SendViewportAndScissor();
}

// Sends only rectangles that differ from the last ones sent. InvalidateState empties those
// remembered values, so a non-empty request goes out again after outside GL changes.
void FrameBufferGLES::SendViewportAndScissor()
{
    const RectInt& viewport = m_RequestedViewport;
    if (!(viewport == m_GLViewport))
    {
        m_Api.gl.glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        m_GLViewport = viewport;
    }
    const RectInt& scissor = m_RequestedScissor;
    if (!(scissor == m_GLScissor))
    {
        m_Api.gl.glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
        m_GLScissor = scissor;
    }
}

// While a bind is pending the rectangle is only recorded; BindSetup sends it along with the
// framebuffer.
void FrameBufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_BindPending && !(rect == m_GLViewport))
    {
        m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
        m_GLViewport = rect;
    }
}

// Sets the rectangle alone. Whether scissoring is enabled is the device's state, which Clear asks
// for separately.
void FrameBufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_BindPending && !(rect == m_GLScissor))
    {
        m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
        m_GLScissor = rect;
    }
}

void FrameBufferGLES::Clear(uint32_t flags, const ColorRGBAf& color, float depthValue, int32_t stencilValue)
{
    const RenderSurfaceBase* color0 = ColorAttachmentCount(m_ActiveSetup) > 0 ? m_ActiveSetup.color[0] : nullptr;
    const RenderSurfaceBase* depth = m_ActiveSetup.depth;
    bool full = false;
    // Worked out only when PrepareForRender could use the answer, that is, when a bind is pending
    // and don't-care loads are done by clearing.
    if (m_Api.capsGLES->clearOnDontCareLoad && m_BindPending)
    {
        const RenderSurfaceBase* size = SizeSurface(m_ActiveSetup);
        const bool whole = size && m_RequestedViewport == RectInt(0, 0, size->width, size->height);
        const bool colorCleared = (flags & 1) || !color0 || IsPlaceholderSurface(color0);
        // A depth surface with stencil counts as cleared only if both bits are set: flags 7
        // qualify, while flags 3 leave the stencil out and make the clear not full.
        const bool depthCleared = !depth || IsPlaceholderSurface(depth) || ((flags & 2) && (!HasStencil(*depth) || (flags & 4)));
        full = whole && colorCleared && depthCleared;
    }
    // Has to come before the stencil check below, because carrying out the load actions can itself
    // forget the remembered stencil clear.
    PrepareForRender(full);
    const bool clearColor = (flags & 1) && color0 && !IsPlaceholderSurface(color0);
    const bool clearDepth = (flags & 2) && depth && !IsPlaceholderSurface(depth);
    bool clearStencil = (flags & 4) && depth && !IsPlaceholderSurface(depth) && HasStencil(*depth);
    if (clearStencil)
    {
        const RenderSurfaceBase* size = SizeSurface(m_ActiveSetup);
        const RectInt scissor = m_Device.GetScissorRect();
        // A scissor may reach past the surface and still count as whole: on a 1920 wide target, x
        // = -10 with width 1940 ends at 1930 and covers it, while x = 0 with width 1900 does not.
        const bool whole = size && (!m_Device.IsScissorEnabled() || (scissor.x <= 0 && scissor.y <= 0 && scissor.x + scissor.width >= size->width &&
                                                                      scissor.y + scissor.height >= size->height));
        // Only the stencil part is dropped; colour and depth still clear. After a whole clear to 0
        // at write count 12, another to 0 at count 12 is left out, but value 1 or count 13 clears
        // and records afresh.
        if (whole && depth == m_ClearStencilSurface && stencilValue == m_ClearStencilValue && m_Api.GetStencilWriteCount() == m_ClearStencilWrites)
            clearStencil = false;
        else
        {
            // A partial clear leaves mixed values behind, so nothing is remembered and the next
            // stencil clear is carried out.
            m_ClearStencilSurface = whole ? depth : nullptr;
            m_ClearStencilValue = stencilValue;
            m_ClearStencilWrites = m_Api.GetStencilWriteCount();
        }
    }
    m_Device.ClearWithStateOverride(clearColor, clearDepth, clearStencil, color, depthValue, stencilValue);
}

// Makes no GL call itself. For a bound surface the discard takes effect when LeaveSetup
// invalidates the attachment on the next target change.
void FrameBufferGLES::DiscardContents(RenderSurfaceBase& surface)
{
    if (&surface == m_ClearStencilSurface)
        ForgetClearStencil();
    // With a bind pending, PrepareForRender would overwrite these store actions from the setup
    // anyway.
    if (!m_BindPending)
    {
        for (int32_t i = 0; i < ColorAttachmentCount(m_CurrentSetup); ++i)
            if (m_CurrentSetup.color[i] == &surface)
                m_ColorStore[i] = kStoreActionDontCare;
        if (m_CurrentSetup.depth == &surface)
            m_DepthStore = kStoreActionDontCare;
    }
    surface.loadAction = kLoadActionDontCare;
}

void FrameBufferGLES::BeginFrame()
{
    ForgetClearStencil();
    SetRenderTargets(m_DefaultSetup);
    // Must follow SetRenderTargets, which fills the pending loads from the default setup.
    std::fill(std::begin(m_PendingColorLoad), std::end(m_PendingColorLoad), kLoadActionDontCare);
    m_PendingDepthLoad = kLoadActionDontCare;
}

void FrameBufferGLES::DiscardDefaultDepth(bool onlyWhenDefault)
{
    if (!m_Api.capsGLES->hasInvalidateFramebuffer)
        return;
    // Compares the framebuffer last bound, so a target that was set but not yet bound does not
    // count.
    if (onlyWhenDefault && !(m_CurrentFramebuffer == m_DefaultFramebuffer))
        return;
    InvalidateAttachments(0, true);
}

void FrameBufferGLES::InvalidateAttachments(uint32_t colorMask, bool depth)
{
    // Comes before the capability check, so the remembered stencil is dropped even where GL cannot
    // invalidate.
    if (depth)
        ForgetClearStencil();
    if (!m_Api.capsGLES->hasInvalidateFramebuffer || !m_Api.gl.glInvalidateFramebuffer)
        return;
    // Room for all colour slots plus depth and stencil, the largest list built below.
    uint32_t attachments[kMaxColorAttachments + 2];
    int32_t count = 0;
    // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL in place of attachment points. A mask
    // of 5 therefore gives a single GL_COLOR here, but attachments 0 and 2 on a framebuffer
    // object.
    if (m_CurrentFramebuffer.name == 0)
    {
        if (colorMask != 0)
            attachments[count++] = GL_COLOR;
        if (depth && IsDepthFormat(m_DefaultDepth->graphicsFormat))
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    else
    {
        for (int32_t i = 0; i < kMaxColorAttachments; ++i)
            if (colorMask & (1u << i))
                attachments[count++] = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        if (depth)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
    }
    if (count > 0)
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void FrameBufferGLES::InvalidateState()
{
    ForgetClearStencil();
    m_BindPending = true;
    // The targets may already hold rendering from before the interruption, so the coming bind must
    // load it; a leftover don't-care would throw it away.
    std::fill(std::begin(m_PendingColorLoad), std::end(m_PendingColorLoad), kLoadActionLoad);
    if (m_ActiveSetup.depth)
        m_PendingDepthLoad = kLoadActionLoad;
    // Asked from GL, since the remembered binding may no longer hold.
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(kGLESFramebufferDraw);
    m_GLViewport = m_GLScissor = RectInt(0, 0, 0, 0);
}

bool FrameBufferGLES::RemoveFromSetups(const RenderSurfaceBase& surface)
{
    // Closes the gap in place: removing B from A, B, C leaves A, C with count 2, and C's load and
    // store actions move with it from slot 2 to slot 1. Writing while reading works because kept
    // never passes i.
    auto remove = [&surface](RenderTargetSetup& setup) {
        bool found = false;
        int32_t kept = 0;
        for (int32_t i = 0; i < ColorAttachmentCount(setup); ++i)
        {
            if (setup.color[i] == &surface)
            {
                found = true;
                continue;
            }
            setup.color[kept] = setup.color[i];
            setup.colorLoad[kept] = setup.colorLoad[i];
            setup.colorStore[kept] = setup.colorStore[i];
            ++kept;
        }
        for (int32_t i = kept; i < kMaxColorAttachments; ++i)
            setup.color[i] = nullptr;
        setup.colorCount = kept;
        if (setup.depth == &surface)
        {
            setup.depth = nullptr;
            found = true;
        }
        return found;
    };
    // Two separate calls: joined in one || expression, a hit in the current setup would skip the
    // active one.
    const bool inCurrent = remove(m_CurrentSetup);
    const bool inActive = remove(m_ActiveSetup);
    // LeaveSetup ignores a setup marked invalid, and RestoreValidTarget finds a replacement for
    // it.
    if (inCurrent)
        m_CurrentValid = false;
    if (inActive)
        m_ActiveValid = false;
    return inCurrent || inActive;
}

// Keeps GL names rather than the surface, which is gone by the time ResetDefaultFramebuffer works
// through the lists. Zero means no object and is skipped.
void FrameBufferGLES::QueuePending(const RenderSurfaceGLES& surface)
{
    if (surface.textureID != 0)
        m_PendingTextures.push_back(surface.textureID);
    for (uint32_t name : {surface.renderbufferName, surface.stencilRenderbufferName})
        if (name != 0)
            m_PendingRenderbuffers.push_back(name);
}

void FrameBufferGLES::DeleteFramebuffersUsing(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer,
                                              const RenderSurfaceBase* forSurface)
{
    // Detaching below rebinds the draw framebuffer, so the present binding is noted first and put
    // back at the end.
    const GLESFramebufferName previous = m_Api.GetFramebufferBinding(kGLESFramebufferDraw);
    const uint32_t target = m_Api.capsGLES->blitReadTarget != 0 ? m_Api.capsGLES->blitReadTarget : GL_FRAMEBUFFER;
    bool previousDeleted = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_Cache.size(); ++i)
    {
        CacheEntry& entry = m_Cache[i];
        // An entry goes if it uses one of the names or was registered for the surface. Kept
        // entries are moved forward in order, so the cache stays sorted.
        if (!entry.key.Uses(texture, renderbuffer, stencilRenderbuffer) && (!forSurface || entry.registeredFor != forSurface))
        {
            m_Cache[kept++] = entry;
            continue;
        }
        // Registered framebuffers just drop out of the cache; no GL call is made on them.
        if (!entry.owned)
            continue;
        // Detached first: some drivers keep attachments of deleted framebuffers alive.
        m_Api.BindFramebuffer(kGLESFramebufferDraw, entry.name);
        for (int32_t c = 0; c < entry.key.colorCount; ++c)
            m_Api.gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(c), GL_RENDERBUFFER, 0);
        if (entry.key.hasDepth)
        {
            m_Api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // GL falls back to framebuffer 0 when the bound one is deleted, and binding the old name
        // again would refer to a deleted object.
        previousDeleted = previousDeleted || entry.name == previous;
        m_Api.DeleteFramebuffer(entry.name);
    }
    m_Cache.resize(kept);
    if (!previousDeleted && previous.name != kGLESNoName)
        m_Api.BindFramebuffer(kGLESFramebufferDraw, previous);
}

// If the bound setup lost a surface, a replacement is bound at once: the active setup when intact,
// otherwise the back buffer. If only the active setup is broken, the back buffer is merely
// recorded, since what is bound still holds. Binding the active setup leaves m_BindPending as it
// was, so outstanding load actions still run later.
void FrameBufferGLES::RestoreValidTarget()
{
    if (!m_CurrentValid)
    {
        if (m_ActiveValid)
        {
            m_ActiveFramebuffer = GetOrCreateFramebuffer(m_ActiveSetup);
            BindSetup(m_ActiveSetup, m_ActiveFramebuffer);
            return;
        }
        SetRenderTargets(m_DefaultSetup);
        PrepareForRender(false);
        return;
    }
    if (!m_ActiveValid)
        SetRenderTargets(m_DefaultSetup);
}

// The order is what counts: framebuffers go first, then the setups, then a valid target is
// restored, and the storage is released last, when this context no longer refers to it.
void FrameBufferGLES::DestroySurface(RenderSurfaceBase& surface, ContextMapGLES& contexts)
{
    if (&surface == m_ClearStencilSurface)
        ForgetClearStencil();
    RenderSurfaceGLES& gles = *AsSurfaceGLES(&surface);
    m_Api.DeleteFramebuffer(m_LayerResolveFramebuffer);
    m_LayerResolveFramebuffer = GLESFramebufferName{0, kGLESDeadContext};
    // Framebuffer objects are not shared between contexts, so the others cannot be cleaned up from
    // here. Their setups drop the surface now, and the names wait until ResetDefaultFramebuffer
    // runs for them.
    for (ContextRecordGLES* record : contexts.records)
    {
        if (record == &m_Owner)
            continue;
        record->frameBuffer->RemoveFromSetups(surface);
        record->frameBuffer->QueuePending(gles);
    }
    m_Device.ForgetMipGeneration(gles);
    DeleteFramebuffersUsing(gles.textureID, gles.renderbufferName, gles.stencilRenderbufferName, &surface);
    // Read again because the deletion may have taken the bound framebuffer with it.
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(kGLESFramebufferDraw);

    RemoveFromSetups(surface);
    // Checked before RestoreValidTarget, which can mark the active setup valid again.
    if (!m_ActiveValid)
        SubmitLogEntry(MakeLogEntry("RenderTexture warning: Destroying active render texture. Switching to main context.", kLogModeError,
                                    kFrameBufferFile, __LINE__));
    RestoreValidTarget();
    // Names the application shell handed in stay the shell's.
    if (gles.sharedReferences)
        DestroyRenderSurfaceGLES(m_Device, gles);
}

void FrameBufferGLES::ReleaseShellSurface(const RenderSurfaceBase& surface)
{
    // Compares addresses, so the copies kept as default surfaces do not match the shell's own
    // record.
    auto uses = [&surface](const RenderTargetSetup& setup) {
        for (int32_t i = 0; i < ColorAttachmentCount(setup); ++i)
            if (setup.color[i] == &surface)
                return true;
        return setup.depth == &surface;
    };
    if (uses(m_ActiveSetup) || uses(m_CurrentSetup))
    {
        // The back buffer going away is no render texture: the default target takes over.
        SetRenderTargets(m_DefaultSetup);
        // Done after SetRenderTargets, whose LeaveSetup still needs the outgoing setup. The
        // overwrite removes the last pointer to the surface, and the invalid mark keeps LeaveSetup
        // away until the next bind.
        m_CurrentSetup = m_DefaultSetup;
        m_CurrentValid = false;
    }
}

// Binds at once instead of waiting for a draw, and carries out the default setup's own load
// actions.
void FrameBufferGLES::BindDefaultFramebuffer()
{
    SetRenderTargets(m_DefaultSetup);
    PrepareForRender(false);
}

void FrameBufferGLES::RebuildDefaultSetup()
{
    InitRenderTargetSetup(m_DefaultSetup, m_DefaultColor, m_DefaultDepth);
}

void FrameBufferGLES::CreateDefaultFramebuffer(const RenderSurfaceBase& color, const RenderSurfaceBase& depth)
{
    ForgetClearStencil();
    CopyShellSurface(*m_DefaultColor, color, true);
    CopyShellSurface(*m_DefaultDepth, depth, false);
    // The framebuffer's key comes from the setup, so this must precede the lookup.
    RebuildDefaultSetup();
    m_DefaultFramebuffer = GetOrCreateFramebuffer(m_DefaultSetup);
}

void FrameBufferGLES::SetDefaultFramebufferSurfaces(const RenderSurfaceBase& color, const RenderSurfaceBase* depth, GLESFramebufferName framebuffer)
{
    ForgetClearStencil();
    // Must precede the copies: the key is computed from the old surfaces' names, and once they are
    // overwritten the old entry could not be found.
    ForgetFramebuffer(MakeFramebufferKey(m_DefaultSetup));
    CopyShellSurface(*m_DefaultColor, color, true);
    if (depth)
        CopyShellSurface(*m_DefaultDepth, *depth, false);
    else
    {
        // Without a depth surface the record is emptied and flagged rather than nulled, so
        // m_DefaultDepth stays valid to dereference.
        MakeEmptyBackBufferSurface(*m_DefaultDepth, false);
        m_DefaultDepth->flags = kSurfaceNoStorage;
    }
    RebuildDefaultSetup();
    Insert(MakeFramebufferKey(m_DefaultSetup), framebuffer, false);
    m_DefaultFramebuffer = framebuffer;
    // Drawing into the back buffer goes on in the new one, at its size.
    if (m_ActiveSetup.color[0] == m_DefaultColor)
        SetRenderTargets(m_DefaultSetup);
}

void FrameBufferGLES::RegisterFramebuffer(const RenderTargetSetup& setup, GLESFramebufferName framebuffer)
{
    // The shell updates its surfaces in place: what it registered for the
    // surface before is out of date.
    const RenderSurfaceBase* color = setup.color[0];
    if (color)
    {
        // Drops just the shell's earlier entries for this colour. Framebuffers made here stay,
        // even if they use the same surface.
        size_t kept = 0;
        for (size_t i = 0; i < m_Cache.size(); ++i)
            if (m_Cache[i].owned || m_Cache[i].registeredFor != color)
                m_Cache[kept++] = m_Cache[i];
        m_Cache.resize(kept);
    }
    // Without a colour 0 the entry is tied to no surface, so a later registration replaces it only
    // under an equal key.
    Insert(MakeFramebufferKey(setup), framebuffer, false, color);
}

void FrameBufferGLES::ResetDefaultFramebuffer(RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    ForgetClearStencil();
    // As in SetDefaultFramebufferSurfaces, the key has to be taken before the surfaces are
    // emptied.
    ForgetFramebuffer(MakeFramebufferKey(m_DefaultSetup));
    MakeEmptyBackBufferSurface(*m_DefaultColor, true);
    MakeEmptyBackBufferSurface(*m_DefaultDepth, false);
    // The caller gets pointers to records this object still owns and will free itself.
    color = m_DefaultColor;
    depth = m_DefaultDepth;
    RebuildDefaultSetup();
    Insert(MakeFramebufferKey(m_DefaultSetup), m_DefaultFramebuffer, false);
    // Precedes RestoreValidTarget so that any bind made there starts from GL's real binding and
    // sends its rectangles again.
    InvalidateState();
    RestoreValidTarget();
    // Surfaces destroyed while another context was current left this one's setups at that time;
    // only their framebuffers remain to be removed. The zeros match nothing.
    for (uint32_t texture : m_PendingTextures)
        DeleteFramebuffersUsing(texture, 0, 0);
    // QueuePending puts both renderbuffer names of a surface in this one list, so the stencil's
    // name is passed here as well.
    for (uint32_t renderbuffer : m_PendingRenderbuffers)
        DeleteFramebuffersUsing(0, renderbuffer, 0);
    m_PendingTextures.clear();
    m_PendingRenderbuffers.clear();
}
