/*
 * Turns the renderer lists of a pass into lists of visible node indices, either through jobs or,
 * without a queue, on the calling thread. Each list gets a record whose blocks cull separate node
 * ranges into matching ranges of the output array; the completion closes the gaps and frees the
 * record. The static list is different under occlusion: a separate query fills it, its block does
 * nothing and its completion filters the result. The dependency passed for list culling therefore
 * has to cover that query.
 */
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
constexpr const char* kSceneCullingJobsFile = "Runtime/Camera/Culling/SceneCullingJobs";
// Non-occludees of a dynamic block moved aside on the stack below this count.
constexpr uint32_t kStackMovedOccludees = 500;
// Sizes the per-part arrays of StaticOcclusionJob, so the job count is capped to it.
constexpr int32_t kMaxStaticOcclusionJobs = 16;

struct SceneCullingBlockEntry
{
    // Both the first node of the block and the start of its part in the visible indices. A block
    // cannot keep more entries than it has nodes, so the parts do not overlap.
    uint32_t first;
    uint32_t count;
    // Written by the block's job and read by the completion.
    uint32_t visible;
};

// One list's culling: its blocks write their parts of the list's visible
// indices; the completion joins them and frees the record.
struct SceneCullingListJob
{
    const SceneCullingParameters* parameters;
    CullingOutput* output;
    // Null when the pass runs without occlusion.
    void* occlusionQuery;
    int32_t listIndex;
    bool occlusion;
    uint32_t blockCount;
    SceneCullingBlockEntry blocks[kMaxBlockRanges];
};

// The record starts zeroed because of the empty parentheses. The completion function that ends the
// work calls its destructor and then FreeCullingRecord.
template <class T>
T* AllocateCullingRecord()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemTempJobAlloc, 0, kSceneCullingJobsFile, __LINE__);
    return new (memory) T();
}

void FreeCullingRecord(void* record)
{
    FreeMemory(record, kMemTempJobAlloc);
}

// Occludees stay for the occlusion test; the others are frustum-tested and
// appended, and the list is put back in ascending order.
void CullDynamicBlockWithOcclusion(const SceneCullingListJob& job, const RendererCullingList& list, IndexList& visible)
{
    // Counting first tells whether the stack buffer will do: 499 moved entries fit there, 500 go
    // to the allocator.
    uint32_t movedCount = 0;
    for (uint32_t i = 0; i < visible.size; ++i)
        movedCount += list.nodes[visible.indices[i]].dynamicOccludee ? 0u : 1u;
    int32_t stackMoved[kStackMovedOccludees];
    int32_t* moved = stackMoved;
    if (movedCount >= kStackMovedOccludees)
        moved = static_cast<int32_t*>(
            AllocateMemory(sizeof(int32_t) * movedCount, alignof(int32_t), kMemTempJobAlloc, 0, kSceneCullingJobsFile, __LINE__));
    IndexList other{moved, 0, movedCount};
    SplitByDynamicOccludee(list.nodes, visible, other);
    CullListWithOcclusion(list.bounds, job.occlusionQuery, visible);
    CullListWithPlanes(*job.parameters, list.bounds, other);
    // The room is there, since both parts came out of this list and culling only shrinks them.
    // With 10 entries, 4 occludees of which 3 survive and 6 others of which 5 survive, the 5 are
    // copied to position 3 and the size becomes 8.
    std::memcpy(visible.indices + visible.size, other.indices, sizeof(int32_t) * other.size);
    visible.size += other.size;
    std::sort(visible.indices, visible.indices + visible.size);
    if (moved != stackMoved)
        FreeMemory(moved, kMemTempJobAlloc);
}

