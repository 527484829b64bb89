/*
 * Merges the realtime GI tables of several scenes into shared arrays and takes them apart again.
 * Records refer to each other by array index, so an append adds the old array sizes to the new
 * indices, and a removal subtracts the removed counts from the indices above the gap. Each append
 * also records a range of systems and probe sets, which a removal reads to find what to erase.
 * Queries go from an instance id through a sorted lookup, or from an input hash through a linear
 * scan, to a system and on to its atlas or terrain entry. The lookup holds positions in
 * m_Renderers, so both changes end by rebuilding it.
 */
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include <algorithm>
#include <climits>
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSceneMappingSourceFile[] = "Runtime/Graphics/LightmapSceneMapping";

// Both arguments are 64-bit, so int32 indices and array sizes compare without sign or wrap
// surprises. A count of 0 makes every index bad.
bool InRange(int64_t index, int64_t count)
{
    return index >= 0 && index < count;
}

// The first bad index of an added mapping, checked against its own counts;
// empty when every index is good.
core::string FindBadIndex(const LightmapSceneMapping& mapping)
{
    const int64_t renderers = int64_t(mapping.m_Renderers.size());
    const int64_t systems = int64_t(mapping.m_Systems.size());
    const int64_t atlases = int64_t(mapping.m_SystemAtlases.size());
    for (size_t i = 0; i < mapping.m_Renderers.size(); ++i)
    {
        if (!InRange(mapping.m_Renderers[i].systemId, systems))
            return Format("renderer %d has system %d of %d", int32_t(i), mapping.m_Renderers[i].systemId, int32_t(systems));
    }
    for (size_t i = 0; i < mapping.m_Systems.size(); ++i)
    {
        const LightmapSceneSystem& system = mapping.m_Systems[i];
        // The sum is made in 64 bits because it could wrap in uint32: index 4294967295 with size 2
        // would come out as 1 and pass. A range that ends exactly at the renderer count is good.
        if (int64_t(system.rendererIndex) + int64_t(system.rendererSize) > renderers)
            return Format("system %d has renderers %u to %u of %d", int32_t(i), system.rendererIndex, system.rendererIndex + system.rendererSize,
                          int32_t(renderers));
        if (!InRange(system.atlasIndex, atlases))
            return Format("system %d has atlas %d of %d", int32_t(i), system.atlasIndex, int32_t(atlases));
    }
    for (size_t i = 0; i < mapping.m_SystemAtlases.size(); ++i)
    {
        if (!InRange(mapping.m_SystemAtlases[i].firstSystemId, systems))
            return Format("atlas %d starts at system %d of %d", int32_t(i), mapping.m_SystemAtlases[i].firstSystemId, int32_t(systems));
    }
    for (size_t i = 0; i < mapping.m_TerrainChunks.size(); ++i)
    {
        if (!InRange(mapping.m_TerrainChunks[i].firstSystemId, systems))
            return Format("terrain %d starts at system %d of %d", int32_t(i), mapping.m_TerrainChunks[i].firstSystemId, int32_t(systems));
    }
    return core::string();
}

// Limits an index to [low, count]. The result may equal count, since callers use it as the begin
// or end of a half-open range: with count 8, index 12 gives 8 and index -3 with low 0 gives 0. low
// must not exceed count, as std::clamp requires; callers pass 0 or an already clamped begin.
int32_t ClampIndex(int64_t index, int32_t low, uint64_t count)
{
    return int32_t(std::clamp<int64_t>(index, low, int64_t(count)));
}

template <class T>
void AppendAll(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    if (!from.empty())
        to.insert(to.end(), from.begin(), from.size());
}
} // namespace

LightmapSceneMapping::LightmapSceneMapping()
    : m_Renderers(kMemRenderer), m_Systems(kMemRenderer), m_Probesets(kMemRenderer), m_SceneRanges(kMemRenderer),
      m_SystemAtlases(kMemRenderer), m_TerrainChunks(kMemRenderer), m_RendererLookup(kMemRenderer)
{
}

