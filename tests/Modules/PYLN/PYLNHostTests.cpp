// Two hosts of one transport on 127.0.0.1, each on a port the system picks,
// with nothing in between: they connect (the first ping back connects the
// connecting side), exchange messages on every QoS type both ways, and
// disconnect; refusals reach the connecting side with their reasons.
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

namespace
{
struct Received
{
    NetworkEventType type = NetworkEventType::NoEvent;
    uint16_t connection = 0;
    uint8_t channel = 0;
    NetworkError error = NetworkError::Ok;
    std::string data;
};

class PYLNHostTest : public ::testing::Test
{
protected:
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
        for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
            config.AddChannel(qos);
        config.m_ProtocolOptional.m_SendDelay = 0;
        return config;
    }
    static PYLNVirtualUserHost* Add(PYLNNetLibraryManager& library, const ConnectionConfig& config, int32_t connections = 4, uint16_t port = 0,
                                    uint16_t receivedEvents = 1024, uint16_t sentEvents = 1024)
    {
        HostTopology topology(config, connections);
        topology.m_ReceivedMessagePoolSize = receivedEvents;
        topology.m_SentMessagePoolSize = sentEvents;
        PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(library, topology);
        if (!host->Initialise("127.0.0.1", port))
        {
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
        PYLNWaitUntil([&] {
            uint32_t size = 0;
            received.error = NetworkError::Ok;
            received.type = host.Receive(&received.connection, &received.channel, buffer.data(), bufferSize, &size, &received.error);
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
    uint16_t m_AtA = 0;
    uint16_t m_AtB = 0;
};

TEST_F(PYLNHostTest, TwoHostsConnectExchangeOnEveryQosTypeAndDisconnect)
{
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    ASSERT_TRUE(StartConnected(&a, &b));
    const uint16_t atA = m_AtA, atB = m_AtB;

    SendOnEveryChannel(*a, atA, "a>b ");
    EXPECT_EQ(ReceiveEveryChannel(*b, atB), Expected("a>b "));
    SendOnEveryChannel(*b, atB, "b>a ");
    EXPECT_EQ(ReceiveEveryChannel(*a, atA), Expected("b>a "));
    NetworkError error = NetworkError::Ok;
    EXPECT_LT(a->GetCurrentRtt(atA, &error), 1000u);
    EXPECT_EQ(error, NetworkError::Ok);
    char host[64] = {};
    int32_t port = 0;
    uint64_t network = 0;
    uint16_t slot = 1;
    ASSERT_TRUE(a->GetConnectionInfo(atA, host, sizeof(host), &port, &network, &slot, &error));
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, int32_t(b->GetHost()->GetPort()));
    EXPECT_EQ(slot, 0) << "a direct connection has no relay slot";

    const uint16_t session = a->GetConnection(atA).m_SessionId.load();
    EXPECT_TRUE(a->Disconnect(atA, &error));
    const Received down = Next(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, atA);
    EXPECT_EQ(down.error, NetworkError::Ok);
    const Received peerDown = Next(*b);
    EXPECT_EQ(peerDown.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(peerDown.connection, atB);
    EXPECT_EQ(peerDown.error, NetworkError::Ok);
    EXPECT_NE(a->GetConnection(atA).m_SessionId.load(), session);
    EXPECT_NE(a->GetConnection(atA).m_SessionId.load(), 0);
    EXPECT_EQ(a->GetConnection(atA).m_State.load(), uint32_t(kSlotFree));
    EXPECT_FALSE(a->Send(atA, 0, "x", 1, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);

    // Disconnecting a connection that is still connecting is refused.
    const uint16_t pending = a->Connect("127.0.0.1", 9, 0, &error);
    ASSERT_NE(pending, 0);
    EXPECT_FALSE(a->Disconnect(pending, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
}

TEST_F(PYLNHostTest, AFragmentedMessageArrivesWholeAndSequencedMessagesInOrder)
{
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    ASSERT_TRUE(StartConnected(&a, &b));
    const uint16_t atA = m_AtA, atB = m_AtB;

    std::string large(1200, ' ');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(a->Send(atA, uint8_t(QosType::ReliableFragmented), large.data(), uint32_t(large.size()), &error));
    for (int i = 0; i < 100; ++i)
    {
        const std::string text = std::to_string(i);
        ASSERT_TRUE(a->Send(atA, uint8_t(QosType::ReliableSequenced), text.data(), uint32_t(text.size()), &error)) << i;
    }
    a->RequestSendNow(atA, &error);

    // A buffer one byte short gives the size needed; the same message follows.
    const Received tooSmall = Next(*b, 1199);
    EXPECT_EQ(tooSmall.type, NetworkEventType::DataEvent);
    EXPECT_EQ(tooSmall.error, NetworkError::MessageTooLong);
    EXPECT_EQ(tooSmall.data.size(), 1200u);
    const Received whole = Next(*b);
    EXPECT_EQ(whole.channel, uint8_t(QosType::ReliableFragmented));
    EXPECT_EQ(whole.data, large);
    for (int i = 0; i < 100; ++i)
    {
        const Received r = Next(*b);
        ASSERT_EQ(r.type, NetworkEventType::DataEvent) << i;
        EXPECT_EQ(r.channel, uint8_t(QosType::ReliableSequenced));
        EXPECT_EQ(r.data, std::to_string(i));
    }

    ASSERT_TRUE(b->Disconnect(atB, &error));
    EXPECT_EQ(Next(*b).type, NetworkEventType::DisconnectEvent);
    const Received down = Next(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.error, NetworkError::Ok);
    uint16_t connection = 0;
    uint8_t channel = 0;
    uint32_t size = 7;
    char buffer[16];
    EXPECT_EQ(a->Receive(&connection, &channel, buffer, sizeof(buffer), &size, &error), NetworkEventType::NoEvent);
    EXPECT_EQ(size, 0u);
}

TEST_F(PYLNHostTest, RefusalsReachTheConnectingSideWithTheirReasons)
{
    PYLNNetLibraryManager& library = Start();
    const ConnectionConfig config = EveryQosType();
    PYLNVirtualUserHost* full = Add(library, config, 1);
    PYLNVirtualUserHost* a = Add(library, config);
    ConnectionConfig other = EveryQosType();
    other.AddChannel(uint8_t(QosType::Unreliable));
    PYLNVirtualUserHost* mismatched = Add(library, other);
    ASSERT_TRUE(full && a && mismatched);
    Connect(*a, *full);

    NetworkError error = NetworkError::Ok;
    sockaddr_in fullAddress = {};
    fullAddress.sin_family = AF_INET;
    fullAddress.sin_port = htons(full->GetHost()->GetPort());
    fullAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ScopedConsoleCapture console;
    const uint16_t second = a->ConnectSockAddr(&fullAddress, sizeof(fullAddress), 0, &error);
    Received refused = Next(*a);
    EXPECT_EQ(refused.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(refused.connection, second);
    EXPECT_EQ(refused.error, NetworkError::NoResources);
    EXPECT_NE(console.Text().find("Warning: no free slot for incoming connection\n"), std::string::npos) << console.Text();

    const uint16_t third = mismatched->Connect("127.0.0.1", a->GetHost()->GetPort(), 0, &error);
    refused = Next(*mismatched);
    EXPECT_EQ(refused.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(refused.connection, third);
    EXPECT_EQ(refused.error, NetworkError::CrcMismatch);

    // A port that is taken leaves the host without a socket.
    ScopedLogCapture log;
    EXPECT_EQ(Add(library, config, 4, a->GetHost()->GetPort()), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Cannot open socket on ip {127.0.0.1} and port {" + std::to_string(a->GetHost()->GetPort()) +
                                        "}; check please your network, most probably port has been already occupied");
}
} // namespace

namespace
{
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
        m_Now = PYLNGetTime();
        return PYLNManager::GetInstance()->GetLibraryManager();
    }
    // Moves the clock on in steps of 1 ms, draining the listed hosts' sockets
    // and ticking the workers at each step.
    void Pump(PYLNNetLibraryManager& library, std::initializer_list<PYLNVirtualUserHost*> hosts, uint32_t milliseconds)
    {
        for (uint32_t step = 0; step <= milliseconds; ++step, ++m_Now)
        {
            for (PYLNVirtualUserHost* host : hosts)
            {
                host->GetHost()->RelayStep(m_Now);
                host->GetHost()->DrainSocket(m_Now);
            }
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
        return {id, accepted.type == NetworkEventType::ConnectEvent ? accepted.connection : uint16_t(0)};
    }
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

TEST_F(PYLNPumpedHostTest, ASilentPeerTimesOutAndUnansweredAttemptsEnd)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config = EveryQosType();
    config.m_ProtocolOptional.m_MaxConnectionAttempt = 3;
    PYLNVirtualUserHost* a = Add(library, config);
    PYLNVirtualUserHost* b = Add(library, config);
    ASSERT_TRUE(a && b);
    NetworkError error = NetworkError::Ok;
    const uint16_t id = a->Connect("127.0.0.1", b->GetHost()->GetPort(), 0, &error);
    Pump(library, {a, b}, 5);
    EXPECT_EQ(Poll(*a).type, NetworkEventType::ConnectEvent);
    EXPECT_EQ(Poll(*b).type, NetworkEventType::ConnectEvent);

    // b falls silent (it is going away): a's pings go unanswered until
    // DisconnectTimeout passes.
    ASSERT_TRUE(library.BeginHostRemoval(b->GetHost()->GetHostId()));
    ScopedConsoleCapture console;
    Pump(library, {a}, config.m_ProtocolRequired.m_DisconnectTimeout + config.m_ProtocolRequired.m_PingTimeout);
    EXPECT_NE(console.Text().find("Log: connection {" + std::to_string(id) + "} has been disconnected by timeout; address {127.0.0.1:"),
              std::string::npos)
        << console.Text();
    EXPECT_EQ(Poll(*a).type, NetworkEventType::NoEvent); // the closing is seen, the worker finishes it
    Pump(library, {a}, 1);
    Received down = Poll(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, id);
    EXPECT_EQ(down.error, NetworkError::Timeout);

    // Nobody answers at a plain socket: three attempts, ConnectTimeout apart.
    int32_t family = 0;
    UdpSocket silent(CreateBoundUdpSocket("127.0.0.1", 0, &family));
    const uint16_t again = a->Connect("127.0.0.1", GetSocketPort(silent.GetHandle()), 0, &error);
    Pump(library, {a}, 3 * config.m_ProtocolRequired.m_ConnectTimeout + 1);
    EXPECT_NE(console.Text().find("Log: cannot connect after {3} attempt address {127.0.0.1:"), std::string::npos);
    EXPECT_EQ(Poll(*a).type, NetworkEventType::NoEvent);
    Pump(library, {a}, 1);
    down = Poll(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, again);
    EXPECT_EQ(down.error, NetworkError::Timeout);
    int requests = 0;
    uint8_t bytes[64];
    for (int64_t size; (size = silent.RecvFrom(bytes, sizeof(bytes), nullptr, nullptr)) >= 0;)
        requests += size == int64_t(PYLNPacketFormat::kConnectRequestSize) && bytes[2] == PYLNPacketFormat::kConnectRequest;
    EXPECT_EQ(requests, 3);
}
} // namespace

namespace
{
using Bytes = std::vector<uint8_t>;

// The test's relay server: a plain UDP socket on 127.0.0.1 that answers the
// hosts' 10- and 11-byte packets and passes relayed packets on without their
// prefix.
struct LoopbackRelay
{
    LoopbackRelay() : socket(CreateBoundUdpSocket("127.0.0.1", 0, &family)) {}
    uint16_t Port() const { return GetSocketPort(socket.GetHandle()); }
    // Every datagram waiting, with its sender.
    std::vector<std::pair<Bytes, sockaddr_storage>> Take()
    {
        std::vector<std::pair<Bytes, sockaddr_storage>> taken;
        for (;;)
        {
            Bytes data(2000);
            sockaddr_storage from = {};
            uint32_t length = sizeof(from);
            const int64_t size = socket.RecvFrom(data.data(), data.size(), reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 0)
                return taken;
            data.resize(size_t(size));
            taken.emplace_back(data, from);
        }
    }
    void SendTo(const Bytes& data, const sockaddr_storage& to)
    {
        socket.SendTo(data.data(), data.size(), reinterpret_cast<const sockaddr*>(&to), sizeof(sockaddr_in));
    }
    void SendTo(const Bytes& data, uint16_t port)
    {
        sockaddr_storage to = {};
        ResolveNumericAddress("127.0.0.1", port, &to, sizeof(to), family);
        SendTo(data, to);
    }
    static Bytes Answer(uint8_t error, uint16_t connection, uint16_t at6, uint16_t at8)
    {
        return {0, 0, PYLNPacketFormat::kRelayConnect, error, uint8_t(connection >> 8), uint8_t(connection), uint8_t(at6 >> 8), uint8_t(at6),
                uint8_t(at8 >> 8), uint8_t(at8)};
    }
    int32_t family = 0;
    UdpSocket socket;
};

uint16_t U16(const Bytes& data, size_t at)
{
    return uint16_t((data[at] << 8) | data[at + 1]);
}

TEST_F(PYLNPumpedHostTest, AHostRegistersWithItsRelayPingsAndHearsItsEnd)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config = EveryQosType();
    config.m_ProtocolOptional.m_MaxConnectionAttempt = 2;
    PYLNVirtualUserHost* a = Add(library, config);
    ASSERT_NE(a, nullptr);
    LoopbackRelay relay;
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(a->ConnectAsNetworkHost("127.0.0.1", relay.Port(), 0x1122334455667788ull, 7, 3, &error));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(a->ConnectAsNetworkHost("127.0.0.1", relay.Port(), 1, 1, 1, &error));
        EXPECT_EQ(error, NetworkError::NoResources);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "Network host has been already existed state={4}");
    }

    // The first pass registers at once.
    Pump(library, {a}, 0);
    auto taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    const Bytes& request = taken[0].first;
    ASSERT_EQ(request.size(), size_t(PYLNPacketFormat::kRelayConnectSize));
    EXPECT_EQ(request[2], PYLNPacketFormat::kRelayConnect);
    EXPECT_EQ(U16(request, 23), 3); // node id
    EXPECT_EQ(U16(request, 25), 0); // the host's own registration
    relay.SendTo(LoopbackRelay::Answer(0, 0, 0x42, 0x42), taken[0].second);
    Pump(library, {a}, 1);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::ConnectEvent);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::NoEvent);
    EXPECT_EQ(a->GetHost()->GetRelayNodeId(), 0x42);

    // Kept alive every RelayPingInterval with the assigned node id.
    Pump(library, {a}, config.m_ProtocolRequired.m_RelayPingInterval + 1);
    taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, (Bytes{0, 0, PYLNPacketFormat::kRelayPing, 0, 0x42}));

    // The relay ends it: one disconnect event, and the record starts again.
    // (The network id travels in the host's own byte order.)
    Bytes end = {0, 0, PYLNPacketFormat::kRelayDisconnect, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t network = 0x1122334455667788ull;
    memcpy(end.data() + 3, &network, sizeof(network));
    relay.SendTo(end, taken[0].second);
    Pump(library, {a}, 1);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::DisconnectEvent);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::NoEvent);

    // Node ids that differ fail the registration.
    ASSERT_TRUE(a->ConnectAsNetworkHost("127.0.0.1", relay.Port(), 5, 7, 3, &error));
    Pump(library, {a}, 0);
    taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    {
        ScopedConsoleCapture console;
        relay.SendTo(LoopbackRelay::Answer(0, 0, 0x42, 0x43), taken[0].second);
        Pump(library, {a}, 1);
        EXPECT_EQ(console.Text(), "Error: host connection request failed host nodeid assignment\n");
    }
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::DisconnectEvent);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::NoEvent);