void CullSceneNodeBlock(void* data, uint32_t blockIndex)
{
    SceneCullingListJob& job = *static_cast<SceneCullingListJob*>(data);
    // The static list's occlusion query culls it as a whole; the completion filters the result.
    if (job.occlusion && job.listIndex == kStaticRendererList)
        return;
    const SceneCullingParameters& parameters = *job.parameters;
    const RendererCullingList& list = parameters.rendererLists[job.listIndex];
    SceneCullingBlockEntry& block = job.blocks[blockIndex];
    // A window on the list's shared index array that starts empty at the block's own part. The
    // indices stored in it are still those of the whole list, not of the block.
    IndexList visible{job.output->visible[job.listIndex].indices + block.first, 0, block.count};
    const uint32_t end = block.first + block.count;
    if (!job.occlusion)
        CullVisibleNodeRange(visible, parameters, list.nodes, list.bounds, block.first, end);
    else
    {
        // The cheap layer, LOD and shadow tests go first, so the occlusion query only sees nodes
        // that could still be drawn.
        PrefilterNodeRange(parameters, list.nodes, block.first, end, visible);
        if (job.listIndex == kDynamicRendererList)
            CullDynamicBlockWithOcclusion(job, list, visible);
        else
            CullListWithOcclusion(list.bounds, job.occlusionQuery, visible);
        CullListByLayerDistance(parameters, list.nodes, list.bounds, visible);
    }
    // Called once per block with that block's indices only. On a queue several blocks can be in
    // the callback at the same time.
    if (parameters.cullingCallback)
        parameters.cullingCallback(list.bounds, list.nodes, visible, parameters.cullingCallbackUserData);
    block.visible = visible.size;
}

void CompleteSceneNodeList(void* data)
{
    SceneCullingListJob& job = *static_cast<SceneCullingListJob*>(data);
    const SceneCullingParameters& parameters = *job.parameters;
    IndexList& visible = job.output->visible[job.listIndex];
    if (job.occlusion && job.listIndex == kStaticRendererList)
    {
        const RendererCullingList& list = parameters.rendererLists[job.listIndex];
        FilterVisibleListByLayerLODAndDistance(parameters, list.nodes, list.bounds, visible);
    }
    else
    {
        // Block 0 already sits at the front, so joining starts behind its survivors. The block
        // count is at least 1, even for an empty list.
        uint32_t total = job.blocks[0].visible;
        for (uint32_t b = 1; b < job.blockCount; ++b)
        {
            const SceneCullingBlockEntry& block = job.blocks[b];
            // Source and target can overlap, hence memmove. With 250 survivors in block 0 and 40
            // in a block starting at 256, the 40 move from 256 to 250. Going through the blocks in
            // ascending order means no unread part is overwritten, and the indices stay ascending.
            std::memmove(visible.indices + total, visible.indices + block.first, sizeof(int32_t) * block.visible);
            total += block.visible;
        }
        visible.size = total;
    }
    // The record ends here, so nothing may use the job after this call, including the code that
    // scheduled it.
    job.~SceneCullingListJob();
    FreeCullingRecord(&job);
}

SceneCullingListJob* MakeListJob(const SceneCullingParameters& parameters, CullingOutput& output, int32_t listIndex, bool occlusion,
                                 void* query, int32_t workerCount)
{
    SceneCullingListJob* job = AllocateCullingRecord<SceneCullingListJob>();
    job->parameters = &parameters;
    job->output = &output;
    job->occlusionQuery = query;
    job->listIndex = listIndex;
    job->occlusion = occlusion;
    // Culling never writes past the visible list's capacity.
    const uint32_t count = std::min(parameters.rendererLists[listIndex].count, output.visible[listIndex].capacity);
    BlockRange ranges[kMaxBlockRanges];
    // The static list under occlusion gets a single block: it only exists so that the completion
    // runs.
    const int32_t blocks = GetSceneCullingBlockCount(count, occlusion && listIndex == kStaticRendererList, workerCount);
    if (blocks > 1)
        SplitIntoBlockRanges(ranges, count, blocks);
    else
        ranges[0] = BlockRange{0, count, 1};
    job->blockCount = static_cast<uint32_t>(blocks);
    // The visible count starts at 0 and is filled in by the block's job.
    for (int32_t b = 0; b < blocks; ++b)
        job->blocks[b] = {static_cast<uint32_t>(ranges[b].startIndex), static_cast<uint32_t>(ranges[b].rangeSize), 0};
    return job;
}

// The occlusion query of the static scene in parts, one job each.
struct StaticOcclusionJob
{
    const SceneCullingParameters* parameters;
    CullingOutput* output;
    IOcclusionCulling* occlusion;
    int32_t jobCount;
    // Slot 0 stays null from the zeroed record; workspaces are allocated and released from slot 1
    // on.
    void* workspaces[kMaxStaticOcclusionJobs];
    // One flag per part, so parts running side by side write different elements and need no lock.
    bool succeeded[kMaxStaticOcclusionJobs];
};

