// The lobby manager's client side: its start, entering and leaving the lobby,
// the seats' ready states (43), a refused player (45), the request to return
// (46), the GUI's add-player and the lobby GUI.
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkLobbyTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Lobby = Net::NetworkLobbyManager;

// ConnectedClient has to run before GiveHandles, which writes to the peer it stored. What the
// lobby asks of the server is read back from the messages recorded for connection 1.
class LobbyClientTest : public LobbyTest
{
protected:
    // A client connected over connection 1, listed and active.
    Net::NetworkClientCore* ConnectedClient()
    {
        m_Peer = ReadyConnection(1);
        Net::NetworkClientCore* client = Net::NetworkClientCore::New(m_Peer);
        // The flag is static and is set by hand, as no real connect runs here to set it.
        Net::NetworkClientCore::s_ClientsActive = true;
        return client;
    }
    // The player handles of the peer: valid ones for the ids, -1 for the others.
    void GiveHandles(std::initializer_list<bool> valid)
    {
        // The ids count up from 0, so an id is also its handle's index in the list. {true, false,
        // true, true} gives four handles, of which the one at index 1 is then overwritten with -1.
        int16_t id = 0;
        for (bool isValid : valid)
        {
            m_Peer->SetPlayerHandle(Net::PlayerSlot::New(id));
            if (!isValid)
                m_Peer->m_PlayerHandles->get_Item(id)->m_PlayerControllerId = -1;
            ++id;
        }
    }
    // The add-player requests sent: their player ids.
    std::vector<int> AddPlayerIds()
    {
        std::vector<int> ids;
        // The player id is the first two payload bytes, low byte first: 2, 0 reads as 2. The size
        // is tested before either byte is touched.
        for (const SentMessage& message : SentTo(1))
            if (message.type == Net::ClientObjectScene::kAddPlayerType && message.payload.size() >= 2)
                ids.push_back(message.payload[0] | (message.payload[1] << 8));
        return ids;
    }

    // Null until ConnectedClient has run.
    Net::PeerConnection* m_Peer = nullptr;
};

TEST_F(LobbyClientTest, StartingSetsTheSeatsAndTheLobbysHandlersAndErrsForEachMissingTemplate)
{
    NewLobby();
    Net::NetworkClientCore* client = ConnectedClient();
    // Cleared first, so that the four seats found below can only come from the client's start.
    m_Lobby->m_LobbySeats = nullptr;
    m_Lobby->OnClientStarted(client);
    EXPECT_EQ(m_Lobby->m_LobbySeats->Length(), 4u);
    ASSERT_NE(client->m_Handlers->FindHandler(Lobby::kAddPlayerFailedType), nullptr);
    // Invoking the registered handler shows that it leads to this lobby's hook, which its mere
    // presence would not.
    client->m_Handlers->FindHandler(Lobby::kAddPlayerFailedType)->Invoke(Message(m_Peer, Net::NewBody<Net::NoFieldsBody>()));
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"add player failed"});
    // Seat 3 is the last of the four, so the upper end of the seat range is covered too.
    Net::NetworkLobbyPlayer* seated = NewLobbyPlayer(3);
    ASSERT_NE(client->m_Handlers->FindHandler(Lobby::kReadyStateType), nullptr);
    client->m_Handlers->FindHandler(Lobby::kReadyStateType)->Invoke(ReadyMessage(m_Peer, 3, true));
    EXPECT_TRUE(seated->m_IsReady);

    // With both templates gone, one start logs two errors: the first does not keep the second from
    // being reported. The capture opens only here, so the earlier start is not counted.
    m_Lobby->m_LobbyPlayerTemplate = nullptr;
    m_Lobby->m_GamePlayerTemplate = nullptr;
    ScopedLogCapture capture;
    m_Lobby->OnClientStarted(client);
    EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(LobbyClientTest, TheLobbyIsEnteredOnConnectAndOnTheLobbySceneWhileConnectedAndLeftElsewhereAndOnStop)
{
    NewLobby();
    Net::NetworkLobbyPlayer* seated = NewLobbyPlayer(1);
    seated->m_IsReady = true;
    Net::PeerConnection* connection = ReadyConnection(1);

    // Disconnected, the lobby scene's load touches no seat.
    m_Lobby->OnClientSceneLoaded(connection);
    EXPECT_TRUE(LobbyLog().empty());

    // The client is what makes the manager connected. The same scene-loaded call that did nothing
    // above now enters the lobby.
    m_Lobby->client = ConnectedClient();
    m_Lobby->OnClientSceneLoaded(connection);
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"client entered", "entered 1"}));
    // Entering the lobby drops the ready flag set at the top of the test.
    EXPECT_FALSE(seated->m_IsReady);

    // The log is emptied before each step, so every expected list holds the entries of one call
    // only.
    LobbyLog().clear();
    SetSceneName("Game");
    m_Lobby->OnClientSceneLoaded(connection);
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"client exited", "exited 1"}));

    LobbyLog().clear();
    // The lobby was already left with the change to the game scene, yet stopping runs the exit
    // hooks again: they are not limited to one call per entry.
    m_Lobby->OnClientStopping();
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"client exited", "exited 1"}));

    LobbyLog().clear();
    // Connecting enters the lobby by itself, even though the scene name is still that of the game.
    m_Lobby->OnClientConnected(connection);
    EXPECT_EQ(LobbyLog(), (std::vector<std::string>{"client entered", "entered 1"}));
}

