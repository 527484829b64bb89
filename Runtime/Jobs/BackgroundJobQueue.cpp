/*
 * Runs long work on a JobQueue of its own and carries callbacks from other threads to the main
 * thread. Worker jobs pass straight to m_Queue and are tracked by fences. A main-thread job
 * travels in a node: ScheduleMainThreadJob pops one from the pool or allocates it, fills its
 * record and enqueues it, then ExecuteMainThreadJobs dequeues it, returns it to the pool and calls
 * the function. The functions at the end manage the one global instance.
 */
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/BackgroundJobQueue";

BackgroundJobQueue* gBackgroundJobQueue = nullptr;

// What a main-thread job node points at; the queue moves the pointer between
// nodes, and each record belongs to exactly one node outside the queue's dummy.
struct MainThreadJob
{
    JobFunc function;
    void* userData;
};

MainThreadJob* RecordOf(AtomicNode* node)
{
    return static_cast<MainThreadJob*>(node->m_Data[0]);
}

void FreeNodeWithRecord(AtomicNode* node)
{
    FreeMemory(RecordOf(node), kMemThread);
    FreeMemory(node, kMemThread);
}
}

BackgroundJobQueue::BackgroundJobQueue(MemLabelId label)
    : m_Label(label)
{
    void* const memory = AllocateMemory(sizeof(JobQueue), 16, kMemJobScheduler, 0, kSourceFile, __LINE__);
    m_Queue = new (memory) JobQueue(kWorkerCount, kWorkerTempAllocatorSize, -1, 2, "Background Job", "Worker");
    m_Queue->SetWorkerPriority(0);
    m_MainThreadJobs = CreateAtomicQueue(kMemThread);
    m_NodePool = CreateAtomicStack();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The workers stop first, since a job still running there may post main-thread jobs into the
    // lists torn down below.
    m_Queue->Shutdown(JobQueue::kQuitWhenNoJob);
    m_Queue->~JobQueue();
    FreeMemory(m_Queue, kMemJobScheduler);
    // Posted jobs that have not run yet are dropped without a call. Their nodes join the pool so
    // that one loop frees each node together with its record.
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        m_NodePool->Push(node);
    while (AtomicNode* node = m_NodePool->Pop())
        FreeNodeWithRecord(node);
    // The dummy's record pointer is a stale copy of a record freed above.
    DestroyAtomicQueue(m_MainThreadJobs, kMemThread);
    DestroyAtomicStack(m_NodePool);
}

JobFence BackgroundJobQueue::ScheduleDependentJob(JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags)
{
    // A fence that names no group is replaced by the queue's root fence.
    const JobFence dependency = dependsOn.NamesGroup() ? dependsOn : m_Queue->GetRootFence();
    return m_Queue->CreateSingleJobGroup(function, userData, dependency, static_cast<int>(flags & ~static_cast<uint32_t>(kJobScheduleNoDependency)));
}

bool BackgroundJobQueue::IsFenceDone(const JobFence& fence) const
{
    return JobQueue::IsGroupDone(fence.group, fence.tag);
}

void BackgroundJobQueue::WaitForFence(JobFence& fence)
{
    m_Queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
    fence = JobFence();
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc function, void* userData)
{
    AtomicNode* node = m_NodePool->Pop();
    if (!node)
    {
        node = static_cast<AtomicNode*>(AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, kSourceFile, __LINE__));
        node->m_Next = nullptr;
        node->ClearData();
        // The record is allocated once and stays with the pooled nodes, so later posts that find a
        // node in the pool allocate nothing.
        node->SetData(0, AllocateMemory(sizeof(MainThreadJob), alignof(MainThreadJob), kMemThread, 0, kSourceFile, __LINE__));
    }
    MainThreadJob* const record = RecordOf(node);
    record->function = function;
    record->userData = userData;
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        // The record is copied before the node goes back, because another thread may pop and
        // overwrite it at once. The loop runs until the queue is empty, so a job posted by one of
        // these jobs runs in the same call.
        const MainThreadJob job = *RecordOf(node);
        m_NodePool->Push(node);
        job.function(job.userData);
    }
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return gBackgroundJobQueue;
}

void CreateBackgroundJobQueue(MemLabelId label)
{
    if (gBackgroundJobQueue)
        return;
    void* const memory = AllocateMemory(sizeof(BackgroundJobQueue), alignof(BackgroundJobQueue), label, 0, kSourceFile, __LINE__);
    gBackgroundJobQueue = new (memory) BackgroundJobQueue(label);
}

void DestroyBackgroundJobQueue()
{
    if (!gBackgroundJobQueue)
        return;
    // The label is stored in the object itself, so it has to be read before the destructor runs.
    const MemLabelId label = gBackgroundJobQueue->GetLabel();
    gBackgroundJobQueue->~BackgroundJobQueue();
    FreeMemory(gBackgroundJobQueue, label);
    gBackgroundJobQueue = nullptr;
    // The job pools are destroyed here only when the main job queue is already gone; otherwise
    // they stay for it.
    if (!GetJobQueue())
        DestroyJobPools();
}
