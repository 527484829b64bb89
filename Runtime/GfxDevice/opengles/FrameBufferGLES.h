#pragma once
// The frame buffer manager of one GL context: render-target setups become
// GL framebuffer objects, made on first use and cached under a key of the
// attached surfaces. Binding is lazy: setting targets only records them;
// the framebuffer is bound, its viewport and scissor sent and its load
// actions carried out just before the next draw or clear. It also owns the
// back buffer's setup (the shell's default framebuffer), carries out
// don't-care load and store actions by invalidating or clearing
// attachments, queues rendered textures for their mips and drops the
// framebuffers of destroyed surfaces. Framebuffers the shell registers stay
// the shell's: they are forgotten, never deleted.
//
//     frameBuffer.SetRenderTargets(setup);   // no GL call
//     frameBuffer.PrepareForRender(false);   // bind, viewport, load actions
#include <cstdint>
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceGLES;
struct ColorRGBAf;
struct ContextMapGLES;
struct ContextRecordGLES;
struct ImageReference;
struct RenderSurfaceGLES;

// A GL framebuffer name with the context it belongs to.
using GLESFramebufferName = GLESObjectPair;

// What a framebuffer is made of; compared field by field.
struct FramebufferKeyGLES
{
    int32_t colorCount = 0;
    uint32_t colorTextures[kMaxColorAttachments] = {};
    uint32_t colorRenderbuffers[kMaxColorAttachments] = {};
    uint8_t hasDepth = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t depthTexture = 0;
    uint32_t depthStencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t depthSlice = 0;
    int32_t cubemapFace = 0;

    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const;
    // Whether any attachment is the texture id or one of the renderbuffers (0 never matches).
    bool Uses(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer) const;
};

// Every surface of the setup is a RenderSurfaceGLES.
FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetup& setup);
// Zeroed, with the pair (one colour when there is one), mip 0, face -1, slice 0.
void InitRenderTargetSetup(RenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);

class FrameBufferGLES
{
public:
    FrameBufferGLES(GfxDeviceGLES& device, ContextRecordGLES& owner);
    ~FrameBufferGLES();
    FrameBufferGLES(const FrameBufferGLES&) = delete;
    FrameBufferGLES& operator=(const FrameBufferGLES&) = delete;
    // Deletes the framebuffers it made and its blit program (its context current).
    void ReleaseObjects();

    // The device's operations.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // Binds a pending setup; a full clear that follows spares the clear of
    // don't-care attachments.
    void PrepareForRender(bool fullClearFollows);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // Flags: bit 0 colour, bit 1 depth, bit 2 stencil.
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int32_t stencil);
    void DiscardContents(RenderSurfaceBase& surface);
    // The back buffer becomes the target, none of its contents needed.
    void BeginFrame();
    // Invalidates the current depth and stencil; with the flag only while the back buffer is bound.
    void DiscardDefaultDepth(bool onlyWhenDefault);
    // GL state may have changed outside the device.
    void InvalidateState();
    // The frame buffer side of a surface going, then its storage.
    void DestroySurface(RenderSurfaceBase& surface, ContextMapGLES& contexts);
    void BindDefaultFramebuffer();
    void CreateDefaultFramebuffer(const RenderSurfaceBase& color, const RenderSurfaceBase& depth);
    // After a context change: empty back-buffer surfaces, handed back.
    void ResetDefaultFramebuffer(RenderSurfaceBase*& color, RenderSurfaceBase*& depth);
    GLESFramebufferName GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    // Invalidates the current attachments where the context can.
    void InvalidateAttachments(uint32_t colorMask, bool depth);

    // The application shell's entries: its surface records are copied.
    void SetDefaultFramebufferSurfaces(const RenderSurfaceBase& color, const RenderSurfaceBase* depth, GLESFramebufferName framebuffer);
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLESFramebufferName framebuffer);
    // A registered framebuffer is forgotten; GL keeps it.
    void ForgetFramebuffer(const FramebufferKeyGLES& key);
    // A shell surface about to go: setups that use it give way to the back
    // buffer's (it is no render texture, so no warning).
    void ReleaseShellSurface(const RenderSurfaceBase& surface);

    // Pixels out of the current target (FrameBufferGLESReadback.cpp); the
    // pending bind is carried out first by the device.
    void ResolveColorSurface(RenderSurfaceGLES& destination, RenderSurfaceGLES& source);
    void GrabIntoRenderTexture(RenderSurfaceGLES& destination, int32_t x, int32_t y, int32_t width, int32_t height);
    void ResolveDepthIntoTexture(RenderSurfaceGLES& depth);
    // Depth from one surface's rectangle (and slice) into another's, through framebuffers of their own.
    void BlitDepth(RenderSurfaceGLES& source, int32_t sourceSlice, const RectInt& sourceRect, RenderSurfaceGLES& destination,
                   int32_t destinationSlice, const RectInt& destinationRect);
    // The image must hold destination rows times its row bytes past the offset (the device checks).
    bool ReadPixels(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX, int32_t destinationY);
    bool NeedsResolveCopy(const RenderSurfaceGLES& source, const RenderSurfaceGLES* destination);
    // A single-sampled copy of the source bound for reading; null when none is needed.
    RenderSurfaceGLES* ResolveToTemporary(RenderSurfaceGLES& source, const RenderSurfaceGLES* destination);
    void DestroyTemporary(RenderSurfaceGLES* temporary);

    const RenderTargetSetup& GetCurrentSetup() const { return m_CurrentSetup; }
    const RenderTargetSetup& GetActiveSetup() const { return m_ActiveSetup; }
    const RenderTargetSetup& GetDefaultSetup() const { return m_DefaultSetup; }
    GLESFramebufferName GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    GLESFramebufferName GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    RenderSurfaceGLES& GetDefaultColor() { return *m_DefaultColor; }
    RenderSurfaceGLES& GetDefaultDepth() { return *m_DefaultDepth; }
    bool IsBindPending() const { return m_BindPending; }
    // The device's own framebuffer binds need the setup bound again.
    void SetBindPending() { m_BindPending = true; }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    int32_t GetColorStoreAction(int32_t index) const { return m_ColorStore[index]; }
    // Resolve temporaries made so far, and those not yet destroyed.
    uint32_t GetTemporariesMade() const { return m_TemporariesMade; }
    uint32_t GetLiveTemporaries() const { return m_LiveTemporaries; }
    int32_t GetDepthStoreAction() const { return m_DepthStore; }