void LightmapSceneMapping::RebuildRendererLookup()
{
    // The loop below writes every slot, so the uninitialized growth is never read.
    m_RendererLookup.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup[i] = RendererKey{m_Renderers[i].renderer, int32_t(i)};
    // A stable sort keeps equal ids in record order, which lets the unique step below keep the
    // lowest index. Renderers with ids 7, 3, 7 sort to (3,1), (7,0), (7,2) and end as (3,1),
    // (7,0).
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const RendererKey& a, const RendererKey& b) { return a.instanceID < b.instanceID; });
    // A renderer mapped twice answers with its first record.
    RendererKey* end = std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                                   [](const RendererKey& a, const RendererKey& b) { return a.instanceID == b.instanceID; });
    // std::unique only moves the kept keys to the front; this cuts off the leftovers behind them.
    m_RendererLookup.resize_uninitialized(size_t(end - m_RendererLookup.begin()));
}

// first points into m_Renderers, so it holds only until that array changes. A system with no
// renderers still returns true, with count 0.
bool LightmapSceneMapping::GetSystemRenderers(int32_t system, const LightmapSceneRenderer*& first, int32_t& count) const
{
    if (!InRange(system, int64_t(m_Systems.size())))
        return false;
    const LightmapSceneSystem& record = m_Systems[size_t(system)];
    if (int64_t(record.rendererIndex) + int64_t(record.rendererSize) > int64_t(m_Renderers.size()))
        return false;
    first = m_Renderers.data() + record.rendererIndex;
    count = int32_t(record.rendererSize);
    return true;
}

// Binary search, which relies on the lookup being sorted by instance id. The returned pointer goes
// stale when m_Renderers changes.
const LightmapSceneRenderer* LightmapSceneMapping::FindRenderer(int32_t rendererInstanceID) const
{
    const RendererKey* found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), rendererInstanceID,
                                                [](const RendererKey& key, int32_t id) { return key.instanceID < id; });
    // lower_bound gives the first key not below the id, which may be the end or a larger id. The
    // index test covers a lookup older than the array: a position past the end answers null.
    if (found == m_RendererLookup.end() || found->instanceID != rendererInstanceID || !InRange(found->index, int64_t(m_Renderers.size())))
        return nullptr;
    return &m_Renderers[size_t(found->index)];
}

// On false both outputs keep the values the caller had in them.
bool LightmapSceneMapping::GetRendererSystemHashes(int32_t rendererInstanceID, Hash128& inputSystemHash, Hash128& radiositySystemHash) const
{
    const LightmapSceneRenderer* renderer = FindRenderer(rendererInstanceID);
    if (!renderer || !InRange(renderer->systemId, int64_t(m_Systems.size())))
        return false;
    const LightmapSceneSystem& system = m_Systems[size_t(renderer->systemId)];
    inputSystemHash = system.inputSystemHash;
    radiositySystemHash = system.radiositySystemHash;
    return true;
}

void LightmapSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    // out[i] belongs to system i, so the result can be indexed like m_Systems.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void LightmapSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const
{
    out = m_Probesets;
}

// Returns the earliest range when the same handle was appended more than once. The result is a
// position in m_SceneRanges, the argument RemoveSceneMapping takes, and it changes when an earlier
// range is removed.
int32_t LightmapSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    }
    return -1;
}

// Scans in array order, so when two scenes hold a system with the same input hash, the one
// appended earlier answers.
int32_t LightmapSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int32_t(i);
    }
    return -1;
}

const LightmapSceneSystem* LightmapSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int32_t index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

// Accepts -1 and answers null, which FindSystemAtlas relies on when its hash is unknown.
const LightmapSceneAtlas* LightmapSceneMapping::GetSystemAtlas(int32_t system) const
{
    if (!InRange(system, int64_t(m_Systems.size())))
        return nullptr;
    const int32_t atlas = m_Systems[size_t(system)].atlasIndex;
    return InRange(atlas, int64_t(m_SystemAtlases.size())) ? &m_SystemAtlases[size_t(atlas)] : nullptr;
}

