// The network manager's launches and shutdowns: the host's in-process client
// and the connect hook it gets, a failed listen, a client without an
// address, and stopping a server that is not running.
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkFrameUpdater.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkManagerTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Calls = std::vector<std::string>;

// Supplies the arguments that tell the launch overloads apart. The hooks and transport calls are
// recorded in statics, so a test that launches more than once clears them in between where it
// compares the later calls.
class NetworkManagerLaunchTest : public NetworkManagerTest
{
protected:
    static Net::ConnectionConfig* Config()
    {
        // Each call makes a new configuration, so a test may change its own, as the platform
        // protocol test does.
        Net::ConnectionConfig* config = Net::ConnectionConfig::New();
        config->AddChannel(Net::QosType(3));
        config->AddChannel(Net::QosType(0));
        return config;
    }
    static Net::MatchConnectionInfo* DirectMatch()
    {
        auto* match = static_cast<Net::MatchConnectionInfo*>(KavexObjectNew(gKavexClassSlot<Net::MatchConnectionInfo>));
        match->networkId = 9;
        match->nodeId = 1;
        return match;
    }
};

TEST_F(NetworkManagerLaunchTest, OnlyTheHostLaunchWithAConfigurationCallsTheConnectHookForItsOwnClient)
{
    struct Case
    {
        const char* launch;
        // The server's connect handler runs the hook once for every launch;
        // only the configured launch runs it once more itself.
        Calls expected;
    };
    // The configured launch differs by one entry, the second "server connected 0". An equal list
    // for all three would mean that the extra call had been lost or had spread to the other
    // launches.
    const Case cases[] = {
        {"config", {"host starting", "server starting", "server connected 0", "server connected 0", "client started"}},
        {"match", {"host starting", "server starting", "server connected 0", "client started"}},
        {"none", {"host starting", "server starting", "server connected 0", "client started"}},
    };
    for (const Case& c : cases)
    {
        Net::NetworkManager* manager = NewRecordingManager(c.launch);
        // Copied into a std::string so that the comparisons below compare text and not pointers.
        const std::string launch = c.launch;
        Net::NetworkClientCore* local = launch == "config" ? manager->LaunchHost(Config(), 4)
                                        : launch == "match" ? manager->LaunchHost(DirectMatch())
                                                            : manager->LaunchHost();
        ASSERT_NE(local, nullptr) << c.launch;
        // The launch answers the base type, so the class is checked on the object itself to make
        // sure that the host got the in-process client.
        EXPECT_EQ(KavexObjectGetClass(local), gKavexClassSlot<Net::InProcessClient>) << c.launch;
        EXPECT_EQ(manager->client, local) << c.launch;
        EXPECT_TRUE(manager->isRunning) << c.launch;
        EXPECT_TRUE(Net::ReplicationServer::get_Active()) << c.launch;
        EXPECT_EQ(Text(manager->m_HostAddress), "localhost") << c.launch;
        EXPECT_EQ(RecordingNetworkManager::s_Calls, c.expected) << c.launch;

        manager->ShutdownHost();
        EXPECT_FALSE(Net::ReplicationServer::get_Active()) << c.launch;
        EXPECT_EQ(manager->client, nullptr) << c.launch;
        EXPECT_FALSE(manager->isRunning) << c.launch;
        // Cleared after the shutdown, which may add entries of its own, so the next case compares
        // nothing but its own launch.
        RecordingNetworkManager::s_Calls.clear();
        Net::NetworkManager::s_Instance = nullptr;
    }
}

