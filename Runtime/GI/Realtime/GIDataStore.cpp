/*
 * Holds the GI records of systems and probe sets in two stages: lists waiting per scene, and
 * loaded maps keyed by data hash. Activation moves a scene's records from the first stage to the
 * second and frees duplicates. Beside each loaded map runs a sorted array of the same hashes, and
 * the two must change together. The lock covers the waiting lists and the loading requests, while
 * the release and find methods touch the loaded side without it. The store owns the raw pointers
 * inside its records and frees what is left when it is destroyed.
 */
#include "Runtime/GI/Realtime/GIDataStore.h"
#include <vector>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/ProbeSetPositions.h"

namespace GIDataStoreDetail
{
// The caller holds the lock. Each waiting record is either taken into the loaded map or released,
// so the list can then be dropped without freeing anything. With A, B, A waiting and B already
// loaded, the first A is kept while B and the second A are released.
template <class Record, class Map, class Release>
void MovePending(core::hash_map<int32_t, dynamic_array<Record>>& pending, int32_t sceneHandle, Map& loaded,
                 SortedHashArray<Hash128>& hashes, Release release)
{
    auto found = pending.find(sceneHandle);
    if (found == pending.end())
        return;
    for (Record& record : found->second)
    {
        // emplace leaves an existing entry alone, and the hash is added only for a real insertion,
        // which keeps the array in step with the map.
        if (loaded.emplace(record.dataHash, record).second)
            hashes.PushBack(record.dataHash);
        else
            release(record);
    }
    pending.erase(found);
}

template <class Map, class Release>
void ReleaseLoaded(Map& loaded, SortedHashArray<Hash128>& hashes, const Hash128& dataHash, Release release)
{
    auto found = loaded.find(dataHash);
    if (found != loaded.end())
    {
        // Released before the erase, which would drop the pointers that have to be freed.
        release(found->second);
        loaded.erase(found);
    }
    hashes.EraseByKey(dataHash);
}

// The loaded hashes the predicate refuses, gathered before any is released.
template <class Predicate>
std::vector<Hash128> LoadedHashesWhere(SortedHashArray<Hash128>& hashes, Predicate releaseIt)
{
    // The hashes are copied out because releasing one erases it from the very array being walked
    // here.
    std::vector<Hash128> result;
    for (const Hash128& hash : hashes)
        if (releaseIt(hash))
            result.push_back(hash);
    return result;
}

bool IsDesired(SortedHashArray<Hash128>& desired, const Hash128& hash)
{
    // The position Find returns may hold another hash or be the end, so both are tested.
    const Hash128* found = desired.Find(hash);
    return found != desired.end() && *found == hash;
}
}

using namespace GIDataStoreDetail;

// Clears the pointers in this copy of the record alone. Records are copied by value, so exactly
// one copy of each may be released.
void ReleaseGIProbeSetData(GIProbeSetData& data)
{
    ReleaseGIDataObject(data.core);
    ProbeSetPositions::Release(data.positions);
    data.core = nullptr;
    data.positions = nullptr;
}

GIDataStore::GIDataStore() : m_LoadedSystemHashes(kMemGI), m_LoadedProbeSetHashes(kMemGI) {}

GIDataStore::~GIDataStore()
{
    // Activation removes a scene's list once its records have moved, so no record sits in both
    // stages and each is freed once.
    for (auto& entry : m_PendingSystems)
        for (RadiosityData& record : entry.second)
            ReleaseRadiosityData(record);
    for (auto& entry : m_PendingProbeSets)
        for (GIProbeSetData& record : entry.second)
            ReleaseGIProbeSetData(record);
    for (auto& entry : m_LoadedSystems)
        ReleaseRadiosityData(entry.second);
    for (auto& entry : m_LoadedProbeSets)
        ReleaseGIProbeSetData(entry.second);
}

// The store takes over what the record points to. Duplicates are accepted here and sorted out at
// activation.
void GIDataStore::QueueSystemData(int32_t sceneHandle, const RadiosityData& record)
{
    Mutex::AutoLock lock(m_Lock);
    dynamic_array<RadiosityData>* list = m_PendingSystems.find_or_insert(sceneHandle);
    if (list)
        list->push_back(record);
}

