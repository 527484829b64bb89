// The ScreenCapture module's entry. Once the engine's own systems are in the
// player loop, it fills the end-of-frame screenshot system's slot; its
// shut-down joins the screenshot writer. The implementation that the display
// surface asks is not published yet.
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gScreenCaptureModuleFlag;
ModuleDescriptor gScreenCaptureDescriptor;

void RegisterScreenshotSystem()
{
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    if (!initialized.IsRegistered(&RegisterScreenshotSystem))
        initialized.Register(&RegisterScreenshotSystem);
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ScreenCapture()
{
    gScreenCaptureDescriptor = {nullptr, 0};
    return &gScreenCaptureDescriptor;
}

void ScreenCaptureModuleStartup()
{
    gScreenCaptureModuleFlag.BeginStartup();
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    if (!initialized.IsRegistered(&RegisterScreenshotSystem))
        initialized.Register(&RegisterScreenshotSystem);
}

void ScreenCaptureModuleShutdown()
{
    gScreenCaptureModuleFlag.BeginShutdown();
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&RegisterScreenshotSystem);
    ShutdownScreenshots();
}
