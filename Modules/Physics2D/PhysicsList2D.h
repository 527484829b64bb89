#pragma once
// A circular doubly linked list of nodes embedded in their owners, with a
// sentinel head: a node unlinks itself, so owners leave lists on their own.
#include "Runtime/Containers/IntrusiveListLinks.h"

template <class Owner>
struct PhysicsListNode2D : IntrusiveListLinks<PhysicsListNode2D<Owner>>
{
    explicit PhysicsListNode2D(Owner* owner = nullptr) : m_Owner(owner) {}
    ~PhysicsListNode2D() { this->RemoveFromList(); }
    Owner* m_Owner;
};

template <class Owner>
class PhysicsList2D
{
public:
    using Node = PhysicsListNode2D<Owner>;

    PhysicsList2D()
    {
        m_Head.m_Prev = &m_Head;
        m_Head.m_Next = &m_Head;
    }
    PhysicsList2D(const PhysicsList2D&) = delete;
    PhysicsList2D& operator=(const PhysicsList2D&) = delete;
    // Owners outliving the list keep no pointer into it.
    ~PhysicsList2D()
    {
        while (!IsEmpty())
            m_Head.m_Next->RemoveFromList();
    }

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    // Each unlinks the node from whatever list holds it first.
    void PushFront(Node& node)
    {
        node.RemoveFromList();
        Link(node, &m_Head, m_Head.m_Next);
    }
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        Link(node, m_Head.m_Prev, &m_Head);
    }
    Node* First() const { return m_Head.m_Next == &m_Head ? nullptr : m_Head.m_Next; }
    // Null after the last node.
    Node* Next(const Node& node) const { return node.m_Next == &m_Head ? nullptr : node.m_Next; }

private:
    static void Link(Node& node, Node* prev, Node* next)
    {
        node.m_Prev = prev;
        node.m_Next = next;
        prev->m_Next = &node;
        next->m_Prev = &node;
    }

    Node m_Head;
};
