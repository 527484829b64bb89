#pragma once
// The shared, reference-counted block of the scenes' lightmap settings that
// a renderer scene keeps while render jobs read it. The current block is the
// active lightmap settings' own (they install it when they wake), one
// installed from outside (its installer owns it) or one made here when first
// asked for a private block with nothing current (owned here). Holders take a
// reference and drop it when done.
#include <cstdint>
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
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
    // A private copy of another block (every field below is copied).
    SharedLightmapSettingsData(MemLabelId label, const SharedLightmapSettingsData& other)
        : ThreadSharedObject(label), bakedLightingEnabled(other.bakedLightingEnabled), realtimeGIEnabled(other.realtimeGIEnabled),
          staticLightmaps(label), dynamicLightmaps(label), lightmapsMode(other.lightmapsMode), directionalMode(other.directionalMode),
          m_GISettings(other.m_GISettings), lightProbes(other.lightProbes)
    {
        staticLightmaps = other.staticLightmaps;
        dynamicLightmaps = other.dynamicLightmaps;
        m_SceneMapping = other.m_SceneMapping;
    }

    bool bakedLightingEnabled = false;
    bool realtimeGIEnabled = false;
    // Baked and realtime lightmaps by a renderer's lightmap indices.
    dynamic_array<LightmapTextureEntry> staticLightmaps;
    dynamic_array<LightmapTextureEntry> dynamicLightmaps;
    // 2: the directional maps are not combined with the colour.
    int32_t lightmapsMode = 0;
    // 0 non-directional, 1 directional.
    int32_t directionalMode = 0;
    GISettings m_GISettings;
    // The realtime GI mapping of the loaded scenes; empty until the lightmap
    // settings fill it.
    LightmapSceneMapping m_SceneMapping;
    // Instance id of the scene's light probes asset (0 none).
    int32_t lightProbes = 0;

protected:
    ~SharedLightmapSettingsData() override = default;
};

// The current block, or null; the caller gets no reference of its own.
SharedLightmapSettingsData* GetCurrentLightmapSettingsData();
// The settings' holder installs its block (null clears); an installed block
// is not released here, its installer owns it; a block made here is released.
void SetCurrentLightmapSettingsData(SharedLightmapSettingsData* data);
// Main thread: the current block made private, as the settings do before
// writing. With nothing current a block with reset values is made; when
// anyone else holds the current one, a copy under its label replaces it and
// this side's reference on the old one (if it had one) is dropped.
SharedLightmapSettingsData& MakeCurrentLightmapSettingsDataPrivate();
