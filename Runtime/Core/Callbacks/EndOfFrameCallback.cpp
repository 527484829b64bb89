/*
 * Keeps two lock-free queues of callbacks and an index that says which one belongs to the current
 * frame. Enqueue wraps the callback in a node and picks a queue by that index; Run drains the
 * current queue and flips the index, so the other queue's items come up one frame later. The
 * queues are created on first use, and their destructor runs what is left before freeing them.
 */
#include "Runtime/Core/Callbacks/EndOfFrameCallback.h"
#include <atomic>
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
class EndOfFrameQueues
{
public:
    EndOfFrameQueues() : m_Queues{CreateAtomicQueue(kMemThread), CreateAtomicQueue(kMemThread)} {}

    ~EndOfFrameQueues()
    {
        RunBoth();
        DrainAndDestroyAtomicQueues(m_Queues[0], m_Queues[1], kMemThread);
    }

    EndOfFrameQueues(const EndOfFrameQueues&) = delete;
    EndOfFrameQueues& operator=(const EndOfFrameQueues&) = delete;

    void Enqueue(EndOfFrameCallback* callback, bool nextFrame)
    {
        AtomicNode* node = AllocAtomicNode();
        if (!node)
            return;
        node->SetData(0, callback);
        const int32_t current = m_Current.load(std::memory_order_acquire);
        // Counted before the node can be dequeued, so the matching subtraction cannot take the
        // unsigned count below zero.
        m_Queued.fetch_add(1, std::memory_order_relaxed);
        // With current 0, a next-frame item goes to queue 1: this frame's Run drains queue 0 and
        // sets current to 1, and the next Run reaches the item.
        m_Queues[nextFrame ? 1 - current : current]->Enqueue(node);
    }

    void Run()
    {
        const int32_t current = m_Current.load(std::memory_order_acquire);
        RunQueue(current);
        // Flipped only after the drain, so callbacks that queue more work while running still have
        // this frame and the next told apart correctly.
        m_Current.store(1 - current, std::memory_order_release);
    }

    void RunBoth()
    {
        const int32_t current = m_Current.load(std::memory_order_acquire);
        RunQueue(current);
        RunQueue(1 - current);
    }

    uint64_t GetQueuedCount() const { return m_Queued.load(std::memory_order_relaxed); }

private:
    void RunQueue(int32_t index)
    {
        AtomicQueue* queue = m_Queues[index];
        if (!queue)
            return;
        while (AtomicNode* node = queue->Dequeue())
        {
            EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->m_Data[0]);
            m_Queued.fetch_sub(1, std::memory_order_relaxed);
            // The callback may free itself here, so only the node is touched afterwards.
            callback->Invoke();
            FreeAtomicNode(node);
        }
    }

    AtomicQueue* m_Queues[2];
    std::atomic<int32_t> m_Current{0};
    std::atomic<uint64_t> m_Queued{0};
};

RuntimeStatic<EndOfFrameQueues> gEndOfFrameQueues(kMemThread, "Misc", "EndOfFrameCallback", RuntimeStaticCreation::kOnFirstUse);
} // namespace

void EndOfFrameCallback::Enqueue(EndOfFrameCallback* callback, bool nextFrame)
{
    if (!callback)
        return;
    if (EndOfFrameQueues* queues = gEndOfFrameQueues.Get())
        queues->Enqueue(callback, nextFrame);
}

void EndOfFrameCallback::Run()
{
    if (EndOfFrameQueues* queues = gEndOfFrameQueues.Get())
        queues->Run();
}

void EndOfFrameCallback::RunBothQueues()
{
    // Does not create the queues just to find them empty.
    if (gEndOfFrameQueues.IsCreated())
        gEndOfFrameQueues->RunBoth();
}

uint64_t EndOfFrameCallback::GetQueuedCount()
{
    return gEndOfFrameQueues.IsCreated() ? gEndOfFrameQueues->GetQueuedCount() : 0;
}
