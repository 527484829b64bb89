/*
 * Keeps a map from instance id to reference count and reports its keys as used to the unused-asset
 * collection. Creating the storage registers the marking callback and destroying it unregisters
 * the callback, so marking is tied to the life of the map. AssetReferenceHandle pairs one Add with
 * one Release over its own lifetime.
 */
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Declared ahead because ReferenceCounts registers it, while its body needs the storage object
// defined after that type.
void MarkReferencedAssets(GenericSlowGarbageCollector& collector);

// Registers on the unused-asset collection while it exists.
struct ReferenceCounts
{
    ReferenceCounts() { GlobalCallbacks::Get().collectUsedObjectsForUnload.Register(&MarkReferencedAssets); }
    ~ReferenceCounts() { GlobalCallbacks::Get().collectUsedObjectsForUnload.Unregister(&MarkReferencedAssets); }

    core::hash_map<int32_t, uint32_t> counts{kMemAssetReference};
};

RuntimeStatic<ReferenceCounts> gAssetReferenceStorage(kMemAssetReference, "Managers", "AssetReferenceStorage");

void MarkReferencedAssets(GenericSlowGarbageCollector& collector)
{
    for (const auto& entry : gAssetReferenceStorage->counts)
        collector.MarkInstanceIDAsUsed(entry.first);
}
} // namespace

void AssetReferenceStorage::Add(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    // A new id starts at 1; an id already present keeps its entry and is counted up, so two Adds
    // need two Releases.
    auto inserted = gAssetReferenceStorage->counts.insert(instanceID, 1u);
    if (!inserted.second)
        ++inserted.first->second;
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    core::hash_map<int32_t, uint32_t>& counts = gAssetReferenceStorage->counts;
    auto it = counts.find(instanceID);
    if (it == counts.end())
        return;
    // A count of 2 drops to 1 and the id stays marked; a count of 1 drops to 0 and the entry goes.
    if (--it->second == 0)
        counts.erase(it);
}

uint32_t AssetReferenceStorage::GetCount(int32_t instanceID)
{
    const core::hash_map<int32_t, uint32_t>& counts = gAssetReferenceStorage->counts;
    auto it = counts.find(instanceID);
    return it != counts.end() ? it->second : 0;
}

uint64_t AssetReferenceStorage::GetEntryCount()
{
    return gAssetReferenceStorage->counts.size();
}

void AssetReferenceStorage::ResetForTests()
{
    gAssetReferenceStorage->counts.clear();
    CallbackArray<GenericSlowGarbageCollector&>& collect = GlobalCallbacks::Get().collectUsedObjectsForUnload;
    // Unregistering first avoids a second registration when the global callbacks were not reset.
    collect.Unregister(&MarkReferencedAssets);
    collect.Register(&MarkReferencedAssets);
}

AssetReferenceHandle::AssetReferenceHandle(int32_t instanceID) : m_InstanceID(instanceID)
{
    AssetReferenceStorage::Add(instanceID);
}

AssetReferenceHandle::~AssetReferenceHandle()
{
    if (m_InstanceID != 0)
        AssetReferenceStorage::Release(m_InstanceID);
}
