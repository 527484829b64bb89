/*
 * Tests reflection probes against culling planes in jobs and lists the results for later passes.
 * StartReflectionProbeCulling collects the probes matching the scene mask, block jobs test them, a
 * compaction step joins the blocks' results, and a completion job appends the records and frees
 * the pass. Probe data is shared and read under its mutex. The caller must keep the probe data and
 * the output array alive, and the probe arrays from shrinking, until completionFence is done.
 */
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
const char kProbeCullingSource[] = "Runtime/Camera/ReflectionProbeCulling";
constexpr uint64_t kMinimumProbesPerCullingBlock = 16;

struct ProbeCullingJobData
{
    Plane planes[kMaxCullingPlanes];
    int32_t planeCount;
    const ReflectionProbeData* probes;
    const int32_t* candidates;
    int32_t* visible;
    uint32_t* visibleCount;
    BlockRange blocks[kMaxBlockRanges];
    uint32_t blockVisible[kMaxBlockRanges];
    int32_t blockCount;
};

void CullProbeBlock(void* userData, uint32_t block)
{
    ProbeCullingJobData& data = *static_cast<ProbeCullingJobData*>(userData);
    const uint32_t begin = static_cast<uint32_t>(data.blocks[block].startIndex);
    const uint32_t end = begin + static_cast<uint32_t>(data.blocks[block].rangeSize);
    uint32_t count = 0;
    Mutex::AutoLock lock(data.probes->mutex);
    for (uint32_t i = begin; i < end; ++i)
    {
        const int32_t probe = data.candidates[i];
        // Each block writes only inside its own slice of visible, starting at begin, so blocks
        // never write to the same element. CompactProbeBlocks closes the gaps this leaves.
        if (IsReflectionProbeVisible(data.probes->records[probe], data.probes->bounds[probe], data.planes, data.planeCount))
            data.visible[begin + count++] = probe;
    }
    data.blockVisible[block] = count;
}

void CompactProbeBlocks(void* userData)
{
    ProbeCullingJobData* const data = static_cast<ProbeCullingJobData*>(userData);
    uint32_t total = 0;
    for (int32_t block = 0; block < data->blockCount; ++block)
    {
        const uint32_t begin = static_cast<uint32_t>(data->blocks[block].startIndex);
        // Two blocks of 16 with 3 and 5 hits leave results at 0 to 2 and 16 to 20; the second run
        // moves to 3 to 7. Source and destination may overlap, hence memmove. A block yields no
        // more hits than its size, so total does not pass begin and unread results survive.
        std::memmove(data->visible + total, data->visible + begin, data->blockVisible[block] * sizeof(int32_t));
        total += data->blockVisible[block];
    }
    *data->visibleCount = total;
    data->~ProbeCullingJobData();
    FreeMemory(data, kMemTempJobAlloc);
}

// The pass's record: candidates and visible indices, freed by its completion.
struct ProbeCullingPass
{
    const ReflectionProbeData* probes;
    dynamic_array<VisibleReflectionProbe>* out;
    int32_t* candidates;
    int32_t* visible;
    uint32_t candidateCount;
    uint32_t visibleCount;
};

void FinishProbeCulling(void* userData)
{
    ProbeCullingPass* const pass = static_cast<ProbeCullingPass*>(userData);
    BuildVisibleReflectionProbes(*pass->out, *pass->probes, pass->candidates, pass->candidateCount, pass->visible, pass->visibleCount);
    FreeMemory(pass, kMemTempJobAlloc);
}
} // namespace

