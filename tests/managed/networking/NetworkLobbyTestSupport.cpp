/*
 * Builds a lobby over the recording transport and collects what it does: hooks go to LobbyLog, GUI
 * controls to gDrawn, and packets to RecordingTransport::sent, which SentTo cuts back into
 * messages. The log, the controls, the press position and the manager's statics outlive a test, so
 * SetUp puts them back before each one. NewLobby has to run before NewLobbyPlayer if the player is
 * to land in the seat array. Messages for handlers are written and read back as bytes, so the
 * tests cover the wire format too. The registrations at the end let the recording classes be
 * created by name.
 */
#include "tests/managed/networking/NetworkLobbyTestSupport.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkGUIControls.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace NetworkingTests
{
std::vector<std::string>& LobbyLog()
{
    // A function-local static is built on first use, and the reference lets tests and SetUp clear
    // the same log that the hooks write to.
    static std::vector<std::string> log;
    return log;
}

namespace
{
// Reads the seat at the moment of the hook, so an entry shows the seat the player held then, not a
// later one.
std::string Seat(Net::NetworkLobbyPlayer* player)
{
    return std::to_string(player->m_SeatIndex);
}

// The recorder's callbacks capture nothing, so what they record and the position they compare with
// live at namespace scope.
std::vector<DrawnControl> gDrawn;
// Until PressAt is called, a button would have to sit at -1, -1 to answer true, so no lobby
// control counts as pressed.
float gPressX = -1;
float gPressY = -1;

void Record(const char* kind, QuarnEngine::Rect position, KavexString* text)
{
    // The text is converted at once, so a record holds its own characters and no reference to a
    // managed string.
    gDrawn.push_back({kind, position.m_X, position.m_Y, position.m_Width, position.m_Height, CorlibStringToUTF8(text)});
}

// The entries are matched by position, in the order label, box, button, field; swapping two of
// them would record one kind under another's name.
const Net::NetworkGUIControls kRecorder = {
    [](QuarnEngine::Rect position, KavexString* text) { Record("label", position, text); },
    [](QuarnEngine::Rect position, KavexString* text) { Record("box", position, text); },
    [](QuarnEngine::Rect position, KavexString* text) {
        // Recorded before answering, so a pressed button shows up in Drawn like the others.
        Record("button", position, text);
        // Only the exact corner counts, not the area. After PressAt(100, 225) a button at 100, 225
        // answers true, while one at 100, 200 does not, even if the two were to overlap.
        return position.m_X == gPressX && position.m_Y == gPressY;
    },
    [](QuarnEngine::Rect position, KavexString* text) {
        // Handing the text back unchanged stands for a user who typed nothing.
        Record("field", position, text);
        return text;
    },
};

// Lobby players of earlier tests never had their disable message: the
// scene manager's scene-loaded listeners start empty.
void ClearSceneLoadedListeners()
{
    // The event's static field is written directly, which drops all listeners at once without
    // knowing who they are.
    KavexField* field = KavexClassGetFieldFromName(gKavexClassSlot<QuarnEngine::SceneManagement::SceneManager>, "sceneLoaded");
    *static_cast<KavexObject**>(KavexFieldGetStaticAddress(field)) = nullptr;
}

// These statics are shared by all managers, so a value left by one test, such as a waiting
// connection or a running load, would be acted on by the next.
void ResetManagerStatics()
{
    Net::NetworkManager::s_Instance = nullptr;
    Net::NetworkManager::s_CurrentSceneName = nullptr;
    Net::NetworkManager::s_SceneLoad = nullptr;
    Net::NetworkManager::s_PendingReadyConnection = nullptr;
    Net::NetworkManager::s_LastAddress = nullptr;
    Net::NetworkManager::ClearStartPoints();
}
} // namespace

// True lets the replacement go ahead. SetUp restores it, so a test that turns it off does not
// affect the next.
bool RecordingLobbyManager::s_AllowReplacement = true;

void RecordingLobbyPlayer::OnEnteredLobby() { LobbyLog().push_back("entered " + Seat(this)); }
void RecordingLobbyPlayer::OnExitedLobby() { LobbyLog().push_back("exited " + Seat(this)); }
void RecordingLobbyPlayer::OnReadyChanged(bool readyState)
{
    // The seat comes before the state, so seat 0 becoming ready logs "ready 0 true".
    LobbyLog().push_back("ready " + Seat(this) + (readyState ? " true" : " false"));
}

void RecordingLobbyManager::AllPlayersReady() { LobbyLog().push_back("all ready"); }
void RecordingLobbyManager::LobbyServerPeerConnected(Net::PeerConnection* connection)
{
    LobbyLog().push_back("connected " + std::to_string(connection->m_ConnectionId));
}
void RecordingLobbyManager::LobbyServerPlayerRemoved(Net::PeerConnection* connection, int16_t playerId)
{
    LobbyLog().push_back("removed " + std::to_string(connection->m_ConnectionId) + " " + std::to_string(playerId));
}
bool RecordingLobbyManager::LobbyPlayerToGamePlayer(QuarnEngine::GameObject* lobbyPlayerObject, QuarnEngine::GameObject*)
{
    // Only the lobby object is named. Objects from NewLobbyPlayer are called "seat" and their
    // number, so seat 1 logs "replacing seat 1".
    LobbyLog().push_back("replacing " + Net::NetworkObjectName(lobbyPlayerObject));
    return s_AllowReplacement;
}
void RecordingLobbyManager::LobbyClientEntered() { LobbyLog().push_back("client entered"); }
void RecordingLobbyManager::LobbyClientExited() { LobbyLog().push_back("client exited"); }
void RecordingLobbyManager::LobbyAddPlayerFailed() { LobbyLog().push_back("add player failed"); }

void LobbyTest::SetUp()
{
    ReplicationServerTest::SetUp();
    ResetSceneManagerForTests();
    // The scene must exist before SetSceneName, which writes through m_Scene.
    m_Scene = GetSceneManager().CreateScene();
    GetSceneManager().SetActiveScene(m_Scene);
    SetSceneName("Lobby");
    ResetManagerStatics();
    ClearSceneLoadedListeners();
    LobbyLog().clear();
    RecordingLobbyManager::s_AllowReplacement = true;
    gDrawn.clear();
    gPressX = gPressY = -1;
    // From here on the GUIs draw into gDrawn. TearDown passes null to take the recorder out again.
    Net::NetworkSetGUIControlsForTests(&kRecorder);
    ListenWithoutHost();
}

void LobbyTest::TearDown()
{
    Net::NetworkSetGUIControlsForTests(nullptr);
    // The statics and the listeners are cleared before the collection below, as whatever they
    // still refer to would otherwise stay reachable and not be finalized.
    ResetManagerStatics();
    ClearSceneLoadedListeners();
    ReplicationServerTest::TearDown();
    ResetSceneManagerForTests();
    // The connections' channel queues go with their finalizers, not at exit.
    Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
    // Must follow the collection, which is what finds the objects whose finalizers are run here.
    Scripting::RunPendingFinalizers();
}

void LobbyTest::SetSceneName(const char* name)
{
    // The scene takes its name from its path, so a bare name without folder or extension serves as
    // both.
    m_Scene->SetPath(name);
}

Net::NetworkLobbyManager* LobbyTest::NewLobby(bool recording)
{
    // Both classes are made by their registered names, so the recording one gets its overrides
    // from the registration at the end.
    KavexObject* component = recording ? NewComponent("lobby", kNetworkingTestsImage, "NetworkingTests", "RecordingLobbyManager")
                                       : NewComponent("lobby", kNetworkingImage, "QuarnEngine.Networking", "NetworkLobbyManager");
    m_Lobby = static_cast<Net::NetworkLobbyManager*>(component);
    m_Lobby->set_lobbyScene(KavexStringNew("Lobby"));
    m_Lobby->m_GameSceneName = KavexStringNew("Game");
    // The template carries the recording player too, so lobby players the manager makes from it
    // log their reactions like those made by hand.
    Net::NetworkIdentity* lobbyTemplate = NewNetworked("lobby template", {"RecordingLobbyPlayer"});
    m_LobbyTemplate = static_cast<Net::NetworkLobbyPlayer*>(BehaviourAt(lobbyTemplate, 0));
    m_Lobby->m_LobbyPlayerTemplate = m_LobbyTemplate;
    m_GameTemplate = NewNetworked("game template");
    m_Lobby->m_GamePlayerTemplate = GameObjectOf(m_GameTemplate);
    // Creates the seat array, whose length NewLobbyPlayer reads without checking for null.
    m_Lobby->EnsureSeats();
    return m_Lobby;
}

Net::NetworkLobbyPlayer* LobbyTest::NewLobbyPlayer(uint8_t seat, Net::PeerConnection* owner, int16_t playerId)
{
    const std::string name = "seat " + std::to_string(seat);
    Net::NetworkIdentity* identity = NewNetworked(name.c_str(), {"RecordingLobbyPlayer"});
    auto* player = static_cast<Net::NetworkLobbyPlayer*>(BehaviourAt(identity, 0));
    player->m_SeatIndex = seat;
    // A seat past the array, or a player made before the lobby, keeps its index but gets no slot;
    // that is how a test makes a player with an invalid seat. The slot belongs to a managed array,
    // so the store goes through the write barrier.
    if (m_Lobby && seat < m_Lobby->m_LobbySeats->Length())
        KavexGCWriteBarrier(&(*m_Lobby->m_LobbySeats)[seat], player);
    if (owner)
    {
        // Done last, so whatever attaching sets off already finds the seat index and the slot
        // filled. A refusal fails the test, but the player is still returned.
        EXPECT_TRUE(Net::ReplicationServer::AttachPlayer(owner, GameObjectOf(identity), playerId));
    }
    return player;
}

Net::ReceivedMessage* LobbyTest::Message(Net::PeerConnection* from, Net::NetworkMessageBase* body)
{
    Net::MessageWriter* writer = Net::MessageWriter::New();
    body->WriteTo(writer);
    auto* message = static_cast<Net::ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<Net::ReceivedMessage>));
    message->conn = from;
    // The reader starts at the body itself: the size and type header that SentTo skips is not part
    // of these bytes.
    message->reader = Net::MessageReader::New(writer->CopyBytes());
    return message;
}

