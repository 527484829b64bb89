// The terrain pieces: pools, markers, interned names and tag ids, the
// splat and index caches, and a start-up and shutdown that leave no memory
// behind.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Terrain/SpeedTreeWindManager.h"
#include "Modules/Terrain/TerrainPieces.h"
#include "Runtime/Allocator/MemoryLabelUsage.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace TerrainPiecesTests
{
// Relies on start-up having already created the pools. Everything is looked up by name or index,
// so the test fixes the names and their order as well as their presence.
TEST(TerrainPieces, PoolsMarkersAndTheTerrainMessageExist)
{
    for (const char* pool : {"QuadTreeNodeRenderer", "QuadTreeBatchedNodeRenderer", "SpeedTreeLocalWind"})
        EXPECT_NE(GetTerrainMemoryPool(pool), nullptr) << pool;
    // A name that no pool carries must give null rather than a default pool.
    EXPECT_EQ(GetTerrainMemoryPool("Terrain"), nullptr);

    // The list is in marker index order. Reordering the markers without changing this list fails,
    // because code elsewhere reaches them by the same index.
    const char* const markers[kTerrainMarkerCount] = {"Terrain.UpdateTreeBillboardTexture", "QuadTreeNode.Render", "Terrain.UpdateMaterials",
                                                      "QuadTreeBatchNode.Render", "Terrain.GenerateBasemap"};
    for (size_t i = 0; i < kTerrainMarkerCount; ++i)
    {
        EXPECT_STREQ(GetTerrainMarker(i).GetName(), markers[i]);
        EXPECT_EQ(GetTerrainMarker(i).GetCategory(), 0);
        EXPECT_EQ(GetTerrainMarker(i).GetFlags(), 8);
    }
    EXPECT_STREQ(kOnTerrainChanged.GetName(), "OnTerrainChanged");
    EXPECT_EQ(GetITerrainManager(), nullptr);
}

// Checks that the names held in the tables and caches are the very ids that interning the same
// text gives again, so an id from either source can be compared as a plain number.
TEST(TerrainPieces, PropertyNamesAndTagIdsAreInterned)
{
    size_t total = 0;
    for (int unit = 0; unit < kTerrainPropertyUnitCount; ++unit)
    {
        size_t count = 0, textCount = 0;
        const FastPropertyName* names = GetTerrainPropertyNames(TerrainPropertyUnit(unit), count);
        const char* const* texts = GetTerrainPropertyTexts(TerrainPropertyUnit(unit), textCount);
        // Stops the test at once if the tables differ in length, because the loop below indexes
        // both with one count.
        ASSERT_EQ(count, textCount);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE(names[i].IsValid()) << texts[i];
            EXPECT_EQ(names[i].index, PropertyNameFromString(texts[i])) << texts[i];
        }
        total += count;
    }
    // The sum is 47. It catches a name added to or dropped from both tables together, which the
    // length check per unit would let through.
    EXPECT_EQ(total, 10u + 3u + 25u + 7u + 2u);

    const SplatUtilitiesCache* splat = GetSplatUtilitiesCache();
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->controlProperty, PropertyNameFromString("_Control"));
    EXPECT_EQ(splat->dstBlendProperty, PropertyNameFromString("_DstBlend"));
    EXPECT_EQ(splat->splatCountTag, ShaderTags::TagNameToId("SplatCount"));
    EXPECT_EQ(splat->nameTag, ShaderTags::TagNameToId("Name"));
    EXPECT_EQ(splat->formatTag, ShaderTags::TagNameToId("Format"));
    EXPECT_EQ(splat->sizeTag, ShaderTags::TagNameToId("Size"));
    for (const dynamic_array<int32_t>& array : splat->arrays)
        EXPECT_TRUE(array.empty());

    // A slot starts with value 0 and no indices, and the index one past the last slot must answer
    // null instead of reading beyond the array.
    for (size_t i = 0; i < kTerrainIndexSlotCount; ++i)
    {
        const TerrainIndexSlot* slot = GetTerrainIndexSlot(i);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->value, 0);
        EXPECT_EQ(slot->indices, nullptr);
    }
    EXPECT_EQ(GetTerrainIndexSlot(kTerrainIndexSlotCount), nullptr);
}

// Measures memory by label around a full start-up and shutdown. The baseline has to be taken with
// the pieces gone, and the pieces have to be rebuilt at the end because other tests look them up.
TEST(TerrainPieces, StartUpThenShutdownLeavesTheTerrainAndVertexDataLabelsAsTheyWere)
{
    DestroyTerrainPieces();
    DestroySpeedTreeWindManager();
    EXPECT_EQ(GetTerrainMemoryPool("QuadTreeNodeRenderer"), nullptr);
    EXPECT_EQ(GetSplatUtilitiesCache(), nullptr);
    EXPECT_EQ(GetTerrainIndexSlot(0), nullptr);

    // Counting may already be running for someone else. It is started here only if it was off, and
    // reset at the end under the same condition, so a count in progress survives.
    const bool counting = IsMemoryLabelUsageCounted();
    if (!counting)
        StartCountingMemoryLabelUsage();
    // Read after counting has begun and before anything is created; a baseline taken later would
    // already include the pieces.
    const int64_t terrain = GetMemoryLabelUsage(kMemTerrain);
    const int64_t vertexData = GetMemoryLabelUsage(kMemVertexData);
    const int64_t defaults = GetMemoryLabelUsage(kMemDefault);
    CreateSpeedTreeWindManager();
    CreateTerrainPieces();
    // Proves that the counter really moves. With a counter stuck at one value the equality checks
    // below would pass without showing anything.
    EXPECT_GT(GetMemoryLabelUsage(kMemTerrain), terrain);
    // Taken down in the reverse of the order in which they were created.
    DestroyTerrainPieces();
    DestroySpeedTreeWindManager();
    EXPECT_EQ(GetMemoryLabelUsage(kMemTerrain), terrain);
    EXPECT_EQ(GetMemoryLabelUsage(kMemVertexData), vertexData);
    EXPECT_EQ(GetMemoryLabelUsage(kMemDefault), defaults);
    if (!counting)
        ResetMemoryLabelUsageForTests();

    // Back as start-up left them, for the other tests.
    CreateSpeedTreeWindManager();
    CreateTerrainPieces();
    EXPECT_NE(GetTerrainMemoryPool("QuadTreeNodeRenderer"), nullptr);
}
} // namespace TerrainPiecesTests
