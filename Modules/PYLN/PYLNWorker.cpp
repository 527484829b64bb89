/*
 * Queues packets and events on workers, drains both on the network thread and passes them to the
 * named host. A host gets one only while the table calls it active and its generation equals the
 * one stamped on the packet or event, so leftovers cannot reach a newer host with the same id.
 * Events come from one allocator; a pool adds a cap and a reference per event, so it can outlive
 * its owner. Membership lists change under the table's mutex. A removed host is announced to the
 * workers, which detach its connections, then give up their hold.
 */
#include "Modules/PYLN/PYLNWorker.h"
#include <new>
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNWorker";
} // namespace

PYLNWorker::PYLNWorker(uint32_t index, PYLNWorkerSet& set, uint32_t eventNodes, uint32_t packetNodes, uint32_t timerResolution,
                       uint32_t timerSpan, uint32_t now)
    : m_Index(index), m_Set(set), m_Events(eventNodes), m_ReceivedPackets(packetNodes), m_Timer(timerResolution, timerSpan, now)
{
}

PYLNWorker::~PYLNWorker()
{
    PYLNPacket* packet = nullptr;
    while (m_ReceivedPackets.Pop(&packet))
        PYLNMessageBus::Release(packet);
    PYLNEvent* event = nullptr;
    while (m_Events.Pop(&event))
        m_Set.FreeEvent(event);
}

void PYLNWorker::ProcessReceivedPackets()
{
    PYLNHostTable& table = m_Set.GetManager().GetHostTable();
    PYLNPacket* packet = nullptr;
    while (m_ReceivedPackets.Pop(&packet))
    {
        IPYLNHost* host = table.GetActiveHost(packet->m_HostId);
        if (host && packet->m_HostGeneration == table.GetGeneration(packet->m_HostId))
            host->HandlePacket(*this, packet);
        // Dropped whether or not a host handled the packet: this is the reference the queue took
        // over.
        PYLNMessageBus::Release(packet);
    }
}

void PYLNWorker::ProcessEvents()
{
    PYLNEvent* event = nullptr;
    while (m_Events.Pop(&event))
    {
        HandleEvent(event);
        m_Set.FreeEvent(event);
    }
}

void PYLNWorker::AdvanceTimer(uint32_t now)
{
    // Stored before any slot is drained, because HandleTimerEntry hands m_Now on to the host.
    m_Now = now;
    while (PYLNTimerSlot* slot = m_Timer.Advance(now))
        PYLNTimer::DrainSlot(*slot, &PYLNWorker::HandleTimerEntry, this);
}

void PYLNWorker::HandleEvent(PYLNEvent* event)
{
    PYLNHostTable& table = m_Set.GetManager().GetHostTable();
    const int32_t hostId = int32_t(event->GetHostId());
    // Tested first, so that a removal event from an earlier use of the slot cannot detach the host
    // now in it.
    if (event->m_HostGeneration != table.GetGeneration(hostId))
        return;
    if (IPYLNHost* host = table.GetActiveHost(hostId))
    {
        if (event->m_Kind == kPYLNEventRequest)
            host->HandleWorkerEvent(*this, event);
        return;
    }
    if (table.GetState(hostId) == kPYLNHostSlotRemoving && table.WorkerHolds(hostId, m_Index))
        DetachHost(hostId);
}

void PYLNWorker::DetachHost(int32_t hostId)
{
    PYLNNetLibraryManager& manager = m_Set.GetManager();
    PYLNHostTable& table = manager.GetHostTable();
    // Looked up with GetHost, since a host being removed is no longer active and GetActiveHost has
    // already returned null for it.
    if (IPYLNHost* host = table.GetHost(hostId))
        host->DetachConnections(*this);
    {
        Mutex::AutoLock lock(table.GetMutex());
        // Clear tells how many connections left the list: a worker with 5 connections, 3 of them
        // this host's, is left with 2. The hold is released only after this, as the host must stay
        // until its connections are out.
        const uint32_t detached = table.GetWorkerConnections(hostId, m_Index).Clear();
        m_ConnectionCount.fetch_sub(detached, std::memory_order_relaxed);
    }
    manager.ReleaseWorkerHold(hostId, m_Index);
}

