// The lobby player: its replicated state, taking its seat on the client, the
// ready and scene-loaded reports (43, 44), leaving, and its default GUI.
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkLobbyTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Player = Net::NetworkLobbyPlayer;

// Tests that expect traffic call NewConnectedLobby first and then NewClientPlayer, and read the
// result with SentTo(1). Tests that only call NewLobby leave m_Peer null and have no client on the
// lobby.
class LobbyPlayerTest : public LobbyTest
{
protected:
    // A lobby whose client is connected over connection 1.
    void NewConnectedLobby()
    {
        // The lobby comes first because the client is hung on m_Lobby. The peer's id 1 is what
        // SentTo and TypesSentTo filter the recorded packets by.
        NewLobby();
        m_Peer = ReadyConnection(1);
        m_Lobby->client = Net::NetworkClientCore::New(m_Peer);
    }
    // A lobby player of this client: local when asked, with its player id.
    Player* NewClientPlayer(uint8_t seat, bool local, int16_t playerId)
    {
        // No owner is passed, so nothing is attached on the server; the player id and the local
        // flag are set by hand on the identity instead.
        Player* player = NewLobbyPlayer(seat);
        Net::NetworkIdentity* identity = player->identity();
        identity->m_PlayerId = playerId;
        identity->m_IsLocalPlayerObject = local;
        return player;
    }
    // Runs WriteState on a fresh writer, expects it to report written data for both values of
    // initialState, and copies out exactly the segment's count of bytes.
    static std::vector<uint8_t> WrittenState(Player* player, bool initialState)
    {
        Net::MessageWriter* writer = Net::MessageWriter::New();
        EXPECT_TRUE(player->WriteState(writer, initialState));
        const Net::ByteSegment written = writer->Segment();
        return std::vector<uint8_t>(written.array->Data(), written.array->Data() + written.count);
    }
    QuarnEngine::SceneManagement::Scene CurrentScene() const { return {m_Scene->GetHandle()}; }
    // The scene manager's scene-loaded event for the scene under that name.
    void RaiseSceneLoaded(const char* name)
    {
        // The raiser is found by name and argument count, once for the whole run, and then invoked
        // through the runtime, so every listener on the event is reached as in a real load.
        static KavexMethod* const raise =
            QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::SceneManagement::SceneManager>, "Internal_SceneLoaded", 2);
        // The name has to be in place before the raise, because listeners decide by the scene's
        // current name whether to report it.
        SetSceneName(name);
        QuarnEngine::SceneManagement::Scene scene = CurrentScene();
        QuarnEngine::SceneManagement::LoadSceneMode mode = QuarnEngine::SceneManagement::LoadSceneMode::Single;
        // Both arguments are value types, so the array holds the addresses of the two locals,
        // which must outlive the invoke.
        void* arguments[] = {&scene, &mode};
        // An exception thrown by a listener comes back through this pointer, so a throwing
        // listener fails the test instead of passing unseen.
        KavexObject* exception = nullptr;
        KavexRuntimeInvoke(raise, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr);
    }

    Net::PeerConnection* m_Peer = nullptr;
};

TEST_F(LobbyPlayerTest, TheStateIsAlwaysMaskSeatAndReadyAndAZeroMaskChangesNothing)
{
    NewLobby();
    Player* player = NewLobbyPlayer(3);
    player->m_IsReady = true;
    // The bytes are mask 1, seat 3 and ready 1. The incremental write below gives the same three,
    // so the mask does not depend on what changed.
    EXPECT_EQ(WrittenState(player, true), (std::vector<uint8_t>{1, 3, 1}));
    EXPECT_EQ(WrittenState(player, false), (std::vector<uint8_t>{1, 3, 1}));

    Player* copy = NewLobbyPlayer(9);
    struct Case
    {
        std::vector<uint8_t> bytes;
        int seat;
        bool ready;
    };
    // The cases run in order on the same copy. The zero mask must come first, as it expects the
    // starting seat 9 and not ready: {0, 5, 1} leaves both alone, {1, 5, 1} then gives seat 5 and
    // ready, and {1, 2, 0} gives seat 2 and clears ready again.
    for (const Case& c : {Case{{0, 5, 1}, 9, false}, Case{{1, 5, 1}, 5, true}, Case{{1, 2, 0}, 2, false}})
    {
        copy->ReadState(Net::MessageReader::New(ArrayOf(c.bytes)), false);
        EXPECT_EQ(copy->m_SeatIndex, c.seat) << int(c.bytes[0]);
        EXPECT_EQ(copy->m_IsReady, c.ready) << int(c.bytes[0]);
    }
}