void QueryStaticOcclusionPart(void* data, uint32_t part)
{
    StaticOcclusionJob& job = *static_cast<StaticOcclusionJob*>(data);
    job.succeeded[part] =
        job.occlusion->QueryStaticScenePart(*job.parameters, job.workspaces[part], static_cast<int32_t>(part), job.jobCount);
}

void CompleteStaticOcclusion(void* data)
{
    StaticOcclusionJob& job = *static_cast<StaticOcclusionJob*>(data);
    bool failed = false;
    for (int32_t i = 0; i < job.jobCount; ++i)
        failed |= !job.succeeded[i];
    // One failed part discards the whole query: nothing is merged, and the output is marked as
    // having no occlusion result.
    if (failed)
    {
        job.output->occlusionVisibility = nullptr;
        job.output->useOcclusionCulling = 0;
    }
    else
        job.occlusion->MergeStaticSceneParts(*job.parameters, job.workspaces, job.jobCount, *job.output);
    // Released after the merge, which still reads the workspaces, and also when a part failed.
    for (int32_t i = 1; i < job.jobCount; ++i)
        job.occlusion->ReleaseQueryWorkspace(job.workspaces[i]);
    job.~StaticOcclusionJob();
    FreeCullingRecord(&job);
}

void WaitForOutFence(JobQueue* queue, JobFence& out)
{
    // The fence may still name work of an earlier call. That work has to finish before the handle
    // is overwritten, or nobody could wait for it through this fence.
    if (queue && out.NamesGroup())
        queue->WaitForGroup(out.group, out.tag, kJobWaitRunJobs);
    out = JobFence();
}
} // namespace

int32_t GetSceneCullingBlockCount(uint32_t nodeCount, bool occlusionStaticList, int32_t workerCount)
{
    if (occlusionStaticList || nodeCount == 0)
        return 1;
    // The ranges are thrown away; only the count the splitter really produces matters. MakeListJob
    // splits again with that count.
    BlockRange ranges[kMaxBlockRanges];
    return SplitIntoBlockRanges(ranges, nodeCount, BlockCountForWorkerCount(nodeCount, kMinNodesPerCullingBlock, workerCount));
}

bool IsSceneOcclusionCullingActive(const SceneCullingParameters& parameters)
{
    return parameters.useOcclusionCulling && GetOcclusionCullingInterface() != nullptr;
}

void CullSceneNodeLists(JobFence& out, const JobFence& dependsOn, const SceneCullingParameters& parameters, CullingOutput& output)
{
    CullSceneNodeListsOnQueue(GetJobQueue(), out, dependsOn, parameters, output);
}

void CullSceneNodeListsOnQueue(JobQueue* queue, JobFence& out, const JobFence& dependsOn, const SceneCullingParameters& parameters,
                               CullingOutput& output)
{
    // Comes before any output is touched, because earlier work behind this fence may still be
    // writing.
    WaitForOutFence(queue, out);
    const bool occlusion = IsSceneOcclusionCullingActive(parameters);
    void* const query = occlusion ? GetOcclusionCullingInterface()->PrepareQueryData(parameters, output) : nullptr;
    // The smaller count keeps the index within both the parameter lists and the output lists.
    const int32_t listCount = std::min(parameters.rendererListCount, output.listCount);
    const int32_t workerCount = queue ? queue->GetWorkerCount() : 0;

    // Here the work is done on return, and out stays the empty fence it was reset to.
    if (!queue)
    {
        for (int32_t i = 0; i < listCount; ++i)
        {
            if (!parameters.rendererLists[i].nodes)
                continue;
            SceneCullingListJob* job = MakeListJob(parameters, output, i, occlusion, query, workerCount);
            for (uint32_t b = 0; b < job->blockCount; ++b)
                CullSceneNodeBlock(job, b);
            CompleteSceneNodeList(job);
        }
        return;
    }

    JobFence stackFences[kMaxStackCullingLists];
    JobFence* fences = stackFences;
    // 124 lists still fit on the stack. From 125 on the fences live in raw memory and have to be
    // constructed one by one.
    if (listCount > kMaxStackCullingLists)
    {
        void* memory = AllocateMemory(sizeof(JobFence) * listCount, alignof(JobFence), kMemTempJobAlloc, 0, kSceneCullingJobsFile, __LINE__);
        fences = static_cast<JobFence*>(memory);
        for (int32_t i = 0; i < listCount; ++i)
            new (&fences[i]) JobFence();
    }
    JobBatch batch(0, JobBatch::kUnlimited, queue);
    int32_t fenceCount = 0;
    for (int32_t i = 0; i < listCount; ++i)
    {
        if (!parameters.rendererLists[i].nodes)
            continue;
        SceneCullingListJob* job = MakeListJob(parameters, output, i, occlusion, query, workerCount);
        // The fence index moves only for lists that get a job, so the used fences lie side by side
        // for CombineFences. From here on the completion owns the record.
        batch.ScheduleJobForEach(fences[fenceCount++], &CullSceneNodeBlock, job, job->blockCount, &CompleteSceneNodeList, &dependsOn);
    }
    CombineFences(out, batch, fences, fenceCount, kMemTempJobAlloc);
    batch.KickJobs();
    // The array can go while jobs still run, because out now stands for all of them.
    if (fences != stackFences)
        FreeMemory(fences, kMemTempJobAlloc);
}

