#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include <atomic>
#include "Runtime/Camera/LightmapSettings.h"

namespace
{
std::atomic<SharedLightmapSettingsData*> gCurrentLightmapSettingsData{nullptr};
// Whether the current block's reference is held here rather than by an installer.
bool gCurrentLightmapSettingsDataOwned = false;

void InstallLightmapSettingsData(SharedLightmapSettingsData* data, bool owned)
{
    SharedLightmapSettingsData* previous = gCurrentLightmapSettingsData.exchange(data, std::memory_order_acq_rel);
    if (previous && previous != data && gCurrentLightmapSettingsDataOwned)
        previous->Release();
    gCurrentLightmapSettingsDataOwned = owned;
}
} // namespace

SharedLightmapSettingsData* GetCurrentLightmapSettingsData()
{
    return gCurrentLightmapSettingsData.load(std::memory_order_acquire);
}

void SetCurrentLightmapSettingsData(SharedLightmapSettingsData* data)
{
    InstallLightmapSettingsData(data, false);
}

SharedLightmapSettingsData& MakeCurrentLightmapSettingsDataPrivate()
{
    SharedLightmapSettingsData* current = GetCurrentLightmapSettingsData();
    // The active lightmap settings' block is theirs to copy: they keep it.
    if (LightmapSettings* settings = GetLightmapSettings(); settings && current == &settings->GetSharedData())
        return settings->GetSharedDataForChange();
    if (!current)
    {
        current = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
        InstallLightmapSettingsData(current, true);
        return *current;
    }
    // An installed block counts its installer as the settings' own reference.
    if (current->GetRefCount() == 1)
        return *current;
    SharedLightmapSettingsData* copy =
        NewThreadShared<SharedLightmapSettingsData>(current->GetLabel(), __FILE__, __LINE__, *current);
    InstallLightmapSettingsData(copy, true);
    return *copy;
}