TEST_F(LobbyPlayerTest, StartingOnTheClientTakesTheSeatNotReady)
{
    NewLobby();
    Player* player = NewLobbyPlayer(9);
    // The helper was given seat 9, so slot 2 was not filled by it; finding the player there below
    // proves that the start took the seat.
    player->m_SeatIndex = 2;
    player->m_IsReady = true;
    player->OnClientSideStart();
    EXPECT_EQ((*m_Lobby->m_LobbySeats)[2], player);
    EXPECT_FALSE(player->m_IsReady);
    // The whole log is compared, so clearing the ready flag on start must not go through
    // OnReadyChanged, which would add a "ready 2 false" entry.
    EXPECT_EQ(LobbyLog(), std::vector<std::string>{"entered 2"});

    // A seat beyond the lobby's errs and is taken by nobody.
    player->m_SeatIndex = 200;
    // The capture opens after the successful start, so the one entry belongs to the start with
    // seat 200.
    ScopedLogCapture capture;
    player->OnClientSideStart();
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(LobbyPlayerTest, StartingWithoutALobbyManagerErrsAndTouchesNoSeat)
{
    NewLobby();
    Player* player = NewLobbyPlayer(9);
    player->m_SeatIndex = 1;
    player->m_IsReady = true;
    Net::NetworkManager* plain = Net::NetworkManager::New();
    // Two ways to have no lobby manager: no instance at all, and an instance of the base class,
    // which FindLobbyManager must also answer with null.
    for (Net::NetworkManager* instance : {static_cast<Net::NetworkManager*>(nullptr), plain})
    {
        Net::NetworkManager::s_Instance = instance;
        EXPECT_EQ(Player::FindLobbyManager(), nullptr);
        // A new capture for each round keeps the expected count at one error per start.
        ScopedLogCapture capture;
        player->OnClientSideStart();
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_EQ((*m_Lobby->m_LobbySeats)[1], nullptr);
    // A start that finds its lobby clears the flag, so a flag still true shows that this one
    // stopped before changing the player.
    EXPECT_TRUE(player->m_IsReady);
    EXPECT_TRUE(LobbyLog().empty());
}

TEST_F(LobbyPlayerTest, ReadyMessagesCarryThePlayerIdNotTheSeat)
{
    NewConnectedLobby();
    // Seat 1 and player id 3 differ on purpose: the first payload byte is 3, which could not come
    // from the seat.
    Player* player = NewClientPlayer(1, true, 3);
    player->SendReadyMessage();
    player->SendNotReadyMessage();
    const std::vector<SentMessage> sent = SentTo(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, Player::kReadyStateType);
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{3, 1}));
    EXPECT_EQ(sent[1].payload, (std::vector<uint8_t>{3, 0}));
}

TEST_F(LobbyPlayerTest, WithoutALobbyManagerNothingIsSent)
{
    NewConnectedLobby();
    Player* player = NewClientPlayer(0, true, 0);
    // The client stays connected over connection 1, so the missing instance is the only thing that
    // keeps the three calls below from sending.
    Net::NetworkManager::s_Instance = nullptr;
    player->SendReadyMessage();
    player->ReportSceneLoaded();
    player->OnSceneLoaded(CurrentScene(), QuarnEngine::SceneManagement::LoadSceneMode::Single);
    EXPECT_TRUE(RecordingTransport::sent.empty());
}

TEST_F(LobbyPlayerTest, OnlyScenesOtherThanTheLobbyAreReportedOncePerLocalLobbyPlayer)
{
    NewConnectedLobby();
    NewClientPlayer(0, true, 0);
    NewClientPlayer(1, true, 1);
    // The remote player shares id 0 with the first local one. If it reported too, a second {0}
    // would appear in the list below.
    NewClientPlayer(2, false, 0);
    RaiseSceneLoaded("Lobby");
    EXPECT_TRUE(RecordingTransport::sent.empty());

    // The same three players hear both loads. Here the name differs from the lobby scene, so the
    // two local ones report, in the order they were created, each with its id as a single byte.
    RaiseSceneLoaded("Game");
    std::vector<std::vector<uint8_t>> reports;
    for (const SentMessage& message : SentTo(1))
        if (message.type == Player::kSceneLoadedType)
            reports.push_back(message.payload);
    EXPECT_EQ(reports, (std::vector<std::vector<uint8_t>>{{0}, {1}}));
}

TEST_F(LobbyPlayerTest, ADisabledPlayerNoLongerHearsSceneLoads)
{
    NewConnectedLobby();
    Player* player = NewClientPlayer(0, true, 0);
    // The message is sent by hand. The same local player would report "Game" if it were still
    // listening, as the test above shows, so the empty record proves that it left the event.
    player->OnDisable();
    RaiseSceneLoaded("Game");
    EXPECT_TRUE(RecordingTransport::sent.empty());
}

