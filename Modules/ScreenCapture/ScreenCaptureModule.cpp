// The ScreenCapture module's entry. Its start-up fills the end-of-frame
// screenshot system's slot; its shut-down joins the screenshot writer. The
// implementation that the display surface asks is not published yet.
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gScreenCaptureModuleFlag;
ModuleDescriptor gScreenCaptureDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_ScreenCapture()
{
    gScreenCaptureDescriptor = {nullptr, 0};
    return &gScreenCaptureDescriptor;
}

void ScreenCaptureModuleStartup()
{
    gScreenCaptureModuleFlag.BeginStartup();
    RegisterPlayerLoopSystem("PostLateUpdate/UpdateCaptureScreenshot", &UpdateCaptureScreenshot);
}

void ScreenCaptureModuleShutdown()
{
    gScreenCaptureModuleFlag.BeginShutdown();
    ShutdownScreenshots();
}
