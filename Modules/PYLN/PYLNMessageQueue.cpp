#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNMessageQueue";
}

PYLNMessageQueue::PYLNMessageQueue(uint32_t nodesInAdvance) : m_BlockSize(nodesInAdvance + 1)
{
    // The nodes made in advance and the first one lie in one block, in the
    // order they are taken, so that pushes walk memory the way a ring does.
    // They wait in front of the first one (the last of the block), as consumed
    // nodes do.
    m_Block = static_cast<Node*>(AllocateMemory(sizeof(Node) * size_t(m_BlockSize), 64, kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t i = 0; i < m_BlockSize; ++i)
    {
        m_Block[i].next.store(i + 1 < m_BlockSize ? &m_Block[i + 1] : nullptr, std::memory_order_relaxed);
        m_Block[i].value = nullptr;
    }
    m_AllocatedNodes.store(m_BlockSize, std::memory_order_relaxed);
    Node* first = &m_Block[m_BlockSize - 1];
    m_Tail = first;
    m_FirstRecycled = &m_Block[0];
    m_ConsumerCopy = first;
    m_Consumer.store(first, std::memory_order_relaxed);
}

PYLNMessageQueue::~PYLNMessageQueue()
{
    Node* node = m_FirstRecycled;
    while (node)
    {
        Node* next = node->next.load(std::memory_order_relaxed);
        if (node < m_Block || node >= m_Block + m_BlockSize)
            FreeMemory(node, kMemNetwork);
        node = next;
    }
    FreeMemory(m_Block, kMemNetwork);
}

PYLNMessageQueue::Node* PYLNMessageQueue::NewNode()
{
    Node* node = static_cast<Node*>(AllocateMemory(sizeof(Node), 16, kMemNetwork, 0, kSourceFile, __LINE__));
    node->next.store(nullptr, std::memory_order_relaxed);
    node->value = nullptr;
    m_AllocatedNodes.fetch_add(1, std::memory_order_relaxed);
    return node;
}
