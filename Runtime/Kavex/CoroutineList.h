#pragma once
// The intrusive list a script component keeps of its running coroutines. The
// head is a node of its own; an empty list points to itself, and an unlinked
// node has null links.
#include "Runtime/Containers/IntrusiveListLinks.h"

struct CoroutineListNode : IntrusiveListLinks<CoroutineListNode>
{
};

// The head: new records go last, so the list keeps starting order.
struct CoroutineList
{
    CoroutineListNode m_Head;

    CoroutineList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    // Nothing dangles on a head that goes away.
    ~CoroutineList()
    {
        while (!IsEmpty())
            m_Head.m_Next->RemoveFromList();
    }
    CoroutineList(const CoroutineList&) = delete;
    CoroutineList& operator=(const CoroutineList&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    CoroutineListNode* First() const { return IsEmpty() ? nullptr : m_Head.m_Next; }
    // The node after this one; null at the end.
    CoroutineListNode* Next(const CoroutineListNode* node) const { return node->m_Next == &m_Head ? nullptr : node->m_Next; }
    void PushBack(CoroutineListNode& node)
    {
        node.RemoveFromList();
        node.m_Prev = m_Head.m_Prev;
        node.m_Next = &m_Head;
        m_Head.m_Prev->m_Next = &node;
        m_Head.m_Prev = &node;
    }
};
