// Two hosts of one transport on 127.0.0.1, each on a port the system picks,
// with nothing in between: they connect (the first ping back connects the
// connecting side), exchange messages on every QoS type both ways, and
// disconnect; refusals reach the connecting side with their reasons.
#include "tests/Modules/PYLN/PYLNHostFixture.h"

using namespace PYLNHostTesting;

namespace
{
// Runs one connection through its whole life. The order matters: the session id has to be read
// before the disconnect, and the stale id is tried only after both sides have taken their
// disconnect events.
TEST_F(PYLNHostTest, TwoHostsConnectExchangeOnEveryQosTypeAndDisconnect)
{
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    ASSERT_TRUE(StartConnected(&a, &b));
    // The ids are per host: a names the connection atA and b names the same connection atB, and
    // the two need not be equal.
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
    // Starts at 1 so that the check for 0 below proves the call wrote the slot.
    uint16_t slot = 1;
    ASSERT_TRUE(a->GetConnectionInfo(atA, host, sizeof(host), &port, &network, &slot, &error));
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, int32_t(b->GetHost()->GetPort()));
    EXPECT_EQ(slot, 0) << "a direct connection has no relay slot";

    // Read while the connection is up, because closing gives the slot another session id and the
    // old one could not be compared afterwards.
    const uint16_t session = a->GetConnection(atA).m_SessionId.load();
    EXPECT_TRUE(a->Disconnect(atA, &error));
    // The side that asks for the disconnect gets an event as well, under its own id and with Ok.
    // Ok on both sides tells a requested close from a timeout.
    const Received down = Next(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, atA);
    EXPECT_EQ(down.error, NetworkError::Ok);
    const Received peerDown = Next(*b);
    EXPECT_EQ(peerDown.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(peerDown.connection, atB);
    EXPECT_EQ(peerDown.error, NetworkError::Ok);
    // Once closed, the slot is free and holds a session id that is neither the old one nor 0.
    EXPECT_NE(a->GetConnection(atA).m_SessionId.load(), session);
    EXPECT_NE(a->GetConnection(atA).m_SessionId.load(), 0);
    EXPECT_EQ(a->GetConnection(atA).m_State.load(), uint32_t(kSlotFree));
    // The id still indexes a slot of the table, but that slot is free, so the send is refused with
    // WrongConnection.
    EXPECT_FALSE(a->Send(atA, 0, "x", 1, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);

    // Disconnecting a connection that is still connecting is refused.
    const uint16_t pending = a->Connect("127.0.0.1", 9, 0, &error);
    // Connect returns 0 when it cannot start, so a nonzero id shows that the refusal below
    // concerns a real pending attempt.
    ASSERT_NE(pending, 0);
    EXPECT_FALSE(a->Disconnect(pending, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
}

// Sends everything from a before b reads, so the receive order tested below comes from the
// transport and not from alternating calls.
TEST_F(PYLNHostTest, AFragmentedMessageArrivesWholeAndSequencedMessagesInOrder)
{
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    ASSERT_TRUE(StartConnected(&a, &b));
    const uint16_t atA = m_AtA, atB = m_AtB;

    std::string large(1200, ' ');
    // Byte i is 'a' + i % 26: byte 25 is 'z', byte 26 is 'a' again and the last, byte 1199, is
    // 'd'. A lost or swapped piece therefore shows up in the comparison, unless it is displaced by
    // a multiple of 26.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    NetworkError error = NetworkError::Ok;
    // The value of the QoS type serves as the channel id, which works only while the fixture's
    // configuration has each type's channel at that index.
    ASSERT_TRUE(a->Send(atA, uint8_t(QosType::ReliableFragmented), large.data(), uint32_t(large.size()), &error));
    for (int i = 0; i < 100; ++i)
    {
        const std::string text = std::to_string(i);
        ASSERT_TRUE(a->Send(atA, uint8_t(QosType::ReliableSequenced), text.data(), uint32_t(text.size()), &error)) << i;
    }
    a->RequestSendNow(atA, &error);

    // A buffer one byte short gives the size needed; the same message follows.
    const Received tooSmall = Next(*b, 1199);
    // The event type stays DataEvent even though nothing usable was delivered, so a receiver has
    // to look at the error before it uses the data.
    EXPECT_EQ(tooSmall.type, NetworkEventType::DataEvent);
    EXPECT_EQ(tooSmall.error, NetworkError::MessageTooLong);
    EXPECT_EQ(tooSmall.data.size(), 1200u);
    const Received whole = Next(*b);
    // The large message was sent first and is expected ahead of the sequenced ones, although it
    // travels on another channel.
    EXPECT_EQ(whole.channel, uint8_t(QosType::ReliableFragmented));
    EXPECT_EQ(whole.data, large);
    for (int i = 0; i < 100; ++i)
    {
        const Received r = Next(*b);
        // Fatal on purpose: after one missing message each later number would be off as well, and
        // the loop would report up to a hundred failures.
        ASSERT_EQ(r.type, NetworkEventType::DataEvent) << i;
        EXPECT_EQ(r.channel, uint8_t(QosType::ReliableSequenced));
        EXPECT_EQ(r.data, std::to_string(i));
    }

    // Here the accepting side closes, the reverse of the first test, and the outcome is the same:
    // an event on both sides, with Ok at the peer.
    ASSERT_TRUE(b->Disconnect(atB, &error));
    EXPECT_EQ(Next(*b).type, NetworkEventType::DisconnectEvent);
    const Received down = Next(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.error, NetworkError::Ok);
    uint16_t connection = 0;
    uint8_t channel = 0;
    // Preset to 7 so that the 0 expected below shows that Receive clears the size even when there
    // is no event.
    uint32_t size = 7;
    char buffer[16];
    EXPECT_EQ(a->Receive(&connection, &channel, buffer, sizeof(buffer), &size, &error), NetworkEventType::NoEvent);
    EXPECT_EQ(size, 0u);
}

// Each refused attempt still gets a connection id from the connecting call; the reason arrives
// later, as the error of a DisconnectEvent under that id.
TEST_F(PYLNHostTest, RefusalsReachTheConnectingSideWithTheirReasons)
{
    PYLNNetLibraryManager& library = Start();
    const ConnectionConfig config = EveryQosType();
    PYLNVirtualUserHost* full = Add(library, config, 1);
    PYLNVirtualUserHost* a = Add(library, config);
    // One channel more than the others have is enough to change the configuration's CRC, which the
    // accepting side compares.
    ConnectionConfig other = EveryQosType();
    other.AddChannel(uint8_t(QosType::Unreliable));
    PYLNVirtualUserHost* mismatched = Add(library, other);
    ASSERT_TRUE(full && a && mismatched);
    // Takes the single slot of full, so the next attempt has to be refused for lack of resources.
    Connect(*a, *full);

    NetworkError error = NetworkError::Ok;
    // The address is built by hand for the call that takes a raw sockaddr; port and address must
    // be in network byte order.
    sockaddr_in fullAddress = {};
    fullAddress.sin_family = AF_INET;
    fullAddress.sin_port = htons(full->GetHost()->GetPort());
    fullAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Opened before the attempt, since the warning is printed while full handles the request.
    ScopedConsoleCapture console;
    const uint16_t second = a->ConnectSockAddr(&fullAddress, sizeof(fullAddress), 0, &error);
    Received refused = Next(*a);
    EXPECT_EQ(refused.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(refused.connection, second);
    EXPECT_EQ(refused.error, NetworkError::NoResources);
    // Searches for the line instead of comparing the whole text, so other output during the
    // exchange does not matter.
    EXPECT_NE(console.Text().find("Warning: no free slot for incoming connection\n"), std::string::npos) << console.Text();

    // The target is a, which still has free slots, so the configuration is the only reason left to
    // refuse.
    const uint16_t third = mismatched->Connect("127.0.0.1", a->GetHost()->GetPort(), 0, &error);
    refused = Next(*mismatched);
    EXPECT_EQ(refused.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(refused.connection, third);
    EXPECT_EQ(refused.error, NetworkError::CrcMismatch);

    // A port that is taken leaves the host without a socket.
    ScopedLogCapture log;
    EXPECT_EQ(Add(library, config, 4, a->GetHost()->GetPort()), nullptr);
    // Fatal, because the next line reads entry 0 and needs it to exist.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Cannot open socket on ip {127.0.0.1} and port {" + std::to_string(a->GetHost()->GetPort()) +
                                        "}; check please your network, most probably port has been already occupied");
}

// Time and work advance through Pump, which takes the hosts to run and an amount in the unit of
// the configured timeouts. Leaving a host out of the list keeps it silent.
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
    // Stays open to the end of the test, so the later check for the failed attempts reads from
    // this capture too.
    ScopedConsoleCapture console;
    // The extra PingTimeout is a margin: the last packet from b may have been heard up to that
    // long after this pump starts and DisconnectTimeout has still run out.
    Pump(library, {a}, config.m_ProtocolRequired.m_DisconnectTimeout + config.m_ProtocolRequired.m_PingTimeout);
    EXPECT_NE(console.Text().find("Log: connection {" + std::to_string(id) + "} has been disconnected by timeout; address {127.0.0.1:"),
              std::string::npos)
        << console.Text();
    EXPECT_EQ(Poll(*a).type, NetworkEventType::NoEvent); // the closing is seen, the worker finishes it
    // Closing takes two steps. The pump above only marks the connection, which is why the poll
    // before this one found nothing; one more step delivers the event.
    Pump(library, {a}, 1);
    Received down = Poll(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, id);
    EXPECT_EQ(down.error, NetworkError::Timeout);

    // Nobody answers at a plain socket: three attempts, ConnectTimeout apart.
    int32_t family = 0;
    // Bound but not answering. It holds the port for the length of the test and keeps the requests
    // queued, so they can be counted afterwards.
    UdpSocket silent(CreateBoundUdpSocket("127.0.0.1", 0, &family));
    const uint16_t again = a->Connect("127.0.0.1", GetSocketPort(silent.GetHandle()), 0, &error);
    // With T for ConnectTimeout, requests go out at about 0, T and 2T, and the attempt is given up
    // once the third has also waited T. The extra 1 steps past that moment.
    Pump(library, {a}, 3 * config.m_ProtocolRequired.m_ConnectTimeout + 1);
    EXPECT_NE(console.Text().find("Log: cannot connect after {3} attempt address {127.0.0.1:"), std::string::npos);
    EXPECT_EQ(Poll(*a).type, NetworkEventType::NoEvent);
    Pump(library, {a}, 1);
    down = Poll(*a);
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    EXPECT_EQ(down.connection, again);
    EXPECT_EQ(down.error, NetworkError::Timeout);
    int requests = 0;
    // Has to hold at least kConnectRequestSize bytes; a shorter buffer would cut the datagrams and
    // the size test below would match none of them.
    uint8_t bytes[64];
    // Reads until RecvFrom returns a negative size, which relies on a socket that does not block
    // when it is empty. The comparison adds 1 for a datagram with the right size and type byte,
    // otherwise 0.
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
        // Empties the socket in one call, so a test that counts packets sees everything since the
        // previous Take. An empty result means that nothing was waiting.
        std::vector<std::pair<Bytes, sockaddr_storage>> taken;
        for (;;)
        {
            Bytes data(2000);
            sockaddr_storage from = {};
            // In and out: it goes in as the room for the address and comes back as the length
            // written, so it is set afresh for each datagram.
            uint32_t length = sizeof(from);
            const int64_t size = socket.RecvFrom(data.data(), data.size(), reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 0)
                return taken;
            data.resize(size_t(size));
            taken.emplace_back(data, from);
        }
    }
    // Passes the length of an IPv4 address, which fits because the relay is bound to 127.0.0.1.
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
    // Builds the ten-byte answer: two zero bytes, the type, the error, then three 16-bit values
    // with the high byte first. The last two parameters are named for their offsets: Answer(0, 0,
    // 0x42, 0x43) ends in 0, 0x42, 0, 0x43.
    static Bytes Answer(uint8_t error, uint16_t connection, uint16_t at6, uint16_t at8)
    {
        return {0, 0, PYLNPacketFormat::kRelayConnect, error, uint8_t(connection >> 8), uint8_t(connection), uint8_t(at6 >> 8), uint8_t(at6),
                uint8_t(at8 >> 8), uint8_t(at8)};
    }
    // Must stay declared before socket. Members are initialised in declaration order, and the
    // socket's initialiser writes the family through a pointer; the other way round, this 0 would
    // overwrite it.
    int32_t family = 0;
    UdpSocket socket;
};

// Reads a value with the high byte first: {0x12, 0x34} gives 0x1234. Nothing is bounds-checked, so
// at + 1 must lie inside data.
uint16_t U16(const Bytes& data, size_t at)
{
    return uint16_t((data[at] << 8) | data[at + 1]);
}

// Takes one host through four registrations' worth of behaviour on the same record: accepted and
// kept alive, ended by the relay, failed by an odd answer, and unanswered. Each stage must drain
// its relay events before the next begins.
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
        // A host holds one registration at a time, so a second call is refused while the first is
        // still under way, whatever its arguments.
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
    // Fatal, because the reads below go up to byte 26 of the request.
    ASSERT_EQ(request.size(), size_t(PYLNPacketFormat::kRelayConnectSize));
    EXPECT_EQ(request[2], PYLNPacketFormat::kRelayConnect);
    EXPECT_EQ(U16(request, 23), 3); // node id
    EXPECT_EQ(U16(request, 25), 0); // the host's own registration
    // Error 0 and the same node id in both places is what counts as success; connection id 0
    // addresses the host itself.
    relay.SendTo(LoopbackRelay::Answer(0, 0, 0x42, 0x42), taken[0].second);
    Pump(library, {a}, 1);
    // Relay events have their own queue, apart from the one Poll reads. The second pop shows that
    // the answer produced exactly one event.
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::ConnectEvent);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::NoEvent);
    // The id assigned by the relay is now in force, not the 3 sent with the request.
    EXPECT_EQ(a->GetHost()->GetRelayNodeId(), 0x42);

