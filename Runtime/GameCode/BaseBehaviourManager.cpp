#include "Runtime/GameCode/BaseBehaviourManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Scripting/ManagedTempMemScope.h"

namespace
{
const char* const kSourceFile = "Runtime/GameCode/BaseBehaviourManager";

BehaviourManager* gBehaviourManager = nullptr;
FixedBehaviourManager* gFixedBehaviourManager = nullptr;
LateBehaviourManager* gLateBehaviourManager = nullptr;
UpdateManager* gUpdateManager = nullptr;

void InitHead(BehaviourListNode& head)
{
    head.m_Prev = &head;
    head.m_Next = &head;
}

bool IsEmpty(const BehaviourListNode& head)
{
    return head.m_Next == &head;
}

void PushBack(BehaviourListNode& head, BehaviourListNode& node)
{
    node.m_Prev = head.m_Prev;
    node.m_Next = &head;
    head.m_Prev->m_Next = &node;
    head.m_Prev = &node;
}

// Moves every node of from, in order, to the tail of to; from ends empty.
void SpliceBack(BehaviourListNode& to, BehaviourListNode& from)
{
    if (IsEmpty(from))
        return;
    BehaviourListNode* first = from.m_Next;
    BehaviourListNode* last = from.m_Prev;
    first->m_Prev = to.m_Prev;
    to.m_Prev->m_Next = first;
    last->m_Next = &to;
    to.m_Prev = last;
    InitHead(from);
}

// The pass's cursor: the nodes not yet visited sit in a private head; each
// visited node goes back to the tail of the active list before it is called.
class PassIterator
{
public:
    explicit PassIterator(BehaviourListNode& active) : m_Active(active)
    {
        InitHead(m_Remaining);
        SpliceBack(m_Remaining, active);
    }
    ~PassIterator()
    {
        // Only reached early if a call unwinds: keep the unvisited nodes listed.
        SpliceBack(m_Active, m_Remaining);
    }
    PassIterator(const PassIterator&) = delete;
    PassIterator& operator=(const PassIterator&) = delete;

    Behaviour* Next()
    {
        if (IsEmpty(m_Remaining))
            return nullptr;
        // Unlink from the front and append to the active list in one step:
        // the pointers are rewritten directly, without clearing them between.
        BehaviourListNode* node = m_Remaining.m_Next;
        BehaviourListNode* next = node->m_Next;
        m_Remaining.m_Next = next;
        next->m_Prev = &m_Remaining;
        PushBack(m_Active, *node);
        m_Current = node;
        return node->m_Behaviour;
    }

private:
    BehaviourListNode m_Remaining;
    BehaviourListNode& m_Active;
    BehaviourListNode* m_Current = nullptr;
};

template <class T>
T* NewManager()
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemManager, 0, kSourceFile, __LINE__);
    return memory ? new (memory) T() : nullptr;
}

template <class T>
void DeleteManager(T*& manager)
{
    if (!manager)
        return;
    manager->~T();
    FreeMemory(manager, kMemManager);
    manager = nullptr;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager() : m_Lists(kMemManager)
{
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (OrderLists& lists : m_Lists)
    {
        // Nodes still linked are detached so their owners never write into
        // the freed heads later.
        BehaviourListNode* heads[2] = {lists.active, lists.pending};
        for (BehaviourListNode* head : heads)
        {
            while (!IsEmpty(*head))
                head->m_Next->RemoveFromList();
        }
        lists.active->~BehaviourListNode();
        lists.pending->~BehaviourListNode();
        FreeMemory(lists.active, kMemDefault);
    }
}

BaseBehaviourManager::OrderLists& BaseBehaviourManager::FindOrCreate(int32_t executionOrder)
{
    size_t index = 0;
    while (index < m_Lists.size() && m_Lists[index].executionOrder < executionOrder)
        ++index;
    if (index < m_Lists.size() && m_Lists[index].executionOrder == executionOrder)
        return m_Lists[index];

    // Both heads of an order live in one block.
    void* memory = AllocateMemory(2 * sizeof(BehaviourListNode), alignof(BehaviourListNode), kMemDefault, 0, kSourceFile, __LINE__);
    BehaviourListNode* heads = new (memory) BehaviourListNode[2];
    InitHead(heads[0]);
    InitHead(heads[1]);
    OrderLists lists{executionOrder, &heads[0], &heads[1]};
    return *m_Lists.insert(m_Lists.begin() + index, lists);
}

void BaseBehaviourManager::Register(BehaviourListNode& node, int32_t executionOrder)
{
    OrderLists& lists = FindOrCreate(executionOrder);
    node.RemoveFromList();
    PushBack(*lists.pending, node);
}

void BaseBehaviourManager::MergePendingLists()
{
    for (OrderLists& lists : m_Lists)
        SpliceBack(*lists.active, *lists.pending);
}

void BaseBehaviourManager::RunPass(BehaviourCall call)
{
    ManagedTempMemScope tempMemory;
    MergePendingLists();
    // Orders may be added during the pass, which moves entries: find the next
    // order by value each time rather than by position.
    size_t index = 0;
    while (index < m_Lists.size())
    {
        const int32_t order = m_Lists[index].executionOrder;
        {
            PassIterator iterator(*m_Lists[index].active);
            while (Behaviour* behaviour = iterator.Next())
                (behaviour->*call)();
        }
        index = 0;
        while (index < m_Lists.size() && m_Lists[index].executionOrder <= order)
            ++index;
    }
}

void BehaviourManager::Update()
{
    RunPass(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    RunPass(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    RunPass(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    RunPass(&Behaviour::Update);
}

void InitializeBehaviourManagers()
{
    if (gBehaviourManager)
        return;
    gBehaviourManager = NewManager<BehaviourManager>();
    gFixedBehaviourManager = NewManager<FixedBehaviourManager>();
    gLateBehaviourManager = NewManager<LateBehaviourManager>();
    gUpdateManager = NewManager<UpdateManager>();
}

void CleanupBehaviourManagers()
{
    DeleteManager(gBehaviourManager);
    DeleteManager(gFixedBehaviourManager);
    DeleteManager(gLateBehaviourManager);
    DeleteManager(gUpdateManager);
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return gBehaviourManager;
}

BehaviourManager& GetBehaviourManager()
{
    return *gBehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *gFixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *gLateBehaviourManager;
}
