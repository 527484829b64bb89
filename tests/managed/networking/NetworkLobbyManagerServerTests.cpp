// The lobby manager's server side: validation, its start, seats for added
// players and refusals (45), ready states (43) and the game's start, the
// scene-loaded reports (44) queued in the lobby scene, removal and
// disconnect, and the way back to the lobby.
#include <algorithm>
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkLobbyTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Lobby = Net::NetworkLobbyManager;

// The helpers judge the lobby by what a connection would notice: which object stands behind its
// player id, and which messages were recorded for it.
class LobbyServerTest : public LobbyTest
{
protected:
    // Gives null both when the connection has no handle for the id and when the handle has no
    // object, so a refused player and an empty handle look alike to a test.
    KavexObject* PlayerObjectOf(Net::PeerConnection* connection, int16_t id)
    {
        Net::PlayerSlot* slot = nullptr;
        return connection->GetPlayerHandle(id, slot) && slot ? slot->m_GameObject : nullptr;
    }
    // Null becomes a printable text, so a missing player fails the comparison instead of crashing
    // the test.
    static std::string Name(KavexObject* gameObject) { return gameObject ? Net::NetworkObjectName(gameObject) : "<none>"; }
    // The ready states (seat, ready) sent to the connection.
    static std::vector<std::pair<int, bool>> ReadyStatesSentTo(int32_t connectionId)
    {
        // A ready state is two bytes, the seat and then 1 for ready. A message of another size is
        // passed over before its bytes are read.
        std::vector<std::pair<int, bool>> states;
        for (const SentMessage& message : SentTo(connectionId))
            if (message.type == Lobby::kReadyStateType && message.payload.size() == 2)
                states.push_back({message.payload[0], message.payload[1] == 1});
        return states;
    }
};

TEST_F(LobbyServerTest, ValidationBringsTheCountsIntoTheCapacityAndLowersACapacityAboveTheSeatNumbers)
{
    NewLobby();
    struct Case
    {
        int32_t capacity, perConnection, minimum;
        int32_t wantCapacity, wantPerConnection, wantMinimum;
        size_t warnings;
    };
    // Capacity is settled first and then bounds the others. In the first row 0 becomes 1, which
    // cuts 5 players per connection to 1, and the minimum -1 rises to 0. In the second row 0 per
    // connection rises to 1 and the minimum 9 drops to 4. 254 is the highest capacity kept, and
    // lowering 300 to it gives one warning, although all three values change.
    const Case cases[] = {
        {0, 5, -1, 1, 1, 0, 0},
        {4, 0, 9, 4, 1, 4, 0},
        {254, 254, 254, 254, 254, 254, 0},
        {300, 300, 300, 254, 254, 254, 1},
    };
    for (const Case& c : cases)
    {
        m_Lobby->m_PlayerCapacity = c.capacity;
        m_Lobby->m_PlayersPerConnectionLimit = c.perConnection;
        m_Lobby->m_MinimumPlayers = c.minimum;
        ScopedLogCapture capture;
        m_Lobby->OnValidate();
        EXPECT_EQ(m_Lobby->m_PlayerCapacity, c.wantCapacity) << c.capacity;
        EXPECT_EQ(m_Lobby->m_PlayersPerConnectionLimit, c.wantPerConnection) << c.capacity;
        EXPECT_EQ(m_Lobby->m_MinimumPlayers, c.wantMinimum) << c.capacity;
        EXPECT_EQ(capture.Count(), c.warnings) << c.capacity;
    }
}

