/*
 * Builds and caches falloff curves as reference-counted blocks of floats. A request for a
 * range-independent kind goes to one shared table, while others are looked up by hash in an array
 * kept sorted by key. A miss builds a table and inserts it at the position the search found.
 * Pruning must keep that order, since later lookups are binary searches.
 */
#include "Runtime/Camera/LightFalloffTable.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/LightFalloff.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace
{
const char kFalloffTableSource[] = "Runtime/Camera/LightFalloffTable";
// Kinds whose curve is the engine's own and does not depend on the range.
bool IsSharedFalloffKind(int32_t kind)
{
    return kind == 3 || kind == 4;
}
} // namespace

QuarnInputLightFalloffTable::QuarnInputLightFalloffTable(MemLabelId label, int32_t kind, float range)
    : ThreadSharedObject(label),
      m_Values(static_cast<float*>(AllocateMemory(sizeof(float) * kLightFalloffTableSize, alignof(float), kMemGI, 0, kFalloffTableSource, __LINE__))),
      m_Kind(kind),
      m_Range(range)
{
    // The allocation can fail here; Build checks for the null block and drops the object.
    if (m_Values)
        std::fill(m_Values, m_Values + kLightFalloffTableSize, 0.0f);
}

void QuarnInputLightFalloffTable::ReleaseTableData()
{
    if (m_Values)
        FreeMemory(m_Values, kMemGI);
    m_Values = nullptr;
}

QuarnInputLightFalloffTable::~QuarnInputLightFalloffTable()
{
    // Not virtual here: the object is going.
    QuarnInputLightFalloffTable::ReleaseTableData();
}

LightFalloffTableCache::~LightFalloffTableCache()
{
    for (Entry& entry : m_Entries)
        entry.table->Release();
    if (m_Shared)
        m_Shared->Release();
}

void LightFalloffTableCache::ComputeKey(int32_t kind, float range, uint64_t& first, uint64_t& second)
{
    // Both seeds start at zero so that equal inputs give equal keys. The range is hashed by its
    // bits, so 0.0f and -0.0f get different keys.
    first = 0;
    second = 0;
    SpookyHash::Hash128(&kind, sizeof(kind), &first, &second);
    SpookyHash::Hash128(&range, sizeof(range), &first, &second);
}

QuarnInputLightFalloffTable* LightFalloffTableCache::Build(int32_t kind, float range)
{
    QuarnInputLightFalloffTable* table = NewThreadShared<QuarnInputLightFalloffTable>(kMemGI, kFalloffTableSource, __LINE__, kind, range);
    if (!table || !table->GetValues())
    {
        if (table)
            table->Release();
        return nullptr;
    }
    float* values = table->GetValuesForWrite();
    // The loop below overwrites slots 2 to 14, so slots 0, 1 and 15 keep their defaults, as does
    // the whole table when a kind has no curve.
    std::copy(m_Curves.defaults, m_Curves.defaults + kLightFalloffTableSize, values);
    for (int32_t k = 2; k < 2 + kLightFalloffSampleCount; ++k)
    {
        const float d = m_Curves.sampleDistances[k - 2];
        const float scaled = d * range;
        // Uses the unscaled distance, which is why one table can serve every range. For kind 2 the
        // values rise linearly: range / 13 at k = 2, the full range at k = 14.
        if (IsSharedFalloffKind(kind))
            values[k] = LightFalloff(d * d);
        else if (kind == 0 && m_Curves.inverseSquareCurve)
            values[k] = m_Curves.inverseSquareCurve(scaled * scaled, 1.0f / std::max(range * range, 0.0001f));
        else if (kind == 1 && m_Curves.quadraticCurve)
            values[k] = m_Curves.quadraticCurve(scaled * scaled);
        else if (kind == 2)
            values[k] = static_cast<float>(k - 1) / 13.0f * range;
    }
    return table;
}

bool LightFalloffTableCache::Prune(const LightFalloffSelector* lights, size_t lightCount)
{
    // With 3 lights, 6 cached tables are left alone and a seventh triggers pruning.
    if (m_Entries.size() <= 2 * lightCount)
        return false;
    dynamic_array<Entry> selected(kMemTempAlloc);
    for (size_t i = 0; i < lightCount; ++i)
    {
        if (IsSharedFalloffKind(lights[i].kind))
            continue;
        Entry& key = selected.emplace_back();
        key.table = nullptr;
        ComputeKey(lights[i].kind, lights[i].range, key.first, key.second);
    }
    const auto less = [](const Entry& a, const Entry& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; };
    std::sort(selected.begin(), selected.end(), less);
    dynamic_array<Entry> kept(kMemGI);
    // Walking the sorted entries in order leaves the kept ones sorted too. Duplicate keys among
    // the lights do no harm to the search.
    for (const Entry& entry : m_Entries)
    {
        if (std::binary_search(selected.begin(), selected.end(), entry, less))
            kept.push_back(entry);
        else
            entry.table->Release();
    }
    m_Entries.swap(kept);
    return true;
}

QuarnInputLightFalloffTable* LightFalloffTableCache::Get(int32_t kind, float range)
{
    if (IsSharedFalloffKind(kind))
    {
        if (!m_Shared)
            m_Shared = Build(kind, 0.0f);
        return m_Shared;
    }
    uint64_t first = 0, second = 0;
    ComputeKey(kind, range, first, second);
    const auto less = [](const Entry& entry, const Entry& key) {
        return entry.first != key.first ? entry.first < key.first : entry.second < key.second;
    };
    const Entry key{first, second, nullptr};
    Entry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, less);
    if (found != m_Entries.end() && found->first == first && found->second == second)
        return found->table;
    // Build leaves the entries untouched, so the insert position stays valid. A failed build
    // caches nothing, and the next request tries again.
    QuarnInputLightFalloffTable* table = Build(kind, range);
    if (!table)
        return nullptr;
    m_Entries.insert(found, Entry{first, second, table});
    return table;
}
