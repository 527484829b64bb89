#include "Runtime/Allocator/HeapThreadCache.h"
#include <cstdlib>
#include <new>
#include <utility>
#include "Runtime/Allocator/HeapThreadRecordRefusal.h"
#include "Runtime/Threads/ThreadExitActions.h"

namespace
{
struct SpinGuard
{
    explicit SpinGuard(AllocatorSpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SpinGuard() { m_Lock.Unlock(); }
    AllocatorSpinLock& m_Lock;
};
}

constinit thread_local HeapThreadCaches::Record* HeapThreadCaches::tRecords[kMaxOwners] __attribute__((tls_model("initial-exec"))) = {};

namespace
{
// The owners by slot, for the guard that ends a thread's records. Slots are
// never reused: the allocators that take them live as long as the process.
std::atomic<HeapThreadCaches*> gOwners[HeapThreadCaches::kMaxOwners] = {};
std::atomic<int> gNextSlot{0};
// Set on a thread once its records were given back at its end: requests made
// after that (by later thread-exit code) count straight into the totals.
constinit thread_local bool tRecordsClosed __attribute__((tls_model("initial-exec"))) = false;
// Live refusal hooks: while any lives no record is made.
std::atomic<int> gRefusedRecords{0};
// Set on a thread once its records will be given back at its end.
constinit thread_local bool tExitArmed __attribute__((tls_model("initial-exec"))) = false;
}

// Gives the thread's records back when the thread ends; armed with the
// thread's first record.
void HeapThreadCaches::ReleaseAtThreadExit()
{
    for (int slot = 0; slot < kMaxOwners; ++slot)
        if (tRecords[slot])
            if (HeapThreadCaches* owner = gOwners[slot].load(std::memory_order_acquire))
                owner->ReleaseCallingThread();
    tRecordsClosed = true;
}

HeapThreadCaches::HeapThreadCaches(void* owner, ReleaseFunction release) : m_Owner(owner), m_Release(release)
{
    const int slot = gNextSlot.fetch_add(1);
    if (slot >= kMaxOwners)
        return; // served without thread caches: counted under the mutex
    m_Slot = slot;
    gOwners[slot].store(this, std::memory_order_release);
}

HeapThreadCaches::~HeapThreadCaches()
{
    // Only the calling thread's record can be reached here; the owners live
    // as long as the process, so no other thread holds one.
    if (m_Slot >= 0)
    {
        ReleaseCallingThread();
        gOwners[m_Slot].store(nullptr, std::memory_order_release);
    }
}

HeapThreadCaches::Record* HeapThreadCaches::NewRecord()
{
    if (gRefusedRecords.load(std::memory_order_acquire) > 0)
        return nullptr;
    // The record is plain system-heap memory: making it must not come back here.
    void* const memory = calloc(1, sizeof(Record));
    if (!memory)
        return nullptr;
    Record* const record = new (memory) Record();
    SpinGuard lock(m_Lock);
    record->next = m_Records;
    m_Records = record;
    ++m_RecordCount;
    return record;
}

bool HeapThreadCaches::ArmThreadExit()
{
    return tExitArmed || (tExitArmed = AddThreadExitAction(&ReleaseAtThreadExit));
}

HeapThreadCaches::Record* HeapThreadCaches::CreateRecord()
{
    // A record nothing would give back at the thread's end is not made: the
    // thread is counted under the lock instead.
    if (tRecordsClosed || !ArmThreadExit())
        return nullptr;
    Record* const record = NewRecord();
    tRecords[m_Slot] = record;
    return record;
}

bool HeapThreadCaches::MakeThreadRecords(ThreadRecords& made)
{
    made = {};
    for (int slot = 0; slot < kMaxOwners; ++slot)
    {
        HeapThreadCaches* const owner = gOwners[slot].load(std::memory_order_acquire);
        if (owner && !(made.records[slot] = owner->NewRecord()))
        {
            DiscardThreadRecords(made);
            return false;
        }
    }
    return true;
}

void HeapThreadCaches::DiscardThreadRecords(ThreadRecords& made)
{
    for (int slot = 0; slot < kMaxOwners; ++slot)
        if (Record* const record = made.records[slot])
            if (HeapThreadCaches* const owner = gOwners[slot].load(std::memory_order_acquire))
                owner->Release(record);
    made = {};
}

void HeapThreadCaches::AdoptThreadRecords(ThreadRecords& made)
{
    if (!ArmThreadExit())
        return DiscardThreadRecords(made);
    for (int slot = 0; slot < kMaxOwners; ++slot)
        if (made.records[slot] && !tRecords[slot])
            std::swap(tRecords[slot], made.records[slot]);
    DiscardThreadRecords(made);
}

ScopedHeapThreadRecordRefusal::ScopedHeapThreadRecordRefusal()
{
    gRefusedRecords.fetch_add(1, std::memory_order_acq_rel);
}

ScopedHeapThreadRecordRefusal::~ScopedHeapThreadRecordRefusal()
{
    gRefusedRecords.fetch_sub(1, std::memory_order_acq_rel);
}

void HeapThreadCaches::ReleaseCallingThread()
{
    if (m_Slot < 0)
        return;
    Record* const record = tRecords[m_Slot];
    if (!record)
        return;
    tRecords[m_Slot] = nullptr;
    Release(record);
}

void HeapThreadCaches::Release(Record* record)
{
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        while (void* block = Pop(record, sizeClass))
            m_Release(m_Owner, block);
    {
        SpinGuard lock(m_Lock);
        m_FinishedUsed += record->used.load(std::memory_order_relaxed);
        m_FinishedCount += record->count.load(std::memory_order_relaxed);
        for (Record** link = &m_Records; *link; link = &(*link)->next)
        {
            if (*link != record)
                continue;
            *link = record->next;
            --m_RecordCount;
            break;
        }
    }
    record->~Record();
    free(record);
}

int64_t HeapThreadCaches::SumUsedLocked() const
{
    int64_t used = m_FinishedUsed;
    for (const Record* record = m_Records; record; record = record->next)
        used += record->used.load(std::memory_order_relaxed);
    return used;
}

void HeapThreadCaches::UpdatePeakLocked(Record* self)
{
    const int64_t used = SumUsedLocked();
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    if (used > peak)
    {
        peak = used;
        m_Peak.store(peak, std::memory_order_relaxed);
    }
    // The headroom between the usage and the peak is handed out as leases:
    // a thread grows within its lease without coming here, and the leases
    // never add up to more than the headroom, so no thread can take the usage
    // past the peak unseen. The thread that asked gets what the others do not
    // hold; only when they hold it all is it shared out anew.
    const int64_t headroom = peak - used;
    int64_t heldByOthers = 0;
    for (const Record* record = m_Records; record; record = record->next)
        if (record != self)
        {
            const int64_t lease = record->threshold.load(std::memory_order_relaxed) - record->used.load(std::memory_order_relaxed);
            heldByOthers += lease > 0 ? lease : 0;
        }
    if (self && heldByOthers < headroom)
    {
        self->threshold.store(self->used.load(std::memory_order_relaxed) + headroom - heldByOthers, std::memory_order_relaxed);
        return;
    }
    // The others hold it all: leases above a fair share are cut to it, and
    // the thread that asked gets the rest.
    const int64_t fair = m_RecordCount > 0 ? headroom / m_RecordCount : 0;
    int64_t handedOut = 0;
    for (Record* record = m_Records; record; record = record->next)
    {
        if (record == self)
            continue;
        const int64_t recordUsed = record->used.load(std::memory_order_relaxed);
        int64_t lease = record->threshold.load(std::memory_order_relaxed) - recordUsed;
        lease = lease < 0 ? 0 : (lease > fair ? fair : lease);
        record->threshold.store(recordUsed + lease, std::memory_order_relaxed);
        handedOut += lease;
    }
    if (self)
        self->threshold.store(self->used.load(std::memory_order_relaxed) + headroom - handedOut, std::memory_order_relaxed);
}

void HeapThreadCaches::SyncPeak(Record* record)
{
    SpinGuard lock(m_Lock);
    UpdatePeakLocked(record);
}

void HeapThreadCaches::CountWithoutRecord(int64_t bytes, int64_t count)
{
    SpinGuard lock(m_Lock);
    m_FinishedUsed += bytes;
    m_FinishedCount += count;
    if (bytes > 0)
        UpdatePeakLocked(nullptr);
}

uint64_t HeapThreadCaches::GetUsedBytes() const
{
    SpinGuard lock(m_Lock);
    return static_cast<uint64_t>(SumUsedLocked());
}

int64_t HeapThreadCaches::GetCount() const
{
    SpinGuard lock(m_Lock);
    int64_t count = m_FinishedCount;
    for (const Record* record = m_Records; record; record = record->next)
        count += record->count.load(std::memory_order_relaxed);
    return count;
}

uint64_t HeapThreadCaches::GetPeakUsedBytes() const
{
    return static_cast<uint64_t>(m_Peak.load(std::memory_order_relaxed));
}