    // Unanswered: MaxConnectionAttempt requests RelayConnectInterval apart.
    ASSERT_TRUE(a->ConnectAsNetworkHost("127.0.0.1", relay.Port(), 5, 7, 3, &error));
    ScopedConsoleCapture console;
    Pump(library, {a}, 3 * config.m_ProtocolRequired.m_RelayConnectInterval + 3);
    EXPECT_EQ(relay.Take().size(), 2u);
    EXPECT_EQ(console.Text(), "Warning: Cannot connect to relay server after {2} attempt\n");
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::DisconnectEvent);
}

TEST_F(PYLNPumpedHostTest, ARelayedConnectionCarriesThePrefixBothWays)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config = EveryQosType();
    config.m_ProtocolOptional.m_MaxConnectionAttempt = 2;
    PYLNVirtualUserHost* a = Add(library, config);
    PYLNVirtualUserHost* b = Add(library, config);
    ASSERT_TRUE(a && b);
    LoopbackRelay relay;
    NetworkError error = NetworkError::Ok;
    const uint16_t id = a->ConnectToNetworkPeer("127.0.0.1", relay.Port(), 0, 9, 0xABCD, 7, 3, 0, 0.0f, &error);
    ASSERT_NE(id, 0);
    Pump(library, {a, b}, 1);
    auto taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first.size(), size_t(PYLNPacketFormat::kRelayConnectSize));
    EXPECT_EQ(U16(taken[0].first, 25), id);
    const sockaddr_storage fromA = taken[0].second;

    // The path: a's packets now lead with (first relay id, second relay id).
    relay.SendTo(LoopbackRelay::Answer(0, id, 0x55, 0x21), fromA);
    Pump(library, {a, b}, 1);
    taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    const Bytes& relayedRequest = taken[0].first;
    ASSERT_EQ(relayedRequest.size(), 4u + PYLNPacketFormat::kRelayConnectRequestSize);
    EXPECT_EQ(U16(relayedRequest, 0), 0x21);
    EXPECT_EQ(U16(relayedRequest, 2), 9) << "the slot id given to the call stays the second relay id";
    EXPECT_EQ(relayedRequest[4 + 2], PYLNPacketFormat::kRelayConnectRequest);
    EXPECT_EQ(U16(relayedRequest, 4 + 19), 0x21);
    EXPECT_EQ(U16(relayedRequest, 4 + 21), 9);
    // An answer for a connection already relayed changes nothing.
    relay.SendTo(LoopbackRelay::Answer(0, id, 0x77, 0x78), fromA);

    // The relay passes everything on without the prefix; b answers with the ids swapped.
    const uint16_t bPort = b->GetHost()->GetPort();
    relay.SendTo(Bytes(relayedRequest.begin() + 4, relayedRequest.end()), bPort);
    bool sawSwapped = false;
    int events = 0;
    Received up;
    for (int round = 0; round < 50 && events < 2; ++round)
    {
        Pump(library, {a, b}, 1);
        for (auto& [data, from] : relay.Take())
        {
            const bool fromB = reinterpret_cast<const sockaddr_in&>(from).sin_port != reinterpret_cast<const sockaddr_in&>(fromA).sin_port;
            if (fromB)
                sawSwapped |= U16(data, 0) == 9 && U16(data, 2) == 0x21;
            if (fromB)
                relay.SendTo(Bytes(data.begin() + 4, data.end()), fromA);
            else
                relay.SendTo(Bytes(data.begin() + 4, data.end()), bPort);
        }
        for (PYLNVirtualUserHost* host : {a, b})
            if (Poll(*host).type == NetworkEventType::ConnectEvent)
                ++events;
    }
    EXPECT_EQ(events, 2);
    EXPECT_TRUE(sawSwapped);
    EXPECT_EQ(a->GetConnection(id).GetRelayPathState(), uint32_t(kRelayPathRelayed));

    // Unanswered path requests end after MaxConnectionAttempt, RelayConnectInterval apart.
    const uint16_t unanswered = a->ConnectToNetworkPeer("127.0.0.1", relay.Port(), 0, 9, 0xABCD, 7, 3, 0, 0.0f, &error);
    ASSERT_NE(unanswered, 0);
    relay.Take();
    ScopedConsoleCapture console;
    Pump(library, {a}, 2 * config.m_ProtocolRequired.m_RelayConnectInterval + 2);
    int requests = 0;
    for (auto& [data, from] : relay.Take())
        requests += data.size() == PYLNPacketFormat::kRelayConnectSize && U16(data, 25) == unanswered;
    EXPECT_EQ(requests, 2);
    EXPECT_NE(console.Text().find("Log: cannot connect to relay server after 2 attempt to address {127.0.0.1:"), std::string::npos);
    // (The relayed connection, no longer passed on, has timed out meanwhile.)
    Received down;
    for (int i = 0; i < 10 && down.connection != unanswered; ++i)
    {
        Pump(library, {a}, 1);
        down = Poll(*a);
    }
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, unanswered);
    EXPECT_EQ(down.error, NetworkError::Timeout);
}
} // namespace

