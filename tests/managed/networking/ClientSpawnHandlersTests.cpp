// The client's handlers of the server's object messages: spawns from
// templates and callbacks, scene objects, the spawn phase, destroys,
// ownership, the in-process visibility and calls for unknown objects.
#include <string>
#include <vector>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ObjectRegistry.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

namespace NetworkingTests
{
namespace
{
using Scene = Net::ClientObjectScene;
using Handler = void (*)(Net::ReceivedMessage*);

// Feeds server messages to the client scene's handlers as real bytes: MessageOf lets a callback
// fill a writer, copies the result into a reader and wraps it with an optional connection. Deliver
// does this for a message body, and Spawn and IdBody build the common ones. The tests then look at
// the scene's id table, its pending owners and the objects themselves. Objects spawned inside a
// spawn phase are started only at its end, so the order in which messages are delivered decides
// what a test sees.
Net::ReceivedMessage* MessageOf(const std::function<void(Net::MessageWriter*)>& write, Net::PeerConnection* connection = nullptr)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    write(writer);
    auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
    KavexGCWriteBarrier(&message->reader, Net::MessageReader::New(writer->CopyBytes()));
    KavexGCWriteBarrier(&message->conn, connection);
    return message;
}

// The body is written out anew at each call and the handler reads only the bytes, so a body can be
// changed and delivered again. Its references must be set first, since WriteTo runs over them.
template <class Body>
void Deliver(Handler handler, Body* body, Net::PeerConnection* connection = nullptr)
{
    handler(MessageOf([body](Net::MessageWriter* writer) { body->WriteTo(writer); }, connection));
}

// Clears the whole hash and sets its first byte, so different arguments give different hashes and
// a nonzero one differs from an empty AssetHash.
Net::AssetHash HashOf(uint8_t first)
{
    Net::AssetHash hash{};
    reinterpret_cast<uint8_t*>(&hash)[0] = first;
    return hash;
}

Net::SpawnAssetBody* Spawn(uint32_t id, const Net::AssetHash& hash, QuarnEngine::Vector3 position)
{
    auto* body = Net::NewBody<Net::SpawnAssetBody>();
    body->objectId = Net::NetworkObjectId{id};
    body->assetId = hash;
    body->position = position;
    // A quarter turn about the y axis: 0.7071068 is both the sine and the cosine of 45 degrees,
    // half the angle.
    body->rotation = QuarnEngine::Quaternion{0, 0.7071068f, 0, 0.7071068f};
    // The payload is an array of length 0, not a missing one, so that there is something to write.
    KavexGCWriteBarrier(&body->payload, Bytes(0));
    return body;
}

Net::InstanceIdBody* IdBody(uint32_t id)
{
    auto* body = Net::NewBody<Net::InstanceIdBody>();
    body->objectId = Net::NetworkObjectId{id};
    return body;
}

// The casts are unchecked, so the argument must really be a game object. The call site is static
// and is therefore set up once, on first use.
QuarnEngine::TransformApi* TransformOf(KavexObject* gameObject)
{
    static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                           "get_transform", 0);
    return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::GameObject*>(gameObject)));
}

bool ActiveSelf(KavexObject* gameObject)
{
    static const KavexInternalCallSite<bool(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>, "get_activeSelf", 0);
    return site(static_cast<QuarnEngine::GameObject*>(gameObject));
}

void SetActive(KavexObject* gameObject, bool active)
{
    static const KavexInternalCallSite<void(QuarnEngine::GameObject*, bool)> site(&gKavexClassSlot<QuarnEngine::GameObject>, "SetActive", 1);
    site(static_cast<QuarnEngine::GameObject*>(gameObject), active);
}

class ClientSpawnHandlersTest : public NetworkObjectsTest
{
protected:
    void SetUp() override
    {
        NetworkObjectsTest::SetUp();
        Scene::Shutdown();
        // Outside a spawn phase an object is started as soon as it is spawned. The phase test
        // turns this off by delivering state 0.
        Scene::s_IsSpawnFinished = true;
    }
    void TearDown() override
    {
        Scene::Shutdown();
        Net::NetworkClientCore::StopAllClients();
        NetworkObjectsTest::TearDown();
    }
};
} // namespace

