#pragma once
// A queue of short jobs run by a fixed set of worker threads. Work is scheduled
// as job groups (one job, a list, or the iterations of a parallel-for, with an
// optional completion) that may depend on one earlier group; callers get a
// JobFence and wait on it later. Lock-free: groups and nodes are pooled, and a
// growing tag in each group makes old fences on a reused group read complete.
// Released jobs go to a queue of the thread that released them, which runs them
// newest first while idle threads steal the oldest (a thief that got a tiny
// single job holds off while the owner keeps using its queue); sleeping workers
// are woken only when there are some, a few by the releasing thread and the
// rest by the workers woken first.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/CappedSemaphore.h"

class AtomicQueue;
class AtomicStack;
class Semaphore;
class Thread;
struct AtomicNode;
struct JobNode;

class JobQueue
{
public:
    enum QuitState : int32_t
    {
        kRunning = 0,
        kQuitNow = 1,
        kQuitWhenNoJob = 2,
    };

    // Worker i is named "{thread name}.{worker name} {i}". A first processor of
    // -1 leaves affinity to the system.
    JobQueue(int workerCount, size_t tempAllocatorSize, int firstProcessor, uint32_t flags, const char* threadName,
             const char* workerName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Groups. A created group holds its jobs until it is scheduled.
    JobGroup* CreateJobGroup(uint32_t jobCount, const JobFence& dependency);
    JobFence ScheduleGroup(JobGroup* group, int mode);
    JobFence CreateSingleJobGroup(JobFunc function, void* userData, const JobFence& dependency, int mode);
    JobFence CreateForEachGroup(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                                const JobFence& dependency, int mode);
    JobFence CreateJobListGroup(const JobListEntry* jobs, uint32_t count, const JobFence& dependency, int mode);
    // A group over several fences that completes when all of them have; its
    // copy of the fences lives under the label.
    JobFence ScheduleDependencyGroup(const JobFence* fences, int count, JobFunc completion, void* userData,
                                     MemLabelId label);
    // A group released at once whose placeholder job never runs: it completes
    // only through CompleteManualJobFenceGroup.
    JobFence CreateManualJobGroup();
    bool CompleteManualJobFenceGroup(const JobFence& fence);
    // Called between the reads of CompleteManualJobFenceGroup (stage 0: between
    // the two tag reads, 1: before the completing loop), so tests can move a
    // group on at exactly those points. Null in normal use.
    using ManualFenceHook = void (*)(int stage, const JobFence& fence);
    static void SetManualFenceHookForTests(ManualFenceHook hook);
    // Hands a chain of held groups (linked through their group nodes) to the workers.
    void KickGroups(JobGroup* first, JobGroup* last);
    // Counts jobs that enter the queue outside ScheduleGroup (batches).
    void AddPendingJobs(int32_t count);
    // Wakes up to jobCount sleeping workers (none are woken while all are awake).
    void SignalWorkers(int32_t jobCount);

    // Waiting.
    void WaitForGroup(JobGroup* group, uint32_t tag, int mode);
    static bool IsGroupDone(const JobGroup* group, uint32_t tag);
    bool IsFenceDone(const JobFence& fence) const { return !fence.group || IsGroupDone(fence.group, fence.tag); }
    // Runs one ready job, else releases one queued group; true when it did either.
    bool ExecuteOneJob();

    // Only the first call acts; mode 1 stops at once, 2 when no job is found.
    void Shutdown(int mode);
    void SetWorkerPriority(int level);

    int GetWorkerCount() const { return m_WorkerCount; }
    // Workers about to sleep or asleep; each hands its pooled groups back first.
    int GetSleepingWorkerCount() const { return m_Sleepers.value.load(); }
    const Thread& GetWorker(int index) const;
    const JobFence& GetRootFence() const { return m_RootFence; }
    JobGroup* GetRootGroup() const { return m_RootFence.group; }
    // Jobs scheduled and not yet started; exact while no thread changes it.
    int32_t GetPendingJobs() const;
    int32_t GetQuitState() const { return m_Quit.load(); }
    bool IsShutDown() const { return m_ShutDown.load(); }
    bool GetFlag1() const { return m_Flag1; }
    const char* GetThreadName() const { return m_ThreadName; }
    const char* GetWorkerName() const { return m_WorkerName; }

private:
    struct Worker;
    struct ThreadSlot;

    static void* WorkerEntry(void* userData);
    // Construction where the system refused a worker: the queue goes on with
    // the ones that started, said once; with none, a start-up ends.
    void KeepStartedWorkers(int running, int startError);
    // maxLoops: empty rounds before the worker goes idle.
    void WorkerLoop(int32_t maxLoops);
    void IdleRound();
    // An idle round without a free core: a look for work, else a yield.
    void YieldRound();
    void WaitWhileIdle();
    // Watches for work or a wake-up for a while, spinning if a core is free
    // for it, else yielding the core between looks; true when it found either.
    bool SpinWhileIdle();
    bool YieldWhileIdle();
    // A worker that took a wake-up from the idle semaphore: one fewer in flight.
    void TookWake();
    // A worker that stops idling (woken, or it saw work) wakes further sleepers
    // for the jobs beyond the one it takes.
    void PassWakeOn();

    ThreadSlot* OwnSlot();
    ThreadSlot* CreateSlot(int index);
    void AddPending(ThreadSlot* slot, int32_t count);
    // victim, when given, receives the slot the job was stolen from (null when
    // it was not stolen from another thread's queue).
    JobNode* TakeJob(ThreadSlot* own, const ThreadSlot** victim = nullptr);
    JobNode* StealJob(const ThreadSlot* own, const ThreadSlot** victim);
    bool HasVisibleWork() const;
    // tinyVictim, when given, receives the slot of the thread a tiny single job
    // was stolen from (null for any other job).
    bool RunOneJob(const ThreadSlot** tinyVictim = nullptr);
    // What a worker learnt of the owner of the last queue it held off from.
    struct StealHoldOff
    {
        const ThreadSlot* awayOwner = nullptr; // found not using its queue
        uint32_t awayActivity = 0; // its activity count then
    };
    // After a tiny job stolen from victim: waits while its owner keeps using
    // its queue, unless that owner was found away and has not come back since.
    void HoldOffAfterTinySteal(const ThreadSlot* victim, StealHoldOff& state) const;
    bool ProcessQueuedGroup();
    int ProcessGroup(JobGroup* group, AtomicNode* head, uint64_t tag, uint32_t dropCount, bool runHere);
    void ClearSchedulerReference(JobGroup* group);
    int ExecuteJob(JobNode* node, uint64_t completionTag, uint32_t dropCount);
    void ReleaseDependants(AtomicNode* chain);
    void ReleaseChain(JobNode* first, JobNode* last, const JobFence& dependency);
    void AttachToDependency(JobNode* first, JobNode* last, JobFence fence);
    void PushJobs(JobNode* first, JobNode* last, int32_t count);
    void PushReady(JobNode* first, JobNode* last);
    bool AddWaiter(JobGroup* group, uint32_t tag, Semaphore* semaphore);
    void DrainAfterWorkersLeft();
    bool IsRealDependency(const JobFence& fence) const { return fence.group && fence.group != m_RootFence.group; }

    // Ready jobs of threads without a slot of their own, and of full slots.
    AtomicStack* m_SharedJobs;
    // Per thread number (GetJobThreadSlot): its ready jobs and pending count,
    // made by each worker as it starts and by any other thread when it first
    // schedules or runs a job here.
    std::atomic<ThreadSlot*>* m_Slots;
    std::atomic<int> m_SlotCount{0}; // highest number with a slot, plus one
    AtomicQueue* m_GroupQueue;
    JobFence m_RootFence;
    Worker* m_Workers;
    int m_WorkerCount;
    std::atomic<int32_t> m_ActiveLimit{0};
    std::atomic<int32_t> m_Quit{kRunning};
    std::atomic<bool> m_ShutDown{false};
    // Each value written often keeps a cache line's distance from the others
    // and from the ones above that every job reads. Padding rather than
    // alignment: the background queue lives in a 16-aligned block.
    template <class T>
    struct AfterLinePad
    {
        char pad[64];
        T value;
    };
    AfterLinePad<std::atomic<int32_t>> m_Sleepers; // workers about to sleep or asleep on the idle semaphore
    // Wake-ups SignalWorkers banked on the idle semaphore that no worker has
    // taken yet: a sleeper takes tens of microseconds or more to come back, and
    // meanwhile every new job would otherwise pay for waking the same sleepers.
    AfterLinePad<std::atomic<int32_t>> m_WakesInFlight;
    // Idle workers watching for work before they announce a sleep.
    AfterLinePad<std::atomic<int32_t>> m_Spinners;
    AfterLinePad<std::atomic<int32_t>> m_ActiveWorkers;
    AfterLinePad<std::atomic<int32_t>> m_SharedPending; // counted by threads without a slot
    AfterLinePad<CappedSemaphore> m_IdleSemaphore;
    AfterLinePad<CappedSemaphore> m_ThrottleSemaphore;
    // Signalled by each worker once its thread is set up; construction waits for all.
    Semaphore* m_StartedSemaphore = nullptr;
    char m_ThreadName[64];
    char m_WorkerName[64];
    bool m_Flag1;
};

// True on job worker threads (of any queue).
bool IsJobWorkerThread();
