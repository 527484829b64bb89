// The network manager's client side: scene changes that complete at once or
// load, the connect that waits for the online scene, the scene message of a
// host's own client and of a remote one, and the disconnect.
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "Runtime/Scripting/AsyncOperation.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkManagerTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Calls = std::vector<std::string>;

// A scene load the test finishes.
class SceneLoadUnderTest : public AsyncOperation
{
public:
    explicit SceneLoadUnderTest(MemLabelId label) : AsyncOperation(label) {}
    // Completion is entirely in the test's hands: the load stays unfinished, with progress 0,
    // until m_Done is set.
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return m_AllowActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    bool m_Done = false;
    // Starts false, so finding it true later shows that the manager allowed the activation.
    bool m_AllowActivation = false;
};

// Gives each test a recording manager whose client runs over connection 5. Hooks are read from
// RecordingNetworkManager::s_Calls, messages from FlushedTypes, and scene loads from the log
// through LoadsAsked.
class NetworkManagerClientTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager = NewRecordingManager();
        // Sent at once, so the flushed packets show every message.
        m_Manager->m_MaxSendDelay = 0.0f;
        m_Connection = ReadyConnection(5);
        // ReadyConnection hands out a connection already marked ready. The flag is cleared so that
        // the tests start before the client has readied.
        m_Connection->m_IsReady = false;
        m_Manager->client = Net::NetworkClientCore::New(m_Connection);
        // The tests compare the whole list of calls, so anything recorded while setting up has to
        // go.
        RecordingNetworkManager::s_Calls.clear();
    }
    void TearDown() override
    {
        // Disposed while the base fixture is still standing, since its TearDown comes after.
        m_Connection->Dispose();
        NetworkManagerTest::TearDown();
    }
    // The scene manager says so for every load asked of a scene the test
    // bundle does not hold.
    static size_t LoadsAsked(const ScopedLogCapture& capture, const std::string& scene)
    {
        // Counts log entries that begin with the message for that scene; rfind from position 0 is
        // a prefix test. A load of "Arena" counts through "Scene 'Arena' couldn't be loaded", and
        // text further into an entry does not.
        size_t count = 0;
        for (size_t i = 0; i < capture.Count(); ++i)
            count += capture.Entry(i).message.rfind("Scene '" + scene + "' couldn't be loaded", 0) == 0 ? 1 : 0;
        return count;
    }
    // Wraps the body as if it had arrived on m_Connection. Without a body the reader is over no
    // bytes, which is enough for the connect and disconnect handlers.
    Net::ReceivedMessage* Message(Net::NetworkMessageBase* body = nullptr)
    {
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = m_Connection;
        Net::MessageWriter* writer = Net::MessageWriter::New();
        if (body)
            body->WriteTo(writer);
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        return message;
    }
    static Net::TextBody* SceneMessage(const char* name)
    {
        auto* body = Net::NewBody<Net::TextBody>();
        body->value = KavexStringNew(name);
        return body;
    }
    std::vector<int16_t> FlushedTypes()
    {
        // Messages can still wait in the channels, so they are flushed before the transport's
        // record is read.
        m_Connection->FlushAllChannels();
        return SentTypes();
    }

    Net::NetworkManager* m_Manager = nullptr;
    Net::PeerConnection* m_Connection = nullptr;
};