TEST_F(LobbyServerTest, ValidationClearsTemplatesWithoutIdentityWithAWarningEachEvenWhenTheFilterIsSilent)
{
    NewLobby();
    // Valid templates have to survive, otherwise a validation that clears everything would pass
    // the checks below.
    m_Lobby->OnValidate();
    EXPECT_EQ(m_Lobby->m_LobbyPlayerTemplate, m_LobbyTemplate);
    EXPECT_EQ(m_Lobby->m_GamePlayerTemplate, GameObjectOf(m_GameTemplate));

    // Each template lacks an identity in its own way: one is a lobby player component on an object
    // without one, the other a plain game object.
    KavexObject* bare = NewComponent("bare", kNetworkingImage, "QuarnEngine.Networking", "NetworkLobbyPlayer");
    m_Lobby->m_LobbyPlayerTemplate = static_cast<Net::NetworkLobbyPlayer*>(bare);
    m_Lobby->m_GamePlayerTemplate = static_cast<QuarnEngine::GameObject*>(Net::NetworkGameObjectOf(NewWithoutIdentity("plain")));
    // The level is changed before the capture opens, so the two warnings counted below got through
    // in spite of the log filter.
    Net::LogFilter::set_currentLogLevel(6);
    ScopedLogCapture capture;
    m_Lobby->OnValidate();
    EXPECT_EQ(m_Lobby->m_LobbyPlayerTemplate, nullptr);
    EXPECT_EQ(m_Lobby->m_GamePlayerTemplate, nullptr);
    EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(LobbyServerTest, StartingWithoutBothSceneNamesErrsAndSetsNoHandlersAndWithBothSetsTheLobbysOwn)
{
    NewLobby();
    Net::MessageHandlerTable* handlers = Net::ReplicationServer::get_HandlerDictionary();
    for (const char* missing : {"lobby", "game"})
    {
        // Each round empties one of the names and puts both back at its end, so the other name is
        // valid every time.
        KavexString* lobby = m_Lobby->m_LobbySceneName;
        KavexString* game = m_Lobby->m_GameSceneName;
        (std::string(missing) == "lobby" ? m_Lobby->m_LobbySceneName : m_Lobby->m_GameSceneName) = KavexStringNew("");
        ScopedLogCapture capture;
        m_Lobby->OnServerStarting();
        EXPECT_EQ(capture.Count(), 1u) << missing;
        // The names are checked before anything is registered, so a failed start leaves none of
        // the three handlers behind.
        for (int16_t type : {Lobby::kReadyStateType, Lobby::kSceneLoadedType, Lobby::kReturnToLobbyType})
            EXPECT_FALSE(handlers->Contains(type)) << missing << " " << type;
        m_Lobby->m_LobbySceneName = lobby;
        m_Lobby->m_GameSceneName = game;
    }
    // Cleared so that the four seats can only come from this start.
    m_Lobby->m_LobbySeats = nullptr;
    m_Lobby->OnServerStarting();
    for (int16_t type : {Lobby::kReadyStateType, Lobby::kSceneLoadedType, Lobby::kReturnToLobbyType})
        EXPECT_TRUE(handlers->Contains(type)) << type;
    ASSERT_NE(m_Lobby->m_LobbySeats, nullptr);
    EXPECT_EQ(m_Lobby->m_LobbySeats->Length(), 4u);

    // The handler set is the lobby's own.
    Net::PeerConnection* connection = StoredConnection(1, true);
    Net::NetworkLobbyPlayer* player = NewLobbyPlayer(0, connection);
    handlers->FindHandler(Lobby::kReadyStateType)->Invoke(ReadyMessage(connection, 0, true));
    EXPECT_TRUE(player->m_IsReady);
}

TEST_F(LobbyServerTest, AddedPlayersTakeTheLowestFreeSeatUpToThePerConnectionLimit)
{
    NewLobby();
    m_Lobby->m_PlayersPerConnectionLimit = 2;
    Net::PeerConnection* first = StoredConnection(1, true);
    Net::PeerConnection* second = StoredConnection(2, true);
    // Player ids count per connection, seats across the whole lobby. The first connection gets
    // seat 0, the second seat 1, and the first one's second player seat 2, although its id is 1.
    m_Lobby->OnServerAddPlayerRequest(first, 0);
    m_Lobby->OnServerAddPlayerRequest(second, 0);
    m_Lobby->OnServerAddPlayerRequest(first, 1);
    // The index in this table is the expected seat.
    const std::pair<Net::PeerConnection*, int16_t> seated[] = {{first, 0}, {second, 0}, {first, 1}};
    for (int seat = 0; seat < 3; ++seat)
    {
        Net::NetworkLobbyPlayer* player = (*m_Lobby->m_LobbySeats)[seat];
        ASSERT_NE(player, nullptr) << seat;
        EXPECT_EQ(player->m_SeatIndex, seat);
        EXPECT_EQ(PlayerObjectOf(seated[seat].first, seated[seat].second), Net::NetworkGameObjectOf(player)) << seat;
    }

    RecordingTransport::sent.clear();
    // Three of the four seats are taken, so there would be room. It is the limit of 2 per
    // connection that refuses this third player.
    m_Lobby->OnServerAddPlayerRequest(first, 2);
    EXPECT_EQ(TypesSentTo(1), std::vector<int16_t>{Lobby::kAddPlayerFailedType});
    EXPECT_EQ(PlayerObjectOf(first, 2), nullptr);

    // Outside the lobby scene a request does nothing at all.
    SetSceneName("Game");
    RecordingTransport::sent.clear();
    // The second connection has one player of its two, so in the lobby scene this request would
    // succeed. Here it brings neither a player nor a refusal message.
    m_Lobby->OnServerAddPlayerRequest(second, 1);
    EXPECT_TRUE(RecordingTransport::sent.empty());
    EXPECT_EQ(PlayerObjectOf(second, 1), nullptr);
}

TEST_F(LobbyServerTest, AFifthConnectionOfAFullLobbyIsAcceptedButItsPlayerIsRefused)
{
    NewLobby();
    // Four connections with one player each fill all four seats.
    for (int32_t id = 1; id <= 4; ++id)
        m_Lobby->OnServerAddPlayerRequest(StoredConnection(id, true), 0);
    ASSERT_EQ(Net::NetworkManager::get_playerCount(), 4);
    Net::PeerConnection* fifth = StoredConnection(5, true);
    RecordingTransport::disconnects = 0;
    RecordingTransport::sent.clear();
    // What counts is the number of players against the capacity, and a count equal to it still
    // lets a connection in: four players, capacity four.
    m_Lobby->OnServerPeerConnected(fifth);
    EXPECT_EQ(RecordingTransport::disconnects, 0);
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"connected 5"});
    // A newcomer marks every seated player dirty, so that their state is sent again.
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ((*m_Lobby->m_LobbySeats)[seat]->get_dirtyBits(), 1u) << seat;

    ScopedLogCapture capture;
    // The refusal is seen on both sides, as a message to the connection and as one log entry on
    // the server.
    m_Lobby->OnServerAddPlayerRequest(fifth, 0);
    EXPECT_EQ(TypesSentTo(5), std::vector<int16_t>{Lobby::kAddPlayerFailedType});
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(m_Lobby->FindFreeSeat(), Lobby::kNoSeat);
}