void PYLNWorker::HandleTimerEntry(uint32_t list, PYLNListNode* entry, void* userData)
{
    PYLNWorker& worker = *static_cast<PYLNWorker*>(userData);
    if (IPYLNHost* host = worker.m_Set.GetManager().GetHostTable().GetActiveHost(int32_t(entry->m_HostId)))
        host->HandleTimerEntry(worker, list, entry, worker.m_Now);
}

PYLNWorkerSet::PYLNWorkerSet(PYLNNetLibraryManager& manager, uint32_t now) : m_Manager(manager)
{
    const GlobalConfig& config = manager.GetConfig();
    // At least one worker, which PostEvent's fallback to worker 0 relies on.
    m_WorkerCount = config.m_ThreadPoolSize ? config.m_ThreadPoolSize : 1;
    m_Workers = static_cast<PYLNWorker**>(AllocateMemory(sizeof(PYLNWorker*) * m_WorkerCount, alignof(PYLNWorker*), kMemNetwork, 0, kSourceFile, __LINE__));
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i] = new (AllocateMemory(sizeof(PYLNWorker), alignof(PYLNWorker), kMemNetwork, 0, kSourceFile, __LINE__))
            PYLNWorker(i, *this, config.m_ReactorMaximumSentMessages, config.m_ReactorMaximumReceivedMessages, config.m_MinTimerTimeout,
                       config.m_MaxTimerTimeout, now);
}

PYLNWorkerSet::~PYLNWorkerSet()
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i]->~PYLNWorker();
        FreeMemory(m_Workers[i], kMemNetwork);
    }
    FreeMemory(m_Workers, kMemNetwork);
}

PYLNEvent* PYLNNewWorkerEvent(PYLNNetLibraryManager& manager, int32_t hostId, uint8_t generation)
{
    void* memory = manager.GetWorkerEventsAllocator().Allocate(kPYLNEventSize, 16);
    if (!memory)
        return nullptr;
    PYLNEvent* event = new (memory) PYLNEvent();
    event->m_Links.m_HostId = uint32_t(hostId);
    event->m_HostGeneration = generation;
    event->m_Origin = 1;
    return event;
}

void PYLNFreeWorkerEvent(PYLNNetLibraryManager& manager, PYLNEvent* event)
{
    // Read before the destructor ends the event; Returned may free the pool, so the pool is not
    // used after it.
    PYLNEventPool* pool = event->m_Pool;
    event->~PYLNEvent();
    if (pool)
        pool->Returned();
    manager.GetWorkerEventsAllocator().Deallocate(event);
}

PYLNEventPool* PYLNEventPool::Create(const char* name, uint32_t capacity)
{
    return new (AllocateMemory(sizeof(PYLNEventPool), alignof(PYLNEventPool), kMemNetwork, 0, kSourceFile, __LINE__)) PYLNEventPool(name, capacity);
}

void PYLNEventPool::Abandon()
{
    // Gives up the reference the pool was created with. With 2 events still out the count goes
    // from 3 to 2, and the second event to come back frees the pool.
    Unreference();
}

