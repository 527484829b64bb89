/*
 * Creates the terrain module's memory pools, interned shader property names, splat cache and index
 * slots at start-up, hands them out through getters, and frees the allocated ones at clean-up. A
 * static entry runs CreateTerrainPieces once the property-name and tag tables exist, because
 * interning names and tags needs both. The allocated objects hang on file-level pointers that are
 * null outside that span, while the markers and property texts are static tables. A property unit
 * indexes two parallel tables, one with the texts and one with the slots that receive the interned
 * names. No lock guards this state, so creation must finish before another thread reads it.
 */
#include "Modules/Terrain/TerrainPieces.h"
#include <cstring>
#include <iterator>
#include "Modules/Terrain/SpeedTreeWindManager.h"
#include "Modules/Terrain/TerrainMemory.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Modules/Terrain/TerrainPieces";
constexpr uint16_t kTerrainMarkerFlags = 8;
constexpr uint32_t kNodeRendererBubbleSize = 192;
constexpr uint32_t kBatchedNodeRendererBubbleSize = 128;
constexpr uint32_t kTerrainPoolBlockSize = 16 * 1024;

// Callers index this table by position, and entry 0 doubles as the answer for an index out of
// range.
ProfilerMarker gTerrainMarkers[kTerrainMarkerCount] = {
    {0, "Terrain.UpdateTreeBillboardTexture", kTerrainMarkerFlags},
    {0, "QuadTreeNode.Render", kTerrainMarkerFlags},
    {0, "Terrain.UpdateMaterials", kTerrainMarkerFlags},
    {0, "QuadTreeBatchNode.Render", kTerrainMarkerFlags},
    {0, "Terrain.GenerateBasemap", kTerrainMarkerFlags},
};

// The position of a name in these lists is also its index in the matching FastPropertyName array,
// so inserting one in the middle moves those after it.
const char* const kNodeRendererNames[] = {"_Cutoff", "_TerrainNormalmapGenSize", "_TerrainTilesScaleOffsets", "_TerrainHeightmapTexture",
                                          "_TerrainNormalmapTexture", "_MainTex", "_Wind", "_WindQuality", "_WindEnabled",
                                          "_GlobalWindTime"};
const char* const kBatchedNodeRendererNames[] = {"_TerrainPatchInstanceData", "_TerrainHeightmapRecipSize", "_TerrainHeightmapScale"};
const char* const kTreeRenderingNames[] = {
    "_MainTex", "_Cutoff", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance", "_WavingTint", "_CameraRight", "_CameraUp",
    "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip", "_ST_WindBranchAnchor",
    "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",
    "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation", "_WindEnabled"};
const char* const kTerrainNames[] = {"_TerrainTreeLightDirections", "_TerrainTreeLightColors", "_TreeBillboardCameraRight",
                                     "_TreeBillboardCameraUp", "_TreeBillboardCameraFront", "_TreeBillboardCameraPos",
                                     "_TreeBillboardDistances"};
// CreateTerrainPieces reads these by number: 0 as the control property, 1 as the blend property.
const char* const kSplatMapNames[] = {"_Control", "_DstBlend"};

struct TerrainPropertyUnitTable
{
    const char* const* texts;
    size_t count;
};
// Rows follow the order of TerrainPropertyUnit, as do those of kTerrainPropertySlots; a new unit
// needs its row at the same place in both.
const TerrainPropertyUnitTable kTerrainPropertyTables[kTerrainPropertyUnitCount] = {
    {kNodeRendererNames, std::size(kNodeRendererNames)},
    {kBatchedNodeRendererNames, std::size(kBatchedNodeRendererNames)},
    {kTreeRenderingNames, std::size(kTreeRenderingNames)},
    {kTerrainNames, std::size(kTerrainNames)},
    {kSplatMapNames, std::size(kSplatMapNames)},
};
// Each array takes its size from its text list, so interning one name per text stays within it.
FastPropertyName gNodeRendererProperties[std::size(kNodeRendererNames)];
FastPropertyName gBatchedNodeRendererProperties[std::size(kBatchedNodeRendererNames)];
FastPropertyName gTreeRenderingProperties[std::size(kTreeRenderingNames)];
FastPropertyName gTerrainProperties[std::size(kTerrainNames)];
FastPropertyName gSplatMapProperties[std::size(kSplatMapNames)];
FastPropertyName* const kTerrainPropertySlots[kTerrainPropertyUnitCount] = {
    gNodeRendererProperties, gBatchedNodeRendererProperties, gTreeRenderingProperties, gTerrainProperties, gSplatMapProperties};

// Also the mark that creation has run, tested by CreateTerrainPieces.
MemoryPool* gNodeRendererPool = nullptr;
MemoryPool* gBatchedNodeRendererPool = nullptr;
// The batched renderers alive; none in this build.
dynamic_array<void*>* gBatchedNodeRenderers = nullptr;
SplatUtilitiesCache* gSplatUtilities = nullptr;
TerrainIndexSlot* gIndexSlots[kTerrainIndexSlotCount] = {};