private:
    struct CacheEntry
    {
        FramebufferKeyGLES key;
        GLESFramebufferName name;
        // Made here (deleted here) or registered by the shell.
        bool owned = false;
        // The shell's colour surface it was registered for.
        const RenderSurfaceBase* registeredFor = nullptr;
    };
    CacheEntry* Find(const FramebufferKeyGLES& key);
    void Insert(const FramebufferKeyGLES& key, GLESFramebufferName name, bool owned, const RenderSurfaceBase* registeredFor = nullptr);
    void AttachTexture(uint32_t attachment, const RenderSurfaceGLES& surface, const RenderTargetSetup& setup);
    // The attachments' common debug label, when they all carry the same one.
    void LabelFramebuffer(GLESFramebufferName framebuffer, const RenderTargetSetup& setup, const FramebufferKeyGLES& key);
    void LeaveSetup();
    void BindSetup(const RenderTargetSetup& setup, GLESFramebufferName framebuffer);
    void SendViewportAndScissor();
    void RebuildDefaultSetup();
    void RestoreValidTarget();
    // The cached framebuffers of the names (or registered for the surface) go.
    void DeleteFramebuffersUsing(uint32_t texture, uint32_t renderbuffer, uint32_t stencilRenderbuffer,
                                 const RenderSurfaceBase* forSurface = nullptr);
    // Takes the surface out of this context's setups; true when it was in one.
    bool RemoveFromSetups(const RenderSurfaceBase& surface);
    void QueuePending(const RenderSurfaceGLES& surface);

    GfxDeviceGLES& m_Device;
    ContextRecordGLES& m_Owner;
    ApiGLES& m_Api;
    dynamic_array<CacheEntry> m_Cache{kMemGfxDevice};
    RenderTargetSetup m_DefaultSetup;
    RenderTargetSetup m_CurrentSetup;
    GLESFramebufferName m_CurrentFramebuffer{0, kGLESDeadContext};
    RectInt m_GLViewport{0, 0, 0, 0};
    RectInt m_GLScissor{0, 0, 0, 0};
    bool m_CurrentValid = true;
    RenderTargetSetup m_ActiveSetup;
    GLESFramebufferName m_ActiveFramebuffer{0, kGLESDeadContext};
    RectInt m_RequestedViewport{0, 0, 0, 0};
    RectInt m_RequestedScissor{0, 0, 0, 0};
    bool m_ActiveValid = true;
    int32_t m_PendingColorLoad[kMaxColorAttachments] = {};
    int32_t m_PendingDepthLoad = 0;
    int32_t m_ColorStore[kMaxColorAttachments] = {};
    int32_t m_DepthStore = 0;
    bool m_BindPending = true;
    // The depth-stencil surface whose stencil was last cleared whole, the
    // value it holds and the API's stencil-write count then: a whole stencil
    // clear to that value while nothing wrote stencil since changes nothing
    // and is left out. Null when not known.
    const RenderSurfaceBase* m_ClearStencilSurface = nullptr;
    int32_t m_ClearStencilValue = 0;
    uint64_t m_ClearStencilWrites = 0;
    void ForgetClearStencil() { m_ClearStencilSurface = nullptr; }
    BlitProgramGLES m_Blit;
    GLESFramebufferName m_DefaultFramebuffer{0, kGLESDeadContext};
    RenderSurfaceGLES* m_DefaultColor = nullptr;
    RenderSurfaceGLES* m_DefaultDepth = nullptr;
    // Surfaces destroyed while another context was current.
    dynamic_array<uint32_t> m_PendingTextures{kMemGfxDevice};
    dynamic_array<uint32_t> m_PendingRenderbuffers{kMemGfxDevice};
    GLESFramebufferName m_LayerResolveFramebuffer{0, kGLESDeadContext};
    uint32_t m_TemporariesMade = 0;
    uint32_t m_LiveTemporaries = 0;
};
