// The lightmap settings: the stored form (version 11 and older data), the
// shared block that render jobs hold while the settings change, the lists of
// baked lightmaps that scenes append and remove, and the decode values.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace LightmapSettingsTests
{
// Older stored forms: the fields that were renamed or dropped since.
struct StoredOlderLightmapData
{
    // Gives the name of the current type, so the stored layout carries that name and not the one
    // of this struct.
    static const char* GetTypeString() { return "LightmapData"; }
    // An element copies this when it is constructed, so a test that wants another version sets it
    // before adding elements and puts 2 back afterwards, as the value outlives the test.
    static inline int16_t sVersion = 2;
    int16_t version = sVersion;
    // The two ids only need to differ, so a test can tell which stored field ended up in which
    // current one; no textures are made for them.
    PPtr<Texture2D> lightmap = PPtr<Texture2D>::FromInstanceID(11);
    PPtr<Texture2D> second = PPtr<Texture2D>::FromInstanceID(12);
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmap, "m_Lightmap");
        // The second texture was stored under another name in version 1, and the reader has to
        // bring both names into m_DirLightmap.
        transfer.Transfer(second, version <= 1 ? "m_IndirectLightmap" : "m_DirLightmap");
    }
};

struct StoredOlderGISettings
{
    static const char* GetTypeString() { return "GISettings"; }
    int16_t version = 2;
    int32_t dynamicEnvironment = -1; // -1: absent
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // Written in either version, so the record has a field even when the environment flag is
        // left out.
        float scale = 1.0f;
        transfer.Transfer(scale, "m_BounceScale");
        if (dynamicEnvironment >= 0)
        {
            bool dynamic = dynamicEnvironment == 1;
            transfer.Transfer(dynamic, "m_DynamicEnv");
            // A bool takes one byte, so the stream is padded before the next field; the writer and
            // the layout have to agree on this.
            transfer.Align();
        }
    }
};

// A field set to -1 isn't transferred at all, so it is missing from the stored layout too, and the
// reader must choose a value by itself. The nested records carry their own versions, apart from
// the one here.
struct StoredOlderLightmapSettings
{
    int16_t version = 11;
    dynamic_array<StoredOlderLightmapData> lightmaps{kMemTempAlloc};
    int32_t lightmapsMode = 0;
    StoredOlderGISettings gi;
    int32_t shadowMaskMode = -1; // -1: absent
    int32_t useShadowMask = -1;  // -1: absent, the old bool
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Transfer(gi, "m_GISettings");
        if (shadowMaskMode >= 0)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (useShadowMask >= 0)
        {
            // The int32_t with its three states is only for the test; what gets stored is a plain
            // bool.
            bool use = useShadowMask == 1;
            transfer.Transfer(use, "m_UseShadowMask");
            transfer.Align();
        }
    }
};
// Makes 16 bytes that count up from the seed. The sample's seeds 1, 20, 40, 60 and 80 lie more
// than 16 apart, so its hashes share no byte and a swapped field can't pass as equal.
Hash128 HashOf(uint8_t seed)
{
    uint8_t bytes[16];
    for (uint8_t i = 0; i < 16; ++i)
        bytes[i] = uint8_t(seed + i);
    return Hash128FromBytes(bytes, sizeof(bytes));
}

// Sets ids without creating textures, which is enough for tests that only store, count or compare
// ids. An id left at 0 refers to no texture.
LightmapData Lightmap(int32_t color, int32_t directional = 0, int32_t shadowMask = 0)
{
    LightmapData data;
    data.m_Lightmap.SetInstanceID(color);
    data.m_DirLightmap.SetInstanceID(directional);
    data.m_ShadowMask.SetInstanceID(shadowMask);
    return data;
}

// Lightmaps whose colour maps are the ids first, first + 1, ...
dynamic_array<LightmapData> Lightmaps(size_t count, int32_t first = 1000)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        lightmaps.push_back(Lightmap(first + int32_t(i)));
    return lightmaps;
}

