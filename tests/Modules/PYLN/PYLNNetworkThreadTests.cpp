// The network thread with a host of its own making on loopback: its sleep
// without hosts, its ticks every m_ThreadAwakeTimeout ms in the waiting and
// the fixed-rate model, the drain of a readable socket with the packets
// handed to their worker, worker events and timer entries reaching the
// host, the removal of a host by the thread and the worker, and the
// broadcast sender.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <thread>
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Runtime/Network/Sockets.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"

namespace
{
// Takes the port in host byte order; port and address are both converted here, because sockaddr_in
// holds them in network order.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// What the network thread did with the host, readable from the test's thread.
struct HostRecord
{
    std::atomic<int> drains{0};
    std::atomic<int> datagrams{0};
    std::atomic<int> packetsHandled{0};
    std::atomic<int> relaySteps{0};
    std::atomic<int> events{0};
    std::atomic<int> timerEntries{0};
    // Written only when the entry that fired is the host's own m_TimerEntry; any other entry would
    // raise timerEntries and leave this as it was.
    std::atomic<uint32_t> timerList{99};
    std::atomic<int> detaches{0};
    std::atomic<bool> socketClosed{false};
    std::atomic<bool> destroyed{false};
    // Stays -1 until the fixture's Insert stores the result of InsertHost. Packets and the timer
    // entry are stamped with it. The second record keeps -1, since its host is inserted directly.
    std::atomic<int32_t> hostId{-1};
};

// A host over a bound loopback socket: its drain reads every datagram into a
// received-message buffer and hands it to worker 0; a worker event arms a
// timer entry 5 ms ahead.
class LoopbackHost final : public IPYLNHost
{
public:
    // Port 0 lets the system pick a free port, so test runs do not collide; GetPort reads the
    // chosen one back.
    LoopbackHost(PYLNNetLibraryManager& library, HostRecord& record)
        : m_Library(library), m_Record(record), m_Socket(CreateBoundUdpSocket("127.0.0.1", 0, nullptr))
    {
    }
    uint16_t GetPort() const { return GetSocketPort(m_Socket.GetHandle()); }

    int32_t GetSocketHandle() const override { return m_Socket.GetHandle(); }
    // Loops until the socket has nothing more to give or the bus has no free buffer. In the second
    // case the datagrams still queued stay in the socket for a later drain.
    void DrainSocket(uint32_t now) override
    {
        ++m_Record.drains;
        for (;;)
        {
            PYLNPacket* packet = m_Library.GetReceivedMessagesBus().Take();
            if (!packet)
                return;
            // Declared inside the loop so that each receive starts with the full size of
            // m_Address, since the call may overwrite it with the size of the sender's address.
            uint32_t length = sizeof(packet->m_Address);
            const int64_t received = m_Socket.RecvFrom(packet->Data(), packet->m_Capacity, reinterpret_cast<sockaddr*>(packet->m_Address), &length);
            // A negative result ends the drain. The buffer taken for this turn is still empty and
            // has to go back, or each drain would leak one. A datagram of zero bytes is not the
            // end: it is counted and handed on.
            if (received < 0)
            {
                PYLNMessageBus::Release(packet);
                return;
            }
            ++m_Record.datagrams;
            packet->m_Length = uint16_t(received);
            packet->m_ReceiveTime = now;
            packet->m_HostId = m_Record.hostId.load();
            // The generation is stamped next to the id because an id alone is ambiguous: a freed
            // slot is given to the next host.
            packet->m_HostGeneration = m_Library.GetHostTable().GetGeneration(packet->m_HostId);
            // From here on the packet belongs to the worker's side; the host neither touches nor
            // releases it again.
            m_Library.GetWorkerSet().HandReceivedPacket(0, packet);
        }
    }
    void RelayStep(uint32_t) override { ++m_Record.relaySteps; }
    void CloseSocket() override
    {
        // Closes first and sets the flag second, so a test that sees socketClosed knows the close
        // has returned.
        m_Socket.Close();
        m_Record.socketClosed = true;
    }
    void HandleWorkerEvent(PYLNWorker& worker, PYLNEvent*) override
    {
        ++m_Record.events;
        // The id is put into the node before the insertion, so the entry already names its host
        // when the timer can first see it.
        m_TimerEntry.m_HostId = uint32_t(m_Record.hostId.load());
        worker.GetTimer().Insert(kPYLNTimerConnectAttempts, &m_TimerEntry, 5, PYLNGetTime());
    }
    void HandleTimerEntry(PYLNWorker&, uint32_t list, PYLNListNode* entry, uint32_t) override
    {
        // The list is stored before the count goes up, because the test waits for the count and
        // then reads the list.
        if (entry == &m_TimerEntry)
            m_Record.timerList = list;
        ++m_Record.timerEntries;
    }
    void HandlePacket(PYLNWorker&, PYLNPacket* packet) override
    {
        // Checking the length first keeps memcmp within the received bytes. Packets with other
        // contents are ignored, so they would show up in datagrams but not in packetsHandled.
        if (packet->m_Length == 4 && memcmp(packet->Data(), "ping", 4) == 0)
            ++m_Record.packetsHandled;
    }
    void DetachConnections(PYLNWorker&) override
    {
        // The timer entry is a member of this host. It has to leave the timer's list before
        // Destroy frees the host, or the list would keep a dangling node.
        m_TimerEntry.RemoveFromList();
        ++m_Record.detaches;
    }
    void Destroy() override
    {
        // The record belongs to the fixture and outlives the host, so the flag can still be read
        // after the delete. No member may be used once the object has deleted itself.
        m_Record.destroyed = true;
        delete this;
    }

private:
    PYLNNetLibraryManager& m_Library;
    HostRecord& m_Record;
    UdpSocket m_Socket;
    PYLNListNode m_TimerEntry;
};

class PYLNNetworkThreadTest : public ::testing::Test
{
protected:
    // Two of the tests have already called Cleanup when this runs, so it must tolerate a second
    // call. Hosts destroyed here still write to the records, which exist until the fixture itself
    // is destroyed.
    void TearDown() override { PYLNManager::Cleanup(); }

