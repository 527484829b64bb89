#pragma once
// The links of a node in an intrusive circular list; `Node` derives from
// them. A null prev pointer means the node is not linked, and unlinking
// needs only the node itself.
template <class Node>
struct IntrusiveListLinks
{
    Node* m_Prev = nullptr;
    Node* m_Next = nullptr;

    IntrusiveListLinks() = default;
    IntrusiveListLinks(const IntrusiveListLinks&) = delete;
    IntrusiveListLinks& operator=(const IntrusiveListLinks&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!m_Prev)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
};
