#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include <atomic>

namespace
{
std::atomic<SharedLightmapSettingsData*> gCurrentLightmapSettingsData{nullptr};
}

SharedLightmapSettingsData* GetCurrentLightmapSettingsData()
{
    return gCurrentLightmapSettingsData.load(std::memory_order_acquire);
}

void SetCurrentLightmapSettingsData(SharedLightmapSettingsData* data)
{
    gCurrentLightmapSettingsData.store(data, std::memory_order_release);
}
