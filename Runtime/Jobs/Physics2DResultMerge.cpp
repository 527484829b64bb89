/*
 * Applies the result lists of the 2D physics workers on the calling thread, either list by list or
 * after merging them into one sorted list. FinishResults makes that choice from the consistency
 * switch, while the two finishing calls supply the ordering and the action per element. On the
 * sorted path the first list grows to hold everything, a replaceable runner executes the sort job,
 * and the elements are then applied in proxy id order. The switch and the runner are atomics that
 * all merges share.
 */
#include "Runtime/Jobs/Physics2DResultMerge.h"
#include <algorithm>
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Physics2DResultMerge";

std::atomic<bool> gUseConsistencySorting{false};

void RunSortJobOnQueue(JobFunc job, void* userData)
{
    // Without a queue the job runs right here, so the caller finds sorted data on return either
    // way.
    if (!GetJobQueue())
    {
        job(userData);
        return;
    }
    JobFence fence;
    ScheduleJob(fence, job, userData, kJobScheduleNoDependency | kJobScheduleReleaseNow);
    SyncFence(fence);
}

std::atomic<ResultSortJobRunner> gSortJobRunner{RunSortJobOnQueue};

template <class T>
struct SortJobData
{
    T* begin;
    T* end;
    size_t count;
    bool (*less)(const T&, const T&);
};

template <class T>
void SortJob(void* userData)
{
    auto* data = static_cast<SortJobData<T>*>(userData);
    std::sort(data->begin, data->end, data->less);
    // The job owns its data block and frees it, so the caller must not touch the block after
    // handing it over, and a runner must run the job exactly once.
    data->~SortJobData<T>();
    FreeMemory(data, kMemTempJobAlloc);
}

bool MovedProxyLess(const r2MovedProxy& a, const r2MovedProxy& b)
{
    return a.proxy->proxyId < b.proxy->proxyId;
}

bool ProxyPairLess(const r2ProxyPair& a, const r2ProxyPair& b)
{
    // The first proxy's id decides and the second only breaks ties: (2, 9) comes before (3, 1),
    // and (2, 4) before (2, 9).
    if (a.proxyA->proxyId != b.proxyA->proxyId)
        return a.proxyA->proxyId < b.proxyA->proxyId;
    return a.proxyB->proxyId < b.proxyB->proxyId;
}

template <class T>
size_t TotalCount(const r2WorkerResults<T>& results)
{
    size_t total = 0;
    for (int w = 0; w < results.workerCount; ++w)
    {
        if (results.lists[w])
            total += results.lists[w]->size();
    }
    return total;
}

// Worker order, then element order within each list.
template <class T, class Apply>
void ApplyInWorkerOrder(const r2WorkerResults<T>& results, Apply&& apply)
{
    for (int w = 0; w < results.workerCount; ++w)
    {
        if (!results.lists[w])
            continue;
        for (const T& element : *results.lists[w])
            apply(element);
    }
}

// Appends the other workers' elements to the first worker's list, sorts it
// in one job and applies it in sorted order.
template <class T, class Apply>
void MergeSortAndApply(const r2WorkerResults<T>& results, size_t total, bool (*less)(const T&, const T&),
                       Apply&& apply)
{
    dynamic_array<T>& merged = *results.lists[0];
    // Next free position in the merged list. With lists of 3, 2 and 4 elements the total is 9, and
    // the copies start at 3 and then at 5.
    size_t at = merged.size();
    merged.resize(total);
    for (int w = 1; w < results.workerCount; ++w)
    {
        const dynamic_array<T>* list = results.lists[w];
        if (!list || list->empty())
            continue;
        std::copy(list->begin(), list->end(), merged.begin() + at);
        at += list->size();
    }

    void* memory = AllocateMemory(sizeof(SortJobData<T>), alignof(SortJobData<T>), kMemTempJobAlloc, 0, kSourceFile,
                                  __LINE__);
    auto* data = new (memory) SortJobData<T>{merged.begin(), merged.end(), total, less};
    // The runner must return only after the sort has finished, because the loop below reads the
    // list at once.
    gSortJobRunner.load()(SortJob<T>, data);

    for (const T& element : merged)
        apply(element);
}

template <class T, class Apply>
void FinishResults(const r2WorkerResults<T>& results, bool (*less)(const T&, const T&), Apply&& apply)
{
    if (results.workerCount <= 0 || !results.lists)
        return;
    const size_t total = TotalCount(results);
    if (total == 0)
        return;
    if (!GetPhysics2DUseConsistencySorting())
    {
        ApplyInWorkerOrder(results, apply);
        return;
    }
    // The first slot receives the merge; a worker that never made its list
    // leaves no storage to merge into, so fall back to worker order.
    if (!results.lists[0])
    {
        ApplyInWorkerOrder(results, apply);
        return;
    }
    MergeSortAndApply(results, total, less, apply);
}
} // namespace

void FinishMovedProxyResults(const r2WorkerResults<r2MovedProxy>& results, IBroadPhaseMoveTarget& broadPhase)
{
    FinishResults(results, MovedProxyLess, [&broadPhase](const r2MovedProxy& moved) {
        broadPhase.BroadPhaseMoveProxy(moved.proxy->proxyId, moved.proxy, moved.displacement);
    });
}

void FinishNewContactResults(const r2WorkerResults<r2ProxyPair>& results, INewContactTarget& contacts)
{
    // Needed because 0 can be a real id: without the flag a first pair with ids (0, 0) would be
    // taken for a repeat.
    bool havePrevious = false;
    int32_t previousA = 0;
    int32_t previousB = 0;
    FinishResults(results, ProxyPairLess, [&](const r2ProxyPair& pair) {
        const r2FixtureProxy& a = *pair.proxyA;
        const r2FixtureProxy& b = *pair.proxyB;
        if (havePrevious && a.proxyId == previousA && b.proxyId == previousB)
            return;
        // Remembered before the contact is requested, so a repeat directly after a refused pair is
        // not asked for again.
        havePrevious = true;
        previousA = a.proxyId;
        previousB = b.proxyId;
        if (r2Contact* contact = contacts.CreateContactForPair(a.fixture, a.childIndex, b.fixture, b.childIndex))
            contacts.ContactManagerAddContact(contact);
    });
}

void SetPhysics2DJobOptions(const uint8_t options[kPhysics2DJobOptionsSize])
{
    gUseConsistencySorting.store(options[1] != 0);
}

bool GetPhysics2DUseConsistencySorting()
{
    return gUseConsistencySorting.load();
}

void ResetPhysics2DJobOptions()
{
    gUseConsistencySorting.store(false);
}

void SetResultSortJobRunner(ResultSortJobRunner runner)
{
    // Null selects the default, so the stored pointer can be called without a check.
    gSortJobRunner.store(runner ? runner : RunSortJobOnQueue);
}

void ResetResultSortJobRunner()
{
    gSortJobRunner.store(RunSortJobOnQueue);
}
