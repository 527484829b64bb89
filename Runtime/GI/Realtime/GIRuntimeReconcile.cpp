// Bringing the update manager in line with the wanted systems and probe
// sets: the diff of the wanted and the held sets, each add with its errors
// (the item stays out of the solve, nothing of it left behind) and each
// removal, and the light-probe coefficient buffer the probe sets fill.
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GIProbeSet.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include "Runtime/GI/Realtime/QuarnGPUTextureUpdater.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
const char* const kSourceFile = "Runtime/GI/Realtime/GIRuntimeReconcile.cpp";

// AddProbeSet indexes the buffer in SphericalHarmonicsL2 units but gives the solver its size in
// kGIProbeRecordBytes. If the two differed, each probe after the first would land at the wrong
// offset.
static_assert(sizeof(SphericalHarmonicsL2) == kGIProbeRecordBytes, "the solver writes one 27-float record per probe");

// The format must hold exactly one %s, which takes the hash as text. Callers pass their own
// __LINE__, so the entry points at the check that failed.
void LogAddError(const char* format, const Hash128& hash, int32_t line)
{
    const core::string message = Format(format, Hash128ToString(hash).c_str());
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, line));
}

// The pieces of a system add taken so far, given back when the add fails.
struct PendingSystemOutputs
{
    AtlasTextureRecord* atlas = nullptr;
    // One reference per destination taken, so 0 to 2, all of them on the same atlas record.
    int32_t references = 0;
    QuarnGPUTexture* textures[kGIOutputKindCount] = {nullptr, nullptr};

    // When the second destination fails, this drops one atlas reference and releases the one
    // texture made. Call it at most once per object, because the reference count is not reset.
    void GiveBack()
    {
        if (atlas && references)
            atlas->referenceCount.fetch_sub(references, std::memory_order_acq_rel);
        for (QuarnGPUTexture*& texture : textures)
        {
            if (texture)
                texture->Release();
            texture = nullptr;
        }
    }
};

// The first probe of every probe set the light probes list, and the loaded probe sets.
Hash128 ProbeLayoutHash(const GIProbeIndexLookup& lookup, const Hash128& loaded)
{
    // The loaded sets' hash seeds the chain, and the map walks in key order, so equal contents
    // give equal hashes. A moved offset alone changes the result, which lets a probe set that
    // failed to add be tried again.
    uint64_t first = loaded.u64[0], second = loaded.u64[1];
    for (const auto& [hash, offset] : lookup)
    {
        SpookyHash::Hash128(hash.u64, sizeof(hash.u64), &first, &second);
        SpookyHash::Hash128(&offset, sizeof(offset), &first, &second);
    }
    return Hash128(first, second);
}
} // namespace

HLRTManager* GIRuntimeManager::GetOrCreateUpdateManager()
{
    if (!updateManager)
        RecreateUpdateManager();
    return updateManager;
}

// Reconciles against an empty wanted set, so nothing is added and each held item takes the normal
// removal path. The empty mapping and lookup will do because only adds read them. With release
// false the data stays in the store, ready to be added again.
void GIRuntimeManager::ClearUpdateManagerContents(bool release)
{
    SortedHashArray<Hash128> none(kMemTempAlloc);
    ReconcileSystems(none, LightmapSceneMapping(), release);
    ReconcileProbeSets(none, GIProbeIndexLookup(), release);
}

void GIRuntimeManager::SyncUpdateManagerWithStore(const LightmapSceneMapping& mapping, const GIProbeIndexLookup& lookup)
{
    // Made before the reconciles, because making a manager adds the loaded items itself and
    // changes the generation that the reconciles compare.
    GetOrCreateUpdateManager();
    ReconcileSystems(dataStore.GetLoadedSystemHashes(), mapping, true);
    ReconcileProbeSets(dataStore.GetLoadedProbeSetHashes(), lookup, true);
}

