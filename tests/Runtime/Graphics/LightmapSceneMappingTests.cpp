// The realtime GI mapping of the loaded scenes: appending a scene shifts its
// indices past what is there, removing one moves later ones down, terrain
// chunk lookups, bounds of every lookup, refusal of a mapping with bad
// indices, and the per-scene registry of lightmap settings.
#include <gtest/gtest.h>
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Graphics/SceneLightmapRegistry.h"
#include "tests/Support/LogCapture.h"

namespace LightmapSceneMappingTesting
{
// Consecutive tags give consecutive hashes. The tests space their scenes' tags ten or more apart,
// so a scene's systems never share a hash with another scene's.
Hash128 SystemHash(int32_t tag)
{
    return Hash128(0x1000u + uint64_t(tag), 7u);
}

// One scene's mapping: `systems` systems, one renderer each (instance ids
// from firstRenderer), one atlas per system, a probe set per system and,
// when asked, a terrain whose first chunk is the scene's first system.
LightmapSceneMapping MakeScene(int32_t systems, int32_t firstRenderer, int32_t hashTag, bool terrain)
{
    // Every index made here is local to the scene and starts at 0; AppendSceneMapping is what
    // shifts them past the systems already loaded.
    LightmapSceneMapping mapping;
    for (int32_t s = 0; s < systems; ++s)
    {
        LightmapSceneRenderer renderer;
        renderer.renderer = firstRenderer + s;
        renderer.systemId = s;
        mapping.m_Renderers.push_back(renderer);
        LightmapSceneSystem system;
        system.rendererIndex = uint32_t(s);
        system.rendererSize = 1;
        system.atlasIndex = s;
        system.inputSystemHash = SystemHash(hashTag + s);
        // The radiosity hash and the probe set hash use other second words than the input hash, so
        // a lookup that returns the wrong kind of hash does not compare equal.
        system.radiositySystemHash = Hash128(uint64_t(hashTag + s), 99u);
        mapping.m_Systems.push_back(system);
        mapping.m_SystemAtlases.push_back(LightmapSceneAtlas{256, Hash128(), s});
        mapping.m_Probesets.push_back(Hash128(uint64_t(hashTag + s), 5u));
    }
    if (terrain)
        mapping.m_TerrainChunks.push_back(LightmapSceneTerrainChunks{0, systems, 1});
    return mapping;
}

TEST(LightmapSceneMapping, AnAppendedSceneTakesIndicesPastTheSystemsThere)
{
    // The first scene fills systems 0 to 2, so the second scene's local indices 0 and 1 become 3
    // and 4 in the renderers, systems, atlases and terrain chunks.
    LightmapSceneMapping mapping;
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(3, 100, 0, false), 1));
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(2, 200, 10, true), 2));

    ASSERT_EQ(mapping.m_Renderers.size(), 5u);
    EXPECT_EQ(mapping.m_Renderers[3].systemId, 3);
    EXPECT_EQ(mapping.m_Renderers[4].systemId, 4);
    EXPECT_EQ(mapping.m_Systems[4].rendererIndex, 4u);
    EXPECT_EQ(mapping.m_Systems[4].atlasIndex, 4);
    EXPECT_EQ(mapping.m_SystemAtlases[3].firstSystemId, 3);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 3);
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    const LightmapSceneRange& range = mapping.m_SceneRanges[1];
    EXPECT_EQ(range.sceneHandle, 2);
    EXPECT_EQ(range.firstSystem, 3);
    EXPECT_EQ(range.systemCount, 2);
    EXPECT_EQ(range.firstProbeset, 3);
    EXPECT_EQ(range.probesetCount, 2);

    // The lookups answer for the added renderers.
    Hash128 input, radiosity;
    // Renderer 201 is the second scene's second renderer: local system 1, tag 10 + 1 = 11, and
    // index 3 + 1 = 4 once appended.
    ASSERT_TRUE(mapping.GetRendererSystemHashes(201, input, radiosity));
    EXPECT_EQ(input, SystemHash(11));
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(11)), 4);
    EXPECT_EQ(mapping.FindSystemAtlas(SystemHash(11)), &mapping.m_SystemAtlases[4]);
    const LightmapSceneRenderer* first = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(mapping.GetSystemRenderers(4, first, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first->renderer, 201);
    EXPECT_EQ(mapping.FindSceneRange(2), 1);
    int32_t chunksInX = 0, chunksInY = 0;
    // The terrain is found by the hash of its first system. MakeScene laid its chunks out in one
    // row, hence 2 by 1 for two systems.
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(SystemHash(10), chunksInX, chunksInY));
    EXPECT_EQ(chunksInX, 2);
    EXPECT_EQ(chunksInY, 1);
}