Net::ReceivedMessage* LobbyTest::ReadyMessage(Net::PeerConnection* from, uint8_t slotId, bool ready)
{
    auto* body = Net::NewBody<Net::ReadyStateBody>();
    body->slotId = slotId;
    body->readyState = ready;
    return Message(from, body);
}

// The id travels as a 32-bit value, wider than the int16_t ids used elsewhere, so a test can also
// send one that no player can have.
Net::ReceivedMessage* LobbyTest::SceneLoadedMessage(Net::PeerConnection* from, int32_t playerId)
{
    auto* body = Net::NewBody<Net::IntegerBody>();
    body->value = playerId;
    return Message(from, body);
}

std::vector<LobbyTest::SentMessage> LobbyTest::SentTo(int32_t connectionId)
{
    std::vector<SentMessage> messages;
    for (const SentPacket& packet : RecordingTransport::sent)
    {
        if (packet.connection != connectionId)
            continue;
        // A packet can hold several messages, each a 16-bit size and a 16-bit type, low byte
        // first, and then the payload. The bytes 2, 0, 43, 0, 3, 1 give type 43 with payload {3,
        // 1}. Fewer than four bytes left end the loop.
        for (size_t at = 0; at + 4 <= packet.bytes.size();)
        {
            const size_t size = packet.bytes[at] | (packet.bytes[at + 1] << 8);
            const int16_t type = int16_t(packet.bytes[at + 2] | (packet.bytes[at + 3] << 8));
            const auto begin = packet.bytes.begin() + std::ptrdiff_t(at + 4);
            // A size larger than what is left is cut to the rest of the packet, so the copy stays
            // inside it; the step below then moves past the end and the loop stops.
            messages.push_back({type, std::vector<uint8_t>(begin, begin + std::ptrdiff_t(std::min(size, packet.bytes.size() - at - 4)))});
            at += 4 + size;
        }
    }
    return messages;
}

