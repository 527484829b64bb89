// The host migration manager: choosing the new host, peer authority, losing
// and shutting down the host, reconnect requests on the new host, and a
// subclass's overrides of its reactions.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/ReplicationServerTestSupport.h"

using namespace NetworkingTests;

namespace
{
// A game's manager: it keeps every host loss for itself, counts the peer
// lists, picks the last peer as the new host and records the extra data of
// a returning player before restoring it.
struct ReactingMigrationManager : Net::NetworkMigrationManager
{
    // Shared by every instance and outliving each test, so the fixture's SetUp clears it.
    static inline std::vector<std::string> s_Calls;

    // With the choice set to 1, HandleHostLoss answers false to its caller, although the loss is
    // still marked and the players are still parked.
    void HostLost(Net::PeerConnection*, int32_t& choice)
    {
        s_Calls.push_back("host lost");
        choice = 1;
    }
    void PeersChanged(Net::PeerListBody* peers) { s_Calls.push_back("peers " + std::to_string(peers->peers->Length())); }
    // Unlike the default choice it looks at neither the ids nor the host flag. It needs a peer
    // list that is set and not empty, because it indexes Length() - 1. With peers 0, 2 and 5 it
    // yields 5, and it claims that this peer is the one chosen.
    bool ChooseNewHost(Net::PeerRecordBody*& record, bool& thisPeer)
    {
        s_Calls.push_back("choose");
        record = (*m_Peers)[m_Peers->Length() - 1];
        thisPeer = true;
        return true;
    }
    // Reads one byte of the extra data, so a request that reaches it must carry at least one.
    // RestorePlayer then does the actual reattaching, with the same ids the hook was given.
    void PlayerReturning(Net::PeerConnection* connection, QuarnEngine::GameObject* player, int32_t oldConnectionId, int16_t playerControllerId,
                         Net::MessageReader* extra)
    {
        s_Calls.push_back("returning with " + std::to_string(extra->ReadU8()));
        RestorePlayer(connection, player, oldConnectionId, playerControllerId);
    }
};
} // namespace

// The hooks are registered as virtual under their own names, which is how calls made through a
// plain NetworkMigrationManager pointer reach them.
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ReactingMigrationManager", ReactingMigrationManager, Net::NetworkMigrationManager)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::HostLost>("HostLost", kVirtual);
    kx.Method<&Self::PeersChanged>("PeersChanged", kVirtual);
    kx.Method<&Self::ChooseNewHost>("ChooseNewHost", kVirtual);
    kx.Method<&Self::PlayerReturning>("PlayerReturning", kVirtual);
KX_END()

namespace
{
// One row of a peer list in short form; the order of the fields matters to the braces in the
// tests. {3} is another client with id 3, {0, true} the host, and {2, false, true, {{{7}, 0}}}
// this machine as peer 2 with object 7 under controller 0.
struct Peer
{
    int32_t id;
    bool host = false;
    bool you = false;
    std::vector<Net::PeerPlayerEntry> players = {};
    const char* address = "10.0.0.1";
};

class NetworkMigrationManagerTest : public ReplicationServerTest
{
protected:
    void SetUp() override
    {
        ReplicationServerTest::SetUp();
        m_Manager = static_cast<Net::NetworkMigrationManager*>(NewComponent("migration", kNetworkingImage, "QuarnEngine.Networking", "NetworkMigrationManager"));
        ReactingMigrationManager::s_Calls.clear();
    }
    // The result has to be stored in m_Manager before SetPeers is called, since SetPeers fills the
    // list of that manager.
    Net::NetworkMigrationManager* NewReactingManager()
    {
        return static_cast<Net::NetworkMigrationManager*>(NewComponent("reacting", kNetworkingTestsImage, "NetworkingTests", "ReactingMigrationManager"));
    }
    void TearDown() override
    {
        // The platform is not part of the fixture, so it is set back after each test; otherwise
        // the 17 or 8 of the host loss test would carry over to the next one.
        Net::PYLNModuleSetPlatformForTests(-1);
        ReplicationServerTest::TearDown();
    }
    // Replaces the manager's whole list, keeping the order given. A peer without players keeps a
    // null playerIds, not an empty array, and the authority test starts from that state.
    void SetPeers(const std::vector<Peer>& peers)
    {
        auto* records = static_cast<Net::PeerRecords*>(KavexArrayNew(gKavexClassSlot<Net::PeerRecordBody>, peers.size()));
        for (size_t i = 0; i < peers.size(); ++i)
        {
            auto* record = Net::NewBody<Net::PeerRecordBody>();
            record->connectionId = peers[i].id;
            record->isHost = peers[i].host;
            record->isYou = peers[i].you;
            // References stored into managed objects from native code go through the write
            // barrier, so that the garbage collector learns of them.
            KavexGCWriteBarrier(&record->address, CorlibStringFromUTF8(peers[i].address));
            if (!peers[i].players.empty())
            {
                // The entries are values and are copied in by plain assignment; only the reference
                // to their array needs the barrier.
                auto* entries = static_cast<Net::PeerPlayerEntries*>(KavexArrayNew(gKavexClassSlot<Net::PeerPlayerEntry>, peers[i].players.size()));
                for (size_t p = 0; p < peers[i].players.size(); ++p)
                    (*entries)[p] = peers[i].players[p];
                KavexGCWriteBarrier(&record->playerIds, entries);
            }
            KavexGCWriteBarrier(&(*records)[i], record);
        }
        KavexGCWriteBarrier(&m_Manager->m_Peers, records);
    }
    // Packs a body as a handler receives it: written out, copied, and read back through a new
    // reader. The message keeps nothing of the body object, so a test can change a body and send
    // it again. No packet header precedes the bytes, and the connection may be null where the test
    // does not need a sender.
    static Net::ReceivedMessage* Message(Net::PeerConnection* from, Net::NetworkMessageBase* body)
    {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        body->WriteTo(writer);
        auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
        message->conn = from;
        message->reader = Net::MessageReader::New(writer->CopyBytes());
        return message;
    }
    // Asks the engine for the object's own active flag, which parking a player clears and a
    // granted reconnect sets again.
    static bool IsActive(KavexObject* gameObject)
    {
        static const KavexInternalCallSite<bool(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>, "get_activeSelf", 0);
        return site(static_cast<QuarnEngine::GameObject*>(gameObject));
    }