    PYLNNetLibraryManager& Start(uint8_t reactorModel)
    {
        GlobalConfig config;
        config.m_ReactorModel = reactorModel;
        PYLNManager::InitializeClassWithConfig(&config);
        return PYLNManager::GetInstance()->GetLibraryManager();
    }
    // The returned pointer is not the caller's to delete: the transport ends the host through
    // Destroy. It can be used until the host is removed or the library shut down.
    LoopbackHost* Insert(PYLNNetLibraryManager& library)
    {
        LoopbackHost* host = new LoopbackHost(library, m_Record);
        m_Record.hostId = library.InsertHost(host);
        return host;
    }
    // Waits for five more ticks and checks that they came no closer than the
    // awake timeout of 10 ms (less a millisecond of clock truncation), but for
    // `early` of them: a fixed-rate pass that overran starts the next at once.
    static void ExpectTicksTenMillisecondsApart(PYLNNetworkThread& thread, uint64_t early)
    {
        const uint64_t before = thread.GetTickCount();
        const uint32_t start = PYLNGetTime();
        ASSERT_TRUE(PYLNWaitUntil([&] { return thread.GetTickCount() >= before + 5; }));
        // The count is read before the clock, so a tick that falls between the two readings is not
        // counted against a window that ended too early.
        const uint64_t ticks = thread.GetTickCount() - before;
        const uint32_t window = PYLNGetTime() - start;
        // Five ticks enclose four full gaps, as the first may come right after the count was read.
        // With early 0 that gives 4 * 9 = 36, so a window of at least 35 ms; with early 2 it is 2
        // * 9 = 18, so at least 17 ms.
        EXPECT_LE((ticks - 1 - early) * 9, uint64_t(window) + 1) << ticks << " ticks in " << window << " ms";
    }

    // Records outlive the transport, which the fixture shuts down last.
    HostRecord m_Record;
    // For a second host in the same test, whose flags must start clear after the first host has
    // set its own.
    HostRecord m_SecondRecord;
};
} // namespace

