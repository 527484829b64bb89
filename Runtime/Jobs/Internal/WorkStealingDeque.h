#pragma once
// The ready jobs of one thread: the owner pushes and pops at the bottom without
// a locked instruction (only the last item is fought for), other threads steal
// from the top with one compare-and-swap. A fixed ring: a push into a full ring
// answers false and the caller puts the job elsewhere.
#include <atomic>
#include <cstdint>

struct AtomicNode;

class WorkStealingDeque
{
public:
    static constexpr int64_t kCapacity = 4096;

    // Owner only.
    bool Push(AtomicNode* node)
    {
        const int64_t bottom = m_OwnerBottom;
        // The top only grows: an old reading bounds the fill from above, and the
        // line thieves fight over is read only when that bound says full.
        if (bottom - m_TopSeen >= kCapacity)
        {
            m_TopSeen = m_Top.load(std::memory_order_acquire);
            if (bottom - m_TopSeen >= kCapacity)
                return false;
        }
        m_Ring[bottom & (kCapacity - 1)].store(node, std::memory_order_relaxed);
        // Release: a thief that sees the new bottom sees the slot and the job.
        m_OwnerBottom = bottom + 1;
        m_Bottom.store(bottom + 1, std::memory_order_release);
        CountOwnerOperation();
        return true;
    }

    // Owner only: the newest job, null when empty.
    AtomicNode* Pop()
    {
        const int64_t bottom = m_OwnerBottom - 1;
        if (bottom < m_Top.load(std::memory_order_relaxed))
            return nullptr; // empty: no need to announce the take
        CountOwnerOperation();
        m_Bottom.store(bottom, std::memory_order_relaxed);
        m_OwnerBottom = bottom;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        int64_t top = m_Top.load(std::memory_order_relaxed);
        if (top > bottom)
        {
            m_OwnerBottom = bottom + 1;
            m_Bottom.store(bottom + 1, std::memory_order_relaxed);
            return nullptr;
        }
        AtomicNode* node = m_Ring[bottom & (kCapacity - 1)].load(std::memory_order_relaxed);
        if (top == bottom)
        {
            // The last job: a thief may be taking it at the same moment.
            if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                node = nullptr;
            m_OwnerBottom = bottom + 1;
            m_Bottom.store(bottom + 1, std::memory_order_relaxed);
        }
        return node;
    }

    enum class StealResult
    {
        kEmpty,
        kLost, // another thread took the job first: there may be more
        kTaken,
    };

    // Any thread: the oldest job.
    StealResult Steal(AtomicNode*& node)
    {
        int64_t top = m_Top.load(std::memory_order_acquire);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const int64_t bottom = m_Bottom.load(std::memory_order_acquire);
        if (top >= bottom)
            return StealResult::kEmpty;
        node = m_Ring[top & (kCapacity - 1)].load(std::memory_order_relaxed);
        if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            return StealResult::kLost;
        return StealResult::kTaken;
    }

    // A count of the owner's kept beside the bottom: the owner writes that line
    // for every push anyway, and whoever reads the bottom gets it in the same
    // transfer. Only the owner writes it, from its own copy: a read of the
    // shared line would wait for it to come back from the threads polling it.
    void AddToOwnerCount(int32_t amount)
    {
        m_OwnerCountCopy += amount;
        m_OwnerCount.store(m_OwnerCountCopy, std::memory_order_relaxed);
    }
    int32_t GetOwnerCount() const { return m_OwnerCount.load(std::memory_order_relaxed); }

    // Grows while the owner pushes or pops, by one per kOpsPerActivityStep of
    // them: on a line of its own, so reading it seldom costs the owner a
    // transfer of the lines it writes for every job.
    static constexpr uint32_t kOpsPerActivityStep = 8;
    uint32_t GetOwnerActivity() const { return m_OwnerActivity.load(std::memory_order_relaxed); }

    // A hint for idle threads; exact only while nobody changes the deque.
    bool LooksEmpty() const
    {
        return m_Bottom.load(std::memory_order_relaxed) <= m_Top.load(std::memory_order_relaxed);
    }

private:
    void CountOwnerOperation()
    {
        if (++m_OwnerOperations % kOpsPerActivityStep == 0)
            m_OwnerActivity.store(m_OwnerOperations / kOpsPerActivityStep, std::memory_order_relaxed);
    }

    alignas(64) std::atomic<int64_t> m_Top{0};
    alignas(64) std::atomic<int64_t> m_Bottom{0};
    std::atomic<int32_t> m_OwnerCount{0};
    // The owner's own copies, on a line thieves never read.
    alignas(64) int64_t m_OwnerBottom = 0;
    int64_t m_TopSeen = 0; // its last reading of the top
    int32_t m_OwnerCountCopy = 0;
    uint32_t m_OwnerOperations = 0;
    alignas(64) std::atomic<uint32_t> m_OwnerActivity{0};
    alignas(64) std::atomic<AtomicNode*> m_Ring[kCapacity] = {};
};
