#include "Runtime/Jobs/Internal/JobQueue.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/File/FormatPlaceholders.h"
#include "Runtime/Jobs/Internal/IdleCores.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobThreadSlot.h"
#include "Runtime/Jobs/Internal/WorkStealingDeque.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";

// Idle rounds (pauses, then a yield) a worker spins before it blocks.
constinit BootConfigIntOption gMaxLoopsNoJobBeforeGoingIdle("max-num-loops-no-job-before-going-idle", 10);

// An idle round of a worker: pauses that end as soon as work shows up, then a
// yield of the time slice. A zero-length sleep would cost tens of microseconds
// of timer slack per round.
constexpr int kIdleRoundPauses = 256;
// How long a worker that goes idle, or a waiting main thread, watches for the
// wake-up before it sleeps on its semaphore: a wake-up that arrives meanwhile
// costs no system call on either side.
constexpr int kIdleWaitPauses = 2048;
// Without a free core the watch is this many looks, each followed by a yield
// of the core to the threads that want it.
constexpr int kIdleWaitYields = 8;
constexpr int kWaitSpinRounds = 64;
constexpr int kWaitSpinRoundPauses = 32;
// Spinning threads look at the queues once per this many pauses: often enough
// to take new work within a fraction of a microsecond, rarely enough that the
// looking costs little beside the pauses.
constexpr int kPausesPerWorkCheck = 32;
// A look at every queue costs about this many pauses; it is counted against
// the spin budgets above, so an idle worker spends no more than they allow.
constexpr int kWorkCheckCostInPauses = 4;
// Steals lost to other thieves that a search retries before it moves on.
constexpr int kStealRetries = 16;
// Sleepers one signal wakes at most. A wake-up costs the signalling thread a
// system call of tens of microseconds here, so the thread that released the
// jobs wakes a few and goes to work; each worker woken wakes as many again
// while jobs wait, and the wake-ups spread as a tree.
constexpr int32_t kWakesPerSignal = 2;

// A single job stolen from another thread that ran for fewer ticks than this
// (under a microsecond at common clock rates) cost the thief less than taking
// it did, and cost its owner more: the group's and the node's lines came from
// the owner's cache and go back to it when it reuses them, while the owner
// would have run the job itself in a few dozen nanoseconds. So after such a
// job the thief holds off stealing (up to about twenty microseconds) as long
// as the owner keeps pushing or popping, that is, while it will get to its
// jobs itself: a thread feeding itself tiny jobs keeps most of them, longer
// jobs are stolen as fast as they come, and the jobs of an owner that went
// away are taken after one look.
constexpr uint64_t kTinyJobTicks = 2000;
constexpr uint64_t kTinyStealHoldOffTicks = 50000;
// How often a holding thief looks whether the owner still uses its queue:
// long enough for an owner at work to take a step of its activity count.
constexpr uint64_t kTinyStealLookTicks = 12000;

uint64_t ReadTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

constinit thread_local bool tIsJobWorker __attribute__((tls_model("initial-exec"))) = false;
JobQueue::ManualFenceHook gManualFenceHook = nullptr;

// The semaphore a non-worker thread blocks on while it waits for a group;
// created on first use and freed when the thread ends.
struct WaitSemaphoreHolder
{
    Semaphore* semaphore = nullptr;
    ~WaitSemaphoreHolder()
    {
        if (!semaphore)
            return;
        semaphore->~Semaphore();
        FreeMemory(semaphore, kMemThread);
    }
};
thread_local WaitSemaphoreHolder tWaitSemaphore;

Semaphore* GetWaitSemaphore()
{
    if (!tWaitSemaphore.semaphore)
    {
        void* const memory = AllocateMemory(sizeof(Semaphore), alignof(Semaphore), kMemThread, 0, kSourceFile, __LINE__);
        tWaitSemaphore.semaphore = new (memory) Semaphore();
    }
    return tWaitSemaphore.semaphore;
}

// The function of waiter nodes; never called.
void WaiterMarker(void*) {}
// The body of dependency-group nodes and of manual placeholders.
void NoOpIndexedJob(void*, uint32_t) {}

template <class F>
void* AsPointer(F function)
{
    return reinterpret_cast<void*>(function);
}

uint32_t Low32(uint64_t tag)
{
    return static_cast<uint32_t>(tag);
}

void CopyName(char (&target)[64], const char* name)
{
    snprintf(target, sizeof(target), "%s", name ? name : "");
}
}

bool IsJobWorkerThread()
{
    return tIsJobWorker;
}

