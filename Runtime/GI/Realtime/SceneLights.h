#pragma once
// The lights that feed the realtime GI solver, as the scripts' light
// conversion ("RequestLights") describes them, and a content hash of the
// set. It hears of lights from the light manager and of their moves from a
// transform change system of its own; changed lights are converted in one
// batch per update. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GI/LightDataGI.h"
#include "Runtime/GI/SortedHashArray.h"

// One light of the set, under its content hash.
struct SceneLightEntry
{
    Hash128 contentHash;
    LightDataGI record;
};
inline const Hash128& SortedHashKey(const SceneLightEntry& entry) { return entry.contentHash; }

struct SceneLightList
{
    const SceneLightEntry* lights = nullptr;
    size_t count = 0;
};

class SceneLights : public LightManager::LightListener
{
public:
    // Fills one zeroed record per light; false when the conversion could not
    // run or threw (the exception reported).
    using LightRequest = bool (*)(Light* const* lights, int32_t count, LightDataGI* records);

    // The change system is named "<instance name>.m_TCSHandle". With the
    // keep-mode flag records of modes 1, 2 and 3 leave the set, without it
    // those of modes 0 and 3.
    SceneLights(const char* instanceName, bool keepMode);
    ~SceneLights() override;
    SceneLights(const SceneLights&) = delete;
    SceneLights& operator=(const SceneLights&) = delete;

    void OnLightAdded(Light& light) override;
    void OnLightRemoved(Light& light) override;
    // Queues the light for the next update when its game object is active
    // and its transform is in a hierarchy and of interest here.
    void OnLightChanged(Light& light) override;

    // Converts the lights whose transforms changed since the last update;
    // a batch whose conversion fails is queued again whole.
    void Update();
    // With the flag the set sorted by content hash and the set's hash (all
    // ones, never zero, for an empty set); without it nothing and zero.
    SceneLightList GetLights(bool include, Hash128& hash);

    int32_t GetChangeSystem() const { return m_TCSHandle; }
    size_t GetLightCount() const { return m_Lights.size(); }
    // The scripts' conversion by default.
    void SetLightRequest(LightRequest request) { m_Request = request; }

private:
    bool IsModeKept(uint8_t mode) const;
    void TakeRecord(const LightDataGI& record);
    // The change system of the current dispatch, registered anew for a new one.
    int32_t ChangeSystem();
    void SetTransformInterest(Light& light, bool interested);

    core::string m_SystemName;
    int32_t m_TCSHandle = -1;
    const void* m_SystemDispatch = nullptr;
    core::hash_map<int32_t, LightDataGI> m_Lights;
    SortedHashArray<SceneLightEntry> m_Sorted;
    Hash128 m_Hash;
    bool m_Dirty = true;
    bool m_KeepMode;
    LightRequest m_Request;
};

// The scripts' conversion: "RequestLights" of "Lightmapping" in
// "QuarnEngine.Experimental.GlobalIllumination", one call per batch.
bool RequestLightsFromScripts(Light* const* lights, int32_t count, LightDataGI* records);
