// The job queue's scheduling: its construction and end, the groups it makes and schedules (one job,
// a list, a parallel-for, a dependency group, a manual fence), the signals that wake sleeping
// workers for them, and the threads' slots of ready jobs that hold and hand out released jobs.
#include "Runtime/Jobs/Internal/JobQueue.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FormatPlaceholders.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueueSupport.h"
#include "Runtime/Jobs/Internal/JobThreadSlot.h"
#include "Runtime/Jobs/Internal/WorkStealingDeque.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/YieldProcessor.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";

// Steals lost to other thieves that a search retries before it moves on.
constexpr int kStealRetries = 16;
// Sleepers one signal wakes at most. A wake-up costs the signalling thread a
// system call of tens of microseconds here, so the thread that released the
// jobs wakes a few and goes to work; each worker woken wakes as many again
// while jobs wait, and the wake-ups spread as a tree.
constexpr int32_t kWakesPerSignal = 2;

// The body of dependency-group nodes and of manual placeholders.
void NoOpIndexedJob(void*, uint32_t) {}

void CopyName(char (&target)[64], const char* name)
{
    snprintf(target, sizeof(target), "%s", name ? name : "");
}
}

JobQueue::JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, uint32_t flags, const char* threadName,
                   const char* workerName)
    : m_SharedJobs(nullptr)
    , m_Slots(nullptr)
    , m_GroupQueue(nullptr)
    , m_Workers(nullptr)
    , m_WorkerCount(std::max(workerCount, 0))
    , m_IdleSemaphore{{}, CappedSemaphore(static_cast<uint64_t>(std::max(workerCount, 0)))}
    , m_ThrottleSemaphore{{}, CappedSemaphore(static_cast<uint64_t>(std::max(workerCount, 0)))}
    , m_Flag1((flags & 2) != 0)
{
    EnsureJobPools();
    CopyName(m_ThreadName, threadName);
    CopyName(m_WorkerName, workerName);
    m_SharedJobs = CreateAtomicStack();
    void* const slots = AllocateMemory(sizeof(std::atomic<ThreadSlot*>) * kMaxJobThreadSlots, 64, kMemThread, 0, kSourceFile, __LINE__);
    m_Slots = static_cast<std::atomic<ThreadSlot*>*>(slots);
    for (int i = 0; i < kMaxJobThreadSlots; ++i)
        new (&m_Slots[i]) std::atomic<ThreadSlot*>(nullptr);
    m_GroupQueue = CreateAtomicQueue(kMemThread);
    // Trade the queue's own first dummy for a pooled node, so every node the
    // queue ever hands back belongs to the pools.
    AtomicNode* const pooled = AllocateJobGroupNode();
    m_GroupQueue->Enqueue(pooled);
    FreeMemory(m_GroupQueue->Dequeue(), kMemThread);

    JobGroup* const root = CreateJobGroup(0, JobFence());
    m_RootFence = JobFence{root, Low32(root->m_Cell.GetTag()) + 2};
    m_ActiveLimit.store(m_WorkerCount);

    if (m_WorkerCount == 0)
        return;
    void* const memory = AllocateMemory(sizeof(Worker) * m_WorkerCount, alignof(Worker), kMemDynamicArray, 0, kSourceFile, __LINE__);
    m_Workers = static_cast<Worker*>(memory);
    Semaphore started;
    m_StartedSemaphore = &started;
    int running = 0;
    int startError = 0;
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Worker* const worker = new (&m_Workers[i]) Worker();
        worker->queue = this;
        const core::string name = FormatPlaceholders("{0}.{1} {2}", m_ThreadName, m_WorkerName, i);
        worker->thread.SetName(name.c_str());
        worker->thread.SetTempAllocatorSize(tempAllocatorSize);
        const int processor = firstProcessor < 0 ? -1 : static_cast<int>(1u << ((firstProcessor + i) % 32));
        if (!worker->thread.Run(&JobQueue::WorkerEntry, worker, Thread::kWorkerStackSize, processor, Thread::StartFailure::kCallerReports))
        {
            // The system's limit holds for the rest as well: the queue runs
            // with the workers it has, the first ones of its array.
            startError = worker->thread.GetStartError();
            worker->~Worker();
            break;
        }
        ++running;
    }
    // The queue is ready when construction returns: every worker has set up its
    // thread (temporary allocator included) and entered its loop.
    for (int i = 0; i < running; ++i)
        started.WaitForSignal();
    m_StartedSemaphore = nullptr;
    if (running < m_WorkerCount)
        KeepStartedWorkers(running, startError);
}

