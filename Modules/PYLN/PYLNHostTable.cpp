/*
 * Keeps hosts in an array of slots built once; a slot goes from free to active, perhaps to failed,
 * then to removing and back to free. Insert raises the holds, BeginRemoval hides the host from
 * GetActiveHost though GetHost still finds it, and the two release calls clear the holds until
 * TryReleaseLocked finds none left and destroys the host. Insertion, removal and release run under
 * m_Mutex, while the getters read atomics without it, so an answer may be out of date when it is
 * used.
 */
#include "Modules/PYLN/PYLNHostTable.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNHostTable";
}

PYLNHostTable::PYLNHostTable(uint8_t capacity, uint32_t workerCount) : m_Capacity(capacity), m_WorkerCount(workerCount)
{
    // Capacity 0 still builds one slot, so the allocation is not empty; Insert refuses a host
    // then, as 0 slots in use already reaches the capacity. The destructor must compute the same
    // count.
    const uint32_t slots = capacity ? capacity : 1;
    m_Slots = static_cast<Slot*>(AllocateMemory(sizeof(Slot) * slots, alignof(Slot), kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t i = 0; i < slots; ++i)
    {
        Slot* slot = new (&m_Slots[i]) Slot();
        slot->workers = static_cast<WorkerRecord*>(
            AllocateMemory(sizeof(WorkerRecord) * (workerCount ? workerCount : 1), alignof(WorkerRecord), kMemNetwork, 0, kSourceFile, __LINE__));
        for (uint32_t w = 0; w < workerCount; ++w)
            new (&slot->workers[w]) WorkerRecord();
    }
}

PYLNHostTable::~PYLNHostTable()
{
    const uint32_t slots = m_Capacity ? m_Capacity : 1;
    for (uint32_t i = 0; i < slots; ++i)
    {
        Slot& slot = m_Slots[i];
        // The lists hold nodes of the host's connections: emptied first.
        for (uint32_t w = 0; w < m_WorkerCount; ++w)
            slot.workers[w].connections.Clear();
        // Neither holds nor the mutex are consulted here: the network thread and the workers must
        // be done with the table before it is destroyed.
        if (IPYLNHost* host = slot.host.load(std::memory_order_acquire))
            host->Destroy();
        for (uint32_t w = 0; w < m_WorkerCount; ++w)
            slot.workers[w].~WorkerRecord();
        FreeMemory(slot.workers, kMemNetwork);
        slot.~Slot();
    }
    FreeMemory(m_Slots, kMemNetwork);
}

int32_t PYLNHostTable::Insert(IPYLNHost* host)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint8_t used = m_SlotsInUse.load(std::memory_order_relaxed);
    int32_t id = -1;
    // The lowest free slot wins. With slots 0 to 2 in use and 1 free, the id is 1; with none free
    // and a capacity of 4, the id is 3 and m_SlotsInUse becomes 4.
    for (uint8_t i = 0; i < used && id < 0; ++i)
        if (m_Slots[i].state.load(std::memory_order_acquire) == kPYLNHostSlotFree)
            id = i;
    if (id < 0)
    {
        if (used >= m_Capacity)
            return -1;
        id = used;
    }
    Slot& slot = m_Slots[id];
    slot.threadHolds.store(1, std::memory_order_relaxed);
    for (uint32_t w = 0; w < m_WorkerCount; ++w)
        slot.workers[w].holds.store(1, std::memory_order_relaxed);
    m_LiveHosts.fetch_add(1);
    slot.host.store(host, std::memory_order_release);
    slot.state.store(kPYLNHostSlotActive, std::memory_order_release);
    // A new slot is counted last: ValidId refuses its id until then, so a reader that gets past
    // ValidId finds the slot filled in.
    if (id == used)
        m_SlotsInUse.store(uint8_t(used + 1), std::memory_order_release);
    return id;
}

