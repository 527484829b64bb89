// The replication server's players, readiness, command requests, spawning
// and unspawning.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using namespace NetworkingTests;
using Server = Net::ReplicationServer;

namespace
{
// Counts the commands that got through to the invoker. It keeps its value between tests, so a test
// sets it to zero before use.
int32_t gCommands = 0;
// The same value must be used to register the function and to write the request, because the
// handler finds the function through it.
constexpr int32_t kCommandHash = 80021;

struct ServerCommandInvokers : KavexObject
{
    static void Fire(Net::NetworkedBehaviour*, Net::MessageReader*) { ++gCommands; }
};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ServerCommandInvokers", ServerCommandInvokers, KavexObject)
    KX_STATIC(Fire)
KX_END()

namespace
{
using ReplicationServerPlayersTest = ReplicationServerTest;

// Reads the type from bytes 2 and 3, low byte first, after the two size bytes. Only the first
// header of a queued entry is read, so an entry holding several messages would show one type.
std::vector<int16_t> QueuedTypes(Net::InProcessClient* client)
{
    std::vector<int16_t> types;
    for (int32_t i = 0; i < client->QueuedCount(); ++i)
    {
        Net::ByteArray* bytes = client->QueuedAt(i)->bytes;
        types.push_back(int16_t((*bytes)[2] | ((*bytes)[3] << 8)));
    }
    return types;
}

void SetHideFlags(KavexObject* gameObject, int32_t flags)
{
    // The call site is static, so it is built once and shared by later calls. It is bound by
    // method name and a parameter count of 1.
    static const KavexInternalCallSite<void(QuarnEngine::Object*, int32_t)> site(&gKavexClassSlot<QuarnEngine::Object>, "set_hideFlags", 1);
    site(static_cast<QuarnEngine::Object*>(gameObject), flags);
}

TEST_F(ReplicationServerPlayersTest, PlayerSlotIdsAboveSixteenWarnAndAboveThirtyTwoFail)
{
    struct Case
    {
        int16_t id;
        bool accepted;
        size_t logs;
    };
    // The cases sit on both sides of each limit: 16 passes silently, 17 and 32 pass with one log,
    // 33 and -1 are refused with one log.
    for (const Case& c : {Case{16, true, 0}, Case{17, true, 1}, Case{32, true, 1}, Case{33, false, 1}, Case{-1, false, 1}})
    {
        // A new capture for each case keeps the log counts from adding up across the loop.
        ScopedLogCapture capture;
        EXPECT_EQ(Server::CheckPlayerSlotId(c.id), c.accepted) << c.id;
        EXPECT_EQ(capture.Count(), c.logs) << c.id;
    }
}

TEST_F(ReplicationServerPlayersTest, ARemoteConnectionGetsTheSpawnPhaseAroundItsSpawnsOnce)
{
    ListenWithoutHost();
    Server::SpawnObject(GameObjectOf(NewNetworked("a")));
    Server::SpawnObject(GameObjectOf(NewNetworked("b")));
    // The connection is stored after both spawns, so the spawn messages it gets come from
    // MarkReady alone. The second MarkReady must add nothing to them.
    Net::PeerConnection* connection = StoredConnection(1, false);
    Server::MarkReady(connection);
    Server::MarkReady(connection);
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{12, 3, 3, 12}));
    // The phase body's state: 0 first, 1 last.
    EXPECT_EQ(RecordingTransport::sent.front().bytes[4], 0);
    // The state is the last byte of the closing message, whereas in the opening one it is read at
    // offset 4, right behind the four-byte header.
    EXPECT_EQ(RecordingTransport::sent.back().bytes.back(), 1);
}

