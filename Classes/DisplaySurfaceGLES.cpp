// The OpenGL ES display surface: a context sharing the master context's
// objects, the system framebuffer over the view's drawable, an optional
// target framebuffer (another rendering size, or a texture cache's texture
// over a pixel buffer) and MSAA framebuffer, one depth/stencil renderbuffer,
// and the engine's render surfaces over them.
// Every GL call runs in a scope for the surface's context; framebuffers are
// bound through the engine's GL device so that its state cache stays right.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstdio>
#include <initializer_list>
#include <new>
#include "Classes/AppControllerState.h"
#include "Classes/CVTextureCache.h"
#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurface.h"
#include "Classes/QuarnAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/RenderingGLES.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellGLContext.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kDisplaySurfaceGLESFile = "Classes/DisplaySurfaceGLES";
// These formats serve twice: as storage formats for renderbuffers and as the format given to the
// engine's render surfaces, so both sides describe the same memory.
constexpr uint32_t kColorFormatRGBA8 = 0x8058;
constexpr uint32_t kDepthFormatPackedDepthStencil = 0x88F0;
constexpr uint32_t kDepthFormatDepth24 = 0x81A6;
constexpr GLenum kDiscardColorDepthStencil[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
constexpr GLenum kDiscardDepthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};

ShellGLContext* ContextOf(const QuarnDisplaySurfaceGLES& surface)
{
    return static_cast<ShellGLContext*>(surface.context);
}

// Decides between core OpenGL ES 3 calls and extension calls. It reads the surface's own context,
// so callers make sure that there is one.
bool HasES3(const QuarnDisplaySurfaceGLES& surface)
{
    return ShellGLContextGetAPI(ContextOf(surface)) >= 3;
}

// OpenGL ES 2 has one framebuffer target for drawing and reading.
GLenum DrawTarget(const QuarnDisplaySurfaceGLES& surface)
{
    return HasES3(surface) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

GLenum ReadTarget(const QuarnDisplaySurfaceGLES& surface)
{
    return HasES3(surface) ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// A sample count of 0 or 1 means no multisampling; 4 counts only where the device supports it.
bool UsesMSAA(const QuarnDisplaySurfaceGLES& surface)
{
    return IsMSAASupportedGLES() && surface.msaaSampleCount > 1;
}

// An incomplete framebuffer draws nothing or garbage: say which part it is.
void CheckFramebuffer(const QuarnDisplaySurfaceGLES& surface, const char* part)
{
    // Looks at whatever is bound for drawing, so it has to be called while the framebuffer in
    // question is still bound. A failure is logged and the build carries on.
    const GLenum status = glCheckFramebufferStatus(DrawTarget(surface));
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    char message[128];
    std::snprintf(message, sizeof(message), "OpenGL ES display surface: the %s framebuffer is incomplete (0x%x)", part, status);
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kDisplaySurfaceGLESFile, __LINE__));
}

// Multisampled storage: the OpenGL ES 3 call, else the APPLE one where the
// discard flag allows it.
// The target texture of a surface that asks for a texture cache: a cache on
// the surface's context and from it a BGRA texture of the target size over a
// new pixel buffer (what the render plug-in reads). Without either the cache
// is released again and the surface keeps no cache.
void ReleaseTextureCacheTarget(QuarnDisplaySurfaceGLES& surface)
{
    // The texture and the pixel buffer are given up before the cache they came from. Surfaces
    // without a cache come through here too, with three null pointers.
    ReleaseCVTextureCacheTexture(surface.textureCacheTexture);
    MediaPixelBuffer* buffer = static_cast<MediaPixelBuffer*>(surface.pixelBuffer);
    MediaRelease(buffer);
    ReleaseCVTextureCache(surface.textureCache);
    surface.textureCache = surface.textureCacheTexture = surface.pixelBuffer = nullptr;
}