class LightmapSettingsTest : public ObjectModelTest
{
protected:
    static dynamic_array<uint8_t> Write(LightmapSettings& settings) { return WriteStoredObject(settings); }
    static void ReadBinary(LightmapSettings& settings, const dynamic_array<uint8_t>& bytes) { ReadStoredObject(settings, bytes); }
    // Reads the bytes with the help of the tree that describes them, while ReadBinary gets the
    // bytes alone and so needs them in exactly the current layout.
    LightmapSettings* ReadTolerant(const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
    {
        LightmapSettings* read = NewRegisteredObject<LightmapSettings>();
        ReadStoredObjectTolerant(*read, tree, bytes);
        return read;
    }
    LightmapSettings* ReadOlder(StoredOlderLightmapSettings& stored)
    {
        LightmapSettings* read = NewRegisteredObject<LightmapSettings>();
        ReadStoredLayout(*read, stored, "LightmapSettings");
        return read;
    }
    // Puts one element in each of the mapping's five arrays, so a lost or reordered array shows up
    // in the byte count or in the comparison. ExpectSameSettings repeats many of these values as
    // literals, so the two must be changed together.
    LightmapSettings* MakeSample()
    {
        LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
        LightmapSceneMapping& mapping = settings->GetSceneMappingForChange();
        LightmapSceneRenderer renderer;
        renderer.renderer = 77;
        // Powers of two are exact in a float, so the comparison after a read can ask for equality.
        renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.0625f);
        renderer.systemId = 0;
        renderer.instanceHash = HashOf(1);
        mapping.m_Renderers.push_back(renderer);
        mapping.m_Systems.push_back(LightmapSceneSystem{0, 1, 0, 3, 4, HashOf(20), HashOf(40)});
        mapping.m_Probesets.push_back(HashOf(60));
        mapping.m_SystemAtlases.push_back(LightmapSceneAtlas{256, HashOf(80), 0});
        mapping.m_TerrainChunks.push_back(LightmapSceneTerrainChunks{0, 2, 3});
        // The renderer was pushed straight into the array, which the lookup by id doesn't notice,
        // so the lookup is rebuilt by hand.
        mapping.RebuildRendererLookup();
        dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
        lightmaps.push_back(Lightmap(5, 6, 7));
        lightmaps.push_back(Lightmap(8));
        settings->SetLightmaps(lightmaps);
        settings->SetLightmapsMode(0);
        GISettings& gi = settings->GetGISettingsForChange();
        gi.m_BounceScale = 2.0f;
        gi.m_IndirectOutputScale = 3.0f;
        gi.m_AlbedoBoost = 4.0f;
        gi.m_EnvironmentLightingMode = 1;
        gi.m_EnableBakedLightmaps = false;
        // Older data that lacks this field reads as true, so only false proves that the stored
        // value was really read.
        gi.m_EnableRealtimeLightmaps = false;
        return settings;
    }
};

