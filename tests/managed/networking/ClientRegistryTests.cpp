// The client registry (the list of clients, its pump, stop and statistics)
// and the frame updater that runs the layer once per frame.
#include <string>
#include <vector>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkFrameUpdater.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

namespace NetworkingTests
{
namespace
{
// Tests the static client list through what a pass over it leaves behind: poll counts, transport
// calls and the entries of FrameLog. Clients join the list when they are constructed and leave it
// through StopRunning or StopAllClients. CountingClient replaces the network pump with one that
// counts and logs, and the server's update hook writes to the same log, so one vector shows the
// order of both within a frame. The fixture empties the log and the list before each test.
std::vector<std::string>& FrameLog()
{
    static std::vector<std::string> log;
    return log;
}

// A client whose pump only records that it ran.
struct CountingClient : Net::NetworkClientCore
{
    // Make() gives this no value of its own; the tests count on a new client starting at 0.
    int32_t m_Polls;
    void PollNetwork()
    {
        ++m_Polls;
        FrameLog().push_back("poll");
    }
    // Construct does the base class's set-up, which also puts the client in the list, so a test
    // need not add it to have it polled.
    static CountingClient* Make()
    {
        auto* client = static_cast<CountingClient*>(KavexObjectNew(gKavexClassSlot<CountingClient>));
        Construct(client);
        return client;
    }
};

// Makes a new statistics object at each call, so two clients with equal numbers still own separate
// entries.
Net::PeerConnection* ConnectionWithStats(int16_t type, int32_t count, int32_t bytes)
{
    Net::PeerConnection* connection = Net::PeerConnection::New();
    Net::MessageTypeStats* stats = Net::MessageTypeStats::New();
    stats->m_MessageType = type;
    stats->m_Count = count;
    stats->m_ByteCount = bytes;
    connection->m_MessageTypeStats->set_Item(type, stats);
    return connection;
}

class ClientRegistryTest : public NetworkObjectsTest
{
protected:
    void SetUp() override
    {
        NetworkObjectsTest::SetUp();
        FrameLog().clear();
        Net::NetworkClientCore::StopAllClients();
        // Stopping the clients shuts the client scene down, which records transport calls, so the
        // list is cleared last.
        RecordingTransport::calls.clear();
    }
    void TearDown() override
    {
        Net::NetworkClientCore::StopAllClients();
        NetworkObjectsTest::TearDown();
    }
};
} // namespace
} // namespace NetworkingTests

KX_CLASS(NetworkingTests::kNetworkingTestsImage, "NetworkingTests", "CountingClient", NetworkingTests::CountingClient,
         QuarnEngine::Networking::NetworkClientCore)
    kx.Field("m_Polls", &Self::m_Polls, kKavexFieldPrivate);
    // Registered under the base method's name and as virtual, so that the pump, which knows only
    // the base type, gets to the counting version.
    kx.Method<&Self::PollNetwork>("PollNetwork", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace NetworkingTests
{
TEST_F(ClientRegistryTest, StatisticsOfTwoClientsSumIntoOneEntryAndLeaveTheirMaps)
{
    Net::NetworkClientCore* first = Net::NetworkClientCore::New();
    Net::NetworkClientCore* second = Net::NetworkClientCore::New();
    Net::NetworkClientCore::New(); // no connection: skipped
    KavexGCWriteBarrier(&first->m_Connection, ConnectionWithStats(40, 3, 30));
    KavexGCWriteBarrier(&second->m_Connection, ConnectionWithStats(40, 3, 30));

    Net::MessageTypeStatsMap* all = Net::NetworkClientCore::GetAllMessageTypeStats();
    ASSERT_EQ(all->get_Count(), 1);
    Net::MessageTypeStats* sum = all->get_Item(40);
    EXPECT_EQ(sum->m_Count, 6);
    EXPECT_EQ(sum->m_ByteCount, 60);
    for (Net::NetworkClientCore* client : {first, second})
    {
        Net::MessageTypeStats* own = client->GetMessageTypeStats()->get_Item(40);
        // The sum has to be an entry of its own. If the first client's entry were reused for
        // adding, it would read 6 and 60 here instead of 3 and 30.
        EXPECT_NE(own, sum);
        EXPECT_EQ(own->m_Count, 3);
        EXPECT_EQ(own->m_ByteCount, 30);
    }
}

TEST_F(ClientRegistryTest, ANullEntryIsRemovedAndTheNextClientWaitsAFrame)
{
    CountingClient* client = CountingClient::Make();
    Net::ClientList* list = Net::NetworkClientCore::clientList();
    // Construction already put the client at index 0. Overwriting that place and adding the client
    // again gives a null followed by the client.
    list->set_Item(0, nullptr);
    list->Add(client);

    // Removing the null moves the client from index 1 to 0 within the pass, and it is not polled
    // until the next one.
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(list->get_Count(), 1);
    EXPECT_EQ(client->m_Polls, 0);
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(client->m_Polls, 1);
}

TEST_F(ClientRegistryTest, TheTransportStartsForTheFirstClientOnlyAndStopRunningLeavesTheList)
{
    Net::NetworkClientCore* first = Net::NetworkClientCore::New();
    Net::NetworkClientCore* second = Net::NetworkClientCore::New();
    Net::NetworkClientCore::SetClientsActive(true);
    Net::NetworkClientCore::SetClientsActive(true);
    EXPECT_EQ(RecordingTransport::calls, std::vector<std::string>{"init"});

    first->m_HostId = 3;
    // Removes host 3 from the transport and sets the id to -1. The active flag stays on while the
    // second client is listed and goes off when the list becomes empty.
    first->StopRunning();
    EXPECT_EQ(first->m_HostId, -1);
    EXPECT_TRUE(Net::NetworkClientCore::clientsActive());
    second->StopRunning();
    EXPECT_EQ(Net::NetworkClientCore::clientList()->get_Count(), 0);
    EXPECT_FALSE(Net::NetworkClientCore::clientsActive());
    // Clearing the flag left the transport running.
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"init", "remove 3"}));
}

