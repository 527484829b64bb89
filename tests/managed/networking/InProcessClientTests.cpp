// The host's in-process client: its connect and disconnect messages, the
// queue dispatched on the next update in order, and the pooled records.
#include <string>
#include <vector>
#include "managed/networking/InProcessClient.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"

namespace NetworkingTests
{
namespace
{
class InProcessClientTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        RecordingTransport::Install();
        Net::ReplicationServer::Reset();
        // A fixed clock lets the time of the last message be compared exactly.
        Net::PeerConnectionSetTimeForTests([] { return 7.5f; });
        m_Seen.clear();
    }
    void TearDown() override
    {
        // Clients are stopped and the server is reset while the recording transport is still
        // installed, so whatever they send on the way out does not reach a real one.
        Net::NetworkClientCore::StopAllClients();
        Net::ReplicationServer::Reset();
        Net::PeerConnectionSetTimeForTests(nullptr);
        RecordingTransport::Remove();
        NetworkingTest::TearDown();
    }
    // Records "type@channel" for each type given.
    void Watch(Net::InProcessClient* client, std::initializer_list<int16_t> types)
    {
        for (int16_t type : types)
            client->m_Handlers->SetHandler(type, HandlerCalling([this](Net::ReceivedMessage* message) {
                m_Seen.push_back(std::to_string(message->msgType) + "@" + std::to_string(message->channelId));
            }));
    }
    std::vector<std::string> m_Seen;
};
} // namespace

TEST_F(InProcessClientTest, ConnectingPostsOneConnectMessageForTheNextUpdateAndReconnectingNone)
{
    Net::InProcessClient* client = Net::InProcessClient::New();
    Watch(client, {32, 33});
    client->ConnectInProcess(true);
    EXPECT_EQ(client->m_Connection->m_ConnectionId, 0);
    EXPECT_TRUE(client->get_connected());
    // The client already counts as connected here, yet no handler has run: the connect message
    // waits in the queue for the next poll.
    EXPECT_TRUE(m_Seen.empty());
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(m_Seen, std::vector<std::string>{"32@0"});
    EXPECT_EQ(client->m_Connection->m_LastMessageTime, 7.5f);
    // A second poll brings nothing new, so a dispatched message does not stay queued.
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(m_Seen.size(), 1u);

    // Closing twice posts one disconnect; the server takes a new client.
    client->CloseConnection();
    client->CloseConnection();
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"32@0", "33@0"}));
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Disconnected));

    m_Seen.clear();
    // With false no connect message is posted. Getting id 0 again shows that the close gave up the
    // server's place for its local client.
    client->ConnectInProcess(false);
    Net::NetworkClientCore::PollAllClients();
    EXPECT_TRUE(m_Seen.empty());
    EXPECT_EQ(client->m_Connection->m_ConnectionId, 0);

    ScopedLogCapture capture;
    Net::InProcessClient* second = Net::InProcessClient::New();
    second->ConnectInProcess(false);
    // The first client is still connected, so the second is refused with -1 and one log line.
    EXPECT_EQ(second->m_Connection->m_ConnectionId, -1);
    EXPECT_EQ(capture.CountContaining("Local Connection already exists"), 1u);
}

TEST_F(InProcessClientTest, MessagesKeepOrderAndChannelAndThosePostedInADispatchWaitAFrame)
{
    Net::InProcessClient* client = Net::InProcessClient::New();
    client->ConnectInProcess(false);
    Watch(client, {50, 51});
    // This handler posts while the queue is being dispatched, which must neither disturb the
    // running pass nor be handled in it.
    client->m_Handlers->SetHandler(52, HandlerCalling([this, client](Net::ReceivedMessage*) {
        m_Seen.push_back("52");
        client->InvokeHandlerOnClient(51, nullptr, 4);
    }));
    client->InvokeHandlerOnClient(50, nullptr, 2);
    client->InvokeHandlerOnClient(52, nullptr, 0);
    client->InvokeHandlerOnClient(51, nullptr, 1);
    // Kept to compare by address. Its message is dispatched before 52's, so the record is back in
    // the pool when that handler posts, and the new message takes it.
    Net::InternalMsg* first = client->QueuedAt(0);

    client->PollNetwork();
    // Three messages were queued and all three are handled in order. The one posted by 52 on
    // channel 4 is the single one left for the next poll.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"50@2", "52", "51@1"}));
    ASSERT_EQ(client->QueuedCount(), 1);
    // A record of the pool, taken back after its dispatch.
    EXPECT_EQ(client->QueuedAt(0), first);
    client->PollNetwork();
    EXPECT_EQ(m_Seen.back(), "51@4");
    EXPECT_EQ(client->QueuedCount(), 0);
}
} // namespace NetworkingTests
