// The replication server's sends to all, ready or observing connections, to
// a player's owners and to one id, and its traffic totals.
#include "managed/networking/InProcessClient.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using namespace NetworkingTests;
using Server = Net::ReplicationServer;

namespace
{
using ReplicationServerSendingTest = ReplicationServerTest;

// Gives each send a new body. The tests look at who receives it and at the result, not at the
// value.
Net::IntegerBody* Body()
{
    auto* body = Net::NewBody<Net::IntegerBody>();
    body->value = 5;
    return body;
}

// Lists one id per recorded packet in sending order and keeps duplicates, so a copy sent twice to
// a connection would show up.
std::vector<int32_t> SentConnections()
{
    std::vector<int32_t> ids;
    for (const SentPacket& packet : RecordingTransport::sent)
        ids.push_back(packet.connection);
    return ids;
}

TEST_F(ReplicationServerSendingTest, AnEmptyTableAnswersTrueAndSendsNothing)
{
    // With no connections there is no send that could fail, so the answer is true even though
    // nobody was reached.
    EXPECT_TRUE(Server::BroadcastAll(40, Body()));
    EXPECT_TRUE(Server::BroadcastAllUnreliable(40, Body()));
    EXPECT_TRUE(Server::BroadcastAllOnChannel(40, Body(), 2));
    EXPECT_TRUE(Server::BroadcastReady(nullptr, 40, Body()));
    EXPECT_EQ(SentCount(), 0u);
}

TEST_F(ReplicationServerSendingTest, ReadySendsSkipTheUnreadyAndANullObjectIgnoresFailures)
{
    StoredConnection(1, true);
    StoredConnection(2, false);
    EXPECT_TRUE(Server::BroadcastAll(40, Body()));
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1, 2}));
    RecordingTransport::sent.clear();
    EXPECT_TRUE(Server::BroadcastReady(nullptr, 40, Body()));
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1}));
    // From here the transport reports an error for sends. BroadcastAll passes the failure on,
    // while BroadcastReady without an object still answers true.
    RecordingTransport::sendError = 3;
    EXPECT_FALSE(Server::BroadcastAll(40, Body()));
    EXPECT_TRUE(Server::BroadcastReady(nullptr, 40, Body()));
}

TEST_F(ReplicationServerSendingTest, ObserverSendsIgnoreReadinessWhileReadySendsSkipTheUnready)
{
    ListenWithoutHost();
    Net::NetworkIdentity* identity = NewNetworked("crate", {"StateBehaviour"});
    // Before it is spawned the object can't be broadcast to observers, and the call answers false.
    // Once spawned, a ready broadcast answers true even with no observers.
    EXPECT_FALSE(Server::BroadcastObservers(GameObjectOf(identity), 40, Body()));
    Server::SpawnObject(GameObjectOf(identity));
    EXPECT_TRUE(Server::BroadcastReady(GameObjectOf(identity), 40, Body()));
    Net::PeerConnection* ready = StoredConnection(1, true);
    Net::PeerConnection* waiting = StoredConnection(2, false);
    // Both connections were stored after the spawn, so they have to be added as watchers by hand.
    // The record is then cleared so that only the broadcasts count.
    identity->AddWatcher(ready);
    identity->AddWatcher(waiting);
    RecordingTransport::sent.clear();
    EXPECT_TRUE(Server::BroadcastObservers(GameObjectOf(identity), 40, Body()));
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1, 2}));
    RecordingTransport::sent.clear();
    EXPECT_TRUE(Server::BroadcastReady(GameObjectOf(identity), 40, Body()));
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1}));
}

