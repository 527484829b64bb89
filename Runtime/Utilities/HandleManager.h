#pragma once
// Small integer handles (0, 1, 2 ...) with per-handle bit sets and data columns,
// as the graphics device's resource maps use them. A freed handle is reused at
// once (delay 0) or only after `delay` later frees (queue order). The manager
// grows the clients' bit sets and columns as its capacity doubles; it frees
// that storage when it is destroyed and clears the clients' pointers, so
// those pointers (and the counters and values) must outlive the manager.
// Takes no locks.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class HandleManager
{
public:
    explicit HandleManager(uint32_t reuseDelay = 0);
    ~HandleManager();
    HandleManager(const HandleManager&) = delete;
    HandleManager& operator=(const HandleManager&) = delete;

    // A bit per handle in *words (one u32 per 32 handles). With setOnAllocate a
    // new handle's bit is set and *liveCount counts the set bits; otherwise a
    // new handle's bit is cleared. liveCount may be null.
    void AddBitSet(uint32_t** words, int32_t* liveCount, bool setOnAllocate);
    // An element of elementSize bytes per handle in *data; allocating copies
    // onAllocate into the handle's element, freeing copies onFree (each
    // elementSize bytes, kept by the caller, or null for zeros).
    void AddDataColumn(uint32_t elementSize, void** data, const void* onAllocate, const void* onFree);

    uint32_t Allocate();
    // Out-of-range handles are logged and ignored.
    void Free(uint32_t handle);
    // Forgets every handle: empty free queue, handles start again at 0, bits
    // and live counters cleared. Capacity and storage stay.
    void Reset();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetNextUnusedHandle() const { return m_NextUnused; }
    uint64_t GetQueuedFreeCount() const { return m_FreeQueue.size() - m_FreeCursor; }

private:
    struct BitSet
    {
        uint32_t** words;
        int32_t* liveCount;
        bool setOnAllocate;
    };
    struct DataColumn
    {
        uint32_t elementSize;
        void** data;
        const void* onAllocate;
        const void* onFree;
    };

    bool Grow();
    bool ResizeBitSet(const BitSet& bitSet, uint32_t oldCapacity, uint32_t newCapacity);
    bool ResizeColumn(const DataColumn& column, uint32_t oldCapacity, uint32_t newCapacity);
    uint32_t TakeQueuedHandle();

    int32_t m_Capacity;
    int32_t m_NextUnused;
    uint32_t m_ReuseDelay;
    uint32_t m_FreeCursor;
    dynamic_array<uint32_t> m_FreeQueue;
    dynamic_array<BitSet> m_BitSets;
    dynamic_array<DataColumn> m_Columns;
};
