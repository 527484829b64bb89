#pragma once
// Lock-free first-in first-out queue of AtomicNodes, many producers and many
// consumers. The head always points at a dummy node whose payload is stale; the
// first element is the dummy's successor. Dequeue hands back the former dummy
// carrying the dequeued payload, and the dequeued node becomes the new dummy.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class alignas(64) AtomicQueue
{
public:
    static constexpr uint32_t kDequeueMaxPauses = 1024;
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node) { EnqueueAll(node, node); }

    // Appends a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last)
    {
        last->Link(nullptr);
        AtomicNode* const previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
        previous->Link(first);
    }

    // The former dummy holding the first element's payload, or null. A producer
    // that has swapped the tail but not linked yet reads as empty for that moment.
    AtomicNode* Dequeue()
    {
        AtomicWord128 head = LoadTorn128(&m_Head);
        CompareAndSwapBackoff<kDequeueMaxPauses> backoff;
        for (;;)
        {
            AtomicNode* const dummy = reinterpret_cast<AtomicNode*>(head.low);
            AtomicNode* const next = dummy->Next();
            if (!next)
            {
                // Tell a real empty queue from a torn read of the head.
                const AtomicWord128 again = LoadTorn128(&m_Head);
                if (again.low == head.low && again.high == head.high)
                    return nullptr;
                head = again;
                continue;
            }
            void* const payload0 = __atomic_load_n(&next->m_Data[0], __ATOMIC_RELAXED);
            void* const payload1 = __atomic_load_n(&next->m_Data[1], __ATOMIC_RELAXED);
            void* const payload2 = __atomic_load_n(&next->m_Data[2], __ATOMIC_RELAXED);
            const AtomicWord128 desired{reinterpret_cast<uint64_t>(next), head.high + 1};
            if (CompareAndSwap128(&m_Head, head, desired))
            {
                // A dequeuer that lost the race may still read these words
                // (and drop what it read): whole-word stores.
                __atomic_store_n(&dummy->m_Data[0], payload0, __ATOMIC_RELAXED);
                __atomic_store_n(&dummy->m_Data[1], payload1, __ATOMIC_RELAXED);
                __atomic_store_n(&dummy->m_Data[2], payload2, __ATOMIC_RELAXED);
                return dummy;
            }
            backoff.Pause();
        }
    }

    bool IsEmpty() const
    {
        const AtomicNode* const dummy = reinterpret_cast<const AtomicNode*>(__atomic_load_n(&m_Head.low, __ATOMIC_ACQUIRE));
        return dummy->Next() == nullptr;
    }

    MemLabelId GetLabel() const { return m_Label; }

private:
    friend AtomicQueue* CreateAtomicQueue(MemLabelId label);
    friend void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
    AtomicQueue() = default;

    // Consumers swap the head and producers the tail: each has a cache line of
    // its own, so the two sides do not slow each other down.
    AtomicWord128 m_Head; // {dummy node, version}
    MemLabelId m_Label;
    alignas(64) AtomicNode* m_Tail;
};

// A queue in one 64-byte block under the label, with its first dummy node.
AtomicQueue* CreateAtomicQueue(MemLabelId label);
// Frees the node the tail points at (the dummy of an empty queue) under the
// queue's label, then the queue under the given label. Drain first.
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
// Dequeues and frees every node under the label, then destroys the queue.
void DrainAndDestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
void DrainAndDestroyAtomicQueues(AtomicQueue* first, AtomicQueue* second, MemLabelId label);
