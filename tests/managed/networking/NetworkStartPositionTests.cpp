// Start position markers list their transforms while they live.
#include "managed/networking/NetworkManager.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using namespace NetworkingTests;

namespace
{
using NetworkStartPositionTest = ReplicationServerTest;

TEST_F(NetworkStartPositionTest, TwoMarkersGiveTwoEntriesAndDestroyingOneLeavesOne)
{
    // The list is static and shared, so entries from earlier tests would spoil the counts; the
    // clear at the end does the same for later tests.
    Net::NetworkManager::startPositions()->Clear();
    KavexObject* first = NewComponent("spawn a", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    NewComponent("spawn b", kNetworkingImage, "QuarnEngine.Networking", "NetworkStartPosition");
    EXPECT_EQ(Net::NetworkManager::startPositions()->get_Count(), 2);
    // Destroying the whole game object, not just its marker, must remove the entry: 2 becomes 1.
    DestroyNow(Net::NetworkGameObjectOf(first));
    EXPECT_EQ(Net::NetworkManager::startPositions()->get_Count(), 1);
    Net::NetworkManager::startPositions()->Clear();
}
} // namespace
