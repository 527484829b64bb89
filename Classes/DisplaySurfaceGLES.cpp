// The OpenGL ES display surface as far as it stands without a GL context:
// its parts are GL names handed out here, its engine surfaces are the
// engine's OpenGL ES render surfaces over them. The main view's EGL surface
// gives the names real storage.
#include <initializer_list>
#include <new>
#include "Classes/DisplaySurface.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"

namespace
{
const char* const kDisplaySurfaceGLESFile = "Classes/DisplaySurfaceGLES";
constexpr uint32_t kColorFormatRGBA8 = 0x8058;
constexpr uint32_t kDepthFormatPackedDepthStencil = 0x88F0;

class DisplaySurfaceFunctionsGLES final : public DisplaySurfaceFunctions
{
public:
    QuarnDisplaySurfaceBase* CreateRecord(int32_t api, ShellView* layer) override
    {
        void* memory = AllocateMemory(sizeof(QuarnDisplaySurfaceGLES), alignof(QuarnDisplaySurfaceGLES), kMemDefault, 0,
                                      kDisplaySurfaceGLESFile, __LINE__);
        QuarnDisplaySurfaceGLES* surface = new (memory) QuarnDisplaySurfaceGLES();
        surface->api = api;
        surface->layer = layer;
        // The context shares the engine's objects; its address stands for it.
        surface->context = surface;
        return surface;
    }

    void DestroyRecord(QuarnDisplaySurfaceBase* surface) override
    {
        QuarnDisplaySurfaceGLES* gles = AsGLES(surface);
        if (!gles)
            return;
        gles->~QuarnDisplaySurfaceGLES();
        FreeMemory(gles, kMemDefault);
    }

    bool HasSystemPart(const QuarnDisplaySurfaceBase& surface) const override
    {
        return static_cast<const QuarnDisplaySurfaceGLES&>(surface).systemFramebuffer != 0;
    }

    // OpenGL ES 3 multisamples; OpenGL ES 2 only through the extension.
    bool IsMSAASupported(const QuarnDisplaySurfaceBase& surface) const override
    {
        return surface.api == kRenderingAPIOpenGLES3 ||
               (surface.api == kRenderingAPIOpenGLES2 && EngineGLESHasExtension("GL_APPLE_framebuffer_multisample"));
    }

    void CreateSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.systemFramebuffer = NextName();
        gles.systemColorRenderbuffer = NextName();
    }

    // A target texture when the engine renders at another size than the
    // drawable, a multisampled buffer with MSAA.
    void CreateTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        ReleaseTargetPart(surface);
        gles.colorFormat = kColorFormatRGBA8;
        if (gles.targetWidth != gles.systemWidth || gles.targetHeight != gles.systemHeight || gles.useTextureCache)
        {
            gles.targetColorTexture = NextName();
            gles.targetFramebuffer = NextName();
        }
        if (gles.msaaSampleCount > 1)
        {
            gles.msaaColorRenderbuffer = NextName();
            gles.msaaFramebuffer = NextName();
        }
    }

    void CreateDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.depthFormat = kDepthFormatPackedDepthStencil;
        gles.depthRenderbuffer = gles.disableDepthAndStencil ? 0 : NextName();
    }

    void CreateEngineSurfaces(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        RenderSurfaceDesc system;
        system.width = static_cast<int32_t>(gles.systemWidth);
        system.height = static_cast<int32_t>(gles.systemHeight);
        RenderSurfaceDesc target = system;
        target.width = static_cast<int32_t>(gles.targetWidth);
        target.height = static_cast<int32_t>(gles.targetHeight);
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
        gles.engineColorBuffer = EngineCreateRenderSurfaceGLES(gles.engineColorBuffer, true, texture, renderbuffer, gles.colorFormat, target);
        if (gles.depthRenderbuffer != 0)
            gles.engineDepthBuffer = EngineCreateRenderSurfaceGLES(gles.engineDepthBuffer, false, 0, gles.depthRenderbuffer, gles.depthFormat, target);
        else
            gles.engineDepthBuffer = EngineCreateDummySurface(gles.engineDepthBuffer, false, target);
        EngineRegisterFramebufferGLES(gles.engineColorBuffer, gles.engineDepthBuffer, framebuffer);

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
        if (gles.msaaFramebuffer != 0 && gles.targetFramebuffer != 0)
            gles.resolvedColorBuffer =
                EngineCreateRenderSurfaceGLES(gles.resolvedColorBuffer, true, gles.targetColorTexture, 0, gles.colorFormat, target);
        else
            DestroySurface(gles.resolvedColorBuffer);
    }

    void ReleaseSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.systemFramebuffer = gles.systemColorRenderbuffer = 0;
    }

    void ReleaseTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        if (gles.targetColorTexture != 0)
            EngineTextureDeletedGLES(gles.targetColorTexture);
        gles.targetFramebuffer = gles.targetColorTexture = 0;
        gles.msaaFramebuffer = gles.msaaColorRenderbuffer = 0;
    }

    void ReleaseDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        static_cast<QuarnDisplaySurfaceGLES&>(surface).depthRenderbuffer = 0;
    }

    void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        for (RenderSurfaceBase** slot :
             {&gles.engineColorBuffer, &gles.engineDepthBuffer, &gles.systemColorBuffer, &gles.systemDepthBuffer, &gles.resolvedColorBuffer})
            DestroySurface(*slot);
    }

    // A target is copied to the system buffer; the MSAA resolve, the
    // screenshot and the discards need GL.
    void PreparePresent(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        if (gles.targetColorTexture != 0 && gles.systemColorBuffer && gles.systemDepthBuffer)
        {
            RenderSurfaceBase* source = gles.resolvedColorBuffer ? gles.resolvedColorBuffer : gles.engineColorBuffer;
            EngineCopyToSystemSurface(source, gles.systemColorBuffer, gles.systemDepthBuffer);
        }
    }

    void Present(QuarnDisplaySurfaceBase&) override {}
    void StartFrameRendering(QuarnDisplaySurfaceBase&) override {}
    void EndFrameRendering(QuarnDisplaySurfaceBase&) override {}

    void* GetContext(const QuarnDisplaySurfaceBase& surface) const override
    {
        return static_cast<const QuarnDisplaySurfaceGLES&>(surface).context;
    }

    void MakeContextCurrent(QuarnDisplaySurfaceBase& surface) override { EngineSetCurrentContextGLES(GetContext(surface)); }

private:
    static QuarnDisplaySurfaceGLES* AsGLES(QuarnDisplaySurfaceBase* surface) { return static_cast<QuarnDisplaySurfaceGLES*>(surface); }
    static void DestroySurface(RenderSurfaceBase*& surface)
    {
        EngineDestroyRenderSurface(surface);
        surface = nullptr;
    }
    uint32_t NextName() { return ++m_LastName; }

    uint32_t m_LastName = 0;
};

DisplaySurfaceFunctionsGLES gDisplaySurfaceFunctionsGLES;
DisplaySurfaceFunctions* gDisplaySurfaceFunctions = nullptr;
} // namespace

DisplaySurfaceFunctions& GetDisplaySurfaceFunctions()
{
    return gDisplaySurfaceFunctions ? *gDisplaySurfaceFunctions : gDisplaySurfaceFunctionsGLES;
}

void SetDisplaySurfaceFunctions(DisplaySurfaceFunctions* functions)
{
    gDisplaySurfaceFunctions = functions;
}
