#include "Modules/PYLN/PYLNNetworkThread.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// The host table holds at most 255 hosts.
constexpr int32_t kMaxPolledHosts = 256;
// How long after traffic the thread keeps looking for more without sleeping:
// an answer usually follows within this, and waking a sleeping thread costs
// more than the look.
constexpr uint64_t kSpinMicroseconds = 100;
// A gap this long between two looks means the thread lost its core while
// looking: the machine has more runnable threads than cores, where a thread
// that looks keeps losing its core and one that sleeps is woken at once, so
// it only sleeps for a while.
constexpr uint64_t kPreemptedMicroseconds = 50;
constexpr uint64_t kNoSpinAfterPreemptionMicroseconds = 1000000;

uint64_t NowMicroseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
} // namespace

PYLNNetworkThread::PYLNNetworkThread(PYLNNetLibraryManager& manager)
    : m_Manager(manager), m_WakeHandle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    const GlobalConfig& config = manager.GetConfig();
    m_ReactorModel = config.m_ReactorModel > kPYLNReactorNoThread ? uint32_t(kPYLNReactorWaiting) : config.m_ReactorModel;
    m_AwakeTimeout = config.m_ThreadAwakeTimeout;
    m_Thread.SetName("PYLN");
}

PYLNNetworkThread::~PYLNNetworkThread()
{
    if (m_Thread.IsRunning())
        Stop();
    if (m_WakeHandle >= 0)
        close(m_WakeHandle);
}

bool PYLNNetworkThread::Start()
{
    m_Running.store(false, std::memory_order_release);
    return m_Thread.Run(&PYLNNetworkThread::Entry, this, Thread::kWorkerStackSize, -1, Thread::StartFailure::kCallerReports);
}

void PYLNNetworkThread::Wake()
{
    m_Running.store(true, std::memory_order_release);
    m_Manager.GetReceiveStatistics().Reset(PYLNGetTime());
    m_Semaphore.Signal();
}

void PYLNNetworkThread::Nudge()
{
    // Seen by a spinning thread; one that stopped spinning looks at it once
    // more before it sleeps, and a sleeping one is woken below.
    m_RequestPending.store(true, std::memory_order_seq_cst);
    if (m_Spinning.load(std::memory_order_seq_cst))
        return;
    if (m_WakeHandle < 0 || m_WakePending.exchange(true, std::memory_order_acq_rel))
        return;
    const uint64_t one = 1;
    // A full counter (never reached: one write per wait) or an interrupted
    // write leaves the wait to end at its tick as it would without the wake.
    [[maybe_unused]] const ssize_t written = write(m_WakeHandle, &one, sizeof(one));
}

void PYLNNetworkThread::GoIdle()
{
    if (m_Manager.HasWork())
        return;
    m_Running.store(false);
    // A host added meanwhile has woken the thread before this store or will
    // after it; in the first case the thread stays awake here.
    if (m_Manager.HasWork())
        m_Running.store(true);
}

void PYLNNetworkThread::Stop()
{
    m_Running.store(true, std::memory_order_release);
    m_Thread.SignalQuit();
    m_Semaphore.Signal();
    m_Thread.WaitForExit(true);
}

void PYLNNetworkThread::SetBroadcast(PYLNBroadcastState* state, const uint32_t* addresses, int32_t count)
{
    if (count > kMaxBroadcastAddresses)
        count = kMaxBroadcastAddresses;
    if (count < 0)
        count = 0;
    memcpy(m_BroadcastAddresses, addresses, sizeof(uint32_t) * size_t(count));
    m_BroadcastAddressCount = count;
    m_Broadcast.store(state, std::memory_order_release);
}

void* PYLNNetworkThread::Entry(void* self)
{
    static_cast<PYLNNetworkThread*>(self)->Loop();
    return nullptr;
}

