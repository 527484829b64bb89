// The peer connection: its receive loop, its sends by channel, its players
// and its channels built from the topology.
#include <vector>
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
// One handler call, copied out at once because the connection reuses its message record for later
// dispatches.
struct Handled
{
    int16_t type;
    uint32_t payload;
    float timeBefore;
};
std::vector<Handled> gHandled;
// A hand-driven clock in seconds, read by the connection through the time hook and moved on only
// by the handler.
float gTime = 0.0f;

struct RecordingHandlers : KavexObject
{
    // Records the type, the payload size and the time the connection had
    // stored before this message; then the clock moves on.
    static void OnMessage(Net::ReceivedMessage* message)
    {
        const uint32_t payload = message->reader ? uint32_t(message->reader->get_Length()) : 0u; // none for a bodiless dispatch
        // The connection's stored time is read during the handler, so it still shows the value
        // from before this message.
        gHandled.push_back({message->msgType, payload, message->conn->m_LastMessageTime});
        // Without this step the clock would stand still, and a time stored before the handler
        // could not be told from one stored after it.
        gTime += 1.0f;
    }
};
} // namespace

KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "RecordingHandlers", RecordingHandlers, KavexObject)
    KX_STATIC(OnMessage)
KX_END()

namespace
{
// Takes the first method enumerated, which works because RecordingHandlers registers just one. Its
// `this` is null, as the method is static.
Net::MessageHandler* RecordingHandler()
{
    void* iterator = nullptr;
    KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<RecordingHandlers>, &iterator);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method));
}

// Gives each test an unconnected connection on the recording transport, with handlers for types 40
// and 41 only; other types, such as 42 and 99, count as unknown. Tests that need channels call
// Initialize themselves.
class PeerConnectionTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        RecordingTransport::Install();
        gHandled.clear();
        gTime = 10.0f;
        Net::PeerConnectionSetTimeForTests([] { return gTime; });
        m_Connection = Net::PeerConnection::New();
        m_Connection->m_HandlerTable->SetHandler(40, RecordingHandler());
        m_Connection->m_HandlerTable->SetHandler(41, RecordingHandler());
    }
    void TearDown() override
    {
        // Disposed while the recorder is still the active transport, so any call it makes there
        // does not meet a null transport.
        m_Connection->Dispose();
        Net::PeerConnectionSetTimeForTests(nullptr);
        RecordingTransport::Remove();
        NetworkingTest::TearDown();
    }
    // Framed messages {size, type, payload} one after another.
    static Net::ByteArray* Datagram(std::initializer_list<std::pair<int16_t, uint16_t>> messages, size_t spare = 0)
    {
        // The size counts the payload without the 4 header bytes, low byte first. {40, 3} becomes
        // 3 0 40 0 followed by 0 1 2, seven bytes in all.
        Net::MessageWriter* writer = Net::MessageWriter::New();
        for (const auto& [type, size] : messages)
        {
            writer->WriteU16(size);
            writer->WriteI16(type);
            for (uint16_t i = 0; i < size; ++i)
                writer->WriteU8(uint8_t(i));
        }
        // Trailing zeros that belong to no message; fewer than 4 of them form an incomplete
        // header.
        for (size_t i = 0; i < spare; ++i)
            writer->WriteU8(0);
        return writer->CopyBytes();
    }
    void Initialize(std::initializer_list<int32_t> qosTypes, uint16_t fragmentSize = 50)
    {
        Net::ConnectionConfig* config = Net::ConnectionConfig::New();
        // Channel numbers follow the order of the list: {3, 0} makes channel 0 of type 3 and
        // channel 1 of type 0.
        for (int32_t qos : qosTypes)
            config->AddChannel(Net::QosType(qos));
        config->m_FragmentSize = fragmentSize;
        m_Connection->Initialize(KavexStringNew("127.0.0.1"), 0, 1, Net::HostTopology::New(config, 4));
        // With no delay a send reaches the recorder within the call, so tests can check `sent`
        // straight away.
        m_Connection->SetFlushDelay(0.0f);
    }
    Net::PeerConnection* m_Connection = nullptr;
};

