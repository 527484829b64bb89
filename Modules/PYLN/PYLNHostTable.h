#pragma once
// The transport's table of hosts: a fixed array of slots, a host id being
// the slot index. Adding, removing, failing and releasing take the table's
// recursive mutex; reading a slot does not: its host is stored before its
// state becomes active, and a host is destroyed only once the network thread
// and every worker have let go of it.
#include <atomic>
#include <cstdint>
#include "Modules/PYLN/PYLNList.h"
#include "Runtime/Threads/Mutex.h"

struct PYLNEvent;
struct PYLNPacket;
class PYLNWorker;

// What the network thread and the workers ask of a host; every call comes
// on the network thread.
class IPYLNHost
{
public:
    // The socket to wait on, -1 for none.
    virtual int32_t GetSocketHandle() const = 0;
    // Reads everything the socket holds.
    virtual void DrainSocket(uint32_t now) = 0;
    // Work with the relay server, once a pass.
    virtual void RelayStep(uint32_t now) { (void)now; }
    // Closes the socket of a host being removed.
    virtual void CloseSocket() = 0;
    // A worker event for this host; the worker frees it afterwards.
    virtual void HandleWorkerEvent(PYLNWorker& worker, PYLNEvent* event) = 0;
    // A due timer entry of this host, unlinked.
    virtual void HandleTimerEntry(PYLNWorker& worker, uint32_t list, PYLNListNode* entry, uint32_t now) = 0;
    // A received packet of one of the worker's connections; the caller keeps its reference.
    virtual void HandlePacket(PYLNWorker& worker, PYLNPacket* packet) = 0;
    // The host is going: the worker's connections leave its timers.
    virtual void DetachConnections(PYLNWorker& worker) = 0;
    // Frees the host; the table calls it once nothing holds the host.
    virtual void Destroy() = 0;

protected:
    ~IPYLNHost() = default;
};

enum PYLNHostSlotState : uint32_t
{
    kPYLNHostSlotFree = 0,
    kPYLNHostSlotActive = 1,
    kPYLNHostSlotRemoving = 2,
    kPYLNHostSlotFailed = 3, // its socket reported an error
};

class PYLNHostTable
{
public:
    PYLNHostTable(uint8_t capacity, uint32_t workerCount);
    // Destroys every host still present.
    ~PYLNHostTable();
    PYLNHostTable(const PYLNHostTable&) = delete;
    PYLNHostTable& operator=(const PYLNHostTable&) = delete;

    // Takes the first freed slot, else a slot never used, for the host: the
    // network thread and every worker then hold it. The host id, or -1 when
    // the table is full.
    int32_t Insert(IPYLNHost* host);
    // An active or failed host starts going: true, and its generation is
    // written; false for any other slot.
    bool BeginRemoval(int32_t hostId, uint8_t* generation);
    // An active host's socket failed.
    void MarkFailed(int32_t hostId);
    // Drops the network thread's or a worker's hold on a host being
    // removed; the last one destroys the host, frees the slot and raises its
    // generation. True when the slot was freed.
    bool ReleaseThreadHold(int32_t hostId);
    bool ReleaseWorkerHold(int32_t hostId, uint32_t worker);

    // The host of an active slot; null otherwise.
    IPYLNHost* GetActiveHost(int32_t hostId) const;
    // The host of a slot that is not free (being removed included).
    IPYLNHost* GetHost(int32_t hostId) const;
    uint32_t GetState(int32_t hostId) const;
    uint8_t GetGeneration(int32_t hostId) const;
    bool ThreadHolds(int32_t hostId) const;
    bool WorkerHolds(int32_t hostId, uint32_t worker) const;
    // A worker's connections of a host (the worker and the table lock guard it).
    PYLNList& GetWorkerConnections(int32_t hostId, uint32_t worker);

    uint8_t GetCapacity() const { return m_Capacity; }
    // Slots 0 to n - 1 have been handed out at least once.
    uint8_t GetSlotsInUse() const { return m_SlotsInUse.load(std::memory_order_acquire); }
    int32_t GetLiveHostCount() const { return m_LiveHosts.load(); }
    uint32_t GetWorkerCount() const { return m_WorkerCount; }
    Mutex& GetMutex() { return m_Mutex; }

private:
    struct WorkerRecord
    {
        std::atomic<uint32_t> holds{0};
        PYLNList connections;
    };
    struct Slot
    {
        std::atomic<IPYLNHost*> host{nullptr};
        std::atomic<uint32_t> state{kPYLNHostSlotFree};
        std::atomic<uint8_t> generation{0};
        std::atomic<uint32_t> threadHolds{0};
        WorkerRecord* workers = nullptr;
    };

    bool ValidId(int32_t hostId) const { return hostId >= 0 && hostId < GetSlotsInUse(); }
    bool TryReleaseLocked(Slot& slot);

    Slot* m_Slots;
    uint8_t m_Capacity;
    std::atomic<uint8_t> m_SlotsInUse{0};
    uint32_t m_WorkerCount;
    std::atomic<int32_t> m_LiveHosts{0};
    Mutex m_Mutex;
};
