// The job queue's dependencies: released jobs waiting behind the group they depend on, a group's
// jobs run and its completion releasing its dependants, and the threads that wait for a group,
// helping with its jobs or blocking behind it, or complete a manual fence.
#include "Runtime/Jobs/Internal/JobQueue.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueueSupport.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadExitActions.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";

// A thread waiting for a group that runs no jobs meanwhile watches its tag for
// this many rounds of this many pauses before it sleeps.
constexpr int kWaitSpinRounds = 64;
constexpr int kWaitSpinRoundPauses = 32;

JobQueue::ManualFenceHook gManualFenceHook = nullptr;

// The semaphore a non-worker thread blocks on while it waits for a group;
// created on first use and freed when the thread ends.
constinit thread_local Semaphore* tWaitSemaphore = nullptr;

void FreeWaitSemaphore()
{
    if (Semaphore* const semaphore = tWaitSemaphore)
    {
        tWaitSemaphore = nullptr;
        semaphore->~Semaphore();
        FreeMemory(semaphore, kMemThread);
    }
}

Semaphore* GetWaitSemaphore()
{
    if (!tWaitSemaphore)
    {
        void* const memory = AllocateMemory(sizeof(Semaphore), alignof(Semaphore), kMemThread, 0, kSourceFile, __LINE__);
        tWaitSemaphore = new (memory) Semaphore();
        // Without an exit action the semaphore stays with the ended thread.
        AddThreadExitAction(&FreeWaitSemaphore);
    }
    return tWaitSemaphore;
}

// The function of waiter nodes; never called.
void WaiterMarker(void*) {}
}

// ---------------------------------------------------------------- releasing and running

void JobQueue::PushJobs(JobNode* first, JobNode* last, int32_t count)
{
    PushReady(first, last);
    SignalWorkers(count);
}

void JobQueue::PushReady(JobNode* first, JobNode* last)
{
    ThreadSlot* const own = OwnSlot();
    for (JobNode* node = first;;)
    {
        // Read before the push: a thief may run and recycle the node at once.
        JobNode* const next = node == last ? nullptr : static_cast<JobNode*>(node->m_Next);
        if (!own || !own->jobs.Push(node))
        {
            m_SharedJobs->PushAll(node, last);
            return;
        }
        if (!next)
            return;
        node = next;
    }
}

void JobQueue::ReleaseChain(JobNode* first, JobNode* last, const JobFence& dependency)
{
    if (IsRealDependency(dependency))
        AttachToDependency(first, last, dependency);
    else
        PushReady(first, last);
}

void JobQueue::AttachToDependency(JobNode* first, JobNode* last, JobFence fence)
{
    while (IsRealDependency(fence))
    {
        JobGroup* const parent = fence.group;
        const TaggedAtomicCell::Value cell = parent->m_Cell.Load();
        const uint32_t tag = Low32(cell.tag);
        if (tag == fence.tag - 1)
        {
            // The parent's jobs are out: wait behind them, unless it just completed.
            if (!parent->m_Cell.PrependIfTag(first, last, cell.tag))
                PushJobs(first, last, 1);
            return;
        }
        if (tag != fence.tag - 2)
        {
            PushJobs(first, last, 1);
            return;
        }
        // The parent is still held: release it here and wait behind it, then
        // send its own jobs down its dependency.
        JobNode* const own = static_cast<JobNode*>(parent->m_Cell.TakeIfEqual(cell.head, cell.tag));
        if (!own)
            continue; // changed meanwhile (or a torn read): look again
        if (!parent->m_Cell.PrependIfTag(first, last, cell.tag + 1))
            PushJobs(first, last, 1);
        first = own;
        last = parent->m_Tail;
        fence = parent->m_Dependency;
    }
    PushJobs(first, last, 1);
}

int JobQueue::ProcessGroup(JobGroup* group, AtomicNode* head, uint64_t tag, uint32_t dropCount, bool runHere)
{
    AtomicNode* taken = nullptr;
    while (head)
    {
        taken = group->m_Cell.TakeIfEqual(head, tag);
        if (taken)
            break;
        const TaggedAtomicCell::Value cell = group->m_Cell.Load();
        if (cell.tag != tag)
            break;
        head = cell.head;
    }
    if (taken)
    {
        JobNode* const first = static_cast<JobNode*>(taken);
        JobNode* const last = group->m_Tail;
        const JobFence dependency = group->m_Dependency;
        if (IsRealDependency(dependency))
        {
            AttachToDependency(first, last, dependency);
        }
        else if (!runHere)
        {
            PushJobs(first, last, static_cast<int32_t>(group->m_Count.load() & kJobGroupCountMask));
            return -1;
        }
        else
        {
            const bool onlyNode = first == last;
            if (!onlyNode)
                PushJobs(static_cast<JobNode*>(first->m_Next), last, static_cast<int32_t>(group->m_Count.load() & kJobGroupCountMask) - 1);
            ExecuteJob(first, tag + 2, dropCount);
            return onlyNode ? 1 : -1;
        }
    }
    if ((dropCount & kJobGroupSchedulerReference) == 0)
        return 0;
    ClearSchedulerReference(group);
    return 0;
}

