// The replication server's receive path over a transport that plays events
// from the input, as the listening host's target does: each event is four
// bytes (event, connection id, error, data length) and then that many data
// bytes. Data events reach the server's table through DataReceived: its own
// handlers (ready, command, the transform and child transform updates,
// remove player, fragments), the list change handler a host's server shares
// with its own client, and a migration manager's peer list, peer authority
// and reconnect handlers, with players parked for old connections 1 to 3,
// and the animator's state, parameter and trigger handlers over spawned
// object 1, which carries an Animator with a parameter of every kind (all
// auto-sent) and is owned by a connection of its own; and a lobby manager's
// add-player (37), ready state (43), scene-loaded (44) and return (46)
// handlers, with no scene loaded so that the server counts as in the lobby;
// nothing may read past what the transport delivered.
#include "fuzz/Support/FuzzNetworkScripts.h"
#include "fuzz/Support/PlayedNetworkTransport.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/NetworkAnimator.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkLobbyManager.h"
#include "managed/networking/NetworkLobbyPlayer.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ReplicationServer.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/NamedControllerFixture.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace
{
namespace Net = QuarnEngine::Networking;
namespace Played = PlayedNetworkTransport;

KavexMethod* gUpdate = nullptr;
// Kept by the server's handlers; globals, so the collector sees them.
Net::NetworkMigrationManager* gMigration = nullptr;
Net::NetworkLobbyManager* gLobby = nullptr;

Net::MessageHandler* HandlerOf(KavexClass* klass, KavexObject* target, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, target, method));
}

void AddMigrationHandlers()
{
    gMigration = static_cast<Net::NetworkMigrationManager*>(KavexObjectNew(gKavexClassSlot<Net::NetworkMigrationManager>));
    gMigration->ctor();
    for (int32_t oldConnection = 1; oldConnection <= 3; ++oldConnection)
        gMigration->ParkPlayer(nullptr, oldConnection, Net::NetworkObjectId{uint32_t(oldConnection + 6)}, 0);
    KavexClass* manager = gKavexClassSlot<Net::NetworkMigrationManager>;
    // The package's own types: the host's table takes them without the
    // public path's check.
    Net::ReplicationServerHost* host = Net::ReplicationServer::Instance()->m_Host;
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kPeerListType, HandlerOf(manager, gMigration, "HandlePeerList"));
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kPeerAuthorityType, HandlerOf(manager, gMigration, "HandlePeerAuthority"));
    host->AddHandlerIfAbsent(Net::NetworkMigrationManager::kReconnectType, HandlerOf(manager, gMigration, "HandleReconnectRequest"));
    host->AddHandlerIfAbsent(9, HandlerOf(gKavexClassSlot<Net::ClientObjectScene>, nullptr, "OnListUpdate"));
}

// The spawned object the animator messages name.
void SpawnAnimatedObject(KavexManager* manager)
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    auto* identity = static_cast<Net::NetworkIdentity*>(AddNetworkScript(manager, gameObject, "NetworkIdentity"));
    auto* component = static_cast<Net::NetworkAnimator*>(AddNetworkScript(manager, gameObject, "NetworkAnimator"));
    auto* animator = NewRegisteredObject<::Animator>();
    gameObject->AddComponentInternal(animator);
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    NamedControllerFixture::Fill(*controller,
                                 {{"Speed", kAnimatorParameterFloat},
                                  {"Jump", kAnimatorParameterTrigger},
                                  {"Count", kAnimatorParameterInt},
                                  {"Grounded", kAnimatorParameterBool}},
                                 {"Idle", "Run"}, "Jump");
    animator->SetController(controller);
    gameObject->Activate();
    component->set_targetAnimator(reinterpret_cast<QuarnEngine::Animator*>(Scripting::ScriptingWrapperFor(animator)));
    component->m_AutoSendMask = 0xFFFFFFFFu;
    // Owned by a client, so the server applies what it receives.
    identity->m_OwnerAuthority = true;
    Net::ReplicationServer::SpawnObject(static_cast<QuarnEngine::GameObject*>(identity->gameObject()));
    identity->SetAuthorityOwner(Net::PeerConnection::New());
}

::GameObject* NewObjectWithTransform()
{
    ::GameObject* gameObject = NewRegisteredObject<::GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<::Transform>());
    return gameObject;
}

// A lobby with its handlers set as its server start sets them, and the
// network manager's add-player handler, so that lobby players take seats.
void AddLobby(KavexManager* manager)
{
    ::GameObject* lobbyPlayer = NewObjectWithTransform();
    AddNetworkScript(manager, lobbyPlayer, "NetworkIdentity");
    auto* lobbyTemplate = static_cast<Net::NetworkLobbyPlayer*>(AddNetworkScript(manager, lobbyPlayer, "NetworkLobbyPlayer"));
    gLobby = static_cast<Net::NetworkLobbyManager*>(AddNetworkScript(manager, NewObjectWithTransform(), "NetworkLobbyManager"));
    KavexGCWriteBarrier(&gLobby->m_LobbyPlayerTemplate, lobbyTemplate);
    gLobby->set_lobbyScene(KavexStringNew("Lobby"));
    KavexGCWriteBarrier(&gLobby->m_GameSceneName, KavexStringNew("Game"));
    gLobby->OnServerStarting();
    // No scene is loaded: with an empty lobby scene name the server is in the lobby.
    gLobby->set_lobbyScene(KavexStringNew(""));
    Net::MessageHandler* addPlayer = HandlerOf(gKavexClassSlot<Net::NetworkManager>, gLobby, "HandleServerAddPlayer");
    Net::ReplicationServer::Instance()->m_Host->AddHandlerIfAbsent(37, addPlayer);
}

// The lobby players an input seated go with it.
void EmptyLobby()
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*, bool)> destroy(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                 "DestroyImmediate", 2);
    for (uintptr_t seat = 0; seat < gLobby->m_LobbySeats->Length(); ++seat)
    {
        Net::NetworkLobbyPlayer* player = (*gLobby->m_LobbySeats)[seat];
        if (player && Net::NetworkObjectAlive(player))
            destroy(static_cast<QuarnEngine::Object*>(Net::NetworkGameObjectOf(player)), false);
        KavexGCWriteBarrier(&(*gLobby->m_LobbySeats)[seat], static_cast<Net::NetworkLobbyPlayer*>(nullptr));
    }
    gLobby->AwaitingPlayers()->Clear();
}

bool Start()
{
    if (!Played::Start())
        return false;
    KavexManager* manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0},
                                                      {"QuarnEngine.CoreModule.dll", 2},
                                                      {QuarnEngine::kAnimationModuleImage, 2},
                                                      {kNetworkingImage, 0}});
    if (!Net::ReplicationServer::Listen(0))
        return false;
    SpawnAnimatedObject(manager);
    Played::gHost = Net::ReplicationServer::Instance()->m_Host;
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ReplicationServer>, "Update");
    AddMigrationHandlers();
    AddLobby(manager);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    // Each input starts without a peer list.
    KavexGCWriteBarrier(&gMigration->m_Peers, static_cast<Net::PeerRecords*>(nullptr));
    gMigration->m_FormerConnectionId = -1;
    Played::Play(data, size, gUpdate, nullptr);
    EmptyLobby();
    return 0;
}