TEST_F(ClientSpawnHandlersTest, SpawnsAreRefusedWithoutAHashOrATemplateAndAKnownIdOnlyMoves)
{
    ScopedLogCapture capture;
    // The two refusals differ: an empty hash is reported with the object's id, while a hash that
    // nothing is registered for is reported as an asset. Neither leaves an entry in the id table.
    Deliver(Scene::OnSpawnObject, Spawn(41, Net::AssetHash{}, {}));
    EXPECT_EQ(capture.CountContaining("no asset hash for object 41"), 1u);
    Deliver(Scene::OnSpawnObject, Spawn(42, HashOf(9), {}));
    EXPECT_EQ(capture.CountContaining("no template or spawn callback for asset"), 1u);
    EXPECT_EQ(Scene::Objects()->FindObject(Net::NetworkObjectId{42}), nullptr);

    Net::NetworkIdentity* known = NewNetworked("known");
    // Puts the object in the table but leaves m_ObjectId on its identity empty, which lets the
    // last check tell a mere move from a full spawn.
    Scene::RegisterLocalObject(Net::NetworkObjectId{43}, static_cast<QuarnEngine::GameObject*>(known->gameObject()));
    // No template has the hash 9, yet this works, because a known id is handled before a template
    // is needed. Position 1, 2, 3 gives the y of 2 read below.
    Deliver(Scene::OnSpawnObject, Spawn(43, HashOf(9), {1, 2, 3}));
    EXPECT_EQ(TransformOf(known->gameObject())->get_position().y, 2.0f);
    // Nothing was made, and the id was not assigned again.
    EXPECT_EQ(static_cast<KavexObject*>(Scene::FindLocalObject(Net::NetworkObjectId{43})), known->gameObject());
    EXPECT_TRUE(known->m_ObjectId.IsEmpty());
}

TEST_F(ClientSpawnHandlersTest, ATemplateIsInstancedAtThePositionAndRotationAndStarted)
{
    Net::NetworkIdentity* prefab = NewNetworked("template");
    Scene::RegisterTemplate(static_cast<QuarnEngine::GameObject*>(prefab->gameObject()), HashOf(7));
    Deliver(Scene::OnSpawnObject, Spawn(50, HashOf(7), {4, 5, 6}));
    QuarnEngine::GameObject* made = Scene::FindLocalObject(Net::NetworkObjectId{50});
    ASSERT_NE(made, nullptr);
    // The template itself must stay out of the id table; the spawn registers a copy under 50.
    EXPECT_NE(static_cast<KavexObject*>(made), prefab->gameObject());
    QuarnEngine::TransformApi* transform = TransformOf(made);
    EXPECT_EQ(transform->get_position().z, 6.0f);
    EXPECT_NEAR(transform->get_rotation().y, 0.7071068f, 1e-5f);
    auto* identity = QuarnEngine::GetComponent<Net::NetworkIdentity>(made);
    EXPECT_EQ(identity->m_ObjectId.Value(), 50u);
    EXPECT_TRUE(identity->m_OnClient);
}

// A new host spawns the objects it took over by their hashes.
TEST_F(ClientSpawnHandlersTest, ATemplatesCopyCarriesTheSpawnsAssetHash)
{
    Net::NetworkIdentity* prefab = NewNetworked("template");
    Scene::RegisterTemplate(static_cast<QuarnEngine::GameObject*>(prefab->gameObject()), HashOf(7));
    Deliver(Scene::OnSpawnObject, Spawn(51, HashOf(7), {}));
    QuarnEngine::GameObject* made = Scene::FindLocalObject(Net::NetworkObjectId{51});
    ASSERT_NE(made, nullptr);
    // The test sets no hash on the template's identity by hand, so the copy's 7 has to come from
    // the registration or the spawn.
    EXPECT_TRUE(QuarnEngine::GetComponent<Net::NetworkIdentity>(made)->m_AssetHash == HashOf(7));
}

TEST_F(ClientSpawnHandlersTest, InASpawnPhaseObjectsStartAtItsEndAndPendingOwnersAreAdopted)
{
    Net::PeerConnection* connection = ReadyConnection(1);
    // Needed for the adoption further down: without a ready connection a pending owner is kept and
    // an error is logged.
    Scene::SetReadyConnection(connection);
    Net::NetworkIdentity* scene = NewNetworked("scene object");
    scene->m_SceneObjectId = 12;
    // Being inactive with a nonzero scene id is what makes an object count as waiting for its
    // spawn, so both are set before the phase opens.
    SetActive(scene->gameObject(), false);

    auto* phase = Net::NewBody<Net::SpawnFinishedBody>();
    phase->state = 0;
    Deliver(Scene::OnSpawnPhase, phase);
    EXPECT_FALSE(Scene::s_IsSpawnFinished);

    auto* owner = Net::NewBody<Net::OwnerBody>();
    owner->objectId = Net::NetworkObjectId{60};
    owner->playerControllerId = 0;
    // The owner message comes before object 60 exists on this client, so it is stored as pending
    // instead of being applied.
    Deliver(Scene::OnPlayerOwner, owner, connection);
    EXPECT_EQ(Scene::pendingOwners()->get_Count(), 1);

    auto* spawn = Net::NewBody<Net::SpawnSceneObjectBody>();
    spawn->objectId = Net::NetworkObjectId{60};
    spawn->sceneId = Net::SceneObjectId{12};
    KavexGCWriteBarrier(&spawn->payload, Bytes(0));
    // Matches the waiting object by scene id 12, activates it and gives it id 60. It is not
    // started yet, because the phase is still open.
    Deliver(Scene::OnSpawnSceneObject, spawn);
    EXPECT_TRUE(ActiveSelf(scene->gameObject()));
    EXPECT_EQ(scene->m_ObjectId.Value(), 60u);
    EXPECT_FALSE(scene->m_OnClient);

    // The same body with state 1 closes the phase. By then object 60 has been started and made the
    // local player in slot 0, and the pending entry is used up.
    phase->state = 1;
    Deliver(Scene::OnSpawnPhase, phase);
    EXPECT_TRUE(scene->m_OnClient);
    EXPECT_TRUE(scene->m_IsLocalPlayerObject);
    EXPECT_EQ(Scene::pendingOwners()->get_Count(), 0);
    Net::PlayerSlot* handle = nullptr;
    EXPECT_TRUE(Scene::GetLocalPlayer(0, handle));

    // Destroyed, the scene object is deactivated and waits again.
    Deliver(Scene::OnDestroyObject, IdBody(60));
    EXPECT_FALSE(ActiveSelf(scene->gameObject()));
    EXPECT_EQ(Scene::FindLocalObject(Net::NetworkObjectId{60}), nullptr);
    // The object itself survives the destroy message: it loses its id entry but can be taken by
    // scene id 12 again for a later spawn.
    EXPECT_EQ(Scene::TakeSceneObject(12), scene);
}

