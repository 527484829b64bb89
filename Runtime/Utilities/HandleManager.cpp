/*
 * Hands out handles from a queue of freed ones or, when too few are waiting, from a rising
 * counter. Clients register the addresses of their own array pointers; Grow reallocates those
 * arrays together, so an element pointer taken earlier may dangle after Allocate. Allocate and
 * Free walk every registered bit set and column to keep the handle's entries in step. The capacity
 * is the size all the arrays share, and it changes only once each of them has grown.
 */
#include "Runtime/Utilities/HandleManager.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Utilities/HandleManager";
constexpr size_t kStorageAlignment = 16;

// Grows a client array; the bytes past the old size are zeroed.
bool GrowStorage(void** data, size_t oldBytes, size_t newBytes)
{
    void* grown = ReallocateMemory(*data, newBytes, kStorageAlignment, kMemDefault, 0, kSourceFile, __LINE__);
    if (!grown)
        return false;
    // Zeroing makes bits of handles not yet given out read as clear.
    memset(static_cast<char*>(grown) + oldBytes, 0, newBytes - oldBytes);
    *data = grown;
    return true;
}

void CopyElement(void* data, uint32_t handle, uint32_t elementSize, const void* value)
{
    // The handle is widened before multiplying: handle 70000 with 65536-byte elements lies beyond
    // 32 bits.
    char* element = static_cast<char*>(data) + static_cast<size_t>(handle) * elementSize;
    if (value)
        memcpy(element, value, elementSize);
    else
        memset(element, 0, elementSize);
}
}

HandleManager::HandleManager(uint32_t reuseDelay)
    : m_Capacity(0)
    , m_NextUnused(0)
    , m_ReuseDelay(reuseDelay)
    , m_FreeCursor(0)
    , m_FreeQueue(kMemDefault)
    , m_BitSets(kMemDefault)
    , m_Columns(kMemDefault)
{
}

HandleManager::~HandleManager()
{
    for (const BitSet& bitSet : m_BitSets)
    {
        FreeMemory(*bitSet.words, kMemDefault);
        *bitSet.words = nullptr;
    }
    for (const DataColumn& column : m_Columns)
    {
        FreeMemory(*column.data, kMemDefault);
        *column.data = nullptr;
    }
}

void HandleManager::AddBitSet(uint32_t** words, int32_t* liveCount, bool setOnAllocate)
{
    const BitSet bitSet{words, liveCount, setOnAllocate};
    *words = nullptr;
    if (liveCount)
        *liveCount = 0;
    // Sizing to the current capacity lets a set be added after handles exist; their bits start
    // clear, even with setOnAllocate. If memory runs out, the set is not registered and the
    // client's pointer stays null.
    if (!ResizeBitSet(bitSet, 0, static_cast<uint32_t>(m_Capacity)))
        return;
    m_BitSets.push_back(bitSet);
}

void HandleManager::AddDataColumn(uint32_t elementSize, void** data, const void* onAllocate, const void* onFree)
{
    const DataColumn column{elementSize, data, onAllocate, onFree};
    *data = nullptr;
    if (!ResizeColumn(column, 0, static_cast<uint32_t>(m_Capacity)))
        return;
    m_Columns.push_back(column);
}

bool HandleManager::ResizeBitSet(const BitSet& bitSet, uint32_t oldCapacity, uint32_t newCapacity)
{
    const uint32_t oldWords = BitsToWords(oldCapacity);
    const uint32_t newWords = BitsToWords(newCapacity);
    // Capacities 1 to 32 share one word, so most early doublings need no new memory; 32 to 64 goes
    // from one word to two.
    if (oldWords == newWords)
        return true;
    // A uint32_t** does not convert to void**, so a local carries the pointer and is written back
    // only on success.
    void* words = *bitSet.words;
    if (!GrowStorage(&words, oldWords * sizeof(uint32_t), newWords * sizeof(uint32_t)))
        return false;
    *bitSet.words = static_cast<uint32_t*>(words);
    return true;
}

bool HandleManager::ResizeColumn(const DataColumn& column, uint32_t oldCapacity, uint32_t newCapacity)
{
    if (newCapacity == oldCapacity)
        return true;
    return GrowStorage(column.data, static_cast<size_t>(oldCapacity) * column.elementSize, static_cast<size_t>(newCapacity) * column.elementSize);
}

