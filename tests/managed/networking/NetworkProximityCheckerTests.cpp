// The proximity checker: who may observe its object, the gathered observer
// set and the rebuild interval on the server's clock.
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkProximityChecker.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace NetworkingTests;
using QuarnEngine::Vector3;

namespace
{
// Adds nothing to the checker. It exists to have a class of its own in the test image, whose name
// the fixture hands to NewNetworked.
struct CheckerUnderTest : Net::NetworkProximityChecker {};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "CheckerUnderTest", CheckerUnderTest, Net::NetworkProximityChecker)
    kx.Flags(kKavexClassPublic);
    // The struct declares no constructor, so the base's is registered as its own.
    kx.Method<&Net::NetworkProximityChecker::ctor>(".ctor");
KX_END()

namespace
{
// Starts each test with a listening server and one object, the beacon, whose only listed behaviour
// is the checker. Nothing moves the beacon, so the x given to a player or a box serves as its
// distance from the checker.
class NetworkProximityCheckerTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        ListenWithoutHost();
        m_Identity = NewNetworked("beacon", {"CheckerUnderTest"});
        // Index 0 is the one class listed in the line above. The cast is unchecked, so a behaviour
        // listed before the checker would make this pointer wrong.
        m_Checker = static_cast<Net::NetworkProximityChecker*>(BehaviourAt(m_Identity, 0));
    }
    static QuarnEngine::TransformApi* TransformOf(KavexObject* gameObject)
    {
        // A function-local static: the call site is built on the first call and reused by the
        // later ones. It is given the address of the class slot, not the class itself.
        static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                                  "get_transform", 0);
        return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::GameObject*>(gameObject)));
    }
    // A ready connection whose one player stands at x.
    Net::PeerConnection* PlayerAt(int32_t id, float x)
    {
        Net::PeerConnection* connection = StoredConnection(id, true);
        Net::NetworkIdentity* player = NewNetworked("player");
        TransformOf(player->gameObject())->set_position(Vector3(x, 0, 0));
        // The player takes slot 0, so a test that gives the same connection a second player has to
        // use another number.
        connection->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(player), 0));
        return connection;
    }
    // Lists the connection ids in the order the observer set holds them, which lets a test compare
    // who observes and how many in one step.
    std::vector<int32_t> ObserverIds()
    {
        std::vector<int32_t> ids;
        // The set may still be null, so it is tested before its count is read; the result is then
        // an empty list.
        for (int32_t i = 0; m_Identity->m_Observers && i < m_Identity->m_Observers->get_Count(); ++i)
            ids.push_back(m_Identity->m_Observers->get_Item(i)->m_ConnectionId);
        return ids;
    }

    Net::NetworkIdentity* m_Identity = nullptr;
    Net::NetworkProximityChecker* m_Checker = nullptr;
};

TEST_F(NetworkProximityCheckerTest, OnlyAPlayerStrictlyWithinRangeObserves)
{
    // The cases below are built around this default: 9.9 lies inside it and 10.0 exactly on it.
    EXPECT_EQ(m_Checker->visibleRange, 10);
    EXPECT_TRUE(m_Checker->CanObserve(PlayerAt(1, 9.9f)));
    // At exactly 10 units the player is out, because the distance has to be less than the range
    // and not equal to it.
    EXPECT_FALSE(m_Checker->CanObserve(PlayerAt(2, 10.0f)));
    // This connection is ready but has no player, so there is no position to measure from.
    EXPECT_FALSE(m_Checker->CanObserve(StoredConnection(3, true)));
    // The first live player counts: a destroyed one before it is passed over.
    Net::PeerConnection* later = PlayerAt(4, 50.0f);
    // This second player is never moved, so it stands where the beacon does, while the
    // connection's first player is 50 units away and out of range.
    Net::NetworkIdentity* near = NewNetworked("near");
    later->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(near), 1));
    // Item 0 is the player at 50 units. While it lives it decides the answer, so it has to be gone
    // before the near one can count.
    DestroyNow(later->m_PlayerHandles->get_Item(0)->m_GameObject);
    EXPECT_TRUE(m_Checker->CanObserve(later));
}

