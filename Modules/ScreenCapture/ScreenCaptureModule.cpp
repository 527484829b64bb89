// The ScreenCapture module's entry. Its start-up publishes the screenshot
// implementation that the display surface's present step asks and, once the
// engine's own systems are in the player loop, fills the end-of-frame
// screenshot system's slot; its clean-up withdraws both and joins the
// screenshot writer.
#include <new>
#include "Modules/ScreenCapture/Screenshot.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
const char kSourceFile[] = "Modules/ScreenCapture/ScreenCaptureModule";
const char kScreenshotSystem[] = "PostLateUpdate/UpdateCaptureScreenshot";

ModuleFlag gScreenCaptureModuleFlag;
ModuleDescriptor gScreenCaptureDescriptor;
CaptureScreenshotImplementation* gImplementation = nullptr;

// The engine fills the player loop's table after the modules started, so the
// system's slot is filled once the engine without graphics is up.
void RegisterScreenshotSystem()
{
    RegisterPlayerLoopSystem(kScreenshotSystem, &UpdateCaptureScreenshot);
}
} // namespace

void InitializeScreenCaptureModule()
{
    if (!gScreenCaptureModuleFlag.BeginStartup())
        return;
    void* memory = AllocateMemory(sizeof(CaptureScreenshotImplementation), alignof(CaptureScreenshotImplementation), kMemScreenCapture, 0,
                                  kSourceFile, __LINE__);
    gImplementation = new (memory) CaptureScreenshotImplementation();
    SetCaptureScreenshot(gImplementation);
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    if (!initialized.IsRegistered(&RegisterScreenshotSystem))
        initialized.Register(&RegisterScreenshotSystem);
}

void CleanupScreenCaptureModule()
{
    if (!gScreenCaptureModuleFlag.BeginShutdown())
        return;
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&RegisterScreenshotSystem);
    if (FindPlayerLoopSystem(kScreenshotSystem) == &UpdateCaptureScreenshot)
        RegisterPlayerLoopSystem(kScreenshotSystem, nullptr);
    if (GetCaptureScreenshot() == gImplementation)
        SetCaptureScreenshot(nullptr);
    if (gImplementation)
    {
        gImplementation->~CaptureScreenshotImplementation();
        FreeMemory(gImplementation, kMemScreenCapture);
        gImplementation = nullptr;
    }
    ShutdownScreenshots();
}

const ModuleDescriptor* GetModuleDescriptor_ScreenCapture()
{
    gScreenCaptureDescriptor = {nullptr, 0};
    return &gScreenCaptureDescriptor;
}

void ScreenCaptureModuleStartup()
{
    InitializeScreenCaptureModule();
}

void ScreenCaptureModuleShutdown()
{
    CleanupScreenCaptureModule();
}
