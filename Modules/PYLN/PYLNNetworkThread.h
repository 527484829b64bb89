#pragma once
// The transport's one network thread, "PYLN": it waits on the hosts'
// sockets (reactor model 0) or runs at a fixed rate (model 1), drains the
// sockets, hands received packets to the workers, ticks the workers and
// their timing wheels every m_ThreadAwakeTimeout ms, sends the broadcast
// discovery packet and lets go of hosts being removed. With no host it
// sleeps on its semaphore.
#include <atomic>
#include <cstdint>
#include "Runtime/Network/Sockets.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PYLNNetLibraryManager;

enum PYLNBroadcastRunState : uint32_t
{
    kPYLNBroadcastStopped = 0,
    kPYLNBroadcastRunning = 1,
    kPYLNBroadcastStopRequested = 2,
};

// Broadcast discovery as the network thread sends it. Its fields may change
// only while it is stopped: the thread reads them once it sees it running.
struct PYLNBroadcastState
{
    uint32_t m_LastSendTime = 0; // ms
    uint32_t m_Interval = 0; // ms
    uint16_t m_Port = 0; // big-endian
    uint16_t m_PacketLength = 0;
    UdpSocket* m_Socket = nullptr;
    std::atomic<uint32_t> m_RunState{kPYLNBroadcastStopped};
    uint8_t* m_Packet = nullptr;
};

enum PYLNReactorModel : uint32_t
{
    kPYLNReactorWaiting = 0,
    kPYLNReactorFixedRate = 1,
    kPYLNReactorNoThread = 2,
};

class PYLNNetworkThread
{
public:
    explicit PYLNNetworkThread(PYLNNetLibraryManager& manager);
    ~PYLNNetworkThread();
    PYLNNetworkThread(const PYLNNetworkThread&) = delete;
    PYLNNetworkThread& operator=(const PYLNNetworkThread&) = delete;

    // Starts the thread in its idle state; false (nothing logged, the error
    // kept) when the system refuses it.
    bool Start();
    int GetStartError() const { return m_Thread.GetStartError(); }
    // Sets it running, resets the receive statistics and signals it.
    void Wake();
    // The user side posted a worker request: a waiting pass ends at once
    // and the workers take it (any thread).
    void Nudge();
    // Idle again unless the transport has hosts.
    void GoIdle();
    // Wakes it, asks it to quit and joins it.
    void Stop();
    // The broadcast state and the addresses to send it to (network order),
    // once discovery first starts; the state stays the caller's.
    void SetBroadcast(PYLNBroadcastState* state, const uint32_t* addresses, int32_t count);

    bool IsStarted() const { return m_Thread.IsRunning(); }
    const char* GetName() const { return m_Thread.GetName(); }
    bool IsAwake() const { return m_Running.load(std::memory_order_acquire); }
    uint32_t GetReactorModel() const { return m_ReactorModel; }
    // What the thread has done so far, for the statistics and the tests.
    uint64_t GetTickCount() const { return m_TickCount.load(std::memory_order_acquire); }
    uint64_t GetPassCount() const { return m_PassCount.load(std::memory_order_acquire); }
    uint64_t GetIdleWaitCount() const { return m_IdleWaitCount.load(std::memory_order_acquire); }

private:
    static void* Entry(void* self);
    void Loop();
    void Pass();
    void WaitingPass();
    void FixedRatePass();
    void BroadcastStep(uint32_t now);
    void HostsStep();
    void Tick(uint32_t now);
    // The sockets of the active hosts and their ids; how many.
    int32_t CollectSockets(int32_t* handles, int32_t* hostIds);
    // Waits up to the time for a readable socket or, right after traffic, a
    // request (*request set); as WaitForReadableSockets otherwise.
    int32_t WaitForWork(const int32_t* handles, bool* readable, int32_t count, int32_t milliseconds, bool* request);
    void DrainHost(int32_t hostId, uint32_t now);

    PYLNNetLibraryManager& m_Manager;
    std::atomic<PYLNBroadcastState*> m_Broadcast{nullptr};
    uint32_t m_BroadcastAddresses[kMaxBroadcastAddresses] = {};
    int32_t m_BroadcastAddressCount = 0;
    std::atomic<bool> m_Running{false};
    // A counter the user side raises to end a wait early: its write and the
    // read that clears it are far cheaper than a datagram through the stack.
    int32_t m_WakeHandle = -1;
    std::atomic<bool> m_WakePending{false};
    // Right after traffic the thread looks for more without sleeping for a
    // short while; a request posted meanwhile needs no wake datagram.
    std::atomic<bool> m_Spinning{false};
    std::atomic<bool> m_RequestPending{false};
    uint64_t m_SpinUntil = 0; // steady clock, microseconds
    uint64_t m_NoSpinUntil = 0; // set when the thread lost its core while looking
    Thread m_Thread;
    Semaphore m_Semaphore;
    int32_t m_TimeLeft = 10000; // ms until the next tick
    uint32_t m_LastTickTime = 0;
    uint32_t m_ReactorModel;
    uint32_t m_AwakeTimeout;
    std::atomic<uint64_t> m_TickCount{0};
    std::atomic<uint64_t> m_PassCount{0};
    std::atomic<uint64_t> m_IdleWaitCount{0};
};
