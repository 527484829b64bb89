// The network manager's settings: defaults, validation, the singleton rules,
// the scripts' transport setter, the start-point picks and server scene
// changes.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkManagerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

namespace NetworkingTests
{
namespace
{
class NetworkManagerSettingsTest : public ReplicationServerTest
{
protected:
    // The statics are shared by all managers, so a test that begins with an instance or an address
    // left over would see different singleton results.
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        Net::NetworkManager::s_Instance = nullptr;
        Net::NetworkManager::s_LastAddress = nullptr;
        Net::NetworkManager::s_CurrentSceneName = nullptr;
        Net::NetworkManager::ClearStartPoints();
    }
    void TearDown() override
    {
        Net::NetworkManager::ClearStartPoints();
        Net::NetworkManager::s_Instance = nullptr;
        Net::NetworkManager::s_LastAddress = nullptr;
        Net::NetworkManager::s_CurrentSceneName = nullptr;
        // A scene change can leave a load behind in this static; it is dropped here with the rest.
        Net::NetworkManager::s_SceneLoad = nullptr;
        // Cleared here too, so a started transport never carries over into the next test, where
        // the setter would refuse a change.
        RecordingTransport::started = false;
        ReplicationServerTest::TearDown();
    }
    // A null string becomes "<null>", so a failed comparison shows it apart from an empty one.
    static std::string Text(KavexString* text) { return text ? CorlibStringToUTF8(text) : std::string("<null>"); }
};

TEST_F(NetworkManagerSettingsTest, DefaultsGivePortsAndAHostThatContactsNothingOutside)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    EXPECT_EQ(manager->m_Port, 7777);
    EXPECT_EQ(manager->m_MatchServicePort, 443);
    EXPECT_EQ(Text(manager->m_HostAddress), "localhost");
    const std::string service = Text(manager->m_MatchServiceHost);
    // The ending ".invalid" is eight characters long, and names under that top-level domain are
    // reserved never to resolve, so an unconfigured manager reaches no real service. A host
    // shorter than eight characters would make substr throw.
    EXPECT_EQ(service.substr(service.size() - 8), ".invalid");
    EXPECT_EQ(manager->m_LogLevel, 2);
    // The default is not 512, the value that leaves the channels alone, so a manager with default
    // settings sets its limit on new connections.
    EXPECT_EQ(manager->m_MaxPendingPackets, 16);
    EXPECT_TRUE(manager->m_KeepAcrossScenes);
    EXPECT_TRUE(manager->m_FragmentLargeMessages);
    EXPECT_EQ(manager->roomSize, 4u);
}

// The ranges are 1 to 500 for latency, 0 to 99 for loss, 1 to 32000 for connections and 0 to 512
// for pending packets. The first pass takes 0 up to 1, 150 down to 99, 40000 down to 32000 and 600
// down to 512; the second tries the opposite end of each range.
TEST_F(NetworkManagerSettingsTest, ValidationClampsTheSettingsWithOneErrorForThePendingLimit)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    manager->m_SimulatedLatencyMs = 0;
    manager->m_SimulatedLossPercent = 150.0f;
    manager->m_ConnectionLimit = 40000;
    manager->m_MaxPendingPackets = 600;
    ScopedLogCapture capture;
    manager->OnValidate();
    EXPECT_EQ(manager->m_SimulatedLatencyMs, 1);
    EXPECT_EQ(manager->m_SimulatedLossPercent, 99.0f);
    EXPECT_EQ(manager->m_ConnectionLimit, 32000);
    EXPECT_EQ(manager->m_MaxPendingPackets, 512);
    ASSERT_EQ(capture.Count(), 1u);
    // The one error must name the limit that was applied, and so belongs to the pending packets,
    // not to the other three values.
    EXPECT_NE(capture.Entry(0).message.find("512"), std::string::npos);

    manager->m_SimulatedLatencyMs = 900;
    manager->m_SimulatedLossPercent = -3.0f;
    manager->m_ConnectionLimit = 0;
    manager->m_MaxPendingPackets = -7;
    // Emptied so that the second pass counts from zero. A pending limit below the range is raised
    // from -7 to 0 without an error; only one above the range logs.
    capture.Clear();
    manager->OnValidate();
    EXPECT_EQ(manager->m_SimulatedLatencyMs, 500);
    EXPECT_EQ(manager->m_SimulatedLossPercent, 0.0f);
    EXPECT_EQ(manager->m_ConnectionLimit, 1);
    EXPECT_EQ(manager->m_MaxPendingPackets, 0);
    EXPECT_EQ(capture.Count(), 0u);
}

