#pragma once
// Per-thread state of a heap allocator that many threads use at once: the
// allocator's counters, kept per thread and summed when read, and a cache of
// freed blocks by size class, so that a block freed and allocated again on
// one thread touches no shared cache line. Each record belongs to one
// (thread, allocator) pair and is given back when the thread ends (or calls
// the allocator's ThreadCleanup hook): its blocks are released for good and
// its counts move to the allocator's total of finished threads.
//
// Counters are exact whenever they are read while no thread is inside an
// allocation. The peak stays exact as well without a shared update per
// request: each record may grow its thread's usage up to a threshold handed
// out from the headroom between the last known usage and the peak, and only
// a thread that goes beyond its threshold takes the lock to look at the whole.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/AllocatorSpinLock.h"

class HeapThreadCaches
{
public:
    // Allocators that can have thread caches (the memory manager's heap allocators).
    static constexpr int kMaxOwners = 8;
    // Blocks of up to this many bytes (what the system heap is asked for) are cached.
    static constexpr size_t kMaxCachedCapacity = 32768;
    static constexpr int kClassCount = 40;
    // What one thread keeps for one allocator at most.
    static constexpr uint32_t kMaxBinCount = 64;
    static constexpr size_t kMaxCachedBytes = 512 * 1024;

    struct Bin
    {
        void* head;
        uint32_t count;
    };
    // One thread's share. Only its thread writes the counts; the threshold is
    // also written by threads that redistribute the headroom (under the mutex).
    struct Record
    {
        std::atomic<int64_t> used{0};
        std::atomic<int64_t> count{0};
        std::atomic<int64_t> threshold{0};
        Record* next = nullptr;
        size_t cachedBytes = 0;
        Bin bins[kClassCount] = {};
    };
    // Gives a cached block (already out of the counters) back for good.
    using ReleaseFunction = void (*)(void* owner, void* block);

    HeapThreadCaches(void* owner, ReleaseFunction release);
    ~HeapThreadCaches();
    HeapThreadCaches(const HeapThreadCaches&) = delete;
    HeapThreadCaches& operator=(const HeapThreadCaches&) = delete;

    // The calling thread's record, made on first use; null without one (the
    // thread is ending, or the allocator got no slot).
    Record* GetRecord()
    {
        if (m_Slot < 0)
            return nullptr;
        Record* const record = tRecords[m_Slot];
        return record ? record : CreateRecord();
    }

    // The calling thread's record or null (counted straight into the total then).
    void Count(Record* record, size_t size)
    {
        if (!record)
            return CountWithoutRecord(static_cast<int64_t>(size), 1);
        const int64_t used = record->used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        record->used.store(used, std::memory_order_relaxed);
        record->count.store(record->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (__builtin_expect(used > record->threshold.load(std::memory_order_relaxed), 0))
            SyncPeak(record);
    }
    void Uncount(Record* record, size_t size)
    {
        if (!record)
            return CountWithoutRecord(-static_cast<int64_t>(size), -1);
        record->used.store(record->used.load(std::memory_order_relaxed) - static_cast<int64_t>(size), std::memory_order_relaxed);
        record->count.store(record->count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    uint64_t GetUsedBytes() const;
    int64_t GetCount() const;
    uint64_t GetPeakUsedBytes() const;

    // Size classes of system blocks: the smallest class whose capacity holds
    // need bytes (-1 above the largest), and that capacity.
    static int ClassForNeed(size_t need)
    {
        if (need <= 128)
            return need == 0 ? 0 : static_cast<int>((need - 1) >> 4);
        if (need > kMaxCachedCapacity)
            return -1;
        const int octave = 63 - __builtin_clzll(need - 1);
        const int step = static_cast<int>((need - 1 - (size_t(1) << octave)) >> (octave - 2));
        return 8 + (octave - 7) * 4 + step;
    }
    static size_t ClassCapacity(int sizeClass)
    {
        if (sizeClass < 8)
            return size_t(sizeClass + 1) << 4;
        const int octave = 7 + (sizeClass - 8) / 4;
        const int step = (sizeClass - 8) % 4 + 1;
        return (size_t(1) << octave) + (size_t(step) << (octave - 2));
    }

    // A cached block of the class, or null. Blocks are linked through their
    // first word.
    static void* Pop(Record* record, int sizeClass)
    {
        Bin& bin = record->bins[sizeClass];
        void* const block = bin.head;
        if (!block)
            return nullptr;
        bin.head = *static_cast<void**>(block);
        --bin.count;
        record->cachedBytes -= ClassCapacity(sizeClass);
        return block;
    }
    // False when the cache has no room for it.
    static bool Push(Record* record, int sizeClass, void* block)
    {
        Bin& bin = record->bins[sizeClass];
        const size_t capacity = ClassCapacity(sizeClass);
        if (bin.count >= kMaxBinCount || record->cachedBytes + capacity > kMaxCachedBytes)
            return false;
        *static_cast<void**>(block) = bin.head;
        bin.head = block;
        ++bin.count;
        record->cachedBytes += capacity;
        return true;
    }

    // Releases the calling thread's record (its blocks, then its counts).
    void ReleaseCallingThread();

    // A record for each allocator, made by a thread for one it is about to
    // start, so that a thread whose records cannot be had fails to start
    // instead of running on without them; the new thread adopts them before
    // its first request.
    struct ThreadRecords
    {
        Record* records[kMaxOwners];
    };
    // False, with nothing kept, when one cannot be made.
    static bool MakeThreadRecords(ThreadRecords& made);
    // Gives back the records of a thread that did not start.
    static void DiscardThreadRecords(ThreadRecords& made);
    // On the new thread: the records become its own (any it already has stay).
    static void AdoptThreadRecords(ThreadRecords& made);

private:
    static void ReleaseAtThreadExit();
    static bool ArmThreadExit();
    // A zeroed record in the list, or null.
    Record* NewRecord();
    // The calling thread's record of each owner slot.
    static constinit thread_local Record* tRecords[kMaxOwners] __attribute__((tls_model("initial-exec")));

    Record* CreateRecord();
    void Release(Record* record);
    void SyncPeak(Record* record);
    // A request on a thread without a record counts straight into the total.
    void CountWithoutRecord(int64_t bytes, int64_t count);
    int64_t SumUsedLocked() const;
    void UpdatePeakLocked(Record* self);

    void* m_Owner;
    ReleaseFunction m_Release;
    int m_Slot = -1;
    // Guards the record list, the totals and the handing out of headroom.
    mutable AllocatorSpinLock m_Lock;
    Record* m_Records = nullptr;
    int m_RecordCount = 0;
    // Counts of threads that finished, and of requests made without a record.
    int64_t m_FinishedUsed = 0;
    int64_t m_FinishedCount = 0;
    std::atomic<int64_t> m_Peak{0};
};