namespace
{
TEST_F(PYLNPumpedHostTest, ADiscoveryPacketNamesItsSenderAndCarriesItsData)
{
    PYLNNetLibraryManager& library = StartPumped();
    PYLNVirtualUserHost* a = Add(library, EveryQosType());
    ASSERT_NE(a, nullptr);
    a->SetBroadcastCredentials(77, 1, 2);
    LoopbackRelay sender; // any plain socket
    PYLNPacketFormat::BroadcastCredentials credentials;
    credentials.key = 77;
    credentials.version = 1;
    credentials.subversion = 2;
    Bytes packet(200);
    packet.resize(PYLNPacketFormat::WriteBroadcastDiscovery(packet.data(), packet.size(), 4242, credentials,
                                                            reinterpret_cast<const uint8_t*>("hello"), 5));
    sender.SendTo(packet, a->GetHost()->GetPort());
    credentials.key = 78;
    Bytes stranger(200);
    stranger.resize(PYLNPacketFormat::WriteBroadcastDiscovery(stranger.data(), stranger.size(), 4242, credentials, nullptr, 0));
    ScopedConsoleCapture console;
    sender.SendTo(stranger, a->GetHost()->GetPort());
    Pump(library, {a}, 1);
    EXPECT_EQ(console.Text(), "incoming broadcast packet has wrong credentials\n");

    EXPECT_EQ(Poll(*a).type, NetworkEventType::BroadcastEvent);
    char host[64] = {};
    int32_t port = 0;
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(a->GetBroadcastSender(host, sizeof(host), &port, &error));
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, 4242) << "the port the sender advertised";
    char data[8] = {};
    uint32_t size = 0;
    EXPECT_FALSE(a->GetBroadcastMessage(data, 4, &size, &error));
    EXPECT_EQ(error, NetworkError::MessageTooLong);
    EXPECT_EQ(size, 5u);
    ASSERT_TRUE(a->GetBroadcastMessage(data, sizeof(data), &size, &error));
    EXPECT_EQ(std::string(data, size), "hello");

