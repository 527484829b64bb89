#include "Runtime/Jobs/Internal/JobGroup.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadExitActions.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";

AtomicStack* gGroupPool = nullptr;
AtomicStack* gNodePool = nullptr;
// The side pools: groups and nodes that the other threads took return here
// and only those threads take from here. The main thread's whole takes would
// otherwise leave such a thread (the render thread) an emptied shared pool
// time and again, and each time it allocated anew while the main thread's
// spares grew by as much.
AtomicStack* gSideGroupPool = nullptr;
AtomicStack* gSideNodePool = nullptr;
// Push-only lists of everything allocated; walked once when the pools go.
std::atomic<JobGroup*> gAllGroups{nullptr};
std::atomic<JobGroupNode*> gAllGroupNodes{nullptr};
std::atomic<JobNode*> gAllJobNodes{nullptr};

// Job nodes a thread returns gather in a short chain of its own that goes to
// the shared pool in one push, and the main thread and the workers, which
// schedule the jobs, take the shared pool's whole chain in one pop when they
// need nodes and keep what they did not use as spares. Either way the pool's
// head does not bounce between cores once per job. Other threads take one at
// a time, from the side pool first: one that schedules now and then (the
// render thread) would keep the rest of the pool for long, and the main
// thread, finding it empty, would allocate anew, so the pools would grow with
// every such take.
// The generation tells chains left from pools since destroyed.
constexpr int kReturnedChainFlush = 64;
struct LocalNodes
{
    uint64_t generation;
    JobNode* returnedFirst;
    JobNode* returnedLast;
    int returnedCount;
    JobNode* spares;
};
constinit thread_local LocalNodes tLocalNodes __attribute__((tls_model("initial-exec"))) = {};

// Groups gather the same way: the groups a thread completes go to its own chain,
// handed out again first (the most recently recycled first), and a thread short
// of groups takes the whole shared pool at once when it is one that takes
// pools whole, one group otherwise (from the side pool first). Recycling
// outside the completion of a job goes straight to the shared pool, so any
// thread sees it next.
constexpr int kLocalGroupChainFlush = 64;
struct LocalGroups
{
    uint64_t generation;
    AtomicNode* first;
    AtomicNode* last;
    int count;
    AtomicNode* spares;
};
constinit thread_local LocalGroups tLocalGroups __attribute__((tls_model("initial-exec"))) = {};
std::atomic<uint64_t> gPoolGeneration{1};

// A thread that took chains from the shared pools hands back what it still
// holds when it ends, so threads that come and go do not strand pooled groups
// and nodes. Armed on the first bulk take (registering the clean-up costs a
// little, once per thread); a thread whose end cannot hand them back takes
// items one at a time.
constinit thread_local bool tPoolChainsArmed = false;
constinit thread_local bool tPoolChainsRefused = false;

void FlushPoolChainsAtThreadExit()
{
    if (JobPoolsExist())
        FlushLocalPoolChains(true);
}

bool ArmPoolChainsAtThreadExit()
{
    if (tPoolChainsArmed || tPoolChainsRefused)
        return tPoolChainsArmed;
    tPoolChainsArmed = AddThreadExitAction(&FlushPoolChainsAtThreadExit);
    tPoolChainsRefused = !tPoolChainsArmed;
    return tPoolChainsArmed;
}

// Every group and group node takes whole cache lines of its own: neighbours
// are in use on other threads at the same time, and a prefetch of an item's
// lines then covers all of it. Job nodes stay packed: a parallel-for walks
// thousands of them, and that walk was slower with a line each.
constexpr size_t kCacheLine = 64;

void* AllocatePoolItem(size_t bytes, int line)
{
    const size_t wholeLines = (bytes + kCacheLine - 1) & ~(kCacheLine - 1);
    return AllocateMemory(wholeLines, kCacheLine, kMemThread, 0, kSourceFile, line);
}

// Pooled groups and nodes were last written by the thread that recycled them,
// usually another one: ask for the lines of the next one in the chain while
// this one is set up, so the next schedule call does not wait for them.
void PrefetchForWrite(const void* address, size_t bytes)
{
    const char* const begin = static_cast<const char*>(address);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(begin + offset, 1, 3);
}

// A thread that schedules a chain of groups asks for the next one a few
// dozen nanoseconds before it uses it, less than the lines take to come from
// another core: so the groups one and two ahead are asked for (the first
// mostly is here by now), and the node three ahead. The nodes read here were
// asked for one and two calls earlier.
void PrefetchNextGroups(const AtomicNode* next)
{
    if (!next)
        return;
    PrefetchForWrite(next->m_Data[0], sizeof(JobGroup));
    const AtomicNode* const second = next->m_Next;
    if (!second)
        return;
    PrefetchForWrite(second->m_Data[0], sizeof(JobGroup));
    PrefetchForWrite(second->m_Next, sizeof(JobGroupNode));
}