// Validation must not make the configurations itself: after the first pass the field is still
// null. The getters make them on first use, so calling them is what gives the later passes
// something to correct.
TEST_F(NetworkManagerSettingsTest, ValidationRaisesZeroTimeoutsOfTheConfigurationsToOneWithAnErrorEach)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    ScopedLogCapture capture;
    manager->OnValidate();
    EXPECT_EQ(capture.Count(), 0u) << "configurations not made yet are left alone";
    EXPECT_EQ(manager->m_ConnectionSettings, nullptr);

    manager->get_connectionConfig()->m_MinUpdateTimeout = 0;
    manager->get_globalConfig()->m_ThreadAwakeTimeout = 0;
    manager->OnValidate();
    EXPECT_EQ(manager->m_ConnectionSettings->m_MinUpdateTimeout, 1u);
    EXPECT_EQ(manager->m_TransportSettings->m_ThreadAwakeTimeout, 1u);
    EXPECT_EQ(capture.Count(), 2u);
    // A repeated pass finds both values at 1 and adds no error, so the count stays at 2.
    manager->OnValidate();
    EXPECT_EQ(capture.Count(), 2u);
}

// The prefab with an identity is tried first and must keep its pointer, which shows that
// validation does not simply clear the field. The capture starts after that pass and so counts
// only the error for the plain object.
TEST_F(NetworkManagerSettingsTest, ValidationClearsAPlayerPrefabWithoutIdentityOnly)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    auto* plain = static_cast<QuarnEngine::GameObject*>(Net::NetworkGameObjectOf(NewWithoutIdentity("plain")));
    QuarnEngine::GameObject* networked = GameObjectOf(NewNetworked("networked"));

    manager->m_PlayerObjectPrefab = networked;
    manager->OnValidate();
    EXPECT_EQ(manager->m_PlayerObjectPrefab, networked);

    manager->m_PlayerObjectPrefab = plain;
    ScopedLogCapture capture;
    manager->OnValidate();
    EXPECT_EQ(manager->m_PlayerObjectPrefab, nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}

// The level is set to 3 beforehand, so a manager with -1 has something to leave alone; with 1 the
// manager's own level must replace it.
TEST_F(NetworkManagerSettingsTest, SingletonAppliesTheLogLevelUnlessItIsMinusOne)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    Net::LogFilter::set_currentLogLevel(3);
    manager->m_LogLevel = -1;
    manager->EnsureSingleton();
    EXPECT_EQ(Net::LogFilter::get_currentLogLevel(), 3);

    // Cleared so that the same manager claims the place again, and does not meet itself as the
    // current instance.
    Net::NetworkManager::s_Instance = nullptr;
    manager->m_LogLevel = 1;
    manager->EnsureSingleton();
    EXPECT_EQ(Net::LogFilter::get_currentLogLevel(), 1);
    EXPECT_EQ(Net::NetworkManager::s_Instance, manager);
}

// Managers keep across scenes by default, so the second one needs no setting to give way to the
// first. Turning the setting off makes the newcomer take the place even though an instance exists.
TEST_F(NetworkManagerSettingsTest, ASecondManagerKeepingAcrossScenesLeavesTheInstanceAndOneWithoutReplacesIt)
{
    Net::NetworkManager* first = Net::NetworkManager::New();
    first->EnsureSingleton();
    Net::NetworkManager* keeping = Net::NetworkManager::New();
    keeping->EnsureSingleton();
    EXPECT_EQ(Net::NetworkManager::s_Instance, first);

    Net::NetworkManager* replacing = Net::NetworkManager::New();
    replacing->m_KeepAcrossScenes = false;
    replacing->EnsureSingleton();
    EXPECT_EQ(Net::NetworkManager::s_Instance, replacing);
}