    // Once the next receive call has passed it, there is none.
    EXPECT_EQ(Poll(*a).type, NetworkEventType::NoEvent);
    ScopedLogCapture log;
    EXPECT_FALSE(a->GetBroadcastSender(host, sizeof(host), &port, &error));
    EXPECT_EQ(error, NetworkError::WrongOperation);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "No diecovery message received");
}
} // namespace

namespace
{
// Hands a datagram to the host as its socket drain would at the time, sent
// from 127.0.0.1 at the port.
void InjectDatagram(PYLNNetLibraryManager& library, PYLNVirtualUserHost& to, uint16_t fromPort, const uint8_t* bytes, uint32_t length, uint32_t now)
{
    PYLNPacket* packet = library.GetReceivedMessagesBus().Take();
    ASSERT_NE(packet, nullptr);
    memcpy(packet->Data(), bytes, length);
    packet->m_Length = uint16_t(length);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_port = htons(fromPort);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    memcpy(packet->m_Address, &from, sizeof(from));
    packet->m_AddressLength = sizeof(from);
    if (!to.GetHost()->HandleDatagram(packet, now))
        PYLNMessageBus::Release(packet);
}

// A plain message's bytes, or a reliable block holding it.
Bytes PlainMessage(uint8_t channel, const std::string& text)
{
    uint8_t header[4];
    const uint32_t size = PYLNPacketFormat::WriteMessageHeader(header, sizeof(header), channel, uint32_t(text.size()), false);
    Bytes bytes(header, header + size);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}
Bytes ReliableBlock(uint16_t reliableId, const Bytes& inner)
{
    uint8_t header[5];
    const uint32_t size = PYLNPacketFormat::WriteReliableBlockHeader(header, sizeof(header), reliableId, uint32_t(inner.size()));
    Bytes bytes(header, header + size);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    return bytes;
}

std::vector<std::pair<int32_t, int32_t>> gReadyForSend;
void RecordReadyForSend(int32_t hostId, int32_t connectionId)
{
    gReadyForSend.emplace_back(hostId, connectionId);
}

// Two pumped hosts, connected; datagrams the test makes reach b's record as
// if a had sent them.
class PYLNCraftedPacketTest : public PYLNPumpedHostTest
{
protected:
    void SetUp() override
    {
        gReadyForSend.clear();
        m_Library = &StartPumped(&RecordReadyForSend);
        m_A = Add(*m_Library, EveryQosType());
        m_B = Add(*m_Library, EveryQosType());
        ASSERT_TRUE(m_A && m_B);
        std::tie(m_AtA, m_AtB) = ConnectPumped(*m_Library, *m_A, *m_B);
        ASSERT_NE(m_AtB, 0);
    }
    PYLNConnection& AtB() { return m_B->GetConnection(m_AtB); }
    // The next ping a would send, packet id newest + step.
    PYLNPacketFormat::PingPacket NextPing(uint16_t step = 1)
    {
        PYLNPacketFormat::PingPacket ping;
        ping.packetId = uint16_t(AtB().GetNewestPacketIdForTest() + step);
        ping.senderSessionId = AtB().GetRemoteSessionForTest();
        ping.senderConnectionId = m_AtA;
        ping.receiverConnectionId = m_AtB;
        ping.clock = m_Now;
        ping.receiverSessionId = AtB().m_SessionId.load();
        return ping;
    }
    void Inject(const PYLNPacketFormat::PingPacket& ping)
    {
        uint8_t bytes[PYLNPacketFormat::kPingSize];
        Inject(bytes, PYLNPacketFormat::WritePing(bytes, sizeof(bytes), ping));
    }
    void Inject(const uint8_t* bytes, uint32_t length)
    {
        InjectDatagram(*m_Library, *m_B, m_A->GetHost()->GetPort(), bytes, length, m_Now);
        Pump(*m_Library, {}, 0);
    }
    // A user packet to b's connection as a would number it, with these
    // acknowledgement base and bits and messages.
    void InjectUserPacket(uint16_t ackBase, const uint8_t* ackBits, const Bytes& messages)
    {
        PYLNPacketFormat::UserPacketHeader header;
        header.receiverConnectionId = m_AtB;
        header.packetId = uint16_t(AtB().GetNewestPacketIdForTest() + 1);
        header.senderSessionId = AtB().GetRemoteSessionForTest();
        header.ackBase = ackBase;
        header.ackBits = ackBits;
        uint8_t bytes[512];
        uint32_t size = PYLNPacketFormat::WriteUserHeader(bytes, sizeof(bytes), header, AtB().GetConfig().m_ProtocolRequired.m_AcksType);
        std::copy(messages.begin(), messages.end(), bytes + size);
        Inject(bytes, size + uint32_t(messages.size()));
    }
    Received AfterClosing()
    {
        EXPECT_EQ(Poll(*m_B).type, NetworkEventType::NoEvent); // the closing is seen, the worker finishes it
        Pump(*m_Library, {}, 1);
        return Poll(*m_B);
    }
    PYLNNetLibraryManager* m_Library = nullptr;
    PYLNVirtualUserHost* m_A = nullptr;
    PYLNVirtualUserHost* m_B = nullptr;
};

TEST_F(PYLNCraftedPacketTest, PingsFromThePeerUpdateWindowRttAndRate)
{
    ScopedConsoleCapture console;
    const uint8_t unknown[] = {0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0};
    uint8_t typed[sizeof(unknown)];
    memcpy(typed, unknown, sizeof(typed));
    PYLNPacketFormat::WriteU16BE(typed + 9, m_AtB);
    PYLNPacketFormat::PingPacket session = NextPing();
    memcpy(typed + 5, &session.senderSessionId, 2);
    Inject(typed, sizeof(typed));
    EXPECT_NE(console.Text().find("Warning: received unknown type of system request\n"), std::string::npos) << console.Text();

    // Meant for another session of this end: the window takes it, RTT and state do not.
    NetworkError error = NetworkError::Ok;
    const uint32_t rtt = m_B->GetCurrentRtt(m_AtB, &error);
    PYLNPacketFormat::PingPacket stale = NextPing();
    stale.echo = m_Now - 50;
    stale.receiverSessionId = uint16_t(stale.receiverSessionId + 1);
    Inject(stale);
    EXPECT_EQ(AtB().GetNewestPacketIdForTest(), stale.packetId);
    EXPECT_EQ(m_B->GetCurrentRtt(m_AtB, &error), rtt);
    EXPECT_EQ(AtB().m_State.load(), kSlotConnectedReported);
    Inject(stale);
    EXPECT_NE(console.Text().find("Warning: Packet has been already received, connection {" + std::to_string(m_AtB) + "}\n"), std::string::npos);

    // Below the overflow threshold a rate too small to grow by an eighth doubles; the top holds.
    AtB().GetBucketForTest().SetCurrentRateForTest(7);
    PYLNPacketFormat::PingPacket ping = NextPing();
    ping.echo = m_Now - 50;
    Inject(ping);
    EXPECT_EQ(AtB().GetBucketForTest().GetRate(), 14u);
    EXPECT_GE(m_B->GetCurrentRtt(m_AtB, &error), 50u);
    EXPECT_LE(m_B->GetCurrentRtt(m_AtB, &error), 52u);
    const uint32_t top = AtB().GetBucketForTest().GetMaxRate();
    AtB().GetBucketForTest().SetCurrentRateForTest(top);
    Inject(NextPing());
    EXPECT_EQ(AtB().GetBucketForTest().GetRate(), top);

    // Shrinking to nothing closes the connection.
    AtB().GetBucketForTest().SetCurrentRateForTest(1);
    ping = NextPing();
    ping.overflowDropRate = 100;
    Inject(ping);
    EXPECT_NE(console.Text().find("Warning: From ping, allowed bandwidth is zero; connection {" + std::to_string(m_AtB) + "} will be closed\n"),
              std::string::npos);
    const Received down = AfterClosing();
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.error, NetworkError::Timeout);
}