TEST_F(ReplicationServerPlayersTest, TheInProcessClientIsMadeReadyWithoutASpawnPhase)
{
    ListenWithoutHost();
    Server::SpawnObject(GameObjectOf(NewNetworked("a")));
    Net::InProcessClient* client = Net::InProcessClient::New();
    Server* server = Server::Instance();
    // Attaching comes first because it sets up the local connection that is made ready next. Its
    // messages land in the client's queue and not in the recording transport.
    server->AttachLocalClient(client);
    Server::MarkReady(server->LocalConnection());
    EXPECT_TRUE(server->LocalConnection()->m_IsReady);
    EXPECT_EQ(QueuedTypes(client), (std::vector<int16_t>{3}));
}

TEST_F(ReplicationServerPlayersTest, SpawnBodiesCarryRotationOnlyForAssetsAndNoPayloadWithoutState)
{
    ListenWithoutHost();
    StoredConnection(1, true);
    Server::SpawnObject(GameObjectOf(NewNetworked("asset")));
    Net::NetworkIdentity* scene = NewNetworked("scene");
    // The scene id is set before the spawn because it decides the message: a nonzero id gives type
    // 10 with the scene id, while the other objects give type 3 with a 16-byte hash.
    scene->SetSceneObjectId(4);
    Server::SpawnObject(GameObjectOf(scene));
    Server::SpawnObject(GameObjectOf(NewNetworked("stateful", {"StateBehaviour"})));
    ASSERT_EQ(SentTypes(), (std::vector<int16_t>{3, 10, 3}));
    // id, hash, position, payload size 0, rotation; id, scene id, position,
    // payload size 0; the third with its 4-byte state.
    const std::vector<size_t> bodySizes{1 + 16 + 12 + 2 + 16, 1 + 1 + 12 + 2, 1 + 16 + 12 + 2 + 4 + 16};
    // Each packet is a four-byte header plus its body: 4 + 47 = 51 bytes for the asset, 4 + 16 =
    // 20 for the scene object and 4 + 51 = 55 for the stateful one.
    for (size_t i = 0; i < bodySizes.size(); ++i)
        EXPECT_EQ(RecordingTransport::sent[i].bytes.size(), 4 + bodySizes[i]) << i;
}

TEST_F(ReplicationServerPlayersTest, ACommandRunsOnlyForThePlayersOwnObjectOrItsClientOwner)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<ServerCommandInvokers>, "Fire", 2);
    Net::NetworkedBehaviour::RegisterCommandFunction(
        gKavexClassSlot<StateBehaviour>, kCommandHash,
        static_cast<Net::InvokeFunction*>(CorlibDelegateCreate(gKavexClassSlot<Net::InvokeFunction>, nullptr, method)));
    gCommands = 0;
    ListenWithoutHost();
    Net::NetworkIdentity* target = NewNetworked("turret", {"StateBehaviour"});
    // Spawning assigns the object id that the request carries, so it has to happen before a
    // command is built.
    Server::SpawnObject(GameObjectOf(target));
    Net::PeerConnection* stranger = StoredConnection(1, true);
    Net::PeerConnection* owner = StoredConnection(2, true);
    target->SetAuthorityOwner(owner);
    // The lambda captures target by reference, so assigning hero to it later redirects the same
    // helper. The hash is written before the object id, in the order HandleCommand reads them.
    const auto command = [&](Net::PeerConnection* from) {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->WriteVarUInt32(kCommandHash);
        writer->WriteInstanceId(target->m_ObjectId);
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = from;
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        Server::HandleCommand(message);
    };
    ScopedLogCapture capture;
    // The stranger neither owns the turret nor has it as a player object, so the request is
    // dropped with one log and the invoker isn't reached.
    command(stranger);
    EXPECT_EQ(gCommands, 0);
    EXPECT_EQ(capture.Count(), 1u);
    command(owner);
    EXPECT_EQ(gCommands, 1);
    // A player's own object needs no client owner.
    Net::NetworkIdentity* hero = NewNetworked("hero", {"StateBehaviour"});
    Server::SpawnObject(GameObjectOf(hero));
    stranger->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(hero), 0));
    target = hero;
    command(stranger);
    EXPECT_EQ(gCommands, 2);
}

