#pragma once
// A first-in first-out queue of upload commands linked through their own
// queueNext: any number of threads push (one exchange each), one thread at a
// time pops (no atomic read-modify-write). A push that has swapped the tail
// but not linked yet reads as empty for that moment.
#include <atomic>
#include "Runtime/Graphics/AsyncUploadTypes.h"

class AsyncUploadCommandQueue
{
public:
    AsyncUploadCommandQueue() : m_Head(&m_Stub), m_Tail(&m_Stub) {}
    AsyncUploadCommandQueue(const AsyncUploadCommandQueue&) = delete;
    AsyncUploadCommandQueue& operator=(const AsyncUploadCommandQueue&) = delete;

    void Push(AsyncUploadCommand* command)
    {
        command->queueNext.store(nullptr, std::memory_order_relaxed);
        AsyncUploadCommand* previous = m_Tail.exchange(command, std::memory_order_acq_rel);
        previous->queueNext.store(command, std::memory_order_release);
    }

    // The consumer: null when empty (or while a push is half done).
    AsyncUploadCommand* Pop()
    {
        AsyncUploadCommand* head = m_Head;
        AsyncUploadCommand* next = head->queueNext.load(std::memory_order_acquire);
        if (head == &m_Stub)
        {
            if (!next)
                return nullptr;
            m_Head = next;
            head = next;
            next = next->queueNext.load(std::memory_order_acquire);
        }
        if (next)
        {
            m_Head = next;
            return head;
        }
        if (m_Tail.load(std::memory_order_acquire) != head)
            return nullptr;
        // The last command: the stub goes behind it so that it can be taken.
        Push(&m_Stub);
        next = head->queueNext.load(std::memory_order_acquire);
        if (!next)
            return nullptr;
        m_Head = next;
        return head;
    }

    // The consumer's view.
    bool IsEmpty() const { return m_Head == &m_Stub && m_Stub.queueNext.load(std::memory_order_acquire) == nullptr; }

private:
    AsyncUploadCommand* m_Head;
    alignas(64) std::atomic<AsyncUploadCommand*> m_Tail;
    AsyncUploadCommand m_Stub;
};
