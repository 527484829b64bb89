#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNMessageQueue";
}

PYLNMessageQueue::PYLNMessageQueue(uint32_t nodesInAdvance)
{
    Node* first = NewNode();
    m_Tail = first;
    m_FirstRecycled = first;
    m_ConsumerCopy = first;
    m_Consumer.store(first, std::memory_order_relaxed);
    // The nodes made in advance wait in front of the first one, as consumed nodes do.
    for (uint32_t i = 0; i < nodesInAdvance; ++i)
    {
        Node* node = NewNode();
        node->next.store(m_FirstRecycled, std::memory_order_relaxed);
        m_FirstRecycled = node;
    }
}

PYLNMessageQueue::~PYLNMessageQueue()
{
    Node* node = m_FirstRecycled;
    while (node)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        FreeMemory(node, kMemNetwork);
        node = next;
    }
}

PYLNMessageQueue::Node* PYLNMessageQueue::NewNode()
{
    Node* node = static_cast<Node*>(AllocateMemory(sizeof(Node), 16, kMemNetwork, 0, kSourceFile, __LINE__));
    node->next.store(nullptr, std::memory_order_relaxed);
    node->value = nullptr;
    m_AllocatedNodes.fetch_add(1, std::memory_order_relaxed);
    return node;
}

PYLNMessageQueue::Node* PYLNMessageQueue::TakeNode()
{
    if (m_FirstRecycled == m_ConsumerCopy)
        m_ConsumerCopy = m_Consumer.load(std::memory_order_acquire);
    if (m_FirstRecycled == m_ConsumerCopy)
        return NewNode();
    Node* node = m_FirstRecycled;
    m_FirstRecycled = node->next.load(std::memory_order_relaxed);
    return node;
}

void PYLNMessageQueue::Push(void* value)
{
    Node* node = TakeNode();
    node->next.store(nullptr, std::memory_order_relaxed);
    node->value = value;
    m_Pushed.store(m_Pushed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    m_Tail->next.store(node, std::memory_order_release);
    m_Tail = node;
}

bool PYLNMessageQueue::Pop(void** value)
{
    Node* consumed = m_Consumer.load(std::memory_order_relaxed);
    Node* next = consumed->next.load(std::memory_order_acquire);
    if (!next)
        return false;
    *value = next->value;
    m_Consumer.store(next, std::memory_order_release);
    m_Popped.store(m_Popped.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
}

int32_t PYLNMessageQueue::GetCount() const
{
    // Popped first: an item is popped only after its push was counted, so the
    // difference never goes below zero.
    const uint32_t popped = m_Popped.load(std::memory_order_acquire);
    const uint32_t pushed = m_Pushed.load(std::memory_order_acquire);
    return int32_t(pushed - popped);
}
