#pragma once
// Layout of job groups and job nodes, and the process-wide pools they cycle
// through. Shared by the queue, batches and the dependency walk.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/TaggedAtomicCell.h"

// Flags word of a job node.
enum JobNodeFlags : uint32_t
{
    kJobNodeIndexMask = 0x1FFFFFFF,
    kJobNodeWithIndex = 0x20000000, // call (user data, index)
    kJobNodeFromList = 0x40000000, // from a list or a parallel-for
    kJobNodeDependency = 0x80000000, // node of a dependency group
};

// Bit 31 of a group's count: the scheduler's reference.
constexpr uint32_t kJobGroupSchedulerReference = 0x80000000u;
constexpr uint32_t kJobGroupCountMask = 0x7FFFFFFFu;

// A job node: the stack link and three words (function, user data, owning
// group), then the flags. A waiter node carries the marker function and the
// waiting thread's semaphore.
struct alignas(16) JobNode : AtomicNode
{
    uint32_t m_Flags;
    bool m_SidePool = false; // taken by a thread that does not take the pools whole
    JobNode* m_AllNext; // every node ever allocated, for the final free

    void* GetFunction() const { return m_Data[0]; }
    void* GetUserData() const { return m_Data[1]; }
    JobGroup* GetGroup() const { return static_cast<JobGroup*>(m_Data[2]); }
    void Set(void* function, void* userData, uint32_t flags)
    {
        m_Data[0] = function;
        m_Data[1] = userData;
        m_Flags = flags;
    }
    void SetGroup(JobGroup* group) { m_Data[2] = group; }
    JobNode* NextJob() const { return static_cast<JobNode*>(Next()); }
};

// The group node: an AtomicNode whose first payload word is its group; it
// carries the group through the group queue and the group pool.
struct alignas(16) JobGroupNode : AtomicNode
{
    JobGroupNode* m_AllNext;
};

struct alignas(16) JobGroup
{
    // Pending: own chain of job nodes; released: chain of dependants;
    // complete: null. Tag t held, t + 1 released, t + 2 complete.
    TaggedAtomicCell m_Cell;
    std::atomic<uint32_t> m_Count; // jobs left (+1 for a completion), bit 31 the scheduler's
    bool m_SidePool = false; // taken by a thread that does not take the pools whole
    JobNode* m_Tail;
    JobFunc m_CompletionFunction;
    void* m_CompletionData;
    AtomicNode* m_Node;
    JobFence* m_Dependencies;
    JobFence m_Dependency;
    int32_t m_DependencyCount;
    uint8_t m_Mode;
    std::atomic<uint8_t> m_Manual;
    uint16_t m_DependencyLabel;
    JobGroup* m_AllNext;
};

// The pools shared by every queue: created with the first queue, emptied by
// DestroyJobPools. Nothing is freed while a queue lives. What the threads
// that do not take the pools whole (neither the main thread nor a worker)
// take goes back to side pools of their own, wherever it is recycled.
JobGroup* AcquireJobGroup();
void RecycleJobGroup(JobGroup* group);
// The same through a chain of the calling thread (the thread that completed
// the group), handed out to it again first; the chain reaches the shared pool
// when full or when flushed.
void RecycleJobGroupLocally(JobGroup* group);
JobNode* AcquireJobNode();
// A chain of count (> 0) nodes linked through their next words; last receives its end.
JobNode* AcquireJobNodes(uint32_t count, JobNode*& last);
// Returned nodes may wait in a short chain of the calling thread before they
// reach the shared pool.
void ReleaseJobNode(JobNode* node);
// Hands the calling thread's chains of returned groups and nodes to the shared
// pools, with the spare nodes it took when asked (a thread that is done).
void FlushLocalPoolChains(bool withSpares);
// A group node that belongs to the pools, not yet carrying a group.
AtomicNode* AllocateJobGroupNode();
void EnsureJobPools();
// Frees every group, group node and job node ever allocated.
void DestroyJobPools();
bool JobPoolsExist();
// Groups allocated since the pools were created (pooled or in use).
size_t CountAllocatedJobGroups();
