/*
 * Holds the GL feature flags, the remembered graphics context and the blitter pointer as file-wide
 * state, and switches contexts around GL work. The support queries answer false until
 * InitRenderingGLES has filled the flags. The remembered context is looked up from the main
 * display when it is missing. ContextScopeGLES works apart from it: it saves whatever context is
 * current when it opens and restores that one.
 */
#include "Classes/RenderingGLES.h"
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
struct FeatureFlagsGLES
{
    bool discard = false;
    bool msaa = false;
    bool packedDepthStencil = false;
};

FeatureFlagsGLES gFeatureFlagsGLES;
// The context the engine's frames run in: the main display's surface context.
ShellGLContext* gCurrentGraphicsContext = nullptr;
GLESBackbufferBlitter* gBackbufferBlitter = nullptr;

ShellGLContext* MainDisplayContext()
{
    // Without a display manager there is no main display to ask, so the result is null.
    return DisplayManager::Exists() ? static_cast<ShellGLContext*>(MainDisplayContextGLES()) : nullptr;
}
} // namespace

void InitRenderingGLES()
{
    InitRenderingGLES(ShellSelectedRenderingAPI());
}

void InitRenderingGLES(int api)
{
    ShellAssert(api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == kRenderingAPIOpenGLES3)
    {
        // The values follow the field order: discard, msaa, packedDepthStencil. All three are part
        // of OpenGL ES 3 itself, so no extension is asked for, and the return keeps the queries
        // below from overwriting them.
        gFeatureFlagsGLES = FeatureFlagsGLES{true, true, true};
        return;
    }
    gFeatureFlagsGLES.discard = EngineGLESHasExtension("GL_EXT_discard_framebuffer");
    gFeatureFlagsGLES.msaa = EngineGLESHasExtension("GL_APPLE_framebuffer_multisample");
    gFeatureFlagsGLES.packedDepthStencil = EngineGLESHasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES()
{
    return gFeatureFlagsGLES.discard;
}

bool IsMSAASupportedGLES()
{
    return gFeatureFlagsGLES.msaa;
}

bool IsPackedDepthStencilSupportedGLES()
{
    return gFeatureFlagsGLES.packedDepthStencil;
}

ShellGLContext* CreateSharedContextGLES(ShellGLContext* context)
{
    return ShellGLContextCreate(ShellGLContextGetAPI(context), context);
}

void ReleaseSharedContextGLES(ShellGLContext* context)
{
    // The pointer is forgotten before the release, so MakeCurrentGraphicsContext finds null and
    // looks up the main display's context instead of using a released one.
    if (context && context == gCurrentGraphicsContext)
        gCurrentGraphicsContext = nullptr;
    ShellGLContextRelease(context);
}

ContextScopeGLES::ContextScopeGLES(ShellGLContext* wanted)
{
    Enter(wanted);
}

ContextScopeGLES::ContextScopeGLES(const QuarnDisplaySurfaceBase* surface)
{
    // Returning here leaves m_Switched false, so the destructor has nothing to undo.
    if (!surface || surface->api == kRenderingAPIMetal)
        return;
    // A surface without a context has no GL work to do.
    if (ShellGLContext* context = static_cast<ShellGLContext*>(GetDisplaySurfaceFunctions().GetContext(*surface)))
        Enter(context);
}

void ContextScopeGLES::Enter(ShellGLContext* wanted)
{
    // The device is taken before the current context is read or changed. As a member, m_Device is
    // destroyed after the destructor's body, so the previous context is back before the device is
    // handed over.
    if (IsGfxDeviceContextOnAnotherThread())
        m_Device.emplace();
    m_Previous = ShellGLContextGetCurrent();
    // Nothing to switch, so nothing is restored either. With A current, an outer scope for B
    // switches and an inner one for B does not; B stays current until the outer scope ends and
    // brings back A.
    if (wanted == m_Previous)
        return;
    m_Switched = ShellGLContextSetCurrent(wanted);
    // The engine hears of the new context only when the switch worked, so it is not told of one
    // that is not current.
    if (m_Switched)
        EngineSetCurrentContextGLES(wanted);
}

ContextScopeGLES::~ContextScopeGLES()
{
    if (!m_Switched)
        return;
    ShellGLContextSetCurrent(m_Previous);
    if (m_Previous)
        EngineSetCurrentContextGLES(m_Previous);
}

bool CreateMasterGraphicsContext()
{
    // The display sets up its rendering first, so that the lookup below can find its context.
    if (DisplayConnection* main = DisplayManager::Instance().GetMainDisplay())
        main->InitRendering();
    gCurrentGraphicsContext = MainDisplayContext();
    ShellGLContextSetCurrent(gCurrentGraphicsContext);
    // No camera renders before its first frame here, so none holds an old screen.
    gBackbufferBlitter = nullptr;
    return gGLContext != nullptr;
}

bool MakeCurrentGraphicsContext()
{
    if (!gCurrentGraphicsContext)
        gCurrentGraphicsContext = MainDisplayContext();
    ShellGLContextSetCurrent(gCurrentGraphicsContext);
    return true;
}

void EndRenderingGLES()
{
    gCurrentGraphicsContext = nullptr;
    ShellGLTerminate();
}

void ClearCurrentGraphicsContext()
{
    ShellGLContextSetCurrent(nullptr);
}

void* CurrentGraphicsContext()
{
    return ShellGLContextGetCurrent();
}

void* MasterGraphicsContext()
{
    return gGLContext;
}

void ReleaseMasterGraphicsContext()
{
    // The blitter belongs to the GL device; the pointer kept here is cleared with it so that it
    // does not dangle.
    GetGfxDeviceGLES().ReleaseBackbufferBlitter();
    gBackbufferBlitter = nullptr;
}

void PresentGraphicsContext()
{
    // The statistics live on this stack frame, so the pointer is valid only until the callback
    // returns.
    const GLESFrameStatistics statistics = GetGLESFrameStatistics();
    ShellPresentCallback(&statistics);
}

GLESBackbufferBlitter* BackbufferBlitter()
{
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    // The alpha and sRGB settings are read again at each request, so a changed setting reaches the
    // blitter before it is handed out.
    device.ConfigureBackbufferBlitter(EngineGetPreserveFramebufferAlpha(), EngineGetSRGBRequested());
    gBackbufferBlitter = &device.GetBackbufferBlitter();
    return gBackbufferBlitter;
}

void ResetRenderingGLESForTests()
{
    gFeatureFlagsGLES = FeatureFlagsGLES();
    gCurrentGraphicsContext = nullptr;
    gBackbufferBlitter = nullptr;
}
