// QuarnEngine.Networking.NetworkLobbyPlayer: the seat and ready flag on the
// wire, the messages to the lobby's server, the scene-loaded report and the
// overridable lobby reactions.
#include "managed/networking/NetworkLobbyPlayer.h"
#include <string>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::SceneManagement::LoadSceneMode;
using QuarnEngine::SceneManagement::Scene;
using QuarnEngine::SceneManagement::SceneLoadedAction;
using QuarnEngine::SceneManagement::SceneManager;

namespace
{
// The text is made only when debug lines are wanted.
template <class Text>
void PlayerDebug(Text text)
{
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkLobbyPlayer: " + text());
}

KavexString* SceneName(Scene scene)
{
    static const KavexInternalCallSite<KavexString*(int32_t)> name(&gKavexClassSlot<Scene>, "GetNameInternal", 1);
    return name(scene.m_Handle);
}

// Adds or removes the player's scene-loaded handler on the scene manager's event.
void ChangeSceneLoadedListener(NetworkLobbyPlayer* player, const char* accessor)
{
    // The handler is looked up once, but the accessor on every call, since it is "add_sceneLoaded"
    // one time and "remove_sceneLoaded" another.
    static KavexMethod* const handler = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkLobbyPlayer>, "OnSceneLoaded", 2);
    KavexMethod* change = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<SceneManager>, accessor, 1);
    // A new delegate is made for removal too. That works because managed delegates compare by
    // target and method, so it matches the one added earlier.
    void* arguments[] = {CorlibDelegateCreate(gKavexClassSlot<SceneLoadedAction>, player, handler)};
    KavexObject* exception = nullptr;
    // The target is null because the event's accessors are static. An exception comes back through
    // the last argument and is raised again below, so it is not lost.
    KavexRuntimeInvoke(change, nullptr, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
}

// As with the lobby manager, only the exact class counts as plain.
bool IsPlainPlayer(NetworkLobbyPlayer* player)
{
    return KavexObjectGetClass(player) == gKavexClassSlot<NetworkLobbyPlayer>;
}
} // namespace

NetworkLobbyManager* NetworkLobbyPlayer::FindLobbyManager()
{
    NetworkManager* manager = NetworkManager::s_Instance;
    // The class is checked before the cast, as the instance may be an ordinary network manager
    // without any lobby fields.
    if (!manager || !KavexClassIsSubclassOf(KavexObjectGetClass(manager), gKavexClassSlot<NetworkLobbyManager>, false))
        return nullptr;
    return static_cast<NetworkLobbyManager*>(manager);
}

// ---- engine messages

void NetworkLobbyPlayer::Start()
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*)> keep(&gKavexClassSlot<QuarnEngine::Object>, "DontDestroyOnLoad", 1);
    // The object has to outlive the lobby scene: its OnSceneLoaded reports the game scene, and the
    // server's RestoreLobbyPlayers later makes it the connection's player again.
    if (QuarnEngine::GameObject* owner = ManagerGameObject(this))
        keep(owner);
}

void NetworkLobbyPlayer::OnEnable()
{
    ChangeSceneLoadedListener(this, "add_sceneLoaded");
}

// Must mirror OnEnable. If the handler stayed on the event, a disabled player would still report
// scenes, and the event would keep it referenced.
void NetworkLobbyPlayer::OnDisable()
{
    ChangeSceneLoadedListener(this, "remove_sceneLoaded");
}

void NetworkLobbyPlayer::OnSceneLoaded(Scene scene, LoadSceneMode)
{
    NetworkLobbyManager* lobby = FindLobbyManager();
    if (!lobby || ManagerTextsEqual(SceneName(scene), lobby->m_LobbySceneName))
        return;
    // Every peer has a copy of each lobby player; only the owning client may report, otherwise one
    // load would be announced several times.
    if (get_isLocalPlayerObject())
        ReportSceneLoaded();
}

// ---- to the server

void NetworkLobbyPlayer::SendReadyState(bool readyState)
{
    PlayerDebug([&] {
        return std::string("sending ") + (readyState ? "ready" : "not ready") + " for player " + std::to_string(get_playerSlotId());
    });
    NetworkLobbyManager* lobby = FindLobbyManager();
    // Without a lobby manager or a running client nothing is sent, and the caller is not told.
    if (!lobby || !lobby->client)
        return;
    auto* message = NewBody<ReadyStateBody>();
    // This is the player's id and not m_SeatIndex, because HandleReadyState looks the player up
    // among the connection's handles. The local flag is not touched here; the server decides it.
    message->slotId = uint8_t(get_playerSlotId());
    message->readyState = readyState;
    lobby->client->SendToServer(kReadyStateType, message);
}

void NetworkLobbyPlayer::ReportSceneLoaded()
{
    PlayerDebug([&] { return "scene loaded for player " + std::to_string(get_playerSlotId()); });
    NetworkLobbyManager* lobby = FindLobbyManager();
    if (!lobby || !lobby->client)
        return;
    auto* message = NewBody<IntegerBody>();
    // The server finds the lobby player by this id and answers by making the game player, or by
    // queueing the report if it is still in the lobby scene itself.
    message->value = get_playerSlotId();
    lobby->client->SendToServer(kSceneLoadedType, message);
}