std::vector<int16_t> LobbyTest::TypesSentTo(int32_t connectionId)
{
    std::vector<int16_t> types;
    for (const SentMessage& message : SentTo(connectionId))
        types.push_back(message.type);
    return types;
}

std::vector<DrawnControl>& LobbyTest::Drawn()
{
    // Returned by reference, so a test can clear the controls between two draws and see only the
    // second.
    return gDrawn;
}

void LobbyTest::PressAt(float x, float y)
{
    // The position holds for every later draw until the next call or the next SetUp.
    gPressX = x;
    gPressY = y;
}
} // namespace NetworkingTests

using namespace NetworkingTests;

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "RecordingLobbyPlayer", RecordingLobbyPlayer, Net::NetworkLobbyPlayer)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    // The virtual flag and the hook's own name make this an override in the runtime class, so a
    // call to the hook made through the runtime lands in the recorder.
    kx.Method<&Self::OnEnteredLobby>("OnEnteredLobby", kVirtual);
    kx.Method<&Self::OnExitedLobby>("OnExitedLobby", kVirtual);
    kx.Method<&Self::OnReadyChanged>("OnReadyChanged", kVirtual);
KX_END()

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "RecordingLobbyManager", RecordingLobbyManager, Net::NetworkLobbyManager)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    // A hook declared in the struct but left out of this list would not be known to the runtime
    // class, and its entry would be missing from the log.
    kx.Method<&Self::AllPlayersReady>("AllPlayersReady", kVirtual);
    kx.Method<&Self::LobbyServerPeerConnected>("LobbyServerPeerConnected", kVirtual);
    kx.Method<&Self::LobbyServerPlayerRemoved>("LobbyServerPlayerRemoved", kVirtual);
    kx.Method<&Self::LobbyPlayerToGamePlayer>("LobbyPlayerToGamePlayer", kVirtual);
    kx.Method<&Self::LobbyClientEntered>("LobbyClientEntered", kVirtual);
    kx.Method<&Self::LobbyClientExited>("LobbyClientExited", kVirtual);
    kx.Method<&Self::LobbyAddPlayerFailed>("LobbyAddPlayerFailed", kVirtual);
KX_END()