// The label is passed twice: first for the memory of the pool object, then as the pool's own
// constructor argument.
MemoryPool* NewTerrainPool(const char* name, uint32_t bubbleSize)
{
    return NewTerrainObject<MemoryPool>(kMemTerrain, kSourceFile, __LINE__, kMemTerrain, true, name, bubbleSize, kTerrainPoolBlockSize);
}

void StartTerrainPieces(void*)
{
    CreateTerrainPieces();
}

void StopTerrainPieces(void*)
{
    DestroyTerrainPieces();
}
} // namespace

// Names are compared by content and case. The third pool belongs to the wind manager and follows
// that manager's lifetime, not CreateTerrainPieces.
MemoryPool* GetTerrainMemoryPool(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "QuadTreeNodeRenderer") == 0)
        return gNodeRendererPool;
    if (std::strcmp(name, "QuadTreeBatchedNodeRenderer") == 0)
        return gBatchedNodeRendererPool;
    if (std::strcmp(name, "SpeedTreeLocalWind") == 0)
        return GetSpeedTreeLocalWindPool();
    return nullptr;
}

const ProfilerMarker& GetTerrainMarker(size_t index)
{
    // An index of 7, for example, gives marker 0, so the returned reference is valid for any
    // index.
    return gTerrainMarkers[index < kTerrainMarkerCount ? index : 0];
}

const FastPropertyName* GetTerrainPropertyNames(TerrainPropertyUnit unit, size_t& count)
{
    // count is written for an invalid unit too, as 0, and a null result goes with it. The slots
    // exist before start-up but hold interned names only after CreateTerrainPieces.
    count = unit < kTerrainPropertyUnitCount ? kTerrainPropertyTables[unit].count : 0;
    return count ? kTerrainPropertySlots[unit] : nullptr;
}

const char* const* GetTerrainPropertyTexts(TerrainPropertyUnit unit, size_t& count)
{
    count = unit < kTerrainPropertyUnitCount ? kTerrainPropertyTables[unit].count : 0;
    return count ? kTerrainPropertyTables[unit].texts : nullptr;
}

const SplatUtilitiesCache* GetSplatUtilitiesCache()
{
    return gSplatUtilities;
}

const TerrainIndexSlot* GetTerrainIndexSlot(size_t index)
{
    return index < kTerrainIndexSlotCount ? gIndexSlots[index] : nullptr;
}

void CreateTerrainPieces()
{
    // A repeated call must not overwrite the pointers, or the first set of objects would leak.
    if (gNodeRendererPool)
        return;
    gNodeRendererPool = NewTerrainPool("QuadTreeNodeRenderer", kNodeRendererBubbleSize);
    gBatchedNodeRendererPool = NewTerrainPool("QuadTreeBatchedNodeRenderer", kBatchedNodeRendererBubbleSize);
    gBatchedNodeRenderers = NewTerrainObject<dynamic_array<void*>>(kMemTerrain, kSourceFile, __LINE__, kMemTerrain);
    // This has to come before the splat cache is filled, since the cache copies two of the indices
    // interned here.
    for (size_t unit = 0; unit < kTerrainPropertyUnitCount; ++unit)
    {
        for (size_t i = 0; i < kTerrainPropertyTables[unit].count; ++i)
            kTerrainPropertySlots[unit][i].Init(kTerrainPropertyTables[unit].texts[i]);
    }
    gSplatUtilities = NewTerrainObject<SplatUtilitiesCache>(kMemTerrain, kSourceFile, __LINE__);
    if (gSplatUtilities)
    {
        gSplatUtilities->controlProperty = gSplatMapProperties[0].index;
        gSplatUtilities->dstBlendProperty = gSplatMapProperties[1].index;
        gSplatUtilities->splatCountTag = ShaderTags::TagNameToId("SplatCount");
        gSplatUtilities->nameTag = ShaderTags::TagNameToId("Name");
        gSplatUtilities->formatTag = ShaderTags::TagNameToId("Format");
        gSplatUtilities->sizeTag = ShaderTags::TagNameToId("Size");
    }
    for (TerrainIndexSlot*& slot : gIndexSlots)
        slot = NewTerrainObject<TerrainIndexSlot>(kMemDefault, kSourceFile, __LINE__);
}

// Tears down in the reverse order of creation. Calling it twice is harmless, because
// DeleteTerrainObject skips null and clears each pointer, which also lets CreateTerrainPieces run
// again. The interned names stay in their arrays.
void DestroyTerrainPieces()
{
    for (TerrainIndexSlot*& slot : gIndexSlots)
    {
        if (slot && slot->indices)
        {
            // The slot owns its index buffer but has no destructor that frees it, so the buffer
            // goes first, under its own label.
            FreeMemory(slot->indices, kMemVertexData);
            slot->indices = nullptr;
        }
        DeleteTerrainObject(slot, kMemDefault);
    }
    DeleteTerrainObject(gSplatUtilities, kMemTerrain);
    DeleteTerrainObject(gBatchedNodeRenderers, kMemTerrain);
    DeleteTerrainObject(gBatchedNodeRendererPool, kMemTerrain);
    DeleteTerrainObject(gNodeRendererPool, kMemTerrain);
}

// After the property-name table (order 0) and the shader tag table (order -1).
static StaticInitCleanupEntry gTerrainPiecesStaticInit(&StartTerrainPieces, &StopTerrainPieces, 1);
