#pragma once
// The transport's lock-free queue of pointer-size values between one
// producer thread and one consumer thread, on a linked list of nodes that
// are made in advance and recycled by the producer: once warm, pushing and
// popping allocate nothing. Nodes are freed only with the queue.
#include <atomic>
#include <cstdint>

class PYLNMessageQueue
{
public:
    explicit PYLNMessageQueue(uint32_t nodesInAdvance);
    ~PYLNMessageQueue();
    PYLNMessageQueue(const PYLNMessageQueue&) = delete;
    PYLNMessageQueue& operator=(const PYLNMessageQueue&) = delete;

    // Producer only.
    void Push(void* value)
    {
        Node* node = TakeNode();
        node->next.store(nullptr, std::memory_order_relaxed);
        node->value = value;
        m_Pushed.store(m_Pushed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        m_Tail->next.store(node, std::memory_order_release);
        m_Tail = node;
    }
    // Consumer only; false when empty.
    bool Pop(void** value)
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
    template <class T>
    bool Pop(T** value)
    {
        void* popped = nullptr;
        if (!Pop(&popped))
            return false;
        *value = static_cast<T*>(popped);
        return true;
    }

    // The items pushed and not yet popped, as either side last published them.
    int32_t GetCount() const
    {
        // Popped first: an item is popped only after its push was counted, so
        // the difference never goes below zero.
        const uint32_t popped = m_Popped.load(std::memory_order_acquire);
        const uint32_t pushed = m_Pushed.load(std::memory_order_acquire);
        return int32_t(pushed - popped);
    }
    // Nodes made so far, the first one and those made in advance included.
    uint32_t GetAllocatedNodeCount() const { return m_AllocatedNodes.load(std::memory_order_relaxed); }

private:
    struct Node
    {
        std::atomic<Node*> next;
        void* value;
    };
    Node* NewNode();
    // A recycled node, else a new one.
    Node* TakeNode()
    {
        if (m_FirstRecycled == m_ConsumerCopy)
            m_ConsumerCopy = m_Consumer.load(std::memory_order_acquire);
        if (m_FirstRecycled == m_ConsumerCopy)
            return NewNode();
        Node* node = m_FirstRecycled;
        m_FirstRecycled = node->next.load(std::memory_order_relaxed);
        return node;
    }

    // Producer side: the newest node, the oldest recycled one, and the
    // producer's copy of the consumer's position (nodes before it are free).
    Node* m_Tail;
    Node* m_FirstRecycled;
    Node* m_ConsumerCopy;
    // The first node and those made in advance, in one block.
    Node* m_Block;
    uint32_t m_BlockSize;
    std::atomic<uint32_t> m_AllocatedNodes{0};
    // The item count is kept as two totals, each written by one side only, so
    // that neither side's step needs a read-modify-write of a shared line.
    std::atomic<uint32_t> m_Pushed{0};
    // Consumer side, on its own cache line: the last node consumed and the
    // items popped.
    alignas(64) std::atomic<Node*> m_Consumer;
    std::atomic<uint32_t> m_Popped{0};
};
