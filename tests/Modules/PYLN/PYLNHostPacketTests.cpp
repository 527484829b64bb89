// Transport hosts fed datagrams the test crafts, version refusals, combined
// messages, acknowledgement-less headers, and every QoS type through a pipe
// that loses a datagram.
#include "tests/Modules/PYLN/PYLNHostFixture.h"

using namespace PYLNHostTesting;

namespace
{
using Bytes = std::vector<uint8_t>;

// Hands a datagram to the host as its socket drain would at the time, sent
// from 127.0.0.1 at the port.
void InjectDatagram(PYLNNetLibraryManager& library, PYLNVirtualUserHost& to, uint16_t fromPort, const uint8_t* bytes, uint32_t length, uint32_t now)
{
    // The packet comes from the library's own bus, as HandleDatagram expects to be able to keep
    // it. A failed assertion leaves only this helper, not the calling test.
    PYLNPacket* packet = library.GetReceivedMessagesBus().Take();
    ASSERT_NE(packet, nullptr);
    // Nothing here compares the length with the packet's room; callers must keep their datagrams
    // within it.
    memcpy(packet->Data(), bytes, length);
    packet->m_Length = uint16_t(length);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    // Port and address are stored in network byte order, as a socket would have filled them in, so
    // the datagram looks as if it came from the peer that owns the port.
    from.sin_port = htons(fromPort);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    memcpy(packet->m_Address, &from, sizeof(from));
    packet->m_AddressLength = sizeof(from);
    // The result decides who owns the packet: on true the host has kept it, and releasing it here
    // would give back a packet still in use. On false it returns to the bus here.
    if (!to.GetHost()->HandleDatagram(packet, now))
        PYLNMessageBus::Release(packet);
}

// A plain message's bytes, or a reliable block holding it.
Bytes PlainMessage(uint8_t channel, const std::string& text)
{
    // Room for the largest header these messages need. The writer returns the length it used, and
    // only that many bytes go in front of the text.
    uint8_t header[4];
    const uint32_t size = PYLNPacketFormat::WriteMessageHeader(header, sizeof(header), channel, uint32_t(text.size()), false);
    Bytes bytes(header, header + size);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}
// Wraps bytes that are already framed, so the two helpers nest: ReliableBlock(1, PlainMessage(0,
// "held")) is a block header, a message header and then the text.
Bytes ReliableBlock(uint16_t reliableId, const Bytes& inner)
{
    uint8_t header[5];
    const uint32_t size = PYLNPacketFormat::WriteReliableBlockHeader(header, sizeof(header), reliableId, uint32_t(inner.size()));
    Bytes bytes(header, header + size);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    return bytes;
}

// Global because the callback is a plain function with no fixture to write to. It outlives each
// test, which is why SetUp empties it before the hosts start.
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
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_A, m_B and
        // m_AtB without checking them again.
        ASSERT_TRUE(m_A && m_B);
        std::tie(m_AtA, m_AtB) = ConnectPumped(*m_Library, *m_A, *m_B);
        ASSERT_NE(m_AtB, 0);
    }
    PYLNConnection& AtB() { return m_B->GetConnection(m_AtB); }
    // The next ping a would send, packet id newest + step.
    PYLNPacketFormat::PingPacket NextPing(uint16_t step = 1)
    {
        PYLNPacketFormat::PingPacket ping;
        // Step 1 is the next id in order, while a large step such as 600 imitates a long run of
        // lost packets. The cast lets the id wrap: newest 65535 with step 1 gives 0.
        ping.packetId = uint16_t(AtB().GetNewestPacketIdForTest() + step);
        // The sender's session is a's, as b has recorded it, and the receiver's is b's own. Tests
        // spoil one field of an otherwise valid ping; the echo is left at its default, and a test
        // that wants a round trip measured sets it.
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
        // With no hosts listed and 0 milliseconds the workers run once on the injected datagram
        // and no socket is read, so real traffic from a cannot mix in. It also moves m_Now on by
        // 1, so a ping built before an earlier Inject carries an older clock.
        Pump(*m_Library, {}, 0);
    }
    // A user packet to b's connection as a would number it, with these
    // acknowledgement base and bits and messages.
    void InjectUserPacket(uint16_t ackBase, const uint8_t* ackBits, const Bytes& messages)
    {
        PYLNPacketFormat::UserPacketHeader header;
        header.receiverConnectionId = m_AtB;
        // Always the next id in order, so the window accepts the packet and the acknowledgement
        // field is what the test exercises.
        header.packetId = uint16_t(AtB().GetNewestPacketIdForTest() + 1);
        header.senderSessionId = AtB().GetRemoteSessionForTest();
        header.ackBase = ackBase;
        header.ackBits = ackBits;
        uint8_t bytes[512];
        // The acknowledgement type decides how the header is laid out, so it is taken from b's own
        // configuration, the one b parses with.
        uint32_t size = PYLNPacketFormat::WriteUserHeader(bytes, sizeof(bytes), header, AtB().GetConfig().m_ProtocolRequired.m_AcksType);
        std::copy(messages.begin(), messages.end(), bytes + size);
        Inject(bytes, size + uint32_t(messages.size()));
    }
    // Fetches the disconnect event in the two rounds a closing takes. The first poll lets the user
    // side see the closing and must give nothing; the worker then finishes it, and the second poll
    // returns the event. Without the pump in between there would be no event to return.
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
    // The connection id goes in big-endian at offset 9, while the session id below is copied at
    // offset 5 in the machine's own byte order. With both filled in from the live connection, the
    // request type is what remains unknown.
    PYLNPacketFormat::WriteU16BE(typed + 9, m_AtB);
    PYLNPacketFormat::PingPacket session = NextPing();
    memcpy(typed + 5, &session.senderSessionId, 2);
    Inject(typed, sizeof(typed));
    EXPECT_NE(console.Text().find("Warning: received unknown type of system request\n"), std::string::npos) << console.Text();

    // Meant for another session of this end: the window takes it, RTT and state do not.
    NetworkError error = NetworkError::Ok;
    // Taken before the stale ping, to show afterwards that its echo changed nothing.
    const uint32_t rtt = m_B->GetCurrentRtt(m_AtB, &error);
    PYLNPacketFormat::PingPacket stale = NextPing();
    // If this echo were used, the round trip would come out near 50 ms. The session id one too
    // high is what must keep it out.
    stale.echo = m_Now - 50;
    stale.receiverSessionId = uint16_t(stale.receiverSessionId + 1);
    Inject(stale);
    EXPECT_EQ(AtB().GetNewestPacketIdForTest(), stale.packetId);
    EXPECT_EQ(m_B->GetCurrentRtt(m_AtB, &error), rtt);
    EXPECT_EQ(AtB().m_State.load(), kSlotConnectedReported);
    // The same bytes again: their packet id is already marked in the window, although the first
    // copy was meant for another session, so this one is reported as a duplicate.
    Inject(stale);
    EXPECT_NE(console.Text().find("Warning: Packet has been already received, connection {" + std::to_string(m_AtB) + "}\n"), std::string::npos);

    // Below the overflow threshold a rate too small to grow by an eighth doubles; the top holds.
    AtB().GetBucketForTest().SetCurrentRateForTest(7);
    PYLNPacketFormat::PingPacket ping = NextPing();
    // At rate 7 an eighth rounds down to 0, so the rate becomes 14. The echo lies 50 ms before the
    // m_Now at which the ping is handled, hence the round trip of 50, with 2 ms of tolerance.
    ping.echo = m_Now - 50;
    Inject(ping);
    EXPECT_EQ(AtB().GetBucketForTest().GetRate(), 14u);
    EXPECT_GE(m_B->GetCurrentRtt(m_AtB, &error), 50u);
    EXPECT_LE(m_B->GetCurrentRtt(m_AtB, &error), 52u);
    // Growing from the maximum must leave the rate where it is, not pass it.
    const uint32_t top = AtB().GetBucketForTest().GetMaxRate();
    AtB().GetBucketForTest().SetCurrentRateForTest(top);
    Inject(NextPing());
    EXPECT_EQ(AtB().GetBucketForTest().GetRate(), top);

    // Shrinking to nothing closes the connection.
    AtB().GetBucketForTest().SetCurrentRateForTest(1);
    ping = NextPing();
    // A drop rate of 100 is above the threshold, so the rate is cut. The cut that takes 1000 to
    // 875 takes 1 down to 0, and a rate of 0 closes the connection.
    ping.overflowDropRate = 100;
    Inject(ping);
    EXPECT_NE(console.Text().find("Warning: From ping, allowed bandwidth is zero; connection {" + std::to_string(m_AtB) + "} will be closed\n"),
              std::string::npos);
    const Received down = AfterClosing();
    EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
    // Running out of bandwidth is reported as Timeout, unlike the closings for malformed or
    // jumping packets, which give BadMessage.
    EXPECT_EQ(down.error, NetworkError::Timeout);
}