TEST_F(PYLNCraftedPacketTest, APingJumpingOverTheWindowClosesWithBadMessage)
{
    ScopedConsoleCapture console;
    Inject(NextPing(600));
    EXPECT_NE(console.Text().find("Warning: From ping lost enormous amount of packet, connection {" + std::to_string(m_AtB) + "} will be closed\n"),
              std::string::npos)
        << console.Text();
    const Received down = AfterClosing();
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, m_AtB);
    EXPECT_EQ(down.error, NetworkError::BadMessage);
}

TEST_F(PYLNCraftedPacketTest, AnImpossibleAcknowledgementFieldClosesTheConnectionWithBadMessage)
{
    // Nothing reliable was sent: a field at the window's first base with no
    // bit set is possible, one off the 8-id grid is not.
    const uint8_t none[4] = {};
    const uint16_t firstBase = 32;
    InjectUserPacket(firstBase, none, {});
    EXPECT_EQ(AtB().m_State.load(), kSlotConnectedReported);
    EXPECT_EQ(Poll(*m_B).type, NetworkEventType::NoEvent);
    InjectUserPacket(firstBase + 1, none, {});
    const Received down = AfterClosing();
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, m_AtB);
    EXPECT_EQ(down.error, NetworkError::BadMessage);
}

TEST_F(PYLNCraftedPacketTest, AnArmedConnectionIsCalledReadyForSendOnceAndSendsAreCounted)
{
    const int32_t hostId = m_B->GetHost()->GetHostId();
    // More free places than the threshold: one call, and the threshold is spent.
    AtB().ArmReadyForSend(10);
    Inject(NextPing());
    Inject(NextPing());
    ASSERT_EQ(gReadyForSend.size(), 1u);
    EXPECT_EQ(gReadyForSend[0], std::make_pair(hostId, int32_t(m_AtB)));
    // Never more free places than the queue holds.
    AtB().ArmReadyForSend(AtB().GetConfig().m_ProtocolOptional.m_MaxSentMessageQueueSize);
    Inject(NextPing());
    EXPECT_EQ(gReadyForSend.size(), 1u);

    // A sent packet counts on the connection, its host and the transport, and checks again.
    AtB().ArmReadyForSend(10);
    const PYLNSendCounters& connection = AtB().GetSendCounters();
    const uint32_t packets = connection.m_PacketsSent.load();
    const uint32_t bytes = connection.m_BytesSent.load();
    const uint32_t withOverhead = connection.m_BytesSentWithOverhead.load();
    const uint32_t transportPackets = m_Library->GetSendCounters().m_PacketsSent.load();
    const std::string text(100, 'x');
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(m_B->Send(m_AtB, 0, text.data(), uint32_t(text.size()), &error));
    ASSERT_TRUE(m_B->RequestSendNow(m_AtB, &error));
    Pump(*m_Library, {}, 1);
    EXPECT_EQ(gReadyForSend.size(), 2u);
    EXPECT_EQ(connection.m_MessagesSent.load(), 1u);
    EXPECT_EQ(connection.m_MessageBytesSent.load(), 100u);
    const uint32_t sentPackets = connection.m_PacketsSent.load() - packets;
    const uint32_t sentBytes = connection.m_BytesSent.load() - bytes;
    EXPECT_GE(sentPackets, 1u);
    EXPECT_GT(sentBytes, 100u);
    EXPECT_EQ(connection.m_BytesSentWithOverhead.load() - withOverhead, sentBytes + 28u * sentPackets);
    const PYLNSendCounters& host = m_B->GetHost()->GetSendCounters();
    EXPECT_EQ(host.m_PacketsSent.load(), connection.m_PacketsSent.load()) << "b has no other connection";
    EXPECT_EQ(host.m_MessageBytesSent.load(), 100u);
    EXPECT_GE(m_Library->GetSendCounters().m_PacketsSent.load() - transportPackets, sentPackets);
}