    // The manager under test, which SetPeers writes to. SetUp makes a plain one, and the subclass
    // test puts its own in its place.
    Net::NetworkMigrationManager* m_Manager = nullptr;
};

// Without a list there is no choice. With peers 0 (host), 3 and 2 the choice is 2, though 3 comes
// first, and the flag tells whether that record is marked as this machine.
TEST_F(NetworkMigrationManagerTest, TheLowestPeerOtherThanTheHostIsChosenAndKnowsItIsItself)
{
    EXPECT_TRUE(m_Manager->m_MigrationEnabled);
    EXPECT_EQ(m_Manager->m_PanelX, 10);
    EXPECT_EQ(m_Manager->m_PanelY, 300);
    Net::PeerRecordBody* chosen = nullptr;
    // Starts as true so that the false expected after the second call must have been written by
    // ChooseNewHost.
    bool self = true;
    EXPECT_FALSE(m_Manager->ChooseNewHost(chosen, self));
    SetPeers({{0, true}, {3}, {2}});
    EXPECT_TRUE(m_Manager->ChooseNewHost(chosen, self));
    EXPECT_EQ(chosen->connectionId, 2);
    EXPECT_FALSE(self);
    SetPeers({{0, true}, {3}, {2, false, true}});
    EXPECT_TRUE(m_Manager->ChooseNewHost(chosen, self));
    EXPECT_TRUE(self);
    // Neither peer is a host and the list is not empty, yet ids this high are not chosen.
    SetPeers({{50000}, {60000}});
    EXPECT_FALSE(m_Manager->ChooseNewHost(chosen, self));
}

TEST_F(NetworkMigrationManagerTest, ThePeerListNamesTheHostByItsListenPortAndEachPeerWithItsPlayersThenOwnedObjects)
{
    ListenWithoutHost();
    Net::ReplicationServer::Instance()->m_Host->m_ListenPort = 7777; // as a host listening there keeps it
    m_Manager->m_MigrationEnabled = true;
    Net::PeerConnection* host = StoredConnection(0, true);
    Net::PeerConnection* peer = StoredConnection(2, true);
    Net::NetworkIdentity* player = NewNetworked("player");
    Net::ReplicationServer::SpawnObject(GameObjectOf(player));
    Net::NetworkIdentity* crate = NewNetworked("crate");
    Net::ReplicationServer::SpawnObject(GameObjectOf(crate));
    // The player is attached under controller id 3, while the crate is merely owned. The list
    // therefore has to carry 3 for the first and -1 for the second.
    peer->SetPlayerHandle(Net::PlayerSlot::New(GameObjectOf(player), 3));
    player->m_PlayerId = 3;
    peer->AddOwned(crate);
    // Drops whatever the spawns sent, because the loop below insists that every packet is a peer
    // list.
    RecordingTransport::sent.clear();
    m_Manager->SendPeerList();

    // One list to each connection, naming it as the old server's connection id.
    std::vector<std::pair<int32_t, Net::PeerListBody*>> lists;
    // Bytes 2 and 3 hold the message type, low byte first, so 11 arrives as 11, 0. The body starts
    // at byte 4, which is why shorter packets are refused before any indexing.
    for (const SentPacket& packet : RecordingTransport::sent)
    {
        ASSERT_GE(packet.bytes.size(), 4u);
        ASSERT_EQ(packet.bytes[2] | (packet.bytes[3] << 8), 11);
        auto* body = Net::NewBody<Net::PeerListBody>();
        body->ReadFrom(Net::MessageReader::New(ArrayOf(std::vector<uint8_t>(packet.bytes.begin() + 4, packet.bytes.end()))));
        lists.emplace_back(packet.connection, body);
    }
    ASSERT_EQ(lists.size(), 2u);
    // Both connections get the same two records; only oldServerConnectionId differs, as it tells
    // each receiver its own id on this server.
    for (const auto& [to, body] : lists)
    {
        EXPECT_EQ(body->oldServerConnectionId, to);
        ASSERT_EQ(body->peers->Length(), 2u);
        const Net::PeerRecordBody* first = (*body->peers)[0];
        EXPECT_EQ(first->connectionId, 0);
        EXPECT_TRUE(first->isHost);
        EXPECT_EQ(first->port, 7777);
        // The host's connection has neither a player nor owned objects, and its record then
        // carries null instead of an empty array.
        EXPECT_EQ(first->playerIds, nullptr);
        const Net::PeerRecordBody* second = (*body->peers)[1];
        EXPECT_EQ(second->connectionId, 2);
        EXPECT_FALSE(second->isHost);
        EXPECT_EQ(CorlibStringToUTF8(second->address), "10.0.0.2");
        EXPECT_EQ(second->port, 5002);
        ASSERT_NE(second->playerIds, nullptr);
        ASSERT_EQ(second->playerIds->Length(), 2u);
        EXPECT_EQ((*second->playerIds)[0].objectId.Value(), player->m_ObjectId.Value());
        EXPECT_EQ((*second->playerIds)[0].playerControllerId, 3);
        EXPECT_EQ((*second->playerIds)[1].objectId.Value(), crate->m_ObjectId.Value());
        EXPECT_EQ((*second->playerIds)[1].playerControllerId, -1);
    }
    EXPECT_EQ(lists[0].first, host->m_ConnectionId);
}

// The peer starts with a null playerIds, so the first grant has to create the array. The second
// finds object 9 already there and must neither add an entry nor log again.
TEST_F(NetworkMigrationManagerTest, AuthorityGrantedTwiceIsRecordedAndReportedOnce)
{
    SetPeers({{0, true}, {4}});
    auto* body = Net::NewBody<Net::AuthorityChangeBody>();
    body->connectionId = 4;
    body->objectId = {9};
    body->hasAuthority = true;
    // The report is counted through the log, so the level is set before the capture looks for it.
    Net::LogFilter::set_currentLogLevel(0);
    ScopedLogCapture capture;
    m_Manager->HandlePeerAuthority(Message(nullptr, body));
    m_Manager->HandlePeerAuthority(Message(nullptr, body));
    Net::PeerRecordBody* peer = (*m_Manager->m_Peers)[1];
    ASSERT_NE(peer->playerIds, nullptr);
    ASSERT_EQ(peer->playerIds->Length(), 1u);
    EXPECT_EQ((*peer->playerIds)[0].playerControllerId, -1);
    EXPECT_EQ(capture.CountContaining("granted"), 1u);
    body->hasAuthority = false;
    m_Manager->HandlePeerAuthority(Message(nullptr, body));
    // Taking the last authority away leaves an empty array, not null.
    EXPECT_EQ(peer->playerIds->Length(), 0u);
}

// Walks through the refusals one at a time, no client, migration disabled, then a platform that
// does not allow it, before the one call that succeeds.
TEST_F(NetworkMigrationManagerTest, LosingTheHostParksOnlyWhereMigrationIsAllowed)
{
    Net::NetworkIdentity* hero = NewNetworked("hero");
    // Object 7 of peer 2's record must be known to the client scene, or there would be no game
    // object to park.
    Net::ClientObjectScene::RegisterLocalObject({7}, GameObjectOf(hero));
    SetPeers({{0, true}, {2, false, true, {{{7}, 0}}}});
    m_Manager->m_FormerConnectionId = 2;
    EXPECT_FALSE(m_Manager->HandleHostLoss(nullptr)); // no client yet
    KavexGCWriteBarrier(&m_Manager->m_Client, Net::NetworkClientCore::New());
    m_Manager->m_MigrationEnabled = false;
    EXPECT_FALSE(m_Manager->HandleHostLoss(nullptr));
    m_Manager->m_MigrationEnabled = true;
    Net::PYLNModuleSetPlatformForTests(17);
    EXPECT_FALSE(m_Manager->HandleHostLoss(nullptr));
    // A refused loss must leave the game as it was: nothing parked and the hero still active.
    EXPECT_EQ(m_Manager->FindParkedPlayer(2, {7}, 0), nullptr);
    EXPECT_TRUE(IsActive(hero->gameObject()));
    Net::PYLNModuleSetPlatformForTests(8);
    EXPECT_TRUE(m_Manager->HandleHostLoss(nullptr));
    EXPECT_TRUE(m_Manager->m_LostHost);
    ASSERT_NE(m_Manager->FindParkedPlayer(2, {7}, 0), nullptr);
    // The controller id is part of the key, so the same peer and object under controller 1 find
    // nothing.
    EXPECT_EQ(m_Manager->FindParkedPlayer(2, {7}, 1), nullptr);
    EXPECT_FALSE(IsActive(hero->gameObject()));
}

// Without a list the answer is false. A host alone in the list gets true with the flag left unset,
// and only a second peer makes the shutdown count as one to migrate from.
TEST_F(NetworkMigrationManagerTest, OwnShutdownWithOnePeerAnswersTrueWithoutMarkingTheShutdown)
{
    EXPECT_FALSE(m_Manager->HandleOwnShutdown());
    SetPeers({{0, true}});
    EXPECT_TRUE(m_Manager->HandleOwnShutdown());
    EXPECT_FALSE(m_Manager->m_OwnHostShutDown);
    SetPeers({{0, true}, {1}});
    EXPECT_TRUE(m_Manager->HandleOwnShutdown());
    EXPECT_TRUE(m_Manager->m_OwnHostShutDown);
}

// The same request is sent four times while one condition after another is met. Each refusal logs
// exactly one entry, so the count of 1, 2, 3 shows that every step was refused.
TEST_F(NetworkMigrationManagerTest, AReconnectNeedsAParkedInactiveObjectAndTheOldPeersAddress)
{
    ListenWithoutHost();
    Net::NetworkIdentity* hero = NewNetworked("hero");
    SetPeers({{0, true}, {2, false, false, {{{7}, 0}}, "127.0.0.1"}});
    Net::PeerConnection* returning = StoredConnection(1, false); // at 127.0.0.1
    auto* request = Net::NewBody<Net::PlayerReattachBody>();
    request->oldConnectionId = 2;
    request->objectId = {7};
    request->playerControllerId = 0;
    ScopedLogCapture capture;
    m_Manager->HandleReconnectRequest(Message(returning, request)); // nothing parked
    EXPECT_EQ(capture.Count(), 1u);
    // Parked directly and not through HandleHostLoss, so the hero stays active and the next
    // request must fail for that reason alone.
    m_Manager->ParkPlayer(GameObjectOf(hero), 2, {7}, 0);
    m_Manager->HandleReconnectRequest(Message(returning, request)); // still active
    EXPECT_EQ(capture.Count(), 2u);
    QuarnEngine::GameObject* object = GameObjectOf(hero);
    static const KavexInternalCallSite<void(QuarnEngine::GameObject*, bool)> setActive(&gKavexClassSlot<QuarnEngine::GameObject>, "SetActive", 1);
    setActive(object, false);
    // Names the right old peer, object and controller, and the object is now inactive; only the
    // address differs from the recorded 127.0.0.1.
    Net::PeerConnection* stranger = StoredConnection(3, false);
    KavexGCWriteBarrier(&stranger->m_Address, KavexStringNew("10.9.9.9"));
    m_Manager->HandleReconnectRequest(Message(stranger, request)); // another address
    EXPECT_EQ(capture.Count(), 3u);
    EXPECT_FALSE(IsActive(object));
    // The refusals before it did not use up the parked entry, so the rightful peer still gets its
    // object, under controller 0.
    m_Manager->HandleReconnectRequest(Message(returning, request));
    EXPECT_TRUE(IsActive(object));
    Net::PlayerSlot* slot = nullptr;
    EXPECT_TRUE(returning->GetPlayerHandle(0, slot));
    EXPECT_EQ(slot->m_GameObject, object);
}
TEST_F(NetworkMigrationManagerTest, TheOverridesOfASubclassReactToHostLossPeerListsTheChoiceAndAReturningPlayersExtraData)
{
    ListenWithoutHost();
    m_Manager = NewReactingManager();
    Net::NetworkIdentity* hero = NewNetworked("hero");
    Net::ClientObjectScene::RegisterLocalObject({7}, GameObjectOf(hero));

    auto* list = Net::NewBody<Net::PeerListBody>();
    list->oldServerConnectionId = 2;
    // SetPeers builds the records on the manager and the message body then borrows the array.
    // HandlePeerList reads its own copy from the bytes and reports three peers.
    SetPeers({{0, true}, {2, false, false, {{{7}, 0}}, "127.0.0.1"}, {5}});
    KavexGCWriteBarrier(&list->peers, m_Manager->m_Peers);
    m_Manager->HandlePeerList(Message(nullptr, list));
    Net::PeerRecordBody* chosen = nullptr;
    bool self = false;
    EXPECT_TRUE(m_Manager->ChooseNewHost(chosen, self));
    ASSERT_NE(chosen, nullptr);
    // The default would take 2, the lowest peer that is not the host; 5 is the last record, so the
    // override answered.
    EXPECT_EQ(chosen->connectionId, 5);
    EXPECT_TRUE(self);
    KavexGCWriteBarrier(&m_Manager->m_Client, Net::NetworkClientCore::New());
    EXPECT_FALSE(m_Manager->HandleHostLoss(nullptr)); // the override keeps the loss
    EXPECT_TRUE(m_Manager->m_LostHost);
    ASSERT_NE(m_Manager->FindParkedPlayer(2, {7}, 0), nullptr);

    Net::PeerConnection* returning = StoredConnection(1, false); // at 127.0.0.1
    auto* request = Net::NewBody<Net::PlayerReattachBody>();
    request->oldConnectionId = 2;
    request->objectId = {7};
    request->playerControllerId = 0;
    // One byte of extra data, with payloadSize saying the same; the override reads it back as 42.
    auto* extra = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, 1));
    (*extra)[0] = 42;
    KavexGCWriteBarrier(&request->payload, extra);
    request->payloadSize = 1;
    m_Manager->HandleReconnectRequest(Message(returning, request));
    // The exact sequence also shows that each hook ran once and that the only choice was the one
    // the test asked for.
    EXPECT_EQ(ReactingMigrationManager::s_Calls, (std::vector<std::string>{"peers 3", "choose", "host lost", "returning with 42"}));
    EXPECT_TRUE(IsActive(hero->gameObject()));
    Net::PlayerSlot* slot = nullptr;
    EXPECT_TRUE(returning->GetPlayerHandle(0, slot));
}
// A new host's own peer list replaces the old one before the others
// reconnect: the address that counts is the one known when the players were
// parked.
TEST_F(NetworkMigrationManagerTest, AReconnectIsCheckedAgainstTheAddressKnownWhenThePlayerWasParked)
{
    ListenWithoutHost();
    Net::NetworkIdentity* hero = NewNetworked("hero");
    Net::ClientObjectScene::RegisterLocalObject({7}, GameObjectOf(hero));
    SetPeers({{0, true}, {2, false, false, {{{7}, 0}}, "127.0.0.1"}});
    KavexGCWriteBarrier(&m_Manager->m_Client, Net::NetworkClientCore::New());
    // This machine was peer 3, so the parked hero belongs to another peer, number 2.
    m_Manager->m_FormerConnectionId = 3;
    ASSERT_TRUE(m_Manager->HandleHostLoss(nullptr));
    // Peer 2 is gone from the current list, so its address can now only come from what was kept at
    // parking.
    SetPeers({{0, true}});
    auto* request = Net::NewBody<Net::PlayerReattachBody>();
    request->oldConnectionId = 2;
    request->objectId = {7};
    request->playerControllerId = 0;
    Net::PeerConnection* stranger = StoredConnection(3, false);
    KavexGCWriteBarrier(&stranger->m_Address, KavexStringNew("10.9.9.9"));
    {
        // The capture covers the refused request only, so nothing logged by the later, successful
        // one is counted.
        ScopedLogCapture capture;
        m_Manager->HandleReconnectRequest(Message(stranger, request));
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_FALSE(IsActive(hero->gameObject()));
    Net::PeerConnection* returning = StoredConnection(1, false); // at 127.0.0.1
    m_Manager->HandleReconnectRequest(Message(returning, request));
    EXPECT_TRUE(IsActive(hero->gameObject()));
    Net::PlayerSlot* slot = nullptr;
    EXPECT_TRUE(returning->GetPlayerHandle(0, slot));
}
} // namespace
