/*
 * Chooses up to two reflection probes for one renderer and computes the first one's share of the
 * blend. GetRenderNodeReflectionData turns a node's range in the culling lists into plain
 * candidates and hands them to BlendReflectionProbes. That function weighs candidates by their
 * overlap with the renderer's box, sorts them, fills both entries, derives the share from the
 * original boxes and only then enlarges box-projected entries. The output starts as a copy of the
 * default data, so early exits leave a complete record.
 */
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include <algorithm>
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/ReflectionProbeData.h"
#include "Runtime/Math/AABBVolume.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Floor shared by the overlap weights and the renderer's volume: a flat renderer with zero overlap
// gives 0.00001 / 0.00001 = 1, not a division by zero.
constexpr float kMinimumBlendVolume = 0.00001f;
constexpr float kEqualWeightTolerance = 0.00001f;

struct ProbeBlendSortEntry
{
    uint32_t candidate;
    float weight;
    int32_t importance;
    float centreDistanceSq;
};

// Higher importance first; then the clearly larger weight; then the nearer centre.
bool ProbeBlendComesFirst(const ProbeBlendSortEntry& a, const ProbeBlendSortEntry& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    if (difference * difference > kEqualWeightTolerance)
        return a.weight > b.weight;
    return a.centreDistanceSq < b.centreDistanceSq;
}

bool IsBoxInside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin();
    const Vector3f innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin();
    const Vector3f outerMax = outer.GetMax();
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z && innerMax.x <= outerMax.x &&
           innerMax.y <= outerMax.y && innerMax.z <= outerMax.z;
}

ReflectionProbeBlendEntry MakeProbeBlendEntry(const ReflectionProbeBlendCandidate& probe)
{
    ReflectionProbeBlendEntry entry;
    entry.center = probe.bounds.m_Center;
    entry.extents = probe.bounds.m_Extent;
    entry.textureID = probe.textureID;
    entry.hdrDecode = probe.hdrDecode;
    entry.position = probe.position;
    entry.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    return entry;
}

// Box-projected sampling needs the probe box to enclose what it shades.
void GrowProbeBlendEntry(ReflectionProbeBlendEntry& entry, const AABB& rendererBounds)
{
    if (entry.boxProjection == 0.0f)
        return;
    const Vector3f entryMin = entry.center - entry.extents;
    const Vector3f entryMax = entry.center + entry.extents;
    const Vector3f rendererMin = rendererBounds.GetMin();
    const Vector3f rendererMax = rendererBounds.GetMax();
    const Vector3f grownMin(std::min(entryMin.x, rendererMin.x), std::min(entryMin.y, rendererMin.y), std::min(entryMin.z, rendererMin.z));
    const Vector3f grownMax(std::max(entryMax.x, rendererMax.x), std::max(entryMax.y, rendererMax.y), std::max(entryMax.z, rendererMax.z));
    // The union of both boxes, turned back into centre and half size: an entry from -1 to 1 on x
    // and a renderer from 0 to 3 give -1 to 3, so centre 1 and extent 2. The entry's position
    // stays as it was.
    entry.center = (grownMin + grownMax) * 0.5f;
    entry.extents = (grownMax - grownMin) * 0.5f;
}

float BoxVolume(const AABB& box)
{
    return std::max(8.0f * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z, kMinimumBlendVolume);
}

float FirstProbeShare(int32_t usage, const ProbeBlendSortEntry* sorted, uint32_t count, const ReflectionProbeBlendCandidate* candidates,
                      float rendererVolume)
{
    if (usage == kReflectionProbeUsageSimple)
        return 1.0f;
    const float w0 = sorted[0].weight;
    // A lone probe fades towards the default entry only in the skybox mode, where covering a
    // quarter of the renderer's volume gives 0.25. In the plain blend mode it takes the full
    // share.
    if (count < 2)
        return usage == kReflectionProbeUsageBlendProbesAndSkybox ? std::clamp(w0 / rendererVolume, 0.0f, 1.0f) : 1.0f;
    const float w1 = sorted[1].weight;
    if (sorted[1].importance < sorted[0].importance)
        return w0 / rendererVolume;
    if (sorted[1].importance > sorted[0].importance)
        return 1.0f - w1 / rendererVolume;
    const AABB& first = candidates[sorted[0].candidate].bounds;
    const AABB& second = candidates[sorted[1].candidate].bounds;
    // When one box contains the other, the inner probe gets the part of the renderer it covers and
    // the outer one the rest. An inner weight of 2 in a volume of 8 gives 0.25 if the inner probe
    // is first, and 1 - 0.25 = 0.75 if it is second. Identical boxes take this first case.
    if (IsBoxInside(first, second))
        return w0 / rendererVolume;
    if (!IsBoxInside(second, first))
        return w0 / (w0 + w1);
    return 1.0f - w1 / rendererVolume;
}
} // namespace

