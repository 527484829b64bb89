// The ScreenCapture module's entry. Its start-up creates and publishes the screenshot implementation and installs its hook once the
// module's own code is in the build; until then only the flag moves.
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
}

void ScreenCaptureModuleShutdown()
{
    gScreenCaptureModuleFlag.BeginShutdown();
}
