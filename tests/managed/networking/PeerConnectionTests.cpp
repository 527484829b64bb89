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
struct Handled
{
    int16_t type;
    uint32_t payload;
    float timeBefore;
};
std::vector<Handled> gHandled;
float gTime = 0.0f;

struct RecordingHandlers : KavexObject
{
    // Records the type, the payload size and the time the connection had
    // stored before this message; then the clock moves on.
    static void OnMessage(Net::ReceivedMessage* message)
    {
        gHandled.push_back({message->msgType, uint32_t(message->reader->get_Length()), message->conn->m_LastMessageTime});
        gTime += 1.0f;
    }
};
} // namespace

KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "RecordingHandlers", RecordingHandlers, KavexObject)
    KX_STATIC(OnMessage)
KX_END()

namespace
{
Net::MessageHandler* RecordingHandler()
{
    void* iterator = nullptr;
    KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<RecordingHandlers>, &iterator);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method));
}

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
        m_Connection->Dispose();
        Net::PeerConnectionSetTimeForTests(nullptr);
        RecordingTransport::Remove();
        NetworkingTest::TearDown();
    }
    // Framed messages {size, type, payload} one after another.
    static Net::ByteArray* Datagram(std::initializer_list<std::pair<int16_t, uint16_t>> messages, size_t spare = 0)
    {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        for (const auto& [type, size] : messages)
        {
            writer->WriteU16(size);
            writer->WriteI16(type);
            for (uint16_t i = 0; i < size; ++i)
                writer->WriteU8(uint8_t(i));
        }
        for (size_t i = 0; i < spare; ++i)
            writer->WriteU8(0);
        return writer->CopyBytes();
    }
    void Initialize(std::initializer_list<int32_t> qosTypes, uint16_t fragmentSize = 50)
    {
        Net::ConnectionConfig* config = Net::ConnectionConfig::New();
        for (int32_t qos : qosTypes)
            config->AddChannel(Net::QosType(qos));
        config->m_FragmentSize = fragmentSize;
        m_Connection->Initialize(KavexStringNew("127.0.0.1"), 0, 1, Net::HostTopology::New(config, 4));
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
    EXPECT_EQ(m_Connection->m_LastMessageTime, 12.0f);

    gHandled.clear();
    ScopedLogCapture capture;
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
    Net::ByteArray* claimsMore = Datagram({{40, 2}, {41, 2}});
    (*claimsMore)[6] = 200; // second message claims 200 bytes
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
        const Raised raised = RunManaged([&] { m_Connection->TransportReceive(c.bytes, c.received, 0); });
        EXPECT_EQ(raised.exception, "") << c.name << ": " << raised.message;
        EXPECT_EQ(capture.Count(), 1u) << c.name;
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
    EXPECT_EQ(RecordingTransport::sent[0].bytes, (std::vector<uint8_t>{0, 0, 45, 0}));
    EXPECT_EQ(RecordingTransport::sent[1].channel, 1);

    ScopedLogCapture capture;
    EXPECT_FALSE(m_Connection->CheckChannel(-1));
    EXPECT_FALSE(m_Connection->CheckChannel(2));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_NE(capture.Entry(1).message.find("2"), std::string::npos);
    EXPECT_FALSE(m_Connection->SendRawBytes(Net::MessageWriter::New()->CopyBytes(), 1, 5));
}

TEST_F(PeerConnectionTest, FragmentedChannelsGetRoomForAWholeMessage)
{
    Initialize({4, 2, 1}, 500);
    ASSERT_EQ(m_Connection->ChannelCount(), 3);
    Net::ChannelQueue* fragmented = (*m_Connection->m_Channels)[0];
    EXPECT_EQ(fragmented->m_MaxPacketSize, 64000 - Net::ChannelQueue::kPacketHeadroom);
    EXPECT_TRUE(fragmented->m_IsReliable);
    EXPECT_FALSE(fragmented->m_AllowFragmentation);
    EXPECT_FALSE((*m_Connection->m_Channels)[1]->m_IsReliable);
    EXPECT_EQ((*m_Connection->m_Channels)[2]->m_MaxPacketSize, 64000 - Net::ChannelQueue::kPacketHeadroom);
    EXPECT_TRUE(m_Connection->SetChannelSetting(0, 3, 800));
    const Raised raised = RunManaged([&] { Net::PeerConnection::New()->Initialize(nullptr, 0, 1, nullptr); });
    EXPECT_EQ(raised.exception, "ArgumentNullException");
    EXPECT_FALSE(m_Connection->SetChannelSetting(3, 3, 800));
}

TEST_F(PeerConnectionTest, PlayersFillHolesAndUnknownRemovalsOnlyLog)
{
    m_Connection->SetPlayerHandle(Net::PlayerSlot::New(3));
    ASSERT_EQ(m_Connection->m_PlayerHandles->get_Count(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(m_Connection->m_PlayerHandles->get_Item(i)->IsValid()) << i;
    Net::PlayerSlot* found = nullptr;
    EXPECT_TRUE(m_Connection->GetPlayerHandle(3, found));
    EXPECT_EQ(found->m_PlayerControllerId, 3);

    ScopedLogCapture capture;
    m_Connection->RemovePlayerHandle(5);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(m_Connection->m_PlayerHandles->get_Count(), 4);
    m_Connection->RemovePlayerHandle(3);
    EXPECT_FALSE(m_Connection->GetPlayerHandle(3, found));
}

TEST_F(PeerConnectionTest, DisconnectWithoutAHostCallsNoTransport)
{
    m_Connection->m_IsReady = true;
    m_Connection->Disconnect();
    EXPECT_FALSE(m_Connection->m_IsReady);
    EXPECT_EQ(KavexStringGetLength(m_Connection->m_Address), 0);
    EXPECT_EQ(RecordingTransport::disconnects, 0);
    m_Connection->m_HostId = 0;
    m_Connection->Disconnect();
    EXPECT_EQ(RecordingTransport::disconnects, 1);
}
} // namespace
