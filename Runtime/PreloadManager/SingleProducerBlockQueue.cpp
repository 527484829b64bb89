#include "Runtime/PreloadManager/SingleProducerBlockQueue.h"
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/PreloadManager/SingleProducerBlockQueue";
}

template <class T>
typename SingleProducerBlockQueue<T>::Block* SingleProducerBlockQueue<T>::NewBlock(uint64_t capacity)
{
    const uint64_t live = m_LiveCapacity.load(std::memory_order_acquire);
    const uint64_t room = live >= m_MaxCapacity ? 0 : m_MaxCapacity - live;
    if (capacity > room)
        capacity = room;
    if (capacity == 0)
        return nullptr;
    void* memory = AllocateMemory(Block::ItemsOffset() + capacity * sizeof(T), kCacheLine, m_Label,
                                  kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
    if (!memory)
    {
        if (!m_ReportedAllocationFailure)
        {
            m_ReportedAllocationFailure = true;
            const core::string message =
                Format("The %s could not allocate a block of %llu entries; entries are dropped until one can be allocated.", m_Name,
                       static_cast<unsigned long long>(capacity));
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
        }
        return nullptr;
    }
    m_LiveCapacity.fetch_add(capacity, std::memory_order_acq_rel);
    Block* block = new (memory) Block;
    block->written.store(0, std::memory_order_relaxed);
    block->read.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    block->capacity = capacity;
    return block;
}

template <class T>
void SingleProducerBlockQueue<T>::FreeBlock(Block* block)
{
    m_LiveCapacity.fetch_sub(block->capacity, std::memory_order_acq_rel);
    FreeMemory(block, m_Label);
}

template <class T>
bool SingleProducerBlockQueue<T>::Push(const T& value)
{
    if (!m_Tail)
    {
        Block* first = NewBlock(kFirstBlockCapacity);
        if (!first)
            return false;
        m_Tail = first;
        m_First.store(first, std::memory_order_release);
    }
    uint64_t written = m_Tail->written.load(std::memory_order_relaxed);
    if (written == m_Tail->capacity)
    {
        Block* next = NewBlock(m_Tail->capacity * 2);
        if (!next)
            return false;
        m_Tail->next.store(next, std::memory_order_release);
        m_Tail = next;
        written = 0;
    }
    new (m_Tail->Items() + written) T(value);
    m_Tail->written.store(written + 1, std::memory_order_release);
    return true;
}

template <class T>
typename SingleProducerBlockQueue<T>::Block* SingleProducerBlockQueue<T>::ReadBlock()
{
    if (!m_Head)
        m_Head = m_First.load(std::memory_order_acquire);
    while (m_Head)
    {
        const uint64_t read = m_Head->read.load(std::memory_order_relaxed);
        if (read < m_Head->capacity)
            return m_Head;
        // Read past its end: once the producer has moved on, the block goes.
        Block* next = m_Head->next.load(std::memory_order_acquire);
        if (!next)
            return m_Head;
        FreeBlock(m_Head);
        m_Head = next;
    }
    return nullptr;
}

template <class T>
bool SingleProducerBlockQueue<T>::Peek(T& out)
{
    Block* block = ReadBlock();
    if (!block)
        return false;
    const uint64_t read = block->read.load(std::memory_order_relaxed);
    if (read >= block->written.load(std::memory_order_acquire))
        return false;
    out = block->Items()[read];
    return true;
}

template <class T>
void SingleProducerBlockQueue<T>::Pop()
{
    Block* block = ReadBlock();
    if (!block)
        return;
    const uint64_t read = block->read.load(std::memory_order_relaxed);
    if (read < block->written.load(std::memory_order_acquire))
        block->read.store(read + 1, std::memory_order_release);
}

template <class T>
bool SingleProducerBlockQueue<T>::IsEmpty()
{
    Block* block = ReadBlock();
    return !block || block->read.load(std::memory_order_relaxed) >= block->written.load(std::memory_order_acquire);
}

template <class T>
void SingleProducerBlockQueue<T>::Free()
{
    Block* block = m_Head ? m_Head : m_First.load(std::memory_order_acquire);
    while (block)
    {
        Block* next = block->next.load(std::memory_order_acquire);
        FreeBlock(block);
        block = next;
    }
    m_First.store(nullptr, std::memory_order_release);
    m_Head = nullptr;
    m_Tail = nullptr;
}

template <class T>
uint64_t SingleProducerBlockQueue<T>::GetBlockCount() const
{
    uint64_t count = 0;
    for (Block* block = m_Head ? m_Head : m_First.load(std::memory_order_acquire); block;
         block = block->next.load(std::memory_order_acquire))
        ++count;
    return count;
}

template <class T>
uint64_t SingleProducerBlockQueue<T>::GetBlockCapacity(uint64_t index) const
{
    for (Block* block = m_Head ? m_Head : m_First.load(std::memory_order_acquire); block;
         block = block->next.load(std::memory_order_acquire))
    {
        if (index-- == 0)
            return block->capacity;
    }
    return 0;
}

template <class T>
uint64_t SingleProducerBlockQueue<T>::GetWriteCounterOffset()
{
    return offsetof(Block, written);
}

template <class T>
uint64_t SingleProducerBlockQueue<T>::GetReadCounterOffset()
{
    return offsetof(Block, read);
}

template class SingleProducerBlockQueue<int32_t>;
template class SingleProducerBlockQueue<AsyncUploadRecord>;
