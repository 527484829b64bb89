// QuarnEngine.Networking.NetworkLobbyManager: the settings and their
// validation, the seats, and the class with its overrides of the manager's
// hooks and its own lobby hooks.
#include "managed/networking/NetworkLobbyManager.h"
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/PeerConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

// One record per incoming message kind, kept between messages so that a handler need not allocate.
// A record's contents last only until the next message of its kind is read, so a handler takes
// what it needs before it returns.
ReadyStateBody* NetworkLobbyManager::s_ReadyStateIn;
IntegerBody* NetworkLobbyManager::s_SceneLoadedIn;
ReadyStateBody* NetworkLobbyManager::s_ReadyStateOut;

namespace
{
// Tests the low bound first, so if the bounds ever crossed, a value under low would still give
// low. OnValidate avoids that by making the capacity at least 1 before using it as the high bound.
template <typename T>
T Clamped(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

// Unlike LobbyDebug this asks no log filter, so a setting changed by OnValidate is reported
// whatever the log level.
void AlwaysWarn(const std::string& text)
{
    QuarnEngine::DebugLogWarning(CorlibStringFromUTF8("NetworkLobbyManager: " + text), nullptr);
}

// A null object counts as having no identity, so GetComponent is not reached with null.
bool HasIdentity(QuarnEngine::GameObject* gameObject)
{
    return gameObject && QuarnEngine::GetComponent<NetworkIdentity>(gameObject);
}
} // namespace

void NetworkLobbyManager::ctor()
{
    // The base's construction comes first, and the lobby's defaults are laid over it.
    Construct(this);
    m_DrawLobbyGui = true;
    m_PlayerCapacity = 4;
    m_PlayersPerConnectionLimit = 1;
    // Called for its side effect: it creates the waiting list, and the returned pointer is not
    // needed here.
    AwaitingPlayers();
}

// The lobby scene doubles as the base manager's offline scene, so both fields are written
// together. Setting m_LobbySceneName alone would leave the two names apart. The write barriers
// tell the garbage collector about the stored references.
void NetworkLobbyManager::set_lobbyScene(KavexString* name)
{
    KavexGCWriteBarrier(&m_LobbySceneName, name);
    KavexGCWriteBarrier(&m_OfflineSceneName, name);
}

// The capacity is settled first because the two limits below are clamped against it. With capacity
// 300, per-connection limit 0 and minimum 500, the results are 254, 1 and 254. The property
// setters store their values unchecked, so these ranges hold only after this has run.
void NetworkLobbyManager::OnValidate()
{
    if (m_PlayerCapacity < 1)
        m_PlayerCapacity = 1;
    else if (m_PlayerCapacity > kMaxCapacity)
    {
        // Seat indices are bytes and 255 is kNoSeat, so 254 seats use the indices 0 to 253. The
        // text is built before the assignment below, so it names the rejected value.
        AlwaysWarn("a capacity of " + std::to_string(m_PlayerCapacity) + " has no seat numbers; lowered to " +
                   std::to_string(kMaxCapacity));
        m_PlayerCapacity = kMaxCapacity;
    }
    // The lower bounds differ on purpose: a connection may hold at least one player, while a
    // minimum of 0 stays valid and means there is none.
    m_PlayersPerConnectionLimit = Clamped(m_PlayersPerConnectionLimit, 1, m_PlayerCapacity);
    m_MinimumPlayers = Clamped(m_MinimumPlayers, 0, m_PlayerCapacity);
    // The lobby template is held as a component, so its game object is fetched for the check; the
    // game template below is already a game object. A template that is simply unset passes without
    // a warning.
    if (m_LobbyPlayerTemplate && !HasIdentity(ManagerGameObject(m_LobbyPlayerTemplate)))
    {
        AlwaysWarn("the lobby player template has no NetworkIdentity; the reference is cleared");
        KavexGCWriteBarrier(&m_LobbyPlayerTemplate, static_cast<NetworkLobbyPlayer*>(nullptr));
    }
    if (m_GamePlayerTemplate && !HasIdentity(m_GamePlayerTemplate))
    {
        AlwaysWarn("the game player template has no NetworkIdentity; the reference is cleared");
        KavexGCWriteBarrier(&m_GamePlayerTemplate, static_cast<QuarnEngine::GameObject*>(nullptr));
    }
}

// An array that already has seats is kept as it is, so a later change of capacity does not resize
// it and seated players keep their indices. An empty array counts as missing and is replaced on
// the next call.
void NetworkLobbyManager::EnsureSeats()
{
    if (m_LobbySeats && m_LobbySeats->Length() > 0)
        return;
    // Clamped again because the capacity setter accepts any number. A capacity of -3 gives 0 seats
    // rather than a huge count after the cast to unsigned.
    const uintptr_t count = uintptr_t(Clamped(m_PlayerCapacity, 0, kMaxCapacity));
    KavexGCWriteBarrier(&m_LobbySeats, static_cast<LobbySeatArray*>(KavexArrayNew(gKavexClassSlot<NetworkLobbyPlayer>, count)));
}

// Compares scene names, and looks only at the first loaded scene; further scenes loaded beside it
// do not affect the answer.
bool NetworkLobbyManager::InLobbyScene()
{
    return ManagerTextsEqual(FirstLoadedSceneName(), m_LobbySceneName);
}

// Code in this class should go through this method rather than the field, which
// set_awaitingPlayers can set to null.
AwaitingPlayerList* NetworkLobbyManager::AwaitingPlayers()
{
    if (!m_AwaitingPlayers)
        KavexGCWriteBarrier(&m_AwaitingPlayers, static_cast<AwaitingPlayerList*>(KavexObjectNew(gKavexClassSlot<AwaitingPlayerList>)));
    return m_AwaitingPlayers;
}

MessageHandler* NetworkLobbyManager::LobbyHandler(const char* name)
{
    // The method is found by its name and its single parameter, so each handler must be registered
    // below under the same name and take one ReceivedMessage pointer, even if it ignores it.
    // Renaming a handler means changing the string at its AddHandler call too. The search starts
    // from this class, not from the object's own class.
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkLobbyManager>, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, this, method));
}