bool HandleManager::Grow()
{
    // Capacities are powers of two, so 2^29 may still double to 2^30, but 2^30 is refused because
    // 2^31 does not fit the signed capacity.
    if (m_Capacity >= INT32_MAX / 2)
    {
        SubmitLogEntry(MakeLogEntry("HandleManager: handle capacity exhausted", kLogModeError, kSourceFile, __LINE__));
        return false;
    }
    const uint32_t oldCapacity = static_cast<uint32_t>(m_Capacity);
    const uint32_t newCapacity = oldCapacity == 0 ? 1 : oldCapacity * 2;
    for (const BitSet& bitSet : m_BitSets)
    {
        if (!ResizeBitSet(bitSet, oldCapacity, newCapacity))
            return false;
    }
    for (const DataColumn& column : m_Columns)
    {
        if (!ResizeColumn(column, oldCapacity, newCapacity))
            return false;
    }
    // Set last: if a later array fails to grow, the earlier ones are merely larger than needed. A
    // retry resizes them again and zeroes the same unused tail.
    m_Capacity = static_cast<int32_t>(newCapacity);
    return true;
}

uint32_t HandleManager::TakeQueuedHandle()
{
    // The caller has checked that more than m_ReuseDelay handles wait, so the queue isn't empty.
    // Without a delay it serves as a stack, and the latest freed handle goes first.
    if (m_ReuseDelay == 0)
    {
        const uint32_t handle = m_FreeQueue.back();
        m_FreeQueue.pop_back();
        return handle;
    }
    const uint32_t handle = m_FreeQueue[m_FreeCursor++];
    const uint64_t remaining = m_FreeQueue.size() - m_FreeCursor;
    // Taken entries stay in front of the cursor until they are at least as many as the remaining
    // ones and the delay, which keeps the moves rare. With delay 2 and five queued, the third take
    // leaves cursor 3 and two remaining, so three entries are erased.
    const uint64_t compactAt = remaining > m_ReuseDelay ? remaining : m_ReuseDelay;
    if (m_FreeCursor >= compactAt)
    {
        m_FreeQueue.erase(m_FreeQueue.begin(), m_FreeQueue.begin() + m_FreeCursor);
        m_FreeCursor = 0;
    }
    return handle;
}

uint32_t HandleManager::Allocate()
{
    uint32_t handle;
    // With delay 2, freeing 5, 6 and 7 makes three waiting, so 5 is given out again; with only 5
    // and 6 freed, a new handle is used.
    if (GetQueuedFreeCount() > m_ReuseDelay)
    {
        handle = TakeQueuedHandle();
    }
    else
    {
        // A failed growth is logged by the allocator; the old storage stays valid.
        if (m_NextUnused >= m_Capacity && !Grow())
            return 0;
        handle = static_cast<uint32_t>(m_NextUnused++);
    }
    for (const BitSet& bitSet : m_BitSets)
    {
        uint32_t& word = (*bitSet.words)[handle / 32];
        const uint32_t bit = 1u << (handle % 32);
        if (bitSet.setOnAllocate)
        {
            word |= bit;
            if (bitSet.liveCount)
                ++*bitSet.liveCount;
        }
        else
        {
            word &= ~bit;
        }
    }
    for (const DataColumn& column : m_Columns)
        CopyElement(*column.data, handle, column.elementSize, column.onAllocate);
    return handle;
}

void HandleManager::Free(uint32_t handle)
{
    // The bound is the next unused handle, not the capacity: with capacity 8 and five handles
    // given out, 6 has storage but is refused.
    if (handle >= static_cast<uint32_t>(m_NextUnused))
    {
        SubmitLogEntry(MakeLogEntry("HandleManager: freeing a handle that was never allocated", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    for (const BitSet& bitSet : m_BitSets)
    {
        uint32_t& word = (*bitSet.words)[handle / 32];
        const uint32_t bit = 1u << (handle % 32);
        // The count must be adjusted before the bit is cleared, since only a set bit lowers it.
        if ((word & bit) && bitSet.liveCount)
            --*bitSet.liveCount;
        word &= ~bit;
    }
    for (const DataColumn& column : m_Columns)
        CopyElement(*column.data, handle, column.elementSize, column.onFree);
    // The handle's columns already hold their onFree values while it waits in the queue.
    m_FreeQueue.push_back(handle);
}

void HandleManager::Reset()
{
    m_FreeQueue.clear_dealloc();
    m_FreeCursor = 0;
    m_NextUnused = 0;
    // Columns are not touched: old elements stay until Allocate writes onAllocate over them.
    for (const BitSet& bitSet : m_BitSets)
    {
        // The pointer is still null if the manager has never grown.
        if (*bitSet.words)
            memset(*bitSet.words, 0, BitsToWords(static_cast<uint32_t>(m_Capacity)) * sizeof(uint32_t));
        if (bitSet.liveCount)
            *bitSet.liveCount = 0;
    }
}
