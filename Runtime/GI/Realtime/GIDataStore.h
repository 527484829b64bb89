#pragma once
// Everything read from a scene's GI data files. The loading thread queues
// records per scene under the lock; activation on the main thread moves them
// into the loaded maps, where the first record of a data hash wins.
#include <cstdint>
#include <map>
#include "Runtime/Containers/hash_map.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GIRadProbeSetCore;
struct GIInputWorkspace;
struct ProbeSetPositions;

struct GIProbeSetData
{
    GIRadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
    Hash128 dataHash;
};
void ReleaseGIProbeSetData(GIProbeSetData& data);

struct GIHashLess
{
    bool operator()(const Hash128& a, const Hash128& b) const { return SortedHashKeyLess(a, b); }
};

// What the loading thread asks of the main thread's next step.
enum GILoadingRequest : uint32_t
{
    kGIRequestAllAlbedo = 1u << 0,
    kGIRequestEnvironment = 1u << 1,
};

// Whether the solver still holds the system or probe set of a data hash.
using GIHolderPredicate = bool (*)(const Hash128& dataHash, void* userData);

class GIDataStore
{
public:
    GIDataStore();
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Any thread.
    void QueueSystemData(int32_t sceneHandle, const RadiosityData& record);
    void QueueProbeSetData(int32_t sceneHandle, const GIProbeSetData& record);
    void ActivatePendingData(int32_t sceneHandle);
    // Requests kept under the lock until the main thread takes them all.
    void AddLoadingRequests(uint32_t requests);
    uint32_t TakeLoadingRequests();

    // Main thread. Releasing a hash that is not loaded only drops it from the hash array.
    void ReleaseSystemData(const Hash128& dataHash);
    void ReleaseProbeSetData(const Hash128& dataHash);
    void ReleaseUndesiredSystems(SortedHashArray<Hash128>& desired);
    void ReleaseUndesiredProbeSets(SortedHashArray<Hash128>& desired);
    void ReleaseUnusedSystems(GIHolderPredicate isHeld, void* userData);
    void ReleaseUnusedProbeSets(GIHolderPredicate isHeld, void* userData);

    RadiosityData* FindRadiosityData(const Hash128& dataHash);
    GIInputWorkspace* FindInputWorkspace(const Hash128& dataHash);
    GIProbeSetData* FindProbeSetData(const Hash128& dataHash);

    SortedHashArray<Hash128>& GetLoadedSystemHashes() { return m_LoadedSystemHashes; }
    SortedHashArray<Hash128>& GetLoadedProbeSetHashes() { return m_LoadedProbeSetHashes; }
    size_t GetPendingSceneCount();

private:
    Mutex m_Lock;
    core::hash_map<int32_t, dynamic_array<RadiosityData>> m_PendingSystems;
    core::hash_map<int32_t, dynamic_array<GIProbeSetData>> m_PendingProbeSets;
    SortedHashArray<Hash128> m_LoadedSystemHashes;
    std::map<Hash128, RadiosityData, GIHashLess> m_LoadedSystems;
    SortedHashArray<Hash128> m_LoadedProbeSetHashes;
    std::map<Hash128, GIProbeSetData, GIHashLess> m_LoadedProbeSets;
    uint32_t m_LoadingRequests = 0;
};