TEST_F(PYLNPumpedHostTest, AnInitialBandwidthOf2To28IsLoweredWithAWarning)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config = EveryQosType();
    config.m_ProtocolOptional.m_InitialBandwidth = 1u << 28;
    config.m_ProtocolOptional.m_BandwidthPeakFactor = 1.0f;
    PYLNVirtualUserHost* a = Add(library, config);
    PYLNVirtualUserHost* b = Add(library, config);
    ASSERT_TRUE(a && b);
    ScopedLogCapture log;
    NetworkError error = NetworkError::Ok;
    const uint16_t id = a->Connect("127.0.0.1", b->GetHost()->GetPort(), 0, &error);
    ASSERT_NE(id, 0);
    EXPECT_EQ(log.CountContaining("initial bandwidth is to high {268435456} and will be set to 0xFFFFFFF bytes per sec"), 1u);
    EXPECT_EQ(a->GetConnection(id).GetBucketForTest().GetRate(), 0xFFFFFFFu);
}
TEST_F(PYLNPumpedHostTest, ANewerStateReplacesTheOneKeptForATooSmallBuffer)
{
    PYLNNetLibraryManager& library = StartPumped();
    PYLNVirtualUserHost* a = Add(library, EveryQosType());
    PYLNVirtualUserHost* b = Add(library, EveryQosType());
    ASSERT_TRUE(a && b);
    const auto [id, connectedAtB] = ConnectPumped(library, *a, *b);
    // A plain copy: lambdas may not capture structured bindings here.
    const uint16_t atB = connectedAtB;
    ASSERT_NE(atB, 0);
    NetworkError error = NetworkError::Ok;
    const uint8_t channel = uint8_t(QosType::StateUpdate);
    const auto send = [&](const std::string& text) {
        ASSERT_TRUE(b->Send(atB, channel, text.data(), uint32_t(text.size()), &error));
        ASSERT_TRUE(b->RequestSendNow(atB, &error));
        Pump(library, {a, b}, 2);
    };
    send("first state");
    char small[4];
    uint16_t connection = 0;
    uint8_t from = 0;
    uint32_t size = 0;
    EXPECT_EQ(a->Receive(&connection, &from, small, sizeof(small), &size, &error), NetworkEventType::DataEvent);
    EXPECT_EQ(error, NetworkError::MessageTooLong);
    EXPECT_EQ(size, 11u);
    send("second");
    char large[64];
    error = NetworkError::Ok;
    EXPECT_EQ(a->Receive(&connection, &from, large, sizeof(large), &size, &error), NetworkEventType::DataEvent);
    EXPECT_EQ(error, NetworkError::Ok);
    EXPECT_EQ(std::string(large, size), "second");
    EXPECT_EQ(connection, id);
    EXPECT_EQ(from, channel);
    EXPECT_EQ(a->Receive(&connection, &from, large, sizeof(large), &size, &error), NetworkEventType::NoEvent) << "its notice finds the slot empty";
}
TEST_F(PYLNPumpedHostTest, TheHostsEventPoolsBoundWhatIsQueuedAndReceived)
{
    PYLNNetLibraryManager& library = StartPumped();
    PYLNVirtualUserHost* a = Add(library, EveryQosType(), 4, 0, 1024, 3);
    PYLNVirtualUserHost* b = Add(library, EveryQosType(), 4, 0, 3, 1024);
    ASSERT_TRUE(a && b);
    const uint16_t id = ConnectPumped(library, *a, *b).first;
    ASSERT_NE(id, 0);
    NetworkError error = NetworkError::Ok;

    // "SentEventBus" of 3: a fourth queued message, or a message of two
    // fragments with one event left, is refused until the worker sends them.
    const auto send = [&](uint8_t channel, uint32_t length) {
        const std::string text(length, 'm');
        error = NetworkError::Ok;
        return a->Send(id, channel, text.data(), length, &error);
    };
    const uint8_t plain = uint8_t(QosType::Unreliable);
    const uint8_t fragmented = uint8_t(QosType::UnreliableFragmented);
    ASSERT_TRUE(send(plain, 10));
    ASSERT_TRUE(send(fragmented, 10));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(send(fragmented, 900));
        EXPECT_EQ(error, NetworkError::NoResources);
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_TRUE(send(plain, 10));
        EXPECT_FALSE(send(plain, 10));
        EXPECT_EQ(error, NetworkError::NoResources);
        EXPECT_EQ(log.CountContaining("no free events for message in the pool"), 1u);
    }
    EXPECT_EQ(a->GetSentEvents().GetInUseCount(), 3u);
    ASSERT_TRUE(a->RequestSendNow(id, &error));
    Pump(library, {a, b}, 2);
    EXPECT_EQ(a->GetSentEvents().GetInUseCount(), 0u);

    const auto drain = [&] {
        int data = 0;
        while (Poll(*b).type == NetworkEventType::DataEvent)
            ++data;
        return data;
    };
    EXPECT_EQ(drain(), 3);

    // "ReceivedEventBus" of 3: of five messages in packets of their own, three find room.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(send(plain, 10));
        ASSERT_TRUE(a->RequestSendNow(id, &error));
        Pump(library, {a, b}, 2);
    }
    EXPECT_EQ(b->GetReceivedEvents().GetInUseCount(), 3u);
    EXPECT_EQ(drain(), 3);
    EXPECT_EQ(b->GetReceivedEvents().GetInUseCount(), 0u);
    // With room again the next message arrives.
    ASSERT_TRUE(send(plain, 10));
    ASSERT_TRUE(a->RequestSendNow(id, &error));
    Pump(library, {a, b}, 2);
    EXPECT_EQ(Poll(*b).type, NetworkEventType::DataEvent);
}
} // namespace

