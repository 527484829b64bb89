// The GI data store: records queued from another thread, one record per
// data hash after activation, releases against a desired set and a holder
// predicate; each record's objects are released once (the sanitizer build
// catches a second release or a leak).
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GIMemoryStream.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/GIDataStore.h"

namespace GIDataStoreTests
{
// Only the core and the hash are set. The record carries a raw pointer to the core, so whoever
// receives it has to release it.
RadiosityData MakeSystem(const Hash128& hash)
{
    // The core describes an output of 4 x 2 texels, the size the block checks of the last test
    // count on.
    const std::vector<uint8_t> bytes = WriteGIDataObjectBytes(kGIRadSystemCoreVersion, 4, 2, {1, 2});
    GIMemoryStream stream(bytes.data(), bytes.size());
    RadiosityData data;
    data.systemCore = ReadGIRadSystemCore(stream);
    data.dataHash = hash;
    return data;
}

GIProbeSetData MakeProbeSet(const Hash128& hash)
{
    // The stream is just a probe count of zero, which gives a positions object without any probes.
    const uint8_t zeroCount[4] = {0, 0, 0, 0};
    GIMemoryStream stream(zeroCount, sizeof(zeroCount));
    GIProbeSetData data;
    data.positions = ProbeSetPositions::Read(stream);
    data.dataHash = hash;
    return data;
}

TEST(GIDataStore, QueuedRecordsFromAnotherThreadActivateOncePerDataHash)
{
    GIDataStore store;
    const Hash128 a(1, 0), b(2, 0);
    RadiosityData* firstOfSceneOne = nullptr;
    std::thread loader([&] {
        // Scene 1 loaded twice before activation; scene 2 brings a hash scene 1 has.
        for (int load = 0; load < 2; ++load)
        {
            store.QueueSystemData(1, MakeSystem(a));
            store.QueueSystemData(1, MakeSystem(b));
            store.QueueProbeSetData(1, MakeProbeSet(a));
        }
        store.QueueSystemData(2, MakeSystem(a));
    });
    loader.join();
    // Loads are counted, not distinct scenes: two for scene 1 and one for scene 2. The join above
    // makes sure all of them are queued.
    EXPECT_EQ(store.GetPendingSceneCount(), 3u);

    store.ActivatePendingData(7); // nothing pending: nothing changes
    EXPECT_EQ(store.GetLoadedSystemHashes().size(), 0u);
    store.ActivatePendingData(1);
    firstOfSceneOne = store.FindRadiosityData(a);
    ASSERT_NE(firstOfSceneOne, nullptr);
    // The core's address identifies the record, since a replaced record with an equal hash would
    // look the same otherwise.
    const GIRadSystemCore* keptCore = firstOfSceneOne->systemCore;
    // Scene 2 brings hash a again: the loaded record keeps its core, and the duplicate's objects
    // have to be released rather than leaked.
    store.ActivatePendingData(2);
    EXPECT_EQ(store.FindRadiosityData(a)->systemCore, keptCore);
    EXPECT_EQ(store.GetLoadedSystemHashes().size(), 2u);
    EXPECT_EQ(store.GetLoadedProbeSetHashes().size(), 1u);
    EXPECT_NE(store.FindProbeSetData(a), nullptr);
    EXPECT_EQ(store.GetPendingSceneCount(), 0u);
}

// Stands in for a holder of records: it claims hash 2 only and counts its calls through the
// untyped pointer.
bool HoldsOnlyHashTwo(const Hash128& hash, void* calls)
{
    ++*static_cast<int*>(calls);
    return hash == Hash128(2, 0);
}

TEST(GIDataStore, ReleasesUndesiredAndUnusedRecords)
{
    GIDataStore store;
    for (uint64_t i = 1; i <= 3; ++i)
    {
        store.QueueSystemData(5, MakeSystem(Hash128(i, 0)));
        store.QueueProbeSetData(5, MakeProbeSet(Hash128(i, 0)));
    }
    store.ActivatePendingData(5);

    SortedHashArray<Hash128> desired;
    desired.PushBack(Hash128(1, 0));
    desired.PushBack(Hash128(2, 0));
    // Only systems are compared with the desired set; the three probe sets stay loaded, which the
    // call count below relies on.
    store.ReleaseUndesiredSystems(desired);
    EXPECT_EQ(store.FindRadiosityData(Hash128(3, 0)), nullptr);
    EXPECT_EQ(store.GetLoadedSystemHashes().GetHash(), desired.GetHash());

    int calls = 0;
    store.ReleaseUnusedSystems(HoldsOnlyHashTwo, &calls);
    store.ReleaseUnusedProbeSets(HoldsOnlyHashTwo, &calls);
    // One call per loaded record: systems 1 and 2, then probe sets 1, 2 and 3.
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(store.GetLoadedSystemHashes().size(), 1u);
    EXPECT_NE(store.FindRadiosityData(Hash128(2, 0)), nullptr);
    EXPECT_EQ(store.GetLoadedProbeSetHashes().size(), 1u);

    store.ReleaseSystemData(Hash128(9, 0)); // not loaded: nothing to release
    EXPECT_EQ(store.GetLoadedSystemHashes().size(), 1u);
}

TEST(RadiosityData, MakesItsBlocksOnFirstUseAndFailsWithoutCore)
{
    // The texture size comes from the core, so without one there is no size and each getter
    // returns null instead of allocating.
    RadiosityData empty;
    int32_t width = 0, height = 0;
    EXPECT_FALSE(empty.GetAlbedoTextureSize(width, height));
    EXPECT_EQ(empty.GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(empty.GetAlbedoBuffer(), nullptr);

    RadiosityData data = MakeSystem(Hash128(1, 0));
    // The dynamic material workspace is asked for below, so this record also gets an input
    // workspace and material data, which MakeSystem leaves out.
    const std::vector<uint8_t> workspace = WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 3, 0, {});
    const std::vector<uint8_t> material = WriteGIDataObjectBytes(kGIMaterialDataVersion, 2, 0, {});
    GIMemoryStream workspaceStream(workspace.data(), workspace.size());
    GIMemoryStream materialStream(material.data(), material.size());
    data.inputWorkspace = ReadGIInputWorkspace(workspaceStream);
    data.materialData = ReadGIMaterialData(materialStream);

    // The emissive block is requested first, and albedo stays null if that fails, so the one
    // assertion below covers both blocks.
    const uint8_t* albedo = data.GetEmissiveTextureData() ? data.GetAlbedoTextureData() : nullptr;
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(data.GetAlbedoTextureData(), albedo); // made once
    for (void* block : {data.GetDynamicMaterialWorkspace(), data.GetAlbedoBuffer(), data.GetEmissiveBuffer()})
    {
        ASSERT_NE(block, nullptr);
        // The blocks must start on 16-byte boundaries.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    }
    // 4 x 2 texels: albedo 4 bytes each, emission 8, all zero.
    for (int i = 0; i < 4 * 2 * 4; ++i)
        ASSERT_EQ(albedo[i], 0);
    // 4 x 2 x 8 = 64 bytes of emission, against 32 of albedo. The field is read directly because
    // the getter above has already made the block.
    for (int i = 0; i < 4 * 2 * 8; ++i)
        ASSERT_EQ(data.emissiveTextureData[i], 0);
    // Releasing clears the pointers but keeps the hash, which is why the record can go through the
    // same call twice.
    ReleaseRadiosityData(data);
    EXPECT_EQ(data.albedoTextureData, nullptr);
    EXPECT_EQ(data.dataHash, Hash128(1, 0));
    ReleaseRadiosityData(data); // a second release finds nothing left
}
}
