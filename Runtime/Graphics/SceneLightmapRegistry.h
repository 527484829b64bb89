#pragma once
// The lightmap settings of each loaded scene and the scene's object that
// holds them, by scene handle. The settings are the reference-counted
// lightmap settings block: the registry holds one reference on each block
// it keeps. Main thread.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"

struct SharedLightmapSettingsData;

class SceneLightmapRegistry
{
public:
    SceneLightmapRegistry();
    ~SceneLightmapRegistry();
    SceneLightmapRegistry(const SceneLightmapRegistry&) = delete;
    SceneLightmapRegistry& operator=(const SceneLightmapRegistry&) = delete;

    // Stores whichever is given (null settings and object id 0 store
    // nothing); a scene's earlier entry of that kind is replaced.
    void Set(int32_t sceneHandle, SharedLightmapSettingsData* settings, int32_t objectInstanceID);
    // Forgets both entries of the scene.
    void Remove(int32_t sceneHandle);
    // Forgets every entry and frees both tables.
    void Clear();

    // Null and 0 for a scene without an entry.
    SharedLightmapSettingsData* GetSettings(int32_t sceneHandle) const;
    int32_t GetObject(int32_t sceneHandle) const;
    size_t GetSettingsCount() const { return m_Settings.size(); }
    size_t GetObjectCount() const { return m_Objects.size(); }

private:
    core::hash_map<int32_t, SharedLightmapSettingsData*> m_Settings;
    core::hash_map<int32_t, int32_t> m_Objects;
};

SceneLightmapRegistry& GetSceneLightmapRegistry();
