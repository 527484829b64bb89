#pragma once
// The transport's workers. Each owns some connections of the hosts, an event
// queue that the main thread fills, a queue of received packets and a timing
// wheel; the network thread runs them (workers have no threads of their own
// here). The worker set hands connections to the least-loaded worker and
// routes events and packets to their worker.
#include <atomic>
#include <cstdint>
#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Modules/PYLN/PYLNTimer.h"

class PYLNNetLibraryManager;
class PYLNWorkerSet;
struct PYLNEvent;
struct PYLNListNode;
struct PYLNPacket;

constexpr uint32_t kPYLNNoWorker = 255;

// An event of the "Worker events allocator" for the host and generation,
// null when it has no room; and giving one back. They outlive the workers.
PYLNEvent* PYLNNewWorkerEvent(PYLNNetLibraryManager& manager, int32_t hostId, uint8_t generation);
void PYLNFreeWorkerEvent(PYLNNetLibraryManager& manager, PYLNEvent* event);

// A host's bounded pool of events ("ReceivedEventBus", "SentEventBus"): at
// most its capacity in use at once, taken on one thread and given back on
// either. It lives until its host has let go of it and every event taken
// from it has come back, since events may outlive their host.
class PYLNEventPool
{
public:
    static PYLNEventPool* Create(const char* name, uint32_t capacity);
    // The owner's reference.
    void Abandon();
    PYLNEvent* Take(PYLNNetLibraryManager& manager, int32_t hostId, uint8_t generation);
    // Called by PYLNFreeWorkerEvent for an event of the pool.
    void Returned();

    uint32_t GetFreeCount() const;
    uint32_t GetInUseCount() const { return m_InUse.load(std::memory_order_relaxed); }
    uint32_t GetCapacity() const { return m_Capacity; }
    const char* GetName() const { return m_Name; }

private:
    PYLNEventPool(const char* name, uint32_t capacity) : m_Name(name), m_Capacity(capacity) {}
    void Unreference();

    const char* m_Name;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_InUse{0};
    std::atomic<uint32_t> m_References{1};
};

class PYLNWorker
{
public:
    PYLNWorker(uint32_t index, PYLNWorkerSet& set, uint32_t eventNodes, uint32_t packetNodes, uint32_t timerResolution,
               uint32_t timerSpan, uint32_t now);
    // Buffers still queued go back to their bus, events to their allocator.
    ~PYLNWorker();
    PYLNWorker(const PYLNWorker&) = delete;
    PYLNWorker& operator=(const PYLNWorker&) = delete;

    uint32_t GetIndex() const { return m_Index; }
    PYLNTimer& GetTimer() { return m_Timer; }
    uint64_t GetConnectionCount() const { return m_ConnectionCount.load(std::memory_order_relaxed); }

    // Main thread.
    void PostEvent(PYLNEvent* event) { m_Events.Push(event); }
    // Network thread: the worker takes over the packet's reference.
    void QueueReceivedPacket(PYLNPacket* packet) { m_ReceivedPackets.Push(packet); }
    // Network thread: every queued packet to its host, if that host is still
    // active and of the packet's generation.
    void ProcessReceivedPackets();
    // Network thread: every queued event; every timer entry due by now.
    void ProcessEvents();
    void AdvanceTimer(uint32_t now);
    // The time of the tick being run.
    uint32_t GetNow() const { return m_Now; }

private:
    friend class PYLNWorkerSet;
    void HandleEvent(PYLNEvent* event);
    void DetachHost(int32_t hostId);
    static void HandleTimerEntry(uint32_t list, PYLNListNode* entry, void* userData);

    uint32_t m_Index;
    PYLNWorkerSet& m_Set;
    std::atomic<uint64_t> m_ConnectionCount{0};
    PYLNMessageQueue m_Events;
    PYLNMessageQueue m_ReceivedPackets;
    PYLNTimer m_Timer;
    uint32_t m_Now = 0;
};

class PYLNWorkerSet
{
public:
    PYLNWorkerSet(PYLNNetLibraryManager& manager, uint32_t now);
    ~PYLNWorkerSet();
    PYLNWorkerSet(const PYLNWorkerSet&) = delete;
    PYLNWorkerSet& operator=(const PYLNWorkerSet&) = delete;

    uint32_t GetWorkerCount() const { return m_WorkerCount; }
    PYLNWorker& GetWorker(uint32_t index) { return *m_Workers[index]; }
    PYLNNetLibraryManager& GetManager() { return m_Manager; }

    // A worker event for the host and generation, from the worker events
    // allocator; null when it has no room.
    PYLNEvent* NewEvent(int32_t hostId, uint8_t generation);
    void FreeEvent(PYLNEvent* event);
    void PostEvent(uint32_t worker, PYLNEvent* event);
    // Tells every worker that the host is going; false when no event could be had.
    bool PostHostRemoved(int32_t hostId, uint8_t generation);
    // The worker with the fewest connections (the lowest index on ties) takes
    // the connection: it joins that worker's list of the host's connections.
    // The worker's index.
    uint32_t AssignConnection(int32_t hostId, PYLNListNode* membership);
    // The connection leaves the worker's list and count.
    void ReleaseConnection(uint32_t worker, PYLNListNode* membership);
    // Queues a received packet on its connection's worker; kPYLNNoWorker drops it.
    void HandReceivedPacket(uint32_t worker, PYLNPacket* packet);

    void ProcessReceivedPackets();
    // Every worker's events, then every worker's due timer entries.
    void Tick(uint32_t now);

private:
    PYLNNetLibraryManager& m_Manager;
    uint32_t m_WorkerCount;
    PYLNWorker** m_Workers;
};
