#pragma once
// Pooled, reference-counted packet and message buffers of the transport
// (PYLNPacket) and the buses that own them: "ReceivedMessagesBus",
// "SentMessagesBus" and "SentPacketBus". One thread takes a bus's buffers;
// the last reference may be dropped on that thread or on the other one, and
// a buffer released elsewhere comes back through the bus's give-back queue.
#include <atomic>
#include <cstdint>
#include <pthread.h>
#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Runtime/Utilities/MemoryPool.h"

class PYLNMessageBus;

constexpr uint32_t kPYLNPacketHeaderSize = 176;

// The header in front of a buffer's bytes.
struct PYLNPacket
{
    uint8_t m_Address[128]; // the peer's socket address
    uint32_t m_AddressLength;
    std::atomic<int32_t> m_RefCount;
    uint32_t m_Capacity; // bytes after the header
    uint16_t m_Length; // bytes in use
    uint8_t m_HostGeneration;
    uint32_t m_ReceiveTime; // ms
    int32_t m_HostId;
    PYLNMessageBus* m_Bus;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + kPYLNPacketHeaderSize; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + kPYLNPacketHeaderSize; }
};
static_assert(sizeof(PYLNPacket) <= kPYLNPacketHeaderSize, "the packet header must fit its room");

class PYLNMessageBus
{
public:
    // Buffers of dataSize bytes after the header; capacity: the most in use
    // at once (0: no limit).
    PYLNMessageBus(const char* name, uint32_t dataSize, uint32_t capacity);
    ~PYLNMessageBus();
    PYLNMessageBus(const PYLNMessageBus&) = delete;
    PYLNMessageBus& operator=(const PYLNMessageBus&) = delete;

    // A buffer with one reference and a fresh header; null when capacity
    // buffers are in use. Always called on the same thread.
    PYLNPacket* Take();
    // Buffers for one receive call, on the taking thread: as many as Take
    // would give one after another (at most count), each with a fresh header
    // but not yet counted in use. A filled one is counted with Keep; the
    // unfilled rest go back with ReturnUnfilled and serve the next call
    // without passing through the pool, so a call that fills one of eight
    // costs one buffer's bookkeeping instead of eight.
    uint32_t TakeForReceive(PYLNPacket** packets, uint32_t count);
    void Keep(PYLNPacket*) { m_InUse.fetch_add(1, std::memory_order_relaxed); }
    void ReturnUnfilled(PYLNPacket* const* packets, uint32_t count);
    void AddReference(PYLNPacket* packet);
    // Drops a reference; the last one returns the buffer to its bus.
    static void Release(PYLNPacket* packet);

    // Hands a taken buffer to the other thread, which gets it from TakeHandedOver.
    void HandOver(PYLNPacket* packet);
    PYLNPacket* TakeHandedOver();

    bool IsFull() const;
    uint32_t GetInUseCount() const { return m_InUse.load(std::memory_order_relaxed); }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetDataSize() const { return m_DataSize; }
    const char* GetName() const { return m_Name; }

    static constexpr uint32_t kMaxUnfilled = 8;

private:
    void GiveBack(PYLNPacket* packet);
    // A buffer from the give-back queue or the pool with a fresh header; null
    // when the pool has no memory.
    PYLNPacket* Fresh();

    const char* m_Name;
    MemoryPool m_Pool;
    uint32_t m_DataSize;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_InUse{0};
    std::atomic<pthread_t> m_TakingThread{};
    PYLNMessageQueue m_HandOverQueue{1};
    PYLNMessageQueue m_GiveBackQueue{1};
    // Taken for a receive call and left unfilled; the taking thread's only.
    PYLNPacket* m_Unfilled[kMaxUnfilled] = {};
    uint32_t m_UnfilledCount = 0;
};
