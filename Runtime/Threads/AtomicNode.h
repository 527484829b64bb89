#pragma once
// The node of the lock-free stack and queue: a next pointer and three payload
// words. Nodes are pooled by their users and stay mapped while a container lives.
#include <cstddef>

struct AtomicNode
{
    AtomicNode* m_Next;
    void* m_Data[3];

    AtomicNode* Next() const { return __atomic_load_n(&m_Next, __ATOMIC_ACQUIRE); }
    void Link(AtomicNode* next) { __atomic_store_n(&m_Next, next, __ATOMIC_RELEASE); }
    // A dequeuer that lost its race may still read a node's payload after the
    // node moved on (it drops what it read): payload stores to a node that has
    // been in a queue are whole-word atomic stores, which cost a plain store.
    void SetData(int index, void* value) { __atomic_store_n(&m_Data[index], value, __ATOMIC_RELAXED); }
    void* GetData(int index) const { return __atomic_load_n(&m_Data[index], __ATOMIC_RELAXED); }
    void ClearData()
    {
        SetData(0, nullptr);
        SetData(1, nullptr);
        SetData(2, nullptr);
    }
};

// A 64-byte block aligned to 64 (label "Thread") with next cleared.
AtomicNode* AllocAtomicNode();
void FreeAtomicNode(AtomicNode* node);
