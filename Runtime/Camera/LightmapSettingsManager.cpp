/*
 * Handlers registered with the global callbacks turn scene events into calls on one shared
 * manager. A load records the instance ids of the scene's own settings, then either gives the
 * active settings one range covering everything or merges the scene into them. An unload takes the
 * scene's part out of the active settings and renumbers the renderers that remain. Renderers store
 * plain indices into the active settings' lists, so a change to those lists has to be matched by
 * the same shift on the renderers. A shift travels as one 64-bit value holding a threshold and a
 * delta.
 */
#include "Runtime/Camera/LightmapSettingsManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace LightmapSettingsManagerDetail
{
constexpr const char* kLightmapManagerSourceFile = "Runtime/Camera/LightmapSettingsManager.cpp";
// Renderer lightmap indices at or above it are the markers: 0xFFFE, 0xFFFF none.
constexpr uint32_t kFirstLightmapMarker = 0xFFFE;
constexpr uint16_t kNoLightmap = 0xFFFF;

RuntimeStatic<LightmapSettingsManager> gLightmapSettingsManager(kMemRenderer, "Camera", "LightmapSettingsManager");

// Serves the mismatch warning only; a mode other than 0 reads as directional.
const char* LightmapsModeName(int32_t mode)
{
    return mode == 0 ? "Non-Directional" : "Directional";
}

// The low 32 bits of a shift are the threshold, the high 32 bits the signed delta.
uint32_t ShiftThreshold(LightmapIndexShift shift)
{
    return uint32_t(shift & 0xFFFFFFFFu);
}
// Going through uint32_t keeps the sign of a negative delta: a high half of 0xFFFFFFFE comes out
// as -2.
int32_t ShiftDelta(LightmapIndexShift shift)
{
    return int32_t(uint32_t(shift >> 32));
}

// With threshold 3 and delta -2, index 5 becomes 3 while index 1 stays, being below the threshold.
// With threshold 0 and delta 1, index 0xFFFD would land on the marker 0xFFFE and so becomes
// 0xFFFF. Markers go through unchanged, so a renderer without a lightmap never gains one.
uint16_t MovedIndex(uint16_t index, LightmapIndexShift shift)
{
    if (index >= kFirstLightmapMarker || index < ShiftThreshold(shift))
        return index;
    // The sum is taken in 64 bits so that a large delta can't wrap around into a valid index
    // before the range test.
    const int64_t moved = int64_t(index) + ShiftDelta(shift);
    return moved < 0 || moved >= int64_t(kFirstLightmapMarker) ? kNoLightmap : uint16_t(moved);
}

int32_t SceneHandleOf(const RuntimeScene* scene)
{
    return scene ? scene->GetHandle() : 0;
}

// The type is tested before the cast, so an empty slot or an object of another type gives null.
LightmapSettings* LightmapSettingsOf(const RuntimeScene* scene)
{
    Object* manager = scene ? scene->GetLevelGameManager(kManagerLightmapSettings) : nullptr;
    return manager && manager->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(manager) : nullptr;
}

// The first object of each kind among the loaded objects, and the renderers.
void OnSceneLoaded(RuntimeScene* scene, AwakeFromLoadQueue& queue, int32_t loadMode)
{
    LightmapSettings* own = nullptr;
    RenderSettings* ownRender = nullptr;
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    for (int32_t bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
    {
        for (const AwakeFromLoadItem& item : queue.GetBucket(bucket))
        {
            Object* object = item.object;
            if (!object)
                continue;
            // The order of the tests matters: once the first settings object of a kind is taken, a
            // further one falls through to the renderer test and is ignored there. Renderers are
            // matched by base class, so derived renderer types are collected too.
            if (!own && object->Is<LightmapSettings>())
                own = static_cast<LightmapSettings*>(object);
            else if (!ownRender && object->Is<RenderSettings>())
                ownRender = static_cast<RenderSettings*>(object);
            else if (object->IsDerivedFrom(Renderer::GetClassType()))
                renderers.push_back(static_cast<Renderer*>(object));
        }
    }
    // When the queue held no lightmap settings, the ones in the scene's own manager slot are used.
    // Render settings have no such fallback, so the scene then gets no entry in that table.
    if (!own)
        own = LightmapSettingsOf(scene);
    GetLightmapSettingsManager().SceneLoaded(SceneHandleOf(scene), own, ownRender, renderers, loadMode);
}

void OnSceneUnloaded(RuntimeScene* scene)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::GetClassType(), objects);
    dynamic_array<Renderer*> remaining(kMemTempAlloc);
    // The search works by type, not by scene, so it also returns persistent objects. Those are
    // left out, because their indices don't belong to a loaded scene and must not be shifted.
    for (Object* object : objects)
    {
        if (!object->IsPersistent())
            remaining.push_back(static_cast<Renderer*>(object));
    }
    GetLightmapSettingsManager().SceneUnloaded(SceneHandleOf(scene), remaining);
}