TEST_F(LobbyServerTest, AConnectionIsRefusedOverTheCapacityOrOutsideTheLobbyScene)
{
    NewLobby();
    // With this capacity the one player added below fills the lobby without exceeding it, so each
    // case has to add its own ground for a refusal.
    m_Lobby->m_PlayerCapacity = 1;
    m_Lobby->m_PlayersPerConnectionLimit = 2;
    m_Lobby->OnServerAddPlayerRequest(StoredConnection(1, true), 0);
    struct Case
    {
        const char* name;
        int16_t extraPlayers;
        const char* scene;
    };
    for (const Case& c : {Case{"over capacity", 1, "Lobby"}, Case{"in the game", 0, "Game"}})
    {
        // The extra player of the first case brings the count to 2, over the capacity of 1. The
        // second case adds none and changes only the scene, so its refusal comes from the scene
        // alone.
        Net::PeerConnection* owner = StoredConnection(2, true);
        for (int16_t id = 0; id < c.extraPlayers; ++id)
            NewLobbyPlayer(9, owner, id);
        SetSceneName(c.scene);
        Net::PeerConnection* arriving = StoredConnection(3, true);
        RecordingTransport::disconnects = 0;
        LobbyLog().clear();
        ScopedLogCapture capture;
        m_Lobby->OnServerPeerConnected(arriving);
        EXPECT_EQ(RecordingTransport::disconnects, 1) << c.name;
        EXPECT_EQ(capture.Count(), 1u) << c.name;
        // A refused connection is dropped before the lobby's connected hook would run.
        EXPECT_TRUE(LobbyLog().empty()) << c.name;
        // The owner's players and the scene are put back, so the next case starts again from a
        // count of 1 in the lobby.
        Net::ReplicationServer::DestroyConnectionPlayers(owner);
        SetSceneName("Lobby");
    }
}