TEST_F(PYLNNetworkThreadTest, WaitingModelTicksEveryAwakeTimeoutWithAnIdleHost)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorWaiting);
    PYLNNetworkThread& thread = *library.GetNetworkThread();
    EXPECT_STREQ(thread.GetName(), "PYLN");
    // Waits until the thread really sleeps without hosts; otherwise the wake-up checked below
    // could be a thread that had not gone to sleep yet.
    ASSERT_TRUE(PYLNWaitUntil([&] { return thread.GetIdleWaitCount() == 1; }));
    EXPECT_FALSE(thread.IsAwake());
    Insert(library);
    EXPECT_EQ(m_Record.hostId.load(), 0);
    EXPECT_TRUE(thread.IsAwake()) << "adding a host wakes the thread";
    ExpectTicksTenMillisecondsApart(thread, 0);
    EXPECT_EQ(m_Record.drains.load(), 0) << "a silent socket is not drained";
    EXPECT_GT(m_Record.relaySteps.load(), 0);
}

TEST_F(PYLNNetworkThreadTest, FixedRateModelDrainsAndTicksEveryPass)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorFixedRate);
    PYLNNetworkThread& thread = *library.GetNetworkThread();
    Insert(library);
    ExpectTicksTenMillisecondsApart(thread, 2);
    // The tick of the wake-up comes without a pass.
    EXPECT_GE(m_Record.drains.load(), 4) << "every pass drains every active host";
    // The drains found nothing: each one took a buffer, got a negative result and gave the buffer
    // back.
    EXPECT_EQ(m_Record.datagrams.load(), 0);
}

TEST_F(PYLNNetworkThreadTest, AReadableSocketIsDrainedAndItsPacketsReachTheHost)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorWaiting);
    LoopbackHost* host = Insert(library);
    UdpSocket sender;
    const sockaddr_in target = Loopback(host->GetPort());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sender.SendTo("ping", 4, reinterpret_cast<const sockaddr*>(&target), sizeof(target)), 4);
    ASSERT_TRUE(PYLNWaitUntil([&] { return m_Record.packetsHandled.load() == 3; }));
    // Can be compared at once, since each datagram is counted before its packet is handed to the
    // worker that handles it.
    EXPECT_EQ(m_Record.datagrams.load(), 3);
    EXPECT_TRUE(PYLNWaitUntil([&] { return library.GetReceivedMessagesBus().GetInUseCount() == 0; })) << "every buffer went back";
}

TEST_F(PYLNNetworkThreadTest, WorkerEventsAndTimerEntriesReachTheirHost)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorWaiting);
    Insert(library);
    PYLNWorkerSet& workers = library.GetWorkerSet();
    // Carries the host's id with a generation that is not the host's. It is posted ahead of the
    // valid event to the same worker, so the count checked after the timer entry covers both.
    PYLNEvent* stale = workers.NewEvent(m_Record.hostId, 7);
    ASSERT_NE(stale, nullptr);
    workers.PostEvent(0, stale);
    workers.PostEvent(0, workers.NewEvent(m_Record.hostId, library.GetHostTable().GetGeneration(m_Record.hostId)));
    ASSERT_TRUE(PYLNWaitUntil([&] { return m_Record.timerEntries.load() == 1; }));
    EXPECT_EQ(m_Record.events.load(), 1) << "an event of another generation is dropped";
    EXPECT_EQ(m_Record.timerList.load(), uint32_t(kPYLNTimerConnectAttempts));

    PYLNListNode membership;
    EXPECT_EQ(workers.AssignConnection(m_Record.hostId, &membership), 0u);
    EXPECT_EQ(workers.GetWorker(0).GetConnectionCount(), 1u);
    // The node lives on this test's stack and must leave the worker's list before the test
    // returns. The lock is declared after the node, so it is released before the node is
    // destroyed.
    Mutex::AutoLock lock(library.GetHostTable().GetMutex());
    membership.RemoveFromList();
}