void OnActiveSceneChanged(RuntimeScene* previous, RuntimeScene* next)
{
    LightmapSettingsManager::ActiveSceneChanged(LightmapSettingsOf(previous), LightmapSettingsOf(next));
}

void OnScenesCleared()
{
    GetLightmapSettingsManager().Clear();
}
} // namespace LightmapSettingsManagerDetail

using namespace LightmapSettingsManagerDetail;

// Baked and realtime indices point into separate lists and so move by separate shifts. A call
// applies the shifts once more to whatever indices it finds, so it must run exactly once for each
// change to the lists.
void RenumberRendererLightmaps(const dynamic_array<Renderer*>& renderers, LightmapIndexShift baked, LightmapIndexShift realtime)
{
    if (ShiftDelta(baked) == 0 && ShiftDelta(realtime) == 0)
        return;
    for (Renderer* renderer : renderers)
    {
        RendererData& data = renderer->GetRendererData();
        data.lightmapIndex = MovedIndex(data.lightmapIndex, baked);
        data.dynamicLightmapIndex = MovedIndex(data.dynamicLightmapIndex, realtime);
    }
}

// The handlers are free functions that mostly reach the manager through its global accessor, so
// registration passes no instance pointer.
LightmapSettingsManager::LightmapSettingsManager() : m_SceneLightmapSettings(kMemRenderer), m_SceneRenderSettings(kMemRenderer)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedAfterAwake.Register(&OnSceneLoaded);
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
    callbacks.didUnloadScenesForSingleLoad.Register(&OnScenesCleared);
}

// Each handler is removed with the same function pointer it was registered with; one left behind
// could be called after the manager is gone.
LightmapSettingsManager::~LightmapSettingsManager()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedAfterAwake.Unregister(&OnSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged);
    callbacks.didUnloadScenesForSingleLoad.Unregister(&OnScenesCleared);
}

void LightmapSettingsManager::SceneLoaded(int32_t sceneHandle, LightmapSettings* own, RenderSettings* ownRender,
                                          const dynamic_array<Renderer*>& renderers, int32_t loadMode)
{
    // Ids are stored instead of pointers, so an entry can outlive its object without dangling.
    // Loading the same handle again overwrites the entry.
    if (own)
        *m_SceneLightmapSettings.find_or_insert(sceneHandle) = own->GetInstanceID();
    if (ownRender)
        *m_SceneRenderSettings.find_or_insert(sceneHandle) = ownRender->GetInstanceID();
    LightmapSettings* active = GetLightmapSettings();
    if (active && (loadMode == kLoadSingle || loadMode == kLoadSingleKeepingScenes))
    {
        // The loader made the scene's managers the active ones: its ranges cover everything.
        LightmapSceneMapping& mapping = active->GetSceneMappingForChange();
        mapping.m_SceneRanges.clear();
        // An empty mapping gets no range at all. With 3 systems and 2 probesets the single entry
        // is {sceneHandle, 0, 3, 0, 2}.
        if (!mapping.m_Systems.empty() || !mapping.m_Probesets.empty())
            mapping.m_SceneRanges.push_back(LightmapSceneRange{sceneHandle, 0, int32_t(mapping.m_Systems.size()), 0, int32_t(mapping.m_Probesets.size())});
        active->SetSingleLightmapRange(sceneHandle);
    }
    else if (active && (loadMode == kLoadAdditive || loadMode == kLoadAdditiveInactive))
    {
        MergeAdditiveScene(sceneHandle, *active, own, renderers);
    }
    // Installing comes after the range reset or the merge, so that the lists put in place are
    // already the final ones. It happens in other load modes too.
    if (active)
        active->InstallAsCurrent();
    if (IGlobalIllumination* gi = GetIGlobalIllumination())
        gi->ActivateSceneGI(sceneHandle);
}

