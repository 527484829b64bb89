// The network manager's server handlers: the channel options and the scene
// message a new connection gets, and the player requests.
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/managed/networking/NetworkManagerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

namespace NetworkingTests
{
namespace
{
class NetworkManagerServerTest : public ReplicationServerTest
{
protected:
    // The configuration comes before listening and the connection is made last, so that it gets
    // the three channels configured here. The two made with 3 are reliable and the one made with 0
    // is not, which the test of the pending limit counts on.
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        Net::ConnectionConfig* config = Net::ConnectionConfig::New();
        for (int32_t qos : {3, 0, 3})
            config->AddChannel(Net::QosType(qos));
        Net::ReplicationServer::Configure(config, 4);
        ListenWithoutHost();
        m_Manager = Net::NetworkManager::New();
        m_Manager->m_PlayerObjectPrefab = GameObjectOf(NewNetworked("hero template"));
        m_Connection = StoredConnection(1, false);
    }
    void TearDown() override
    {
        // The scene name and the start points are static and would otherwise carry over into the
        // next test.
        Net::NetworkManager::s_CurrentSceneName = nullptr;
        Net::NetworkManager::ClearStartPoints();
        m_Connection->Dispose();
        ReplicationServerTest::TearDown();
    }
    // Builds a message as a handler receives it: the body is written to a writer, and its bytes
    // are copied into a reader at their start. Without a body the reader has no bytes, which is
    // enough for the connect handler. The check is needed because calling an empty std::function
    // throws.
    Net::ReceivedMessage* Message(const std::function<void(Net::MessageWriter*)>& body = {})
    {
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = m_Connection;
        Net::MessageWriter* writer = Net::MessageWriter::New();
        if (body)
            body(writer);
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        return message;
    }
    // The vector is a copy but its entries are the connection's own queues, so a change made
    // through them reaches the connection.
    std::vector<Net::ChannelQueue*> Channels() const
    {
        std::vector<Net::ChannelQueue*> channels;
        for (uintptr_t i = 0; i < m_Connection->m_Channels->Length(); ++i)
            channels.push_back((*m_Connection->m_Channels)[i]);
        return channels;
    }

    Net::NetworkManager* m_Manager = nullptr;
    Net::PeerConnection* m_Connection = nullptr;
};

// The value 512 means that the channels are left as they are, so they must still hold the limit
// read before the call. With 511, one below it, the handler does set the limit, and both reliable
// channels must show 511.
TEST_F(NetworkManagerServerTest, ThePendingLimitOf512LeavesTheChannelsAndAnyOtherIsSetOnEveryChannel)
{
    ASSERT_EQ(Net::ReplicationServer::get_ChannelCount(), 3);
    ASSERT_EQ(Channels().size(), 3u);
    // Read from the first channel and compared with all three, so the check relies on the channels
    // starting with the same limit.
    const int32_t before = Channels()[0]->m_MaxPendingPackets;
    m_Manager->m_MaxPendingPackets = 512;
    m_Manager->HandleServerConnect(Message());
    for (Net::ChannelQueue* channel : Channels())
        EXPECT_EQ(channel->m_MaxPendingPackets, before);

    // The channel queue keeps the limit on its reliable channels only.
    m_Manager->m_MaxPendingPackets = 511;
    m_Manager->HandleServerConnect(Message());
    // Counted so that the loop cannot pass by finding no reliable channel at all.
    int32_t reliable = 0;
    for (Net::ChannelQueue* channel : Channels())
        if (channel->m_IsReliable)
        {
            EXPECT_EQ(channel->m_MaxPendingPackets, 511);
            ++reliable;
        }
    EXPECT_EQ(reliable, 2);
}

TEST_F(NetworkManagerServerTest, FragmentationOffIsSetOnEveryChannelAndOnLeavesThem)
{
    // All channels start out allowing fragmentation, so a false seen later can only come from the
    // handler. The manager's own setting is on by default, and the first call relies on that.
    for (Net::ChannelQueue* channel : Channels())
        channel->m_AllowFragmentation = true;
    m_Manager->HandleServerConnect(Message());
    for (Net::ChannelQueue* channel : Channels())
        EXPECT_TRUE(channel->m_AllowFragmentation);
    m_Manager->m_FragmentLargeMessages = false;
    m_Manager->HandleServerConnect(Message());
    for (Net::ChannelQueue* channel : Channels())
        EXPECT_FALSE(channel->m_AllowFragmentation);
}

// Three connects are tried: with no current scene, with "Menu" as both the current and the offline
// scene, and with "Title" as the offline scene while "Menu" is current. Only the last may send,
// and it sends one message, type 39.
TEST_F(NetworkManagerServerTest, ANewConnectionIsToldTheSceneUnlessItIsTheOfflineOne)
{
    m_Manager->m_MaxSendDelay = 0.0f;
    m_Manager->HandleServerConnect(Message());
    Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Menu");
    m_Manager->m_OfflineSceneName = KavexStringNew("Menu");
    m_Manager->HandleServerConnect(Message());
    EXPECT_TRUE(SentTypes().empty());

    m_Manager->m_OfflineSceneName = KavexStringNew("Title");
    m_Manager->HandleServerConnect(Message());
    // Flushed first, because a message still waiting in a channel's queue would not be among those
    // sent.
    m_Connection->FlushAllChannels();
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{39}));
}

