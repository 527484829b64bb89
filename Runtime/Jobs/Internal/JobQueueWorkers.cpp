// The job queue's workers: each worker thread's loop of running jobs and queued groups, its idle
// rounds, spins and sleeps with the wake-ups it passes on, the hold-off after stealing a tiny job,
// their priority, and the queue's shutdown, which stops them and drains what they left.
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/Jobs/Internal/IdleCores.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueueSupport.h"
#include "Runtime/Jobs/Internal/JobThreadSlot.h"
#include "Runtime/Jobs/Internal/WorkStealingDeque.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/YieldProcessor.h"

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
// Spinning threads look at the queues once per this many pauses: often enough
// to take new work within a fraction of a microsecond, rarely enough that the
// looking costs little beside the pauses.
constexpr int kPausesPerWorkCheck = 32;
// A look at every queue costs about this many pauses; it is counted against
// the spin budgets above, so an idle worker spends no more than they allow.
constexpr int kWorkCheckCostInPauses = 4;

constinit thread_local bool tIsJobWorker __attribute__((tls_model("initial-exec"))) = false;
}

bool IsJobWorkerThread()
{
    return tIsJobWorker;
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