bool PYLNHostTable::BeginRemoval(int32_t hostId, uint8_t* generation)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!ValidId(hostId))
        return false;
    Slot& slot = m_Slots[hostId];
    const uint32_t state = slot.state.load(std::memory_order_acquire);
    if (state != kPYLNHostSlotActive && state != kPYLNHostSlotFailed)
        return false;
    slot.state.store(kPYLNHostSlotRemoving, std::memory_order_release);
    if (generation)
        *generation = slot.generation.load(std::memory_order_relaxed);
    return true;
}

void PYLNHostTable::MarkFailed(int32_t hostId)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!ValidId(hostId))
        return;
    uint32_t active = kPYLNHostSlotActive;
    // The exchange succeeds from active only, so a late socket error cannot pull a slot out of
    // removing or mark a free one.
    m_Slots[hostId].state.compare_exchange_strong(active, kPYLNHostSlotFailed, std::memory_order_acq_rel);
}

bool PYLNHostTable::ReleaseThreadHold(int32_t hostId)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!ValidId(hostId))
        return false;
    Slot& slot = m_Slots[hostId];
    slot.threadHolds.store(0, std::memory_order_release);
    return TryReleaseLocked(slot);
}

bool PYLNHostTable::ReleaseWorkerHold(int32_t hostId, uint32_t worker)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!ValidId(hostId) || worker >= m_WorkerCount)
        return false;
    Slot& slot = m_Slots[hostId];
    slot.workers[worker].holds.store(0, std::memory_order_release);
    return TryReleaseLocked(slot);
}

// The caller holds m_Mutex. With two workers, dropping the thread's hold and then worker 0's gives
// false twice; dropping worker 1's finds no hold left and frees the slot.
bool PYLNHostTable::TryReleaseLocked(Slot& slot)
{
    if (slot.state.load(std::memory_order_acquire) != kPYLNHostSlotRemoving || slot.threadHolds.load(std::memory_order_acquire))
        return false;
    for (uint32_t w = 0; w < m_WorkerCount; ++w)
        if (slot.workers[w].holds.load(std::memory_order_acquire))
            return false;
    IPYLNHost* host = slot.host.exchange(nullptr, std::memory_order_acq_rel);
    if (host)
        host->Destroy();
    // Raised before the slot turns free, so the next host under this id has another generation
    // than the last; after 255 it wraps to 0.
    slot.generation.fetch_add(1, std::memory_order_relaxed);
    m_LiveHosts.fetch_sub(1);
    slot.state.store(kPYLNHostSlotFree, std::memory_order_release);
    return true;
}

IPYLNHost* PYLNHostTable::GetActiveHost(int32_t hostId) const
{
    if (!ValidId(hostId) || m_Slots[hostId].state.load(std::memory_order_acquire) != kPYLNHostSlotActive)
        return nullptr;
    return m_Slots[hostId].host.load(std::memory_order_acquire);
}

IPYLNHost* PYLNHostTable::GetHost(int32_t hostId) const
{
    return ValidId(hostId) ? m_Slots[hostId].host.load(std::memory_order_acquire) : nullptr;
}

uint32_t PYLNHostTable::GetState(int32_t hostId) const
{
    return ValidId(hostId) ? m_Slots[hostId].state.load(std::memory_order_acquire) : uint32_t(kPYLNHostSlotFree);
}

uint8_t PYLNHostTable::GetGeneration(int32_t hostId) const
{
    return ValidId(hostId) ? m_Slots[hostId].generation.load(std::memory_order_acquire) : 0;
}

bool PYLNHostTable::ThreadHolds(int32_t hostId) const
{
    return ValidId(hostId) && m_Slots[hostId].threadHolds.load(std::memory_order_acquire) != 0;
}

bool PYLNHostTable::WorkerHolds(int32_t hostId, uint32_t worker) const
{
    return ValidId(hostId) && worker < m_WorkerCount && m_Slots[hostId].workers[worker].holds.load(std::memory_order_acquire) != 0;
}

// Checks neither argument: the id must come from Insert and the worker must be below
// GetWorkerCount.
PYLNList& PYLNHostTable::GetWorkerConnections(int32_t hostId, uint32_t worker)
{
    return m_Slots[hostId].workers[worker].connections;
}