void JobQueue::ClearSchedulerReference(JobGroup* group)
{
    const uint32_t remaining = group->m_Count.fetch_and(kJobGroupCountMask) & kJobGroupCountMask;
    if (remaining != 0)
        return;
    // Every job has finished; wait until the completion is published.
    while ((group->m_Cell.GetTag() & 1) != 0)
        YieldProcessor();
    RecycleJobGroup(group);
}

int JobQueue::ExecuteJob(JobNode* node, uint64_t completionTag, uint32_t dropCount)
{
    AddPending(OwnSlot(), -1);
    JobGroup* const group = node->GetGroup();
    const uint32_t flags = node->m_Flags;
    // Read while this job still holds the group: once the count drops, another
    // thread may complete, recycle and reuse it.
    const JobFunc completion = group->m_CompletionFunction;
    if (flags & kJobNodeWithIndex)
        reinterpret_cast<JobForEachFunc>(node->GetFunction())(node->GetUserData(), flags & kJobNodeIndexMask);
    else
        reinterpret_cast<JobFunc>(node->GetFunction())(node->GetUserData());

    uint32_t left = group->m_Count.fetch_sub(dropCount) - dropCount;
    if (completion && (left & kJobGroupCountMask) == 1)
    {
        completion(group->m_CompletionData);
        left = group->m_Count.fetch_sub(1) - 1;
    }
    else if ((left & kJobGroupCountMask) != 0)
    {
        ReleaseJobNode(node);
        return 0;
    }
    ReleaseDependants(group->m_Cell.Exchange(completionTag));
    if (left == 0)
        RecycleJobGroupLocally(group);
    ReleaseJobNode(node);
    return 1;
}

void JobQueue::ReleaseDependants(AtomicNode* chain)
{
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    int32_t count = 0;
    for (JobNode* node = static_cast<JobNode*>(chain); node;)
    {
        JobNode* const next = static_cast<JobNode*>(node->m_Next);
        if (node->GetFunction() == AsPointer(&WaiterMarker))
        {
            Semaphore* const semaphore = static_cast<Semaphore*>(node->GetUserData());
            ReleaseJobNode(node);
            semaphore->Signal();
        }
        else
        {
            node->Link(first);
            first = node;
            if (!last)
                last = node;
            ++count;
        }
        node = next;
    }
    if (first)
        PushJobs(first, last, count);
}

bool JobQueue::RunOneJob(const ThreadSlot** tinyVictim)
{
    JobNode* const node = TakeJob(OwnSlot(), tinyVictim);
    if (!node)
        return false;
    // Only a job that is its group's one job brings that whole group along:
    // the jobs of a list or a parallel-for share theirs.
    if (tinyVictim && (node->m_Flags & kJobNodeFromList) != 0)
        *tinyVictim = nullptr;
    const bool timed = tinyVictim && *tinyVictim;
    const uint64_t started = timed ? ReadTicks() : 0;
    // Released groups sit at an odd tag; completion is the next one.
    ExecuteJob(node, node->GetGroup()->m_Cell.GetTag() + 1, 1);
    if (timed && ReadTicks() - started >= kTinyJobTicks)
        *tinyVictim = nullptr;
    return true;
}

bool JobQueue::ProcessQueuedGroup()
{
    AtomicNode* const node = m_GroupQueue->Dequeue();
    if (!node)
        return false;
    JobGroup* const group = static_cast<JobGroup*>(node->m_Data[0]);
    group->m_Node = node;
    node->Link(nullptr);
    const TaggedAtomicCell::Value cell = group->m_Cell.Load();
    if (cell.head && (cell.tag & 1) == 0)
        ProcessGroup(group, cell.head, cell.tag, kJobGroupSchedulerReference | 1, true);
    else
        ClearSchedulerReference(group);
    return true;
}

bool JobQueue::ExecuteOneJob()
{
    if (m_ShutDown.load())
        return false;
    return RunOneJob() || ProcessQueuedGroup();
}

// ---------------------------------------------------------------- waiting

bool JobQueue::IsGroupDone(const JobGroup* group, uint32_t tag)
{
    if (!group)
        return true;
    const uint32_t current = Low32(group->m_Cell.GetTag());
    return current != tag - 2 && current != tag - 1;
}

bool JobQueue::AddWaiter(JobGroup* group, uint32_t tag, Semaphore* semaphore)
{
    const TaggedAtomicCell::Value cell = group->m_Cell.Load();
    if (Low32(cell.tag) == tag - 2)
        ProcessGroup(group, cell.head, cell.tag, 1, false);
    const uint64_t current = group->m_Cell.GetTag();
    if (Low32(current) != tag - 1)
        return false;
    JobNode* const node = AcquireJobNode();
    node->Set(AsPointer(&WaiterMarker), semaphore, 0);
    node->SetGroup(group);
    if (group->m_Cell.PrependIfTag(node, node, current))
        return true;
    ReleaseJobNode(node);
    return false;
}

