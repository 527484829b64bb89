/*
 * Frees GPU-shared objects in two stages. Each list is a singly linked chain under its own mutex,
 * cut at the first node whose fence is reached, and the cut-off tail is released after unlocking.
 * The queue holds one reference per entry and, on each Process, drains itself, drops the lists
 * that report done and puts the rest back in order. Its carrier nodes are recycled through a free
 * stack.
 */
#include "Runtime/GfxDevice/FencedReleaseList.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void ReleaseChain(FencedReleaseNode* node)
{
    while (node)
    {
        // The link is read and cleared before Release, since the node may free itself there.
        FencedReleaseNode* const following = node->next;
        node->next = nullptr;
        node->Release();
        node = following;
    }
}

} // namespace

FencedReleaseList* NewFencedReleaseList()
{
    return new (AllocateMemory(sizeof(FencedReleaseList), alignof(FencedReleaseList), kMemGfxDevice, 0, __FILE__, __LINE__))
        FencedReleaseList();
}

void ReleaseFencedReleaseList(FencedReleaseList* list)
{
    if (!list->RemoveReference())
        return;
    // The list was built by placement new in AllocateMemory storage, so it is torn down by hand
    // under the same label.
    list->~FencedReleaseList();
    FreeMemory(list, kMemGfxDevice);
}

FencedReleaseList::~FencedReleaseList()
{
    // No fence exceeds kReleaseAll, so the head becomes the anchor and the rest go first. The head
    // is then read without the lock: no other thread may still use the list.
    ReleaseUpTo(kReleaseAll);
    ReleaseChain(m_Head);
    m_Head = nullptr;
}

void FencedReleaseList::Push(FencedReleaseNode* node)
{
    Mutex::AutoLock lock(m_Mutex);
    node->next = m_Head;
    m_Head = node;
}

// With fences 9, 7, 5, 3 and a limit of 7, the walk stops at 7, releases 5 and 3, and returns
// false as 9 and 7 remain. A limit of 2 walks to the last node and releases nothing.
bool FencedReleaseList::ReleaseUpTo(uint64_t fence)
{
    FencedReleaseNode* released = nullptr;
    bool single = true;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Head)
            return true;
        FencedReleaseNode* cut = m_Head;
        while (cut->fence > fence && cut->next)
            cut = cut->next;
        released = cut->next;
        cut->next = nullptr;
        single = m_Head->next == nullptr;
    }
    // Released outside the lock: a release may push onto another list.
    ReleaseChain(released);
    return single;
}

bool FencedReleaseList::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Head == nullptr;
}

int32_t FencedReleaseList::GetNodeCount()
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t count = 0;
    for (FencedReleaseNode* node = m_Head; node; node = node->next)
        ++count;
    return count;
}

FencedReleaseQueue::FencedReleaseQueue() : m_Queue(CreateAtomicQueue(kMemThread)), m_FreeNodes(CreateAtomicStack()) {}

FencedReleaseQueue::~FencedReleaseQueue()
{
    // Process pushes finished carriers onto the free stack, so it has to run before that stack is
    // emptied.
    Process(0xFFFFFFFFu);
    while (AtomicNode* node = m_FreeNodes->Pop())
        FreeAtomicNode(node);
    DrainAndDestroyAtomicQueue(m_Queue, kMemThread);
    DestroyAtomicStack(m_FreeNodes);
}

void FencedReleaseQueue::Enqueue(FencedReleaseList* list)
{
    // The reference is taken before the entry becomes visible, because a concurrent Process may
    // drop it at once.
    list->AddReference();
    AtomicNode* node = m_FreeNodes->Pop();
    if (!node)
        node = AllocAtomicNode();
    node->ClearData();
    node->SetData(0, list);
    m_Queue->Enqueue(node);
}

void FencedReleaseQueue::Process(uint32_t fence)
{
    AtomicNode* keptFirst = nullptr;
    AtomicNode* keptLast = nullptr;
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        FencedReleaseList* const list = static_cast<FencedReleaseList*>(node->GetData(0));
        if (list->IsEmpty() || list->ReleaseUpTo(fence))
        {
            ReleaseFencedReleaseList(list);
            m_FreeNodes->Push(node);
            continue;
        }
        // Kept entries form a private chain that goes back after the loop; enqueued here, they
        // would be dequeued again and the loop might not end.
        node->Link(nullptr);
        if (keptLast)
            keptLast->Link(node);
        else
            keptFirst = node;
        keptLast = node;
    }
    if (keptFirst)
        m_Queue->EnqueueAll(keptFirst, keptLast);
}

namespace
{
FencedReleaseQueue* gFencedReleaseQueue = nullptr;

void CreateFencedReleaseQueue(void*)
{
    gFencedReleaseQueue = new (AllocateMemory(sizeof(FencedReleaseQueue), alignof(FencedReleaseQueue), kMemGfxDevice, 0, __FILE__, __LINE__))
        FencedReleaseQueue();
}

void DestroyFencedReleaseQueue(void*)
{
    if (!gFencedReleaseQueue)
        return;
    gFencedReleaseQueue->~FencedReleaseQueue();
    FreeMemory(gFencedReleaseQueue, kMemGfxDevice);
    gFencedReleaseQueue = nullptr;
}
} // namespace

FencedReleaseQueue* GetFencedReleaseQueue()
{
    return gFencedReleaseQueue;
}

static StaticInitCleanupEntry gFencedReleaseQueueStaticInit(&CreateFencedReleaseQueue, &DestroyFencedReleaseQueue, 0);
