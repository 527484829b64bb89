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

    bool IsMSAASupported(const QuarnDisplaySurfaceBase&) const override { return true; }

    void CreateSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.systemFramebuffer = NextName();
        gles.systemColorRenderbuffer = NextName();
    }

    void CreateTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        const bool separateTarget = gles.targetWidth != gles.systemWidth || gles.targetHeight != gles.systemHeight || gles.msaaSampleCount > 1;
        gles.targetFramebuffer = separateTarget ? NextName() : 0;
        gles.targetColorRenderbuffer = separateTarget ? NextName() : 0;
    }

    void CreateDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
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

        if (gles.targetFramebuffer != 0)
        {
            gles.systemColorBuffer = EngineCreateRenderSurfaceGLES(gles.systemColorBuffer, true, 0, gles.systemColorRenderbuffer, 0, system);
            gles.systemDepthBuffer = EngineCreateDummySurface(gles.systemDepthBuffer, false, system);
            EngineRegisterFramebufferGLES(gles.systemColorBuffer, gles.systemDepthBuffer, gles.systemFramebuffer);
        }
        else
        {
            EngineDestroyRenderSurface(gles.systemColorBuffer);
            EngineDestroyRenderSurface(gles.systemDepthBuffer);
            gles.systemColorBuffer = gles.systemDepthBuffer = nullptr;
        }
        const uint32_t colorName = gles.targetFramebuffer != 0 ? gles.targetColorRenderbuffer : gles.systemColorRenderbuffer;
        gles.engineColorBuffer = EngineCreateRenderSurfaceGLES(gles.engineColorBuffer, true, 0, colorName, 0, target);
        if (gles.depthRenderbuffer != 0)
            gles.engineDepthBuffer = EngineCreateRenderSurfaceGLES(gles.engineDepthBuffer, false, 0, gles.depthRenderbuffer, 0, target);
        else
            gles.engineDepthBuffer = EngineCreateDummySurface(gles.engineDepthBuffer, false, target);
        const uint32_t framebuffer = gles.targetFramebuffer != 0 ? gles.targetFramebuffer : gles.systemFramebuffer;
        EngineRegisterFramebufferGLES(gles.engineColorBuffer, gles.engineDepthBuffer, framebuffer);
    }

    void ReleaseSystemPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.systemFramebuffer = gles.systemColorRenderbuffer = 0;
    }

    void ReleaseTargetPart(QuarnDisplaySurfaceBase& surface) override
    {
        QuarnDisplaySurfaceGLES& gles = static_cast<QuarnDisplaySurfaceGLES&>(surface);
        gles.targetFramebuffer = gles.targetColorRenderbuffer = 0;
    }

    void ReleaseDepthPart(QuarnDisplaySurfaceBase& surface) override
    {
        static_cast<QuarnDisplaySurfaceGLES&>(surface).depthRenderbuffer = 0;
    }

    void ReleaseEngineSurfaces(QuarnDisplaySurfaceBase& surface) override
    {
        for (RenderSurfaceBase** slot : {&surface.engineColorBuffer, &surface.engineDepthBuffer, &surface.systemColorBuffer, &surface.systemDepthBuffer})
        {
            EngineDestroyRenderSurface(*slot);
            *slot = nullptr;
        }
    }

    void PreparePresent(QuarnDisplaySurfaceBase& surface) override
    {
        if (surface.systemColorBuffer)
            EngineCopyToSystemSurface(surface.engineColorBuffer, surface.systemColorBuffer, surface.systemDepthBuffer);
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
