/*
 * Gives the server tests a fresh replication server, client state and recording transport, along
 * with helpers to fill the connection table and read what was sent. The server and client state is
 * static, so it is wiped both before and after a test. Helpers that store connections work on the
 * current server instance, and those that read traffic work on the transport's shared record.
 */
#include "tests/managed/networking/ReplicationServerTestSupport.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace NetworkingTests
{
namespace
{
void Clean()
{
    Net::ReplicationServer::Reset();
    Net::NetworkClientCore::StopAllClients();
    Net::NetworkClientCore::s_ClientsActive = false;
    Net::ClientObjectScene::Shutdown();
    Net::ClientObjectScene::Objects()->ClearObjects();
}
} // namespace

void ReplicationServerTest::SetUp()
{
    NetworkObjectsTest::SetUp();
    Clean();
    RecordingTransport::Install();
}

void ReplicationServerTest::TearDown()
{
    Clean();
    NetworkObjectsTest::TearDown();
}

void ReplicationServerTest::DestroyNow(KavexObject* gameObject)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, bool)> destroy(&gKavexClassSlot<QuarnEngine::Object>, "DestroyImmediate", 2);
    destroy(static_cast<QuarnEngine::Object*>(gameObject), false);
}

void ReplicationServerTest::ListenWithoutHost()
{
    // NoListen has to be set before Listen is called. A failed assertion leaves only this
    // function, and the calling test goes on.
    Net::ReplicationServer::set_NoListen(true);
    ASSERT_TRUE(Net::ReplicationServer::Listen(7777));
}

Net::PeerConnection* ReplicationServerTest::StoredConnection(int32_t connectionId, bool ready)
{
    Net::PeerConnection* connection = ReadyConnection(connectionId);
    // Overrides the readiness that ReadyConnection gave, before the host's table receives the
    // connection.
    connection->m_IsReady = ready;
    Net::ReplicationServer::Instance()->m_Host->StoreConnection(connection);
    return connection;
}

std::vector<int16_t> ReplicationServerTest::SentTypes()
{
    std::vector<int16_t> types;
    for (const SentPacket& packet : RecordingTransport::sent)
    {
        // One packet may hold several messages, so this steps from header to header. A nine-byte
        // packet with size 5 gives one type, then at becomes 9 and the loop ends.
        for (size_t at = 0; at + 4 <= packet.bytes.size();)
        {
            const size_t size = packet.bytes[at] | (packet.bytes[at + 1] << 8);
            types.push_back(int16_t(packet.bytes[at + 2] | (packet.bytes[at + 3] << 8)));
            at += 4 + size;
        }
    }
    return types;
}

size_t ReplicationServerTest::SentCount()
{
    // Counts packets, so messages batched together count once here but separately in SentTypes.
    return RecordingTransport::sent.size();
}
} // namespace NetworkingTests