TEST(LightmapSceneMapping, RemovingTheMiddleSceneMovesTheLastDownAndDropsOnlyItsTerrain)
{
    // Before the removal, system 0 belongs to scene 1, systems 1 and 2 to scene 2 and system 3 to
    // scene 3, and the three terrains start at systems 0, 1 and 3.
    LightmapSceneMapping mapping;
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(1, 100, 0, true), 1));
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(2, 200, 10, true), 2));
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(1, 300, 20, true), 3));

    // The atlases at or above 3 move down by the middle scene's 2.
    EXPECT_EQ(mapping.RemoveSceneMapping(mapping.FindSceneRange(2)), MakeLightmapIndexShift(3, -2));

    ASSERT_EQ(mapping.m_Systems.size(), 2u);
    ASSERT_EQ(mapping.m_Renderers.size(), 2u);
    EXPECT_EQ(mapping.m_Renderers[1].renderer, 300);
    // The last scene's system goes from 3 to 1, and everything that refers to it has to follow:
    // renderer, atlas, terrain and scene range.
    EXPECT_EQ(mapping.m_Renderers[1].systemId, 1);
    EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 1u);
    EXPECT_EQ(mapping.m_Systems[1].atlasIndex, 1);
    ASSERT_EQ(mapping.m_SystemAtlases.size(), 2u);
    EXPECT_EQ(mapping.m_SystemAtlases[1].firstSystemId, 1);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 2u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 0);
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 1);
    ASSERT_EQ(mapping.m_Probesets.size(), 2u);
    // Tag 20 marks the third scene's probe set, which moved from place 3 to place 1.
    EXPECT_EQ(mapping.m_Probesets[1], Hash128(20u, 5u));
    ASSERT_EQ(mapping.m_SceneRanges.size(), 2u);
    EXPECT_EQ(mapping.m_SceneRanges[1].firstSystem, 1);
    EXPECT_EQ(mapping.m_SceneRanges[1].firstProbeset, 1);
    EXPECT_EQ(mapping.FindRenderer(200), nullptr);
    ASSERT_NE(mapping.FindRenderer(300), nullptr);
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(20)), 1);

    // Nothing follows the last scene: no index moves.
    EXPECT_EQ(mapping.RemoveSceneMapping(1), kNothingMoves);
    EXPECT_EQ(mapping.m_Systems.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks.size(), 1u);
}

TEST(LightmapSceneMapping, ATerrainChunkTakesItsCellOfTheLightmap)
{
    LightmapSceneMapping scene = MakeScene(8, 100, 0, false);
    for (LightmapSceneRenderer& renderer : scene.m_Renderers)
        renderer.systemId = 0; // one terrain renderer per chunk, all mapped to the first chunk
    // Eight systems as 4 chunks in x by 2 in y, starting at the scene's system 0. The one-system
    // scene appended before it moves that start to 1.
    scene.m_TerrainChunks.push_back(LightmapSceneTerrainChunks{0, 4, 2});
    LightmapSceneMapping mapping;
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(1, 50, 40, false), 1));
    ASSERT_TRUE(mapping.AppendSceneMapping(scene, 2));

    Vector4f scaleOffset;
    // Tag 5 is the scene's sixth system, so chunk 5 of the terrain: column 5 % 4 = 1 and row 5 / 4
    // = 1. The scale is 1/4 by 1/2, and the offset is one cell each way, which gives the same 0.25
    // and 0.5.
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(100, SystemHash(5), scaleOffset));
    EXPECT_FLOAT_EQ(scaleOffset.x, 0.25f);
    EXPECT_FLOAT_EQ(scaleOffset.y, 0.5f);
    EXPECT_FLOAT_EQ(scaleOffset.z, 0.25f);
    EXPECT_FLOAT_EQ(scaleOffset.w, 0.5f);
    int32_t first = 0, chunksInX = 0, chunksInY = 0;
    ASSERT_TRUE(mapping.GetRendererTerrainChunks(100, first, chunksInX, chunksInY));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(chunksInX, 4);
    EXPECT_EQ(chunksInY, 2);
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(100, SystemHash(40), scaleOffset)) << "a system before the terrain's chunks";
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(50, SystemHash(5), scaleOffset)) << "a renderer that is not a terrain";
}

