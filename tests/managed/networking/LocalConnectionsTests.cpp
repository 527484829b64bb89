// The in-process connections of a host, the in-process client's queue, the
// server's delivery of what its own client sends, and player slots.
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalClientConnection.h"
#include "managed/networking/LocalServerConnection.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/SpawnCallbacks.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"

using namespace NetworkingTests;

namespace
{
class LocalConnectionsTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        RecordingTransport::Install();
        // The server is one shared instance, so it is reset before and after each test to keep
        // handlers and the local client from leaking into the next.
        Net::ReplicationServer::Reset();
    }
    void TearDown() override
    {
        Net::ReplicationServer::Reset();
        RecordingTransport::Remove();
        NetworkingTest::TearDown();
    }
};

// Copies the full length of the queued array, so stray bytes after the message would show up in a
// comparison.
std::vector<uint8_t> QueuedBytes(Net::InProcessClient* client, int32_t index)
{
    Net::ByteArray* bytes = client->QueuedAt(index)->bytes;
    return std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Length());
}

TEST_F(LocalConnectionsTest, ServerSendsToItsOwnClientQueueWithoutTheTransport)
{
    Net::InProcessClient* client = Net::InProcessClient::New();
    // Reached as a plain connection, as the server's send paths hold it.
    Net::PeerConnection* connection = Net::LocalClientConnection::New(client);
    EXPECT_EQ(CorlibStringToUTF8(connection->m_Address), Net::LocalClientConnection::kAddress);
    auto* body = Net::NewBody<Net::IntegerBody>();
    body->value = 300;
    EXPECT_TRUE(connection->Send(44, body));
    EXPECT_TRUE(connection->SendRecordUnreliable(44, body));
    EXPECT_TRUE(connection->SendRecordOnChannel(44, body, 3));
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->BeginMessage(50);
    writer->WriteU8(7);
    writer->EndMessage();
    EXPECT_TRUE(connection->SendWriterContent(writer, 2));
    // The backing array is larger than the message, so the position says how many of its bytes to
    // send.
    EXPECT_TRUE(connection->SendRawBytes(writer->get_BackingArray(), int32_t(writer->get_Position()), 1));

    EXPECT_TRUE(RecordingTransport::sent.empty());
    ASSERT_EQ(client->QueuedCount(), 5);
    // Length 2, type 44, then 300 packed in two bytes: 0xF1 stands for a base of 240, and 0x3C
    // adds 60.
    const std::vector<uint8_t> framed{2, 0, 44, 0, 0xF1, 0x3C};
    // One channel for each send above, in order: Send uses 0, SendRecordUnreliable 1, and the
    // other three the channel they were given.
    const int32_t channels[] = {0, 1, 3, 2, 1};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(client->QueuedAt(i)->channelId, channels[i]) << i;
    EXPECT_EQ(QueuedBytes(client, 0), framed);
    // The writer's spare capacity is not queued.
    EXPECT_EQ(QueuedBytes(client, 3), (std::vector<uint8_t>{1, 0, 50, 0, 7}));

    auto* local = static_cast<Net::LocalClientConnection*>(connection);
    // Starts at 9, so the sums of zero show that the calls did write their outputs.
    int32_t counters[4] = {9, 9, 9, 9};
    local->GetSentStats(counters[0], counters[1], counters[2], counters[3]);
    EXPECT_EQ(counters[0] + counters[1] + counters[2] + counters[3], 0);
    local->GetReceivedStats(counters[0], counters[1]);
    EXPECT_EQ(counters[0] + counters[1], 0);
}

TEST_F(LocalConnectionsTest, ClientSendsReachTheServerHandlersWithinTheirMessage)
{
    Net::ReplicationServer* server = Net::ReplicationServer::Instance();
    std::vector<int32_t> lengths;
    std::vector<int16_t> types;
    Net::MessageHandler* handler = HandlerCalling([&](Net::ReceivedMessage* message) {
        types.push_back(message->msgType);
        // A message may come with no reader at all, which is recorded as -1 to tell it from an
        // empty one.
        lengths.push_back(message->reader ? message->reader->Remaining() : -1);
    });
    server->m_Handlers->AddHandlerIfAbsent(32, handler);
    server->m_Handlers->SetHandler(44, handler);
    Net::InProcessClient* client = Net::InProcessClient::New();
    // Answers id 0 and runs the connect handler, type 32, at once. A second attach answers -1 and
    // runs no handler, so types still holds a single entry below.
    EXPECT_EQ(server->AttachLocalClient(client), 0);
    {
        ScopedLogCapture capture;
        EXPECT_EQ(server->AttachLocalClient(client), -1);
        Net::LogFilter::set_currentLogLevel(6);
        EXPECT_EQ(server->AttachLocalClient(client), -1);
        // The refusal is logged whatever the level.
        EXPECT_EQ(capture.Count(), 2u);
        // The level is shared by all code that logs, so it is put back for what follows.
        Net::LogFilter::set_currentLogLevel(2);
    }
    ASSERT_EQ(types, (std::vector<int16_t>{32}));

    Net::PeerConnection* toServer = Net::LocalServerConnection::New(server);
    auto* body = Net::NewBody<Net::IntegerBody>();
    body->value = 300;
    // Handled before Send returns, with no queue or update between. The 300 takes two packed
    // bytes, hence the length of 2 expected below.
    EXPECT_TRUE(toServer->Send(44, body));
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->BeginMessage(44);
    writer->WriteU8(1);
    writer->EndMessage();
    EXPECT_TRUE(toServer->SendWriterContent(writer, 0));
    // Both readers end at their message: no spare capacity to read.
    EXPECT_EQ(types, (std::vector<int16_t>{32, 44, 44}));
    EXPECT_EQ(lengths, (std::vector<int32_t>{-1, 2, 1}));

    ScopedLogCapture capture;
    // Called with a byte count of 0: it returns false and logs once, and no handler runs.
    EXPECT_FALSE(toServer->SendRawBytes(writer->get_BackingArray(), 0, 0));
    EXPECT_EQ(capture.Count(), 1u);
    // No handler for the type: false, and only the body path logs.
    writer->BeginMessage(60);
    writer->EndMessage();
    EXPECT_FALSE(toServer->SendWriterContent(writer, 0));
    EXPECT_EQ(capture.Count(), 1u);
    // Also false for want of a handler, but this path adds a log entry where the writer path added
    // none.
    EXPECT_FALSE(toServer->Send(60, body));
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(RecordingTransport::sent.empty());
}

TEST_F(LocalConnectionsTest, TheSendSettingsRecordHasItsDefaults)
{
    Net::SendSettingsRecord* settings = Net::SendSettingsRecord::New();
    EXPECT_EQ(settings->channel, 0);
    EXPECT_FLOAT_EQ(settings->sendInterval, 0.1f);
}
} // namespace