namespace
{
TEST_F(PYLNPumpedHostTest, AVersionRefusalRefillsTheAttemptsWhenItsVersionIsAcceptedAndEndsTheConnectWhenNot)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        int requests; // connect requests the silent peer sees in all
        NetworkError error;
        bool mismatchText;
    };
    const Case cases[] = {
        // Two attempts: one before the refusal, then the refilled two.
        {"accepted version", PYLNPacketFormat::kProtocolVersion, 3, NetworkError::Timeout, false},
        {"another version", 0x00020001u, 1, NetworkError::VersionMismatch, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PYLNNetLibraryManager& library = StartPumped();
        ConnectionConfig config = EveryQosType();
        config.m_ProtocolOptional.m_MaxConnectionAttempt = 2;
        PYLNVirtualUserHost* a = Add(library, config);
        ASSERT_NE(a, nullptr);
        int32_t family = 0;
        UdpSocket silent(CreateBoundUdpSocket("127.0.0.1", 0, &family));
        NetworkError error = NetworkError::Ok;
        const uint16_t id = a->Connect("127.0.0.1", GetSocketPort(silent.GetHandle()), 0, &error);
        ASSERT_NE(id, 0);
        Pump(library, {a}, 1);

        ScopedConsoleCapture console;
        PYLNPacketFormat::DisconnectPacket refusal;
        refusal.receiverConnectionId = id;
        refusal.protocolVersion = c.version;
        refusal.reason = PYLNPacketFormat::kDisconnectVersionRefused;
        uint8_t bytes[64];
        InjectDatagram(library, *a, GetSocketPort(silent.GetHandle()), bytes, PYLNPacketFormat::WriteDisconnect(bytes, sizeof(bytes), refusal),
                       m_Now);
        Pump(library, {a}, 3 * config.m_ProtocolRequired.m_ConnectTimeout + 2);
        EXPECT_EQ(console.Text().find("Log: Library version mismatch\n") != std::string::npos, c.mismatchText) << console.Text();
        // A closing seen by the user side is finished by the worker first.
        Received down = Poll(*a);
        if (down.type == NetworkEventType::NoEvent)
        {
            Pump(library, {a}, 1);
            down = Poll(*a);
        }
        EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
        EXPECT_EQ(down.connection, id);
        EXPECT_EQ(down.error, c.error);
        int requests = 0;
        for (int64_t size; (size = silent.RecvFrom(bytes, sizeof(bytes), nullptr, nullptr)) >= 0;)
            requests += size == int64_t(PYLNPacketFormat::kConnectRequestSize) && bytes[2] == PYLNPacketFormat::kConnectRequest;
        EXPECT_EQ(requests, c.requests);
        PYLNManager::Cleanup();
    }
}

TEST_F(PYLNPumpedHostTest, ThreeMessagesOfOneChannelTravelCombinedInOnePacketAndReachTheUserAsThreeEvents)
{
    PYLNNetLibraryManager& library = StartPumped();
    PYLNVirtualUserHost* a = Add(library, EveryQosType());
    PYLNVirtualUserHost* b = Add(library, EveryQosType());
    ASSERT_TRUE(a && b);
    const auto [id, atB] = ConnectPumped(library, *a, *b);
    ASSERT_NE(atB, 0);
    const uint32_t packets = a->GetConnection(id).GetPacketsSent();
    NetworkError error = NetworkError::Ok;
    const std::string texts[] = {"one", "second", "3"};
    for (const std::string& text : texts)
        ASSERT_TRUE(a->Send(id, uint8_t(QosType::Unreliable), text.data(), uint32_t(text.size()), &error));
    ASSERT_TRUE(a->RequestSendNow(id, &error));
    Pump(library, {a, b}, 1);
    EXPECT_EQ(a->GetConnection(id).GetPacketsSent() - packets, 1u);
    for (const std::string& text : texts)
    {
        char buffer[16];
        uint16_t connection = 0;
        uint8_t channel = 9;
        uint32_t size = 0;
        EXPECT_EQ(b->Receive(&connection, &channel, buffer, sizeof(buffer), &size, &error), NetworkEventType::DataEvent);
        EXPECT_EQ(std::string(buffer, size), text);
        EXPECT_EQ(connection, atB);
        EXPECT_EQ(channel, uint8_t(QosType::Unreliable));
    }
    EXPECT_EQ(Poll(*b).type, NetworkEventType::NoEvent);
}