    // Kept alive every RelayPingInterval with the assigned node id.
    Pump(library, {a}, config.m_ProtocolRequired.m_RelayPingInterval + 1);
    taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    // The node id follows the type with its high byte first, so 0x42 is written as 0, 0x42.
    EXPECT_EQ(taken[0].first, (Bytes{0, 0, PYLNPacketFormat::kRelayPing, 0, 0x42}));

    // The relay ends it: one disconnect event, and the record starts again.
    // (The network id travels in the host's own byte order.)
    Bytes end = {0, 0, PYLNPacketFormat::kRelayDisconnect, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t network = 0x1122334455667788ull;
    // Fills the eight bytes after the type with the id used at registration. It is copied as it
    // lies in memory, unlike the 16-bit fields, so on a little-endian machine byte 3 is 0x88.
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
        // The error byte is 0, yet 0x42 and 0x43 disagree, and that alone fails the registration.
        relay.SendTo(LoopbackRelay::Answer(0, 0, 0x42, 0x43), taken[0].second);
        Pump(library, {a}, 1);
        EXPECT_EQ(console.Text(), "Error: host connection request failed host nodeid assignment\n");
    }
    // A registration that did not come up is reported as a disconnect, the same event as for one
    // that was ended.
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::DisconnectEvent);
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::NoEvent);

    // Unanswered: MaxConnectionAttempt requests RelayConnectInterval apart.
    ASSERT_TRUE(a->ConnectAsNetworkHost("127.0.0.1", relay.Port(), 5, 7, 3, &error));
    ScopedConsoleCapture console;
    // Runs for three intervals although two attempts are allowed, so a third request would have
    // had time to show up in the count below.
    Pump(library, {a}, 3 * config.m_ProtocolRequired.m_RelayConnectInterval + 3);
    EXPECT_EQ(relay.Take().size(), 2u);
    EXPECT_EQ(console.Text(), "Warning: Cannot connect to relay server after {2} attempt\n");
    EXPECT_EQ(a->PopRelayEvent(), NetworkEventType::DisconnectEvent);
}

