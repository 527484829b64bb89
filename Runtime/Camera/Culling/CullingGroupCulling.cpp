/*
 * Gives the bounding spheres of culling groups a state byte each for one camera, made of a
 * distance band and a visible bit. ScheduleCullingGroupCulling has the spheres of all groups
 * packed into blocks, culls each block as one job iteration and frees the job data after the last.
 * Blocks write only the states of their own segments. The job holds raw pointers to the groups'
 * arrays and into the culling output, so these must stay in place until the fence completes.
 */
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
using math4::float4;

const char kCullingGroupCullingSource[] = "Runtime/Camera/Culling/CullingGroupCulling";

// Rounding up lets the blocks together hold every sphere: 1000 spheres in 3 blocks give (1000 + 2)
// / 3 = 334 each, where 333 would leave one over. The divisor must not be 0.
uint64_t DivideRoundingUp(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// Band bytes of exactly four spheres.
void ComputeFourBands(const Vector4f* four, const float4 reference[3], const float* thresholds, int32_t bandCount, uint8_t* states)
{
    float4 x = math4::Load(&four[0].x), y = math4::Load(&four[1].x), z = math4::Load(&four[2].x), r = math4::Load(&four[3].x);
    // Each sphere was loaded as x, y, z, radius; afterwards each register holds one component of
    // all four spheres.
    math4::Transpose(x, y, z, r);
    const float4 dx = x - reference[0], dy = y - reference[1], dz = z - reference[2];
    // Squared distance less squared radius, so thresholds are in squared units and no root is
    // taken. At distance 5 with radius 3 this is 25 - 9 = 16: of thresholds 10 and 20 only the
    // first is exceeded, giving band 1.
    const float4 value = dx * dx + dy * dy + dz * dz - r * r;
    int32_t bands[4] = {0, 0, 0, 0};
    for (int32_t t = 0; t < bandCount; ++t)
    {
        // Thresholds take four floats per band, one for each lane. A value equal to its threshold
        // does not exceed it.
        const int exceeded = math4::LaneMask(math4::Less(math4::Load(thresholds + t * 4), value));
        for (int lane = 0; lane < 4; ++lane)
            bands[lane] += (exceeded >> lane) & 1;
    }
    // Replaces the whole byte, so a visible bit set earlier is lost. Bands run from 0 to
    // bandCount, where bandCount means past every threshold.
    for (int lane = 0; lane < 4; ++lane)
        states[lane] = static_cast<uint8_t>(bands[lane]);
}

void CullVisibility(const CullingGroupJobData& job, const CullingGroupJobGroup& group, uint32_t begin, uint32_t end)
{
    // The flag is read through its pointer when the block runs, not when the job is prepared. If
    // the query returns false, the planes decide instead.
    if (job.occlusionQuery && *job.occlusionFlag &&
        job.occlusion->CullSpheres(job.occlusionQuery, group.spheres + begin, end - begin, group.states + begin))
        return;
    CullSpheresWithPlanes(job.parameters, group.spheres, begin, end, group.states, kCullingGroupVisibleBit, true);
}
} // namespace

// Bands are computed whichever camera is culling, visibility only for the group's target camera. A
// group with neither still gets a pass, which clears its visible bits.
CullingGroupWork GetCullingGroupWork(bool targetsCullingCamera, bool hasDistanceBands)
{
    if (targetsCullingCamera)
        return hasDistanceBands ? kCullingGroupVisibilityAndDistances : kCullingGroupVisibility;
    return hasDistanceBands ? kCullingGroupDistances : kCullingGroupNoWork;
}

void ComputeCullingGroupDistanceBands(const Vector4f* spheres, uint32_t begin, uint32_t end, const Vector3f& reference,
                                      const float* thresholds, int32_t bandCount, uint8_t* states)
{
    const float4 splat[3] = {math4::Splat(reference.x), math4::Splat(reference.y), math4::Splat(reference.z)};
    uint32_t i = begin;
    for (; i + 4 <= end; i += 4)
        ComputeFourBands(spheres + i, splat, thresholds, bandCount, states + i);
    if (i == end)
        return;
    // The last one to three through a four-wide copy.
    const uint32_t rest = end - i;
    Vector4f four[4] = {};
    uint8_t fourStates[4];
    std::memcpy(four, spheres + i, rest * sizeof(Vector4f));
    ComputeFourBands(four, splat, thresholds, bandCount, fourStates);
    // Only the real spheres' bytes go back: the states after end may belong to a block running at
    // the same time, or lie past the array.
    std::memcpy(states + i, fourStates, rest);
}