const LightmapSceneAtlas* LightmapSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystemIndex(inputSystemHash));
}

const LightmapSceneTerrainChunks* LightmapSceneMapping::FindTerrainChunksStartingAt(int32_t system) const
{
    // An unknown hash arrives here as -1 and must not match an entry that happens to store -1.
    if (system < 0)
        return nullptr;
    for (const LightmapSceneTerrainChunks& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId == system)
            return &chunks;
    }
    return nullptr;
}

bool LightmapSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksInX, int32_t& chunksInY) const
{
    // Only the terrain's first chunk matches; the hash of any later chunk gives false.
    const LightmapSceneTerrainChunks* chunks = FindTerrainChunksStartingAt(FindSystemIndex(inputSystemHash));
    if (!chunks)
        return false;
    chunksInX = chunks->numChunksInX;
    chunksInY = chunks->numChunksInY;
    return true;
}

bool LightmapSceneMapping::GetRendererTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystemId, int32_t& chunksInX,
                                                    int32_t& chunksInY) const
{
    const LightmapSceneRenderer* renderer = FindRenderer(rendererInstanceID);
    // The entry is found through the renderer's systemId, so that must be the terrain's first
    // system.
    const LightmapSceneTerrainChunks* chunks = renderer ? FindTerrainChunksStartingAt(renderer->systemId) : nullptr;
    if (!chunks)
        return false;
    firstSystemId = chunks->firstSystemId;
    chunksInX = chunks->numChunksInX;
    chunksInY = chunks->numChunksInY;
    return true;
}

bool LightmapSceneMapping::GetTerrainChunkScaleOffset(int32_t rendererInstanceID, const Hash128& inputSystemHash, Vector4f& scaleOffset) const
{
    int32_t first = 0, columns = 0, rows = 0;
    // Counts of zero or less are refused here because both are divisors below.
    if (!GetRendererTerrainChunks(rendererInstanceID, first, columns, rows) || columns <= 0 || rows <= 0)
        return false;
    const int32_t system = FindSystemIndex(inputSystemHash);
    // Chunks are numbered from the terrain's first system, row by row. With 3 columns, 2 rows and
    // first system 10, system 14 is chunk 4: column 1, row 1, so the scale is (1/3, 1/2) and the
    // offset (1/3, 1/2).
    const int64_t chunk = int64_t(system) - first;
    if (system < 0 || !InRange(chunk, int64_t(columns) * rows))
        return false;
    const float a = float(columns), b = float(rows);
    scaleOffset = Vector4f(1.0f / a, 1.0f / b, float(chunk % columns) / a, float(chunk / columns) / b);
    return true;
}

Vector4f LightmapSceneMapping::GetDynamicLightmapST(const LightmapSceneRenderer& record, const Vector4f* rendererLightmapST)
{
    const Vector4f& stored = record.dynamicLightmapSTInSystem;
    if (!rendererLightmapST)
        return stored;
    const Vector4f& own = *rendererLightmapST;
    // Solves for the transform that, applied after the renderer's own one, gives the stored one.
    // In x, stored scale 0.5 and offset 0.25 with own scale 0.25 and offset 0.1 give scale 2 and
    // offset 0.25 - 0.1 x 2 = 0.05.
    const float scaleX = stored.x / own.x, scaleY = stored.y / own.y;
    return Vector4f(scaleX, scaleY, stored.z - own.z * scaleX, stored.w - own.w * scaleY);
}