void CreateTextureCacheTarget(QuarnDisplaySurfaceGLES& surface)
{
    surface.textureCache = CreateCVTextureCache();
    // A null cache is the failure signal: CreateTargetPart tests textureCache afterwards and
    // generates a plain texture instead.
    if (!surface.textureCache)
        return;
    MediaPixelBuffer* buffer = nullptr;
    surface.textureCacheTexture = CreateBGRA32TextureFromCVTextureCache(surface.textureCache, surface.targetWidth, surface.targetHeight, &buffer);
    surface.pixelBuffer = buffer;
    surface.targetColorTexture = GetGLTextureFromCVTextureCache(surface.textureCacheTexture);
    // A name of 0 means that no usable texture came out. Releasing everything sets textureCache
    // back to null, so the caller sees the same state as when the cache itself could not be made.
    if (surface.targetColorTexture == 0)
        ReleaseTextureCacheTarget(surface);
}

// Allocates for the renderbuffer bound at the time of the call, at the target size and the
// surface's sample count. Colour and depth both come through here, which keeps their sizes and
// sample counts equal, as a complete framebuffer requires.
void MultisampledStorage(const QuarnDisplaySurfaceGLES& surface, GLenum format)
{
    const GLsizei samples = surface.msaaSampleCount;
    const GLsizei width = static_cast<GLsizei>(surface.targetWidth), height = static_cast<GLsizei>(surface.targetHeight);
    if (HasES3(surface))
    {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        return;
    }
    if (!IsDiscardSupportedGLES())
        return;
    if (auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(
            ShellGLGetExtensionProc("GL_APPLE_framebuffer_multisample", "glRenderbufferStorageMultisampleAPPLE")))
        storage(GL_RENDERBUFFER, samples, format, width, height);
}

// Tells the driver that the attachments' contents are no longer needed, which spares tile-based
// GPUs from writing them to memory. The contents are undefined afterwards, so call it only after
// the last read.
void Discard(const QuarnDisplaySurfaceGLES& surface, GLenum target, const GLenum* attachments, GLsizei count)
{
    if (HasES3(surface))
    {
        glInvalidateFramebuffer(target, count, attachments);
        return;
    }
    if (!IsDiscardSupportedGLES())
        return;
    if (auto discard =
            reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(ShellGLGetExtensionProc("GL_EXT_discard_framebuffer", "glDiscardFramebufferEXT")))
        discard(target, count, attachments);
}

// Takes the count from the array's type, so it cannot drift from the list: kDiscardDepthStencil
// passes 2, kDiscardColorDepthStencil 3.
template <size_t N>
void Discard(const QuarnDisplaySurfaceGLES& surface, GLenum target, const GLenum (&attachments)[N])
{
    Discard(surface, target, attachments, static_cast<GLsizei>(N));
}

// The name is taken by reference and set to 0, the record's mark for a part that is not built, so
// a second call does nothing.
void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
    name = 0;
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteFramebuffers(1, &name);
    name = 0;
}

void DestroySurface(RenderSurfaceBase*& surface)
{
    EngineDestroyRenderSurface(surface);
    surface = nullptr;
}

// Builds, presents and releases the parts of a surface; the state lives in the record, none of it
// in this object. The parts depend on each other in the order system, target, depth, engine
// surfaces: depth attaches to a framebuffer made earlier, and the engine surfaces wrap the GL
// names of the other three. Each GL part's Create method first calls its Release method, so it can
// be repeated for a rebuild.
class DisplaySurfaceFunctionsGLES final : public DisplaySurfaceFunctions
{
public:
    QuarnDisplaySurfaceBase* CreateRecord(int32_t api, ShellView* layer) override
    {
        void* memory = AllocateMemory(sizeof(QuarnDisplaySurfaceGLES), alignof(QuarnDisplaySurfaceGLES), kMemDefault, 0,
                                      kDisplaySurfaceGLESFile, __LINE__);
        // The empty parentheses zero the whole record. The Release methods rely on it, since they
        // read 0 and null as not built.
        QuarnDisplaySurfaceGLES* surface = new (memory) QuarnDisplaySurfaceGLES();
        surface->api = api;
        surface->layer = layer;
        surface->context = CreateSharedContextGLES(static_cast<ShellGLContext*>(MasterGraphicsContext()));
        return surface;
    }