TEST(LightmapSceneMapping, LookupsOutsideTheMappingAnswerNothing)
{
    LightmapSceneMapping mapping;
    ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(2, 100, 0, false), 1));
    const LightmapSceneRenderer* first = nullptr;
    // An odd starting value, so the check after the loop shows that a failed lookup leaves its
    // outputs as they were.
    int32_t count = -7;
    Hash128 input, radiosity;
    int32_t chunksInX = 0, chunksInY = 0;

    EXPECT_EQ(mapping.FindSceneRange(99), -1);
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(77)), -1);
    EXPECT_EQ(mapping.FindSystem(SystemHash(77)), nullptr);
    EXPECT_EQ(mapping.FindSystemAtlas(SystemHash(77)), nullptr);
    // Below the range, the first index past the two systems, and one far beyond.
    for (int32_t system : {-1, 2, 1 << 30})
    {
        EXPECT_EQ(mapping.GetSystemAtlas(system), nullptr) << system;
        EXPECT_FALSE(mapping.GetSystemRenderers(system, first, count)) << system;
    }
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(mapping.FindRenderer(12345), nullptr);
    EXPECT_FALSE(mapping.GetRendererSystemHashes(12345, input, radiosity));
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(SystemHash(0), chunksInX, chunksInY));
    // FindSceneRange answers -1 for an unknown scene, so its result can be passed on unchecked and
    // removes nothing.
    EXPECT_EQ(mapping.RemoveSceneMapping(-1), kNothingMoves);
    EXPECT_EQ(mapping.RemoveSceneMapping(4), kNothingMoves);
    EXPECT_EQ(mapping.m_Systems.size(), 2u);

    // A mapping edited directly with a system whose renderers reach past the end.
    mapping.m_Systems[1].rendererSize = 9;
    // Renderer 100 now names system 5 of 2, and system 1 claims renderers 1 to 9 of 2. Append
    // would refuse such indices, but a direct edit bypasses it, so the lookups have to check the
    // bounds themselves.
    mapping.m_Renderers[0].systemId = 5;
    mapping.RebuildRendererLookup();
    EXPECT_FALSE(mapping.GetSystemRenderers(1, first, count));
    EXPECT_FALSE(mapping.GetRendererSystemHashes(100, input, radiosity));
}

TEST(LightmapSceneMapping, AMappingWithABadIndexIsRefusedWithOneErrorAndNothingAppended)
{
    struct Case
    {
        const char* name;
        // Damages one index of an otherwise valid scene, so each refusal has a single cause.
        void (*spoil)(LightmapSceneMapping&);
    };
    // The added scene has two systems, renderers and atlases, so its valid indices are 0 and 1.
    // They are judged against the scene itself: system 2 would exist in the merged mapping but is
    // still refused. The renderer index 0xFFFFFFFF plus its size of 1 wraps to 0 in 32 bits, so a
    // plain 32-bit sum would let it through.
    const Case cases[] = {
        {"renderer system past the systems", [](LightmapSceneMapping& m) { m.m_Renderers[1].systemId = 2; }},
        {"negative renderer system", [](LightmapSceneMapping& m) { m.m_Renderers[0].systemId = -1; }},
        {"system renderers past the renderers", [](LightmapSceneMapping& m) { m.m_Systems[1].rendererSize = 2; }},
        {"system renderers far past the renderers", [](LightmapSceneMapping& m) { m.m_Systems[0].rendererIndex = 0xFFFFFFFFu; }},
        {"system atlas past the atlases", [](LightmapSceneMapping& m) { m.m_Systems[0].atlasIndex = 2; }},
        {"negative system atlas", [](LightmapSceneMapping& m) { m.m_Systems[1].atlasIndex = -3; }},
        {"atlas first system past the systems", [](LightmapSceneMapping& m) { m.m_SystemAtlases[1].firstSystemId = 2; }},
        {"terrain first system past the systems", [](LightmapSceneMapping& m) { m.m_TerrainChunks[0].firstSystemId = 7; }},
    };
    for (const Case& c : cases)
    {
        LightmapSceneMapping mapping;
        ASSERT_TRUE(mapping.AppendSceneMapping(MakeScene(3, 100, 0, true), 1));
        LightmapSceneMapping added = MakeScene(2, 200, 10, true);
        c.spoil(added);

        ScopedLogCapture capture;
        EXPECT_FALSE(mapping.AppendSceneMapping(added, 2)) << c.name;
        ASSERT_EQ(capture.Count(), 1u) << c.name;
        // A search with rfind from position 0 can match only at the start, so this tests the
        // message's prefix and leaves the reason after it open.
        EXPECT_EQ(capture.Entry(0).message.rfind("The realtime GI mapping of scene 2 is not added: ", 0), 0u) << capture.Entry(0).message;
        // The counts are those of the first scene alone: the whole scene has to be checked before
        // anything is appended, or a late error would leave part of it behind.
        EXPECT_EQ(mapping.m_Renderers.size(), 3u) << c.name;
        EXPECT_EQ(mapping.m_Systems.size(), 3u) << c.name;
        EXPECT_EQ(mapping.m_SystemAtlases.size(), 3u) << c.name;
        EXPECT_EQ(mapping.m_TerrainChunks.size(), 1u) << c.name;
        EXPECT_EQ(mapping.m_Probesets.size(), 3u) << c.name;
        EXPECT_EQ(mapping.m_SceneRanges.size(), 1u) << c.name;
        EXPECT_EQ(mapping.FindRenderer(200), nullptr) << c.name;
    }
}