void NetworkLobbyPlayer::RemoveLocalPlayer()
{
    // A ready player has to send not ready first, and wait until that state has come back, before
    // it can leave.
    if (!get_isLocalPlayerObject() || m_IsReady)
        return;
    const int16_t playerId = get_playerSlotId();
    PlayerDebug([&] { return "removing local player " + std::to_string(playerId); });
    ClientObjectScene::RequestRemovePlayer(playerId);
}

// ---- the behaviour's operations

void NetworkLobbyPlayer::StartInLobby()
{
    NetworkLobbyManager* lobby = FindLobbyManager();
    if (!lobby)
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkLobbyPlayer: no lobby manager was found; the player takes no seat");
        return;
    }
    // The array may not exist yet on this peer, and the next line dereferences it.
    lobby->EnsureSeats();
    // The seat number comes from the server while the array is local, so it is checked: four seats
    // accept 0 to 3, and 4 is logged. The player still enters the lobby in that case, only without
    // an array entry.
    if (m_SeatIndex < lobby->m_LobbySeats->Length())
        KavexGCWriteBarrier(&(*lobby->m_LobbySeats)[m_SeatIndex], this);
    else if (LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkLobbyPlayer: seat " + std::to_string(m_SeatIndex) + " is beyond the lobby's " +
                        std::to_string(lobby->m_LobbySeats->Length()) + " seats");
    // Reset before the hook, so an override of OnEnteredLobby sees a player that is not ready.
    m_IsReady = false;
    OnEnteredLobby();
}

// Mask, seat and flag must be written in the order in which ReadLobbyState reads them; a new field
// has to be added to both at the same place.
bool NetworkLobbyPlayer::WriteLobbyState(MessageWriter* writer, bool)
{
    writer->WriteVarUInt32(kStateMask);
    writer->WriteU8(m_SeatIndex);
    writer->WriteBool(m_IsReady);
    return true;
}

void NetworkLobbyPlayer::ReadLobbyState(MessageReader* reader, bool)
{
    // Nothing follows a mask of 0, so reading on would take bytes that belong to something else.
    if (reader->ReadVarUInt32() == 0)
        return;
    m_SeatIndex = reader->ReadU8();
    m_IsReady = reader->ReadBool();
}

// ---- overridable reactions

void NetworkLobbyPlayer::OnEnteredLobby()
{
    if (!IsPlainPlayer(this))
        CallOverride(this, gKavexClassSlot<NetworkLobbyPlayer>, "OnEnteredLobby", 0, nullptr);
}

void NetworkLobbyPlayer::OnExitedLobby()
{
    if (!IsPlainPlayer(this))
        CallOverride(this, gKavexClassSlot<NetworkLobbyPlayer>, "OnExitedLobby", 0, nullptr);
}

void NetworkLobbyPlayer::OnReadyChanged(bool readyState)
{
    if (IsPlainPlayer(this))
        return;
    // A bool is a value and goes by address; the parameter lives until the call returns.
    void* arguments[] = {&readyState};
    CallOverride(this, gKavexClassSlot<NetworkLobbyPlayer>, "OnReadyChanged", 1, arguments);
}

// ---- registration

namespace
{
// Empty bodies for the managed defaults. If the dispatching methods were registered instead, an
// override that called its base would be dispatched to itself again without end.
struct NetworkLobbyPlayerMembers : NetworkLobbyPlayer
{
    void Nothing() {}
    void NothingWith(bool) {}
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkLobbyPlayer", NetworkLobbyPlayer, NetworkedBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_ShowDefaultGui", &Self::m_ShowDefaultGui, kKavexFieldPrivate);
    // Applies to the field just registered, m_ShowDefaultGui; the seat and the ready flag are not
    // serialized, as they are set at run time.
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_SeatIndex", &Self::m_SeatIndex, kKavexFieldPrivate);
    kx.Field("m_IsReady", &Self::m_IsReady, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_seatIndex)
    KX_METHOD(set_seatIndex)
    KX_METHOD(get_isReady)
    KX_METHOD(set_isReady)
    KX_STATIC(FindLobbyManager)
    KX_METHOD(Start)
    KX_METHOD(OnEnable)
    KX_METHOD(OnDisable)
    KX_METHOD(OnGUI)
    KX_METHOD(OnSceneLoaded)
    KX_METHOD(SendReadyMessage)
    KX_METHOD(SendNotReadyMessage)
    KX_METHOD(ReportSceneLoaded)
    KX_METHOD(RemoveLocalPlayer)
    kx.Method<&NetworkLobbyPlayerMembers::Nothing>("OnEnteredLobby", kVirtual);
    kx.Method<&NetworkLobbyPlayerMembers::Nothing>("OnExitedLobby", kVirtual);
    kx.Method<&NetworkLobbyPlayerMembers::NothingWith>("OnReadyChanged", kVirtual);
    // These three are registered under names other than their C++ ones. The managed names are what
    // ties them to the behaviour's virtual operations, so they must not be renamed along with the
    // C++ methods.
    kx.Method<&Self::StartInLobby>("OnClientSideStart", kVirtual);
    kx.Method<&Self::WriteLobbyState>("WriteState", kVirtual);
    kx.Method<&Self::ReadLobbyState>("ReadState", kVirtual);
KX_END()