// The size checks are ASSERTs because the lines after them index element 0. A failed ASSERT leaves
// only this function, so the calling test goes on.
void ExpectSameSettings(const LightmapSettings& read, const LightmapSettings& written)
{
    const LightmapSceneMapping& a = read.GetSceneMapping();
    const LightmapSceneMapping& b = written.GetSceneMapping();
    ASSERT_EQ(a.m_Renderers.size(), 1u);
    EXPECT_EQ(a.m_Renderers[0].renderer, b.m_Renderers[0].renderer);
    EXPECT_EQ(a.m_Renderers[0].dynamicLightmapSTInSystem.w, 0.0625f);
    EXPECT_EQ(a.m_Renderers[0].instanceHash, b.m_Renderers[0].instanceHash);
    ASSERT_EQ(a.m_Systems.size(), 1u);
    EXPECT_EQ(a.m_Systems[0].atlasOffsetY, 4);
    EXPECT_EQ(a.m_Systems[0].radiositySystemHash, HashOf(40));
    ASSERT_EQ(a.m_Probesets.size(), 1u);
    EXPECT_EQ(a.m_Probesets[0], HashOf(60));
    ASSERT_EQ(a.m_SystemAtlases.size(), 1u);
    EXPECT_EQ(a.m_SystemAtlases[0].atlasHash, HashOf(80));
    ASSERT_EQ(a.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(a.m_TerrainChunks[0].numChunksInY, 3);
    // The lookup isn't among the stored bytes, which hold just the arrays, so finding renderer 77
    // shows that reading built it again.
    EXPECT_NE(a.FindRenderer(77), nullptr) << "the lookup is rebuilt";
    ASSERT_EQ(read.GetLightmaps().size(), 2u);
    EXPECT_EQ(read.GetLightmaps()[0].m_ShadowMask.GetInstanceID(), 7);
    EXPECT_EQ(read.GetLightmaps()[1].m_Lightmap.GetInstanceID(), 8);
    EXPECT_EQ(read.GetLightmapsMode(), 0);
    EXPECT_EQ(read.GetGISettings().m_IndirectOutputScale, 3.0f);
    EXPECT_EQ(read.GetGISettings().m_EnvironmentLightingMode, 1u);
    EXPECT_FALSE(read.GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(read.GetUseShadowmask(), written.GetUseShadowmask());
}

TEST_F(LightmapSettingsTest, VersionElevenRoundTripsThroughBinaryTypeTreeAndRemap)
{
    LightmapSettings* written = MakeSample();
    const dynamic_array<uint8_t> bytes = Write(*written);
    // Five arrays of the mapping: one renderer (12 + 16 + 4 + 16), one system (20 + 32), one probe set (16),
    // one atlas (4 + 16 + 4), one terrain entry (12); the light probes (12); two lightmaps (36 each); the
    // mode; the GI settings (16 + 2 + 2 padding); the shadow-mask switch.
    EXPECT_EQ(bytes.size(), (4u + 48u) + (4u + 52u) + (4u + 16u) + (4u + 24u) + (4u + 12u) + 12u + (4u + 72u) + 4u + 20u + 1u);
    LightmapSettings* binary = NewRegisteredObject<LightmapSettings>();
    ReadBinary(*binary, bytes);
    ExpectSameSettings(*binary, *written);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    written->VirtualTransfer(builder);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 11);
    // The tree comes from the same object as the bytes, so the tolerant read should find the same
    // fields as the binary one and give the same result.
    ExpectSameSettings(*ReadTolerant(tree, bytes), *written);

    // The remap sees the renderers, the light probes and the three textures of every lightmap.
    PPtrRemapTransfer remap(0);
    written->VirtualTransfer(remap);
    // The remap ran over the written object itself, so it is compared with the copy read earlier,
    // to show that visiting the references left the content as it was.
    ExpectSameSettings(*written, *binary);
}

TEST_F(LightmapSettingsTest, AHolderOfTheSharedBlockKeepsWhatItSawUntilItReleases)
{
    LightmapSettings* settings = MakeSample();
    const dynamic_array<uint8_t> bytes = Write(*settings);
    // Takes a reference to the block, as a render job would, and must be paired with Release.
    // While it is held, a change to the settings has to go into another block.
    SharedLightmapSettingsData* held = settings->AcquireSharedData();
    ASSERT_EQ(held->staticLightmaps.size(), 2u);

    LightmapSettings* empty = NewRegisteredObject<LightmapSettings>();
    // The bytes of an untouched settings object serve as a load that empties the lists, so old and
    // new content are easy to tell apart: 2 lightmaps against 0.
    const dynamic_array<uint8_t> emptyBytes = Write(*empty);
    ReadBinary(*settings, emptyBytes);
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(settings->GetSharedData().staticLightmaps.size(), 0u);
    EXPECT_EQ(held->staticLightmaps.size(), 2u) << "the holder's block is not changed in place";
    EXPECT_EQ(held->m_SceneMapping.m_Renderers.size(), 1u);
    // Different addresses show that the settings moved on to a new block, and that the sizes above
    // don't come from one block seen twice.
    EXPECT_NE(held, &settings->GetSharedData());
    // Gives back the reference taken above; held must not be used after this.
    held->Release();
}

TEST_F(LightmapSettingsTest, TheTexturesOfEveryLightmapResolveOrTakeTheDefaultTexture)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    // Creates a texture just for its id and destroys it on the next line, so the id is one that
    // was real but no longer resolves.
    const int32_t destroyed = NewRegisteredObject<Texture2D>()->GetInstanceID();
    DestroySingleObject(Object::IDToPointer(destroyed));
    LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    // One lightmap covers the three cases: a live texture, a destroyed one and id 0. The last two
    // must both end up with the default texture.
    lightmaps.push_back(Lightmap(texture->GetInstanceID(), destroyed, 0));
    settings->SetLightmaps(lightmaps);
    const LightmapTextureEntry& entry = settings->GetSharedData().staticLightmaps[0];
    EXPECT_EQ(entry.color, texture->GetTextureID());
    EXPECT_EQ(entry.directional, GetDefaultTextureIDForDimension(2));
    EXPECT_EQ(entry.shadowMask, GetDefaultTextureIDForDimension(2));
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimitAndRemovingShiftsTheLaterScenes)
{
    LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
    // 65524 leaves room for 9 more. Ten would make 65534, one over the limit, and are refused as a
    // whole, so neither the count nor the ranges change; nine then fill the list to exactly 65533.
    ASSERT_TRUE(settings->AppendLightmaps(1, Lightmaps(65524)));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(settings->AppendLightmaps(2, Lightmaps(10)));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. ");
    }
    EXPECT_EQ(settings->GetLightmaps().size(), 65524u);
    EXPECT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_TRUE(settings->AppendLightmaps(2, Lightmaps(9)));
    EXPECT_EQ(settings->GetLightmaps().size(), 65533u);

    LightmapSettings* one = NewRegisteredObject<LightmapSettings>();
    one->AppendLightmaps(7, Lightmaps(4));
    // Scene 7 is the only one, so no entry follows the removed ones and no index has to move,
    // though the list did shrink. Removing it again finds no range and gives the same answer.
    EXPECT_EQ(one->RemoveLightmapsForScene(7), kNothingMoves);
    EXPECT_TRUE(one->GetLightmaps().empty());
    EXPECT_TRUE(one->GetLightmapRanges().empty());
    EXPECT_EQ(one->RemoveLightmapsForScene(7), kNothingMoves) << "a scene without lightmaps";

    LightmapSettings* two = NewRegisteredObject<LightmapSettings>();
    two->AppendLightmaps(1, Lightmaps(3));
    two->AppendLightmaps(2, Lightmaps(2, 2000));
    // Scene 2 began at 3, behind the three lightmaps of scene 1. Indices from 3 on therefore move
    // by -3, its range now starts at 0, and id 2000, its first lightmap, leads the list.
    EXPECT_EQ(two->RemoveLightmapsForScene(1), MakeLightmapIndexShift(3, -3));
    ASSERT_EQ(two->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(two->GetLightmapRanges()[0].firstSystem, 0);
    EXPECT_EQ(two->GetLightmaps()[0].m_Lightmap.GetInstanceID(), 2000);
}