void PYLNNetworkThread::Loop()
{
    while (!m_Thread.IsQuitSignaled())
    {
        if (m_Running.load(std::memory_order_acquire))
        {
            Pass();
            continue;
        }
        m_IdleWaitCount.fetch_add(1, std::memory_order_acq_rel);
        m_Semaphore.WaitForSignal(-1);
        if (m_Running.load(std::memory_order_acquire) && !m_Thread.IsQuitSignaled())
            Tick(PYLNGetTime());
    }
}

void PYLNNetworkThread::Pass()
{
    if (m_ReactorModel == kPYLNReactorFixedRate)
        FixedRatePass();
    else
        WaitingPass();
    BroadcastStep(PYLNGetTime());
    HostsStep();
    m_PassCount.fetch_add(1, std::memory_order_acq_rel);
}

int32_t PYLNNetworkThread::CollectSockets(int32_t* handles, int32_t* hostIds)
{
    const PYLNHostTable& table = m_Manager.GetHostTable();
    const int32_t slots = table.GetSlotsInUse();
    int32_t count = 0;
    for (int32_t id = 0; id < slots && count < kMaxPolledHosts; ++id)
    {
        const IPYLNHost* host = table.GetActiveHost(id);
        if (!host || host->GetSocketHandle() < 0)
            continue;
        handles[count] = host->GetSocketHandle();
        hostIds[count] = id;
        ++count;
    }
    return count;
}

void PYLNNetworkThread::DrainHost(int32_t hostId, uint32_t now)
{
    if (IPYLNHost* host = m_Manager.GetHostTable().GetActiveHost(hostId))
        host->DrainSocket(now);
}

void PYLNNetworkThread::WaitingPass()
{
    int32_t handles[kMaxPolledHosts + 1];
    int32_t hostIds[kMaxPolledHosts];
    const int32_t count = CollectSockets(handles, hostIds);
    // The wake counter ends the wait early when the user side posted a request.
    const int32_t polled = m_WakeHandle >= 0 && count > 0 ? count + 1 : count;
    if (polled > count)
        handles[count] = m_WakeHandle;
    if (count == 0)
    {
        // Nothing to wait on: sleep out the awake timeout (never spin), then
        // tick, so that the workers still take their events; the last host
        // being removed is released only so.
        ThreadSleep(m_AwakeTimeout / 1000.0);
        Tick(PYLNGetTime());
        return;
    }
    uint32_t now = PYLNGetTime();
    if (int32_t(m_AwakeTimeout) < m_TimeLeft)
    {
        m_TimeLeft = int32_t(m_AwakeTimeout);
        m_LastTickTime = now;
    }
    // The next tick is due m_TimeLeft ms after the last one.
    int32_t wait = m_TimeLeft - int32_t(now - m_LastTickTime);
    bool readable[kMaxPolledHosts + 1];
    bool request = false;
    const int32_t ready = WaitForWork(handles, readable, polled, wait > 0 ? wait : 0, &request);
    if (ready > 0 || request)
    {
        now = PYLNGetTime();
        for (int32_t i = 0; ready > 0 && i < count; ++i)
            if (readable[i])
                DrainHost(hostIds[i], now);
        m_Manager.GetWorkerSet().ProcessReceivedPackets();
        now = PYLNGetTime();
        if (ready > 0 && polled > count && readable[count])
        {
            // One read takes the whole count: every wake posted so far.
            uint64_t wakes = 0;
            m_WakePending.store(false, std::memory_order_release);
            [[maybe_unused]] const ssize_t taken = read(m_WakeHandle, &wakes, sizeof(wakes));
            request = true;
        }
        if (request)
        {
            m_RequestPending.store(false, std::memory_order_seq_cst);
            // The workers take the requests now; the ticks keep their pace.
            m_Manager.GetWorkerSet().Tick(now);
        }
        m_SpinUntil = NowMicroseconds() + kSpinMicroseconds;
        if (m_TimeLeft - int32_t(now - m_LastTickTime) >= 0)
            return;
    }
    Tick(PYLNGetTime());
}