TEST_F(PYLNCraftedPacketTest, APingJumpingOverTheWindowClosesWithBadMessage)
{
    ScopedConsoleCapture console;
    // The window spans 512 ids and accepts a jump of exactly 512. 600 lies beyond it, so the ping
    // is refused as an enormous loss.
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
    // Base 32 passes: the connection stays up and no event appears. This shows that the closing
    // below comes from the base alone, as the two packets differ only in it and in their packet
    // id.
    InjectUserPacket(firstBase, none, {});
    EXPECT_EQ(AtB().m_State.load(), kSlotConnectedReported);
    EXPECT_EQ(Poll(*m_B).type, NetworkEventType::NoEvent);
    // 33 leaves a remainder of 1 when divided by 8, so no window could have produced it.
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
    // The first ping triggers the call and disarms the connection; the second finds nothing armed.
    // One entry after two pings is what shows the threshold is used up.
    Inject(NextPing());
    Inject(NextPing());
    ASSERT_EQ(gReadyForSend.size(), 1u);
    EXPECT_EQ(gReadyForSend[0], std::make_pair(hostId, int32_t(m_AtB)));
    // Never more free places than the queue holds.
    AtB().ArmReadyForSend(AtB().GetConfig().m_ProtocolOptional.m_MaxSentMessageQueueSize);
    // The free places must exceed the threshold, not just reach it. With the threshold at the
    // queue's full size even an empty queue does not qualify, and the count stays at 1.
    Inject(NextPing());
    EXPECT_EQ(gReadyForSend.size(), 1u);

    // A sent packet counts on the connection, its host and the transport, and checks again.
    AtB().ArmReadyForSend(10);
    // A reference, so the reads after the pump see the new values. The packet and byte counts are
    // saved first because connecting has already sent some; the message counts need no baseline,
    // as no message has been sent yet.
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
    // The second call comes from the send itself: no ping was injected after the connection was
    // armed again.
    EXPECT_EQ(gReadyForSend.size(), 2u);
    EXPECT_EQ(connection.m_MessagesSent.load(), 1u);
    EXPECT_EQ(connection.m_MessageBytesSent.load(), 100u);
    const uint32_t sentPackets = connection.m_PacketsSent.load() - packets;
    const uint32_t sentBytes = connection.m_BytesSent.load() - bytes;
    EXPECT_GE(sentPackets, 1u);
    // More than the 100 bytes of text, since the packet and message headers count as well.
    EXPECT_GT(sentBytes, 100u);
    // Each packet adds 28 bytes of overhead: one packet of 120 bytes counts as 148, two with 120
    // bytes between them as 176. Multiplying by the packet count keeps the check exact however
    // many were sent.
    EXPECT_EQ(connection.m_BytesSentWithOverhead.load() - withOverhead, sentBytes + 28u * sentPackets);
    const PYLNSendCounters& host = m_B->GetHost()->GetSendCounters();
    EXPECT_EQ(host.m_PacketsSent.load(), connection.m_PacketsSent.load()) << "b has no other connection";
    EXPECT_EQ(host.m_MessageBytesSent.load(), 100u);
    // Only a lower bound, because the transport's counter covers both hosts and the pump lets a
    // send too.
    EXPECT_GE(m_Library->GetSendCounters().m_PacketsSent.load() - transportPackets, sentPackets);
}

