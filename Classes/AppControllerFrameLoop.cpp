// The rendering half of the application controller: the rendering API chosen
// once at launch, the display link that runs one engine frame per refresh,
// and the engine's calls back into the shell.
#include <algorithm>
#include <optional>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/QuarnAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/RenderingGLES.h"
#include "Classes/ShellStandIns.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Device/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/EngineEntry.h"

namespace
{
// A screen that does not report its rate refreshes at 60 Hz.
constexpr int64_t kDefaultMaximumFramesPerSecond = 60;

// Engine device types and the shell's API values.
struct RenderingAPIMapping
{
    int deviceType;
    int api;
};
constexpr RenderingAPIMapping kRenderingAPIMappings[] = {{8, apiOpenGLES2}, {11, apiOpenGLES3}, {16, apiMetal}};

int ShellAPIForDeviceType(int deviceType)
{
    for (const RenderingAPIMapping& mapping : kRenderingAPIMappings)
    {
        if (mapping.deviceType == deviceType)
            return mapping.api;
    }
    return apiNone;
}

bool TryOpenGLES(int api)
{
    gGLContext = ShellCreateGLContext(api);
    return gGLContext != nullptr;
}

// Linux has no Metal framework: the bundle and the device stay null and the
// next API of the list is tried.
bool TryMetal()
{
    gMetalBundle = nullptr;
    gMetalDevice = nullptr;
    return false;
}

void OnDisplayLink(ShellDisplayLink&, void* controller)
{
    static_cast<QuarnAppController*>(controller)->RepaintDisplayLink();
}
} // namespace

int ChooseRenderingAPI(const int* deviceTypes, int count)
{
    int candidates[kRenderingAPICapacity];
    int candidateCount = 0;
    for (int i = 0; i < std::min(count, kRenderingAPICapacity); ++i)
    {
        if (const int api = ShellAPIForDeviceType(deviceTypes[i]))
            candidates[candidateCount++] = api;
    }
    if (candidateCount == 0)
        candidates[candidateCount++] = apiOpenGLES2;
    for (int i = 0; i < candidateCount; ++i)
    {
        const int api = candidates[i];
        if (api == apiMetal ? TryMetal() : TryOpenGLES(api))
            return api;
    }
    return apiNone;
}

void QuarnAppController::SelectRenderingAPI()
{
    ShellAssert(!gRenderingAPISelected, "[QuarnAppController selectRenderingApi] called twice");
    gRenderingAPISelected = true;
    int deviceTypes[kRenderingAPICapacity];
    const int count = EngineGetRenderingAPIs(kRenderingAPICapacity, deviceTypes);
    gSelectedRenderingAPI = ChooseRenderingAPI(deviceTypes, std::clamp(count, 0, kRenderingAPICapacity));
}

int QuarnAppController::RenderingAPI() const
{
    // The check is of the launch order: a selection that found no API answers 0.
    ShellAssert(gRenderingAPISelected, "[QuarnAppController renderingAPI] called before [QuarnAppController selectRenderingApi]");
    return gSelectedRenderingAPI;
}

void QuarnAppController::CreateDisplayLink()
{
    if (_displayLink)
        return;
    _displayLink = new ShellDisplayLink(&OnDisplayLink, this);
    CallbackFramerateChange(-1);
    _displayLink->AddToRunLoop();
}

void QuarnAppController::DestroyDisplayLink()
{
    if (!_displayLink)
        return;
    _displayLink->Invalidate();
    delete _displayLink;
    _displayLink = nullptr;
}

void QuarnAppController::RepaintDisplayLink()
{
    // Paused while the frame runs, so that no refresh is queued behind it.
    ShellDisplayLink* link = _displayLink;
    link->SetPaused(true);
    if (!gInactive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    // The frame may have stopped the engine and destroyed the link.
    if (_displayLink == link)
        link->SetPaused(false);
}

void QuarnAppController::Repaint()
{
    CheckOrientationRequest();
    RecreateRenderingSurfaceIfNeeded(_quarnView);
    ProcessKeyboard(_quarnView);
    EngineProcessDeferredRequests();
    if (EngineIsPaused())
    {
        // A full-screen movie shows over the game while it keeps the engine paused.
        if (IsFullScreenMoviePlaying())
            PresentFullScreenMovie();
        return;
    }
    // The main display's context is made current here once the surfaces exist.
    EngineUpdateInput();
    EngineRunFrame();
}

void RunEngineFrameForRefresh()
{
    // With OpenGL ES the frame draws in the main display's context; the
    // caller's is current again afterwards. Behind the render thread the
    // frame's commands reach that context there.
    const DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().GetMainDisplay() : nullptr;
    std::optional<ContextScopeGLES> scope;
    if (!IsGfxDeviceContextOnAnotherThread())
        scope.emplace(main ? main->GetSurface() : nullptr);
    EngineUpdateInput();
    EngineRunFrame();
}

void QuarnAppController::ProcessTouchEvents()
{
    if (gRunLoopAcceptInput && !ShellApplication::IsIgnoringInteractionEvents())
        ShellRunLoopAcceptInput();
}

void QuarnAppController::CallbackGfxInited()
{
    // Without an API the engine runs on its null device: nothing to prepare.
    if (gSelectedRenderingAPI == apiMetal)
        InitRenderingMTL();
    else if (gSelectedRenderingAPI == apiOpenGLES2 || gSelectedRenderingAPI == apiOpenGLES3)
        InitRenderingGLES();
    gRenderingInited = true;
    ShouldAttachRenderDelegate();
    // The main display's surface, once the display manager exists.
    if (_renderDelegate)
        _renderDelegate->MainDisplayInited(nullptr);
    RecreateRenderingSurface(_quarnView);
    AllowMainDisplayScreenshot();
}

void QuarnAppController::CallbackPresent(const void*)
{
    if (gSkipPresent || gInactive)
        return;
    PresentDisplays();
}

void QuarnAppController::CallbackFramerateChange(int targetFramesPerSecond)
{
    int64_t maximum = ShellScreen::Main().MaximumFramesPerSecond();
    if (maximum <= 0)
        maximum = kDefaultMaximumFramesPerSecond;
    int64_t target = targetFramesPerSecond;
    if (target <= 0)
        target = EngineGetTargetFrameRate();
    gRunLoopAcceptInput = target >= maximum && GetProcessorCount() > 1;
    if (_displayLink)
        _displayLink->SetPreferredFramesPerSecond(std::min(maximum, target));
}