void CullStaticSceneOcclusion(JobFence& out, const SceneCullingParameters& parameters, CullingOutput& output)
{
    CullStaticSceneOcclusionOnQueue(GetJobQueue(), out, parameters, output);
}

void CullStaticSceneOcclusionOnQueue(JobQueue* queue, JobFence& out, const SceneCullingParameters& parameters, CullingOutput& output)
{
    WaitForOutFence(queue, out);
    // Leaves the output as it was and out empty, so a caller can wait on it either way.
    if (!IsSceneOcclusionCullingActive(parameters))
        return;
    // Valid until a part of the query fails.
    output.useOcclusionCulling = 1;
    StaticOcclusionJob* job = AllocateCullingRecord<StaticOcclusionJob>();
    job->parameters = &parameters;
    job->output = &output;
    job->occlusion = GetOcclusionCullingInterface();
    const int32_t workerCount = queue ? queue->GetWorkerCount() : 0;
    // Fewer than 3 workers, or no queue at all, means one part. With 8 workers, a requested count
    // of 20 is cut to 16 and a count of 6 stays 6.
    const bool single = workerCount < 3 || parameters.occlusionJobCount <= 1;
    job->jobCount = single ? 1 : std::min(parameters.occlusionJobCount, kMaxStaticOcclusionJobs);
    for (int32_t i = 1; i < job->jobCount; ++i)
        job->workspaces[i] = job->occlusion->AllocateQueryWorkspace(parameters);
    if (!queue)
    {
        for (int32_t i = 0; i < job->jobCount; ++i)
            QueryStaticOcclusionPart(job, static_cast<uint32_t>(i));
        CompleteStaticOcclusion(job);
        return;
    }
    JobBatch batch(0, JobBatch::kUnlimited, queue);
    // The completion frees the record, so it must not be touched once the jobs are kicked.
    batch.ScheduleJobForEach(out, &QueryStaticOcclusionPart, job, static_cast<uint32_t>(job->jobCount), &CompleteStaticOcclusion);
    batch.KickJobs();
}

int32_t CountNonEmptyNodeLists(const RendererCullingList* lists, int32_t count)
{
    int32_t nonEmpty = 0;
    // Tests the node pointer, as the scheduling loop does, and not the count: a list with an array
    // but zero nodes is included.
    for (int32_t i = 0; i < count; ++i)
        nonEmpty += lists[i].nodes != nullptr ? 1 : 0;
    return nonEmpty;
}

const OcclusionSceneRecord* FindOcclusionSceneRecord(const OcclusionSceneRecord* records, uint32_t recordCount, const uint32_t key[4])
{
    // All four words must match. With zero records the array is not read and the result is null.
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        const uint32_t* own = records[i].sceneKey;
        if (own[0] == key[0] && own[1] == key[1] && own[2] == key[2] && own[3] == key[3])
            return &records[i];
    }
    return nullptr;
}

uint32_t CountOcclusionStaticRenderers(const OcclusionSceneRecord* records, uint32_t recordCount)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < recordCount; ++i)
        total += static_cast<uint32_t>(records[i].count);
    return total;
}