TEST_F(NetworkProximityCheckerTest, AlwaysHiddenKeepsOnlyTheOwnerAndAnUnknownMethodLeavesTheSetToTheBase)
{
    Net::PeerConnection* owner = PlayerAt(1, 0);
    m_Identity->SetOwnerConnection(owner, 0);
    m_Checker->alwaysHidden = true;
    // The owner's player is at distance 0, so only the hidden flag can be the cause of this
    // refusal.
    EXPECT_FALSE(m_Checker->CanObserve(owner));
    auto* gathered = static_cast<Net::ConnectionSet*>(KavexObjectNew(gKavexClassSlot<Net::ConnectionSet>));
    // True means that the checker has settled the set itself. The owner is in it although
    // CanObserve has just refused the same connection, so the two answers differ for an owner.
    EXPECT_TRUE(m_Checker->GatherObservers(gathered, true));
    ASSERT_EQ(gathered->get_Count(), 1);
    EXPECT_TRUE(gathered->ContainsKey(owner));
    m_Checker->alwaysHidden = false;
    // The cast makes a value outside the methods the checker handles. The hidden flag is cleared
    // first so that the method is what decides.
    m_Checker->checkMethod = Net::CheckMethod(2);
    // The owner is still in the set from the first call. Without this the count of 0 below could
    // not show that the second call added nothing.
    gathered->Clear();
    EXPECT_FALSE(m_Checker->GatherObservers(gathered, false));
    EXPECT_EQ(gathered->get_Count(), 0);
}

TEST_F(NetworkProximityCheckerTest, TheServerRebuildsTheObserversOnlyAfterMoreThanTheInterval)
{
    Net::ReplicationServer::SpawnObject(GameObjectOf(m_Identity));
    // A hidden object is observed by its owner alone, so the owner's id in the set tells which
    // rebuild produced it.
    m_Checker->alwaysHidden = true;
    Net::PeerConnection* first = PlayerAt(1, 0);
    Net::PeerConnection* second = PlayerAt(2, 0);
    m_Identity->SetOwnerConnection(first, 0);
    m_Time = 100;
    m_Checker->Update();
    EXPECT_EQ(ObserverIds(), (std::vector<int32_t>{1}));
    // A change of owner does not itself alter the observers. The set keeps connection 1 until a
    // rebuild, which makes a skipped rebuild visible.
    m_Identity->SetOwnerConnection(second, 0);
    // 101 - 100 = 1 since the last rebuild, which is not yet more than the interval, so the old
    // owner stays.
    m_Time = 101;
    m_Checker->Update();
    EXPECT_EQ(ObserverIds(), (std::vector<int32_t>{1}));
    // Now 101.5 - 100 = 1.5 has passed. The Update at 101 did not rebuild, and the new owner
    // replaces the old one here.
    m_Time = 101.5f;
    m_Checker->Update();
    EXPECT_EQ(ObserverIds(), (std::vector<int32_t>{2}));
}
TEST_F(NetworkProximityCheckerTest, HidingAnObjectTurnsOffTheRenderersOfItsChildrenAndGrandchildrenAndShowingTurnsThemOn)
{
    KavexObject* root = NewNetworked("root")->gameObject();
    KavexObject* child = NewNetworked("child")->gameObject();
    KavexObject* grandchild = NewNetworked("grandchild")->gameObject();
    // The three objects form a chain, root to child to grandchild, so a search that stopped at
    // direct children would miss the last renderer.
    TransformOf(child)->set_parent(TransformOf(root));
    TransformOf(grandchild)->set_parent(TransformOf(child));
    std::vector<::MeshRenderer*> renderers;
    for (KavexObject* gameObject : {root, child, grandchild})
    {
        renderers.push_back(NewRegisteredObject<::MeshRenderer>());
        // The renderer is a native component, so it is added to the native object behind the
        // script wrapper.
        static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(gameObject))->AddComponentInternal(renderers.back());
    }
    // Only the root is passed. The function is static and needs no checker on any of the three
    // objects.
    Net::NetworkProximityChecker::SetRenderersVisible(static_cast<QuarnEngine::GameObject*>(root), false);
    for (::MeshRenderer* renderer : renderers)
        EXPECT_FALSE(renderer->GetEnabled()) << renderer->GetGameObject().GetName();
    // All three renderers are disabled by now, so the search must also find disabled ones or
    // nothing could be shown again.
    Net::NetworkProximityChecker::SetRenderersVisible(static_cast<QuarnEngine::GameObject*>(root), true);
    for (::MeshRenderer* renderer : renderers)
        EXPECT_TRUE(renderer->GetEnabled()) << renderer->GetGameObject().GetName();
}