TEST_F(PYLNPumpedHostTest, WithAcksTypeZeroTheHeaderIsSixBytesAndNoAcknowledgementTimerIsArmed)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config;
    config.AddChannel(uint8_t(QosType::Unreliable));
    config.m_ProtocolOptional.m_SendDelay = 0;
    PYLNVirtualUserHost* a = Add(library, config);
    PYLNVirtualUserHost* b = Add(library, config);
    ASSERT_TRUE(a && b);
    const auto [id, connectedAtB] = ConnectPumped(library, *a, *b);
    const uint16_t atB = connectedAtB;
    ASSERT_NE(atB, 0);
    PYLNConnection& connection = b->GetConnection(atB);
    ASSERT_EQ(connection.GetConfig().m_ProtocolRequired.m_AcksType, 0);
    EXPECT_EQ(connection.GetHeaderSize(), 6u);

    // Even a reliable block from the peer owes it nothing, neither when it
    // arrives nor when b sends next.
    PYLNPacketFormat::UserPacketHeader header;
    header.receiverConnectionId = atB;
    header.packetId = uint16_t(connection.GetNewestPacketIdForTest() + 1);
    header.senderSessionId = connection.GetRemoteSessionForTest();
    uint8_t bytes[64];
    uint32_t size = PYLNPacketFormat::WriteUserHeader(bytes, sizeof(bytes), header, 0);
    const Bytes block = ReliableBlock(1, PlainMessage(0, "held"));
    memcpy(bytes + size, block.data(), block.size());
    size += uint32_t(block.size());
    InjectDatagram(library, *b, a->GetHost()->GetPort(), bytes, size, m_Now);
    Pump(library, {}, 0);
    EXPECT_EQ(Poll(*b).type, NetworkEventType::DataEvent);
    EXPECT_FALSE(connection.IsAckTimerArmedForTest());
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(b->Send(atB, 0, "x", 1, &error));
    ASSERT_TRUE(b->RequestSendNow(atB, &error));
    Pump(library, {b}, 0);
    EXPECT_FALSE(connection.IsAckTimerArmedForTest());
    Pump(library, {a}, 0);
    EXPECT_EQ(Poll(*a).type, NetworkEventType::DataEvent);
}
} // namespace

namespace
{
// Every QoS type through the datagram pipe on the pumped clock: a sends three
// messages in packets of their own, the second (1200 bytes, three fragments
// on a fragmented channel) loses its first datagram on the way, and b's user
// side sees what each type promises of loss, resends and order.
class PYLNLossyPipeTest : public PYLNPumpedHostTest
{
protected:
    // As Pump, but b's datagrams are read here: the first one holding a run
    // of the marker byte is dropped.
    void PumpLossy(PYLNNetLibraryManager& library, PYLNVirtualUserHost& a, PYLNVirtualUserHost& b, uint32_t milliseconds, char marker)
    {
        const std::string run(8, marker);
        for (uint32_t step = 0; step <= milliseconds; ++step, ++m_Now)
        {
            a.GetHost()->DrainSocket(m_Now);
            uint8_t bytes[2048];
            sockaddr_in from = {};
            for (;;)
            {
                socklen_t length = sizeof(from);
                const ssize_t size = recvfrom(b.GetHost()->GetSocketHandle(), bytes, sizeof(bytes), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
                if (size < 0)
                    break;
                if (!m_Dropped && std::string(reinterpret_cast<char*>(bytes), size_t(size)).find(run) != std::string::npos)
                {
                    m_Dropped = true;
                    continue;
                }
                InjectDatagram(library, b, ntohs(from.sin_port), bytes, uint32_t(size), m_Now);
            }
            library.GetWorkerSet().ProcessReceivedPackets();
            library.GetWorkerSet().Tick(m_Now);
        }
    }
    bool m_Dropped = false;
};

TEST_F(PYLNLossyPipeTest, EveryQosTypeDeliversWhatItPromisesWhenADatagramIsLost)
{
    using Q = QosType;
    const std::string second(1200, 'B');
    struct Case
    {
        QosType qos;
        std::vector<std::string> delivered; // in the order the user receives them
    };
    const Case cases[] = {
        {Q::Unreliable, {"first", "third"}},
        {Q::UnreliableFragmented, {"first", "third"}},
        {Q::UnreliableSequenced, {"first", "third"}},
        {Q::Reliable, {"first", "third", second}},
        {Q::ReliableFragmented, {"first", "third", second}},
        {Q::ReliableSequenced, {"first", second, "third"}},
        {Q::StateUpdate, {"third"}},
        {Q::ReliableStateUpdate, {"third"}},
        {Q::ReliableAllCost, {"first", "third", second}},
        // In order, the third waits behind the second, which stays open until
        // a message a whole window ahead closes it.
        {Q::UnreliableFragmentedSequenced, {"first"}},
        {Q::ReliableFragmentedSequenced, {"first", second, "third"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.qos));
        m_Dropped = false;
        PYLNNetLibraryManager& library = StartPumped();
        ConnectionConfig config = EveryQosType();
        config.m_ProtocolRequired.m_ResendTimeout = 100;
        PYLNVirtualUserHost* a = Add(library, config);
        PYLNVirtualUserHost* b = Add(library, config);
        ASSERT_TRUE(a && b);
        const auto [id, atB] = ConnectPumped(library, *a, *b);
        ASSERT_NE(atB, 0);
        NetworkError error = NetworkError::Ok;
        const uint8_t channel = uint8_t(c.qos);
        for (const std::string& text : {std::string("first"), second, std::string("third")})
        {
            ASSERT_TRUE(a->Send(id, channel, text.data(), uint32_t(text.size()), &error)) << int(error);
            ASSERT_TRUE(a->RequestSendNow(id, &error));
            PumpLossy(library, *a, *b, 2, 'B');
        }
        EXPECT_TRUE(m_Dropped);
        // Past the resend timeout, with the acknowledgements flowing back.
        PumpLossy(library, *a, *b, 400, 'B');
        std::vector<std::string> delivered;
        for (;;)
        {
            std::vector<char> buffer(2000);
            uint16_t connection = 0;
            uint8_t from = 0;
            uint32_t size = 0;
            const NetworkEventType type = b->Receive(&connection, &from, buffer.data(), uint32_t(buffer.size()), &size, &error);
            if (type == NetworkEventType::NoEvent)
                break;
            EXPECT_EQ(type, NetworkEventType::DataEvent);
            EXPECT_EQ(from, channel);
            delivered.emplace_back(buffer.data(), size);
        }
        EXPECT_EQ(delivered, c.delivered);
        PYLNManager::Cleanup();
    }
}
} // namespace