TEST_F(ClientRegistryTest, StopAllClientsStopsEveryClientAndShutsTheClientSceneDown)
{
    Net::NetworkClientCore* clients[] = {Net::NetworkClientCore::New(), Net::NetworkClientCore::New(), Net::NetworkClientCore::New()};
    for (int32_t i = 0; i < 3; ++i)
        clients[i]->m_HostId = i + 1;
    // Kept to show that stopping installs a new list instead of emptying this one; a pointer
    // fetched before the stop no longer refers to the registry's list.
    Net::ClientList* before = Net::NetworkClientCore::clientList();
    Net::NetworkClientCore::SetClientsActive(true);
    Net::PeerConnection* ready = Net::PeerConnection::New();
    Net::ClientObjectScene::SetReadyConnection(ready);
    RecordingTransport::calls.clear();

    Net::NetworkClientCore::StopAllClients();
    EXPECT_NE(Net::NetworkClientCore::clientList(), before);
    EXPECT_EQ(Net::NetworkClientCore::clientList()->get_Count(), 0);
    EXPECT_FALSE(Net::NetworkClientCore::clientsActive());
    EXPECT_EQ(Net::ClientObjectScene::ReadyConnection(), nullptr);
    // The hosts are removed in list order first. The closing shutdown and init come from the
    // client scene's own shutdown, which also drops the ready connection.
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"remove 1", "remove 2", "remove 3", "shutdown", "init"}));
}

TEST_F(ClientRegistryTest, TheFrameUpdaterIsHiddenAndRunsServerThenClientsOncePerFrame)
{
    Net::NetworkFrameUpdater* updater = Net::NetworkIdentity::CreateStaticUpdater();
    ASSERT_NE(updater, nullptr);
    static const KavexInternalCallSite<QuarnEngine::GameObject*(QuarnEngine::Component*)> gameObjectOf(
        &gKavexClassSlot<QuarnEngine::Component>, "get_gameObject", 0);
    static const KavexInternalCallSite<int32_t(QuarnEngine::Object*)> hideFlags(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                            "get_hideFlags", 0);
    // 0x3D is 61, the bits 1, 4, 8, 16 and 32. All five must be set, while further flags are
    // allowed.
    EXPECT_EQ(hideFlags(gameObjectOf(updater)) & 0x3D, 0x3D);

    // No server and no client: a frame does nothing.
    Net::ResetReplicationLinks();
    updater->Update();
    EXPECT_TRUE(FrameLog().empty());

    Net::ServerCore().update = [] { FrameLog().push_back("server"); };
    CountingClient* client = CountingClient::Make();
    // Update is called by hand as one frame: the server's hook must log before the client's poll,
    // and each of them once.
    updater->Update();
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"server", "poll"}));
    EXPECT_EQ(client->m_Polls, 1);
}
} // namespace NetworkingTests
