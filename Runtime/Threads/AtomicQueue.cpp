/*
 * Allocates and frees the nodes, stacks and queues whose lock-free operations live in the headers.
 * A queue is born with a dummy node, and since Dequeue hands back the former dummy, nodes change
 * roles as they pass through. Destruction takes no part in the lock-free protocol, so no other
 * thread may still be using the container.
 */
#include "Runtime/Threads/AtomicQueue.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Threads/AtomicQueue";
}

AtomicNode* AllocAtomicNode()
{
    void* const memory = AllocateMemory(64, 64, kMemThread, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    AtomicNode* const node = static_cast<AtomicNode*>(memory);
    node->m_Next = nullptr;
    return node;
}

void FreeAtomicNode(AtomicNode* node)
{
    FreeMemory(node, kMemThread);
}

AtomicStack* CreateAtomicStack()
{
    void* const memory = AllocateMemory(64, 64, kMemThread, 0, kSourceFile, __LINE__);
    return memory ? new (memory) AtomicStack() : nullptr;
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (!stack)
        return;
    stack->~AtomicStack();
    FreeMemory(stack, kMemThread);
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    static_assert(sizeof(AtomicQueue) == 128, "head and tail lines");
    void* const memory = AllocateMemory(sizeof(AtomicQueue), 64, label, 0, kSourceFile, __LINE__);
    void* const dummyMemory = AllocateMemory(sizeof(AtomicNode), 8, label, 0, kSourceFile, __LINE__);
    if (!memory || !dummyMemory)
    {
        // Either block may have been obtained without the other, so both are handed back.
        FreeMemory(memory, label);
        FreeMemory(dummyMemory, label);
        return nullptr;
    }
    AtomicQueue* const queue = new (memory) AtomicQueue();
    AtomicNode* const dummy = static_cast<AtomicNode*>(dummyMemory);
    dummy->m_Next = nullptr;
    dummy->ClearData();
    // Head and tail both start at the dummy, whose null next is what marks the queue as empty.
    queue->m_Head = AtomicWord128{reinterpret_cast<uint64_t>(dummy), 0};
    queue->m_Tail = dummy;
    queue->m_Label = label;
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (!queue)
        return;
    // After draining, one node remains as the dummy. With dummy D and one enqueued node A, Dequeue
    // returns D carrying A's payload, and A is freed here, so enqueued nodes must suit the queue's
    // label.
    FreeMemory(queue->m_Tail, queue->m_Label);
    queue->~AtomicQueue();
    FreeMemory(queue, label);
}

void DrainAndDestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (!queue)
        return;
    while (AtomicNode* node = queue->Dequeue())
        FreeMemory(node, label);
    DestroyAtomicQueue(queue, label);
}

void DrainAndDestroyAtomicQueues(AtomicQueue* first, AtomicQueue* second, MemLabelId label)
{
    DrainAndDestroyAtomicQueue(first, label);
    DrainAndDestroyAtomicQueue(second, label);
}