TEST_F(ClientSpawnHandlersTest, APendingOwnerWithoutAReadyConnectionIsKeptWithAnError)
{
    Net::NetworkIdentity* prefab = NewNetworked("template");
    Scene::RegisterTemplate(static_cast<QuarnEngine::GameObject*>(prefab->gameObject()), HashOf(3));
    Scene::pendingOwners()->Add(Net::PendingOwner{Net::NetworkObjectId{70}, 1});
    ScopedLogCapture capture;
    // No phase is open here, so ownership is tried during the spawn itself. The entry stays in the
    // list when that fails.
    Deliver(Scene::OnSpawnObject, Spawn(70, HashOf(3), {}));
    EXPECT_EQ(capture.CountContaining("no remote ready connection"), 1u);
    EXPECT_EQ(Scene::pendingOwners()->get_Count(), 1);
}

TEST_F(ClientSpawnHandlersTest, TheInProcessClientHidesAndShowsAndUnknownCallsNameTheirInvoker)
{
    Net::NetworkIdentity* shared = NewNetworked("shared", {"StateBehaviour"});
    Scene::RegisterLocalObject(Net::NetworkObjectId{80}, static_cast<QuarnEngine::GameObject*>(shared->gameObject()));
    // Creating and registering the object may already have logged, so only what the two handlers
    // cause is compared.
    BehaviourLog().clear();
    Deliver(Scene::OnLocalHideObject, IdBody(80));
    // Showing needs no template for the hash 1, since the object is shared with the server. Hiding
    // also left its entry under 80 in place, unlike a destroy message.
    Deliver(Scene::OnLocalSpawnObject, Spawn(80, HashOf(1), {}));
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"hidden ", "shown "}));
    EXPECT_NE(Scene::FindLocalObject(Net::NetworkObjectId{80}), nullptr);

    ScopedLogCapture capture;
    // A call starts with the invoker's number, then the object's id. With no object 999 to call,
    // the number is still enough to name the invoker in the log.
    Scene::OnClientCall(MessageOf([](Net::MessageWriter* writer) {
        writer->WriteVarUInt32(12345);
        writer->WriteVarUInt32(999);
    }));
    EXPECT_EQ(capture.CountContaining(("no object 999 for " + Net::NetworkedBehaviour::GetInvokerLabel(12345)).c_str()), 1u);
}

TEST_F(ClientSpawnHandlersTest, InstallingTheHandlersKeepsExistingOnesAndFollowsTheOrder)
{
    Net::NetworkClientCore* remote = Net::NetworkClientCore::New();
    Net::MessageHandler* mine = HandlerCalling([](Net::ReceivedMessage*) {});
    // Type 8 is taken before the install, so it stays first in the list with its own handler and
    // is not added a second time.
    remote->AddHandlerIfFree(8, mine);
    Scene::InstallClientHandlers(remote, false);
    auto types = [](Net::NetworkClientCore* client) {
        std::vector<int32_t> found;
        auto* entries = client->m_Handlers->get_Handlers();
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            found.push_back(entries->get_Item(i)->m_Type);
        return found;
    };
    EXPECT_EQ(types(remote), (std::vector<int32_t>{8, 3, 10, 12, 1, 13, 4, 9, 40, 41, 15, 2, 7, 42}));
    EXPECT_EQ(remote->m_Handlers->get_Handlers()->get_Item(0)->m_Handler, mine);

    Net::NetworkClientCore* local = Net::NetworkClientCore::New();
    Scene::InstallClientHandlers(local, true);
    // The in-process client gets 8 handlers against 14 for the remote one: 8, 12, 4, 9, 40 and 41
    // are left out, and the order differs too.
    EXPECT_EQ(types(local), (std::vector<int32_t>{1, 13, 3, 10, 15, 2, 7, 42}));
}
} // namespace NetworkingTests