TEST_F(LobbyServerTest, TheGameStartsOnlyWhenEveryConnectionIsReadyAndTheMinimumIsMet)
{
    NewLobby();
    Net::PeerConnection* first = StoredConnection(1, true);
    Net::PeerConnection* second = StoredConnection(2, true);
    Net::NetworkLobbyPlayer* one = NewLobbyPlayer(0, first);
    Net::NetworkLobbyPlayer* two = NewLobbyPlayer(1, second);
    RecordingTransport::sent.clear();

    // One of the two connections is ready, which is not enough to start.
    m_Lobby->HandleReadyState(ReadyMessage(first, 0, true));
    EXPECT_TRUE(one->m_IsReady);
    EXPECT_TRUE(LobbyLog().empty());
    // The seat, not the player id, goes to every ready connection.
    const std::vector<std::pair<int, bool>> firstReady = {{0, true}};
    EXPECT_EQ(ReadyStatesSentTo(1), firstReady);
    EXPECT_EQ(ReadyStatesSentTo(2), firstReady);

    // Now both are ready but the minimum is 3, so only the minimum holds the game back. The
    // player's flag is set all the same.
    m_Lobby->m_MinimumPlayers = 3;
    m_Lobby->HandleReadyState(ReadyMessage(second, 0, true));
    EXPECT_TRUE(two->m_IsReady);
    EXPECT_TRUE(LobbyLog().empty());

    m_Lobby->m_MinimumPlayers = 2;
    // Stands for an entry left over from before. The start of the game must empty the list, or the
    // entry would be replayed in the new game scene.
    m_Lobby->AwaitingPlayers()->Add(static_cast<Net::AwaitingPlayer*>(KavexObjectNew(gKavexClassSlot<Net::AwaitingPlayer>)));
    // The player was ready already; repeating the message still runs the check again, now with a
    // minimum of 2.
    m_Lobby->HandleReadyState(ReadyMessage(second, 0, true));
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"all ready"});
    EXPECT_EQ(m_Lobby->AwaitingPlayers()->get_Count(), 0);

    // Taking the ready state back is stored but does not call the all-ready hook again, so the log
    // stays at one entry.
    m_Lobby->HandleReadyState(ReadyMessage(first, 0, false));
    EXPECT_FALSE(one->m_IsReady);
    EXPECT_EQ(LobbyLog().size(), 1u);
}

TEST_F(LobbyServerTest, AllPlayersReadyByDefaultChangesTheServerToTheGameScene)
{
    NewLobby(false);
    Net::PeerConnection* only = StoredConnection(1, true);
    NewLobbyPlayer(0, only);
    RecordingTransport::sent.clear();
    m_Lobby->HandleReadyState(ReadyMessage(only, 0, true));
    // The server's scene name has changed and the client is told. Other messages may go out along
    // with the scene change, so its type is searched for and the list is not compared as a whole.
    EXPECT_EQ(CorlibStringToUTF8(Net::NetworkManager::s_CurrentSceneName), "Game");
    const std::vector<int16_t> types = TypesSentTo(1);
    EXPECT_NE(std::find(types.begin(), types.end(), Net::NetworkManager::kSceneChangeType), types.end());
}