bool TakesPoolsWhole()
{
    return (IsJobWorkerThread() || IsMainThread()) && ArmPoolChainsAtThreadExit();
}

LocalNodes& GetLocalNodes()
{
    LocalNodes& local = tLocalNodes;
    const uint64_t generation = gPoolGeneration.load(std::memory_order_relaxed);
    if (local.generation != generation)
        local = LocalNodes{generation, nullptr, nullptr, 0, nullptr};
    return local;
}

LocalGroups& GetLocalGroups()
{
    LocalGroups& local = tLocalGroups;
    const uint64_t generation = gPoolGeneration.load(std::memory_order_relaxed);
    if (local.generation != generation)
        local = LocalGroups{generation, nullptr, nullptr, 0, nullptr};
    return local;
}

void FlushLocalGroups(LocalGroups& local)
{
    if (local.first)
        gGroupPool->PushAll(local.first, local.last);
    local.first = local.last = nullptr;
    local.count = 0;
}

// Detaches the dependency array; the group node then carries the group to a pool.
AtomicNode* PrepareForPool(JobGroup* group)
{
    if (group->m_Dependencies)
    {
        FreeMemory(group->m_Dependencies, MemLabelId{group->m_DependencyLabel});
        group->m_Dependencies = nullptr;
    }
    AtomicNode* const node = group->m_Node;
    node->SetData(0, group);
    return node;
}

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
    gSideGroupPool = CreateAtomicStack();
    gSideNodePool = CreateAtomicStack();
}

size_t CountAllocatedJobGroups()
{
    size_t count = 0;
    for (const JobGroup* group = gAllGroups.load(); group; group = group->m_AllNext)
        ++count;
    return count;
}

bool JobPoolsExist()
{
    return gGroupPool != nullptr;
}

AtomicNode* AllocateJobGroupNode()
{
    void* const memory = AllocatePoolItem(sizeof(JobGroupNode), __LINE__);
    JobGroupNode* const node = new (memory) JobGroupNode();
    node->m_Next = nullptr;
    node->ClearData();
    Track(gAllGroupNodes, node);
    return node;
}

JobGroup* AcquireJobGroup()
{
    LocalGroups& local = GetLocalGroups();
    AtomicNode* node = local.first;
    bool ownsNext = true;
    if (node)
    {
        local.first = node->m_Next;
        if (--local.count == 0)
            local.last = nullptr;
    }
    else if (local.spares || TakesPoolsWhole())
    {
        if (!local.spares)
        {
            local.spares = gGroupPool->PopAll();
        }
        node = local.spares;
        if (node)
            local.spares = node->m_Next;
    }
    else
    {
        // The node after it is the pool's now, another thread's to take:
        // nothing of it is read here.
        node = gSideGroupPool->Pop();
        if (!node)
            node = gGroupPool->Pop();
        ownsNext = false;
    }
    if (node)
    {
        JobGroup* const group = static_cast<JobGroup*>(node->m_Data[0]);
        group->m_SidePool = !ownsNext;
        if (ownsNext)
            PrefetchNextGroups(node->m_Next);
        node->Link(nullptr);
        node->SetData(1, nullptr);
        node->SetData(2, nullptr);
        group->m_Node = node;
        return group;
    }
    node = AllocateJobGroupNode();
    void* const memory = AllocatePoolItem(sizeof(JobGroup), __LINE__);
    JobGroup* const group = new (memory) JobGroup();
    group->m_Cell.Clear();
    group->m_Count.store(0, std::memory_order_relaxed);
    group->m_Dependencies = nullptr;
    group->m_Manual.store(0, std::memory_order_relaxed);
    group->m_SidePool = !TakesPoolsWhole();
    Track(gAllGroups, group);
    node->SetData(0, group);
    group->m_Node = node;
    return group;
}

void RecycleJobGroup(JobGroup* group)
{
    if (group->m_SidePool)
    {
        gSideGroupPool->Push(PrepareForPool(group));
        return;
    }
    // Groups this thread recycled earlier go first, so the pool stays in the
    // order of recycling: the last one recycled is the next one handed out.
    FlushLocalGroups(GetLocalGroups());
    gGroupPool->Push(PrepareForPool(group));
}

void RecycleJobGroupLocally(JobGroup* group)
{
    if (group->m_SidePool)
    {
        gSideGroupPool->Push(PrepareForPool(group));
        return;
    }
    AtomicNode* const node = PrepareForPool(group);
    LocalGroups& local = GetLocalGroups();
    node->Link(local.first);
    local.first = node;
    if (!local.last)
        local.last = node;
    if (++local.count >= kLocalGroupChainFlush)
        FlushLocalGroups(local);
}

