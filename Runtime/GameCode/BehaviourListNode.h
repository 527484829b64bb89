#pragma once
// An intrusive node a behaviour embeds, one per manager it can be in. A null
// prev pointer means the node is not linked; unlinking needs no manager.
class Behaviour;

struct BehaviourListNode
{
    BehaviourListNode* m_Prev = nullptr;
    BehaviourListNode* m_Next = nullptr;
    Behaviour* m_Behaviour = nullptr;

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* behaviour) : m_Behaviour(behaviour) {}
    // A node never dangles in a list after its owner is gone.
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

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