TEST_F(PYLNPumpedHostTest, AnInitialBandwidthOf2To28IsLoweredWithAWarning)
{
    PYLNNetLibraryManager& library = StartPumped();
    ConnectionConfig config = EveryQosType();
    // 2 to the 28 is 268435456, one more than 0xFFFFFFF, so this is the smallest value that gets
    // lowered.
    config.m_ProtocolOptional.m_InitialBandwidth = 1u << 28;
    config.m_ProtocolOptional.m_BandwidthPeakFactor = 1.0f;
    PYLNVirtualUserHost* a = Add(library, config);
    PYLNVirtualUserHost* b = Add(library, config);
    ASSERT_TRUE(a && b);
    // Opened just before Connect, and nothing is pumped afterwards: the bucket is set up, and the
    // warning written, inside Connect itself.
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
    // The send helper pumps both hosts, so the state has already arrived at a when it returns.
    send("first state");
    char small[4];
    uint16_t connection = 0;
    uint8_t from = 0;
    uint32_t size = 0;
    // The 4-byte buffer is refused, yet the size reports the 11 bytes needed and the message stays
    // kept, so a caller could try again with more room.
    EXPECT_EQ(a->Receive(&connection, &from, small, sizeof(small), &size, &error), NetworkEventType::DataEvent);
    EXPECT_EQ(error, NetworkError::MessageTooLong);
    EXPECT_EQ(size, 11u);
    send("second");
    char large[64];
    // Cleared so that the Ok checked below cannot be confused with the MessageTooLong left by the
    // earlier call.
    error = NetworkError::Ok;
    // Only "second" comes out: a state channel keeps its latest value, and that holds even when
    // the older one was already offered to the user and refused.
    EXPECT_EQ(a->Receive(&connection, &from, large, sizeof(large), &size, &error), NetworkEventType::DataEvent);
    EXPECT_EQ(error, NetworkError::Ok);
    EXPECT_EQ(std::string(large, size), "second");
    EXPECT_EQ(connection, id);
    EXPECT_EQ(from, channel);
    // Two states arrived but they shared one slot, which the read above emptied, so the notice
    // left over must not turn into an empty event.
    EXPECT_EQ(a->Receive(&connection, &from, large, sizeof(large), &size, &error), NetworkEventType::NoEvent) << "its notice finds the slot empty";
}
TEST_F(PYLNPumpedHostTest, TheHostsEventPoolsBoundWhatIsQueuedAndReceived)
{
    PYLNNetLibraryManager& library = StartPumped();
    // Each limit sits on one side only: a can hold 3 events to send, b can hold 3 received ones,
    // and the other pools are large. A refusal can thus be traced to a single pool.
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
    // One event each: a message of 10 bytes fits a single fragment even on the fragmented channel.
    // Two of the three events are now taken.
    ASSERT_TRUE(send(plain, 10));
    ASSERT_TRUE(send(fragmented, 10));
    {
        ScopedLogCapture log;
        // 900 bytes need two fragments and one event is left. The message is refused whole: the
        // plain send that follows still finds that last event free.
        EXPECT_FALSE(send(fragmented, 900));
        EXPECT_EQ(error, NetworkError::NoResources);
        // Running out in the middle of a fragmented message is reported through the error alone,
        // while the plain refusal below also writes to the log.
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_TRUE(send(plain, 10));
        EXPECT_FALSE(send(plain, 10));
        EXPECT_EQ(error, NetworkError::NoResources);
        EXPECT_EQ(log.CountContaining("no free events for message in the pool"), 1u);
    }
    EXPECT_EQ(a->GetSentEvents().GetInUseCount(), 3u);
    ASSERT_TRUE(a->RequestSendNow(id, &error));
    Pump(library, {a, b}, 2);
    // Sent unreliable messages give their events back at once, as nothing has to be kept for a
    // resend.
    EXPECT_EQ(a->GetSentEvents().GetInUseCount(), 0u);

    const auto drain = [&] {
        int data = 0;
        // Stops at the first result that is not a data event, so a disconnect would end the count
        // early and fail the comparison.
        while (Poll(*b).type == NetworkEventType::DataEvent)
            ++data;
        return data;
    };
    EXPECT_EQ(drain(), 3);

    // "ReceivedEventBus" of 3: of five messages in packets of their own, three find room.
    for (int i = 0; i < 5; ++i)
    {
        // Nothing is read from b during the loop, so its three events fill up. The fourth and
        // fifth messages are dropped on arrival and, being unreliable, are not sent again.
        ASSERT_TRUE(send(plain, 10));
        ASSERT_TRUE(a->RequestSendNow(id, &error));
        Pump(library, {a, b}, 2);
    }
    EXPECT_EQ(b->GetReceivedEvents().GetInUseCount(), 3u);
    EXPECT_EQ(drain(), 3);
    // Reading an event is what returns it to the pool, which makes room for the message below.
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
        // The accepted version gives 1 + 2 = 3: the request sent before the refusal and the two
        // attempts it refills. Another version ends the connect at once, so only the first request
        // is seen.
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
        // Each case starts a library of its own and cleans it up at the end of the loop body, so
        // no timers or attempts carry over.
        PYLNNetLibraryManager& library = StartPumped();
        ConnectionConfig config = EveryQosType();
        config.m_ProtocolOptional.m_MaxConnectionAttempt = 2;
        PYLNVirtualUserHost* a = Add(library, config);
        ASSERT_NE(a, nullptr);
        int32_t family = 0;
        // A bound socket that never answers. Requests gather in it unread until they are counted,
        // and its port serves as the source of the refusal.
        UdpSocket silent(CreateBoundUdpSocket("127.0.0.1", 0, &family));
        NetworkError error = NetworkError::Ok;
        const uint16_t id = a->Connect("127.0.0.1", GetSocketPort(silent.GetHandle()), 0, &error);
        ASSERT_NE(id, 0);
        // Lets the first request go out before the refusal is injected; the expected counts
        // include it.
        Pump(library, {a}, 1);

        ScopedConsoleCapture console;
        PYLNPacketFormat::DisconnectPacket refusal;
        refusal.receiverConnectionId = id;
        refusal.protocolVersion = c.version;
        refusal.reason = PYLNPacketFormat::kDisconnectVersionRefused;
        uint8_t bytes[64];
        InjectDatagram(library, *a, GetSocketPort(silent.GetHandle()), bytes, PYLNPacketFormat::WriteDisconnect(bytes, sizeof(bytes), refusal),
                       m_Now);
        // Three connect timeouts and a little more, enough for the refilled attempts to run out
        // and the connect to fail with Timeout.
        Pump(library, {a}, 3 * config.m_ProtocolRequired.m_ConnectTimeout + 2);
        EXPECT_EQ(console.Text().find("Log: Library version mismatch\n") != std::string::npos, c.mismatchText) << console.Text();
        // A closing seen by the user side is finished by the worker first.
        Received down = Poll(*a);
        // Which poll returns the event depends on whether the user side has already seen the
        // closing, so one more step and a second poll are allowed.
        if (down.type == NetworkEventType::NoEvent)
        {
            Pump(library, {a}, 1);
            down = Poll(*a);
        }
        EXPECT_EQ(down.type, NetworkEventType::DisconnectEvent);
        EXPECT_EQ(down.connection, id);
        EXPECT_EQ(down.error, c.error);
        int requests = 0;
        // Empties the silent socket until a negative size. Length and type byte must both match,
        // so other datagrams sent to it are not counted as connect requests.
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
    // Taken after connecting, so the handshake's packets do not count towards the one expected
    // below.
    const uint32_t packets = a->GetConnection(id).GetPacketsSent();
    NetworkError error = NetworkError::Ok;
    const std::string texts[] = {"one", "second", "3"};
    for (const std::string& text : texts)
        ASSERT_TRUE(a->Send(id, uint8_t(QosType::Unreliable), text.data(), uint32_t(text.size()), &error));
    // One request after all three messages. Asking after each one, with a pump in between, would
    // have sent three packets.
    ASSERT_TRUE(a->RequestSendNow(id, &error));
    Pump(library, {a, b}, 1);
    EXPECT_EQ(a->GetConnection(id).GetPacketsSent() - packets, 1u);
    // Comparing in sending order checks the split as well as the texts: each part of the combined
    // packet must become an event of its own, with its own size.
    for (const std::string& text : texts)
    {
        char buffer[16];
        uint16_t connection = 0;
        // Starts at a value other than the expected one, so the check below shows that Receive
        // wrote it.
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
    // A single unreliable channel and nothing reliable, which gives acknowledgement type 0.
    // EveryQosType would not do here, as its reliable channels need acknowledgements.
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
    // The acknowledgement base and bits are left unset: with type 0 passed to WriteUserHeader the
    // header has no place for them.
    header.receiverConnectionId = atB;
    header.packetId = uint16_t(connection.GetNewestPacketIdForTest() + 1);
    header.senderSessionId = connection.GetRemoteSessionForTest();
    uint8_t bytes[64];
    uint32_t size = PYLNPacketFormat::WriteUserHeader(bytes, sizeof(bytes), header, 0);
    // The block is unwrapped and its message delivered on channel 0, although b has no reliable
    // channel. What must not follow is an acknowledgement.
    const Bytes block = ReliableBlock(1, PlainMessage(0, "held"));
    memcpy(bytes + size, block.data(), block.size());
    size += uint32_t(block.size());
    InjectDatagram(library, *b, a->GetHost()->GetPort(), bytes, size, m_Now);
    // The empty list leaves the sockets alone, so the injected block is the only thing b handles
    // in this step.
    Pump(library, {}, 0);
    EXPECT_EQ(Poll(*b).type, NetworkEventType::DataEvent);
    EXPECT_FALSE(connection.IsAckTimerArmedForTest());
    NetworkError error = NetworkError::Ok;
    ASSERT_TRUE(b->Send(atB, 0, "x", 1, &error));
    ASSERT_TRUE(b->RequestSendNow(atB, &error));
    // b's own send is the second moment at which a timer could be armed, so the check is repeated
    // after it.
    Pump(library, {b}, 0);
    EXPECT_FALSE(connection.IsAckTimerArmedForTest());
    // Reads a's socket in a separate step, showing that a message under the short header also gets
    // through.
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
        // Eight markers in a row tell the long message from the headers and the short texts, where
        // a single byte might match by chance.
        const std::string run(8, marker);
        for (uint32_t step = 0; step <= milliseconds; ++step, ++m_Now)
        {
            // a's side is read as usual, so b's acknowledgements get through without loss.
            a.GetHost()->DrainSocket(m_Now);
            uint8_t bytes[2048];
            sockaddr_in from = {};
            for (;;)
            {
                // recvfrom overwrites the length with the size of the address it stored, so it is
                // set again before each call.
                socklen_t length = sizeof(from);
                // Takes the datagrams from b's own socket. b's DrainSocket must not run alongside,
                // or it would read the marked datagram before it can be dropped. The call does not
                // wait: a negative size means nothing is left for this step.
                const ssize_t size = recvfrom(b.GetHost()->GetSocketHandle(), bytes, sizeof(bytes), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
                if (size < 0)
                    break;
                // Only the first match is dropped. Later fragments and the resent copy hold the
                // marker too and must pass, or the reliable types could never recover.
                if (!m_Dropped && std::string(reinterpret_cast<char*>(bytes), size_t(size)).find(run) != std::string::npos)
                {
                    m_Dropped = true;
                    continue;
                }
                // ntohs is needed because InjectDatagram converts the port back to network order
                // itself.
                InjectDatagram(library, b, ntohs(from.sin_port), bytes, uint32_t(size), m_Now);
            }
            library.GetWorkerSet().ProcessReceivedPackets();
            library.GetWorkerSet().Tick(m_Now);
        }
    }
    // Lasts over several PumpLossy calls, so one datagram is lost per case and not one per call.
    // The loop over the cases resets it.
    bool m_Dropped = false;
};

TEST_F(PYLNLossyPipeTest, EveryQosTypeDeliversWhatItPromisesWhenADatagramIsLost)
{
    using Q = QosType;
    // Long enough for three fragments, so a fragmented channel loses one part of the message and
    // the other channels lose all of it.
    const std::string second(1200, 'B');
    struct Case
    {
        QosType qos;
        std::vector<std::string> delivered; // in the order the user receives them
    };
    // All three messages are read only after the last pump. Reliable types without order give
    // "third" first, as the second comes by resend; the ordered ones hold "third" back until then.
    // State channels keep one value, so "first" is replaced, and a resent second is older than
    // "third" and does not take its place.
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
        // Well below the 400 ms pumped at the end, so the lost datagram is resent in time on the
        // pumped clock.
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
            // Three steps after each message, so each travels in packets of its own and the loss
            // hits the second alone.
            PumpLossy(library, *a, *b, 2, 'B');
        }
        // Without this check a run in which nothing matched the marker would test delivery with no
        // loss at all.
        EXPECT_TRUE(m_Dropped);
        // Past the resend timeout, with the acknowledgements flowing back.
        PumpLossy(library, *a, *b, 400, 'B');
        std::vector<std::string> delivered;
        for (;;)
        {
            // Larger than the 1200-byte message, so no read here fails for lack of room.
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
        // Comparing whole vectors checks order and count together: a duplicate from the resend
        // would fail just as a missing message would.
        EXPECT_EQ(delivered, c.delivered);
        PYLNManager::Cleanup();
    }
}
} // namespace
