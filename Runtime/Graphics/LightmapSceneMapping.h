#pragma once
// Which renderers belong to which realtime GI system, how the systems sit in
// atlases, which probe sets exist and how terrains are split into chunks:
// the mapping the lightmap settings keep for the loaded scenes. A scene loaded
// additively appends its own mapping (indices shifted past what is there);
// unloading it removes what it added. Field names are those of the stored
// form. Main thread.
#include <cstdint>
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// A renderer lit by a realtime GI system.
struct LightmapSceneRenderer
{
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The renderer's instance id.
    int32_t renderer = 0;
    // Scale (x, y) and offset (z, w) of the renderer inside its system's realtime lightmap.
    Vector4f dynamicLightmapSTInSystem{1.0f, 1.0f, 0.0f, 0.0f};
    // Index into m_Systems.
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct LightmapSceneSystem
{
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The system's renderers: m_Renderers[rendererIndex, rendererIndex + rendererSize).
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    // Index into m_SystemAtlases.
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct LightmapSceneAtlas
{
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

// A terrain whose chunks are the systems firstSystemId, firstSystemId + 1, ...
// (numChunksInX x numChunksInY of them, row by row).
struct LightmapSceneTerrainChunks
{
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// What one scene added: its systems and its probe sets.
struct LightmapSceneRange
{
    int32_t sceneHandle = 0;
    int32_t firstSystem = 0;
    int32_t systemCount = 0;
    int32_t firstProbeset = 0;
    int32_t probesetCount = 0;
};

// How indices moved when a scene went: those at or above the threshold (low
// 32 bits) move by the signed delta (high 32 bits); kNothingMoves leaves all.
using LightmapIndexShift = uint64_t;
constexpr LightmapIndexShift kNothingMoves = 0xFFFFFFFFu;
inline LightmapIndexShift MakeLightmapIndexShift(uint32_t threshold, int32_t delta)
{
    return uint64_t(threshold) | (uint64_t(uint32_t(delta)) << 32);
}

class LightmapSceneMapping
{
public:
    LightmapSceneMapping();
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    // The stored form (LightmapSceneMappingTransfer.h): every array but the
    // scene ranges; readers rebuild the renderer lookup afterwards.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Renderer lookups rebuilt by every change below; a caller that edits the
    // arrays directly calls RebuildRendererLookup.
    void RebuildRendererLookup();

    // The renderers of system i: false (nothing set) for an index outside the
    // systems or a range outside the renderers.
    bool GetSystemRenderers(int32_t system, const LightmapSceneRenderer*& first, int32_t& count) const;
    // Null for a renderer that is not mapped.
    const LightmapSceneRenderer* FindRenderer(int32_t rendererInstanceID) const;
    // The hashes of the renderer's system; false when it has none.
    bool GetRendererSystemHashes(int32_t rendererInstanceID, Hash128& inputSystemHash, Hash128& radiositySystemHash) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const;
    // -1 when the scene added nothing.
    int32_t FindSceneRange(int32_t sceneHandle) const;
    // The system whose input hash it is: its index or -1, its record or null.
    int32_t FindSystemIndex(const Hash128& inputSystemHash) const;
    const LightmapSceneSystem* FindSystem(const Hash128& inputSystemHash) const;
    // The atlas of system i, or of the system of the hash; null outside the arrays.
    const LightmapSceneAtlas* GetSystemAtlas(int32_t system) const;
    const LightmapSceneAtlas* FindSystemAtlas(const Hash128& inputSystemHash) const;

    // Terrain chunks. The entry of the terrain whose first chunk is the
    // system of the hash: its chunk counts.
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksInX, int32_t& chunksInY) const;
    // The entry of a terrain renderer (by its system): first system and counts.
    bool GetRendererTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystemId, int32_t& chunksInX, int32_t& chunksInY) const;
    // The lightmap scale and offset of the terrain renderer's chunk whose
    // system has the hash: chunk j of counts (a, b) has scale (1/a, 1/b) and
    // offset ((j mod a) / a, (j div a) / b). False for a system outside its chunks.
    bool GetTerrainChunkScaleOffset(int32_t rendererInstanceID, const Hash128& inputSystemHash, Vector4f& scaleOffset) const;

    // The stored scale and offset, or, when the renderer's own realtime
    // lightmap applies (its scale and offset given), the stored values in
    // that lightmap's atlas space.
    static Vector4f GetDynamicLightmapST(const LightmapSceneRenderer& record, const Vector4f* rendererLightmapST);

    // Appends the scene's mapping with its range. Every index of the added
    // mapping is checked against the added mapping's own counts first: a bad
    // one logs an error and nothing is appended (false).
    bool AppendSceneMapping(const LightmapSceneMapping& added, int32_t sceneHandle);
    // Removes a scene range and what it added, moving later indices down.
    // The shift of realtime atlas indices that renderers of later scenes take.
    LightmapIndexShift RemoveSceneMapping(int32_t rangeIndex);

    dynamic_array<LightmapSceneRenderer> m_Renderers;
    dynamic_array<LightmapSceneSystem> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<LightmapSceneRange> m_SceneRanges;
    dynamic_array<LightmapSceneAtlas> m_SystemAtlases;
    dynamic_array<LightmapSceneTerrainChunks> m_TerrainChunks;

private:
    struct RendererKey
    {
        int32_t instanceID;
        int32_t index;
    };
    const LightmapSceneTerrainChunks* FindTerrainChunksStartingAt(int32_t system) const;

    dynamic_array<RendererKey> m_RendererLookup;
};