void JobQueue::WaitForGroup(JobGroup* group, uint32_t tag, int mode)
{
    if (!group)
        return;
    const TaggedAtomicCell::Value cell = group->m_Cell.Load();
    if (Low32(cell.tag) == tag - 2)
    {
        // Still held: release it here, running its first job at once when helping.
        if (ProcessGroup(group, cell.head, cell.tag, 1, mode == kJobWaitRunJobs) == 1)
            return;
    }
    if (Low32(group->m_Cell.GetTag()) != tag - 1)
        return;

    const bool isWorker = IsJobWorkerThread();
    bool blocking = IsMainThread();
    int spinRounds = 0;
    while (Low32(group->m_Cell.GetTag()) == tag - 1)
    {
        if (mode == kJobWaitNoJobs)
        {
            SignalWorkers(std::min(GetPendingJobs(), m_WorkerCount));
            if (isWorker)
                mode = kJobWaitRunJobs;
        }
        if (mode == kJobWaitRunJobs)
        {
            JobNode* const node = TakeJob(OwnSlot());
            if (node)
            {
                JobGroup* const owner = node->GetGroup();
                const int completed = ExecuteJob(node, owner->m_Cell.GetTag() + 1, 1);
                if (owner == group && completed == 1)
                    return;
                continue;
            }
            // Kicked groups wait in the group queue until some thread releases
            // them; while the workers are slow to come (a machine busy
            // elsewhere), this thread takes them rather than sleeping.
            if (ProcessQueuedGroup())
                continue;
        }
        if ((mode == kJobWaitNoJobs || blocking) && !isWorker)
        {
            // The job a worker holds usually ends within microseconds: watch
            // the tag a moment before paying for a sleep and a wake-up.
            if (spinRounds < kWaitSpinRounds)
            {
                ++spinRounds;
                for (int i = 0; i < kWaitSpinRoundPauses && Low32(group->m_Cell.GetTag()) == tag - 1; ++i)
                    YieldProcessor();
                continue;
            }
            spinRounds = 0;
            Semaphore* const semaphore = GetWaitSemaphore();
            if (AddWaiter(group, tag, semaphore))
                semaphore->WaitForSignal();
            blocking = true;
        }
        else
        {
            YieldProcessor();
            blocking = false;
        }
    }
}

bool JobQueue::CompleteManualJobFenceGroup(const JobFence& fence)
{
    JobGroup* const group = fence.group;
    if (!group)
        return false;
    const TaggedAtomicCell::Value first = group->m_Cell.Load();
    const uint8_t manual = group->m_Manual.load(std::memory_order_acquire);
    if (gManualFenceHook)
        gManualFenceHook(0, fence);
    const uint64_t again = group->m_Cell.GetTag();
    const char* error = nullptr;
    if (again != first.tag)
        error = "JobQueue::CompleteManualJobFenceGroup tag changed on another thread";
    else if (Low32(first.tag) != fence.tag - 1 && Low32(first.tag) != fence.tag - 2)
        error = "JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed";
    else if (manual == 0)
        error = "JobQueue::CompleteManualJobFenceGroup was called on a non-manual JobFence";
    if (!error && gManualFenceHook)
        gManualFenceHook(1, fence);
    while (!error)
    {
        const TaggedAtomicCell::Value cell = group->m_Cell.Load();
        if (Low32(cell.tag) != fence.tag - 1)
        {
            error = "JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed.";
            break;
        }
        AtomicNode* const chain = group->m_Cell.TakeIfEqual(cell.head, cell.tag);
        if (!chain)
            continue;
        // Take the group's own placeholder out of the chain; the rest are dependants.
        AtomicNode* rest = nullptr;
        AtomicNode** link = &rest;
        for (AtomicNode* node = chain; node;)
        {
            AtomicNode* const next = node->m_Next;
            if (static_cast<JobNode*>(node)->GetGroup() == group && static_cast<JobNode*>(node)->GetFunction() != AsPointer(&WaiterMarker))
            {
                ReleaseJobNode(static_cast<JobNode*>(node));
            }
            else
            {
                *link = node;
                link = &node->m_Next;
            }
            node = next;
        }
        *link = nullptr;
        ReleaseDependants(rest);
        group->m_Manual.store(0, std::memory_order_relaxed);
        RecycleJobGroup(group);
        return true;
    }
    SubmitLogEntry(MakeLogEntry(error, kLogModeError, kSourceFile, __LINE__));
    return false;
}

void JobQueue::SetManualFenceHookForTests(ManualFenceHook hook)
{
    gManualFenceHook = hook;
}