void JobQueue::KeepStartedWorkers(int running, int startError)
{
    char feature[160];
    snprintf(feature, sizeof(feature), "Job queue '%s' started %d of its %d workers", m_ThreadName, running, m_WorkerCount);
    // Without a worker nothing runs a job that no thread waits for.
    if (running == 0 && IsStartingUp())
        EndStartUpWithoutThread(feature, startError, kSourceFile, __LINE__);
    LogThreadStartFailure(feature, startError, kSourceFile, __LINE__);
    m_WorkerCount = running;
    m_ActiveLimit.store(running);
    if (running == 0)
    {
        FreeMemory(m_Workers, kMemDynamicArray);
        m_Workers = nullptr;
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kQuitNow);
    for (int i = 0; i < kMaxJobThreadSlots; ++i)
    {
        if (ThreadSlot* const slot = m_Slots[i].load())
        {
            slot->~ThreadSlot();
            FreeMemory(slot, kMemThread);
        }
    }
    FreeMemory(m_Slots, kMemThread);
    DestroyAtomicStack(m_SharedJobs);
}

const Thread& JobQueue::GetWorker(int index) const
{
    return m_Workers[index].thread;
}

// ---------------------------------------------------------------- groups

JobGroup* JobQueue::CreateJobGroup(uint32_t jobCount, const JobFence& dependency)
{
    // A pooled group comes with its node unlinked. Until it is scheduled no
    // other thread sees it: its count is set with plain stores.
    JobGroup* const group = AcquireJobGroup();
    group->m_Tail = nullptr;
    group->m_Count.store(0, std::memory_order_relaxed);
    if (jobCount > 0)
    {
        JobNode* last = nullptr;
        JobNode* const first = AcquireJobNodes(jobCount, last);
        for (JobNode* node = first; node; node = static_cast<JobNode*>(node->m_Next))
            node->SetGroup(group);
        group->m_Tail = last;
        group->m_Count.store(jobCount, std::memory_order_relaxed);
        group->m_Cell.StoreUnshared(first, group->m_Cell.GetTag());
    }
    group->m_CompletionFunction = nullptr;
    group->m_CompletionData = nullptr;
    group->m_Dependencies = nullptr;
    group->m_DependencyCount = 0;
    group->m_Mode = 0;
    group->m_Manual.store(0, std::memory_order_relaxed);
    group->m_DependencyLabel = 0;
    group->m_Dependency = dependency;
    return group;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int mode)
{
    if (!group->m_Tail)
    {
        RecycleJobGroup(group);
        return JobFence();
    }
    const int32_t jobs = static_cast<int32_t>(group->m_Count.load(std::memory_order_relaxed) & kJobGroupCountMask) -
                         (group->m_CompletionFunction ? 1 : 0);
    group->m_Mode = static_cast<uint8_t>(mode);
    const uint64_t tag = group->m_Cell.GetTag();
    if (mode == kJobScheduleReleaseNow)
    {
        JobNode* const last = group->m_Tail;
        const JobFence dependency = group->m_Dependency;
        JobNode* const first = static_cast<JobNode*>(group->m_Cell.GetHead());
        group->m_Cell.StoreUnshared(nullptr, tag + 1);
        ReleaseChain(first, last, dependency);
    }
    else
    {
        group->m_Count.store(group->m_Count.load(std::memory_order_relaxed) | kJobGroupSchedulerReference,
                             std::memory_order_relaxed);
        m_GroupQueue->Enqueue(group->m_Node);
    }
    // Counted after the push, which has just written the same line: the count
    // may lag a thief's start by a moment, as it may lag any other thread's.
    AddPending(OwnSlot(), jobs);
    SignalWorkers(jobs);
    return JobFence{group, Low32(tag + 2)};
}

JobFence JobQueue::CreateSingleJobGroup(JobFunc function, void* userData, const JobFence& dependency, int mode)
{
    JobGroup* const group = CreateJobGroup(1, dependency);
    JobNode* const node = static_cast<JobNode*>(group->m_Cell.GetHead());
    node->Set(AsPointer(function), userData, 0);
    return ScheduleGroup(group, mode);
}