TEST_F(NetworkManagerLaunchTest, AFailedListenAnswersFalseAndLeavesIsRunningAsItWas)
{
    Net::NetworkManager* manager = NewRecordingManager();
    for (bool running : {false, true})
    {
        // Both values are tried because a launch that always wrote false on failure would pass
        // with false alone.
        manager->isRunning = running;
        // Makes the transport answer -1 instead of a host id, which fails the listen. It is set
        // again before LaunchHost so that the second attempt fails too.
        RecordingTransport::nextHostId = -1;
        ScopedLogCapture capture;
        EXPECT_FALSE(manager->LaunchServer());
        EXPECT_EQ(manager->isRunning, running);
        EXPECT_FALSE(Net::ReplicationServer::get_Active());
        EXPECT_GE(capture.Count(), 1u);
        RecordingTransport::nextHostId = -1;
        EXPECT_EQ(manager->LaunchHost(), nullptr);
        EXPECT_EQ(manager->client, nullptr);
    }
    // The start hook has run before the listen failed.
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"server starting", "host starting", "server starting", "server starting",
                                                       "host starting", "server starting"}));
}

TEST_F(NetworkManagerLaunchTest, AClientWithoutAnAddressIsNullWithAnErrorAndItsObjectStaysUnconnected)
{
    Net::NetworkManager* manager = NewRecordingManager();
    manager->m_HostAddress = KavexStringNew("");
    Net::NetworkManager::s_LastAddress = nullptr;
    ScopedLogCapture capture;
    EXPECT_EQ(manager->LaunchClient(), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
    // The answer and the state differ here: the caller gets null, yet the manager keeps a client
    // object and counts as running. Code that tests manager->client alone would take this for a
    // launched client.
    ASSERT_NE(manager->client, nullptr);
    EXPECT_FALSE(manager->client->get_connected());
    EXPECT_TRUE(manager->isRunning);
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
}

TEST_F(NetworkManagerLaunchTest, AClientOpensAPlainOrSimulatedHostForTheAddressAndRemembersTheAddress)
{
    Net::NetworkManager* manager = NewRecordingManager();
    manager->m_HostAddress = KavexStringNew("127.0.0.1");
    manager->m_Port = 9100;
    Net::NetworkClientCore* launched = manager->LaunchClient();
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(manager->client, launched);
    EXPECT_EQ(Text(Net::NetworkManager::s_LastAddress), "127.0.0.1");
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client started"}));
    // The manager's port is the one the client connects to; it does not appear in the recorded
    // host call below.
    EXPECT_EQ(launched->get_remotePort(), 9100);
    EXPECT_EQ(RecordingTransport::calls, (Calls{"init", "host 0"}));

    manager->ShutdownClient();
    EXPECT_EQ(manager->client, nullptr);
    // Leaves just the second launch in the record, so index 1 is the call after the first one of
    // that launch.
    RecordingTransport::calls.clear();
    manager->m_SimulateNetwork = true;
    manager->m_SimulatedLatencyMs = 10;
    ASSERT_NE(manager->LaunchClient(), nullptr);
    ASSERT_EQ(RecordingTransport::calls.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the simulation's numbers open.
    EXPECT_EQ(RecordingTransport::calls[1].rfind("simulated host", 0), 0u) << RecordingTransport::calls[1];
}

TEST_F(NetworkManagerLaunchTest, TheFirstLaunchWhilePlayingMakesTheOneFrameUpdaterThatPumpsTheNetwork)
{
    Net::NetworkManager* manager = NewRecordingManager();
    ASSERT_TRUE(manager->LaunchServer());
    EXPECT_EQ(Net::NetworkManager::s_FrameUpdater, nullptr) << "nothing runs its update outside play";
    manager->ShutdownServer();

    // Lasts to the end of the test, so the second server and the client are both launched in play.
    ScopedPlayMode playing;
    ASSERT_TRUE(manager->LaunchServer());
    KavexObject* updater = Net::NetworkManager::s_FrameUpdater;
    ASSERT_TRUE(Net::NetworkObjectAlive(updater));
    EXPECT_EQ(KavexObjectGetClass(updater), gKavexClassSlot<Net::NetworkFrameUpdater>);
    manager->ShutdownServer();
    manager->m_HostAddress = KavexStringNew("127.0.0.1");
    ASSERT_NE(manager->LaunchClient(), nullptr);
    // The same object as before: it survived the server's shutdown, and the client launch did not
    // make another.
    EXPECT_EQ(Net::NetworkManager::s_FrameUpdater, updater);
}

TEST_F(NetworkManagerLaunchTest, ShuttingDownAServerThatIsNotActiveRunsNoHook)
{
    Net::NetworkManager* manager = NewRecordingManager();
    // Set by hand although no server runs, so that a shutdown which went on regardless would show
    // by clearing it.
    manager->isRunning = true;
    manager->ShutdownServer();
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
    EXPECT_TRUE(manager->isRunning);
}

TEST_F(NetworkManagerLaunchTest, ShuttingDownIntoTheOfflineSceneLeavesNoServerBehind)
{
    Net::NetworkManager* manager = NewRecordingManager();
    manager->m_OfflineSceneName = KavexStringNew("Offline");
    ASSERT_TRUE(manager->LaunchServer());
    // Drops the calls of the launch itself, so an "init" counted at the end could come only from
    // the shutdown and its change of scene.
    RecordingTransport::calls.clear();
    manager->ShutdownServer();
    EXPECT_EQ(Net::NetworkManager::s_CurrentSceneName ? CorlibStringToUTF8(Net::NetworkManager::s_CurrentSceneName) : "", "Offline");
    EXPECT_EQ(Net::ReplicationServer::s_Instance, nullptr);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
    EXPECT_EQ(std::count(RecordingTransport::calls.begin(), RecordingTransport::calls.end(), "init"), 0) << "no transport start for a new server";
}

TEST_F(NetworkManagerLaunchTest, APlatformProtocolConfigurationIsRefusedOffItsPlatform)
{
    Net::NetworkManager* manager = NewRecordingManager();
    Net::ConnectionConfig* config = Config();
    config->m_UsePlatformSpecificProtocols = true;
    // The refusal is a managed exception, so the launch runs inside RunManaged, which reports the
    // exception by name for the comparison.
    EXPECT_EQ(RunManaged([&] { manager->LaunchClient(nullptr, config); }).exception, "ArgumentOutOfRangeException");
}

TEST_F(NetworkManagerLaunchTest, StoppingEitherSideResetsTheScenesIdentitiesForTheNextLaunch)
{
    Net::NetworkManager* manager = NewRecordingManager();
    Net::NetworkIdentity* identity = NewNetworked("scene object");
    ASSERT_TRUE(manager->LaunchServer());
    // Cleared after the launch, so finding it set again shows that the shutdown did it. The client
    // half below repeats the step for the same reason.
    identity->m_ResetPending = false;
    manager->ShutdownServer();
    EXPECT_TRUE(identity->m_ResetPending);

    identity->m_ResetPending = false;
    manager->m_HostAddress = KavexStringNew("127.0.0.1");
    ASSERT_NE(manager->LaunchClient(), nullptr);
    manager->ShutdownClient();
    EXPECT_TRUE(identity->m_ResetPending);
}

TEST_F(NetworkManagerLaunchTest, ShutdownAllStopsTheHostAndDropsTheInstance)
{
    Net::NetworkManager* manager = NewRecordingManager();
    ASSERT_NE(manager->LaunchHost(), nullptr);
    // Gives the list of start positions an entry, without which the count of 0 below would prove
    // nothing.
    NewComponent("spawn", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    RecordingNetworkManager::s_Calls.clear();
    Net::NetworkManager::ShutdownAll();
    EXPECT_EQ(Net::NetworkManager::s_Instance, nullptr);
    EXPECT_EQ(Net::NetworkManager::startPositions()->get_Count(), 0);
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
    // The order is part of the check: the host's hook comes first, then the server's, then the
    // client's.
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"host stopping", "server stopping", "client stopping"}));
}
} // namespace
} // namespace NetworkingTests
