#pragma once
// Lock-free last-in first-out list of AtomicNodes. The head is {node, version}:
// every change moves the version on, so a pop that raced with a pop and a push of
// the same node fails its compare-and-swap instead of linking a stale next.
#include <cstdint>
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class AtomicStack
{
public:
    AtomicStack() : m_Head{0, 0} {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    bool IsEmpty() const { return __atomic_load_n(&m_Head.low, __ATOMIC_ACQUIRE) == 0; }

    void Push(AtomicNode* node) { PushAll(node, node); }

    // Puts a chain already linked from first to last in front.
    void PushAll(AtomicNode* first, AtomicNode* last)
    {
        AtomicWord128 head = LoadTorn128(&m_Head);
        CompareAndSwapBackoff<> backoff;
        for (;;)
        {
            last->Link(reinterpret_cast<AtomicNode*>(head.low));
            const AtomicWord128 desired{reinterpret_cast<uint64_t>(first), head.high + 1};
            if (CompareAndSwap128(&m_Head, head, desired))
                return;
            backoff.Pause();
        }
    }

    AtomicNode* Pop()
    {
        AtomicWord128 head = LoadTorn128(&m_Head);
        CompareAndSwapBackoff<> backoff;
        for (;;)
        {
            AtomicNode* const node = reinterpret_cast<AtomicNode*>(head.low);
            if (!node)
                return nullptr;
            // The node may be popped and reused meanwhile; it stays mapped, and
            // the version makes the swap below fail in that case.
            const AtomicWord128 desired{reinterpret_cast<uint64_t>(node->Next()), head.high + 1};
            if (CompareAndSwap128(&m_Head, head, desired))
                return node;
            backoff.Pause();
        }
    }

    // Takes the whole chain; null when empty.
    AtomicNode* PopAll()
    {
        AtomicWord128 head = LoadTorn128(&m_Head);
        for (;;)
        {
            if (head.low == 0)
                return nullptr;
            const AtomicWord128 desired{0, head.high + 1};
            if (CompareAndSwap128(&m_Head, head, desired))
                return reinterpret_cast<AtomicNode*>(head.low);
        }
    }

private:
    AtomicWord128 m_Head;
};

// A stack in a 64-byte block of its own (label "Thread"), so its head owns a cache line.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