TEST_F(NetworkManagerClientTest, ChangingToTheCurrentSceneCompletesAtOnceUnlessAReloadIsForcedWithoutHostMigration)
{
    struct Case
    {
        const char* scene;
        bool forceReload;
        bool hostMigration;
        bool completesAtOnce;
    };
    // The change completes at once when the name is the current one and either no reload is forced
    // or a migration manager is set. "Arena" forced therefore loads on its own but not while
    // migrating, and "Harbour" loads in both of its cases.
    const Case cases[] = {
        {"Arena", false, false, true},
        {"Arena", true, false, false},
        {"Arena", true, true, true},
        {"Arena", false, true, true},
        {"Harbour", false, false, false},
        {"Harbour", true, true, false},
    };
    auto* migration = static_cast<Net::NetworkMigrationManager*>(NewComponent("migration", kNetworkingImage, "QuarnEngine.Networking",
                                                                                "NetworkMigrationManager"));
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.scene) + (c.forceReload ? " forced" : "") + (c.hostMigration ? " migrating" : "");
        // Each round leaves the requested name behind, so the current scene is put back to "Arena"
        // before the next.
        Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Arena");
        m_Manager->SetHostMigration(c.hostMigration ? migration : nullptr);
        // The scene hook of an earlier round may have readied the client, so each round begins not
        // ready.
        Net::ClientObjectScene::MarkNotReady();
        RecordingNetworkManager::s_Calls.clear();
        ScopedLogCapture capture;
        m_Manager->ChangeClientScene(KavexStringNew(c.scene), c.forceReload);
        EXPECT_EQ(LoadsAsked(capture, c.scene), c.completesAtOnce ? 0u : 1u) << what;
        // A change that asks for a load must not run the hook yet; the hook belongs to the load's
        // completion, which does not come in this test.
        EXPECT_EQ(RecordingNetworkManager::s_Calls, c.completesAtOnce ? Calls{"client scene 5"} : Calls{}) << what;
        // The name is taken over as soon as the change is asked for, whether or not a load is
        // needed.
        EXPECT_EQ(Text(Net::NetworkManager::s_CurrentSceneName), c.scene) << what;
    }
}

TEST_F(NetworkManagerClientTest, AClientSceneChangeWithoutANameChangesNothing)
{
    Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Arena");
    ScopedLogCapture capture;
    // Null and empty are both refused with one log entry each, even with the reload forced.
    for (KavexString* name : {static_cast<KavexString*>(nullptr), KavexStringNew("")})
        m_Manager->ChangeClientScene(name, true);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
    EXPECT_EQ(Text(Net::NetworkManager::s_CurrentSceneName), "Arena");
}

TEST_F(NetworkManagerClientTest, AHostsOwnClientIgnoresTheSceneMessageAndARemoteOneReloadsTheSameName)
{
    m_Manager->RegisterClientHandlers(m_Manager->client);
    Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Arena");
    {
        // With the server listening, the client counts as the host's own, and the scene message
        // must not make it load what the server already handles.
        ListenWithoutHost();
        ScopedLogCapture capture;
        m_Connection->DispatchToHandler(39, Message(SceneMessage("Arena"))->reader, 0);
        EXPECT_EQ(LoadsAsked(capture, "Arena"), 0u);
        // Ends the server, so the same connection and the same message now belong to a remote
        // client.
        Net::ReplicationServer::Reset();
    }
    ScopedLogCapture capture;
    m_Connection->DispatchToHandler(39, Message(SceneMessage("Arena"))->reader, 0);
    // The name equals the current scene, which alone would complete at once. The load asked for
    // here shows that the handler forces the reload.
    EXPECT_EQ(LoadsAsked(capture, "Arena"), 1u);
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
}

TEST_F(NetworkManagerClientTest, AConnectBeforeTheOnlineSceneWaitsForItsLoadAndThenReadiesAndAddsThePlayer)
{
    // Without an online scene the connect readies and asks for player 0 at once.
    m_Manager->HandleClientConnect(Message());
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client connected 5"}));
    // The order matters: ready goes out before the request for the player.
    EXPECT_EQ(FlushedTypes(), (std::vector<int16_t>{35, 37}));

    // Drops the ready state and the player from the first half, and the next line starts the
    // transport's record anew, so the second connect is judged on its own.
    Net::ClientObjectScene::Shutdown();
    RecordingTransport::Install();
    RecordingNetworkManager::s_Calls.clear();
    m_Manager->m_OnlineSceneName = KavexStringNew("Arena");
    m_Manager->HandleClientConnect(Message());
    // The connection is parked in the static instead of being handled: no hook has run and nothing
    // has been sent.
    EXPECT_EQ(Net::NetworkManager::s_PendingReadyConnection, m_Connection);
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
    EXPECT_TRUE(FlushedTypes().empty());

    // The load's completion runs the waiting connect, which leaves ready
    // and the player to the scene-loaded hook.
    m_Manager->CompleteSceneChange();
    EXPECT_TRUE(m_Manager->m_ClientSceneReady);
    EXPECT_EQ(Net::NetworkManager::s_PendingReadyConnection, nullptr);
    // The waiting connect runs before the scene hook, so a game sees the connection before it
    // hears of the scene.
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client connected 5", "client scene 5"}));
    // One of each: if the connect had readied and asked for the player as well, both types would
    // appear twice.
    EXPECT_EQ(FlushedTypes(), (std::vector<int16_t>{35, 37}));
}