// Here the managers are made as components, so waking them runs the singleton rule without a call
// from the test. The loser destroys its whole object, not just its component.
TEST_F(NetworkManagerSettingsTest, ASecondManagerComponentKeepingAcrossScenesDestroysItsOwnObjectWhenItWakes)
{
    // Play mode holds the destroy back until RunDestroys, which leaves time to take the second
    // manager's object and to check the instance.
    ScopedPlayMode playing;
    auto* first = static_cast<Net::NetworkManager*>(NewComponent("first", kNetworkingImage, "QuarnEngine.Networking", "NetworkManager"));
    ASSERT_EQ(Net::NetworkManager::s_Instance, first);
    auto* second = static_cast<Net::NetworkManager*>(NewComponent("second", kNetworkingImage, "QuarnEngine.Networking", "NetworkManager"));
    KavexObject* secondObject = Net::NetworkGameObjectOf(second);
    EXPECT_EQ(Net::NetworkManager::s_Instance, first);
    ScopedPlayMode::RunDestroys();
    EXPECT_FALSE(Net::NetworkObjectAlive(secondObject));
    // The first manager's object must survive the same pass, or the rule would have removed the
    // wrong one.
    EXPECT_TRUE(Net::NetworkObjectAlive(Net::NetworkGameObjectOf(first)));
}

TEST_F(NetworkManagerSettingsTest, TheInstanceRemembersItsAddressAndAnEmptyOneTakesTheLast)
{
    Net::NetworkManager* first = Net::NetworkManager::New();
    first->m_HostAddress = KavexStringNew("10.0.0.5");
    first->EnsureSingleton();
    Net::NetworkManager::s_Instance = nullptr;

    Net::NetworkManager* second = Net::NetworkManager::New();
    // Emptied on purpose, because a new manager starts with "localhost" and would have no reason
    // to take the last address.
    second->m_HostAddress = KavexStringNew("");
    second->EnsureSingleton();
    EXPECT_EQ(Text(second->m_HostAddress), "10.0.0.5");
}

// Each refusal is checked twice, by the exception's name and by the transport that is still
// installed. An empty name means that nothing was thrown, as in the last call, where the change
// goes through.
TEST_F(NetworkManagerSettingsTest, TheScriptsTransportSetterRefusesNullAndAnyChangeWhileStarted)
{
    Net::TransportLayer* installed = Net::NetworkManager::transport();
    EXPECT_EQ(RunManaged([] { Net::NetworkManager::SetTransportChecked(nullptr); }).exception, "ArgumentNullException");
    EXPECT_EQ(Net::NetworkManager::transport(), installed);

    // The recording transport reports this flag as its started state, so the refusal can be tried
    // without opening anything.
    RecordingTransport::started = true;
    // Making a transport does not install it; the check after the refused call still finds the old
    // one.
    Net::TransportLayer* other = Net::NetworkManager::CreateDefaultTransport();
    EXPECT_EQ(RunManaged([&] { Net::NetworkManager::SetTransportChecked(other); }).exception, "InvalidOperationException");
    EXPECT_EQ(Net::NetworkManager::transport(), installed);

    RecordingTransport::started = false;
    EXPECT_EQ(RunManaged([&] { Net::NetworkManager::SetTransportChecked(other); }).exception, "");
    EXPECT_EQ(Net::NetworkManager::transport(), other);
    // The teardown's shutdown must not reach the real transport.
    RecordingTransport::Install();
}

// The array holds 7, 255 and 0. A count of 2 shows the first two, 9 stops at the array's three,
// and 0, a negative count or a null array show no bytes but still print the frame.
TEST_F(NetworkManagerSettingsTest, TheByteDumpShowsAtMostTheArraysBytes)
{
    Net::ByteArray* bytes = Bytes(3, 0);
    (*bytes)[0] = 7;
    (*bytes)[1] = 255;
    for (const auto& [count, text] : std::vector<std::pair<int32_t, std::string>>{
             {2, "bytes: 7 255 (end)"}, {9, "bytes: 7 255 0 (end)"}, {0, "bytes: (end)"}, {-4, "bytes: (end)"}})
        EXPECT_EQ(Text(Net::ByteTextDump::Dump(bytes, count)), text) << count;
    EXPECT_EQ(Text(Net::ByteTextDump::Dump(nullptr, 5)), "bytes: (end)");
}