TEST_F(LobbyClientTest, ASeatsReadyStateReachesItsPlayerAndABadSeatErrsNamingIt)
{
    NewLobby();
    Net::NetworkLobbyPlayer* seated = NewLobbyPlayer(2);
    Net::PeerConnection* server = ReadyConnection(1);
    m_Lobby->HandleSeatReadyState(ReadyMessage(server, 2, true));
    EXPECT_TRUE(seated->m_IsReady);
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"ready 2 true"});

    // Seat 1 is within the range but empty, 4 is the first number past the seats 0 to 3, and 255
    // is the highest a byte can hold. Each must give one error that contains the number, and no
    // hook call.
    for (uint8_t seat : {uint8_t(1), uint8_t(4), uint8_t(255)})
    {
        LobbyLog().clear();
        ScopedLogCapture capture;
        m_Lobby->HandleSeatReadyState(ReadyMessage(server, seat, false));
        ASSERT_EQ(capture.Count(), 1u) << int(seat);
        EXPECT_NE(capture.Entry(0).message.find(std::to_string(seat)), std::string::npos) << int(seat);
        EXPECT_TRUE(LobbyLog().empty()) << int(seat);
    }
    // The refused messages carried false, so one applied to the wrong seat would have cleared this
    // flag.
    EXPECT_TRUE(seated->m_IsReady);
}

TEST_F(LobbyClientTest, ARefusedPlayerReachesTheHook)
{
    NewLobby();
    m_Lobby->HandleAddPlayerFailed(Message(ReadyConnection(1), Net::NewBody<Net::NoFieldsBody>()));
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"add player failed"});
}

TEST_F(LobbyClientTest, ReturnToLobbyIsAskedOnlyThroughAConnectedClient)
{
    NewLobby();
    // Without a client the request reports false and sends nothing; with one it sends a single
    // message and reports true.
    EXPECT_FALSE(m_Lobby->RequestReturnToLobby());
    EXPECT_TRUE(RecordingTransport::sent.empty());

    m_Lobby->client = ConnectedClient();
    EXPECT_TRUE(m_Lobby->RequestReturnToLobby());
    EXPECT_EQ(TypesSentTo(1), std::vector<int16_t>{Lobby::kReturnToLobbyType});
}

TEST_F(LobbyClientTest, TheGuiAddsTheNextPlayerIdOrTheFirstFreeOneAndNothingWhenFull)
{
    NewLobby();
    struct Case
    {
        const char* name;
        std::initializer_list<bool> handles;
        std::vector<int> sent;
    };
    // Two handles use ids 0 and 1, so the next is 2. With four handles of which number 1 is
    // invalid, that gap is filled, and with four valid ones no request goes out.
    const Case cases[] = {
        {"two players", {true, true}, {2}},
        {"handle 1 free", {true, false, true, true}, {1}},
        {"full", {true, true, true, true}, {}},
    };
    for (const Case& c : cases)
    {
        // The clients and the client scene are static state, so each case first clears what the
        // one before it left.
        Net::NetworkClientCore::StopAllClients();
        Net::ClientObjectScene::Shutdown();
        ConnectedClient();
        GiveHandles(c.handles);
        // Cleared after the set-up, so that only the GUI's own request is counted.
        RecordingTransport::sent.clear();
        m_Lobby->AddPlayerFromGui();
        EXPECT_EQ(AddPlayerIds(), c.sent) << c.name;
    }
}

TEST_F(LobbyClientTest, TheGuiAddsNothingWithoutAnActiveClient)
{
    NewLobby();
    // No client was made in this test, so there is no connection to ask through.
    m_Lobby->AddPlayerFromGui();
    EXPECT_TRUE(RecordingTransport::sent.empty());
}

TEST_F(LobbyClientTest, TheLobbyGuiDrawsItsBoxInTheLobbySceneAndTheAddButtonOnlyWhileClientsRun)
{
    NewLobby();
    // No client runs yet, so the box is drawn alone.
    m_Lobby->OnGUI();
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0].kind, "box");
    EXPECT_EQ(Drawn()[0].x, 90);
    EXPECT_EQ(Drawn()[0].y, 180);
    EXPECT_EQ(Drawn()[0].width, 500);
    EXPECT_EQ(Drawn()[0].height, 150);

    ConnectedClient();
    RecordingTransport::sent.clear();
    Drawn().clear();
    // The press lands exactly on the button's top left corner, which counts as inside. The peer
    // has no player handles yet, so the id asked for is 0.
    PressAt(100, 300);
    m_Lobby->OnGUI();
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(Drawn()[1].kind, "button");
    EXPECT_EQ(Drawn()[1].x, 100);
    EXPECT_EQ(Drawn()[1].y, 300);
    EXPECT_EQ(Drawn()[1].width, 120);
    EXPECT_EQ(Drawn()[1].height, 20);
    EXPECT_EQ(AddPlayerIds(), std::vector<int>{0});

    // The client is still active, and each round breaks one condition only: in "Game" the GUI is
    // switched on but the scene is wrong, in "Lobby" the scene is right but the GUI is switched
    // off.
    for (const char* scene : {"Game", "Lobby"})
    {
        SetSceneName(scene);
        m_Lobby->m_DrawLobbyGui = std::string(scene) == "Game";
        Drawn().clear();
        m_Lobby->OnGUI();
        EXPECT_TRUE(Drawn().empty()) << scene;
    }
}
} // namespace
} // namespace NetworkingTests
