#pragma once
// A first-in, first-out queue from one producer thread to one consumer
// thread without locks: a chain of blocks, the first of 1,024 entries, each
// further one twice the size of the one before, appended when the last is
// full (nothing is ever copied). Each block keeps its write counter and its
// read counter on cache lines of their own; the consumer frees a block once
// it has read past its end. The blocks alive hold at most the queue's
// maximum of entries (a last block may be smaller to fit); an entry beyond
// that, or one no block could be allocated for, is refused, and the first
// allocation failure is logged. Defined for the element types the load
// operations use (SingleProducerBlockQueue.cpp).
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

template <class T>
class SingleProducerBlockQueue
{
public:
    static constexpr uint64_t kFirstBlockCapacity = 1024;
    static constexpr uint64_t kCacheLine = 64;
    static constexpr uint64_t kDefaultMaxCapacity = 4294967295u;

    // The name is the queue's in the allocation-failure message.
    explicit SingleProducerBlockQueue(MemLabelId label, uint64_t maxCapacity = kDefaultMaxCapacity, const char* name = "block queue")
        : m_Label(label), m_MaxCapacity(maxCapacity), m_Name(name)
    {
    }
    ~SingleProducerBlockQueue() { Free(); }
    SingleProducerBlockQueue(const SingleProducerBlockQueue&) = delete;
    SingleProducerBlockQueue& operator=(const SingleProducerBlockQueue&) = delete;

    // Producer. False when the queue holds its maximum or no block could be
    // allocated; the entry is then dropped.
    bool Push(const T& value);
    // Consumer: the oldest entry, left in place; false when none is visible.
    bool Peek(T& out);
    // Consumer: releases the entry Peek gave.
    void Pop();
    // Consumer's view.
    bool IsEmpty();
    // Frees every block; neither side may be using the queue.
    void Free();

    // Inspection (tests): the blocks from the consumer's on, and their capacities.
    uint64_t GetBlockCount() const;
    uint64_t GetBlockCapacity(uint64_t index) const;
    // The entries the blocks alive have room for.
    uint64_t GetLiveCapacity() const { return m_LiveCapacity.load(std::memory_order_acquire); }
    uint64_t GetMaxCapacity() const { return m_MaxCapacity; }
    // Where a block keeps its counters, from its start.
    static uint64_t GetWriteCounterOffset();
    static uint64_t GetReadCounterOffset();

private:
    struct Block
    {
        alignas(kCacheLine) std::atomic<uint64_t> written;
        alignas(kCacheLine) std::atomic<uint64_t> read;
        alignas(kCacheLine) std::atomic<Block*> next;
        uint64_t capacity;
        T* Items() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + ItemsOffset()); }
        static uint64_t ItemsOffset() { return (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T); }
    };

    // Producer: a block of at most the capacity asked that keeps the live
    // capacity within the maximum; null when none fits or none was allocated.
    Block* NewBlock(uint64_t capacity);
    void FreeBlock(Block* block);
    // Consumer: the block to read from, past any exhausted block that has a successor.
    Block* ReadBlock();

    MemLabelId m_Label;
    uint64_t m_MaxCapacity;
    const char* m_Name;
    std::atomic<uint64_t> m_LiveCapacity{0};
    bool m_ReportedAllocationFailure = false; // producer's
    // The first block, published by the producer's first push.
    std::atomic<Block*> m_First{nullptr};
    Block* m_Tail = nullptr; // producer's
    Block* m_Head = nullptr; // consumer's
};