TEST_F(ReplicationServerSendingTest, AWriterOfMoreThan32767BytesIsRefusedBeforeSending)
{
    // The in-process client takes a message of any size.
    Net::InProcessClient* client = Net::InProcessClient::New();
    Server* server = Server::Instance();
    server->AttachLocalClient(client);
    // The flag is set directly, without MarkReady. An unready connection would be skipped and the
    // queue would stay empty.
    server->LocalConnection()->m_IsReady = true;
    const auto writerOf = [](int32_t size) {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        writer->BeginMessage(40);
        // Counting starts at 4 because the message header already takes four bytes, so a size of
        // 32767 means 32763 bytes of payload.
        for (int32_t i = 4; i < size; ++i)
            writer->WriteU8(1);
        writer->EndMessage();
        return writer;
    };
    Net::MessageWriter* largest = writerOf(32767);
    EXPECT_EQ(RunManaged([&] { Server::BroadcastWriterToReady(nullptr, largest, 0); }).exception, "");
    ASSERT_EQ(client->QueuedCount(), 1);
    EXPECT_EQ(client->QueuedAt(0)->bytes->Length(), 32767u);
    // One byte over the limit raises an exception whose text contains the size. The queue still
    // holds one message, so nothing was sent before the check.
    Net::MessageWriter* tooLarge = writerOf(32768);
    const Raised raised = RunManaged([&] { Server::BroadcastWriterToReady(nullptr, tooLarge, 0); });
    EXPECT_EQ(raised.exception, "QuarnException");
    EXPECT_NE(raised.message.find("32768"), std::string::npos) << raised.message;
    EXPECT_EQ(client->QueuedCount(), 1);
}

TEST_F(ReplicationServerSendingTest, APlayerHeldInTwoSlotsGetsOneCopyAndUnknownTargetsAreRefused)
{
    Net::NetworkIdentity* identity = NewNetworked("hero");
    Net::PeerConnection* owner = StoredConnection(1, true);
    StoredConnection(2, true);
    owner->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(identity), 0));
    // The same object sits in slots 0 and 1 of one connection. The send must stop at one copy per
    // connection, not one per slot.
    owner->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(identity), 1));
    Net::MessageWriter* writer = Net::MessageWriter::New();
    writer->BeginMessage(40);
    writer->EndMessage();
    // The length 4 covers just the header of the empty message, not the whole backing array.
    Server::SendBytesToPlayerObject(GameObjectOf(identity), writer->get_BackingArray(), 4, 0);
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(Server::SendToPlayerObject(GameObjectOf(identity), 40, Body()));
    EXPECT_FALSE(Server::SendToPlayerObject(GameObjectOf(NewNetworked("nobody")), 40, Body()));
    // The table's count is the first id past its end. Id 0 lies inside the table but has no
    // connection stored, and both are refused without a packet.
    const int32_t size = Server::get_Connections()->get_Count();
    EXPECT_FALSE(Server::SendToConnectionId(size, 40, Body()));
    EXPECT_FALSE(Server::SendToConnectionId(0, 40, Body()));
    EXPECT_TRUE(Server::SendToConnectionId(2, 40, Body()));
    // The three packets are the raw bytes and the body for the hero's owner, then the send to id
    // 2. The refused sends leave no trace.
    EXPECT_EQ(SentConnections(), (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(ReplicationServerSendingTest, PacketStatisticsOfTwoConnectionsSumPerType)
{
    const auto withStats = [](int32_t id, int32_t count, int32_t bytes) {
        Net::PeerConnection* connection = StoredConnection(id, true);
        auto* stats = static_cast<Net::MessageTypeStatsMap*>(KavexObjectNew(gKavexClassSlot<Net::MessageTypeStatsMap>));
        Net::MessageTypeStats* entry = Net::MessageTypeStats::New();
        entry->m_MessageType = 8;
        entry->m_Count = count;
        entry->m_ByteCount = bytes;
        stats->set_Item(8, entry);
        KavexGCWriteBarrier(&connection->m_MessageTypeStats, stats);
        return entry;
    };
    Net::MessageTypeStats* first = withStats(1, 2, 30);
    // Ids 1 and 3 leave a gap at 2 that the summing has to pass over. Type 8 adds up to 2 + 5 = 7
    // messages and 30 + 70 = 100 bytes.
    withStats(3, 5, 70);
    Net::MessageTypeStatsMap* total = Server::CollectPacketStats();
    ASSERT_EQ(total->get_Count(), 1);
    Net::MessageTypeStats* sum = total->get_Item(8);
    EXPECT_EQ(sum->m_Count, 7);
    EXPECT_EQ(sum->m_ByteCount, 100);
    // The connections' own records stay as they were.
    EXPECT_EQ(first->m_Count, 2);
}
} // namespace
