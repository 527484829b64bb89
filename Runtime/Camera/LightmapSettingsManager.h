#pragma once
// Keeps the active scene's lightmap settings in line while scenes come and
// go: an additive load appends the scene's lightmaps and realtime GI mapping
// and renumbers its renderers past what is there; an unload removes them and
// moves the renderers of later scenes down; a change of the active scene
// hands the merged state to the new scene's settings. It also remembers each
// loaded scene's own lightmap and render settings. Main thread.
#include <cstdint>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightmapSettings;
class RenderSettings;
class Renderer;

// The renderers' lightmap indices move by the pairs: an index at or above a
// threshold (and not one of the markers 0xFFFE, 0xFFFF) moves by its delta.
// An index a move would put on a marker or past 0xFFFD reads 0xFFFF (none).
void RenumberRendererLightmaps(const dynamic_array<Renderer*>& renderers, LightmapIndexShift baked, LightmapIndexShift realtime);

class LightmapSettingsManager
{
public:
    // Load modes of the scene loader: 0 single, 1 additive, 2 single without
    // unloading, 5 additive without activation.
    static constexpr int32_t kLoadSingle = 0;
    static constexpr int32_t kLoadAdditive = 1;
    static constexpr int32_t kLoadSingleKeepingScenes = 2;
    static constexpr int32_t kLoadAdditiveInactive = 5;

    LightmapSettingsManager();
    ~LightmapSettingsManager();
    LightmapSettingsManager(const LightmapSettingsManager&) = delete;
    LightmapSettingsManager& operator=(const LightmapSettingsManager&) = delete;

    // A scene was loaded: its own settings (either may be null), the renderers
    // among its objects and the load mode; the active settings are slot 22's.
    void SceneLoaded(int32_t sceneHandle, LightmapSettings* own, RenderSettings* ownRender, const dynamic_array<Renderer*>& renderers,
                     int32_t loadMode);
    // A scene went; `remaining` are the renderers of the scenes still loaded.
    void SceneUnloaded(int32_t sceneHandle, const dynamic_array<Renderer*>& remaining);
    // The new active scene's settings take the merged state of the previous one's.
    static void ActiveSceneChanged(LightmapSettings* previous, LightmapSettings* next);
    // Forgets both scene tables.
    void Clear();

    // Instance ids of a scene's own settings; 0 when it has none or is not loaded.
    int32_t GetSceneLightmapSettings(int32_t sceneHandle) const;
    int32_t GetSceneRenderSettings(int32_t sceneHandle) const;

private:
    void MergeAdditiveScene(int32_t sceneHandle, LightmapSettings& active, LightmapSettings* own, const dynamic_array<Renderer*>& renderers);

    core::hash_map<int32_t, int32_t> m_SceneLightmapSettings;
    core::hash_map<int32_t, int32_t> m_SceneRenderSettings;
};

// The one manager, created at start-up; its four scene handlers are
// registered while it lives.
LightmapSettingsManager& GetLightmapSettingsManager();