bool IsReflectionProbeVisible(const ReflectionProbeRecord& record, const AABB& localBounds, const Plane* planes, int32_t planeCount)
{
    const Vector3f& p = record.position;
    for (int32_t i = 0; i < planeCount; ++i)
    {
        const Vector3f& n = planes[i].m_Normal;
        // The box is given unrotated, with the probe's position as pivot. Rather than rotating the
        // box, the plane is turned the opposite way about that point, which is why p enters the
        // distance twice. Without rotation those terms cancel: normal (1, 0, 0), distance -10 and
        // a box at x = 5 with extent 2 give 5 - 10 + 2 = -3, so the probe is culled; extent 6
        // gives 1 and it stays.
        const Vector3f rotated(Dot(record.rotation[0], n), Dot(record.rotation[1], n), Dot(record.rotation[2], n));
        const float length = Magnitude(rotated);
        // The negated test catches NaN as well as zero; such a plane is skipped and rejects
        // nothing.
        if (!(length > 0.0f))
            continue;
        const float s = 1.0f / length;
        const Vector3f normal = rotated * s;
        const float distance = (planes[i].m_Distance + Dot(p, n) - Dot(p, rotated)) * s;
        const Vector3f absolute(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
        if (Dot(localBounds.m_Center, normal) + distance + Dot(absolute, localBounds.m_Extent) < 0.0f)
            return false;
    }
    return true;
}

void ScheduleReflectionProbeCulling(JobFence& out, const Plane* planes, int32_t planeCount, const ReflectionProbeData& probes,
                                    const int32_t* candidates, uint32_t candidateCount, int32_t* visible, uint32_t* visibleCount)
{
    // The early returns leave *visibleCount untouched, so the caller must have zeroed it;
    // StartReflectionProbeCulling does so by value-initialising the pass.
    if (candidateCount == 0)
        return;
    void* const memory = AllocateMemory(sizeof(ProbeCullingJobData), alignof(ProbeCullingJobData), kMemTempJobAlloc, 0, kProbeCullingSource,
                                        __LINE__);
    if (!memory)
        return;
    ProbeCullingJobData* const data = new (memory) ProbeCullingJobData();
    // Planes beyond the limit are dropped, which can only keep more probes visible. The rest are
    // copied, as the jobs may outlive the caller's array.
    data->planeCount = std::min(planeCount, kMaxCullingPlanes);
    std::copy(planes, planes + data->planeCount, data->planes);
    data->probes = &probes;
    data->candidates = candidates;
    data->visible = visible;
    data->visibleCount = visibleCount;
    data->blockCount = SplitIntoBlockRangesForWorkers(data->blocks, candidateCount, kMinimumProbesPerCullingBlock);
    ScheduleJobForEach(out, &CullProbeBlock, data, static_cast<uint32_t>(data->blockCount), &CompactProbeBlocks);
}

void BuildVisibleReflectionProbes(dynamic_array<VisibleReflectionProbe>& out, const ReflectionProbeData& probes, const int32_t* candidates,
                                  uint32_t candidateCount, const int32_t* visible, uint32_t visibleCount)
{
    Mutex::AutoLock lock(probes.mutex);
    out.reserve(out.size() + candidateCount);
    dynamic_array<uint8_t> visibleSet(kMemTempJobAlloc);
    visibleSet.resize_zeroed(probes.GetProbeCount());
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects negative and too large
    // indices alike.
    for (uint32_t i = 0; i < visibleCount; ++i)
        if (static_cast<uint32_t>(visible[i]) < visibleSet.size())
            visibleSet[visible[i]] = 1;
    // Culled candidates get a record too: candidates 2, 5 and 7 with only 5 visible give isVisible
    // 0, 1, 0. index keeps the place in the probe arrays, by which GetRenderNodeReflectionData
    // finds the published data.
    for (uint32_t i = 0; i < candidateCount; ++i)
    {
        const int32_t probe = candidates[i];
        VisibleReflectionProbe& record = out.emplace_back();
        record.record = probes.records[probe];
        record.bounds = probes.bounds[probe];
        record.index = static_cast<uint64_t>(probe);
        record.isVisible = visibleSet[probe];
    }
}

void StartReflectionProbeCulling(const Plane* planes, int32_t planeCount, uint64_t sceneCullingMask, const ReflectionProbeData& probes,
                                 dynamic_array<VisibleReflectionProbe>& visibleProbes, dynamic_array<int32_t>& indexRemap, JobFence& cullingFence,
                                 JobFence& completionFence)
{
    uint32_t probeCount = 0;
    {
        Mutex::AutoLock lock(probes.mutex);
        probeCount = probes.GetProbeCount();
    }
    if (probeCount == 0)
        return;
    // One block holds the pass and two index arrays; the extra 16 bytes cover rounding up where
    // the arrays start. A 40-byte pass with 10 probes takes 40 + 80 + 16 = 136 bytes, with
    // candidates at 48 and visible at 88.
    const size_t size = sizeof(ProbeCullingPass) + 2 * sizeof(int32_t) * probeCount + 16;
    void* const memory = AllocateMemory(size, 16, kMemTempJobAlloc, 0, kProbeCullingSource, __LINE__);
    if (!memory)
        return;
    ProbeCullingPass* const pass = new (memory) ProbeCullingPass();
    pass->probes = &probes;
    pass->out = &visibleProbes;
    pass->candidates = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(memory) + ((sizeof(ProbeCullingPass) + 15) & ~size_t(15)));
    pass->visible = pass->candidates + probeCount;
    {
        Mutex::AutoLock lock(probes.mutex);
        for (uint32_t i = 0; i < probeCount; ++i)
            if ((probes.records[i].sceneCullingMask & sceneCullingMask) != 0)
                pass->candidates[pass->candidateCount++] = static_cast<int32_t>(i);
    }
    indexRemap.resize_uninitialized(pass->candidateCount);
    for (uint32_t i = 0; i < pass->candidateCount; ++i)
        indexRemap[i] = static_cast<int32_t>(i);
    ScheduleReflectionProbeCulling(cullingFence, planes, planeCount, probes, pass->candidates, pass->candidateCount, pass->visible,
                                   &pass->visibleCount);
    const JobFence culled = cullingFence;
    // Scheduled even when no candidate is left, because this job also frees the pass.
    ScheduleJobDepends(completionFence, &FinishProbeCulling, pass, culled);
}
