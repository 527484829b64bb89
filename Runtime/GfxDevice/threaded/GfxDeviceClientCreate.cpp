#include "Runtime/GfxDevice/threaded/GfxDeviceClientCreate.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/LogAssert.h"

GfxDevice* CreateClientGfxDevice(GfxThreadingMode mode, int32_t deviceType, uint32_t /*flags*/)
{
    const bool threaded = mode >= kGfxThreadingModeThreaded && mode <= kGfxThreadingModeNativeJobs;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDevice* real = CreateRealGfxDevice(deviceType);
    if (!real)
        return nullptr;
    SetRealGfxDevice(real);
    return real;
}
