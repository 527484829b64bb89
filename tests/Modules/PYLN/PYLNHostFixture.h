// The transport host tests' fixtures: two hosts of one transport on 127.0.0.1,
// each on a port the system picks, run by the network thread or pumped by the
// test on a clock it moves.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNWorker.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"
#include "tests/Support/LogCapture.h"

namespace PYLNHostTesting
{
// What one Receive call handed out, copied so that it outlives the buffer. The defaults describe
// an empty poll: NoEvent, connection 0, Ok.
struct Received
{
    NetworkEventType type = NetworkEventType::NoEvent;
    uint16_t connection = 0;
    uint8_t channel = 0;
    NetworkError error = NetworkError::Ok;
    // Filled by Next, left empty by Poll. For an event with an error it holds question marks, as
    // many as the reported size, so the length can be checked but not mistaken for payload.
    std::string data;
};

class PYLNHostTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so the single manager instance does not stay up for the
    // next test. Tests that loop over cases also call Cleanup themselves after each case.
    void TearDown() override { PYLNManager::Cleanup(); }

    PYLNNetLibraryManager& Start()
    {
        PYLNManager::InitializeClassWithConfig(nullptr);
        return PYLNManager::GetInstance()->GetLibraryManager();
    }
    // One channel of each QoS type, channel id = type.
    static ConnectionConfig EveryQosType()
    {
        ConnectionConfig config;
        // Tests pass uint8_t(QosType::X) as the channel number, which holds only while the types
        // are added in rising order from 0.
        for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
            config.AddChannel(qos);
        config.m_ProtocolOptional.m_SendDelay = 0;
        return config;
    }
    // Returns null when the address cannot be bound, so callers check the result first. Port 0 is
    // the usual choice; the connecting side reads the real one back through GetPort.
    static PYLNVirtualUserHost* Add(PYLNNetLibraryManager& library, const ConnectionConfig& config, int32_t connections = 4, uint16_t port = 0,
                                    uint16_t receivedEvents = 1024, uint16_t sentEvents = 1024)
    {
        HostTopology topology(config, connections);
        topology.m_ReceivedMessagePoolSize = receivedEvents;
        topology.m_SentMessagePoolSize = sentEvents;
        PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(library, topology);
        if (!host->Initialise("127.0.0.1", port))
        {
            // The library has not been given this host yet, so it has to be deleted here.
            PYLNVirtualUserHost::Delete(host);
            return nullptr;
        }
        host->SetHostId(library.InsertHost(host->GetHost()));
        return host;
    }
    // The next event within the wait, buffer of the given size.
    static Received Next(PYLNVirtualUserHost& host, uint32_t bufferSize = 2000)
    {
        Received received;
        std::vector<char> buffer(bufferSize);
        // Ends at the first event that is not NoEvent, or when the wait runs out. In the second
        // case the type stays NoEvent and the caller's expectation fails.
        PYLNWaitUntil([&] {
            uint32_t size = 0;
            // Reset on each try, so an error written by an earlier poll cannot stick to the event
            // returned in the end.
            received.error = NetworkError::Ok;
            received.type = host.Receive(&received.connection, &received.channel, buffer.data(), bufferSize, &size, &received.error);
            // Bytes are copied only for an Ok event. With MessageTooLong the size is that of the
            // message, not of what the buffer holds: 11 for an 11-byte message and a 4-byte
            // buffer. Copying that many would read past the end.
            if (received.type == NetworkEventType::DataEvent && received.error == NetworkError::Ok)
                received.data.assign(buffer.data(), size);
            else if (received.type == NetworkEventType::DataEvent)
                received.data.assign(size_t(size), '?');
            return received.type != NetworkEventType::NoEvent;
        });
        return received;
    }
    // Connects a to b; the connection ids of both ends.
    static std::pair<uint16_t, uint16_t> Connect(PYLNVirtualUserHost& a, PYLNVirtualUserHost& b)
    {
        NetworkError error = NetworkError::Ok;
        const uint16_t id = a.Connect("127.0.0.1", b.GetHost()->GetPort(), 0, &error);
        EXPECT_NE(id, 0);
        EXPECT_EQ(error, NetworkError::Ok);
        // The expectations here do not stop the function. If an end never reports its event, the
        // pair still comes back and StartConnected turns an id of 0 into false.
        const Received up = Next(a);
        EXPECT_EQ(up.type, NetworkEventType::ConnectEvent);
        EXPECT_EQ(up.connection, id);
        const Received accepted = Next(b);
        EXPECT_EQ(accepted.type, NetworkEventType::ConnectEvent);
        return {id, accepted.connection};
    }
    // Two hosts with a channel of each QoS type, connected.
    bool StartConnected(PYLNVirtualUserHost** a, PYLNVirtualUserHost** b)
    {
        PYLNNetLibraryManager& library = Start();
        const ConnectionConfig config = EveryQosType();
        *a = Add(library, config);
        *b = Add(library, config);
        if (!*a || !*b)
            return false;
        std::tie(m_AtA, m_AtB) = Connect(**a, **b);
        return m_AtA != 0 && m_AtB != 0;
    }
    // The text ends in its channel number: prefix "m" on channel 3 sends "m3", which
    // ReceiveEveryChannel records as "3:m3" and Expected builds the same way.
    static void SendOnEveryChannel(PYLNVirtualUserHost& from, uint16_t connection, const std::string& prefix)
    {
        for (uint8_t channel = 0; channel < kQosTypeCount; ++channel)
        {
            const std::string text = prefix + std::to_string(channel);
            NetworkError error = NetworkError::Ok;
            EXPECT_TRUE(from.Send(connection, channel, text.data(), uint32_t(text.size()), &error)) << int(channel);
            EXPECT_TRUE(from.RequestSendNow(connection, &error));
        }
    }
    static std::set<std::string> ReceiveEveryChannel(PYLNVirtualUserHost& host, uint16_t connection)
    {
        // A set, because the order between channels is not part of the check. A repeated message
        // leaves the set one short, so it does not compare equal to Expected.
        std::set<std::string> texts;
        for (uint8_t i = 0; i < kQosTypeCount; ++i)
        {
            const Received r = Next(host);
            EXPECT_EQ(r.type, NetworkEventType::DataEvent);
            EXPECT_EQ(r.connection, connection);
            texts.insert(std::to_string(r.channel) + ":" + r.data);
        }
        return texts;
    }
    static std::set<std::string> Expected(const std::string& prefix)
    {
        std::set<std::string> texts;
        for (uint8_t channel = 0; channel < kQosTypeCount; ++channel)
            texts.insert(std::to_string(channel) + ":" + prefix + std::to_string(channel));
        return texts;
    }
    // Each end numbers the connection itself: m_AtA is the id to use with host a, m_AtB the one to
    // use with host b.
    uint16_t m_AtA = 0;
    uint16_t m_AtB = 0;
};