bool LightmapSceneMapping::AppendSceneMapping(const LightmapSceneMapping& added, int32_t sceneHandle)
{
    // Checked before anything is written, so a refused mapping leaves the arrays and ranges
    // untouched.
    const core::string bad = FindBadIndex(added);
    // Merged sizes must fit int32, because the indices and range fields built from them below are
    // int32.
    const bool tooMany = int64_t(m_Renderers.size() + added.m_Renderers.size()) > INT32_MAX ||
                         int64_t(m_Systems.size() + added.m_Systems.size()) > INT32_MAX ||
                         int64_t(m_Probesets.size() + added.m_Probesets.size()) > INT32_MAX ||
                         int64_t(m_SystemAtlases.size() + added.m_SystemAtlases.size()) > INT32_MAX;
    if (!bad.empty() || tooMany)
    {
        const core::string message =
            Format("The realtime GI mapping of scene %d is not added: %s.", sceneHandle, tooMany ? "the merged mapping would be too large" : bad.c_str());
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSceneMappingSourceFile, __LINE__));
        return false;
    }
    // The sizes before the append are the offsets for the new records, so they must be read before
    // any array grows.
    const int32_t renderers = int32_t(m_Renderers.size());
    const int32_t systems = int32_t(m_Systems.size());
    const int32_t atlases = int32_t(m_SystemAtlases.size());
    const int32_t probesets = int32_t(m_Probesets.size());
    m_SceneRanges.push_back(LightmapSceneRange{sceneHandle, systems, int32_t(added.m_Systems.size()), probesets, int32_t(added.m_Probesets.size())});

    AppendAll(m_Renderers, added.m_Renderers);
    // Starts at the old size so that only new records shift: with 10 systems present, an added
    // systemId of 2 becomes 12.
    for (size_t i = size_t(renderers); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += systems;
    AppendAll(m_Systems, added.m_Systems);
    for (size_t i = size_t(systems); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += uint32_t(renderers);
        m_Systems[i].atlasIndex += atlases;
    }
    AppendAll(m_SystemAtlases, added.m_SystemAtlases);
    for (size_t i = size_t(atlases); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += systems;
    const size_t terrains = m_TerrainChunks.size();
    AppendAll(m_TerrainChunks, added.m_TerrainChunks);
    for (size_t i = terrains; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += systems;
    AppendAll(m_Probesets, added.m_Probesets);
    RebuildRendererLookup();
    return true;
}

LightmapIndexShift LightmapSceneMapping::RemoveSceneMapping(int32_t rangeIndex)
{
    if (!InRange(rangeIndex, int64_t(m_SceneRanges.size())))
        return kNothingMoves;
    // Copied, because the erase below moves later ranges into this slot.
    const LightmapSceneRange range = m_SceneRanges[size_t(rangeIndex)];
    const bool wasLast = rangeIndex == int32_t(m_SceneRanges.size()) - 1;
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);

    // A range that reaches past the arrays (a mapping read from data) removes what is there.
    const int32_t systemBegin = ClampIndex(range.firstSystem, 0, m_Systems.size());
    // The end is clamped from the begin, so it never lies before it. First system 5 with count 10
    // in an array of 8 gives 5 to 8, three systems removed.
    const int32_t systemEnd = ClampIndex(int64_t(range.firstSystem) + std::max(range.systemCount, 0), systemBegin, m_Systems.size());
    const int32_t removedSystems = systemEnd - systemBegin;
    LightmapIndexShift shift = kNothingMoves;
    if (removedSystems > 0)
    {
        // Both references point into m_Systems and are read only before its erase.
        const LightmapSceneSystem& firstSystem = m_Systems[size_t(systemBegin)];
        const LightmapSceneSystem& lastSystem = m_Systems[size_t(systemEnd - 1)];
        const int64_t rendererCount = int64_t(m_Renderers.size());
        // The renderers go as one block, from the first system's begin to the last system's end,
        // so the scene's systems must hold their renderers in ascending order, without gaps from
        // other scenes.
        const int64_t rendererBegin = std::min<int64_t>(firstSystem.rendererIndex, rendererCount);
        const int64_t rendererEnd = std::clamp<int64_t>(int64_t(lastSystem.rendererIndex) + lastSystem.rendererSize, rendererBegin, rendererCount);
        const uint32_t removedRenderers = uint32_t(rendererEnd - rendererBegin);
        // The atlas span comes from the lowest and highest index in use, as the range records no
        // atlases and systems need not be in atlas order.
        int32_t atlasLow = INT32_MAX, atlasHigh = -1;
        for (int32_t s = systemBegin; s < systemEnd; ++s)
        {
            atlasLow = std::min(atlasLow, m_Systems[size_t(s)].atlasIndex);
            atlasHigh = std::max(atlasHigh, m_Systems[size_t(s)].atlasIndex);
        }
        const int32_t atlasBegin = ClampIndex(atlasLow, 0, m_SystemAtlases.size());
        const int32_t atlasEnd = ClampIndex(int64_t(atlasHigh) + 1, atlasBegin, m_SystemAtlases.size());
        const int32_t removedAtlases = atlasEnd - atlasBegin;

        m_Renderers.erase(m_Renderers.begin() + rendererBegin, m_Renderers.begin() + rendererEnd);
        for (LightmapSceneRenderer& renderer : m_Renderers)
        {
            // Compared with the old end, since systemId still has its value from before the erase.
            if (renderer.systemId >= systemEnd)
                renderer.systemId -= removedSystems;
        }
        m_Systems.erase(m_Systems.begin() + systemBegin, m_Systems.begin() + systemEnd);
        for (LightmapSceneSystem& system : m_Systems)
        {
            if (int64_t(system.rendererIndex) >= rendererEnd)
                system.rendererIndex -= removedRenderers;
            if (system.atlasIndex >= atlasEnd)
                system.atlasIndex -= removedAtlases;
        }
        m_SystemAtlases.erase(m_SystemAtlases.begin() + atlasBegin, m_SystemAtlases.begin() + atlasEnd);
        for (LightmapSceneAtlas& atlas : m_SystemAtlases)
        {
            if (atlas.firstSystemId >= systemEnd)
                atlas.firstSystemId -= removedSystems;
        }
        // Compacts in place: kept never runs ahead of the entry being read, so no unread entry is
        // overwritten.
        LightmapSceneTerrainChunks* kept = m_TerrainChunks.begin();
        for (const LightmapSceneTerrainChunks& chunks : m_TerrainChunks)
        {
            if (chunks.firstSystemId >= systemBegin && chunks.firstSystemId < systemEnd)
                continue;
            *kept = chunks;
            if (kept->firstSystemId >= systemEnd)
                kept->firstSystemId -= removedSystems;
            ++kept;
        }
        m_TerrainChunks.resize_uninitialized(size_t(kept - m_TerrainChunks.begin()));
        // With atlases 2 and 3 removed, the threshold is 4 and the delta -2, so atlas 4 becomes 2.
        // After the last range there are no later scenes to move, and the shift stays
        // kNothingMoves.
        if (!wasLast)
            shift = MakeLightmapIndexShift(uint32_t(atlasHigh + 1), -(atlasHigh + 1 - atlasLow));
    }

    const int32_t probesetBegin = ClampIndex(range.firstProbeset, 0, m_Probesets.size());
    const int32_t probesetEnd = ClampIndex(int64_t(range.firstProbeset) + std::max(range.probesetCount, 0), probesetBegin, m_Probesets.size());
    m_Probesets.erase(m_Probesets.begin() + probesetBegin, m_Probesets.begin() + probesetEnd);
    for (LightmapSceneRange& later : m_SceneRanges)
    {
        // The removed range is already out of the list, so only the remaining ones are adjusted;
        // those before the gap start below systemEnd and stay.
        if (later.firstSystem >= systemEnd)
            later.firstSystem -= removedSystems;
        if (later.firstProbeset >= probesetEnd)
            later.firstProbeset -= probesetEnd - probesetBegin;
    }
    RebuildRendererLookup();
    return shift;
}