TEST_F(ReplicationServerPlayersTest, UnspawnKeepsTheObjectTellsTheObserversAndMarksItForReset)
{
    ListenWithoutHost();
    StoredConnection(1, true);
    Net::NetworkIdentity* identity = NewNetworked("crate");
    Server::SpawnObject(GameObjectOf(identity));
    // The id is copied before unspawning, so the lookup at the end doesn't depend on what happens
    // to the identity's own field.
    const Net::NetworkObjectId id = identity->m_ObjectId;
    RecordingTransport::sent.clear();
    Server::Unspawn(GameObjectOf(identity));
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{1}));
    EXPECT_TRUE(Net::NetworkObjectAlive(identity->gameObject()));
    EXPECT_TRUE(identity->m_ResetPending);
    EXPECT_EQ(Server::FindObject(id), nullptr);
}

TEST_F(ReplicationServerPlayersTest, SceneSpawningSkipsTemplatesHiddenObjectsAndSceneIdZero)
{
    ListenWithoutHost();
    struct Case
    {
        const char* name;
        int32_t hideFlags;
        uint32_t sceneId;
        bool spawned;
    };
    // Hide flags 8 and 61 block spawning but 9 doesn't, although 9 = 8 + 1 contains the 8. A plain
    // test for that bit would therefore wrongly skip "kept". Scene id 0 blocks an object even with
    // no flags set.
    const Case cases[] = {{"template", 8, 3, false}, {"hidden", 61, 4, false}, {"unplaced", 0, 0, false}, {"placed", 0, 5, true}, {"kept", 9, 6, true}};
    std::vector<Net::NetworkIdentity*> identities;
    for (const Case& c : cases)
    {
        Net::NetworkIdentity* identity = NewNetworked(c.name);
        identity->SetSceneObjectId(c.sceneId);
        SetHideFlags(identity->gameObject(), c.hideFlags);
        identities.push_back(identity);
    }
    EXPECT_TRUE(Server::SpawnSceneObjects());
    // Results are matched by position: identities was filled in the order of cases.
    for (size_t i = 0; i < identities.size(); ++i)
    {
        EXPECT_EQ(Server::IsSpawnableSceneObject(identities[i]), cases[i].spawned) << cases[i].name;
        EXPECT_EQ(identities[i]->m_OnServer, cases[i].spawned) << cases[i].name;
    }
}

TEST_F(ReplicationServerPlayersTest, AttachingAPlayerAnnouncesItsOwnerAndRefusesATakenSlot)
{
    ListenWithoutHost();
    Net::PeerConnection* connection = StoredConnection(1, false);
    Net::NetworkIdentity* hero = NewNetworked("hero");
    EXPECT_TRUE(Server::AttachPlayer(connection, GameObjectOf(hero), 0));
    EXPECT_TRUE(connection->m_IsReady);
    EXPECT_EQ(hero->m_OwnerConnection, connection);
    EXPECT_FALSE(hero->m_ObjectId.IsEmpty());
    // The connection wasn't ready, so attaching makes it ready first. With nothing spawned yet,
    // the two phase messages (12) stand side by side, followed by the hero's spawn (3) and the
    // owner message (4).
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{12, 12, 3, 4}));
    // Slot 0 is already held by the hero, so a second object is refused there.
    EXPECT_FALSE(Server::AttachPlayer(connection, GameObjectOf(NewNetworked("other")), 0));
    // Destroying the connection's players empties its handle list and also takes the hero out of
    // the server's object lookup.
    Server::DestroyConnectionPlayers(connection);
    EXPECT_EQ(connection->m_PlayerHandles->get_Count(), 0);
    EXPECT_EQ(Server::FindObject(hero->m_ObjectId), nullptr);
}
} // namespace
