#include "Runtime/Jobs/Internal/JobGroup.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";

AtomicStack* gGroupPool = nullptr;
AtomicStack* gNodePool = nullptr;
// Push-only lists of everything allocated; walked once when the pools go.
std::atomic<JobGroup*> gAllGroups{nullptr};
std::atomic<JobGroupNode*> gAllGroupNodes{nullptr};
std::atomic<JobNode*> gAllJobNodes{nullptr};

template <class T>
void Track(std::atomic<T*>& list, T* item)
{
    T* head = list.load();
    do
        item->m_AllNext = head;
    while (!list.compare_exchange_weak(head, item));
}

template <class T>
void FreeAll(std::atomic<T*>& list)
{
    T* item = list.exchange(nullptr);
    while (item)
    {
        T* const next = item->m_AllNext;
        item->~T();
        FreeMemory(item, kMemThread);
        item = next;
    }
}
}

void EnsureJobPools()
{
    if (gGroupPool)
        return;
    gGroupPool = CreateAtomicStack();
    gNodePool = CreateAtomicStack();
}

bool JobPoolsExist()
{
    return gGroupPool != nullptr;
}

AtomicNode* AllocateJobGroupNode()
{
    void* const memory = AllocateMemory(sizeof(JobGroupNode), 16, kMemThread, 0, kSourceFile, __LINE__);
    JobGroupNode* const node = new (memory) JobGroupNode();
    node->m_Next = nullptr;
    node->m_Data[0] = node->m_Data[1] = node->m_Data[2] = nullptr;
    Track(gAllGroupNodes, node);
    return node;
}

JobGroup* AcquireJobGroup()
{
    if (AtomicNode* const node = gGroupPool->Pop())
    {
        JobGroup* const group = static_cast<JobGroup*>(node->m_Data[0]);
        node->m_Next = nullptr;
        node->m_Data[1] = node->m_Data[2] = nullptr;
        group->m_Node = node;
        return group;
    }
    AtomicNode* const node = AllocateJobGroupNode();
    void* const memory = AllocateMemory(sizeof(JobGroup), 16, kMemThread, 0, kSourceFile, __LINE__);
    JobGroup* const group = new (memory) JobGroup();
    group->m_Cell.Clear();
    group->m_Count.store(0, std::memory_order_relaxed);
    group->m_Dependencies = nullptr;
    group->m_Manual.store(0, std::memory_order_relaxed);
    Track(gAllGroups, group);
    node->m_Data[0] = group;
    group->m_Node = node;
    return group;
}

void RecycleJobGroup(JobGroup* group)
{
    if (group->m_Dependencies)
    {
        FreeMemory(group->m_Dependencies, MemLabelId{group->m_DependencyLabel});
        group->m_Dependencies = nullptr;
    }
    AtomicNode* const node = group->m_Node;
    node->m_Data[0] = group;
    gGroupPool->Push(node);
}

JobNode* AcquireJobNode()
{
    if (AtomicNode* const node = gNodePool->Pop())
        return static_cast<JobNode*>(node);
    void* const memory = AllocateMemory(sizeof(JobNode), 16, kMemThread, 0, kSourceFile, __LINE__);
    JobNode* const node = new (memory) JobNode();
    node->m_Next = nullptr;
    Track(gAllJobNodes, node);
    return node;
}

void ReleaseJobNode(JobNode* node)
{
    gNodePool->Push(node);
}

void DestroyJobPools()
{
    if (!gGroupPool)
        return;
    for (JobGroup* group = gAllGroups.load(); group; group = group->m_AllNext)
    {
        if (group->m_Dependencies)
            FreeMemory(group->m_Dependencies, MemLabelId{group->m_DependencyLabel});
    }
    FreeAll(gAllGroups);
    FreeAll(gAllGroupNodes);
    FreeAll(gAllJobNodes);
    DestroyAtomicStack(gGroupPool);
    DestroyAtomicStack(gNodePool);
    gGroupPool = nullptr;
    gNodePool = nullptr;
}
