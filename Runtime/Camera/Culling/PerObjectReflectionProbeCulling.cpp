/*
 * Each block job walks its own run of render nodes and appends the probes of each node to a list
 * of that block, noting for each node where its probes begin within that list. The combine step
 * then joins the block lists in node order, turns the block-relative starts into starts in the
 * joined array and releases the shared record. Blocks take no lock, because they write separate
 * lists and separate entries of the offset array. Nodes, probes and output are held by pointer, so
 * they must outlive the fence.
 */
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABBVolume.h"

namespace
{
const char kPerObjectProbeSource[] = "Runtime/Camera/Culling/PerObjectReflectionProbeCulling";
// Work is measured in node-probe pairs. 1000 nodes against 8 probes are 8000 pairs, which makes 4
// blocks, so 1000 / 4 = 250 goes to the splitter as the nodes per block.
constexpr uint64_t kObjectProbePairsPerBlock = 2000;
constexpr uint32_t kReservedProbesPerNode = 2;
constexpr uint32_t kReflectionProbeUsageMask = 3u << kRendererReflectionProbeUsageShift;

struct ObjectProbeBlockList
{
    dynamic_array<int32_t> probes{kMemDynamicArray};
};

struct PerObjectProbeJobData
{
    const RenderNode* nodes;
    const VisibleReflectionProbe* probes;
    uint32_t probeCount;
    PerObjectReflectionProbeLists* out;
    // One entry per node, relative to the list of the node's block until the combine step adds the
    // block's base.
    uint32_t* offsets;
    uint32_t nodeCount;
    BlockRange blocks[kMaxBlockRanges];
    ObjectProbeBlockList blockLists[kMaxBlockRanges];
    int32_t blockCount;
};

void CullObjectProbeBlock(void* userData, uint32_t block)
{
    PerObjectProbeJobData& data = *static_cast<PerObjectProbeJobData*>(userData);
    dynamic_array<int32_t>& list = data.blockLists[block].probes;
    const uint32_t begin = static_cast<uint32_t>(data.blocks[block].startIndex);
    const uint32_t end = begin + static_cast<uint32_t>(data.blocks[block].rangeSize);
    for (uint32_t i = begin; i < end; ++i)
    {
        // Taken before the append, so a node without probes gets the same start as the node after
        // it in the block, an empty range.
        data.offsets[i] = static_cast<uint32_t>(list.size());
        AddReflectionProbesOfNode(data.nodes[i], data.probes, data.probeCount, list);
    }
}

void CombineObjectProbeBlocks(void* userData)
{
    PerObjectProbeJobData* const data = static_cast<PerObjectProbeJobData*>(userData);
    PerObjectReflectionProbeLists& out = *data->out;
    size_t total = 0;
    for (int32_t block = 0; block < data->blockCount; ++block)
        total += data->blockLists[block].probes.size();
    out.objectReflectionProbes.reserve(total);
    out.objectReflectionProbeOffsets.resize_uninitialized(data->nodeCount + 1);
    for (int32_t block = 0; block < data->blockCount; ++block)
    {
        // The size before this block's probes go in. If block 0 left 5 probes, block 1's starts 0
        // and 2 become 5 and 7.
        const uint32_t base = static_cast<uint32_t>(out.objectReflectionProbes.size());
        const uint32_t begin = static_cast<uint32_t>(data->blocks[block].startIndex);
        const uint32_t end = begin + static_cast<uint32_t>(data->blocks[block].rangeSize);
        for (uint32_t i = begin; i < end; ++i)
            out.objectReflectionProbeOffsets[i] = data->offsets[i] + base;
        for (int32_t probe : data->blockLists[block].probes)
            out.objectReflectionProbes.push_back(probe);
    }
    // The closing entry lets the last node's range end at offset[i + 1] like the others.
    out.objectReflectionProbeOffsets[data->nodeCount] = static_cast<uint32_t>(out.objectReflectionProbes.size());
    FreeMemory(data->offsets, kMemTempJobAlloc);
    // The record was built with placement new, so its destructor has to be called by hand; it
    // releases the block lists.
    data->~PerObjectProbeJobData();
    FreeMemory(data, kMemTempJobAlloc);
}
} // namespace

void AddReflectionProbesOfNode(const RenderNode& node, const VisibleReflectionProbe* probes, uint32_t probeCount, dynamic_array<int32_t>& out)
{
    if ((node.rendererData.flags & kReflectionProbeUsageMask) == 0 || probeCount == 0)
        return;
    if (node.reflectionProbeAnchorIndex != -1)
    {
        for (uint32_t j = 0; j < probeCount; ++j)
        {
            // Widening through int64_t keeps the sign, so a negative anchor index turns into a
            // huge value and not a plausible 32-bit one.
            if (probes[j].index == static_cast<uint64_t>(static_cast<int64_t>(node.reflectionProbeAnchorIndex)))
            {
                out.push_back(static_cast<int32_t>(j));
                // A visible anchor probe is the node's only entry. An anchor that is not among the
                // records falls through to the overlap test.
                return;
            }
        }
    }
    // Strictly greater than zero: an overlap without volume adds no probe.
    for (uint32_t j = 0; j < probeCount; ++j)
        if (IntersectAABBVolume(node.probeAnchorBounds, probes[j].bounds) > 0.0f)
            out.push_back(static_cast<int32_t>(j));
}

void StartPerObjectReflectionProbeCulling(const dynamic_array<VisibleReflectionProbe>& probes, const RenderNodeQueue& queue,
                                          PerObjectReflectionProbeLists& out, JobFence& fence)
{
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    const uint64_t probeCount = probes.size();
    if (nodeCount == 0 || probeCount == 0)
        return;
    void* const memory = AllocateMemory(sizeof(PerObjectProbeJobData), alignof(PerObjectProbeJobData), kMemTempJobAlloc, 0,
                                        kPerObjectProbeSource, __LINE__);
    if (!memory)
        return;
    PerObjectProbeJobData* const data = new (memory) PerObjectProbeJobData();
    data->nodes = queue.GetNodeData();
    data->probes = probes.data();
    data->probeCount = static_cast<uint32_t>(probeCount);
    data->out = &out;
    data->nodeCount = nodeCount;
    const uint64_t blocksOfPairs = std::max<uint64_t>(1, (nodeCount * probeCount + kObjectProbePairsPerBlock - 1) / kObjectProbePairsPerBlock);
    data->blockCount = SplitIntoBlockRangesForWorkers(data->blocks, nodeCount, std::max<uint64_t>(1, nodeCount / blocksOfPairs));
    data->offsets = static_cast<uint32_t*>(AllocateMemory(sizeof(uint32_t) * nodeCount, 16, kMemTempJobAlloc, 0, kPerObjectProbeSource, __LINE__));
    // Room for two probes per node is only a starting guess; a list that needs more grows inside
    // its job.
    for (int32_t block = 0; block < data->blockCount; ++block)
        data->blockLists[block].probes.reserve(data->blocks[block].rangeSize * kReservedProbesPerNode);
    ScheduleJobForEach(fence, &CullObjectProbeBlock, data, static_cast<uint32_t>(data->blockCount), &CombineObjectProbeBlocks);
}
