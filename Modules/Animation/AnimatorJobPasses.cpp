// The batched update's job passes: items split into a few blocks of at
// least the square root of their count, one parallel-for iteration a block,
// and the items grouped by hierarchy so that one job writes a hierarchy.
//
// On the job queue's own workers a pass that took longer than the calling
// thread alone would have (its blocks' time there, for all the blocks; a
// machine busy elsewhere: workers that come late, lose their core or run
// slower) is followed by passes on the calling thread, until a number of
// them has run and workers are tried again.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
std::atomic<int32_t> gJobPassWorkerCount{-1};
std::atomic<int32_t> gCallingThreadPassesLeft{0};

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
    // The ticks the blocks took, whichever thread ran them, and those of
    // the blocks the calling thread ran.
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<uint64_t> workTicks{0};
    std::atomic<uint64_t> callerTicks{0};
    std::atomic<uint32_t> callerBlocks{0};
};

// One pass of those left to run on the calling thread; false when none is.
bool TakeCallingThreadPass()
{
    int32_t left = gCallingThreadPassesLeft.load(std::memory_order_relaxed);
    while (left > 0 && !gCallingThreadPassesLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
    {
    }
    return left > 0;
}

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
    const uint64_t start = GetTimeTicks();
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        StepItem(pass.step, pass.elements[i]);
    const uint64_t ticks = GetTimeTicks() - start;
    pass.workTicks.fetch_add(ticks, std::memory_order_relaxed);
    if (std::this_thread::get_id() == pass.caller)
    {
        pass.callerTicks.fetch_add(ticks, std::memory_order_relaxed);
        pass.callerBlocks.fetch_add(1, std::memory_order_relaxed);
    }
}

template <class Element>
void RunBlocks(AnimatorWorkItemStep step, Element* elements, uint32_t count)
{
    if (count == 0)
        return;
    BlockPass<Element> pass{step, elements, {}};
    const bool queueWorkers = gJobPassWorkerCount.load(std::memory_order_relaxed) < 0;
    const int32_t workers = JobPassWorkerCount();
    const int32_t blocks = SplitIntoBlockRanges(pass.ranges, count, AnimatorJobPassBlockCount(count, workers));
    // One block needs no job: the calling thread would only wait for it.
    if (blocks <= 1 || !GetJobQueue() || (queueWorkers && TakeCallingThreadPass()))
    {
        for (int32_t b = 0; b < blocks; ++b)
            RunBlock<Element>(&pass, uint32_t(b));
        return;
    }
    const uint64_t start = GetTimeTicks();
    JobFence fence;
    ScheduleJobForEach(fence, &RunBlock<Element>, &pass, uint32_t(blocks), nullptr);
    SyncFence(fence);
    if (!queueWorkers)
        return;
    // The blocks are of one size but for the last: what the calling thread
    // took for its blocks, for all of them; all the work when it ran none.
    const uint32_t callerBlocks = pass.callerBlocks.load(std::memory_order_relaxed);
    const uint64_t alone = callerBlocks ? pass.callerTicks.load(std::memory_order_relaxed) * uint64_t(blocks) / callerBlocks
                                        : pass.workTicks.load(std::memory_order_relaxed);
    NoteAnimatorJobPassTicks(GetTimeTicks() - start, alone);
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
    // A new count starts afresh: no pass left over from a slow one runs on
    // the calling thread.
    gCallingThreadPassesLeft.store(0, std::memory_order_relaxed);
}

void NoteAnimatorJobPassTicks(uint64_t wallTicks, uint64_t aloneTicks)
{
    if (wallTicks > aloneTicks)
        gCallingThreadPassesLeft.store(kAnimatorCallingThreadPassesAfterSlowPass, std::memory_order_relaxed);
}

int32_t GetAnimatorCallingThreadPassesLeft()
{
    return gCallingThreadPassesLeft.load(std::memory_order_relaxed);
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
