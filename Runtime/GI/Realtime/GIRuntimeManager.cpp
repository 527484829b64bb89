/*
 * Connects a scene's GI files, the data store and the solver. LoadSceneGIData reads the files of a
 * mapping and queues them in the store; ApplySceneMapping activates them under the same scene
 * handle, brings the solver's systems and probe sets in line and publishes the outputs. Requests
 * for albedo and environment are just flagged in the store until ApplyLoadingRequests takes them.
 * Teardown runs in a fixed order: outside pointers first, then the solver, then the records and
 * buffers.
 */
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Platform/Device/DeviceInfo.h"
#include "Platform/GI/GIAllocation.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/GIFalloffCurves.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/GIAlbedoReadback.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/SceneLights.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Forces the environment to be sent again.
constexpr Hash128 kInvalidEnvironmentHash(~uint64_t(0), ~uint64_t(0));
// While this bit is set in the worker flags, UpdateGISettings sends the properties even if no
// value changed, and clears it.
constexpr uint8_t kWorkerFlagSettingsStale = 0x40;
constexpr int32_t kQueuedStepLimit = 2;
constexpr float kSettingsFifthWord = 0.2f;

// Whether the solver still holds the system or probe set of the data hash.
bool HoldsSystemData(const Hash128& dataHash, void* userData)
{
    // A callback for the store, with the manager as user data. The found key is compared too, so
    // an entry for another hash does not count as a match. Without an update manager nothing is
    // held.
    GIRuntimeManager& manager = *static_cast<GIRuntimeManager*>(userData);
    const GIHashPair* found = manager.systems.Find(dataHash);
    return found != manager.systems.end() && found->key == dataHash && manager.updateManager &&
           manager.updateManager->HoldsSystem(found->value);
}

bool HoldsProbeSetData(const Hash128& dataHash, void* userData)
{
    GIRuntimeManager& manager = *static_cast<GIRuntimeManager*>(userData);
    const GIHashPair* found = manager.probeSets.Find(dataHash);
    return found != manager.probeSets.end() && found->key == dataHash && manager.updateManager &&
           manager.updateManager->HoldsProbeSet(found->value);
}
} // namespace

// The scene lights are created here but hear of no light until ListenToSceneLights registers them.
GIRuntimeManager::GIRuntimeManager() : processorCount(int32_t(GetProcessorCount())), falloffTables(GetGIFalloffCurves())
{
    sceneLights = GINew<SceneLights>("SceneLights", "GIRuntime", true);
}

GIRuntimeManager::~GIRuntimeManager()
{
    // The light probes must not keep a pointer into the buffer freed below.
    if (LightProbes* probes = GetLightProbes())
        if (probes->GetRealtimeCoefficients() == &probeOutput)
            probes->SetRealtimeCoefficients(nullptr);

    // The callbacks ask the update manager, so both calls must come while it exists and before its
    // contents are cleared.
    dataStore.ReleaseUnusedSystems(&HoldsSystemData, this);
    dataStore.ReleaseUnusedProbeSets(&HoldsProbeSetData, this);
    ClearUpdateManagerContents(true);
    if (updateManager)
    {
        // A last step only where the worker runs: it would start one just to stop it.
        if (updateManager->IsWorkerRunning())
            updateManager->UpdateStep();
        // Waits for the solver before the readbacks, atlases and buffers below are freed.
        updateManager->FlushAndWait();
    }
    // The loop relies on ReleaseAlbedoReadback removing the entry; taking begin() afresh each time
    // avoids holding an iterator to a removed one.
    while (!albedoReadbacks.empty())
        ReleaseAlbedoReadback(albedoReadbacks.begin()->first);
    pendingAlbedoUpdates.clear();
    pendingAlbedoApplies.clear();
    // Textures go before the record that refers to them, and the map is cleared right after, so
    // its deleted pointers are not used again.
    for (auto& [hash, record] : atlases)
    {
        ReleaseAtlasTextures(*record);
        GIDelete(record, "AtlasTextureRecord");
    }
    atlases.clear();
    activeLights.Clear();
    extraLights.Clear();
    environmentHash = Hash128();
    // The result is dropped on purpose of clearing: requests still waiting have no Update left to
    // serve them.
    dataStore.TakeLoadingRequests();

    // Must precede the deletion, or the light manager would keep a listener that no longer exists.
    if (sceneLights && m_SceneLightsListening)
        GetLightManager().RemoveListener(*sceneLights);
    GIDelete(sceneLights, "SceneLights");
    sceneLights = nullptr;
    GIDelete(updateManager, "HLRTManager (properties)");
    updateManager = nullptr;
    GetGIAllocator().Free(environmentBuffer, "GI environment");
    environmentBuffer = nullptr;
}