void BlendReflectionProbes(const AABB& rendererBounds, int32_t usage, const ReflectionProbeBlendCandidate* assigned,
                           const ReflectionProbeBlendCandidate* candidates, uint32_t candidateCount,
                           const ReflectionProbeBlendInfo& defaultData, ReflectionProbeBlendInfo& out)
{
    // out must be a different object from defaultData, whose entry 0 is read again after
    // out.entries[0] has been overwritten.
    out = defaultData;
    if (usage == kReflectionProbeUsageOff || (candidateCount == 0 && !assigned))
        return;
    if (assigned)
    {
        out.entries[0] = MakeProbeBlendEntry(*assigned);
        out.entries[1] = defaultData.entries[0];
        out.blendFactor = 1.0f;
        GrowProbeBlendEntry(out.entries[0], rendererBounds);
        return;
    }

    dynamic_array<ProbeBlendSortEntry> sorted(kMemTempAlloc);
    sorted.reserve(candidateCount);
    for (uint32_t i = 0; i < candidateCount; ++i)
    {
        const float weight = IntersectAABBVolume(rendererBounds, candidates[i].bounds);
        // A negative volume is taken as no overlap. Zero is kept, so such a candidate can still be
        // chosen, with the floor weight.
        if (weight < 0.0f)
            continue;
        const Vector3f offset = candidates[i].bounds.m_Center - rendererBounds.m_Center;
        ProbeBlendSortEntry entry{i, std::max(weight, kMinimumBlendVolume), candidates[i].importance, Dot(offset, offset)};
        // Insertion keeps the order well defined although the weight
        // tolerance makes the comparison non-transitive.
        size_t at = sorted.size();
        // The comparison is strict, so an entry that ties with the one before it stays behind it
        // and candidate order decides.
        while (at > 0 && ProbeBlendComesFirst(entry, sorted[at - 1]))
            --at;
        sorted.insert(sorted.begin() + at, entry);
    }
    if (sorted.empty())
        return;

    const uint32_t count = static_cast<uint32_t>(sorted.size());
    out.entries[0] = MakeProbeBlendEntry(candidates[sorted[0].candidate]);
    out.entries[1] = count > 1 ? MakeProbeBlendEntry(candidates[sorted[1].candidate]) : defaultData.entries[0];
    // Uses the candidates' own boxes; the enlargement below touches only out and cannot change the
    // share.
    out.blendFactor = FirstProbeShare(usage, sorted.data(), count, candidates, BoxVolume(rendererBounds));
    GrowProbeBlendEntry(out.entries[0], rendererBounds);
    if (count > 1)
        GrowProbeBlendEntry(out.entries[1], rendererBounds);
}

void GetRenderNodeReflectionData(const AABB& rendererBounds, uint32_t rendererFlags, uint32_t nodeIndex, const PerObjectReflectionProbeLists& lists,
                                 const dynamic_array<VisibleReflectionProbe>& visibleProbes, const ReflectionProbeData& probeData,
                                 const ReflectionProbeBlendInfo& defaultData, ReflectionProbeBlendInfo& out)
{
    const int32_t usage = static_cast<int32_t>((rendererFlags >> 13) & 3u);
    dynamic_array<ReflectionProbeBlendCandidate> candidates(kMemTempAlloc);
    const dynamic_array<uint32_t>& offsets = lists.objectReflectionProbeOffsets;
    // A node owns the range from its offset to the next one, so the table needs one element more
    // than there are nodes.
    if (usage != kReflectionProbeUsageOff && static_cast<size_t>(nodeIndex) + 1 < offsets.size())
    {
        // Lists come from jobs: every index is checked before it is followed.
        const uint32_t end = std::min<uint32_t>(offsets[nodeIndex + 1], static_cast<uint32_t>(lists.objectReflectionProbes.size()));
        for (uint32_t at = offsets[nodeIndex]; at < end; ++at)
        {
            const int32_t visible = lists.objectReflectionProbes[at];
            if (visible < 0 || static_cast<size_t>(visible) >= visibleProbes.size())
                continue;
            // Two steps of indirection: the list entry selects a visible probe, which supplies the
            // bounds, and that probe's index selects the published record, which supplies the
            // sampling data.
            const VisibleReflectionProbe& probe = visibleProbes[visible];
            if (probe.index >= probeData.published.size())
                continue;
            const ReflectionProbePublishedData& published = probeData.published[probe.index];
            ReflectionProbeBlendCandidate& candidate = candidates.emplace_back();
            candidate.bounds = probe.bounds;
            candidate.importance = published.importance;
            candidate.textureID = published.textureID;
            candidate.hdrDecode = published.hdrDecode;
            candidate.position = published.localToWorld.GetPosition();
            candidate.boxProjection = published.boxProjection != 0;
        }
    }
    BlendReflectionProbes(rendererBounds, usage, nullptr, candidates.data(), static_cast<uint32_t>(candidates.size()), defaultData, out);
}