void GIRuntimeManager::ReconcileSystems(SortedHashArray<Hash128>& desired, const LightmapSceneMapping& mapping, bool release)
{
    // The loaded set stands in as the layout here: a system that failed for want of data is tried
    // again once the store's contents change.
    ReconcileInputs inputs{desired.GetHash(), systems.GetHash(), dataStore.GetLoadedSystemHashes().GetHash()};
    if (!ShouldReconcile(inputs, m_LastSystemsReconcile))
        return;
    dynamic_array<Hash128> added(kMemTempAlloc), removed(kMemTempAlloc);
    DiffSortedHashArrays(systems, desired, added, removed);
    // Removals go first: the manager can refuse a system whose identifier is still held, and
    // RemoveSystem erases the lookups by identifier, which would wipe a newcomer's entries. With A
    // and B held and B and C wanted, A goes, C comes and B is left alone.
    for (const Hash128& hash : removed)
        RemoveSystem(hash);
    for (const Hash128& hash : added)
        AddSystem(hash, mapping);
    NoteReconciled(inputs, systems.GetHash(), m_LastSystemsReconcile);
    if (updateManager)
        updateManager->SetUpdateCounter(-1);
    if (release)
        ReleaseRemovedData(removed, &GIDataStore::ReleaseSystemData);
}

// Also fills in the caller's generation. Comparing wanted with held works only if an array of
// pairs hashes like a plain array of its keys.
bool GIRuntimeManager::ShouldReconcile(ReconcileInputs& inputs, const ReconcileInputs& last) const
{
    inputs.generation = m_UpdateManagerGeneration;
    return !(inputs.desired == inputs.held) && !(last.tried && last.IsTriedWith(inputs));
}

// Stores the held set as it is after the adds. Say A and B are wanted, none is held and B fails:
// the note says A is held, which matches the next call, so B is not tried again. Noting the set
// from before would cost a second attempt. The generation is read again because an add may have
// made a manager.
void GIRuntimeManager::NoteReconciled(ReconcileInputs inputs, const Hash128& held, ReconcileInputs& last) const
{
    inputs.held = held;
    inputs.generation = m_UpdateManagerGeneration;
    inputs.tried = true;
    last = inputs;
}

void GIRuntimeManager::ReleaseRemovedData(const dynamic_array<Hash128>& removed, void (GIDataStore::*release)(const Hash128&))
{
    // Leaves before the wait, so a reconcile that only added items does not stall on the worker.
    // Otherwise one wait covers the whole batch.
    if (removed.empty())
        return;
    // The worker may still read the removed items' data until it has run the removals.
    if (updateManager)
        updateManager->FlushAndWait();
    for (const Hash128& hash : removed)
        (dataStore.*release)(hash);
}