CullingGroupJobData* PrepareCullingGroupJob(CullingGroup* const* groups, uint32_t groupCount, const SceneCullingParameters& parameters,
                                            int32_t cameraInstanceID, CullingOutput& output, int workerCount)
{
    uint64_t sphereTotal = 0;
    for (uint32_t g = 0; g < groupCount; ++g)
        sphereTotal += static_cast<uint64_t>(groups[g]->GetSphereCount());
    if (sphereTotal == 0)
        return nullptr;

    const uint64_t blockCount = static_cast<uint64_t>(BlockCountForWorkerCount(sphereTotal, kMinSpheresPerCullingBlock, workerCount));
    const uint64_t spheresPerBlock = DivideRoundingUp(sphereTotal, blockCount);
    void* const memory = AllocateMemory(sizeof(CullingGroupJobData), alignof(CullingGroupJobData), kMemTempJobAlloc, 0,
                                        kCullingGroupCullingSource, __LINE__);
    if (!memory)
        return nullptr;
    CullingGroupJobData* const job = new (memory) CullingGroupJobData{parameters, nullptr, nullptr, &output.useOcclusionCulling,
                                                                      dynamic_array<CullingGroupJobGroup, 16>(kMemTempJobAlloc),
                                                                      BlockPacker(static_cast<uint32_t>(spheresPerBlock))};
    if (IsSceneOcclusionCullingActive(parameters))
    {
        job->occlusion = GetOcclusionCullingInterface();
        job->occlusionQuery = job->occlusion->PrepareQueryData(parameters, output);
    }

    // The records start uninitialized, so the loop has to set every field, including those a group
    // has no use for.
    job->groups.resize_uninitialized(groupCount, true);
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        CullingGroup& group = *groups[g];
        const int32_t bandCount = group.GetDistanceBandCount();
        const CullingGroupWork work = GetCullingGroupWork(group.GetTargetCameraID() == cameraInstanceID, bandCount > 0);
        CullingGroupJobGroup& record = job->groups[g];
        record.spheres = group.GetBoundingSpheres();
        record.work = work;
        record.referencePoint = Vector3f(0.0f, 0.0f, 0.0f);
        record.thresholds = nullptr;
        record.bandCount = 0;
        if (work & kCullingGroupDistances)
        {
            record.referencePoint = group.GetReferencePoint();
            record.thresholds = group.GetDistanceBandThresholds();
            record.bandCount = bandCount;
        }
        // Requires bands, because with a bandCount of 0 every sphere would pass the >= test in
        // CullCullingGroupBlock and the whole group would be hidden.
        record.hideBeyondLastBand = !group.GetKeepVisibleBeyondLastBand() && bandCount > 0 ? 1 : 0;
        record.states = group.GetStates();
        // Called for every group in order, even one without spheres, so that the packer's source
        // ids match the indices into job->groups.
        const BlockPacker::Added added = job->segments.AddSource(static_cast<uint32_t>(group.GetSphereCount()));
        record.firstSegment = added.firstRange;
        record.segmentCount = added.rangeCount;
    }
    return job;
}

void CullCullingGroupBlock(void* jobData, uint32_t block)
{
    const CullingGroupJobData& job = *static_cast<const CullingGroupJobData*>(jobData);
    const BlockPacker::Block& blockRecord = job.segments.GetBlocks()[block];
    for (uint32_t s = blockRecord.firstRange; s < blockRecord.firstRange + blockRecord.rangeCount; ++s)
    {
        const BlockPacker::Range& segment = job.segments.GetRanges()[s];
        const CullingGroupJobGroup& group = job.groups[static_cast<uint32_t>(job.segments.GetSourceIds()[s])];
        const uint32_t begin = segment.offset;
        const uint32_t end = segment.offset + segment.count;
        // A block can span several groups, so the work is chosen per segment.
        switch (group.work)
        {
            case kCullingGroupNoWork:
                for (uint32_t i = begin; i < end; ++i)
                    group.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
                break;
            case kCullingGroupVisibility:
                CullVisibility(job, group, begin, end);
                break;
            case kCullingGroupDistances:
                ComputeCullingGroupDistanceBands(group.spheres, begin, end, group.referencePoint, group.thresholds, group.bandCount,
                                                 group.states);
                break;
            default:
                // Bands come first: they overwrite the whole byte and would wipe out the visible
                // bit that CullVisibility sets.
                ComputeCullingGroupDistanceBands(group.spheres, begin, end, group.referencePoint, group.thresholds, group.bandCount,
                                                 group.states);
                CullVisibility(job, group, begin, end);
                break;
        }
        if (!group.hideBeyondLastBand)
            continue;
        // Runs after the visibility test so that it has the last word. With 3 bands, a sphere in
        // band 2 keeps its bit and one in band 3 loses it.
        for (uint32_t i = begin; i < end; ++i)
        {
            if ((group.states[i] & kCullingGroupBandMask) >= group.bandCount)
                group.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
        }
    }
}

void FreeCullingGroupJob(void* jobData)
{
    CullingGroupJobData* const job = static_cast<CullingGroupJobData*>(jobData);
    // The job was constructed in place in allocator memory, so its destructor, which lets go of
    // the group and segment arrays, is called by hand before the free.
    job->~CullingGroupJobData();
    FreeMemory(job, kMemTempJobAlloc);
}

void ScheduleCullingGroupCulling(JobQueue* queue, JobFence& out, const dynamic_array<CullingGroup*>& groups,
                                 const SceneCullingParameters& parameters, int32_t cameraInstanceID, CullingOutput& output,
                                 const JobFence& dependsOn)
{
    if (groups.empty())
        return;
    const int workerCount = queue ? queue->GetWorkerCount() : 0;
    CullingGroupJobData* const job =
        PrepareCullingGroupJob(groups.data(), static_cast<uint32_t>(groups.size()), parameters, cameraInstanceID, output, workerCount);
    if (!job)
        return;
    const uint32_t blockCount = job->segments.GetBlockCount();
    // Without a queue all blocks run on the calling thread before the return, and out is left as
    // it was.
    if (!queue)
    {
        for (uint32_t block = 0; block < blockCount; ++block)
            CullCullingGroupBlock(job, block);
        FreeCullingGroupJob(job);
        return;
    }
    JobBatch batch(0, JobBatch::kUnlimited, queue);
    // The job data belongs to the batch from here on. FreeCullingGroupJob may run as soon as the
    // last block ends, so job must not be touched after this call.
    batch.ScheduleJobForEach(out, &CullCullingGroupBlock, job, blockCount, &FreeCullingGroupJob, &dependsOn);
    batch.KickJobs();
}
