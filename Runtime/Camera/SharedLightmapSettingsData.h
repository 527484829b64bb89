#pragma once
// The shared, reference-counted snapshot of the scene's lightmap settings
// that a renderer scene keeps while render jobs read it. No lightmap
// settings manager is in this build, so no current snapshot exists unless
// one is installed; holders take a reference and drop it when done.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

// The textures of one lightmap; 0 where it has none.
struct LightmapTextureEntry
{
    uint32_t color = 0;
    uint32_t directional = 0;
    uint32_t shadowMask = 0;
};

struct SharedLightmapSettingsData : ThreadSharedObject
{
    explicit SharedLightmapSettingsData(MemLabelId label) : ThreadSharedObject(label), staticLightmaps(label), dynamicLightmaps(label) {}

    bool bakedLightingEnabled = false;
    bool realtimeGIEnabled = false;
    // Baked and realtime lightmaps by a renderer's lightmap indices.
    dynamic_array<LightmapTextureEntry> staticLightmaps;
    dynamic_array<LightmapTextureEntry> dynamicLightmaps;
    // 2: the directional maps are not combined with the colour.
    int32_t lightmapsMode = 0;
    // 0 non-directional, 1 directional.
    int32_t directionalMode = 0;

protected:
    ~SharedLightmapSettingsData() override = default;
};

// The current snapshot, or null; the caller gets no reference of its own.
SharedLightmapSettingsData* GetCurrentLightmapSettingsData();
// The settings' holder installs its snapshot (null clears); the previous one
// is not released here, its installer owns it.
void SetCurrentLightmapSettingsData(SharedLightmapSettingsData* data);