// The checker against the 2D physics world: its circle query finds the
// colliders within range and their objects' owners observe.
class NetworkProximityChecker2DTest : public NetworkProximityCheckerTest
{
protected:
    // Registers the collider types of the tests, one of which OwnedBoxAt creates.
    void RegisterTestClasses() override { RegisterTestColliders2D(); }
    void SetUp() override
    {
        NetworkProximityCheckerTest::SetUp();
        // The manager has to exist before the next line reaches it through its pointer.
        CreatePhysicsManager2D();
        GetPhysicsManager2DPtr()->RegisterSystems();
    }
    void TearDown() override
    {
        // SetUp in reverse: the systems are unregistered while the manager is still there to be
        // asked, then it is destroyed, and the base fixture goes last.
        GetPhysicsManager2DPtr()->UnregisterSystems();
        DestroyPhysicsManager2D();
        NetworkProximityCheckerTest::TearDown();
    }
    // A networked object at x with a unit box, owned by a new connection.
    Net::PeerConnection* OwnedBoxAt(int32_t id, float x)
    {
        Net::PeerConnection* connection = StoredConnection(id, true);
        Net::NetworkIdentity* owned = NewNetworked("owned");
        // The object is moved before it gets its collider, so the box is added where the test
        // wants it.
        TransformOf(owned->gameObject())->set_position(Vector3(x, 0, 0));
        auto* box = NewRegisteredObject<TestBoxCollider2D>();
        // Size 1 puts the sides half a unit from the centre: a box at x covers x - 0.5 to x + 0.5.
        box->size = Vector2f(1.0f, 1.0f);
        static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(owned->gameObject()))->AddComponentInternal(box);
        // The connection gets no player here. Ownership of the object is the only link from a
        // collider to an observer.
        owned->SetOwnerConnection(connection, 0);
        return connection;
    }
};

TEST_F(NetworkProximityChecker2DTest, TheCircleQueryGathersTheOwnersOfTheCollidersWithinRange)
{
    m_Checker->checkMethod = Net::CheckMethod::Physics2D;
    Net::PeerConnection* near = OwnedBoxAt(1, 5.0f);
    // The near side is at 10.4 - 0.5 = 9.9, inside the range of 10, although the centre is
    // outside. The query goes by the collider's shape, not by the object's position.
    Net::PeerConnection* edge = OwnedBoxAt(2, 10.4f); // its box reaches into the circle
    Net::PeerConnection* far = OwnedBoxAt(3, 30.0f);
    auto* gathered = static_cast<Net::ConnectionSet*>(KavexObjectNew(gKavexClassSlot<Net::ConnectionSet>));
    EXPECT_TRUE(m_Checker->GatherObservers(gathered, true));
    EXPECT_TRUE(gathered->ContainsKey(near));
    EXPECT_TRUE(gathered->ContainsKey(edge));
    EXPECT_FALSE(gathered->ContainsKey(far));
    // With near and edge both found, a count of 2 also rules out any further entry.
    EXPECT_EQ(gathered->get_Count(), 2);
}

// The checker against the 3D physics world: its sphere query likewise.
class NetworkProximityChecker3DTest : public NetworkProximityCheckerTest
{
protected:
    void SetUp() override
    {
        NetworkProximityCheckerTest::SetUp();
        // The sphere query needs a physics world, so a manager is put into its slot before a test
        // adds colliders.
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        // The slot is emptied before the base fixture is torn down, so the next test does not
        // start with this manager.
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        NetworkProximityCheckerTest::TearDown();
    }
    // A networked object at x with a unit box, owned by a new connection.
    Net::PeerConnection* OwnedBoxAt(int32_t id, float x)
    {
        Net::PeerConnection* connection = StoredConnection(id, true);
        Net::NetworkIdentity* owned = NewNetworked("owned");
        TransformOf(owned->gameObject())->set_position(Vector3(x, 0, 0));
        static_cast<::GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(owned->gameObject()))
            ->AddComponentInternal(NewRegisteredObject<BoxCollider>());
        // As in the 2D fixture, this is what ties the collider to a connection, since no player is
        // added.
        owned->SetOwnerConnection(connection, 0);
        return connection;
    }
};

TEST_F(NetworkProximityChecker3DTest, TheSphereQueryGathersTheOwnersOfTheCollidersWithinRange)
{
    m_Checker->checkMethod = Net::CheckMethod::Physics3D;
    Net::PeerConnection* near = OwnedBoxAt(1, 5.0f);
    Net::PeerConnection* edge = OwnedBoxAt(2, 10.4f); // its box reaches into the sphere
    Net::PeerConnection* far = OwnedBoxAt(3, 30.0f);
    auto* gathered = static_cast<Net::ConnectionSet*>(KavexObjectNew(gKavexClassSlot<Net::ConnectionSet>));
    EXPECT_TRUE(m_Checker->GatherObservers(gathered, true));
    EXPECT_TRUE(gathered->ContainsKey(near));
    EXPECT_TRUE(gathered->ContainsKey(edge));
    EXPECT_FALSE(gathered->ContainsKey(far));
    EXPECT_EQ(gathered->get_Count(), 2);
}
} // namespace