namespace
{
JobNode* NewJobNode()
{
    void* const memory = AllocateMemory(sizeof(JobNode), 16, kMemThread, 0, kSourceFile, __LINE__);
    JobNode* const node = new (memory) JobNode();
    node->m_Next = nullptr;
    Track(gAllJobNodes, node);
    return node;
}
}

JobNode* AcquireJobNode()
{
    JobNode* last = nullptr;
    return AcquireJobNodes(1, last);
}

JobNode* AcquireJobNodes(uint32_t count, JobNode*& last)
{
    LocalNodes& local = GetLocalNodes();
    JobNode* first = nullptr;
    last = nullptr;
    uint32_t taken = 0;
    // Moves nodes from the front of a private chain to the result.
    auto take = [&](JobNode*& chain) {
        while (chain && taken < count)
        {
            JobNode* const node = chain;
            chain = static_cast<JobNode*>(node->m_Next);
            node->Link(nullptr);
            if (last)
                last->Link(node);
            else
                first = node;
            last = node;
            ++taken;
        }
        // The next node was asked for at the last take; the one after it now.
        if (chain)
        {
            PrefetchForWrite(chain, sizeof(JobNode));
            PrefetchForWrite(chain->m_Next, sizeof(JobNode));
        }
    };
    take(local.returnedFirst);
    local.returnedCount -= static_cast<int>(taken);
    if (!local.returnedFirst)
        local.returnedLast = nullptr;
    take(local.spares);
    bool side = false;
    if (taken < count && !local.spares)
    {
        side = !TakesPoolsWhole();
        if (!side)
        {
            local.spares = static_cast<JobNode*>(gNodePool->PopAll());
            take(local.spares);
        }
    }
    for (; taken < count; ++taken)
    {
        JobNode* node = side ? static_cast<JobNode*>(gSideNodePool->Pop()) : nullptr;
        if (!node)
            node = static_cast<JobNode*>(gNodePool->Pop());
        if (!node)
            break;
        node->m_SidePool = side;
        node->Link(nullptr);
        if (last)
            last->Link(node);
        else
            first = node;
        last = node;
    }
    for (; taken < count; ++taken)
    {
        JobNode* const node = NewJobNode();
        node->m_SidePool = side;
        // The last node may be one popped from the shared pool just above,
        // whose next a losing pop can still read: an atomic store.
        if (last)
            last->Link(node);
        else
            first = node;
        last = node;
    }
    return first;
}

void ReleaseJobNode(JobNode* node)
{
    if (node->m_SidePool)
    {
        gSideNodePool->Push(node);
        return;
    }
    LocalNodes& local = GetLocalNodes();
    node->Link(local.returnedFirst);
    local.returnedFirst = node;
    if (!local.returnedLast)
        local.returnedLast = node;
    if (++local.returnedCount < kReturnedChainFlush)
        return;
    gNodePool->PushAll(local.returnedFirst, local.returnedLast);
    local.returnedFirst = local.returnedLast = nullptr;
    local.returnedCount = 0;
}

void FlushLocalPoolChains(bool withSpares)
{
    LocalGroups& groups = GetLocalGroups();
    FlushLocalGroups(groups);
    if (withSpares && groups.spares)
    {
        AtomicNode* spareLast = groups.spares;
        while (spareLast->m_Next)
            spareLast = spareLast->m_Next;
        gGroupPool->PushAll(groups.spares, spareLast);
        groups.spares = nullptr;
    }
    LocalNodes& local = GetLocalNodes();
    if (local.returnedFirst)
        gNodePool->PushAll(local.returnedFirst, local.returnedLast);
    local.returnedFirst = local.returnedLast = nullptr;
    local.returnedCount = 0;
    // The spares' end is found by walking them: only when the thread is done.
    if (withSpares && local.spares)
    {
        JobNode* spareLast = local.spares;
        while (spareLast->m_Next)
            spareLast = static_cast<JobNode*>(spareLast->m_Next);
        gNodePool->PushAll(local.spares, spareLast);
        local.spares = nullptr;
    }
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
    gPoolGeneration.fetch_add(1);
    DestroyAtomicStack(gGroupPool);
    DestroyAtomicStack(gNodePool);
    DestroyAtomicStack(gSideGroupPool);
    DestroyAtomicStack(gSideNodePool);
    gGroupPool = nullptr;
    gNodePool = nullptr;
    gSideGroupPool = nullptr;
    gSideNodePool = nullptr;
}