struct JobQueue::Worker
{
    Thread thread;
    JobQueue* queue = nullptr;
};

// A thread's ready jobs; the deque's owner count is its share of the pending
// jobs (jobs it scheduled minus jobs it started), summed by GetPendingJobs.
struct alignas(64) JobQueue::ThreadSlot
{
    WorkStealingDeque jobs;
};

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

// ---------------------------------------------------------------- workers

void* JobQueue::WorkerEntry(void* userData)
{
    Worker* const worker = static_cast<Worker*>(userData);
    tIsJobWorker = true;
    // The worker's slot is made now, while the queue is being built, not at
    // some later moment when an allocation on this thread surprises whoever
    // is counting the allocator's blocks.
    worker->queue->OwnSlot();
    // Read before the queue's maker goes on: it may change the boot options next.
    const int32_t maxLoops = gMaxLoopsNoJobBeforeGoingIdle.Get();
    worker->queue->m_StartedSemaphore->Signal();
    worker->queue->WorkerLoop(maxLoops);
    return nullptr;
}

void JobQueue::WorkerLoop(int32_t maxLoops)
{
    int32_t loops = 0;
    StealHoldOff holdOff;
    m_ActiveWorkers.value.fetch_add(1);
    while (m_Quit.load() != kQuitNow)
    {
        if (m_ActiveLimit.load() < m_ActiveWorkers.value.load())
        {
            m_ActiveWorkers.value.fetch_sub(1);
            m_ThrottleSemaphore.value.WaitForSignal();
            m_ActiveWorkers.value.fetch_add(1);
        }
        const ThreadSlot* tinyVictim = nullptr;
        if (RunOneJob(&tinyVictim))
        {
            loops = 0;
            if (tinyVictim)
                HoldOffAfterTinySteal(tinyVictim, holdOff);
            continue;
        }
        if (ProcessQueuedGroup())
        {
            loops = 0;
            continue;
        }
        if (m_Quit.load() == kQuitWhenNoJob)
            break;
        if (loops == maxLoops || IdleWorkersShareOneCore() || static_cast<uint32_t>(GetPendingJobs()) < static_cast<uint32_t>(m_ActiveWorkers.value.load()))
        {
            m_ActiveWorkers.value.fetch_sub(1);
            WaitWhileIdle();
            m_ActiveWorkers.value.fetch_add(1);
            loops = 0;
        }
        else
        {
            // Without a free core for it, an idle worker gives its core away
            // instead of spinning, and looks again when it gets one back.
            if (MayIdleWorkerSpin())
                IdleRound();
            else
                YieldRound();
            ++loops;
        }
    }
    m_ActiveWorkers.value.fetch_sub(1);
    FlushLocalPoolChains(true);
}

void JobQueue::HoldOffAfterTinySteal(const ThreadSlot* victim, StealHoldOff& state) const
{
    uint32_t activity = victim->jobs.GetOwnerActivity();
    if (victim == state.awayOwner && activity == state.awayActivity)
        return;
    const uint64_t start = ReadTicks();
    uint64_t nextLook = start + kTinyStealLookTicks;
    for (uint64_t now = start; now - start < kTinyStealHoldOffTicks; now = ReadTicks())
    {
        if (now >= nextLook)
        {
            // An owner that has hardly pushed or popped meanwhile is not
            // coming back for its jobs soon: take them now, and without
            // holding off again until it is back.
            const uint32_t seen = victim->jobs.GetOwnerActivity();
            if (seen == activity)
            {
                state = StealHoldOff{victim, seen};
                return;
            }
            if (m_Quit.load(std::memory_order_relaxed) != kRunning)
                return;
            activity = seen;
            nextLook = now + kTinyStealLookTicks;
        }
        YieldProcessor();
    }
}

void JobQueue::IdleRound()
{
    const IdleSpinScope spinning(true);
    for (int spent = 0; spent < kIdleRoundPauses; ++spent)
    {
        if (spent % kPausesPerWorkCheck == 0)
        {
            if (HasVisibleWork())
                return;
            spent += kWorkCheckCostInPauses;
        }
        YieldProcessor();
    }
    ThreadYield();
}

void JobQueue::YieldRound()
{
    const IdleSpinScope idle(false);
    if (!HasVisibleWork())
        ThreadYield();
}