void LightmapSettingsManager::MergeAdditiveScene(int32_t sceneHandle, LightmapSettings& active, LightmapSettings* own,
                                                 const dynamic_array<Renderer*>& renderers)
{
    // Without settings there is nothing to merge, and merging the active settings into themselves
    // would append their lists a second time.
    if (!own || own == &active)
        return;
    const LightmapSceneMapping& added = own->GetSceneMapping();
    const bool hasMapping = !added.m_Systems.empty() || !added.m_Probesets.empty();
    if (!own->GetLightmaps().empty() || hasMapping)
    {
        // A mismatch only logs a warning; the merge goes on and the active settings keep their
        // mode.
        if (own->GetLightmapsMode() != active.GetLightmapsMode())
        {
            const char* current = LightmapsModeName(active.GetLightmapsMode());
            const core::string message = Format("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                                                current, LightmapsModeName(own->GetLightmapsMode()), current);
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kLightmapManagerSourceFile, __LINE__));
        }
        // The limit is checked before any renderer moves: a refused scene's
        // renderers keep no baked lightmap rather than pointing past the list.
        const size_t existing = active.GetLightmaps().size();
        const bool lightmapsFit = existing + own->GetLightmaps().size() <= size_t(LightmapSettings::kMaxLightmaps);
        // Both offsets are the list sizes before anything is appended. With 4 lightmaps present, a
        // scene's baked indices 0 to 2 become 4 to 6. Realtime indices move by the number of
        // system atlases in the same way, so this has to stay ahead of the two append calls below.
        const LightmapIndexShift realtime = MakeLightmapIndexShift(0, int32_t(active.GetSceneMapping().m_SystemAtlases.size()));
        if (lightmapsFit)
        {
            RenumberRendererLightmaps(renderers, MakeLightmapIndexShift(0, int32_t(existing)), realtime);
        }
        else
        {
            // Realtime indices still move when the baked lightmaps don't fit, because the scene's
            // mapping is appended either way.
            RenumberRendererLightmaps(renderers, kNothingMoves, realtime);
            for (Renderer* renderer : renderers)
                renderer->GetRendererData().lightmapIndex = kNoLightmap;
        }
        active.AppendLightmaps(sceneHandle, own->GetLightmaps());
        if (hasMapping)
            active.GetSceneMappingForChange().AppendSceneMapping(added, sceneHandle);
    }
    // Probes are replaced, not merged: the latest additive scene with at least one probe supplies
    // them. This stands outside the block above, so a scene that brings probes but no lightmaps
    // still counts.
    const LightProbes* probes = own->GetLightProbes();
    if (probes && probes->GetProbeCount() > 0)
        active.SetLightProbes(own->GetLightProbes());
}

void LightmapSettingsManager::SceneUnloaded(int32_t sceneHandle, const dynamic_array<Renderer*>& remaining)
{
    m_SceneLightmapSettings.erase(sceneHandle);
    m_SceneRenderSettings.erase(sceneHandle);
    LightmapSettings* active = GetLightmapSettings();
    if (!active)
        return;
    LightmapIndexShift realtime = kNothingMoves;
    // A negative result means the scene added no mapping; the realtime shift then stays the one
    // that moves nothing.
    const int32_t range = active->GetSceneMapping().FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        // The removal returns the shift for the realtime indices behind the gap. The GI module is
        // told afterwards, so it receives the mapping without the scene.
        realtime = active->GetSceneMappingForChange().RemoveSceneMapping(range);
        if (IGlobalIllumination* gi = GetIGlobalIllumination())
            gi->ApplySceneMapping(sceneHandle, "", active->GetSceneMapping());
    }
    const LightmapIndexShift baked = active->RemoveLightmapsForScene(sceneHandle);
    // Both removals come first because each one yields its shift; a single pass then applies the
    // pair to the renderers.
    RenumberRendererLightmaps(remaining, baked, realtime);
}

void LightmapSettingsManager::ActiveSceneChanged(LightmapSettings* previous, LightmapSettings* next)
{
    // Without a previous scene, or when both are the same object, the next settings keep their own
    // state and are just installed.
    if (previous && next && previous != next)
        next->CopyFrom(*previous);
    if (next)
        next->InstallAsCurrent();
}

void LightmapSettingsManager::Clear()
{
    // Swapping with empty tables hands the old storage to these locals, which free it at the end
    // of the function.
    core::hash_map<int32_t, int32_t> noLightmapSettings(kMemRenderer);
    core::hash_map<int32_t, int32_t> noRenderSettings(kMemRenderer);
    m_SceneLightmapSettings.swap(noLightmapSettings);
    m_SceneRenderSettings.swap(noRenderSettings);
}

int32_t LightmapSettingsManager::GetSceneLightmapSettings(int32_t sceneHandle) const
{
    const auto found = m_SceneLightmapSettings.find(sceneHandle);
    return found != m_SceneLightmapSettings.end() ? found->second : 0;
}

int32_t LightmapSettingsManager::GetSceneRenderSettings(int32_t sceneHandle) const
{
    const auto found = m_SceneRenderSettings.find(sceneHandle);
    return found != m_SceneRenderSettings.end() ? found->second : 0;
}

LightmapSettingsManager& GetLightmapSettingsManager()
{
    return *gLightmapSettingsManager;
}