    // Gives back only the context and the memory. GL objects and engine surfaces have to be
    // released beforehand, while the record still holds their names.
    void DestroyRecord(QuarnDisplaySurfaceBase* surface) override
    {
        if (!surface)
            return;
        QuarnDisplaySurfaceGLES* gles = static_cast<QuarnDisplaySurfaceGLES*>(surface);
        ReleaseSharedContextGLES(ContextOf(*gles));
        gles->~QuarnDisplaySurfaceGLES();
        FreeMemory(gles, kMemDefault);
    }

    bool HasSystemPart(const QuarnDisplaySurfaceBase& surface) const override
    {
        return static_cast<const QuarnDisplaySurfaceGLES&>(surface).systemFramebuffer != 0;
    }

    bool IsMSAASupported(const QuarnDisplaySurfaceBase&) const override { return IsMSAASupportedGLES(); }

    void CreateSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        // Comes before the new names are generated, which would overwrite the old ones and leak
        // them. With neither a target nor an MSAA framebuffer it also deletes the depth
        // renderbuffer, so the depth part must then be rebuilt as well.
        ReleaseSystemPart(surface);
        ContextScopeGLES scope(&surface);
        // The headless drawable has no compositor: whether the picture keeps
        // its alpha ("preserveFramebufferAlpha") changes nothing here.
        gles.colorFormat = kColorFormatRGBA8;
        if (!gles.context)
            return;
        glGenRenderbuffers(1, &gles.systemColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gles.systemColorRenderbuffer);
        // The storage comes from the view's drawable instead of glRenderbufferStorage, which is
        // what allows the renderbuffer to be presented. The call takes no renderbuffer name: the
        // bind above selects it.
        ShellGLContextRenderbufferStorage(ContextOf(gles), gles.systemWidth, gles.systemHeight);
        glGenFramebuffers(1, &gles.systemFramebuffer);
        EngineBindFramebufferGLES(kGLESDrawFramebuffer, gles.systemFramebuffer);
        glFramebufferRenderbuffer(DrawTarget(gles), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gles.systemColorRenderbuffer);
        CheckFramebuffer(gles, "system");
    }

    void CreateTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        ReleaseTargetPart(surface);
        ContextScopeGLES scope(&surface);
        gles.colorFormat = kColorFormatRGBA8;
        if (!gles.context)
            return;
        const GLsizei width = static_cast<GLsizei>(gles.targetWidth), height = static_cast<GLsizei>(gles.targetHeight);
        // A separate target is needed only when the picture cannot go straight to the drawable.
        // For a 2048x1536 system size, a 1024x768 target gets its own framebuffer; an equal size
        // without a texture cache gets none, and targetFramebuffer stays 0.
        if (gles.targetWidth != gles.systemWidth || gles.targetHeight != gles.systemHeight || gles.useTextureCache)
        {
            if (gles.useTextureCache)
                CreateTextureCacheTarget(gles);
            // The cache's failures are printed where they happen; the engine
            // then draws into a texture of the surface's own.
            const bool cached = gles.textureCache != nullptr;
            if (!cached)
                glGenTextures(1, &gles.targetColorTexture);
            // The texture is bound with a direct GL call, so the previous binding is read here and
            // put back below; otherwise the engine would go on with a different texture bound than
            // it left.
            GLint previousTexture = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
            glBindTexture(GL_TEXTURE_2D, gles.targetColorTexture);
            // The texture has a single level, and GL's default minifying filter expects mipmaps,
            // without which the texture would be incomplete. Clamping is also what OpenGL ES 2
            // demands for sizes that are not powers of two.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // A cached texture already has its storage in the pixel buffer. Allocating here would
            // cut that link, and the plug-in would no longer see the picture.
            if (!cached)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenFramebuffers(1, &gles.targetFramebuffer);
            EngineBindFramebufferGLES(kGLESDrawFramebuffer, gles.targetFramebuffer);
            glFramebufferTexture2D(DrawTarget(gles), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gles.targetColorTexture, 0);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
            CheckFramebuffer(gles, "target");
        }
        // Independent of the target above: a surface may have both, in which case the engine draws
        // into the MSAA framebuffer and PreparePresent resolves it into the target.
        if (UsesMSAA(gles))
        {
            glGenRenderbuffers(1, &gles.msaaColorRenderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, gles.msaaColorRenderbuffer);
            glGenFramebuffers(1, &gles.msaaFramebuffer);
            EngineBindFramebufferGLES(kGLESDrawFramebuffer, gles.msaaFramebuffer);
            MultisampledStorage(gles, gles.colorFormat);
            glFramebufferRenderbuffer(DrawTarget(gles), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gles.msaaColorRenderbuffer);
            CheckFramebuffer(gles, "MSAA");
        }
    }

    void CreateDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        // Runs before the early return, so that switching depth off also removes a buffer left
        // from an earlier build.
        ReleaseDepthPart(surface);
        if (gles.disableDepthAndStencil || !gles.context)
            return;
        ContextScopeGLES scope(&surface);
        const bool packed = IsPackedDepthStencilSupportedGLES();
        // The packed format holds depth and stencil in one renderbuffer; the fallback has depth
        // only, and the surface then has no stencil.
        gles.depthFormat = packed ? kDepthFormatPackedDepthStencil : kDepthFormatDepth24;
        glGenRenderbuffers(1, &gles.depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, gles.depthRenderbuffer);
        // The depth buffer must have as many samples as the colour buffer it is attached beside,
        // or the framebuffer is incomplete.
        if (UsesMSAA(gles))
            MultisampledStorage(gles, gles.depthFormat);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, gles.depthFormat, static_cast<GLsizei>(gles.targetWidth), static_cast<GLsizei>(gles.targetHeight));
        // Picks the framebuffer the engine draws into, in the same order of preference as
        // CreateEngineSurfaces; the two choices have to change together. The target part must
        // already be built, or depth would end up on the system framebuffer.
        const uint32_t framebuffer = gles.msaaFramebuffer ? gles.msaaFramebuffer : gles.targetFramebuffer ? gles.targetFramebuffer : gles.systemFramebuffer;
        EngineBindFramebufferGLES(kGLESDrawFramebuffer, framebuffer);
        glFramebufferRenderbuffer(DrawTarget(gles), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gles.depthRenderbuffer);
        if (packed)
            glFramebufferRenderbuffer(DrawTarget(gles), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gles.depthRenderbuffer);
        CheckFramebuffer(gles, gles.msaaFramebuffer ? "MSAA (with depth)" : gles.targetFramebuffer ? "target (with depth)" : "system (with depth)");
    }

    void CreateEngineSurfaces(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        // The framebuffers are registered with the surface's context.
        ContextScopeGLES scope(&surface);
        RenderSurfaceDesc system;
        system.width = static_cast<int32_t>(gles.systemWidth);
        system.height = static_cast<int32_t>(gles.systemHeight);
        RenderSurfaceDesc target = system;
        target.width = static_cast<int32_t>(gles.targetWidth);
        target.height = static_cast<int32_t>(gles.targetHeight);
        // The engine counts a picture without multisampling as one sample, so 0 and 1 both become
        // 1, while 4 stays 4.
        target.samples = gles.msaaSampleCount > 1 ? gles.msaaSampleCount : 1;

        // The engine draws into the first that exists: MSAA, target, system.
        uint32_t texture = 0, renderbuffer = gles.systemColorRenderbuffer, framebuffer = gles.systemFramebuffer;
        if (gles.msaaFramebuffer != 0)
        {
            renderbuffer = gles.msaaColorRenderbuffer;
            framebuffer = gles.msaaFramebuffer;
        }
        else if (gles.targetFramebuffer != 0)
        {
            texture = gles.targetColorTexture;
            renderbuffer = 0;
            framebuffer = gles.targetFramebuffer;
        }
        // The previous surface is passed in and the result stored back in the same slot, so a
        // rebuild starts from the old surface instead of dropping its pointer.
        gles.engineColorBuffer = EngineCreateRenderSurfaceGLES(gles.engineColorBuffer, true, texture, renderbuffer, gles.colorFormat, target);
        if (gles.depthRenderbuffer != 0)
            gles.engineDepthBuffer = EngineCreateRenderSurfaceGLES(gles.engineDepthBuffer, false, 0, gles.depthRenderbuffer, gles.depthFormat, target);
        else
            gles.engineDepthBuffer = EngineCreateDummySurface(gles.engineDepthBuffer, false, target);
        EngineRegisterFramebufferGLES(gles.engineColorBuffer, gles.engineDepthBuffer, framebuffer);

        // A separate system pair exists only when the engine draws somewhere else first. Otherwise
        // the engine's own buffers already wrap the system framebuffer, and a pair left from an
        // earlier configuration is destroyed.
        if (gles.msaaFramebuffer != 0 || gles.targetFramebuffer != 0)
        {
            gles.systemColorBuffer = EngineCreateRenderSurfaceGLES(gles.systemColorBuffer, true, 0, gles.systemColorRenderbuffer, gles.colorFormat, system);
            gles.systemDepthBuffer = EngineCreateDummySurface(gles.systemDepthBuffer, false, system);
            EngineRegisterFramebufferGLES(gles.systemColorBuffer, gles.systemDepthBuffer, gles.systemFramebuffer);
        }
        else
        {
            DestroySurface(gles.systemColorBuffer);
            DestroySurface(gles.systemDepthBuffer);
        }
        // With both framebuffers the engine's colour buffer is the multisampled one, and the
        // resolved picture lies in the target texture. This surface gives PreparePresent that
        // texture to copy from.
        if (gles.msaaFramebuffer != 0 && gles.targetFramebuffer != 0)
            gles.resolvedColorBuffer =
                EngineCreateRenderSurfaceGLES(gles.resolvedColorBuffer, true, gles.targetColorTexture, 0, gles.colorFormat, target);
        else
            DestroySurface(gles.resolvedColorBuffer);
    }

    void ReleaseSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        ContextScopeGLES scope(&surface);
        if (gles.context)
        {
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            // Unbound through the engine before the deletion. GL resets the binding of a deleted
            // framebuffer by itself, which the engine's state cache would not notice.
            EngineBindFramebufferGLES(kGLESDrawFramebuffer, 0);
            if (gles.systemColorRenderbuffer != 0)
            {
                glBindRenderbuffer(GL_RENDERBUFFER, gles.systemColorRenderbuffer);
                // Asking for a size of 0 by 0 lets go of the drawable's storage before the name is
                // deleted. It acts on the bound renderbuffer, hence the bind just before it.
                ShellGLContextRenderbufferStorage(ContextOf(gles), 0, 0);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
            }
            DeleteRenderbuffer(gles.systemColorRenderbuffer);
            // The depth buffer hangs on the system framebuffer when nothing else exists.
            if (gles.targetFramebuffer == 0 && gles.msaaFramebuffer == 0)
                DeleteRenderbuffer(gles.depthRenderbuffer);
            DeleteFramebuffer(gles.systemFramebuffer);
        }
        // Also done without a context, where nothing could be deleted, so that HasSystemPart
        // reports false in either case.
        gles.systemColorRenderbuffer = gles.systemFramebuffer = 0;
        if (gles.targetFramebuffer == 0 && gles.msaaFramebuffer == 0)
            gles.depthRenderbuffer = 0;
    }

    void ReleaseTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        ContextScopeGLES scope(&surface);
        if (gles.targetColorTexture != 0)
        {
            // A cache's texture goes with it below; its name is deleted at
            // once all the same, so the GL device forgets it either way.
            if (gles.context && !gles.textureCache)
                glDeleteTextures(1, &gles.targetColorTexture);
            EngineTextureDeletedGLES(gles.targetColorTexture);
            gles.targetColorTexture = 0;
        }
        ReleaseTextureCacheTarget(gles);
        if (gles.context)
        {
            // Both binding points are cleared because Resolve and the discards leave these
            // framebuffers bound for reading as well as for drawing.
            EngineBindFramebufferGLES(kGLESDrawFramebuffer, 0);
            EngineBindFramebufferGLES(kGLESReadFramebuffer, 0);
            DeleteFramebuffer(gles.targetFramebuffer);
            DeleteRenderbuffer(gles.msaaColorRenderbuffer);
            DeleteFramebuffer(gles.msaaFramebuffer);
        }
        gles.targetFramebuffer = gles.msaaColorRenderbuffer = gles.msaaFramebuffer = 0;
    }

    void ReleaseDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        ContextScopeGLES scope(&surface);
        if (gles.context)
            DeleteRenderbuffer(gles.depthRenderbuffer);
        gles.depthRenderbuffer = 0;
    }

    // Destroys only the engine's wrappers; the GL objects stay until their own parts are released.
    // Empty slots are passed on as null, and each slot is null afterwards, so CreateEngineSurfaces
    // can fill them again.
    void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        for (RenderSurfaceBase** slot :
             {&gles.engineColorBuffer, &gles.systemColorBuffer, &gles.engineDepthBuffer, &gles.systemDepthBuffer, &gles.resolvedColorBuffer})
            DestroySurface(*slot);
    }

    // Brings the finished picture into the system framebuffer in a fixed order: resolve,
    // screenshot, plug-in callback, copy, discard. The discard has to stay last, because the
    // earlier steps read what it throws away.
    void PreparePresent(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        if (!gles.context)
            return;
        // Where the single-sampled picture is after the resolve. Without MSAA the engine has drawn
        // there directly, so the screenshot can read the same framebuffer in both cases.
        const uint32_t resolveTarget = gles.targetFramebuffer ? gles.targetFramebuffer : gles.systemFramebuffer;
        {
            ContextScopeGLES scope(&surface);
            if (UsesMSAA(gles) && gles.msaaFramebuffer != 0)
                Resolve(gles, resolveTarget);
            // Read after the resolve, since pixels cannot be read directly from a multisampled
            // framebuffer.
            if (gles.allowScreenshot && EngineIsScreenshotPending())
            {
                EngineBindFramebufferGLES(kGLESReadFramebuffer, resolveTarget);
                EngineCaptureScreenshot();
            }
        }
        if (gCurrentController)
        {
            // Called after the resolve and before the copy and the discard, so the target still
            // holds the complete frame. The surface's context scope has already ended here.
            RenderPluginDelegate* delegate = gCurrentController->GetRenderDelegate();
            if (delegate && delegate->Implements(LifeCycleListener::kOnFrameResolved))
                delegate->OnFrameResolved();
        }
        // Without a target texture the picture is already in the system framebuffer, drawn or
        // resolved there, and there is nothing to copy. The copy runs in the main display's
        // context, whichever screen the surface belongs to.
        if (gles.targetColorTexture != 0)
        {
            ContextScopeGLES scope(static_cast<ShellGLContext*>(MainDisplayContextGLES()));
            ShellAssert(gles.systemColorBuffer != nullptr && gles.systemDepthBuffer != nullptr,
                        "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            if (gles.systemColorBuffer && gles.systemDepthBuffer)
                EngineCopyToSystemSurface(gles.resolvedColorBuffer ? gles.resolvedColorBuffer : gles.engineColorBuffer, gles.systemColorBuffer,
                                          gles.systemDepthBuffer);
        }
        if (IsDiscardSupportedGLES())
            DiscardAfterPresent(gles);
    }

    void Present(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        // Without a system renderbuffer there is nothing to show, for instance after
        // ReleaseSystemPart.
        if (!gles.context || gles.systemColorRenderbuffer == 0)
            return;
        ContextScopeGLES scope(&surface);
        // Presenting takes a context and no renderbuffer name, so the colour renderbuffer has to
        // be the bound one.
        glBindRenderbuffer(GL_RENDERBUFFER, gles.systemColorRenderbuffer);
        ShellGLContextPresentRenderbuffer(ContextOf(gles));
    }

    void StartFrameRendering(QuarnDisplaySurfaceBase&) override {}
    void EndFrameRendering(QuarnDisplaySurfaceBase&) override {}

    void* GetContext(const QuarnDisplaySurfaceBase& surface) const override
    {
        return static_cast<const QuarnDisplaySurfaceGLES&>(surface).context;
    }

    void MakeContextCurrent(QuarnDisplaySurfaceBase& surface) override
    {
        // While the render thread owns the device the context is current
        // there: it comes over for the switch and goes back with it.
        GfxDeviceContextScope device;
        void* context = GetContext(surface);
        // The engine's record of the current context changes only when the switch succeeded; after
        // a failure it keeps naming the old one.
        if (ShellGLContextSetCurrent(static_cast<ShellGLContext*>(context)))
            EngineSetCurrentContextGLES(context);
    }

private:
    // The multisampled picture into the target (or system) framebuffer.
    static void Resolve(const QuarnDisplaySurfaceGLES& gles, uint32_t destination)
    {
        EngineBindFramebufferGLES(kGLESReadFramebuffer, gles.msaaFramebuffer);
        EngineBindFramebufferGLES(kGLESDrawFramebuffer, destination);
        // Only colour is resolved, so the multisampled depth and stencil can be dropped before the
        // blit.
        Discard(gles, ReadTarget(gles), kDiscardDepthStencil);
        if (HasES3(gles))
        {
            const GLint width = static_cast<GLint>(gles.targetWidth), height = static_cast<GLint>(gles.targetHeight);
            // A multisampled blit in OpenGL ES 3 needs identical source and destination
            // rectangles, so it cannot scale. The target size also fits when the destination is
            // the system framebuffer, because CreateTargetPart makes a separate target whenever
            // the two sizes differ.
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            return;
        }
        // The extension's call has no parameters: it takes source and destination from the read
        // and draw bindings made above.
        if (auto resolve = reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
                ShellGLGetExtensionProc("GL_APPLE_framebuffer_multisample", "glResolveMultisampleFramebufferAPPLE")))
            resolve();
    }

    // What the next frame draws anew need not be kept.
    static void DiscardAfterPresent(const QuarnDisplaySurfaceGLES& gles)
    {
        // Runs at the end of PreparePresent, thus before Present shows the renderbuffer.
        ContextScopeGLES scope(&gles);
        if (gles.msaaFramebuffer != 0)
        {
            EngineBindFramebufferGLES(kGLESReadFramebuffer, gles.msaaFramebuffer);
            Discard(gles, ReadTarget(gles), kDiscardColorDepthStencil);
        }
        if (gles.targetFramebuffer != 0)
        {
            EngineBindFramebufferGLES(kGLESDrawFramebuffer, gles.targetFramebuffer);
            Discard(gles, DrawTarget(gles), kDiscardColorDepthStencil);
        }
        EngineBindFramebufferGLES(kGLESDrawFramebuffer, gles.systemFramebuffer);
        // Colour is left out of this list on purpose: the system colour buffer holds the picture
        // that Present is about to show.
        Discard(gles, DrawTarget(gles), kDiscardDepthStencil);
    }
};

DisplaySurfaceFunctionsGLES gDisplaySurfaceFunctionsGLES;
// Null selects the OpenGL ES object above, so the getter always has something to return.
DisplaySurfaceFunctions* gDisplaySurfaceFunctions = nullptr;
} // namespace

DisplaySurfaceFunctions& GetDisplaySurfaceFunctions()
{
    return gDisplaySurfaceFunctions ? *gDisplaySurfaceFunctions : gDisplaySurfaceFunctionsGLES;
}

void SetDisplaySurfaceFunctions(DisplaySurfaceFunctions* functions)
{
    // Only the pointer is kept: the caller owns the object and keeps it alive while installed.
    // Exchange it only while no surfaces exist, since the OpenGL ES functions cast every record to
    // their own type.
    gDisplaySurfaceFunctions = functions;
}