int32_t PYLNNetworkThread::WaitForWork(const int32_t* handles, bool* readable, int32_t count, int32_t milliseconds, bool* request)
{
    const uint64_t start = NowMicroseconds();
    if (start < m_SpinUntil && start >= m_NoSpinUntil)
    {
        const uint64_t end = std::min(m_SpinUntil, start + uint64_t(milliseconds) * 1000u);
        m_SpinUntil = 0;
        m_Spinning.store(true, std::memory_order_seq_cst);
        uint64_t now = start;
        int32_t ready = 0;
        while (!m_RequestPending.load(std::memory_order_acquire) && (ready = WaitForReadableSockets(handles, readable, count, 0)) == 0)
        {
            const uint64_t previous = now;
            now = NowMicroseconds();
            if (now - previous > kPreemptedMicroseconds)
            {
                m_NoSpinUntil = now + kNoSpinAfterPreemptionMicroseconds;
                break;
            }
            if (now >= end)
                break;
        }
        m_Spinning.store(false, std::memory_order_seq_cst);
        // A request posted while the thread spun, or as it stopped, sent no
        // wake datagram: it is taken now.
        *request = m_RequestPending.load(std::memory_order_seq_cst);
        if (ready != 0 || *request)
            return ready;
        const int32_t spent = int32_t((now - start) / 1000u);
        milliseconds = spent < milliseconds ? milliseconds - spent : 0;
    }
    return WaitForReadableSockets(handles, readable, count, milliseconds);
}

void PYLNNetworkThread::FixedRatePass()
{
    const uint32_t start = PYLNGetTime();
    const PYLNHostTable& table = m_Manager.GetHostTable();
    const int32_t slots = table.GetSlotsInUse();
    for (int32_t id = 0; id < slots; ++id)
        DrainHost(id, start);
    m_Manager.GetWorkerSet().ProcessReceivedPackets();
    Tick(PYLNGetTime());
    const uint32_t spent = PYLNGetTime() - start;
    if (spent < m_AwakeTimeout)
        ThreadSleep((m_AwakeTimeout - spent) / 1000.0);
}

void PYLNNetworkThread::BroadcastStep(uint32_t now)
{
    PYLNBroadcastState* state = m_Broadcast.load(std::memory_order_acquire);
    if (!state || m_BroadcastAddressCount == 0)
        return;
    uint32_t requested = kPYLNBroadcastStopRequested;
    if (state->m_RunState.compare_exchange_strong(requested, kPYLNBroadcastStopped, std::memory_order_acq_rel))
        return;
    if (state->m_RunState.load(std::memory_order_acquire) != kPYLNBroadcastRunning ||
        PYLNTimeIsLater(state->m_LastSendTime + state->m_Interval, now))
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = state->m_Port;
    for (int32_t i = 0; i < m_BroadcastAddressCount; ++i)
    {
        address.sin_addr.s_addr = m_BroadcastAddresses[i];
        state->m_Socket->SendTo(state->m_Packet, state->m_PacketLength, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    state->m_LastSendTime = now;
}

void PYLNNetworkThread::HostsStep()
{
    PYLNHostTable& table = m_Manager.GetHostTable();
    const int32_t slots = table.GetSlotsInUse();
    const uint32_t now = PYLNGetTime();
    for (int32_t id = 0; id < slots; ++id)
    {
        if (IPYLNHost* host = table.GetActiveHost(id))
        {
            host->RelayStep(now);
            continue;
        }
        if (table.GetState(id) != kPYLNHostSlotRemoving || !table.ThreadHolds(id))
            continue;
        if (IPYLNHost* host = table.GetHost(id))
            host->CloseSocket();
        m_Manager.ReleaseThreadHold(id);
    }
}

void PYLNNetworkThread::Tick(uint32_t now)
{
    m_Manager.GetWorkerSet().Tick(now);
    m_TimeLeft = int32_t(m_AwakeTimeout);
    m_LastTickTime = now;
    m_TickCount.fetch_add(1, std::memory_order_acq_rel);
}
