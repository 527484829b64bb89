// The ScreenCapture module's entry. Its start-up publishes the screenshot
// implementation that the display surface asks and, once the engine's own
// systems are in the player loop, fills the end-of-frame screenshot system's
// slot; its shut-down withdraws both and joins the screenshot writer.
#include "Modules/ScreenCapture/ScreenCapture.h"
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gScreenCaptureModuleFlag;
ModuleDescriptor gScreenCaptureDescriptor;

// The script requests as the display surface sees them. The frame it reads is
// the one the end-of-frame system reads, so either path takes the request.
class ScriptScreenCapture final : public IScreenCapture
{
public:
    bool IsScreenshotRequested() const override { return IsScreenshotRequestPending(); }
    void CaptureFromBoundReadFramebuffer() override { UpdateCaptureScreenshot(); }
};
ScriptScreenCapture gScriptScreenCapture;

// The engine fills the player loop's table after the modules started, so the
// system's slot is filled once the engine without graphics is up.
void RegisterScreenshotSystem()
{
    RegisterPlayerLoopSystem("PostLateUpdate/UpdateCaptureScreenshot", &UpdateCaptureScreenshot);
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ScreenCapture()
{
    gScreenCaptureDescriptor = {nullptr, 0};
    return &gScreenCaptureDescriptor;
}

void ScreenCaptureModuleStartup()
{
    if (!gScreenCaptureModuleFlag.BeginStartup())
        return;
    SetScreenCaptureImplementation(&gScriptScreenCapture);
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    if (!initialized.IsRegistered(&RegisterScreenshotSystem))
        initialized.Register(&RegisterScreenshotSystem);
}

void ScreenCaptureModuleShutdown()
{
    if (!gScreenCaptureModuleFlag.BeginShutdown())
        return;
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&RegisterScreenshotSystem);
    if (FindPlayerLoopSystem("PostLateUpdate/UpdateCaptureScreenshot") == &UpdateCaptureScreenshot)
        RegisterPlayerLoopSystem("PostLateUpdate/UpdateCaptureScreenshot", nullptr);
    if (GetScreenCaptureImplementation() == &gScriptScreenCapture)
        SetScreenCaptureImplementation(nullptr);
    ShutdownScreenshots();
}