// The same hosts without a network thread: the test drains the sockets and
// ticks the workers itself, on a clock it moves.
class PYLNPumpedHostTest : public PYLNHostTest
{
protected:
    PYLNNetLibraryManager& StartPumped(ConnectionReadyForSendCallback readyForSend = nullptr)
    {
        GlobalConfig config;
        config.m_ReactorModel = 2;
        config.m_ConnectionReadyForSendCallback = readyForSend;
        PYLNManager::InitializeClassWithConfig(&config);
        // Starts at the library's own clock, then moves only as a pump loop steps it, however much
        // real time passes.
        m_Now = PYLNGetTime();
        return PYLNManager::GetInstance()->GetLibraryManager();
    }
    // Moves the clock on in steps of 1 ms, draining the listed hosts' sockets
    // and ticking the workers at each step.
    void Pump(PYLNNetLibraryManager& library, std::initializer_list<PYLNVirtualUserHost*> hosts, uint32_t milliseconds)
    {
        // The bound is inclusive, so 0 milliseconds still runs one step, and 5 runs six steps and
        // leaves m_Now six later.
        for (uint32_t step = 0; step <= milliseconds; ++step, ++m_Now)
        {
            // Sockets are read before the workers run, so a datagram that has arrived is handled
            // within the same step.
            for (PYLNVirtualUserHost* host : hosts)
            {
                host->GetHost()->RelayStep(m_Now);
                host->GetHost()->DrainSocket(m_Now);
            }
            // The workers belong to the library, not to the listed hosts. With an empty list they
            // still run; only the sockets stay unread.
            library.GetWorkerSet().ProcessReceivedPackets();
            library.GetWorkerSet().Tick(m_Now);
        }
    }
    // Connects a to b through the pump; the connection ids at a and at b.
    std::pair<uint16_t, uint16_t> ConnectPumped(PYLNNetLibraryManager& library, PYLNVirtualUserHost& a, PYLNVirtualUserHost& b)
    {
        NetworkError error = NetworkError::Ok;
        const uint16_t id = a.Connect("127.0.0.1", b.GetHost()->GetPort(), 0, &error);
        Pump(library, {&a, &b}, 5);
        EXPECT_EQ(Poll(a).type, NetworkEventType::ConnectEvent);
        const Received accepted = Poll(b);
        EXPECT_EQ(accepted.type, NetworkEventType::ConnectEvent);
        // Gives 0 for b's end when no connect event came, so the callers' check against 0 stops
        // the test there.
        return {id, accepted.type == NetworkEventType::ConnectEvent ? accepted.connection : uint16_t(0)};
    }
    // A single try with no waiting and a 64-byte buffer. The payload is dropped, so it suits tests
    // that need only the event, its connection and its error.
    static Received Poll(PYLNVirtualUserHost& host)
    {
        Received received;
        char buffer[64];
        uint32_t size = 0;
        received.type = host.Receive(&received.connection, &received.channel, buffer, sizeof(buffer), &size, &received.error);
        return received;
    }
    uint32_t m_Now = 0;
};
} // namespace PYLNHostTesting