// Repeated calls do nothing, so the listener is registered once.
void GIRuntimeManager::ListenToSceneLights()
{
    if (!sceneLights || m_SceneLightsListening)
        return;
    // The light manager tells it of every light there is already.
    GetLightManager().AddListener(*sceneLights);
    m_SceneLightsListening = true;
}

// Queues the renderer's whole system, not the renderer alone. False means there are no lightmap
// settings or the mapping knows no system for it; the rendering itself is left to Update.
bool GIRuntimeManager::UpdateRendererAlbedo(int32_t rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettings();
    Hash128 kitIdentifier, dataHash;
    if (!settings || !settings->GetSceneMapping().GetRendererSystemHashes(rendererInstanceID, kitIdentifier, dataHash))
        return false;
    pendingAlbedoUpdates.Insert(kitIdentifier);
    return true;
}

// For "Assets/Scenes/Level.unity" this gives "Assets/Scenes/GI/Level". An empty path stays empty
// rather than becoming a relative "GI" folder.
core::string MakeSceneGIFolder(const core::string& scenePath)
{
    if (scenePath.empty())
        return core::string(kMemString);
    const core::string folder = AppendPathName(DeleteLastPathNameComponent(scenePath), "GI");
    return AppendPathName(folder, DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

void GIRuntimeManager::GetSceneGIFolder(const RuntimeScene* scene, core::string& folder)
{
    folder.clear();
    if (!scene)
        return;
    const int32_t buildIndex = scene->GetBuildIndex();
    // A scene in the build takes its path from the build's list; a negative or too large index
    // falls back to the scene's own path.
    const BuildSettings* build = buildIndex >= 0 ? GetBuildSettingsPtr() : nullptr;
    if (build && size_t(buildIndex) < build->GetScenes().size())
        folder = MakeSceneGIFolder(build->GetScenes()[size_t(buildIndex)]);
    else
        folder = MakeSceneGIFolder(scene->GetPath());
}

// To be followed by LoadSceneGIData, which clears the flag: until then Update returns before it
// takes requests or steps the solver.
void GIRuntimeManager::BeginSceneGILoad()
{
    sceneGILoadPending.store(true, std::memory_order_release);
}

// Queues what can be read and skips the rest: a system or probe set that fails to load does not
// fail the scene, and the result is true either way.
bool GIRuntimeManager::LoadSceneGIData(int32_t sceneHandle, const core::string& folder, const LightmapSceneMapping& mapping)
{
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    for (const Hash128& hash : hashes)
    {
        RadiosityData record;
        record.dataHash = hash;
        if (LoadSystemGIData(folder, hash, record))
            dataStore.QueueSystemData(sceneHandle, record);
        else
            ReleaseRadiosityData(record);
    }
    hashes.clear();
    mapping.GetProbesetHashes(hashes);
    for (const Hash128& hash : hashes)
    {
        GIProbeSetData record;
        record.dataHash = hash;
        // Both read whatever the first gives, so each missing file reports itself.
        const bool core = ReadRadProbeSetCoreFile(record.core, folder, hash, -1, 0);
        const bool positions = ReadProbeSetPositionsFile(record.positions, folder, hash, 0);
        // A probe set is queued only with both its core and its positions; one without the other
        // is released.
        if (core && positions)
            dataStore.QueueProbeSetData(sceneHandle, record);
        else
            ReleaseGIProbeSetData(record);
    }
    // Cleared after the last record is queued. The release store pairs with the acquire load in
    // Update, so a thread that sees false also sees the queueing done before it.
    sceneGILoadPending.store(false, std::memory_order_release);
    return true;
}

// Leaves only a flag, so it touches neither the system map nor the pending list; the systems are
// those registered when the request is taken.
void GIRuntimeManager::UpdateAllAlbedo()
{
    dataStore.AddLoadingRequests(kGIRequestAllAlbedo);
}

void GIRuntimeManager::InvalidateEnvironment()
{
    dataStore.AddLoadingRequests(kGIRequestEnvironment);
}

void GIRuntimeManager::ApplyLoadingRequests()
{
    // Taking also clears the requests, so both bits are tested on this one copy.
    const uint32_t requests = dataStore.TakeLoadingRequests();
    if (requests & kGIRequestAllAlbedo)
        for (const auto& entry : systemsByGuid)
            pendingAlbedoUpdates.Insert(entry.first);
    if (requests & kGIRequestEnvironment)
        environmentHash = kInvalidEnvironmentHash;
}

void GIRuntimeManager::ActivateSceneGI(int32_t sceneHandle)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings)
    {
        ApplySceneMapping(sceneHandle, "", settings->GetSceneMapping());
        return;
    }
    // An empty mapping desires nothing, so the same path then drops the systems and probe sets of
    // earlier scenes.
    const LightmapSceneMapping empty;
    ApplySceneMapping(sceneHandle, "", empty);
}