void NetworkLobbyManager::LobbyDebug(const std::string& text)
{
    // The filter only saves the logging; the caller has already built the text by then.
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkLobbyManager: " + text);
}

NetworkLobbyPlayer* NetworkLobbyManager::SeatedPlayer(int32_t seat)
{
    // The sign is tested before the cast, since a negative seat would become a very large unsigned
    // number. With 4 seats, seats 0 to 3 are looked up, while 4 and kNoSeat both give null.
    if (!m_LobbySeats || seat < 0 || uintptr_t(seat) >= m_LobbySeats->Length())
        return nullptr;
    NetworkLobbyPlayer* player = (*m_LobbySeats)[seat];
    // A managed reference can outlive its engine object, so a non-null entry is also checked for
    // life. A seat whose player was destroyed therefore reads as empty here.
    return player && NetworkObjectAlive(player) ? player : nullptr;
}

// ---- registration

namespace
{
// Holds bodies that exist only to be registered. They run on ordinary NetworkLobbyManager objects,
// so this struct must add no fields and no C++ virtual functions, or its layout would no longer
// match theirs.
struct NetworkLobbyManagerMembers : NetworkLobbyManager
{
    // The defaults of the lobby hooks.
    void Nothing() {}
    void NothingFor(PeerConnection*) {}
    void NothingForScene(KavexString*) {}
    void NothingForClient(NetworkClientCore*) {}
    void NothingForPlayer(PeerConnection*, int16_t) {}
    QuarnEngine::GameObject* NoObject(PeerConnection*, int16_t) { return nullptr; }
    bool GoOn(QuarnEngine::GameObject*, QuarnEngine::GameObject*) { return true; }