// The first request carries two payload bytes and the second none, and each must make a player.
// Removing id 0 then leaves one of the two.
TEST_F(NetworkManagerServerTest, AddAndRemovePlayerRequestsMakeAndDropThePlayer)
{
    m_Manager->HandleServerAddPlayer(Message([](Net::MessageWriter* writer) {
        auto* request = Net::NewBody<Net::CountAndBytesBody>();
        request->value = 0;
        request->data = Bytes(2, 7);
        // The size is a field of its own and is set beside the array. The request for id 1 sets
        // neither, which is how a request without a payload is built.
        request->dataSize = 2;
        request->WriteTo(writer);
    }));
    m_Manager->HandleServerAddPlayer(Message([](Net::MessageWriter* writer) {
        auto* request = Net::NewBody<Net::CountAndBytesBody>();
        request->value = 1;
        request->WriteTo(writer);
    }));
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 2);

    m_Manager->HandleServerRemovePlayer(Message([](Net::MessageWriter* writer) {
        auto* request = Net::NewBody<Net::ShortValueBody>();
        request->value = 0;
        request->WriteTo(writer);
    }));
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 1);
}

// Id 0 carries three bytes and id 1 none, so each takes a different hook. The list has one entry
// for each request, which also shows that the default of the three-argument hook does not pass
// through the two-argument override.
TEST_F(NetworkManagerServerTest, AnAddPlayerPayloadReachesTheSubclassesThreeArgumentHookAndNoneTheTwoArgumentOne)
{
    auto* subclass = static_cast<Net::NetworkManager*>(NewComponent("recording", kNetworkingTestsImage, "NetworkingTests", "RecordingNetworkManager"));
    // The defaults make the players, so the subclass needs a usable prefab as well.
    subclass->m_PlayerObjectPrefab = m_Manager->m_PlayerObjectPrefab;
    // Cleared after the component is made, so that only the two requests are recorded.
    RecordingNetworkManager::s_Calls.clear();
    for (int16_t id : {0, 1})
        subclass->HandleServerAddPlayer(Message([id](Net::MessageWriter* writer) {
            auto* request = Net::NewBody<Net::CountAndBytesBody>();
            request->value = id;
            if (id == 0)
            {
                request->data = Bytes(3, 7);
                request->dataSize = 3;
            }
            request->WriteTo(writer);
        }));
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (std::vector<std::string>{"add player 0 with 3 bytes", "add player 1"}));
    // The defaults ran after the overrides: both players exist.
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 2);
    // This fixture's own TearDown resets neither the recorded calls nor the static instance, so
    // the test does it here.
    RecordingNetworkManager::s_Calls.clear();
    Net::NetworkManager::s_Instance = nullptr;
}
} // namespace
} // namespace NetworkingTests