void GIRuntimeManager::ApplySceneMapping(int32_t sceneHandle, const char* /*giFolder*/, const LightmapSceneMapping& mapping)
{
    // The solver must be idle before the data it works on is exchanged below.
    if (updateManager)
        updateManager->FlushAndWait();
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    SortedHashArray<Hash128> desiredSystems(kMemTempAlloc);
    desiredSystems.Assign(hashes.data(), hashes.size());
    hashes.clear();
    mapping.GetProbesetHashes(hashes);
    SortedHashArray<Hash128> desiredProbeSets(kMemTempAlloc);
    desiredProbeSets.Assign(hashes.data(), hashes.size());

    // The queued data has to be active before the reconciling looks for it, and the lookup filled
    // before the probe sets use it.
    dataStore.ActivatePendingData(sceneHandle);
    GIProbeIndexLookup lookup;
    RefreshProbeLayout(lookup);
    GetOrCreateUpdateManager();
    ReconcileSystems(desiredSystems, mapping, true);
    ReconcileProbeSets(desiredProbeSets, lookup, true);
    // Comes after both reconciling steps, so that the solver has been matched to the desired sets
    // before the data of the others is let go.
    dataStore.ReleaseUndesiredSystems(desiredSystems);
    dataStore.ReleaseUndesiredProbeSets(desiredProbeSets);
    // The mapping synchronised here is that of the current settings, not the parameter.
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings)
        SyncUpdateManagerWithStore(settings->GetSceneMapping(), lookup);
    else
        SyncUpdateManagerWithStore(LightmapSceneMapping(), lookup);
    // The light probes get the address of a member, which the destructor takes back.
    if (LightProbes* probes = GetLightProbes())
        probes->SetRealtimeCoefficients(&probeOutput);
    PublishOutputTextures();
}

void GIRuntimeManager::UpdateGISettings(bool force)
{
    // These values apply when there are no lightmap settings.
    float bounceScale = 1.0f, indirectOutputScale = 1.0f, runtimeScale = 1.0f;
    if (const LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounceScale = gi.m_BounceScale;
        indirectOutputScale = gi.m_IndirectOutputScale;
        runtimeScale = gi.m_RuntimeScale;
    }
    GIWorkerProperties& properties = workerProperties;
    const bool changed = bounceScale != properties.bounceScale || indirectOutputScale != properties.indirectOutputScale ||
                         runtimeScale != properties.runtimeScale;
    // Update calls this before each solver step, so unchanged values return early. A differing
    // queue limit also forces a send, which covers properties not yet filled in by this method.
    if (!force && !changed && !(properties.flags & kWorkerFlagSettingsStale) && properties.maxQueuedSteps == kQueuedStepLimit)
        return;
    properties.bounceScale = bounceScale;
    properties.indirectOutputScale = indirectOutputScale;
    properties.runtimeScale = runtimeScale;
    properties.fifth = kSettingsFifthWord;
    properties.flags = uint8_t(properties.flags & ~kWorkerFlagSettingsStale);
    properties.maxQueuedSteps = kQueuedStepLimit;
    // The values are remembered even with no manager to receive them. A later unforced call with
    // the same values returns early, so a new manager needs a forced call or the stale bit.
    if (!updateManager)
        return;
    updateManager->SetWorkerProperties(properties);
    updateManager->SetUpdateCounter(-1);
}