PYLNEvent* PYLNEventPool::Take(PYLNNetLibraryManager& manager, int32_t hostId, uint8_t generation)
{
    // Claims first and checks after, so two threads cannot both take the last place. With a
    // capacity of 2, callers that read 0 or 1 go on, while one that reads 2 undoes its claim.
    if (m_InUse.fetch_add(1, std::memory_order_acq_rel) >= m_Capacity)
    {
        m_InUse.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    PYLNEvent* event = PYLNNewWorkerEvent(manager, hostId, generation);
    if (!event)
    {
        m_InUse.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    m_References.fetch_add(1, std::memory_order_relaxed);
    event->m_Pool = this;
    return event;
}

void PYLNEventPool::Returned()
{
    // Must come before Unreference, which may free this object.
    m_InUse.fetch_sub(1, std::memory_order_acq_rel);
    Unreference();
}

uint32_t PYLNEventPool::GetFreeCount() const
{
    const uint32_t inUse = m_InUse.load(std::memory_order_acquire);
    // A refused Take holds the count over the capacity for a moment; without the test the unsigned
    // subtraction would wrap.
    return inUse < m_Capacity ? m_Capacity - inUse : 0;
}

void PYLNEventPool::Unreference()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        this->~PYLNEventPool();
        FreeMemory(this, kMemNetwork);
    }
}

PYLNEvent* PYLNWorkerSet::NewEvent(int32_t hostId, uint8_t generation)
{
    return PYLNNewWorkerEvent(m_Manager, hostId, generation);
}

void PYLNWorkerSet::FreeEvent(PYLNEvent* event)
{
    PYLNFreeWorkerEvent(m_Manager, event);
}

void PYLNWorkerSet::PostEvent(uint32_t worker, PYLNEvent* event)
{
    // An index out of range goes to worker 0, whereas HandReceivedPacket drops the packet.
    m_Workers[worker < m_WorkerCount ? worker : 0]->PostEvent(event);
}

bool PYLNWorkerSet::PostHostRemoved(int32_t hostId, uint8_t generation)
{
    bool posted = true;
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
    {
        PYLNEvent* event = NewEvent(hostId, generation);
        if (!event)
        {
            // The other workers are still told; false means at least one was not.
            posted = false;
            continue;
        }
        event->m_Kind = kPYLNEventHostRemoved;
        m_Workers[i]->PostEvent(event);
    }
    return posted;
}

uint32_t PYLNWorkerSet::AssignConnection(int32_t hostId, PYLNListNode* membership)
{
    // Starts at worker 0 and moves only to a strictly smaller count: 4, 2, 2 chooses worker 1.
    uint32_t chosen = 0;
    for (uint32_t i = 1; i < m_WorkerCount; ++i)
        if (m_Workers[i]->GetConnectionCount() < m_Workers[chosen]->GetConnectionCount())
            chosen = i;
    PYLNHostTable& table = m_Manager.GetHostTable();
    Mutex::AutoLock lock(table.GetMutex());
    m_Workers[chosen]->m_ConnectionCount.fetch_add(1, std::memory_order_relaxed);
    membership->m_HostId = uint32_t(hostId);
    table.GetWorkerConnections(hostId, chosen).PushBack(membership);
    return chosen;
}

void PYLNWorkerSet::ReleaseConnection(uint32_t worker, PYLNListNode* membership)
{
    if (worker >= m_WorkerCount)
        return;
    Mutex::AutoLock lock(m_Manager.GetHostTable().GetMutex());
    // DetachHost may have emptied the list and lowered the count already; the connection must not
    // be subtracted twice.
    if (!membership->IsInList())
        return;
    membership->RemoveFromList();
    m_Workers[worker]->m_ConnectionCount.fetch_sub(1, std::memory_order_relaxed);
}

void PYLNWorkerSet::HandReceivedPacket(uint32_t worker, PYLNPacket* packet)
{
    if (worker >= m_WorkerCount)
    {
        PYLNMessageBus::Release(packet);
        return;
    }
    m_Workers[worker]->QueueReceivedPacket(packet);
}

void PYLNWorkerSet::ProcessReceivedPackets()
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i]->ProcessReceivedPackets();
}

void PYLNWorkerSet::Tick(uint32_t now)
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i]->m_Now = now;
        m_Workers[i]->ProcessEvents();
    }
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Workers[i]->AdvanceTimer(now);
}