TEST_F(LightmapSettingsTest, OlderDataReadsIntoTheCurrentFields)
{
    // A row gives the stored values and what they must turn into. Stored mode 2 becomes 1 in
    // version 8 but stays 2 in version 11, so the version decides and not the value. With no
    // shadow mask field, version 9 reads as off, while version 11 keeps the default, on.
    struct Case
    {
        const char* what;
        int16_t version;
        int32_t storedMode;
        int32_t shadowMaskMode;
        int32_t useShadowMask;
        int32_t expectedMode;
        bool expectedShadowmask;
        bool expectedRealtime;
    } cases[] = {
        {"version 8: mode 2 becomes 1", 8, 2, -1, -1, 1, false, true},
        {"version 9: shadow mask mode 2 switches the shadow mask on", 9, 0, 2, -1, 0, true, true},
        {"version 9 without a shadow mask mode", 9, 0, -1, -1, 0, false, true},
        {"version 10: the old bool", 10, 0, -1, 0, 0, false, true},
        {"version 3 is directional", 3, 0, -1, -1, 1, false, true},
        {"version 1 is baked only", 1, 0, -1, -1, 1, false, false},
        {"version 11 keeps its mode", 11, 2, -1, -1, 2, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh object per row, so nothing carries over. Its lightmap list is empty and its GI
        // record keeps version 2, so only the outer version and fields vary.
        StoredOlderLightmapSettings stored;
        stored.version = c.version;
        stored.lightmapsMode = c.storedMode;
        stored.shadowMaskMode = c.shadowMaskMode;
        stored.useShadowMask = c.useShadowMask;
        const LightmapSettings* read = ReadOlder(stored);
        EXPECT_EQ(read->GetLightmapsMode(), c.expectedMode);
        EXPECT_EQ(read->GetUseShadowmask(), c.expectedShadowmask);
        EXPECT_EQ(read->GetGISettings().m_EnableRealtimeLightmaps, c.expectedRealtime);
    }
}

TEST_F(LightmapSettingsTest, OlderRecordsReadTheirRenamedFields)
{
    // Set before emplace_back, since the element takes its version when it is constructed, and put
    // back only after the read. The outer settings stay at version 11, so this also shows that a
    // nested record is converted by its own version.
    StoredOlderLightmapData::sVersion = 1;
    StoredOlderLightmapSettings stored;
    stored.lightmaps.emplace_back();
    stored.gi.version = 1;
    stored.gi.dynamicEnvironment = 0;
    const LightmapSettings* read = ReadOlder(stored);
    StoredOlderLightmapData::sVersion = 2;
    ASSERT_EQ(read->GetLightmaps().size(), 1u);
    EXPECT_EQ(read->GetLightmaps()[0].m_DirLightmap.GetInstanceID(), 12) << "m_IndirectLightmap";
    EXPECT_EQ(read->GetGISettings().m_EnvironmentLightingMode, 1u) << "no dynamic environment";

    // The flag turns round on reading: stored false gave mode 1 above, while stored true gives 0
    // here. A missing flag (-1) also gives 0, so it counts as a dynamic environment.
    const int32_t modes[] = {1, -1};
    const uint32_t expected[] = {0u, 0u};
    for (int32_t i = 0; i < 2; ++i)
    {
        StoredOlderLightmapSettings older;
        older.gi.version = 1;
        older.gi.dynamicEnvironment = modes[i];
        EXPECT_EQ(ReadOlder(older)->GetGISettings().m_EnvironmentLightingMode, expected[i]) << modes[i];
    }
}

TEST_F(LightmapSettingsTest, TheDecodeValuesOfBakedAndRealtimeLightmaps)
{
    float realtime[4];
    // A static call, so the realtime values depend on no settings object. They are compared
    // exactly, which is why the literals are floats.
    LightmapSettings::GetRealtimeLightmapDecodeValues(realtime);
    EXPECT_EQ(realtime[0], 5.0f);
    EXPECT_EQ(realtime[1], 0.45454544f);
    EXPECT_EQ(realtime[2], 0.0f);
    EXPECT_EQ(realtime[3], 0.0f);

    LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
    float baked[4];
    settings->GetLightmapDecodeValues(baked);
    // The expected values come from the texture function and aren't written out, so the test ties
    // fresh settings to kind 0 without fixing the numbers themselves.
    const DecodeValues kindZero = GetTextureHDRDecodeValues(0, false);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(baked[i], kindZero[i]) << i;
}
} // namespace LightmapSettingsTests
