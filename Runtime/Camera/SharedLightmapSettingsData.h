#pragma once
// The shared, reference-counted snapshot of the scene's lightmap settings
// that a renderer scene keeps while render jobs read it. No lightmap
// settings manager is in this build, so no current snapshot exists unless
// one is installed; holders take a reference and drop it when done.
#include "Runtime/Utilities/ThreadSharedObject.h"

struct SharedLightmapSettingsData : ThreadSharedObject
{
    explicit SharedLightmapSettingsData(MemLabelId label) : ThreadSharedObject(label) {}

    bool bakedLightingEnabled = false;
    bool realtimeGIEnabled = false;

protected:
    ~SharedLightmapSettingsData() override = default;
};

// The current snapshot, or null; the caller gets no reference of its own.
SharedLightmapSettingsData* GetCurrentLightmapSettingsData();
// The settings' holder installs its snapshot (null clears); the previous one
// is not released here, its installer owns it.
void SetCurrentLightmapSettingsData(SharedLightmapSettingsData* data);
