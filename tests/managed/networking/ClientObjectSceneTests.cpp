// The client object scene: player requests, readiness, the reconnect after a
// host change, scene objects waiting for their spawn, and its shutdown.
#include <string>
#include <vector>
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

namespace NetworkingTests
{
namespace
{
using Scene = Net::ClientObjectScene;

// Checks the client scene by its return values, its static state and the packets it hands to the
// recording transport. SentType names a packet by the type in its bytes 2 and 3, low byte first,
// and gives -1 for a packet too short to hold one. Requests go through the scene's ready
// connection, its local player slots and its reconnect id, so the outcome of a call depends on the
// calls before it. That state is static and outlives a test, which is why the fixture shuts the
// scene down on both sides of each one.
int32_t SentType(size_t index)
{
    const std::vector<uint8_t>& bytes = RecordingTransport::sent.at(index).bytes;
    return bytes.size() >= 4 ? bytes[2] | (bytes[3] << 8) : -1;
}

class ClientObjectSceneTest : public NetworkObjectsTest
{
protected:
    void SetUp() override
    {
        NetworkObjectsTest::SetUp();
        Scene::Shutdown();
        // Shutdown itself restarts the transport and records calls, so the list is cleared after
        // it, not before.
        RecordingTransport::calls.clear();
    }
    void TearDown() override
    {
        Scene::Shutdown();
        NetworkObjectsTest::TearDown();
    }
};
} // namespace

TEST_F(ClientObjectSceneTest, AddPlayerRequestsCheckTheIdAgainstTheLimits)
{
    Net::PeerConnection* connection = ReadyConnection(1);
    struct Case
    {
        int16_t id;
        bool sent;
        const char* logged;
    };
    // The id 20 is within the limit and is sent, yet it still logs once; the other two log and
    // send nothing. The packets are cleared for each case so that the count is its own.
    for (const Case& c : {Case{-1, false, "-1 is negative"}, Case{33, false, "limit of 32"}, Case{20, true, "20 is high"}})
    {
        SCOPED_TRACE(c.id);
        RecordingTransport::sent.clear();
        ScopedLogCapture capture;
        EXPECT_EQ(Scene::RequestAddPlayer(connection, c.id), c.sent);
        EXPECT_EQ(capture.CountContaining(c.logged), 1u);
        EXPECT_EQ(RecordingTransport::sent.size(), c.sent ? 1u : 0u);
    }
}

TEST_F(ClientObjectSceneTest, AddingPlayerZeroMakesAFreshClientReadyAndALivePlayerIsRefused)
{
    Net::PeerConnection* connection = ReadyConnection(1);
    EXPECT_FALSE(Scene::RequestAddPlayer(0)); // not ready, no connection
    EXPECT_TRUE(RecordingTransport::sent.empty());

    // Passing a connection for player 0 also makes the scene ready. The only packet is the request
    // of type 37; no ready message of type 35 goes with it.
    EXPECT_TRUE(Scene::RequestAddPlayer(connection, 0));
    EXPECT_TRUE(Scene::get_ready());
    EXPECT_EQ(Scene::ReadyConnection(), connection);
    ASSERT_EQ(RecordingTransport::sent.size(), 1u);
    EXPECT_EQ(SentType(0), 37);

    Net::NetworkIdentity* player = NewNetworked("player");
    Scene::RegisterLocalPlayer(player, 0);
    Net::PlayerSlot* handle = nullptr;
    EXPECT_TRUE(Scene::GetLocalPlayer(0, handle));
    EXPECT_EQ(handle->m_GameObject, player->gameObject());
    // Slot 0 now holds a live object, so the request is refused before anything is sent. Removing
    // the player frees the slot, and a second removal finds nothing to remove.
    EXPECT_FALSE(Scene::RequestAddPlayer(0));
    EXPECT_EQ(RecordingTransport::sent.size(), 1u);

    EXPECT_TRUE(Scene::RequestRemovePlayer(0));
    EXPECT_EQ(SentType(1), 38);
    EXPECT_FALSE(Scene::GetLocalPlayer(0, handle));
    EXPECT_FALSE(Scene::RequestRemovePlayer(0));
}

TEST_F(ClientObjectSceneTest, ReconnectingSendsOneReattachPerPlayerOfTheMatchingPeer)
{
    Net::PeerConnection* connection = ReadyConnection(1);
    auto* peers = static_cast<Net::PeerRecords*>(KavexArrayNew(gKavexClassSlot<Net::PeerRecordBody>, 2));
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* peer = Net::NewBody<Net::PeerRecordBody>();
        peer->connectionId = 5 + i;
        // Peer 5 gets two players and peer 6 gets three. Reconnecting as 5 must send two messages;
        // taking the players of both peers would send five.
        auto* entries = static_cast<Net::PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<Net::PeerPlayerEntry>, uintptr_t(2 + i)));
        for (uintptr_t p = 0; p < entries->Length(); ++p)
            (*entries)[p] = Net::PeerPlayerEntry{Net::NetworkObjectId{uint32_t(10 + p)}, int16_t(p)};
        // The entries are plain values and are assigned directly, while the array and the peer are
        // references held by managed objects and go through the collector's write barrier.
        KavexGCWriteBarrier(&peer->playerIds, entries);
        KavexGCWriteBarrier(&(*peers)[uintptr_t(i)], peer);
    }
    Scene::SetReconnectId(5, peers);
    EXPECT_TRUE(Scene::get_reconnecting());

    // While a reconnect is pending, the add request turns into the reattach messages of type 47,
    // and the reconnect id goes back to -1 so that they are sent once.
    EXPECT_TRUE(Scene::RequestAddPlayer(connection, 0));
    ASSERT_EQ(RecordingTransport::sent.size(), 2u);
    EXPECT_EQ(SentType(0), 47);
    EXPECT_EQ(SentType(1), 47);
    EXPECT_EQ(Scene::get_reconnectId(), -1);

    // Without the peers the reconnect is dropped with an error.
    Scene::SetReconnectId(5, nullptr);
    EXPECT_FALSE(Scene::SendReconnectRequest(nullptr));
    EXPECT_EQ(Scene::get_reconnectId(), -1);
    EXPECT_EQ(RecordingTransport::sent.size(), 2u);
}