    // The accessors of the settings.
    bool get_drawLobbyGui() { return m_DrawLobbyGui; }
    void set_drawLobbyGui(bool draw) { m_DrawLobbyGui = draw; }
    int32_t get_playerCapacity() { return m_PlayerCapacity; }
    // Stores the number as given and leaves the seats alone; OnValidate and EnsureSeats do the
    // clamping.
    void set_playerCapacity(int32_t capacity) { m_PlayerCapacity = capacity; }
    int32_t get_playersPerConnectionLimit() { return m_PlayersPerConnectionLimit; }
    void set_playersPerConnectionLimit(int32_t limit) { m_PlayersPerConnectionLimit = limit; }
    int32_t get_minimumPlayers() { return m_MinimumPlayers; }
    void set_minimumPlayers(int32_t minimum) { m_MinimumPlayers = minimum; }
    NetworkLobbyPlayer* get_lobbyPlayerTemplate() { return m_LobbyPlayerTemplate; }
    void set_lobbyPlayerTemplate(NetworkLobbyPlayer* player) { KavexGCWriteBarrier(&m_LobbyPlayerTemplate, player); }
    QuarnEngine::GameObject* get_gamePlayerTemplate() { return m_GamePlayerTemplate; }
    void set_gamePlayerTemplate(QuarnEngine::GameObject* player) { KavexGCWriteBarrier(&m_GamePlayerTemplate, player); }
    KavexString* get_lobbyScene() { return m_LobbySceneName; }
    KavexString* get_gameScene() { return m_GameSceneName; }
    void set_gameScene(KavexString* name) { KavexGCWriteBarrier(&m_GameSceneName, name); }
    // Returns the field as it stands, possibly null, and does not create the list as
    // AwaitingPlayers() does.
    AwaitingPlayerList* get_awaitingPlayers() { return m_AwaitingPlayers; }
    void set_awaitingPlayers(AwaitingPlayerList* players) { KavexGCWriteBarrier(&m_AwaitingPlayers, players); }
    LobbySeatArray* get_lobbySeats() { return m_LobbySeats; }
    void set_lobbySeats(LobbySeatArray* seats) { KavexGCWriteBarrier(&m_LobbySeats, seats); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "AwaitingPlayer", AwaitingPlayer, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(connection)
    KX_FIELD(lobbyPlayer)
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", AwaitingPlayerList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // The name List`1 is shared by lists of every element type, so this ties the instantiation to
    // its open generic definition.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkLobbyManager", NetworkLobbyManager, NetworkManager)
    using M = NetworkLobbyManagerMembers;
    // Used for the overrides and hooks at the end of the table, which must be virtual for a
    // managed subclass to replace them.
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_DrawLobbyGui", &Self::m_DrawLobbyGui, kKavexFieldPrivate);
    // The attribute goes to the field registered just before it, so each of these pairs must stay
    // together when fields are added or moved.
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_PlayerCapacity", &Self::m_PlayerCapacity, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_PlayersPerConnectionLimit", &Self::m_PlayersPerConnectionLimit, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_MinimumPlayers", &Self::m_MinimumPlayers, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_LobbyPlayerTemplate", &Self::m_LobbyPlayerTemplate, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_GamePlayerTemplate", &Self::m_GamePlayerTemplate, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_LobbySceneName", &Self::m_LobbySceneName, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_GameSceneName", &Self::m_GameSceneName, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    // The waiting list and the seats are run-time state, so they carry no SerializeField, unlike
    // the settings above.
    kx.Field("m_AwaitingPlayers", &Self::m_AwaitingPlayers, kKavexFieldPrivate);
    kx.Field("m_LobbySeats", &Self::m_LobbySeats, kKavexFieldPrivate);
    kx.StaticField("s_ReadyStateIn", &NetworkLobbyManager::s_ReadyStateIn, kKavexFieldPrivate);
    kx.StaticField("s_SceneLoadedIn", &NetworkLobbyManager::s_SceneLoadedIn, kKavexFieldPrivate);
    kx.StaticField("s_ReadyStateOut", &NetworkLobbyManager::s_ReadyStateOut, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&M::get_drawLobbyGui>("get_drawLobbyGui");
    kx.Method<&M::set_drawLobbyGui>("set_drawLobbyGui");
    kx.Method<&M::get_playerCapacity>("get_playerCapacity");
    kx.Method<&M::set_playerCapacity>("set_playerCapacity");
    kx.Method<&M::get_playersPerConnectionLimit>("get_playersPerConnectionLimit");
    kx.Method<&M::set_playersPerConnectionLimit>("set_playersPerConnectionLimit");
    kx.Method<&M::get_minimumPlayers>("get_minimumPlayers");
    kx.Method<&M::set_minimumPlayers>("set_minimumPlayers");
    kx.Method<&M::get_lobbyPlayerTemplate>("get_lobbyPlayerTemplate");
    kx.Method<&M::set_lobbyPlayerTemplate>("set_lobbyPlayerTemplate");
    kx.Method<&M::get_gamePlayerTemplate>("get_gamePlayerTemplate");
    kx.Method<&M::set_gamePlayerTemplate>("set_gamePlayerTemplate");
    kx.Method<&M::get_lobbyScene>("get_lobbyScene");
    // Taken from the manager itself, not the accessor struct, because this setter also updates the
    // offline scene.
    kx.Method<&Self::set_lobbyScene>("set_lobbyScene");
    kx.Method<&M::get_gameScene>("get_gameScene");
    kx.Method<&M::set_gameScene>("set_gameScene");
    kx.Method<&M::get_awaitingPlayers>("get_awaitingPlayers");
    kx.Method<&M::set_awaitingPlayers>("set_awaitingPlayers");
    kx.Method<&M::get_lobbySeats>("get_lobbySeats");
    kx.Method<&M::set_lobbySeats>("set_lobbySeats");
    KX_METHOD(OnValidate)
    KX_METHOD(OnGUI)
    KX_METHOD(FindFreeSeat)
    KX_STATIC(CountReadyPlayers)
    KX_METHOD(CheckAllSeatsReady)
    KX_METHOD(ReturnAllToLobby)
    KX_METHOD(SceneLoadedForPlayer)
    KX_METHOD(EnterLobbyOnClient)
    KX_METHOD(ExitLobbyOnClient)
    KX_METHOD(RequestReturnToLobby)
    KX_METHOD(AddPlayerFromGui)
    KX_METHOD(HandleReadyState)
    KX_METHOD(HandleSceneLoaded)
    KX_METHOD(HandleReturnToLobby)
    KX_METHOD(HandleSeatReadyState)
    KX_METHOD(HandleAddPlayerFailed)
    // The manager's hooks this class overrides.
    kx.Method<&Self::LobbyOnHostStarting>("OnHostStarting", kVirtual);
    kx.Method<&Self::LobbyOnHostStopping>("OnHostStopping", kVirtual);
    kx.Method<&Self::LobbyOnServerStarting>("OnServerStarting", kVirtual);
    kx.Method<&Self::LobbyOnServerPeerConnected>("OnServerPeerConnected", kVirtual);
    kx.Method<&Self::LobbyOnServerPeerDisconnected>("OnServerPeerDisconnected", kVirtual);
    kx.Method<&Self::LobbyOnServerAddPlayerRequest>("OnServerAddPlayerRequest", kVirtual);
    kx.Method<&Self::LobbyOnServerRemovePlayerRequest>("OnServerRemovePlayerRequest", kVirtual);
    // Replaces the base's scene change, the call by which OwnAllPlayersReady starts the game.
    kx.Method<&Self::LobbyChangeServerScene>("ChangeServerScene", kVirtual);
    kx.Method<&Self::LobbyOnServerSceneLoaded>("OnServerSceneLoaded", kVirtual);
    kx.Method<&Self::LobbyOnClientStarted>("OnClientStarted", kVirtual);
    kx.Method<&Self::LobbyOnClientConnected>("OnClientConnected", kVirtual);
    kx.Method<&Self::LobbyOnClientDisconnected>("OnClientDisconnected", kVirtual);
    kx.Method<&Self::LobbyOnClientStopping>("OnClientStopping", kVirtual);
    kx.Method<&Self::LobbyOnClientSceneLoaded>("OnClientSceneLoaded", kVirtual);
    // The lobby hooks with their defaults, in slot order.
    kx.Method<&M::Nothing>("LobbyHostStarting", kVirtual);
    // One body can stand behind several names. It has to match the parameters and return type that
    // the hook declares in the header, so a hook with a new signature needs a default of its own.
    kx.Method<&M::Nothing>("LobbyHostStopping", kVirtual);
    kx.Method<&M::Nothing>("LobbyServerStarting", kVirtual);
    kx.Method<&M::NothingFor>("LobbyServerPeerConnected", kVirtual);
    kx.Method<&M::NothingFor>("LobbyServerPeerDisconnected", kVirtual);
    kx.Method<&M::NothingForScene>("LobbyServerSceneLoaded", kVirtual);
    // Both creation hooks share the null default, which makes the caller fall back to the matching
    // template.
    kx.Method<&M::NoObject>("CreateLobbyPlayerObject", kVirtual);
    kx.Method<&M::NoObject>("CreateGamePlayerObject", kVirtual);
    kx.Method<&M::NothingForPlayer>("LobbyServerPlayerRemoved", kVirtual);
    kx.Method<&M::GoOn>("LobbyPlayerToGamePlayer", kVirtual);
    // The one lobby hook whose default does real work: an override that does not change the scene
    // itself keeps the server in the lobby.
    kx.Method<&Self::OwnAllPlayersReady>("AllPlayersReady", kVirtual);
    kx.Method<&M::Nothing>("LobbyClientEntered", kVirtual);
    kx.Method<&M::Nothing>("LobbyClientExited", kVirtual);
    kx.Method<&M::NothingFor>("LobbyClientConnected", kVirtual);
    kx.Method<&M::NothingFor>("LobbyClientDisconnected", kVirtual);
    kx.Method<&M::NothingForClient>("LobbyClientStarted", kVirtual);
    kx.Method<&M::Nothing>("LobbyClientStopping", kVirtual);
    kx.Method<&M::NothingFor>("LobbyClientSceneLoaded", kVirtual);
    kx.Method<&M::Nothing>("LobbyAddPlayerFailed", kVirtual);
KX_END()