TEST(LightmapSceneMapping, ThePrivateCopyOfTheSettingsBlockCarriesTheMapping)
{
    SharedLightmapSettingsData* block = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
    EXPECT_TRUE(block->m_SceneMapping.m_Systems.empty()) << "a new block's mapping is empty";
    ASSERT_TRUE(block->m_SceneMapping.AppendSceneMapping(MakeScene(2, 100, 0, false), 1));
    SharedLightmapSettingsData* copy = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__, *block);
    // The original is released before the checks, so the copy must own its arrays and its renderer
    // lookup instead of sharing the block's.
    block->Release();
    EXPECT_EQ(copy->m_SceneMapping.m_Systems.size(), 2u);
    ASSERT_NE(copy->m_SceneMapping.FindRenderer(101), nullptr);
    EXPECT_EQ(copy->m_SceneMapping.FindRenderer(101)->systemId, 1);
    copy->Release();
}

// A new block starts with the creator's one reference, so a count of 2 means that the registry
// holds exactly one more.
TEST(SceneLightmapRegistry, HoldsOneReferenceOnEachSceneSettingsUntilRemovedOrCleared)
{
    SceneLightmapRegistry registry;
    SharedLightmapSettingsData* a = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
    SharedLightmapSettingsData* b = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);

    registry.Set(1, a, 11);
    // Settings and object id are recorded separately: a scene can have an object while its
    // settings are null.
    registry.Set(2, nullptr, 22); // an object without settings
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(registry.GetSettings(1), a);
    EXPECT_EQ(registry.GetObject(1), 11);
    EXPECT_EQ(registry.GetSettings(2), nullptr);
    EXPECT_EQ(registry.GetObject(2), 22);
    EXPECT_EQ(registry.GetSettings(3), nullptr);
    EXPECT_EQ(registry.GetObject(3), 0);

    // Replacing a scene's settings drops the reference on the old ones; id 0 keeps the object.
    registry.Set(1, b, 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    EXPECT_EQ(registry.GetSettings(1), b);
    EXPECT_EQ(registry.GetObject(1), 11);

    // Both entries of scene 1 go, and scene 2 keeps its own.
    registry.Remove(1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(registry.GetSettings(1), nullptr);
    EXPECT_EQ(registry.GetObject(1), 0);
    EXPECT_EQ(registry.GetObject(2), 22);
    registry.Remove(9); // a scene without entries

    registry.Set(4, a, 44);
    registry.Set(5, b, 55);
    // Scene 2's object is still registered here, so Clear has to empty more than the two scenes
    // just set.
    registry.Clear();
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(registry.GetSettingsCount(), 0u);
    EXPECT_EQ(registry.GetObjectCount(), 0u);
    // The registry has given up its references, so these release the last ones, held by the test.
    a->Release();
    b->Release();
}
} // namespace LightmapSceneMappingTesting