// Takes the system, its atlas destinations and its solution space in that order, and enters the
// system in the manager's records only when all of them exist. A failed system therefore stays out
// of the held set and still counts as a difference from the wanted one.
void GIRuntimeManager::AddSystem(const Hash128& dataHash, const LightmapSceneMapping& mapping)
{
    RadiosityData* data = dataStore.FindRadiosityData(dataHash);
    if (!data || !data->systemCore)
    {
        LogAddError("Error adding GI system data: %s. RadiosityData is missing.", dataHash, __LINE__);
        return;
    }
    HLRTManager* const created = GetOrCreateUpdateManager();
    if (!created)
        return;
    HLRTManager& manager = *created;
    AtlasedSystem* system = static_cast<AtlasedSystem*>(manager.AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
    if (!system)
    {
        LogAddError("Error adding GI system %s: Failed to allocate system.", dataHash, __LINE__);
        return;
    }
    const Hash128 kitIdentifier = system->GetIdentifier();
    if (!manager.AddSystem(system))
    {
        // Refused: another system of this identifier may be held, so only this one goes.
        manager.DestroyUnaddedSystem(system);
        LogAddError("Error adding GI system %s: Failed to add system to manager.", dataHash, __LINE__);
        return;
    }

    const int32_t outputWidth = data->systemCore->GetOutputWidth();
    const int32_t outputHeight = data->systemCore->GetOutputHeight();
    // May be null. It is read only after GetAtlasDestination has succeeded, which it does not when
    // the mapping lacks the system.
    const LightmapSceneAtlas* atlasEntry = mapping.FindSystemAtlas(kitIdentifier);
    PendingSystemOutputs outputs;
    bool destinations = true;
    for (int32_t index = 0; index < kGIOutputKindCount && destinations; ++index)
    {
        AtlasTextureRecord* record = nullptr;
        uint8_t* destination = GetAtlasDestination(kitIdentifier, index, mapping, *data, record);
        destinations = destination != nullptr;
        // A failed call holds no reference, so it must leave before the count goes up.
        if (!destinations)
            break;
        outputs.atlas = record;
        ++outputs.references;
        const int32_t pixelFormat = index == kGIOutputIrradiance ? irradianceFormat : kTexFormatRGBA32;
        // The pitch spans the whole atlas, not the system's rectangle. With an atlas 1024 wide at
        // 4 bytes per pixel it is 4096 bytes: a system 64 wide writes 256 of them, then steps a
        // full atlas row down.
        const int32_t rowPitch = atlasEntry->atlasSize * int32_t(GetBytesPerPixel(pixelFormat));
        QuarnGPUTextureUpdater* updater = QuarnGPUTextureUpdater::Create(QuarnGPUTextureUpdater::TextureFormatFor(index, irradianceFormat),
                                                                         rowPitch, outputWidth, outputHeight, destination,
                                                                         GetActiveColorSpace(), index);
        outputs.textures[index] = QuarnGPUTexture::Create(updater);
        // The texture takes over the updater only when it is made; otherwise the updater is still
        // ours to release.
        if (!outputs.textures[index] && updater)
            updater->Release();
    }
    GISolutionSpace* space = nullptr;
    if (destinations)
        space = manager.AllocateSolutionSpace(data->systemCore, outputs.textures[0], outputs.textures[1],
                                              irradianceFormat == kGIIrradianceFormatRGB9E5 ? kGIIrradianceOutputRGB9E5 : kGIIrradianceOutputRGBM);
    // Reached both when a destination was missing, in which case no space was asked for, and when
    // the allocation failed. The flag picks the message.
    if (!space)
    {
        outputs.GiveBack();
        // The manager has accepted the system by now, so it is taken out by identifier and not
        // through DestroyUnaddedSystem.
        manager.RemoveSystem(kitIdentifier);
        LogAddError(destinations ? "Error adding GI system %s: Failed to allocate system solution space."
                                 : "Error adding GI system %s: Failed to get the system texture pointer.",
                    dataHash, __LINE__);
        return;
    }

    // Everything the worker reads through the system is in place before it sees the space.
    system->atlas = outputs.atlas;
    // The textures and atlas references pass to the system here. PendingSystemOutputs has no
    // destructor, so returning without GiveBack leaves them held.
    system->outputs[kGIOutputIrradiance] = outputs.textures[kGIOutputIrradiance];
    system->outputs[kGIOutputDirectionality] = outputs.textures[kGIOutputDirectionality];
    system->SetSolutionSpace(space);
    manager.SetSystemParameter(kitIdentifier, &GISystemBase::SetEnvironment, environmentGuid);

    systems.PushBack(GIHashPair{dataHash, kitIdentifier});
    systemsByGuid[kitIdentifier] = system;
    guidToHash[kitIdentifier] = dataHash;
    // A new system has had no albedo rendered yet, so it joins the queue at once.
    pendingAlbedoUpdates.Insert(kitIdentifier);
}

// Undoes AddSystem's records and does nothing for a hash that is not held. Without an update
// manager only the records are cleared.
void GIRuntimeManager::RemoveSystem(const Hash128& dataHash)
{
    const GIHashPair* pair = systems.Find(dataHash);
    if (pair == systems.end() || !(pair->key == dataHash))
        return;
    // Copied, because the pair lies inside the systems array and the identifier is still needed
    // after EraseByKey.
    const Hash128 kitIdentifier = pair->value;
    const auto found = systemsByGuid.find(kitIdentifier);
    if (updateManager)
    {
        // The space is reached through the system, so it is fetched and released before the system
        // is removed.
        GISolutionSpace* space = found != systemsByGuid.end() && found->second ? found->second->GetSolutionSpace() : nullptr;
        if (space)
            updateManager->ReleaseSolutionSpaces(&space, 1);
        updateManager->RemoveSystem(kitIdentifier);
    }
    guidToHash.erase(kitIdentifier);
    if (found != systemsByGuid.end())
        systemsByGuid.erase(found);
    systems.EraseByKey(dataHash);
    pendingAlbedoApplies.Erase(kitIdentifier);
    // Its albedo can no longer be rendered: a read-back walk would issue it forever.
    pendingAlbedoUpdates.Erase(kitIdentifier);
    ReleaseAlbedoReadback(kitIdentifier);
}

void GIRuntimeManager::ReconcileProbeSets(SortedHashArray<Hash128>& desired, const GIProbeIndexLookup& lookup, bool release)
{
    ReconcileInputs inputs{desired.GetHash(), probeSets.GetHash(), ProbeLayoutHash(lookup, dataStore.GetLoadedProbeSetHashes().GetHash())};
    if (!ShouldReconcile(inputs, m_LastProbeSetsReconcile))
        return;
    dynamic_array<Hash128> added(kMemTempAlloc), removed(kMemTempAlloc);
    DiffSortedHashArrays(probeSets, desired, added, removed);
    for (const Hash128& hash : removed)
        RemoveProbeSet(hash);
    for (const Hash128& hash : added)
    {
        if (!dataStore.FindProbeSetData(hash))
        {
            LogAddError("Error adding GI probeset %s: Data not available.", hash, __LINE__);
            continue;
        }
        Hash128 kitIdentifier;
        // Only a successful add enters the held set, and it is entered here, whereas AddSystem
        // does this itself.
        if (AddProbeSet(hash, lookup, kitIdentifier))
            probeSets.PushBack(GIHashPair{hash, kitIdentifier});
    }
    NoteReconciled(inputs, probeSets.GetHash(), m_LastProbeSetsReconcile);
    if ((!added.empty() || !removed.empty()) && updateManager)
        updateManager->SetUpdateCounter(-1);
    if (release)
        ReleaseRemovedData(removed, &GIDataStore::ReleaseProbeSetData);
}

// The identifier is meaningful only when this returns true; a refused probe set may already have
// written it.
bool GIRuntimeManager::AddProbeSet(const Hash128& dataHash, const GIProbeIndexLookup& lookup, Hash128& kitIdentifier)
{
    const auto first = lookup.find(dataHash);
    // A loaded set that the current light probes do not list is no error, so nothing is logged. A
    // changed lookup gets it tried again.
    if (first == lookup.end() || first->second < 0)
        return false;
    GIProbeSetData& data = *dataStore.FindProbeSetData(dataHash);
    // Counted in 64 bits so the sum below cannot wrap. In a buffer of 100 probes, a set starting
    // at 90 fits with 10 probes (90 + 10 = 100) and is refused with 11.
    const uint64_t probeCount = data.core ? uint64_t(data.core->GetProbeCount()) : 0;
    // A range past the buffer would have the solver write past it.
    if (!data.core || uint64_t(first->second) + probeCount > probeOutput.size())
    {
        LogAddError("Error adding GI probe set: Failed to allocate probe set %s.", dataHash, __LINE__);
        return false;
    }
    HLRTManager* const created = GetOrCreateUpdateManager();
    if (!created)
        return false;
    HLRTManager& manager = *created;
    // The solver keeps writing to this address inside probeOutput, so the buffer must not be
    // reallocated while the set is held. First probe 90 starts at byte 90 * 108 = 9720.
    float* destination = probeOutput.data()[first->second].sh;
    const void* positions = data.positions ? data.positions->positions.data() : nullptr;
    GIProbeSet* probeSet = manager.AllocateProbeSet(data.core, 0, positions, kGIProbeOutputSH, destination, size_t(probeCount) * kGIProbeRecordBytes);
    if (!probeSet)
    {
        LogAddError("Error adding GI probe set: Failed to allocate probe set %s.", dataHash, __LINE__);
        return false;
    }
    kitIdentifier = probeSet->GetIdentifier();
    if (!manager.AddProbeSet(probeSet))
    {
        manager.DestroyUnaddedProbeSet(probeSet);
        LogAddError("Error adding GI probe set: Failed to add probe set %s to update manager.", dataHash, __LINE__);
        return false;
    }
    manager.SetProbeSetParameter(kitIdentifier, &GIProbeSet::SetEnvironment, environmentGuid);
    GIProbeSetEntry& entry = probeSetsByGuid[kitIdentifier];
    entry.probeSet = probeSet;
    guidToHash[kitIdentifier] = dataHash;
    return true;
}

void GIRuntimeManager::RemoveProbeSet(const Hash128& dataHash)
{
    const GIHashPair* pair = probeSets.Find(dataHash);
    if (pair == probeSets.end() || !(pair->key == dataHash))
        return;
    // Copied for the same reason as in RemoveSystem: erasing from probeSets invalidates the pair.
    const Hash128 kitIdentifier = pair->value;
    if (updateManager)
        updateManager->RemoveProbeSet(kitIdentifier);
    guidToHash.erase(kitIdentifier);
    probeSetsByGuid.erase(kitIdentifier);
    probeSets.EraseByKey(dataHash);
}

// Without light probes the lookup comes back empty and the count is 0. If a hash is listed twice,
// emplace keeps the first offset. The count returned is of probes, not of probe sets.
uint32_t GIRuntimeManager::BuildProbeIndexLookup(GIProbeIndexLookup& lookup)
{
    lookup.clear();
    const LightProbes* probes = GetLightProbes();
    if (!probes)
        return 0;
    for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
        lookup.emplace(set.m_Hash, set.m_Offset);
    return probes->GetProbeCount();
}

// Fills the caller's lookup and, when a held probe set is no longer listed, takes out all held
// sets, not just that one, since the others' offsets may have moved too. With A and B held and B
// and C listed, both A and B go; adding B again is left to a later reconcile.
void GIRuntimeManager::RefreshProbeLayout(GIProbeIndexLookup& lookup)
{
    const uint32_t probeCount = BuildProbeIndexLookup(lookup);
    SortedHashArray<Hash128> present(kMemTempAlloc);
    for (const auto& entry : lookup)
        present.PushBack(entry.first);
    dynamic_array<Hash128> added(kMemTempAlloc), removed(kMemTempAlloc);
    if (probeSets.GetHash() != present.GetHash())
        DiffSortedHashArrays(probeSets, present, added, removed);
    if (!removed.empty())
    {
        SortedHashArray<Hash128> none(kMemTempAlloc);
        // Must come before the resize, as held sets point into the buffer. Release is false so
        // that the data of sets still listed stays loaded.
        ReconcileProbeSets(none, lookup, false);
        ResizeProbeOutput(probeCount);
    }
    else if (probeOutput.empty() || probeSets.empty())
        ResizeProbeOutput(probeCount);
}

void GIRuntimeManager::ResizeProbeOutput(uint32_t probeCount)
{
    // The worker may still be writing coefficients, and the resize can move or free that memory.
    if (updateManager)
        updateManager->FlushAndWait();
    // Emptied first so that each record counts as new and is zeroed; otherwise old coefficients
    // could remain at an index that now belongs to another probe.
    probeOutput.clear();
    probeOutput.resize_zeroed(probeCount);
}