bool JobQueue::YieldWhileIdle()
{
    // On one core each look costs two task switches and finds what the
    // sleeper's wake-up brings as soon.
    if (IdleWorkersShareOneCore())
        return false;
    const IdleSpinScope idle(false);
    for (int round = 0; round < kIdleWaitYields; ++round)
    {
        if (HasVisibleWork())
        {
            PassWakeOn();
            return true;
        }
        if (m_IdleSemaphore.value.TryWaitForSignal())
        {
            TookWake();
            PassWakeOn();
            return true;
        }
        ThreadYield();
    }
    return false;
}

bool JobQueue::SpinWhileIdle()
{
    if (!MayIdleWorkerSpin())
        return YieldWhileIdle();
    const IdleSpinScope spinning(true);
    m_Spinners.value.fetch_add(1);
    for (int spent = 0; spent < kIdleWaitPauses; ++spent)
    {
        if (spent % kPausesPerWorkCheck == 0)
        {
            if (HasVisibleWork())
            {
                m_Spinners.value.fetch_sub(1);
                PassWakeOn();
                return true;
            }
            if (m_IdleSemaphore.value.TryWaitForSignal())
            {
                m_Spinners.value.fetch_sub(1);
                TookWake();
                PassWakeOn();
                return true;
            }
            spent += kWorkCheckCostInPauses;
        }
        YieldProcessor();
    }
    m_Spinners.value.fetch_sub(1);
    return false;
}

void JobQueue::WaitWhileIdle()
{
    if (SpinWhileIdle())
        return;
    // Announce the sleep, then look once more: a thread that released jobs
    // before the announcement is seen here, one after it sees the sleeper.
    m_Sleepers.value.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const bool sleeps = !HasVisibleWork() && m_Quit.load() == kRunning;
    if (sleeps)
    {
        // What this worker holds for the pools goes back before it sleeps.
        FlushLocalPoolChains(false);
        m_IdleSemaphore.value.WaitForSignal();
        TookWake();
    }
    m_Sleepers.value.fetch_sub(1);
    // Also when the last look found work: while this worker was still
    // spinning, a releasing thread left the wake-ups to it.
    if (m_Quit.load() == kRunning)
        PassWakeOn();
}

void JobQueue::SetWorkerPriority(int level)
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].thread.SetPriority(level);
}

void JobQueue::Shutdown(int mode)
{
    if (m_ShutDown.exchange(true))
        return;
    m_Quit.store(mode);
    m_ActiveLimit.store(m_WorkerCount);
    m_IdleSemaphore.value.Signal(m_WorkerCount);
    m_ThrottleSemaphore.value.Signal(m_WorkerCount);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].thread.WaitForExit(true);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Worker();
    FreeMemory(m_Workers, kMemDynamicArray);
    m_Workers = nullptr;
    DrainAfterWorkersLeft();
    RecycleJobGroup(m_RootFence.group);
}

void JobQueue::DrainAfterWorkersLeft()
{
    // Work left behind by a stop at once goes back to the pools unrun; the
    // pools free everything when they are destroyed.
    while (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        JobGroup* const group = static_cast<JobGroup*>(node->m_Data[0]);
        group->m_Node = node;
        const TaggedAtomicCell::Value cell = group->m_Cell.Load();
        if (cell.head && (cell.tag & 1) == 0 && group->m_Cell.TakeIfEqual(cell.head, cell.tag))
        {
            for (JobNode* job = static_cast<JobNode*>(cell.head); job;)
            {
                JobNode* const next = static_cast<JobNode*>(job->m_Next);
                ReleaseJobNode(job);
                job = next;
            }
            group->m_Cell.Exchange(cell.tag + 2);
            RecycleJobGroup(group);
        }
        else
        {
            ClearSchedulerReference(group);
        }
    }
    while (AtomicNode* node = m_SharedJobs->Pop())
        ReleaseJobNode(static_cast<JobNode*>(node));
    for (int i = 0; i < kMaxJobThreadSlots; ++i)
    {
        ThreadSlot* const slot = m_Slots[i].load();
        AtomicNode* node = nullptr;
        while (slot && slot->jobs.Steal(node) == WorkStealingDeque::StealResult::kTaken)
            ReleaseJobNode(static_cast<JobNode*>(node));
    }
    // Leave an untracked dummy for the queue to free; the pooled one stays pooled.
    AtomicNode* const plain = static_cast<AtomicNode*>(AllocateMemory(sizeof(AtomicNode), 8, kMemThread, 0, kSourceFile, __LINE__));
    plain->m_Next = nullptr;
    plain->ClearData();
    m_GroupQueue->Enqueue(plain);
    m_GroupQueue->Dequeue();
    DestroyAtomicQueue(m_GroupQueue, kMemThread);
    m_GroupQueue = nullptr;
}