void GIDataStore::QueueProbeSetData(int32_t sceneHandle, const GIProbeSetData& record)
{
    Mutex::AutoLock lock(m_Lock);
    dynamic_array<GIProbeSetData>* list = m_PendingProbeSets.find_or_insert(sceneHandle);
    if (list)
        list->push_back(record);
}

void GIDataStore::ActivatePendingData(int32_t sceneHandle)
{
    Mutex::AutoLock lock(m_Lock);
    MovePending(m_PendingSystems, sceneHandle, m_LoadedSystems, m_LoadedSystemHashes, ReleaseRadiosityData);
    MovePending(m_PendingProbeSets, sceneHandle, m_LoadedProbeSets, m_LoadedProbeSetHashes, ReleaseGIProbeSetData);
}

void GIDataStore::AddLoadingRequests(uint32_t requests)
{
    Mutex::AutoLock lock(m_Lock);
    // Requests merge as bits: all albedo (1) and environment (2) give 3, and asking twice is the
    // same as asking once.
    m_LoadingRequests |= requests;
}

uint32_t GIDataStore::TakeLoadingRequests()
{
    Mutex::AutoLock lock(m_Lock);
    // Read and cleared under one hold of the lock, so a request added meanwhile is kept for the
    // next call.
    const uint32_t requests = m_LoadingRequests;
    m_LoadingRequests = 0;
    return requests;
}

size_t GIDataStore::GetPendingSceneCount()
{
    Mutex::AutoLock lock(m_Lock);
    // A scene with both systems and probe sets waiting is counted twice. Zero means that nothing
    // waits.
    return m_PendingSystems.size() + m_PendingProbeSets.size();
}

void GIDataStore::ReleaseSystemData(const Hash128& dataHash)
{
    ReleaseLoaded(m_LoadedSystems, m_LoadedSystemHashes, dataHash, ReleaseRadiosityData);
}

void GIDataStore::ReleaseProbeSetData(const Hash128& dataHash)
{
    ReleaseLoaded(m_LoadedProbeSets, m_LoadedProbeSetHashes, dataHash, ReleaseGIProbeSetData);
}

// An empty desired array releases every loaded system.
void GIDataStore::ReleaseUndesiredSystems(SortedHashArray<Hash128>& desired)
{
    for (const Hash128& hash : LoadedHashesWhere(m_LoadedSystemHashes, [&](const Hash128& h) { return !IsDesired(desired, h); }))
        ReleaseSystemData(hash);
}

void GIDataStore::ReleaseUndesiredProbeSets(SortedHashArray<Hash128>& desired)
{
    for (const Hash128& hash : LoadedHashesWhere(m_LoadedProbeSetHashes, [&](const Hash128& h) { return !IsDesired(desired, h); }))
        ReleaseProbeSetData(hash);
}

void GIDataStore::ReleaseUnusedSystems(GIHolderPredicate isHeld, void* userData)
{
    for (const Hash128& hash : LoadedHashesWhere(m_LoadedSystemHashes, [&](const Hash128& h) { return !isHeld(h, userData); }))
        ReleaseSystemData(hash);
}

void GIDataStore::ReleaseUnusedProbeSets(GIHolderPredicate isHeld, void* userData)
{
    for (const Hash128& hash : LoadedHashesWhere(m_LoadedProbeSetHashes, [&](const Hash128& h) { return !isHeld(h, userData); }))
        ReleaseProbeSetData(hash);
}

// The pointer leads into a map node, so it survives the loading and release of other hashes and
// ends with the release of its own.
RadiosityData* GIDataStore::FindRadiosityData(const Hash128& dataHash)
{
    auto found = m_LoadedSystems.find(dataHash);
    return found == m_LoadedSystems.end() ? nullptr : &found->second;
}

GIInputWorkspace* GIDataStore::FindInputWorkspace(const Hash128& dataHash)
{
    RadiosityData* data = FindRadiosityData(dataHash);
    // Null stands both for data that is not loaded and for data without a workspace.
    return data ? data->inputWorkspace : nullptr;
}

GIProbeSetData* GIDataStore::FindProbeSetData(const Hash128& dataHash)
{
    auto found = m_LoadedProbeSets.find(dataHash);
    return found == m_LoadedProbeSets.end() ? nullptr : &found->second;
}