TEST_F(LobbyPlayerTest, OnlyALocalPlayerThatIsNotReadyRemovesItself)
{
    NewConnectedLobby();
    Net::ClientObjectScene::SetReadyConnection(m_Peer);
    // The peer needs a slot for player 0, so that the one case allowed to remove itself has a
    // player to give up. It is set up once, and that case runs last.
    m_Peer->SetPlayerHandle(Net::PlayerSlot::New(int16_t(0)));
    struct Case
    {
        const char* name;
        bool local, ready;
        size_t removals;
    };
    for (const Case& c : {Case{"remote", false, false, 0}, Case{"ready", true, true, 0}, Case{"not ready", true, false, 1}})
    {
        Player* player = NewClientPlayer(0, c.local, 0);
        player->m_IsReady = c.ready;
        // Cleared after the player is made and before the call, so the count covers only this
        // case's removal.
        RecordingTransport::sent.clear();
        player->RemoveLocalPlayer();
        EXPECT_EQ(TypesSentTo(1).size(), c.removals) << c.name;
    }
}

TEST_F(LobbyPlayerTest, TheDefaultGuiPlacesOneColumnPerSeatWithItsRows)
{
    NewConnectedLobby();
    struct Case
    {
        const char* name;
        bool local, ready;
        std::vector<std::pair<std::string, float>> rows;
    };
    // Rows are 25 apart, starting at 200. A local player gets a second button at 250 only while it
    // is not ready, and a remote one gets labels alone.
    const Case cases[] = {
        {"local not ready", true, false, {{"label", 200}, {"button", 225}, {"button", 250}}},
        {"local ready", true, true, {{"label", 200}, {"button", 225}}},
        {"remote", false, true, {{"label", 200}, {"label", 225}}},
    };
    for (const Case& c : cases)
    {
        Player* player = NewClientPlayer(2, c.local, 0);
        player->m_IsReady = c.ready;
        Drawn().clear();
        player->OnGUI();
        // This must stop the test on a mismatch, because the loop below indexes the drawn controls
        // by the expected rows.
        ASSERT_EQ(Drawn().size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            EXPECT_EQ(Drawn()[i].kind, c.rows[i].first) << c.name << " " << i;
            // Columns are 100 apart: seat 0 is drawn at x 100, as the button test presses it, so
            // seat 2 lands at 100 + 2 * 100 = 300.
            EXPECT_EQ(Drawn()[i].x, 300) << c.name << " " << i;
            EXPECT_EQ(Drawn()[i].y, c.rows[i].second) << c.name << " " << i;
            EXPECT_EQ(Drawn()[i].width, 90) << c.name << " " << i;
            EXPECT_EQ(Drawn()[i].height, 20) << c.name << " " << i;
        }
    }
}

TEST_F(LobbyPlayerTest, TheGuiButtonsSendTheReadyStates)
{
    NewConnectedLobby();
    Player* player = NewClientPlayer(0, true, 4);
    // This is the exact corner of seat 0's second row and stays pressed for both draws. The button
    // at 250 is not pressed, so just two messages are expected.
    PressAt(100, 225);
    player->OnGUI();
    // No server answers in this test, so the flag is set by hand; the button at the same place
    // then sends 0 instead of 1.
    player->m_IsReady = true;
    player->OnGUI();
    const std::vector<SentMessage> sent = SentTo(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, (std::vector<uint8_t>{4, 1}));
    EXPECT_EQ(sent[1].payload, (std::vector<uint8_t>{4, 0}));
}

TEST_F(LobbyPlayerTest, TheGuiIsHiddenByEitherFlagOrOutsideTheLobbySceneAndDrawnWithoutALobby)
{
    NewConnectedLobby();
    Player* player = NewClientPlayer(0, false, 0);
    struct Case
    {
        const char* name;
        bool showOwn, drawLobby;
        const char* scene;
        bool hasLobby;
        bool drawn;
    };
    // Each hidden case has just one reason to be hidden. The last one would be hidden by both the
    // lobby flag and the scene, yet it is drawn, since without a lobby manager neither is
    // consulted.
    const Case cases[] = {
        {"own flag off", false, true, "Lobby", true, false},
        {"lobby flag off", true, false, "Lobby", true, false},
        {"game scene", true, true, "Game", true, false},
        {"no lobby", true, false, "Game", false, true},
    };
    for (const Case& c : cases)
    {
        player->m_ShowDefaultGui = c.showOwn;
        m_Lobby->m_DrawLobbyGui = c.drawLobby;
        SetSceneName(c.scene);
        // Set in every round, so the case without a lobby does not depend on where it stands in
        // the table.
        Net::NetworkManager::s_Instance = c.hasLobby ? m_Lobby : nullptr;
        Drawn().clear();
        player->OnGUI();
        EXPECT_EQ(!Drawn().empty(), c.drawn) << c.name;
    }
}
} // namespace
} // namespace NetworkingTests