// The relay is played by hand: the test takes each packet, checks its prefix, cuts it off and
// sends the rest to the other host. Both hosts therefore see the relay's address as their peer.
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
    // The request carries the connection's id where a host's own registration has 0; the relay's
    // answer repeats it so that it finds its connection.
    EXPECT_EQ(U16(taken[0].first, 25), id);
    // A copy, because taken is reassigned below and a reference into the old vector would dangle.
    const sockaddr_storage fromA = taken[0].second;

    // The path: a's packets now lead with (first relay id, second relay id).
    relay.SendTo(LoopbackRelay::Answer(0, id, 0x55, 0x21), fromA);
    Pump(library, {a, b}, 1);
    taken = relay.Take();
    ASSERT_EQ(taken.size(), 1u);
    // Refers into taken, which must not be reassigned until the request has been passed on to b.
    const Bytes& relayedRequest = taken[0].first;
    ASSERT_EQ(relayedRequest.size(), 4u + PYLNPacketFormat::kRelayConnectRequestSize);
    // The first relay id is the last value of the answer, 0x21; the 0x55 before it does not appear
    // in the prefix.
    EXPECT_EQ(U16(relayedRequest, 0), 0x21);
    EXPECT_EQ(U16(relayedRequest, 2), 9) << "the slot id given to the call stays the second relay id";
    EXPECT_EQ(relayedRequest[4 + 2], PYLNPacketFormat::kRelayConnectRequest);
    // The ids are repeated inside the request. The relay strips the prefix, so this is where b
    // learns which ids to answer with.
    EXPECT_EQ(U16(relayedRequest, 4 + 19), 0x21);
    EXPECT_EQ(U16(relayedRequest, 4 + 21), 9);
    // An answer for a connection already relayed changes nothing.
    relay.SendTo(LoopbackRelay::Answer(0, id, 0x77, 0x78), fromA);

    // The relay passes everything on without the prefix; b answers with the ids swapped.
    const uint16_t bPort = b->GetHost()->GetPort();
    // Drops the four prefix bytes and delivers the request that was already taken; the loop below
    // forwards only what arrives from here on.
    relay.SendTo(Bytes(relayedRequest.begin() + 4, relayedRequest.end()), bPort);
    bool sawSwapped = false;
    int events = 0;
    Received up;
    // Ends as soon as both hosts have reported their connection; 50 rounds bound it if one of them
    // does not.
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
    // Still relayed after the second answer with 0x77 and 0x78, which came while the path was
    // already up.
    EXPECT_EQ(a->GetConnection(id).GetRelayPathState(), uint32_t(kRelayPathRelayed));

    // Unanswered path requests end after MaxConnectionAttempt, RelayConnectInterval apart.
    const uint16_t unanswered = a->ConnectToNetworkPeer("127.0.0.1", relay.Port(), 0, 9, 0xABCD, 7, 3, 0, 0.0f, &error);
    ASSERT_NE(unanswered, 0);
    // Throws away what the relayed connection has left in the socket before the counting starts.
    relay.Take();
    ScopedConsoleCapture console;
    Pump(library, {a}, 2 * config.m_ProtocolRequired.m_RelayConnectInterval + 2);
    int requests = 0;
    // The older connection may still be sending, so packets are picked by size and connection id.
    // The size test comes first and keeps U16 inside the datagram.
    for (auto& [data, from] : relay.Take())
        requests += data.size() == PYLNPacketFormat::kRelayConnectSize && U16(data, 25) == unanswered;
    EXPECT_EQ(requests, 2);
    EXPECT_NE(console.Text().find("Log: cannot connect to relay server after 2 attempt to address {127.0.0.1:"), std::string::npos);
    // (The relayed connection, no longer passed on, has timed out meanwhile.)
    Received down;
    // Both connections end around this time, so the first event may belong to the other one; the
    // loop skips ahead to the unanswered id.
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
// Sends two packets that differ in credentials and payload, then handles both in one pump: one
// becomes an event, the other only a printed line.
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
    // Written into a roomy buffer, then cut to the size the writer returns, so that only the
    // packet itself is sent.
    Bytes packet(200);
    packet.resize(PYLNPacketFormat::WriteBroadcastDiscovery(packet.data(), packet.size(), 4242, credentials,
                                                            reinterpret_cast<const uint8_t*>("hello"), 5));
    sender.SendTo(packet, a->GetHost()->GetPort());
    // Version and subversion still match; a different key alone is enough to be turned away.
    credentials.key = 78;
    Bytes stranger(200);
    stranger.resize(PYLNPacketFormat::WriteBroadcastDiscovery(stranger.data(), stranger.size(), 4242, credentials, nullptr, 0));
    ScopedConsoleCapture console;
    sender.SendTo(stranger, a->GetHost()->GetPort());
    Pump(library, {a}, 1);
    // An exact comparison: one line for the stranger, and nothing printed for the accepted packet.
    EXPECT_EQ(console.Text(), "incoming broadcast packet has wrong credentials\n");

    EXPECT_EQ(Poll(*a).type, NetworkEventType::BroadcastEvent);
    char host[64] = {};
    int32_t port = 0;
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(a->GetBroadcastSender(host, sizeof(host), &port, &error));
    EXPECT_STREQ(host, "127.0.0.1");
    // The packet states 4242 itself; it is not the port of the socket that sent it.
    EXPECT_EQ(port, 4242) << "the port the sender advertised";
    char data[8] = {};
    uint32_t size = 0;
    // Four bytes cannot hold "hello": the call fails, reports the 5 bytes needed and keeps the
    // message, so the retry with 8 succeeds.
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
