/*
 * Keeps two separate tables keyed by scene handle, so a scene may have an entry in one and not in
 * the other. Set takes a reference on the settings block, and replacing it, Remove or Clear gives
 * that reference back. The getter hands out the bare pointer without adding a reference.
 */
#include "Runtime/Graphics/SceneLightmapRegistry.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<SceneLightmapRegistry> gSceneLightmapRegistry(kMemRenderer, "Graphics", "SceneLightmapRegistry");
} // namespace

SceneLightmapRegistry::SceneLightmapRegistry() : m_Settings(kMemRenderer), m_Objects(kMemRenderer)
{
}

SceneLightmapRegistry::~SceneLightmapRegistry()
{
    Clear();
}

void SceneLightmapRegistry::Set(int32_t sceneHandle, SharedLightmapSettingsData* settings, int32_t objectInstanceID)
{
    if (settings)
    {
        // Retained before the old block is released: setting the same block again while this table
        // holds its only reference counts 1, 2, 1 and never touches zero.
        settings->Retain();
        auto [entry, added] = m_Settings.insert(sceneHandle, settings);
        if (!added)
        {
            entry->second->Release();
            entry->second = settings;
        }
    }
    if (objectInstanceID != 0)
    {
        auto [entry, added] = m_Objects.insert(sceneHandle, objectInstanceID);
        if (!added)
            entry->second = objectInstanceID;
    }
}

void SceneLightmapRegistry::Remove(int32_t sceneHandle)
{
    const auto found = m_Settings.find(sceneHandle);
    if (found != m_Settings.end())
    {
        found->second->Release();
        m_Settings.erase(found);
    }
    m_Objects.erase(sceneHandle);
}

void SceneLightmapRegistry::Clear()
{
    for (auto& entry : m_Settings)
        entry.second->Release();
    // The old tables, whose pointers are already released, leave with these locals at the end of
    // the scope.
    core::hash_map<int32_t, SharedLightmapSettingsData*> noSettings(kMemRenderer);
    core::hash_map<int32_t, int32_t> noObjects(kMemRenderer);
    m_Settings.swap(noSettings);
    m_Objects.swap(noObjects);
}

SharedLightmapSettingsData* SceneLightmapRegistry::GetSettings(int32_t sceneHandle) const
{
    const auto found = m_Settings.find(sceneHandle);
    return found != m_Settings.end() ? found->second : nullptr;
}

int32_t SceneLightmapRegistry::GetObject(int32_t sceneHandle) const
{
    const auto found = m_Objects.find(sceneHandle);
    // Set never stores 0, so 0 can only mean no entry.
    return found != m_Objects.end() ? found->second : 0;
}

SceneLightmapRegistry& GetSceneLightmapRegistry()
{
    return *gSceneLightmapRegistry;
}
