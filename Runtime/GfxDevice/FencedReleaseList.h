#pragma once
// Objects the GPU may still use, released once a fence value has passed.
// A list keeps its nodes newest first (falling fence values); a release up
// to a fence keeps the newest node at or below it as the list's anchor and
// releases every older one. The queue holds lists until they are done.
#include <atomic>
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

class AtomicQueue;
class AtomicStack;

class FencedReleaseNode
{
public:
    virtual ~FencedReleaseNode() = default;
    // Gives the object up; the node may free itself.
    virtual void Release() = 0;

    uint64_t fence = 0;
    FencedReleaseNode* next = nullptr;
};

class FencedReleaseList
{
public:
    static constexpr uint64_t kReleaseAll = ~uint64_t(0);

    FencedReleaseList() = default;
    // Releases every node, the head last.
    ~FencedReleaseList();
    FencedReleaseList(const FencedReleaseList&) = delete;
    FencedReleaseList& operator=(const FencedReleaseList&) = delete;

    // The node's fence must not be below the current head's.
    void Push(FencedReleaseNode* node);
    // True when the list is left with at most one node.
    bool ReleaseUpTo(uint64_t fence);
    bool IsEmpty();
    int32_t GetNodeCount();

    void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // True when that was the last reference.
    bool RemoveReference() { return m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

private:
    FencedReleaseNode* m_Head = nullptr;
    std::atomic<int32_t> m_RefCount{1};
    Mutex m_Mutex;
};

// The process-wide queue of lists waiting for their fences.
class FencedReleaseQueue
{
public:
    FencedReleaseQueue();
    // Processes with the largest fence, then frees the spare nodes.
    ~FencedReleaseQueue();
    FencedReleaseQueue(const FencedReleaseQueue&) = delete;
    FencedReleaseQueue& operator=(const FencedReleaseQueue&) = delete;

    // The queue takes a reference to the list.
    void Enqueue(FencedReleaseList* list);
    // Lists that are empty or done lose the queue's reference (deleted at
    // zero); the others stay queued.
    void Process(uint32_t fence);

private:
    AtomicQueue* m_Queue;
    AtomicStack* m_FreeNodes;
};

// A list under the GfxDevice label holding one reference: the queue deletes
// the lists it was given this way when their last reference goes.
FencedReleaseList* NewFencedReleaseList();
// Drops one reference; deletes the list at zero.
void ReleaseFencedReleaseList(FencedReleaseList* list);

// Null outside the engine's start-up and shut-down.
FencedReleaseQueue* GetFencedReleaseQueue();
