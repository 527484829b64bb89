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
};

// A 64-byte block aligned to 64 (label "Thread") with next cleared.
AtomicNode* AllocAtomicNode();
void FreeAtomicNode(AtomicNode* node);