JobFence JobQueue::CreateForEachGroup(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                                      const JobFence& dependency, int mode)
{
    JobGroup* const group = CreateJobGroup(count, dependency);
    uint32_t index = 0;
    for (JobNode* node = static_cast<JobNode*>(group->m_Cell.GetHead()); node; node = static_cast<JobNode*>(node->m_Next))
        node->Set(AsPointer(function), userData, kJobNodeWithIndex | kJobNodeFromList | index++);
    if (count > 0 && completion)
    {
        group->m_CompletionFunction = completion;
        group->m_CompletionData = userData;
        group->m_Count.store(group->m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    return ScheduleGroup(group, mode);
}

JobFence JobQueue::CreateJobListGroup(const JobListEntry* jobs, uint32_t count, const JobFence& dependency, int mode)
{
    JobGroup* const group = CreateJobGroup(count, dependency);
    uint32_t index = 0;
    for (JobNode* node = static_cast<JobNode*>(group->m_Cell.GetHead()); node; node = static_cast<JobNode*>(node->m_Next))
    {
        node->Set(AsPointer(jobs[index].function), jobs[index].userData, kJobNodeFromList);
        ++index;
    }
    return ScheduleGroup(group, mode);
}

JobFence JobQueue::ScheduleDependencyGroup(const JobFence* fences, int count, JobFunc completion, void* userData, MemLabelId label)
{
    if (count <= 0)
        return JobFence();
    JobGroup* const group = CreateJobGroup(static_cast<uint32_t>(count), JobFence());
    void* const memory = AllocateMemory(sizeof(JobFence) * count, 16, label, 0, kSourceFile, __LINE__);
    group->m_Dependencies = static_cast<JobFence*>(memory);
    memcpy(group->m_Dependencies, fences, sizeof(JobFence) * count);
    group->m_DependencyCount = count;
    group->m_DependencyLabel = static_cast<uint16_t>(label.identifier);
    if (completion)
    {
        group->m_CompletionFunction = completion;
        group->m_CompletionData = userData;
        group->m_Count.store(group->m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    uint32_t index = 0;
    for (JobNode* node = static_cast<JobNode*>(group->m_Cell.GetHead()); node; node = static_cast<JobNode*>(node->m_Next))
    {
        node->Set(AsPointer(&NoOpIndexedJob), group, index | kJobNodeWithIndex | kJobNodeFromList | kJobNodeDependency);
        ++index;
    }
    AddPending(OwnSlot(), count);
    group->m_Mode = kJobScheduleReleaseNow;
    const uint64_t tag = group->m_Cell.GetTag();
    JobNode* node = static_cast<JobNode*>(group->m_Cell.GetHead());
    group->m_Cell.StoreUnshared(nullptr, tag + 1);
    for (int i = 0; i < count && node; ++i)
    {
        JobNode* const next = static_cast<JobNode*>(node->m_Next);
        const JobFence fence = fences[i];
        if (IsRealDependency(fence))
            AttachToDependency(node, node, fence);
        else
            PushReady(node, node);
        node = next;
    }
    SignalWorkers(count);
    return JobFence{group, Low32(tag + 2)};
}

JobFence JobQueue::CreateManualJobGroup()
{
    JobGroup* const group = CreateJobGroup(1, JobFence());
    JobNode* const node = static_cast<JobNode*>(group->m_Cell.GetHead());
    node->Set(AsPointer(&NoOpIndexedJob), group, kJobNodeWithIndex);
    group->m_Manual.store(1, std::memory_order_release);
    const uint64_t tag = group->m_Cell.GetTag();
    // Released with its placeholder left in the list: waiters queue in front of it.
    group->m_Cell.StoreUnshared(node, tag + 1);
    return JobFence{group, Low32(tag + 2)};
}

void JobQueue::KickGroups(JobGroup* first, JobGroup* last)
{
    if (!first)
        return;
    int32_t jobs = 0;
    for (JobGroup* group = first;;)
    {
        jobs += static_cast<int32_t>(group->m_Count.load(std::memory_order_relaxed) & kJobGroupCountMask) -
                (group->m_CompletionFunction ? 1 : 0);
        if (group == last)
            break;
        AtomicNode* const next = group->m_Node->m_Next;
        group = static_cast<JobGroup*>(next->m_Data[0]);
    }
    m_GroupQueue->EnqueueAll(first->m_Node, last->m_Node);
    // Groups whose jobs already ran (a waiter ran them) still need a worker to
    // take them off the queue and drop their references: wake one at least.
    SignalWorkers(jobs > 0 ? jobs : 1);
}

void JobQueue::SignalWorkers(int32_t jobCount)
{
    // Pairs with the fence of a worker that announces its sleep and then looks
    // for work once more: either it sees the jobs or this sees it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int32_t sleepers = m_Sleepers.value.load(std::memory_order_relaxed);
    if (sleepers <= 0)
        return;
    // A worker still watching for work sees these jobs before it sleeps (it
    // stops watching before it announces its sleep and looks once more), and
    // wakes sleepers for what it leaves: the releasing thread pays no wake-up.
    if (m_Spinners.value.load(std::memory_order_relaxed) > 0)
        return;
    // A sleeper already signalled looks for work once it is up: it needs no
    // second wake-up. (Shutdown's own signals are not counted, so the count
    // may dip below zero; reading it as zero then wakes a few too many.)
    const int32_t inFlight = std::max(m_WakesInFlight.value.load(std::memory_order_relaxed), 0);
    const int32_t wake = std::min({jobCount, m_WorkerCount, sleepers - inFlight, kWakesPerSignal});
    if (wake <= 0)
        return;
    const int32_t added = m_IdleSemaphore.value.Signal(wake);
    if (added > 0)
        m_WakesInFlight.value.fetch_add(added);
}

void JobQueue::TookWake()
{
    // Before the worker looks for work again: a thread that saw this wake-up
    // still in flight and left its jobs to it is seen by that look.
    m_WakesInFlight.value.fetch_sub(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void JobQueue::PassWakeOn()
{
    // The jobs beyond the one this worker is about to take.
    SignalWorkers(GetPendingJobs() - 1);
}

void JobQueue::AddPendingJobs(int32_t count)
{
    AddPending(OwnSlot(), count);
}

int32_t JobQueue::GetPendingJobs() const
{
    int32_t pending = m_SharedPending.value.load();
    const int count = m_SlotCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        if (const ThreadSlot* const slot = m_Slots[i].load(std::memory_order_acquire))
            pending += slot->jobs.GetOwnerCount();
    }
    return pending;
}

// ---------------------------------------------------------------- thread slots

JobQueue::ThreadSlot* JobQueue::OwnSlot()
{
    const int index = GetJobThreadSlot();
    if (index < 0)
        return nullptr;
    ThreadSlot* const slot = m_Slots[index].load(std::memory_order_acquire);
    return slot ? slot : CreateSlot(index);
}

JobQueue::ThreadSlot* JobQueue::CreateSlot(int index)
{
    // Only the thread holding the number creates its slot; nobody else writes it.
    void* const memory = AllocateMemory(sizeof(ThreadSlot), alignof(ThreadSlot), kMemThread, 0, kSourceFile, __LINE__);
    ThreadSlot* const slot = new (memory) ThreadSlot();
    m_Slots[index].store(slot, std::memory_order_release);
    int count = m_SlotCount.load();
    while (count <= index && !m_SlotCount.compare_exchange_weak(count, index + 1))
    {
    }
    return slot;
}

void JobQueue::AddPending(ThreadSlot* slot, int32_t count)
{
    if (!slot)
    {
        m_SharedPending.value.fetch_add(count);
        return;
    }
    // The slot's own thread is its only writer: no locked instruction.
    slot->jobs.AddToOwnerCount(count);
}

JobNode* JobQueue::TakeJob(ThreadSlot* own, const ThreadSlot** victim)
{
    if (own)
    {
        if (AtomicNode* const node = own->jobs.Pop())
            return static_cast<JobNode*>(node);
    }
    if (!m_SharedJobs->IsEmpty())
    {
        if (AtomicNode* const node = m_SharedJobs->Pop())
            return static_cast<JobNode*>(node);
    }
    return StealJob(own, victim);
}

JobNode* JobQueue::StealJob(const ThreadSlot* own, const ThreadSlot** victim)
{
    const int count = m_SlotCount.load(std::memory_order_acquire);
    if (count == 0)
        return nullptr;
    // Start at a different slot on every thread, so thieves spread out.
    const int ownIndex = GetJobThreadSlot();
    const int start = ownIndex < 0 ? 0 : ownIndex + 1;
    int retries = kStealRetries;
    for (int k = 0; k < count; ++k)
    {
        ThreadSlot* const slot = m_Slots[(start + k) % count].load(std::memory_order_acquire);
        // An empty queue is passed over without the barrier a steal needs.
        if (!slot || slot == own || slot->jobs.LooksEmpty())
            continue;
        AtomicNode* node = nullptr;
        const WorkStealingDeque::StealResult result = slot->jobs.Steal(node);
        if (result == WorkStealingDeque::StealResult::kTaken)
        {
            if (victim)
                *victim = slot;
            return static_cast<JobNode*>(node);
        }
        if (result == WorkStealingDeque::StealResult::kLost && retries > 0)
        {
            // It had jobs: another thread took the oldest first. Try it again.
            --retries;
            --k;
            YieldProcessor();
        }
    }
    return nullptr;
}

bool JobQueue::HasVisibleWork() const
{
    if (!m_SharedJobs->IsEmpty() || !m_GroupQueue->IsEmpty())
        return true;
    const int count = m_SlotCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const ThreadSlot* const slot = m_Slots[i].load(std::memory_order_acquire);
        if (slot && !slot->jobs.LooksEmpty())
            return true;
    }
    return false;
}
