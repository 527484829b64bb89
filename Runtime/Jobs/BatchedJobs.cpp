/*
 * Collects job groups in a linked chain and hands the whole chain to a JobQueue in one call. Both
 * schedule methods create a group, fill its nodes and pass it to Append, which sets the group's
 * count, links it behind m_Last and writes the caller's fence. KickJobs then releases the chain,
 * either on request, when the job limit is reached, or from the destructor. A shared global batch
 * without a limit is created after the main queue and destroyed before it.
 */
#include "Runtime/Jobs/BatchedJobs.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/BatchedJobs";

JobBatch* gGlobalJobBatch = nullptr;

template <class F>
void* BatchFunctionPointer(F function)
{
    return reinterpret_cast<void*>(function);
}
}

JobBatch::JobBatch(uint32_t flags, int maxJobs, JobQueue* queue)
    : m_MaxJobs(maxJobs)
    , m_Queue(queue ? queue : GetJobQueue())
{
    // The root fence is captured once, here, and serves each later job that brings no dependency
    // of its own.
    if ((flags & kJobScheduleNoDependency) == 0)
        m_Dependency = m_Queue->GetRootFence();
    if (maxJobs == kWorkerCount)
        m_MaxJobs = std::max(m_Queue->GetWorkerCount(), 1);
}

JobBatch::~JobBatch()
{
    // Groups still pending are released here, so their fences can complete without a further call.
    KickJobs();
}

JobFence JobBatch::DependencyFor(const JobFence* dependsOn) const
{
    return dependsOn && dependsOn->NamesGroup() ? *dependsOn : m_Dependency;
}

void JobBatch::ScheduleJob(JobFence& out, JobFunc function, void* userData, const JobFence* dependsOn)
{
    // The fence is about to be overwritten, so the group it still names is finished first. If
    // dependsOn points at the same fence, it is empty by the time it is read and the batch's
    // default dependency applies.
    if (out.NamesGroup())
        m_Queue->WaitForGroup(out.group, out.tag, kJobWaitRunJobs);
    out = JobFence();
    JobGroup* const group = m_Queue->CreateJobGroup(1, DependencyFor(dependsOn));
    static_cast<JobNode*>(group->m_Cell.GetHead())->Set(BatchFunctionPointer(function), userData, 0);
    Append(group, 1, out);
}

void JobBatch::ScheduleJobForEach(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                                  const JobFence* dependsOn)
{
    if (out.NamesGroup())
        m_Queue->WaitForGroup(out.group, out.tag, kJobWaitRunJobs);
    out = JobFence();
    // With no items there is no group: the fence stays empty and the completion function is not
    // called.
    if (count == 0)
        return;
    JobGroup* const group = m_Queue->CreateJobGroup(count, DependencyFor(dependsOn));
    uint32_t index = 0;
    // Each node carries its own index in the same word as the two flags, so the index must fit in
    // the bits they leave free.
    for (JobNode* node = static_cast<JobNode*>(group->m_Cell.GetHead()); node; node = static_cast<JobNode*>(node->m_Next))
        node->Set(BatchFunctionPointer(function), userData, kJobNodeWithIndex | kJobNodeFromList | index++);
    if (completion)
    {
        group->m_CompletionFunction = completion;
        group->m_CompletionData = userData;
    }
    Append(group, static_cast<int32_t>(count), out);
}

void JobBatch::Append(JobGroup* group, int32_t jobs, JobFence& out)
{
    m_Queue->AddPendingJobs(jobs);
    // The batch holds the scheduler's reference until a worker takes the group.
    // Nothing else has seen the new group yet, so a plain store does: a locked
    // operation here would wait for every store of its set-up to drain.
    const uint32_t countWithCompletion = static_cast<uint32_t>(jobs) + (group->m_CompletionFunction ? 1u : 0u);
    group->m_Count.store(countWithCompletion | kJobGroupSchedulerReference, std::memory_order_relaxed);
    if (m_Last)
        m_Last->m_Node->Link(group->m_Node);
    else
        m_First = group;
    m_Last = group;
    // The fence is written before a possible kick, because afterwards workers may already be
    // running the group.
    out = JobFence{group, static_cast<uint32_t>(group->m_Cell.GetTag() + 2)};
    m_PendingJobs += jobs;
    // Groups are not split at the limit. With a limit of 4, a first group of 3 jobs waits and a
    // second of 3 raises the total to 6, which kicks both.
    if (m_MaxJobs != kUnlimited && m_PendingJobs >= m_MaxJobs)
        KickJobs();
}

void JobBatch::KickJobs()
{
    if (!m_First)
        return;
    m_Queue->KickGroups(m_First, m_Last);
    m_First = nullptr;
    m_Last = nullptr;
    m_PendingJobs = 0;
}

JobBatch* GetGlobalJobBatch()
{
    return gGlobalJobBatch;
}

void CreateGlobalJobBatch()
{
    if (gGlobalJobBatch)
        return;
    void* const memory = AllocateMemory(sizeof(JobBatch), alignof(JobBatch), kMemJobScheduler, 0, kSourceFile, __LINE__);
    gGlobalJobBatch = new (memory) JobBatch(0, JobBatch::kUnlimited);
}

void DestroyGlobalJobBatch()
{
    if (!gGlobalJobBatch)
        return;
    gGlobalJobBatch->~JobBatch();
    FreeMemory(gGlobalJobBatch, kMemJobScheduler);
    gGlobalJobBatch = nullptr;
}