TEST_F(LobbyServerTest, MessagesForAnUnknownPlayerErrNamingTheIdAndChangeNothing)
{
    NewLobby();
    Net::PeerConnection* connection = StoredConnection(1, true);
    Net::NetworkLobbyPlayer* player = NewLobbyPlayer(0, connection);
    RecordingTransport::sent.clear();
    // 65536 has only zeros in its low 16 bits. Cut to a 16-bit player id before the lookup it
    // would become 0, the one player that exists, and the report would be taken for that player's.
    const struct
    {
        const char* name;
        std::function<void()> send;
        const char* id;
    } cases[] = {
        {"ready for 7", [&] { m_Lobby->HandleReadyState(ReadyMessage(connection, 7, true)); }, "7"},
        {"loaded for 3", [&] { m_Lobby->HandleSceneLoaded(SceneLoadedMessage(connection, 3)); }, "3"},
        {"loaded for 65536", [&] { m_Lobby->HandleSceneLoaded(SceneLoadedMessage(connection, 65536)); }, "65536"},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture capture;
        c.send();
        ASSERT_EQ(capture.Count(), 1u) << c.name;
        // The error must name the id as it was received, so 65536 may not show up shortened.
        EXPECT_NE(capture.Entry(0).message.find(c.id), std::string::npos) << c.name;
    }
    EXPECT_FALSE(player->m_IsReady);
    EXPECT_TRUE(RecordingTransport::sent.empty());
    EXPECT_EQ(m_Lobby->AwaitingPlayers()->get_Count(), 0);
}

TEST_F(LobbyServerTest, SceneLoadedReportsInTheLobbySceneWaitAndAreReplayedInOrderOnceTheGameSceneHasLoaded)
{
    NewLobby();
    Net::PeerConnection* first = StoredConnection(1, true);
    Net::PeerConnection* second = StoredConnection(2, true);
    NewLobbyPlayer(0, first);
    NewLobbyPlayer(1, second);
    // The reports arrive in the reverse of the seat order, so the replay below can be told apart
    // from a walk through the seats.
    m_Lobby->HandleSceneLoaded(SceneLoadedMessage(second, 0));
    m_Lobby->HandleSceneLoaded(SceneLoadedMessage(first, 0));
    EXPECT_EQ(m_Lobby->AwaitingPlayers()->get_Count(), 2);
    // A waiting report changes nothing yet: the connection keeps its lobby player.
    EXPECT_EQ(Name(PlayerObjectOf(second, 0)), "seat 1");

    SetSceneName("Game");
    m_Lobby->OnServerSceneLoaded(KavexStringNew("Game"));
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"replacing seat 1", "replacing seat 0"}));
    EXPECT_EQ(m_Lobby->AwaitingPlayers()->get_Count(), 0);
    // The suffix shows that each connection got an instantiated copy and not the template itself.
    EXPECT_EQ(Name(PlayerObjectOf(first, 0)), "game template(Clone)");
    EXPECT_EQ(Name(PlayerObjectOf(second, 0)), "game template(Clone)");
}

TEST_F(LobbyServerTest, ALoadedReportInTheGameSceneReplacesTheLobbyPlayerUnlessTheHookRefuses)
{
    NewLobby();
    Net::PeerConnection* connection = StoredConnection(1, true);
    // Player id 2 sits in seat 0. The report names the player id, so a lookup by seat would miss
    // this player.
    NewLobbyPlayer(0, connection, 2);
    SetSceneName("Game");

    // The hook is asked in both rounds, as the two log entries show, but on false the lobby player
    // stays. A refusal is not final: the same report succeeds once the hook allows it. The switch
    // is static and ends as true.
    RecordingLobbyManager::s_AllowReplacement = false;
    m_Lobby->HandleSceneLoaded(SceneLoadedMessage(connection, 2));
    EXPECT_EQ(Name(PlayerObjectOf(connection, 2)), "seat 0");

    RecordingLobbyManager::s_AllowReplacement = true;
    m_Lobby->HandleSceneLoaded(SceneLoadedMessage(connection, 2));
    EXPECT_EQ(Name(PlayerObjectOf(connection, 2)), "game template(Clone)");
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"replacing seat 0", "replacing seat 0"}));
}

