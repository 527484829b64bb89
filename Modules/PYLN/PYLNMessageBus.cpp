/*
 * Hands out reference-counted packet buffers of one size, with an optional limit on how many are
 * in use. Take and TakeForReceive give packets holding one reference, and the last Release returns
 * the buffer to the bus stored in it. HandOver and TakeHandedOver pass packets along a separate
 * queue.
 */
#include "Modules/PYLN/PYLNMessageBus.h"
#include <cstring>
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Buffers stay 16-byte aligned one after another in a block.
uint32_t BusBubbleSize(uint32_t dataSize)
{
    // Rounds up to a multiple of 16: a sum of 100 gives 112, and 112 stays 112.
    return (dataSize + kPYLNPacketHeaderSize + 15u) & ~15u;
}

uint32_t BusBlockSize(uint32_t bubbleSize)
{
    return (bubbleSize * 1024u / MemoryPool::kBlockGranularity) * MemoryPool::kBlockGranularity + MemoryPool::kBlockGranularity;
}
} // namespace

PYLNMessageBus::PYLNMessageBus(const char* name, uint32_t dataSize, uint32_t capacity)
    : m_Name(name), m_Pool(kMemNetwork, true, name, BusBubbleSize(dataSize), BusBlockSize(BusBubbleSize(dataSize)), 16),
      m_DataSize(dataSize), m_Capacity(capacity)
{
}

PYLNMessageBus::~PYLNMessageBus() = default;

bool PYLNMessageBus::IsFull() const
{
    // A capacity of 0 means no limit.
    return m_Capacity != 0 && m_InUse.load(std::memory_order_relaxed) >= m_Capacity;
}

PYLNPacket* PYLNMessageBus::Take()
{
    if (IsFull())
        return nullptr;
    m_TakingThread.store(GetCurrentThreadID(), std::memory_order_relaxed);
    PYLNPacket* packet = Fresh();
    if (packet)
        m_InUse.fetch_add(1, std::memory_order_relaxed);
    return packet;
}

uint32_t PYLNMessageBus::TakeForReceive(PYLNPacket** packets, uint32_t count)
{
    if (m_Capacity != 0)
    {
        // With a capacity of 64 and 60 in use, a request for 16 is cut to 4.
        const uint32_t inUse = m_InUse.load(std::memory_order_relaxed);
        const uint32_t room = inUse < m_Capacity ? m_Capacity - inUse : 0;
        count = count < room ? count : room;
    }
    if (count == 0)
        return 0;
    m_TakingThread.store(GetCurrentThreadID(), std::memory_order_relaxed);
    uint32_t taken = 0;
    // Buffers kept by ReturnUnfilled are used first and do not pass through Fresh, so their
    // headers must come back as Fresh set them.
    while (taken < count && m_UnfilledCount > 0)
        packets[taken++] = m_Unfilled[--m_UnfilledCount];
    while (taken < count && (packets[taken] = Fresh()) != nullptr)
        ++taken;
    return taken;
}

void PYLNMessageBus::ReturnUnfilled(PYLNPacket* const* packets, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_UnfilledCount < kMaxUnfilled)
            m_Unfilled[m_UnfilledCount++] = packets[i];
        else
            m_Pool.Deallocate(packets[i]);
    }
}

PYLNPacket* PYLNMessageBus::Fresh()
{
    PYLNPacket* packet = nullptr;
    if (!m_GiveBackQueue.Pop(&packet))
    {
        packet = static_cast<PYLNPacket*>(m_Pool.Allocate());
        if (!packet)
            return nullptr;
        // Only memory new from the pool has its whole header zeroed; a reused buffer gets just the
        // fields below reset, and the payload is cleared in neither case.
        memset(static_cast<void*>(packet), 0, kPYLNPacketHeaderSize);
    }
    packet->m_AddressLength = 0;
    packet->m_RefCount.store(1, std::memory_order_relaxed);
    packet->m_Capacity = m_DataSize;
    packet->m_Length = 0;
    packet->m_HostGeneration = 0;
    packet->m_ReceiveTime = 0;
    packet->m_HostId = -1;
    packet->m_Bus = this;
    return packet;
}

void PYLNMessageBus::AddReference(PYLNPacket* packet)
{
    packet->m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void PYLNMessageBus::Release(PYLNPacket* packet)
{
    // The value before the subtraction is compared: of two holders the first sees 2 and the second
    // sees 1, so one alone gives the buffer back.
    if (packet->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        packet->m_Bus->GiveBack(packet);
}

void PYLNMessageBus::GiveBack(PYLNPacket* packet)
{
    m_InUse.fetch_sub(1, std::memory_order_relaxed);
    // Other threads leave the pool alone and queue the buffer, which a later Fresh picks up.
    if (IsCurrentThread(m_TakingThread.load(std::memory_order_relaxed)))
        m_Pool.Deallocate(packet);
    else
        m_GiveBackQueue.Push(packet);
}

// The count is untouched: the caller's reference goes with the packet, and whoever takes it must
// release it.
void PYLNMessageBus::HandOver(PYLNPacket* packet)
{
    m_HandOverQueue.Push(packet);
}

PYLNPacket* PYLNMessageBus::TakeHandedOver()
{
    PYLNPacket* packet = nullptr;
    return m_HandOverQueue.Pop(&packet) ? packet : nullptr;
}
