/*
 * Defines the boot options as constant-initialised globals, so they are ready before any dynamic
 * initialiser runs. Each pairs a config key with its default: the switches start off and the text
 * option starts null.
 */
#include "Runtime/GfxDevice/GfxDeviceBootOptions.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"

constinit const BootConfigBoolOption gGfxEnableGfxJobs("gfx-enable-gfx-jobs", false);
constinit const BootConfigBoolOption gGfxEnableNativeGfxJobs("gfx-enable-native-gfx-jobs", false);
constinit const BootConfigBoolOption gForceGfxJobs("force-gfx-jobs", false);
constinit const BootConfigBoolOption gGfxDisableMTRendering("gfx-disable-mt-rendering", false);
constinit const BootConfigBoolOption gForceGfxDirect("force-gfx-direct", false);
constinit const BootConfigBoolOption gForceGfxST("force-gfx-st", false);
constinit const BootConfigBoolOption gForceGfxMT("force-gfx-mt", false);
constinit const BootConfigTextOption gGfxJobsSync("gfx-jobs-sync", nullptr);
