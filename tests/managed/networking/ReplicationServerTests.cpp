// The replication server's instance, listening, per-frame update, its
// in-process client, external connections and the take-over as host.
#include <algorithm>
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using namespace NetworkingTests;
using Server = Net::ReplicationServer;

namespace
{
// The search is anchored at position 0, so a prefix matches only the start of a recorded call:
// "host" finds "host 7777" but not a call that merely contains the word. The whole record is
// scanned, whichever step of the test made the call.
bool HasCall(const std::string& prefix)
{
    return std::any_of(RecordingTransport::calls.begin(), RecordingTransport::calls.end(),
                       [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// The purge falls on updates 1, 101 and 201. For round 101 the inner loop runs updates 2 to 100,
// which must all leave the dead entry alone, and the single update after it is the 101st, which
// must remove it. An extra Update anywhere in the test would shift the count and break both
// rounds.
TEST_F(ReplicationServerTest, DeadEntriesArePurgedOnTheFirstUpdateAndEveryHundredthAfter)
{
    ListenWithoutHost();
    Net::ObjectRegistry* objects = Server::Instance()->m_Objects;
    // A null object keeps its id until a purge.
    const auto addDead = [&] { objects->SetObject({5}, nullptr, false, true); };
    addDead();
    Server::Update(); // update 1
    EXPECT_FALSE(objects->Contains({5}));
    for (int32_t round : {101, 201})
    {
        // Added straight after the previous purge, so the entry has to survive 99 updates before
        // the next one.
        addDead();
        for (int32_t update = round - 99; update < round; ++update)
            Server::Update();
        EXPECT_TRUE(objects->Contains({5})) << round;
        Server::Update();
        EXPECT_FALSE(objects->Contains({5})) << round;
    }
}

// Two dirty objects are due for an update and one is destroyed first. A single message of type 8
// must go out: the dead entry yields nothing, and it does not stop the loop before the object
// behind it.
TEST_F(ReplicationServerTest, UpdateSkipsADestroyedObjectAndSendsTheNextOnesState)
{
    ListenWithoutHost();
    // Stored and ready before the spawns, so that spawning can make it an observer. Without an
    // observer on the kept object there would be nobody to send state to, which is why the
    // observer count is asserted first.
    Net::PeerConnection* observer = StoredConnection(1, true);
    Net::NetworkIdentity* gone = NewNetworked("gone", {"StateBehaviour"});
    Net::NetworkIdentity* kept = NewNetworked("kept", {"StateBehaviour"});
    Server::SpawnObject(GameObjectOf(gone));
    Server::SpawnObject(GameObjectOf(kept));
    ASSERT_EQ(kept->m_Observers->get_Count(), 1);
    EXPECT_EQ(kept->m_Observers->get_Item(0), observer);
    BehaviourAt(gone, 0)->MarkDirty(1);
    BehaviourAt(kept, 0)->MarkDirty(1);
    DestroyNow(GameObjectOf(gone));
    // Drops whatever the spawns and the destroy recorded, so the types read below come from the
    // one Update alone.
    RecordingTransport::sent.clear();
    Server::Update();
    EXPECT_EQ(SentTypes(), (std::vector<int16_t>{8}));
}

// Attaching answers 0, the table index of the local connection, or -1 when a local client is
// already there. Detaching empties index 0, after which another client can be attached.
TEST_F(ReplicationServerTest, ASecondLocalClientIsRefusedWithAnErrorAtEveryLogLevel)
{
    Server* server = Server::Instance();
    EXPECT_EQ(server->AttachLocalClient(Net::InProcessClient::New()), 0);
    EXPECT_EQ(Server::get_Connections()->get_Item(0), server->LocalConnection());
    EXPECT_EQ(Server::get_LocalConnections()->get_Count(), 1);
    // Set before the capture starts and only for the refused attach, whose error must be logged
    // even at this level.
    Net::LogFilter::set_currentLogLevel(6);
    ScopedLogCapture capture;
    EXPECT_EQ(server->AttachLocalClient(Net::InProcessClient::New()), -1);
    EXPECT_EQ(capture.Count(), 1u);
    server->DetachLocalClient(server->LocalConnection());
    EXPECT_EQ(Server::get_Connections()->get_Item(0), nullptr);
    EXPECT_EQ(server->AttachLocalClient(Net::InProcessClient::New()), 0);
}

// Listening without a host still makes the server active and registers its own handlers; only the
// transport call is left out. Shutdown resets that mode and, as no host was opened, asks the
// transport to remove none.
TEST_F(ReplicationServerTest, NoListenOpensNoHostYetRegistersTheHandlersAndShutdownClearsIt)
{
    ListenWithoutHost();
    EXPECT_TRUE(Server::get_Active());
    EXPECT_FALSE(HasCall("host"));
    for (int16_t type : {35, 5, 38, 17})
        EXPECT_TRUE(Server::get_HandlerDictionary()->Contains(type)) << type;
    Server::Shutdown();
    EXPECT_FALSE(Server::get_NoListen());
    EXPECT_FALSE(Server::get_Active());
    EXPECT_FALSE(HasCall("remove"));
}

// A handler registered before Listen must still be the one found afterwards, even across a failed
// attempt: registration fills in only what the application has not set.
TEST_F(ReplicationServerTest, ListeningKeepsAnApplicationsReadyHandlerAndAFailedHostAnswersFalse)
{
    Net::MessageHandler* own = HandlerCalling([](Net::ReceivedMessage*) {});
    Server::SetHandler(35, own);
    // The forced -1 serves the first Listen, which must leave the server inactive. The second one
    // succeeds without a reset here.
    RecordingTransport::nextHostId = -1;
    EXPECT_FALSE(Server::Listen(7777));
    EXPECT_FALSE(Server::get_Active());
    EXPECT_TRUE(Server::Listen(7777));
    EXPECT_TRUE(HasCall("host 7777"));
    EXPECT_EQ(Server::get_HandlerDictionary()->FindHandler(35), own);
    Server::Shutdown();
    EXPECT_TRUE(HasCall("remove"));
}

// Release answers whether the id was ever adopted, not whether a connection is still stored. It is
// false for 4 before the adoption, and true twice after it, although the first release has already
// emptied the slot.
TEST_F(ReplicationServerTest, ReleasingNeedsAnAdoptedIdAndMayRepeat)
{
    EXPECT_FALSE(Server::ReleaseExternalConnection(4));
    Net::PeerConnection* connection = ReadyConnection(4);
    int32_t connects = 0;
    // Adopting a connection raises message 32 on the server at once, with no Update in between, so
    // the handler has to be set beforehand.
    Server::SetHandler(32, HandlerCalling([&](Net::ReceivedMessage*) { ++connects; }));
    EXPECT_TRUE(Server::AdoptExternalConnection(connection));
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(Server::AdoptExternalConnection(ReadyConnection(4)));
    // The stored connection's own id is changed to show that a negative id is refused. The release
    // below still works because it goes by the id passed in, 4, and not by this field.
    connection->m_ConnectionId = -2;
    EXPECT_FALSE(Server::AdoptExternalConnection(connection));
    EXPECT_TRUE(Server::ReleaseExternalConnection(4));
    EXPECT_EQ(Server::get_Connections()->get_Item(4), nullptr);
    EXPECT_TRUE(Server::ReleaseExternalConnection(4));
}

// Each failure is turned into a message of type 34 whose body starts with the code as 16 bits.
// ConnectFailed(6) is seen as {-1, 6} and DataFailed on connection 2 with code 3 as {2, 3}.
TEST_F(ReplicationServerTest, TransportErrorsReachTheErrorHandlerWithTheirCode)
{
    std::vector<std::pair<int32_t, int32_t>> seen;
    Server::SetHandler(34, HandlerCalling([&](Net::ReceivedMessage* message) {
        // A failed connect has no connection to name, so the message's conn may be null and is
        // noted as -1.
        seen.emplace_back(message->conn ? message->conn->m_ConnectionId : -1, message->reader->ReadU16());
    }));
    Net::PeerConnection* connection = StoredConnection(2, true);
    Server* server = Server::Instance();
    server->ConnectFailed(6);
    server->DataFailed(connection, 3);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{-1, 6}, {2, 3}}));
}

// Each step removes the reason for the refusal before it, so the next reason is the one tested: an
// active server, then no active client, then a host that cannot be opened. The last one must also
// leave the server inactive.
TEST_F(ReplicationServerTest, TakingOverRefusesWhileActiveOrWithoutAClientOrAFailedListen)
{
    ListenWithoutHost();
    EXPECT_EQ(Server::TakeOverAsHost(nullptr, 7778, nullptr, 1, nullptr), nullptr);
    Server::Shutdown();
    EXPECT_EQ(Server::TakeOverAsHost(nullptr, 7778, nullptr, 1, nullptr), nullptr);
    Net::NetworkClientCore::SetClientsActive(true);
    RecordingTransport::nextHostId = -1;
    EXPECT_EQ(Server::TakeOverAsHost(nullptr, 7778, nullptr, 1, nullptr), nullptr);
    EXPECT_FALSE(Server::get_Active());
}

// The objects the client holds become the server's under their old ids, and the client returned is
// already ready on its local connection. The old peer's player is requested from the server during
// the take-over itself, so its result can be checked without an Update or a poll.
TEST_F(ReplicationServerTest, TakingOverMovesTheClientsObjectsAndAsksForItsOldPlayerOnAReadyLocalConnectionWithoutAConnectMessage)
{
    Net::NetworkClientCore* oldClient = Net::NetworkClientCore::New();
    Net::NetworkClientCore::SetClientsActive(true);
    Net::NetworkIdentity* first = NewNetworked("first", {"StateBehaviour"});
    Net::NetworkIdentity* second = NewNetworked("second", {"StateBehaviour"});
    first->AssignObjectId({3});
    second->AssignObjectId({7});
    Net::ClientObjectScene::RegisterLocalObject({3}, GameObjectOf(first));
    Net::ClientObjectScene::RegisterLocalObject({7}, GameObjectOf(second));
    // Starts the counter low so that the 8 checked later can only come from the objects moved: the
    // highest id taken over is 7, and the next free one is 7 + 1.
    Net::NetworkIdentity::SetNextObjectIdForTests(1);
    // This peer was connection 4 with player 0 on object 3: the new host asks
    // itself for it back.
    auto* peer = Net::NewBody<Net::PeerRecordBody>();
    // Equal to the old connection id passed to TakeOverAsHost, which is how this record is
    // recognised as the host's own.
    peer->connectionId = 4;
    KavexGCWriteBarrier(&peer->playerIds, static_cast<Net::PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<Net::PeerPlayerEntry>, 1)));
    (*peer->playerIds)[0] = Net::PeerPlayerEntry{{3}, 0};
    auto* peers = static_cast<Net::PeerRecords*>(KavexArrayNew(gKavexClassSlot<Net::PeerRecordBody>, 1));
    KavexGCWriteBarrier(&(*peers)[0], peer);
    std::vector<std::pair<int32_t, uint32_t>> reattached;
    // Set before the take-over because the message is delivered inside that call. A handler added
    // afterwards would miss it.
    Server::SetHandler(47, HandlerCalling([&](Net::ReceivedMessage* message) {
        auto* body = Net::NewBody<Net::PlayerReattachBody>();
        message->ReadInto(body);
        reattached.emplace_back(body->oldConnectionId, body->objectId.Value());
    }));

    Net::NetworkClientCore* client = Server::TakeOverAsHost(oldClient, 7778, nullptr, 4, peers);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(Server::get_Active());
    EXPECT_EQ(Server::FindObject({3}), GameObjectOf(first));
    EXPECT_EQ(Server::FindObject({7}), GameObjectOf(second));
    EXPECT_TRUE(first->m_OnServer);
    EXPECT_EQ(Net::NetworkIdentity::PeekNextObjectId(), 8u);
    // The old client must have left the list, or it would remain registered beside the new local
    // one.
    Net::ClientList* clients = Net::NetworkClientCore::clientList();
    for (int32_t i = 0; i < clients->get_Count(); ++i)
        EXPECT_NE(clients->get_Item(i), oldClient);
    Net::PeerConnection* connection = client->m_Connection;
    EXPECT_TRUE(connection->m_IsReady);
    EXPECT_EQ(Net::ClientObjectScene::ReadyConnection(), connection);
    EXPECT_EQ(reattached, (std::vector<std::pair<int32_t, uint32_t>>{{4, 3}}));
    // Back at -1 once the player has been asked for, so no reconnect stays pending.
    EXPECT_EQ(Net::ClientObjectScene::get_reconnectId(), -1);
    // The local client reconnects to the objects it already holds: no
    // connect message (whose reaction would make it ready a second time).
    int connects = 0;
    // The handler can be added this late because a connect message queued by the take-over would
    // be delivered only by the poll below.
    client->AddHandler(32, HandlerCalling([&](Net::ReceivedMessage*) { ++connects; }));
    ScopedLogCapture log;
    client->PollNetwork();
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(log.CountContaining("ready already"), 0u);
}
} // namespace