TEST_F(PeerConnectionTest, ReceiveLoopDispatchesInOrderAndStopsAtAnUnknownType)
{
    Net::ByteArray* two = Datagram({{40, 3}, {41, 0}});
    m_Connection->TransportReceive(two, int32_t(two->Length()), 0);
    ASSERT_EQ(gHandled.size(), 2u);
    EXPECT_EQ(gHandled[0].type, 40);
    EXPECT_EQ(gHandled[0].payload, 3u);
    EXPECT_EQ(gHandled[1].type, 41);
    EXPECT_EQ(gHandled[1].timeBefore, 11.0f); // set after the first handler ran
    // The clock starts at 10. The first handler moves it to 11, which is stored and seen by the
    // second; that one moves it to 12, which is stored last.
    EXPECT_EQ(m_Connection->m_LastMessageTime, 12.0f);

    gHandled.clear();
    ScopedLogCapture capture;
    // The known type 40 comes second and must not be dispatched: the loop gives up on the whole
    // datagram at type 99, with one log entry.
    Net::ByteArray* unknownFirst = Datagram({{99, 1}, {40, 1}});
    m_Connection->TransportReceive(unknownFirst, int32_t(unknownFirst->Length()), 0);
    EXPECT_TRUE(gHandled.empty());
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(PeerConnectionTest, SizesFromTheWireBeyondTheDataDropTheRest)
{
    // {payload size claimed, bytes actually received}
    Net::ByteArray* good = Datagram({{40, 2}});
    struct Case
    {
        const char* name;
        Net::ByteArray* bytes;
        int32_t received;
    };
    // The first message takes 4 + 2 = 6 bytes, so index 6 is the low byte of the second message's
    // size.
    Net::ByteArray* claimsMore = Datagram({{40, 2}, {41, 2}});
    (*claimsMore)[6] = 200; // second message claims 200 bytes
    // `good` is 6 bytes long. The cases claim 7 received bytes; leave 2 bytes where a header needs
    // 4; claim 200 payload bytes where 2 remain; and pass a negative count.
    const Case cases[] = {
        {"received size past the buffer", good, int32_t(good->Length()) + 1},
        {"header cut short", Datagram({{40, 2}}, 2), int32_t(good->Length()) + 2},
        {"payload past the received size", claimsMore, int32_t(claimsMore->Length())},
        {"negative received size", good, -1},
    };
    for (const Case& c : cases)
    {
        gHandled.clear();
        ScopedLogCapture capture;
        // Run through the invoke so that a raise shows up as a named test failure: bad sizes must
        // be logged, not raised.
        const Raised raised = RunManaged([&] { m_Connection->TransportReceive(c.bytes, c.received, 0); });
        EXPECT_EQ(raised.exception, "") << c.name << ": " << raised.message;
        EXPECT_EQ(capture.Count(), 1u) << c.name;
        // A valid message ahead of the bad one may already have been handled, so one call is
        // allowed, but nothing after the bad size.
        EXPECT_LE(gHandled.size(), 1u) << c.name;
    }
}

TEST_F(PeerConnectionTest, SendsPickTheirChannelAndChannelsAreChecked)
{
    Initialize({3, 0});
    auto* record = static_cast<Net::NetworkMessageBase*>(KavexObjectNew(gKavexClassSlot<Net::NetworkMessageBase>));
    EXPECT_TRUE(m_Connection->Send(45, record));
    EXPECT_TRUE(m_Connection->SendRecordUnreliable(46, record));
    ASSERT_EQ(RecordingTransport::sent.size(), 2u);
    EXPECT_EQ(RecordingTransport::sent[0].channel, 0);
    // The record has no body, so only the header goes out: size 0, then type 45, low byte first.
    EXPECT_EQ(RecordingTransport::sent[0].bytes, (std::vector<uint8_t>{0, 0, 45, 0}));
    EXPECT_EQ(RecordingTransport::sent[1].channel, 1);

    ScopedLogCapture capture;
    EXPECT_FALSE(m_Connection->CheckChannel(-1));
    // Two channels exist, 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(m_Connection->CheckChannel(2));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_NE(capture.Entry(1).message.find("2"), std::string::npos);
    // Channel 5 does not exist, so the send is refused before it reaches a queue.
    EXPECT_FALSE(m_Connection->SendRawBytes(Net::MessageWriter::New()->CopyBytes(), 1, 5));
}

TEST_F(PeerConnectionTest, FragmentedChannelsGetRoomForAWholeMessage)
{
    Initialize({4, 2, 1}, 500);
    ASSERT_EQ(m_Connection->ChannelCount(), 3);
    Net::ChannelQueue* fragmented = (*m_Connection->m_Channels)[0];
    // 64000 is 128 times the fragment size of 500 passed above. Channel 2 gets the same room, both
    // less the headroom.
    EXPECT_EQ(fragmented->m_MaxPacketSize, 64000 - Net::ChannelQueue::kPacketHeadroom);
    EXPECT_TRUE(fragmented->m_IsReliable);
    EXPECT_FALSE(fragmented->m_AllowFragmentation);
    EXPECT_FALSE((*m_Connection->m_Channels)[1]->m_IsReliable);
    EXPECT_EQ((*m_Connection->m_Channels)[2]->m_MaxPacketSize, 64000 - Net::ChannelQueue::kPacketHeadroom);
    EXPECT_TRUE(m_Connection->SetChannelSetting(0, 3, 800));
    // A separate connection is used, so the failed call cannot disturb the three channels checked
    // on the next lines.
    const Raised raised = RunManaged([&] { Net::PeerConnection::New()->Initialize(nullptr, 0, 1, nullptr); });
    EXPECT_EQ(raised.exception, "ArgumentNullException");
    EXPECT_FALSE(m_Connection->SetChannelSetting(3, 3, 800));
}

TEST_F(PeerConnectionTest, PlayersFillHolesAndUnknownRemovalsOnlyLog)
{
    // Controller id 3 is also the list index, so the empty list grows to four entries, and 0 to 2
    // are filled with invalid slots.
    m_Connection->SetPlayerHandle(Net::PlayerSlot::New(3));
    ASSERT_EQ(m_Connection->m_PlayerHandles->get_Count(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(m_Connection->m_PlayerHandles->get_Item(i)->IsValid()) << i;
    Net::PlayerSlot* found = nullptr;
    EXPECT_TRUE(m_Connection->GetPlayerHandle(3, found));
    EXPECT_EQ(found->m_PlayerControllerId, 3);

    ScopedLogCapture capture;
    // Id 5 lies past the end of the list: it is logged, and the list must not grow or shrink.
    m_Connection->RemovePlayerHandle(5);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(m_Connection->m_PlayerHandles->get_Count(), 4);
    m_Connection->RemovePlayerHandle(3);
    EXPECT_FALSE(m_Connection->GetPlayerHandle(3, found));
}

TEST_F(PeerConnectionTest, DisconnectWithoutAHostCallsNoTransport)
{
    // The connection was never initialised, so its host id is still -1. Disconnect clears the
    // ready flag and address regardless, but leaves the transport alone.
    m_Connection->m_IsReady = true;
    m_Connection->Disconnect();
    EXPECT_FALSE(m_Connection->m_IsReady);
    EXPECT_EQ(KavexStringGetLength(m_Connection->m_Address), 0);
    EXPECT_EQ(RecordingTransport::disconnects, 0);
    // Host id 0 is a valid host, so the check must be against -1 and not against zero.
    m_Connection->m_HostId = 0;
    m_Connection->Disconnect();
    EXPECT_EQ(RecordingTransport::disconnects, 1);
}

TEST_F(PeerConnectionTest, DispatchByTypeOrRecordAndAHandlerWithoutBody)
{
    EXPECT_TRUE(m_Connection->InvokeHandlerWithoutBody(40));
    ASSERT_EQ(gHandled.size(), 1u);
    // The connection fills its own record for such a dispatch, so the fields can be examined
    // afterwards. The null reader is the case the recording handler counts as payload 0.
    EXPECT_EQ(m_Connection->m_DispatchMessage->reader, nullptr);
    EXPECT_EQ(m_Connection->m_DispatchMessage->channelId, 0);
    EXPECT_EQ(m_Connection->m_DispatchMessage->conn, m_Connection);
    EXPECT_FALSE(m_Connection->InvokeHandlerWithoutBody(42));

    auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
    message->msgType = 41;
    message->conn = m_Connection;
    message->reader = Net::MessageReader::New(Bytes(7));
    EXPECT_TRUE(m_Connection->DispatchToHandler(message));
    ASSERT_EQ(gHandled.size(), 2u);
    EXPECT_EQ(gHandled[1].payload, 7u); // the very record, not the connection's own
    // Only type 41 loses its handler; the same message that was just delivered is now turned down.
    m_Connection->ClearHandler(41);
    EXPECT_FALSE(m_Connection->DispatchToHandler(message));
}

TEST_F(PeerConnectionTest, StatisticsSumTheChannelsAndTheTextNamesIdsAndChannels)
{
    EXPECT_EQ(m_Connection->Describe(), "hostId: -1 connectionId: -1 isReady: False channel count: 0");
    Initialize({3, 0});
    // The queues count only whole records sent; the other counters are stored by their owners.
    auto* record = static_cast<Net::NetworkMessageBase*>(KavexObjectNew(gKavexClassSlot<Net::NetworkMessageBase>));
    (*m_Connection->m_Channels)[0]->SendMessage(45, record);
    (*m_Connection->m_Channels)[1]->SendMessage(46, record);
    (*m_Connection->m_Channels)[0]->m_BytesSent = 8;
    (*m_Connection->m_Channels)[1]->m_BufferedMessagesSent = 4;
    (*m_Connection->m_Channels)[0]->m_BufferedLastSecond = 1;
    (*m_Connection->m_Channels)[1]->m_BufferedLastSecond = 2;
    (*m_Connection->m_Channels)[0]->m_MessagesReceived = 2;
    (*m_Connection->m_Channels)[1]->m_MessagesReceived = 3;
    (*m_Connection->m_Channels)[1]->m_BytesReceived = 40;
    // The sums run over both channels: messages 1 + 1 = 2, buffered 0 + 4, last second 1 + 2 = 3,
    // received 2 + 3 = 5. The byte count is set after the sends, so it is exactly 8 whatever they
    // added.
    int32_t messages = 0, buffered = 0, bytes = 0, perSecond = 0;
    m_Connection->GetSentStats(messages, buffered, bytes, perSecond);
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(buffered, 4);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(perSecond, 3);
    m_Connection->GetReceivedStats(messages, bytes);
    EXPECT_EQ(messages, 5);
    EXPECT_EQ(bytes, 40);
    EXPECT_EQ(m_Connection->Describe(), "hostId: 0 connectionId: 1 isReady: False channel count: 2");

    Net::MessageTypeStats* stats = Net::MessageTypeStats::New();
    stats->m_MessageType = 8;
    stats->m_Count = 3;
    stats->m_ByteCount = 120;
    // The copy takes over type, count and bytes, so both texts must agree.
    Net::MessageTypeStats* copy = Net::MessageTypeStats::New(stats);
    EXPECT_EQ(copy->Describe(), stats->Describe());
    EXPECT_NE(copy->Describe().find("count=3 bytes=120"), std::string::npos);
}

TEST_F(PeerConnectionTest, LoggedMessagesShowAtMostTheFirst152Bytes)
{
    Initialize({3});
    m_Connection->m_LogNetworkMessages = true;
    ScopedLogCapture capture;
    Net::MessageWriter* writer = Net::MessageWriter::New();
    // BeginMessage and EndMessage frame the body, which is why the log can report type 50 and 200
    // bytes.
    writer->BeginMessage(50);
    for (int i = 0; i < 200; ++i)
        writer->WriteU8(0xAB);
    writer->EndMessage();
    m_Connection->SendWriterContent(writer, 0);
    Net::ByteArray* received = Datagram({{40, 200}});
    m_Connection->TransportReceive(received, int32_t(received->Length()), 0);
    // A send shorter than its header claims logs only what is there.
    Net::ByteArray* cut = Datagram({{40, 2}});
    // 5 bytes are the header and one payload byte, so the log shows a single "00" although the
    // header claims 2.
    m_Connection->LogSend(cut, 5);
    // 3 bytes cannot hold the 4-byte header, so there is no type or size to print.
    m_Connection->LogSend(cut, 3);
    ASSERT_EQ(capture.Count(), 4u);
    const std::string sent = capture.Entry(0).message;
    EXPECT_NE(sent.find("con:1 bytes:200 msgId:50 "), std::string::npos) << sent;
    std::string expected;
    // The send limit of 152 covers the header too, which leaves 152 - 4 = 148 payload bytes, two
    // hex digits each.
    for (int i = 0; i < 148; ++i)
        expected += "AB";
    EXPECT_EQ(sent.substr(sent.rfind(' ') + 1), expected);
    const std::string got = capture.Entry(1).message;
    // The receive log shows 152 bytes, or 304 digits, after its last space, 4 bytes more than the
    // send log.
    EXPECT_EQ(got.size() - got.rfind(' ') - 1, 152u * 2) << got;
    EXPECT_EQ(capture.Entry(2).message.substr(capture.Entry(2).message.rfind(' ') + 1), "00");
    EXPECT_NE(capture.Entry(3).message.find("no message header"), std::string::npos);
}
} // namespace
