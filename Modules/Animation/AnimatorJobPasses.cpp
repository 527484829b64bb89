// The batched update's job passes: items split into a few blocks of at
// least the square root of their count, one parallel-for iteration a block,
// and the items grouped by hierarchy so that one job writes a hierarchy.
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
std::atomic<int32_t> gJobPassWorkerCount{-1};

int32_t JobPassWorkerCount()
{
    const int32_t chosen = gJobPassWorkerCount.load(std::memory_order_relaxed);
    if (chosen >= 0)
        return chosen;
    return GetJobQueue() ? GetJobQueueThreadCount() : 0;
}

template <class Element>
struct BlockPass
{
    AnimatorWorkItemStep step;
    Element* elements;
    BlockRange ranges[kMaxBlockRanges];
};

void StepItem(AnimatorWorkItemStep step, AnimatorWorkItem& item)
{
    step(item);
}

void StepItem(AnimatorWorkItemStep step, AnimatorWorkItem* item)
{
    step(*item);
}

void StepItem(AnimatorWorkItemStep step, AnimatorWorkItemGroup& group)
{
    for (AnimatorWorkItem* item : group)
        step(*item);
}

template <class Element>
void RunBlock(void* userData, uint32_t block)
{
    BlockPass<Element>& pass = *static_cast<BlockPass<Element>*>(userData);
    const BlockRange& range = pass.ranges[block];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        StepItem(pass.step, pass.elements[i]);
}

template <class Element>
void RunBlocks(AnimatorWorkItemStep step, Element* elements, uint32_t count)
{
    if (count == 0)
        return;
    BlockPass<Element> pass{step, elements, {}};
    const int32_t workers = JobPassWorkerCount();
    const int32_t blocks = SplitIntoBlockRanges(pass.ranges, count, AnimatorJobPassBlockCount(count, workers));
    // One block needs no job: the calling thread would only wait for it.
    if (blocks <= 1 || !GetJobQueue())
    {
        for (int32_t b = 0; b < blocks; ++b)
            RunBlock<Element>(&pass, uint32_t(b));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &RunBlock<Element>, &pass, uint32_t(blocks), nullptr);
    SyncFence(fence);
}
} // namespace

uint32_t AnimatorMinimumItemsPerBlock(uint32_t itemCount)
{
    return uint32_t(std::sqrt(double(itemCount)) + 0.99999994);
}

int32_t AnimatorJobPassBlockCount(uint32_t itemCount, int32_t workerCount)
{
    return BlockCountForWorkerCount(itemCount, AnimatorMinimumItemsPerBlock(itemCount), workerCount);
}

void SetAnimatorJobPassWorkerCount(int32_t workerCount)
{
    gJobPassWorkerCount.store(workerCount < 0 ? -1 : workerCount, std::memory_order_relaxed);
}

void RunAnimatorJobPass(AnimatorWorkItemStep step, std::vector<AnimatorWorkItem>& items)
{
    RunBlocks(step, items.data(), uint32_t(items.size()));
}

void RunAnimatorGroupJobPass(AnimatorWorkItemStep step, std::vector<AnimatorWorkItemGroup>& groups)
{
    RunBlocks(step, groups.data(), uint32_t(groups.size()));
}

void RunAnimatorJobPass(AnimatorWorkItemStep step, AnimatorWorkItemList& items)
{
    RunBlocks(step, items.data(), uint32_t(items.size()));
}

void GroupWorkItemsByHierarchy(std::vector<AnimatorWorkItem>& items, std::vector<AnimatorWorkItemGroup>& groups)
{
    AnimatorWorkItemList all;
    all.reserve(items.size());
    for (AnimatorWorkItem& item : items)
        all.push_back(&item);
    GroupWorkItemsByHierarchy(all, groups);
}

void GroupWorkItemsByHierarchy(const AnimatorWorkItemList& items, std::vector<AnimatorWorkItemGroup>& groups)
{
    groups.clear();
    AnimatorWorkItemList sorted(items);
    std::sort(sorted.begin(), sorted.end(), [](const AnimatorWorkItem* a, const AnimatorWorkItem* b) {
        return std::less<const TransformHierarchy*>()(a->m_Access.hierarchy, b->m_Access.hierarchy);
    });
    for (AnimatorWorkItem* item : sorted)
    {
        if (groups.empty() || groups.back().front()->m_Access.hierarchy != item->m_Access.hierarchy)
            groups.emplace_back();
        groups.back().push_back(item);
    }
}