TEST_F(NetworkManagerClientTest, AFinishedSceneLoadCompletesTheChangeOnceAndOneStillRunningWaits)
{
    // With a server listening too, the completion also has to run the server's scene hook.
    ListenWithoutHost();
    Net::NetworkManager::s_CurrentSceneName = KavexStringNew("Arena");
    Net::NetworkManager::s_PendingReadyConnection = m_Connection;
    auto* load = NewThreadShared<SceneLoadUnderTest>(kMemDefault, __FILE__, __LINE__);
    auto* wrapper = static_cast<QuarnEngine::AsyncOperation*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::AsyncOperation>));
    // The manager only sees the managed wrapper, which passes its questions on to the native load
    // through this pointer.
    wrapper->m_NativePtr = load;
    Net::NetworkManager::s_SceneLoad = wrapper;

    // The load is not done, so polling must leave the wrapper in place and run no hook.
    Net::NetworkManager::PollSceneLoad();
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());
    EXPECT_EQ(Net::NetworkManager::s_SceneLoad, wrapper);

    load->m_Done = true;
    Net::NetworkManager::PollSceneLoad();
    // The second poll finds no load any more and does nothing, so each call below appears once.
    Net::NetworkManager::PollSceneLoad();
    // The waiting connect comes first, then the server's scene hook, then the client's.
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client connected 5", "server scene Arena", "client scene 5"}));
    EXPECT_EQ(Net::NetworkManager::s_SceneLoad, nullptr);
    EXPECT_EQ(Net::NetworkManager::s_PendingReadyConnection, nullptr);
    EXPECT_TRUE(load->m_AllowActivation);
    // The pointer is cut before the test gives up its reference, so the wrapper is not left
    // pointing at a released load.
    wrapper->m_NativePtr = nullptr;
    load->Release();
}

TEST_F(NetworkManagerClientTest, ADisconnectStopsTheClientAndGoesToTheOfflineScene)
{
    m_Manager->m_OfflineSceneName = KavexStringNew("Title");
    // Set by hand, so that finding it false afterwards is the work of the disconnect.
    m_Manager->isRunning = true;
    ScopedLogCapture capture;
    m_Manager->HandleClientDisconnect(Message());
    EXPECT_EQ(m_Manager->client, nullptr);
    EXPECT_FALSE(m_Manager->isRunning);
    // Stopping the client does not end the handling: the offline scene is still asked for, once.
    EXPECT_EQ(LoadsAsked(capture, "Title"), 1u);
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client stopping"}));
}

TEST_F(NetworkManagerClientTest, TheClientHandlersAreTheManagersAndThePlayerAndSpawnableTemplatesAreRegistered)
{
    Net::NetworkIdentity* hero = NewNetworked("hero");
    Net::NetworkIdentity* crate = NewNetworked("crate");
    // The two hashes differ because the registry is looked up by hash; equal ones would make the
    // templates share an entry.
    hero->AssignAssetHash(Net::AssetHash::Parse(std::string("1f")));
    crate->AssignAssetHash(Net::AssetHash::Parse(std::string("2f")));
    m_Manager->m_PlayerObjectPrefab = GameObjectOf(hero);
    // An empty entry ahead of a real one must be skipped without ending the registration, or the
    // crate would not be found below.
    m_Manager->m_SpawnablePrefabs->Add(nullptr);
    m_Manager->m_SpawnablePrefabs->Add(GameObjectOf(crate));
    m_Manager->RegisterClientHandlers(m_Manager->client);
    for (int16_t type : {32, 33, 34, 36, 39})
    {
        Net::MessageHandler* handler = m_Manager->client->m_Handlers->FindHandler(type);
        // Stops the test when a type has no handler, since the next line reads through the
        // pointer.
        ASSERT_NE(handler, nullptr) << type;
        // The handler must be bound to this very manager, not merely exist for the type.
        EXPECT_EQ(handler->m_Target, m_Manager) << type;
    }
    for (Net::NetworkIdentity* identity : {hero, crate})
    {
        QuarnEngine::GameObject* registered = nullptr;
        EXPECT_TRUE(Net::ObjectRegistry::TryGetPrefab(identity->m_AssetHash, registered));
        EXPECT_EQ(registered, GameObjectOf(identity));
    }
}
} // namespace
} // namespace NetworkingTests
