#pragma once
// Intrusive circular lists of the transport: timer entries, worker events and
// a worker's connections of a host are nodes embedded in their owners.
#include <cstdint>
#include "Runtime/Containers/IntrusiveListLinks.h"

struct PYLNListNode : IntrusiveListLinks<PYLNListNode>
{
    // The host whose entry this is; entries of hosts that are gone are dropped.
    uint32_t m_HostId = 0;

    PYLNListNode() = default;
    // A node never outlives its place in a list.
    ~PYLNListNode() { RemoveFromList(); }
};

// A list with its own sentinel; it never moves once made.
class PYLNList
{
public:
    PYLNList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    ~PYLNList() { Clear(); }
    PYLNList(const PYLNList&) = delete;
    PYLNList& operator=(const PYLNList&) = delete;

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    // The node must not be linked.
    void PushBack(PYLNListNode* node)
    {
        node->m_Prev = m_Head.m_Prev;
        node->m_Next = &m_Head;
        m_Head.m_Prev->m_Next = node;
        m_Head.m_Prev = node;
    }
    // Unlinks and gives the first node; null when empty.
    PYLNListNode* PopFront()
    {
        if (IsEmpty())
            return nullptr;
        PYLNListNode* node = m_Head.m_Next;
        node->RemoveFromList();
        return node;
    }
    // Moves every node to the end of the other list, in order.
    void MoveAllTo(PYLNList& other)
    {
        if (IsEmpty())
            return;
        PYLNListNode* first = m_Head.m_Next;
        PYLNListNode* last = m_Head.m_Prev;
        first->m_Prev = other.m_Head.m_Prev;
        other.m_Head.m_Prev->m_Next = first;
        last->m_Next = &other.m_Head;
        other.m_Head.m_Prev = last;
        m_Head.m_Prev = m_Head.m_Next = &m_Head;
    }
    // Unlinks every node; the number unlinked.
    uint32_t Clear()
    {
        uint32_t count = 0;
        while (PopFront())
            ++count;
        return count;
    }

private:
    PYLNListNode m_Head;
};
