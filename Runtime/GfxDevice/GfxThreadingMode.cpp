/*
 * Chooses how rendering is threaded in two steps and keeps the mode in use.
 * GetGfxThreadingModeFromOptions turns options, session kind and processor count into a wish, and
 * AdjustGfxThreadingModeForRenderer cuts that down to what a device type can run. Neither stores
 * its result: the caller passes it to SetGfxThreadingMode, and until then the mode reads as
 * direct.
 */
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/GfxDevice/GfxDeviceBootOptions.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GfxThreadingMode gGfxThreadingMode = kGfxThreadingModeDirect;

constexpr int32_t kGraphicsDeviceTypeCount = 24;
constexpr const char* kGraphicsDeviceTypeNames[kGraphicsDeviceTypeCount] = {
    "", "", "Direct3D 11", "", "Null", "", "", "", "OpenGL ES 2", "", "", "OpenGL ES 3",
    "PS Vita", "PS4", "Xbox One", "", "Metal", "OpenGL Core", "Direct3D 12", "", "", "Vulkan",
    "Nintendo Switch (NVN)", "Xbox One D3D12",
};

constexpr int32_t kDeviceTypeOpenGLES2 = 8;
constexpr int32_t kDeviceTypeOpenGLES3 = 11;
constexpr int32_t kDeviceTypeSwitch = 22;

// Native graphics jobs by device type 13-23: 4 where the type runs them,
// 3 (the legacy form) where it does not.
constexpr int32_t kFirstNativeJobsType = 13;
// Indexed by device type minus 13, so Direct3D 12 (18) reads entry 5, native jobs. A type added at
// the end needs its own entry, or it falls back to legacy jobs.
constexpr GfxThreadingMode kNativeJobsModeByType[] = {
    kGfxThreadingModeNativeJobs, kGfxThreadingModeLegacyJobs, kGfxThreadingModeLegacyJobs, // 13-15
    kGfxThreadingModeLegacyJobs, kGfxThreadingModeLegacyJobs, kGfxThreadingModeNativeJobs, // 16-18
    kGfxThreadingModeLegacyJobs, kGfxThreadingModeLegacyJobs, kGfxThreadingModeNativeJobs, // 19-21
    kGfxThreadingModeNativeJobs, kGfxThreadingModeNativeJobs,                              // 22-23
};

bool HasThreadedDevice(int32_t deviceType)
{
    switch (deviceType)
    {
        case 2: case 4: case 8: case 11: case 13: case 14: case 16: case 17: case 18: case 21: case 22: case 23:
            return true;
        default:
            return false;
    }
}
} // namespace

GfxThreadingMode GetGfxThreadingMode()
{
    return gGfxThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gGfxThreadingMode = mode;
}

bool IsGfxThreadingModeDirect(GfxThreadingMode mode)
{
    return mode == kGfxThreadingModeDirect || mode == kGfxThreadingModeDirectNativeJobs;
}

GfxThreadingMode GetGfxThreadingModeFromOptions()
{
    if (gForceGfxDirect.Get())
        return kGfxThreadingModeDirect;
    if (gForceGfxST.Get())
        return kGfxThreadingModeNonThreaded;
    if (gForceGfxMT.Get())
        return kGfxThreadingModeThreaded;
    if (!IsInteractiveSession())
        return kGfxThreadingModeNonThreaded;
    // Looked at after the force options, so "force-gfx-mt" wins over it.
    if (gGfxDisableMTRendering.Get())
        return kGfxThreadingModeDirect;
    return GetProcessorCount() > 1 ? kGfxThreadingModeThreaded : kGfxThreadingModeDirect;
}

GfxThreadingMode AdjustGfxThreadingModeForRenderer(GfxThreadingMode mode, int32_t deviceType)
{
    // Runs before the native jobs table, so the replaced mode is still checked there: type 22
    // reads entry 9 and stays native.
    if (mode == kGfxThreadingModeLegacyJobs && deviceType == kDeviceTypeSwitch)
    {
        ConsolePrintf("Your project uses PlayerSettings.graphicsJobMode=GraphicsJobsMode.Legacy(1).\n");
        ConsolePrintf("Legacy Graphics Jobs are not supported on %s. Reverting to Native Graphics Jobs instead.\n",
                      GetGraphicsDeviceTypeName(deviceType));
        mode = kGfxThreadingModeNativeJobs;
    }
    const bool openGLES = deviceType == kDeviceTypeOpenGLES2 || deviceType == kDeviceTypeOpenGLES3;
    if (openGLES && (mode == kGfxThreadingModeLegacyJobs || mode == kGfxThreadingModeNativeJobs ||
                     mode == kGfxThreadingModeDirectNativeJobs))
        mode = kGfxThreadingModeThreaded;
    // Types outside the table get legacy jobs: Direct3D 11 (2) gives index -11.
    if (mode == kGfxThreadingModeNativeJobs)
    {
        const int32_t index = deviceType - kFirstNativeJobsType;
        const bool inTable = index >= 0 && index < int32_t(sizeof(kNativeJobsModeByType) / sizeof(kNativeJobsModeByType[0]));
        mode = inTable ? kNativeJobsModeByType[index] : kGfxThreadingModeLegacyJobs;
    }
    // Comes last so that it overrides whatever the steps above chose. For a type with a threaded
    // device, modes 0, 1 and 2 come through unchanged.
    return HasThreadedDevice(deviceType) ? mode : kGfxThreadingModeDirect;
}

const char* GetGraphicsDeviceTypeName(int32_t deviceType)
{
    if (deviceType >= kGraphicsDeviceTypeCount)
        return "Unknown device type";
    return deviceType < 0 ? "" : kGraphicsDeviceTypeNames[deviceType];
}