// With three points the picks run 0, 1, 2 and then 0 again.
TEST_F(NetworkManagerSettingsTest, RoundRobinCyclesAndDropsADestroyedEntry)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    manager->m_StartPointMode = Net::NetworkManager::kStartPointRoundRobin;
    KavexObject* markers[3];
    for (int i = 0; i < 3; ++i)
        markers[i] = NewComponent(("spawn " + std::to_string(i)).c_str(), kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    auto* list = Net::NetworkManager::startPositions();
    ASSERT_EQ(list->get_Count(), 3);
    // The list's entries are saved apart from the markers, since the picks return the entries
    // while the markers are needed to destroy an object. Creation order is list order, so
    // markers[1] belongs to entries[1].
    KavexObject* entries[3] = {list->get_Item(0), list->get_Item(1), list->get_Item(2)};

    EXPECT_EQ(manager->PickStartPoint(), entries[0]);
    EXPECT_EQ(manager->PickStartPoint(), entries[1]);
    EXPECT_EQ(manager->PickStartPoint(), entries[2]);
    EXPECT_EQ(manager->PickStartPoint(), entries[0]);

    // An index at the old last entry is checked against the shorter list.
    Net::NetworkManager::s_NextStartPoint = 2;
    // With the middle point gone the list is entries[0] and entries[2]. Index 2 is past its end,
    // so the pick wraps to entries[0], and the next pick takes index 1, now entries[2]. Checking
    // the index against the old length of three would read beyond the list.
    DestroyNow(Net::NetworkGameObjectOf(markers[1]));
    EXPECT_EQ(manager->PickStartPoint(), entries[0]);
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_EQ(manager->PickStartPoint(), entries[2]);
}

// With an empty list any of the three modes gives null. Mode 2 still gives null once there are two
// points, so an unknown mode does not fall back to one of the others.
TEST_F(NetworkManagerSettingsTest, PicksAreNullWithoutPointsOrForAnUnknownModeAndRandomStaysInTheList)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    for (int32_t mode : {0, 1, 2})
    {
        manager->m_StartPointMode = mode;
        EXPECT_EQ(manager->PickStartPoint(), nullptr) << "mode " << mode;
    }
    NewComponent("spawn a", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    NewComponent("spawn b", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    manager->m_StartPointMode = 2;
    EXPECT_EQ(manager->PickStartPoint(), nullptr);
    manager->m_StartPointMode = Net::NetworkManager::kStartPointRandom;
    auto* list = Net::NetworkManager::startPositions();
    // Eight picks can show one that lies outside the list, but say nothing of how evenly the two
    // points are chosen.
    for (int i = 0; i < 8; ++i)
    {
        KavexObject* picked = manager->PickStartPoint();
        EXPECT_TRUE(picked == list->get_Item(0) || picked == list->get_Item(1));
    }
}
// Every effect of the change is checked after one call: the messages, the ready flag, the scene
// name, the emptied list of start points and the index back at 0.
TEST_F(NetworkManagerSettingsTest, AServerSceneChangeSendsTheNameMarksClientsNotReadyAndForgetsStartPoints)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    manager->m_StartPointMode = Net::NetworkManager::kStartPointRoundRobin;
    NewComponent("spawn a", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    // A pick before the change puts the round-robin index to use, so that the index is seen to be
    // 0 after a change that follows real picks.
    manager->PickStartPoint();
    ListenWithoutHost();
    Net::PeerConnection* connection = StoredConnection(1, true);

    manager->ChangeServerScene(KavexStringNew("Arena"));
    // The order matters here: 36 goes out before 39, the type a new connection also gets when it
    // is told the scene.
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{36, 39}));
    EXPECT_FALSE(connection->m_IsReady);
    EXPECT_EQ(Text(Net::NetworkManager::s_CurrentSceneName), "Arena");
    EXPECT_EQ(Net::NetworkManager::startPositions()->get_Count(), 0);
    EXPECT_EQ(Net::NetworkManager::s_NextStartPoint, 0);
    connection->Dispose();
}

// A null name and an empty one are each refused with one log entry, which makes two. The scene,
// the start point and the client are set up first, so there is something that a wrong change would
// disturb.
TEST_F(NetworkManagerSettingsTest, AServerSceneChangeWithoutANameChangesNothing)
{
    Net::NetworkManager* manager = Net::NetworkManager::New();
    NewComponent("spawn a", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    ListenWithoutHost();
    Net::PeerConnection* connection = StoredConnection(1, true);
    Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Lobby");
    ScopedLogCapture capture;
    // The cast gives both entries of the braced list the same type; a bare nullptr would not match
    // KavexString* and the loop would not compile.
    for (KavexString* name : {static_cast<KavexString*>(nullptr), KavexStringNew("")})
        manager->ChangeServerScene(name);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(SentTypes().empty());
    EXPECT_EQ(Text(Net::NetworkManager::s_CurrentSceneName), "Lobby");
    EXPECT_EQ(Net::NetworkManager::startPositions()->get_Count(), 1);
    // The connection belongs to the test alone, as the fixture keeps no pointer to it for its
    // teardown.
    connection->Dispose();
}
} // namespace
} // namespace NetworkingTests
