#pragma once
// A replication server over the recording transport with networked game
// objects: each test starts and ends without a server, clients or log level
// changes.
#include <vector>
#include "managed/networking/PeerConnection.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

namespace NetworkingTests
{
class ReplicationServerTest : public NetworkObjectsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QuarnEngine::GameObject* GameObjectOf(Net::NetworkIdentity* identity)
    {
        return static_cast<QuarnEngine::GameObject*>(identity->gameObject());
    }
    // The engine's immediate destroy.
    static void DestroyNow(KavexObject* gameObject);
    // The server listening without a transport host.
    static void ListenWithoutHost();
    // A connection over the recording transport stored at its id in the
    // server's table; ready when asked.
    static Net::PeerConnection* StoredConnection(int32_t connectionId, bool ready);
    // The message types of the recorded sends, in order (one per framed
    // message in each packet).
    static std::vector<int16_t> SentTypes();
    // The sent packets of one connection id.
    static size_t SentCount();
};
} // namespace NetworkingTests