TEST_F(ClientObjectSceneTest, ASecondMarkReadyFailsAndShutdownResetsEverything)
{
    Net::PeerConnection* connection = ReadyConnection(1);
    // Cleared so that the flag seen below can only come from MarkReady. The failed call with null
    // does not use up the one mark that is allowed.
    connection->m_IsReady = false;
    EXPECT_FALSE(Scene::MarkReady(nullptr));
    EXPECT_TRUE(Scene::MarkReady(connection));
    EXPECT_TRUE(connection->m_IsReady);
    ASSERT_EQ(RecordingTransport::sent.size(), 1u);
    EXPECT_EQ(SentType(0), 35);
    EXPECT_FALSE(Scene::MarkReady(connection));
    EXPECT_EQ(RecordingTransport::sent.size(), 1u);

    Scene::SetReconnectId(3, nullptr);
    Scene::pendingOwners()->Add(Net::PendingOwner{Net::NetworkObjectId{4}, 0});
    EXPECT_EQ(Scene::localPlayers()->get_Count(), 0);
    EXPECT_EQ(Scene::pendingOwners()->get_Count(), 1);
    RecordingTransport::calls.clear();
    Scene::Shutdown();
    EXPECT_FALSE(Scene::get_ready());
    EXPECT_EQ(Scene::ReadyConnection(), nullptr);
    EXPECT_EQ(Scene::get_reconnectId(), -1);
    EXPECT_EQ(Scene::pendingOwners()->get_Count(), 0);
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"shutdown", "init"}));
}

TEST_F(ClientObjectSceneTest, SceneObjectsAreCollectedWhenInactiveWithASceneIdAndTakenOnce)
{
    struct Case
    {
        const char* name;
        uint32_t sceneId;
        bool active;
        int32_t hideFlags;
        bool collected;
    };
    // The hide flags are compared as whole values: 8 and 61 keep an object out, but 9 does not,
    // although it contains the bit of 8. A mask test would wrongly skip the last case.
    const Case cases[] = {
        {"waiting", 7, false, 0, true}, {"active", 8, true, 0, false},       {"template", 9, false, 8, false},
        {"hidden", 10, false, 61, false}, {"no scene id", 0, false, 0, false}, {"flags 9", 11, false, 9, true},
    };
    static const KavexInternalCallSite<void(QuarnEngine::Object*, int32_t)> setHideFlags(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                      "set_hideFlags", 1);
    static const KavexInternalCallSite<void(QuarnEngine::GameObject*, bool)> setActive(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                   "SetActive", 1);
    for (const Case& c : cases)
    {
        Net::NetworkIdentity* identity = NewNetworked(c.name);
        identity->m_SceneObjectId = c.sceneId;
        auto* gameObject = static_cast<QuarnEngine::GameObject*>(identity->gameObject());
        setHideFlags(gameObject, c.hideFlags);
        setActive(gameObject, c.active);
    }
    // The lookup reads only what CollectSceneObjects has gathered, so a matching object in the
    // scene is not enough.
    EXPECT_EQ(Scene::TakeSceneObject(7), nullptr); // not collected yet
    Scene::CollectSceneObjects();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An object without a scene id has no key to be looked up by.
        if (c.sceneId == 0)
            continue;
        Net::NetworkIdentity* taken = Scene::TakeSceneObject(c.sceneId);
        EXPECT_EQ(taken != nullptr, c.collected);
        EXPECT_EQ(Scene::TakeSceneObject(c.sceneId), nullptr);
    }
}
} // namespace NetworkingTests
