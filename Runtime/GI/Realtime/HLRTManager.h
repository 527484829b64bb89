#pragma once
// The engine's update manager: the null solver whose every system is an
// AtlasedSystem, made with the engine's thread group and the property record
// below; and the worker count that follows the active tier's realtime GI
// CPU usage.
#include "Platform/GI/GIUpdateManager.h"

class HLRTManager : public GIUpdateManager
{
public:
    explicit HLRTManager(const GIUpdateManagerProperties& properties) : GIUpdateManager(properties) {}

protected:
    // An AtlasedSystem without an atlas.
    GISystemBase* CreateSystem() override;
};

// max(1, min(processors, ⌊clamp(usage / 100, 0, 1) × processors⌋)), one
// thread below two.
int32_t CalculateGIWorkerThreadCountFor(int32_t cpuUsagePercent, int32_t processorCount);
// With the realtime GI CPU usage of the active graphics tier (0 without graphics settings).
int32_t CalculateGIWorkerThreadCount(int32_t processorCount);

// The record the update manager is made with: RGB9E5 output for irradiance
// format 22, else RGBM; a directional solve for lightmaps mode 1.
GIUpdateManagerProperties MakeHLRTManagerProperties(int32_t irradianceFormat, int32_t lightmapsMode, GIThreadGroup* threadGroup);