TEST_F(PYLNNetworkThreadTest, ARemovedHostIsReleasedByTheThreadAndTheWorker)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorWaiting);
    PYLNNetworkThread& thread = *library.GetNetworkThread();
    Insert(library);
    PYLNListNode membership;
    library.GetWorkerSet().AssignConnection(0, &membership);
    EXPECT_FALSE(library.BeginHostRemoval(1)) << "no such host";
    // This only starts the removal; the network thread and the worker finish it later, which is
    // why the results are waited for.
    ASSERT_TRUE(library.BeginHostRemoval(0));
    EXPECT_FALSE(library.BeginHostRemoval(0)) << "already going";
    ASSERT_TRUE(PYLNWaitUntil([&] { return m_Record.destroyed.load(); }));
    EXPECT_TRUE(m_Record.socketClosed.load());
    EXPECT_EQ(m_Record.detaches.load(), 1);
    // The host's own DetachConnections unlinks just its timer entry, so it is the transport that
    // took this node out of the worker's list.
    EXPECT_FALSE(membership.IsInList());
    EXPECT_EQ(library.GetWorkerSet().GetWorker(0).GetConnectionCount(), 0u);
    PYLNHostTable& table = library.GetHostTable();
    // The slot is freed just after the host is destroyed, on the thread that released it.
    EXPECT_TRUE(PYLNWaitUntil([&] { return table.GetState(0) == uint32_t(kPYLNHostSlotFree); }));
    EXPECT_EQ(table.GetGeneration(0), 1);
    EXPECT_EQ(table.GetLiveHostCount(), 0);
    EXPECT_TRUE(PYLNWaitUntil([&] { return !thread.IsAwake(); })) << "the thread goes idle with the last host";

    const int32_t again = library.InsertHost(new LoopbackHost(library, m_SecondRecord));
    EXPECT_EQ(again, 0) << "the freed slot is taken again";
    EXPECT_EQ(table.GetSlotsInUse(), 1);
    // Called here and not left to TearDown, so that the destroyed flag can still be checked inside
    // the test.
    PYLNManager::Cleanup();
    EXPECT_TRUE(m_SecondRecord.destroyed.load()) << "shutting down destroys the hosts still present";
}

TEST_F(PYLNNetworkThreadTest, BroadcastPacketsGoOutEveryIntervalUntilStopped)
{
    PYLNNetLibraryManager& library = Start(kPYLNReactorWaiting);
    Insert(library);
    const int32_t receiverHandle = CreateBoundUdpSocket("127.0.0.1", 0, nullptr);
    ASSERT_GE(receiverHandle, 0);
    UdpSocket receiver(receiverHandle);
    UdpSocket broadcastSocket;
    uint8_t packet[8] = {0, 0, 9, 1, 2, 3, 4, 5};
    PYLNBroadcastState state;
    state.m_Interval = 20;
    // Port and address are handed over in network byte order, ready to be used as a destination.
    state.m_Port = htons(GetSocketPort(receiverHandle));
    state.m_PacketLength = sizeof(packet);
    // The state holds plain pointers to this test's locals, so the packet and the socket must stay
    // alive until the thread has stopped sending.
    state.m_Packet = packet;
    state.m_Socket = &broadcastSocket;
    // Counting from now makes the first packet due one full interval later, so two packets take
    // about 40 ms. The check below allows 2 ms less, as its clock is started slightly after this
    // one.
    state.m_LastSendTime = PYLNGetTime();
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    library.GetNetworkThread()->SetBroadcast(&state, &loopback, 1);
    // Stored last and with release order, so a thread that acquires the running state also sees
    // the fields and targets set before it.
    state.m_RunState.store(kPYLNBroadcastRunning, std::memory_order_release);

    int received = 0;
    const uint32_t start = PYLNGetTime();
    // Not an ASSERT: the thread must let go of this test's state before it returns.
    EXPECT_TRUE(PYLNWaitUntil([&] {
        uint8_t buffer[16];
        while (receiver.RecvFrom(buffer, sizeof(buffer), nullptr, nullptr) == int64_t(sizeof(packet)))
            ++received;
        return received >= 2;
    }));
    EXPECT_GE(PYLNGetTime() - start, 2u * 20u - 2u) << "one packet an interval";
    // The test only asks for the stop; the stopped state is set by the other side, once it has
    // seen the request.
    state.m_RunState.store(kPYLNBroadcastStopRequested, std::memory_order_release);
    EXPECT_TRUE(PYLNWaitUntil([&] { return state.m_RunState.load() == kPYLNBroadcastStopped; }));
    // Has to run before this function returns even if the stop was never confirmed: TearDown would
    // come after the packet, the state and the sockets on this stack are gone.
    PYLNManager::Cleanup();
}