TEST_F(LobbyServerTest, RemovingAPlayerEmptiesItsSeatAndResetsEveryOtherSeatWithOneNoticeEach)
{
    NewLobby();
    // Connection i + 1 holds seat i, and all three players start out ready, so that the reset of
    // the remaining ones can be seen.
    Net::PeerConnection* connections[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        connections[i] = StoredConnection(i + 1, true);
        NewLobbyPlayer(uint8_t(i), connections[i])->m_IsReady = true;
    }
    RecordingTransport::sent.clear();
    Net::PlayerSlot* leaving = nullptr;
    // The removal takes the connection's handle, so it is looked up while the player still has
    // one.
    ASSERT_TRUE(connections[1]->GetPlayerHandle(0, leaving));
    m_Lobby->OnServerRemovePlayerRequest(connections[1], leaving);

    EXPECT_EQ((*m_Lobby->m_LobbySeats)[1], nullptr);
    EXPECT_FALSE((*m_Lobby->m_LobbySeats)[0]->m_IsReady);
    EXPECT_FALSE((*m_Lobby->m_LobbySeats)[2]->m_IsReady);
    // One notice for each seat still taken and none for the emptied seat 1. Both remaining
    // connections get the same list, their own seat included.
    const std::vector<std::pair<int, bool>> notices = {{0, false}, {2, false}};
    EXPECT_EQ(ReadyStatesSentTo(1), notices);
    EXPECT_EQ(ReadyStatesSentTo(3), notices);
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"removed 2 0"});
}

TEST_F(LobbyServerTest, ADisconnectEmptiesTheSeatsOfThatConnectionOnly)
{
    NewLobby();
    Net::PeerConnection* staying = StoredConnection(1, true);
    Net::PeerConnection* leaving = StoredConnection(2, true);
    NewLobbyPlayer(0, staying);
    NewLobbyPlayer(1, leaving);
    m_Lobby->OnServerPeerDisconnected(leaving);
    EXPECT_NE((*m_Lobby->m_LobbySeats)[0], nullptr);
    EXPECT_EQ((*m_Lobby->m_LobbySeats)[1], nullptr);
    // Seats 2 and 3 are free as well; the search returns the lowest, the one just emptied.
    EXPECT_EQ(m_Lobby->FindFreeSeat(), 1);
}

TEST_F(LobbyServerTest, ReturningToTheLobbyPutsEachLobbyPlayerBackInPlaceOfItsGamePlayerNotReady)
{
    NewLobby();
    Net::PeerConnection* connection = StoredConnection(1, true);
    Net::NetworkLobbyPlayer* player = NewLobbyPlayer(0, connection);
    // Set so that the reset on the way back can be seen.
    player->m_IsReady = true;
    SetSceneName("Game");
    // The report swaps in a game player, but the lobby player's object has to live on, since the
    // return puts that very object back.
    m_Lobby->HandleSceneLoaded(SceneLoadedMessage(connection, 0));
    KavexObject* game = PlayerObjectOf(connection, 0);
    ASSERT_EQ(Name(game), "game template(Clone)");

    // The return gives the connection its lobby player again, clears the ready flag and moves the
    // server to the lobby scene.
    m_Lobby->HandleReturnToLobby(Message(connection, Net::NewBody<Net::NoFieldsBody>()));
    EXPECT_EQ(PlayerObjectOf(connection, 0), Net::NetworkGameObjectOf(player));
    EXPECT_FALSE(player->m_IsReady);
    EXPECT_EQ(CorlibStringToUTF8(Net::NetworkManager::s_CurrentSceneName), "Lobby");

    // Already in the lobby, the lobby player stays its own player.
    m_Lobby->ChangeServerScene(KavexStringNew("Lobby"));
    EXPECT_EQ(PlayerObjectOf(connection, 0), Net::NetworkGameObjectOf(player));
    // The handle alone could still point to a destroyed object. The change of scene must not
    // destroy the lobby player as though it were a game player to be replaced.
    EXPECT_TRUE(Net::NetworkObjectAlive(Net::NetworkGameObjectOf(player)));
}

TEST_F(LobbyServerTest, ReturningToTheLobbyWithoutAServerOnlyLogs)
{
    NewLobby();
    // Takes the running server away, so the return has nothing to act on.
    Net::ReplicationServer::Reset();
    ScopedLogCapture capture;
    m_Lobby->ReturnAllToLobby();
    EXPECT_EQ(capture.Count(), 1u);
    // The name is still null, so no scene change was begun before the server was found missing.
    EXPECT_EQ(Net::NetworkManager::s_CurrentSceneName, nullptr);
}
} // namespace
} // namespace NetworkingTests
