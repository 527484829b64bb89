#pragma once
// Whether rendering runs through a device client and on a render thread, and
// the names of the graphics device types.
#include <cstdint>

enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,            // the real device is the current device
    kGfxThreadingModeNonThreaded = 1,       // a client in front of the real device, no render thread
    kGfxThreadingModeThreaded = 2,          // a client and a render thread
    kGfxThreadingModeLegacyJobs = 3,        // the same, with graphics jobs (legacy form)
    kGfxThreadingModeNativeJobs = 4,        // the same, with graphics jobs (native form)
    kGfxThreadingModeDirectNativeJobs = 5,  // the real device is the current device
};

GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);
// Modes 0 and 5 use the real device directly; the others go through a client.
bool IsGfxThreadingModeDirect(GfxThreadingMode mode);

// The mode the options ask for: "force-gfx-direct", "force-gfx-st",
// "force-gfx-mt" (first set wins), a non-interactive session 1,
// "gfx-disable-mt-rendering" 0, else 2 on more than one processor and 0 on one.
GfxThreadingMode GetGfxThreadingModeFromOptions();
// The mode a device type can run: OpenGL ES has no graphics jobs, the native
// jobs form falls back to the legacy one where the type lacks it, and types
// without a threaded device run direct.
GfxThreadingMode AdjustGfxThreadingModeForRenderer(GfxThreadingMode mode, int32_t deviceType);

// "Null", "OpenGL ES 3" ...; "Unknown device type" from 24 up, "" for the
// values between that name nothing.
const char* GetGraphicsDeviceTypeName(int32_t deviceType);
