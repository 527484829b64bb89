// The network manager's player objects: made from the prefab at the start
// point or the origin, and refused for an unusable prefab or id.
#include <cstdint>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/networking/NetworkManager.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using QuarnEngine::Vector3;

namespace NetworkingTests
{
namespace
{
class NetworkManagerPlayersTest : public ReplicationServerTest
{
protected:
    // The server must listen before the connection is stored. The prefab is a networked object
    // made here, so a test that wants a refusal has to replace it or pass a bad id.
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        Net::NetworkManager::ClearStartPoints();
        ListenWithoutHost();
        m_Connection = StoredConnection(1, true);
        m_Manager = Net::NetworkManager::New();
        m_Manager->m_PlayerObjectPrefab = GameObjectOf(NewNetworked("hero template"));
    }
    void TearDown() override
    {
        Net::NetworkManager::ClearStartPoints();
        // Disposed before the base teardown, while the server it belongs to is still set up.
        m_Connection->Dispose();
        ReplicationServerTest::TearDown();
    }
    // The transform is fetched through the scripting method by its name. The call site is a
    // function static, so it is built on the first call and used again after that.
    static QuarnEngine::TransformApi* TransformOf(KavexObject* gameObject)
    {
        static const KavexInternalCallSite<QuarnEngine::Transform*(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                                                  "get_transform", 0);
        return static_cast<QuarnEngine::TransformApi*>(site(static_cast<QuarnEngine::GameObject*>(gameObject)));
    }
    // This is the length of the handle list, not the number of valid players. The tests add ids in
    // order from 0, so an id is also its index in the list.
    int32_t PlayerCount() const { return m_Connection->m_PlayerHandles->get_Count(); }
    KavexObject* PlayerObject(int32_t index) const { return m_Connection->m_PlayerHandles->get_Item(index)->m_GameObject; }

    Net::PeerConnection* m_Connection = nullptr;
    Net::NetworkManager* m_Manager = nullptr;
};

// The first player is added while no start point exists and must land at (0, 0, 0). A start point
// then moved to (3, 4, 5) must place the second; being the only one, it is the pick whatever the
// order of picking.
TEST_F(NetworkManagerPlayersTest, APlayerIsMadeAtTheStartPointOrElseAtTheOrigin)
{
    m_Manager->AddPlayerObject(m_Connection, 0);
    ASSERT_EQ(PlayerCount(), 1);
    // The player must be a copy, since handing out the prefab itself would let the players share
    // one object.
    EXPECT_NE(PlayerObject(0), m_Manager->m_PlayerObjectPrefab);
    const Vector3 origin = TransformOf(PlayerObject(0))->get_position();
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    EXPECT_EQ(origin.z, 0.0f);

    NewComponent("spawn", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    // The new component has put its transform in the list of start points, so the entry at index 0
    // can be moved directly.
    static_cast<QuarnEngine::TransformApi*>(Net::NetworkManager::startPositions()->get_Item(0))->set_position(Vector3(3, 4, 5));
    m_Manager->AddPlayerObject(m_Connection, 1);
    ASSERT_EQ(PlayerCount(), 2);
    const Vector3 placed = TransformOf(PlayerObject(1))->get_position();
    EXPECT_EQ(placed.x, 3.0f);
    EXPECT_EQ(placed.y, 4.0f);
    EXPECT_EQ(placed.z, 5.0f);
}

// Player 0 is made first, so that id 0 is taken and the count starts at 1. Each case must leave
// that count alone and log one error. The two negative ids are -1 and the lowest int16_t value,
// -32768, so both ends of the negative range are refused.
TEST_F(NetworkManagerPlayersTest, AMissingPrefabOrIdentityATakenIdOrANegativeIdMakesNothingWithAnError)
{
    m_Manager->AddPlayerObject(m_Connection, 0);
    ASSERT_EQ(PlayerCount(), 1);
    auto* plain = static_cast<QuarnEngine::GameObject*>(Net::NetworkGameObjectOf(NewWithoutIdentity("plain")));
    struct Case
    {
        const char* name;
        QuarnEngine::GameObject* prefab;
        int16_t id;
    };
    const Case cases[] = {
        {"no prefab", nullptr, 1},
        {"prefab without identity", plain, 1},
        {"id taken", m_Manager->m_PlayerObjectPrefab, 0},
        {"negative id", m_Manager->m_PlayerObjectPrefab, -1},
        {"most negative id", m_Manager->m_PlayerObjectPrefab, INT16_MIN},
    };
    for (const Case& c : cases)
    {
        m_Manager->m_PlayerObjectPrefab = c.prefab;
        // A new capture for each case, so the expected count is 1 every time and does not add up.
        ScopedLogCapture capture;
        m_Manager->AddPlayerObject(m_Connection, c.id);
        EXPECT_EQ(capture.Count(), 1u) << c.name;
        EXPECT_EQ(PlayerCount(), 1) << c.name;
        // Puts the good prefab back; cases[2] took its pointer before the loop began to overwrite
        // the field.
        m_Manager->m_PlayerObjectPrefab = cases[2].prefab;
    }
}
// The sum runs over connections: two players on the first and one on the second give 3, and
// removing one handle from the first gives 2.
TEST_F(NetworkManagerPlayersTest, PlayerCountSumsTheValidHandlesOfEveryConnection)
{
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 0);
    Net::PeerConnection* second = StoredConnection(2, true);
    m_Manager->AddPlayerObject(m_Connection, 0);
    m_Manager->AddPlayerObject(m_Connection, 1);
    m_Manager->AddPlayerObject(second, 0);
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 3);
    m_Connection->RemovePlayerHandle(1);
    EXPECT_EQ(Net::NetworkManager::get_playerCount(), 2);
    // TearDown disposes m_Connection only, so a second connection is disposed by the test that
    // made it.
    second->Dispose();
}
} // namespace
} // namespace NetworkingTests
