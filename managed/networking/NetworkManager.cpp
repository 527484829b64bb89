// QuarnEngine.Networking.NetworkManager: the settings and their validation,
// the singleton, the active transport and the start points.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkClientCore.h"
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

NetworkManager* NetworkManager::s_Instance;
PrefabList* NetworkManager::s_StartPoints;
int32_t NetworkManager::s_NextStartPoint;
KavexString* NetworkManager::s_LastAddress;
KavexString* NetworkManager::s_CurrentSceneName;
KavexObject* NetworkManager::s_SceneLoad;
PeerConnection* NetworkManager::s_PendingReadyConnection;
CountAndBytesBody* NetworkManager::s_AddPlayerMsg;
ShortValueBody* NetworkManager::s_RemovePlayerMsg;
ErrorCodeBody* NetworkManager::s_ErrorMsg;

namespace
{
uint32_t gTransportHandle = 0;

struct NetworkManagerMembers : NetworkManager
{
    void ctor()
    {
        m_Port = kDefaultPort;
        KavexGCWriteBarrier(&m_HostAddress, KavexStringNew(kDefaultHostAddress));
        m_KeepAcrossScenes = true;
        m_KeepRunningInBackground = true;
        m_CheckScriptCrc = true;
        m_MaxSendDelay = 0.01f;
        m_LogLevel = 2;
        m_AddPlayerOnConnect = true;
        m_StartPointMode = kStartPointRandom;
        m_ConnectionLimit = 4;
        m_SimulatedLatencyMs = 1;
        m_MaxPendingPackets = 16;
        m_FragmentLargeMessages = true;
        KavexGCWriteBarrier(&m_MatchServiceHost, KavexStringNew(kDefaultMatchServiceHost));
        m_MatchServicePort = kDefaultMatchServicePort;
        KavexGCWriteBarrier(&roomName, KavexStringNew(kDefaultRoomName));
        roomSize = 4;
        KavexGCWriteBarrier(&m_SpawnablePrefabs, static_cast<PrefabList*>(KavexObjectNew(gKavexClassSlot<PrefabList>)));
        KavexGCWriteBarrier(&m_ChannelTypes, static_cast<QosTypeList*>(KavexObjectNew(gKavexClassSlot<QosTypeList>)));
    }
    // The obsolete flag: always false, writes ignored.
    bool get_sendPeerInfo() { return false; }
    void set_sendPeerInfo(bool) {}
};

void KeepAcrossSceneLoads(QuarnEngine::GameObject* gameObject)
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*)> keep(&gKavexClassSlot<QuarnEngine::Object>, "DontDestroyOnLoad", 1);
    keep(gameObject);
}

void ValidationError(const std::string& text)
{
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError(text);
}

template <typename T>
T Clamped(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

NetworkManager* NetworkManager::New()
{
    auto* manager = static_cast<NetworkManager*>(KavexObjectNew(gKavexClassSlot<NetworkManager>));
    Construct(manager);
    return manager;
}

void NetworkManager::Construct(NetworkManager* manager)
{
    static_cast<NetworkManagerMembers*>(manager)->ctor();
}

bool NetworkManager::InitializeSingleton()
{
    if (!s_Instance)
        KavexGCWriteBarrier(&s_Instance, this);
    return s_Instance == this;
}

void NetworkManager::EnsureSingleton()
{
    if (s_Instance == this)
        return;
    if (m_LogLevel != -1)
        LogFilter::set_currentLogLevel(m_LogLevel);
    if (m_KeepAcrossScenes && s_Instance)
    {
        if (LogFilter::get_IsDeveloperEnabled())
            NetworkLogDeveloper("NetworkManager: a second manager was found; it destroys its own object");
        if (QuarnEngine::GameObject* own = ManagerGameObject(this))
            ManagerDestroy(own);
        return;
    }
    if (LogFilter::get_IsDeveloperEnabled())
        NetworkLogDeveloper("NetworkManager: this manager is the instance");
    KavexGCWriteBarrier(&s_Instance, this);
    if (m_KeepAcrossScenes && ManagerApplicationPlaying())
        if (QuarnEngine::GameObject* own = ManagerGameObject(this))
            KeepAcrossSceneLoads(own);
    if (!ManagerTextEmpty(m_HostAddress))
        KavexGCWriteBarrier(&s_LastAddress, m_HostAddress);
    else if (!ManagerTextEmpty(s_LastAddress))
        KavexGCWriteBarrier(&m_HostAddress, s_LastAddress);
}

void NetworkManager::OnValidate()
{
    m_SimulatedLatencyMs = Clamped(m_SimulatedLatencyMs, 1, 500);
    m_SimulatedLossPercent = Clamped(m_SimulatedLossPercent, 0.0f, 99.0f);
    m_ConnectionLimit = Clamped(m_ConnectionLimit, 1, 32000);
    if (m_MaxPendingPackets <= 0)
        m_MaxPendingPackets = 0;
    else if (m_MaxPendingPackets > kPendingPacketsTransportDefault)
    {
        m_MaxPendingPackets = kPendingPacketsTransportDefault;
        ValidationError("NetworkManager: pending packets above " + std::to_string(kPendingPacketsTransportDefault) +
                        " are not allowed; set to " + std::to_string(kPendingPacketsTransportDefault));
    }
    if (m_PlayerObjectPrefab &&
        !QuarnEngine::GetComponent<NetworkIdentity>(static_cast<QuarnEngine::GameObject*>(m_PlayerObjectPrefab)))
    {
        ValidationError("NetworkManager: the player prefab has no NetworkIdentity; the reference is cleared");
        KavexGCWriteBarrier(&m_PlayerObjectPrefab, static_cast<KavexObject*>(nullptr));
    }
    if (m_ConnectionSettings && m_ConnectionSettings->m_MinUpdateTimeout == 0)
    {
        ValidationError("NetworkManager: the connection's minimum update timeout cannot be 0; set to 1");
        m_ConnectionSettings->m_MinUpdateTimeout = 1;
    }
    if (m_TransportSettings && m_TransportSettings->m_ThreadAwakeTimeout == 0)
    {
        ValidationError("NetworkManager: the transport's thread awake timeout cannot be 0; set to 1");
        m_TransportSettings->m_ThreadAwakeTimeout = 1;
    }
}

void NetworkManager::set_logLevel(int32_t level)
{
    m_LogLevel = level;
    LogFilter::set_currentLogLevel(level);
}

ConnectionConfig* NetworkManager::get_connectionConfig()
{
    if (!m_ConnectionSettings)
        KavexGCWriteBarrier(&m_ConnectionSettings, ConnectionConfig::New());
    return m_ConnectionSettings;
}

GlobalConfig* NetworkManager::get_globalConfig()
{
    if (!m_TransportSettings)
        KavexGCWriteBarrier(&m_TransportSettings, GlobalConfig::New());
    return m_TransportSettings;
}

TransportLayer* NetworkManager::transport()
{
    if (!gTransportHandle)
        set_transport(CreateDefaultTransport());
    return static_cast<TransportLayer*>(KavexGCHandleGetTarget(gTransportHandle));
}

void NetworkManager::set_transport(TransportLayer* layer)
{
    if (gTransportHandle)
        KavexGCHandleFree(gTransportHandle);
    gTransportHandle = layer ? KavexGCHandleNew(layer, false) : 0;
}

void NetworkManager::SetTransportChecked(TransportLayer* layer)
{
    if (gTransportHandle)
    {
        TransportLayer* current = static_cast<TransportLayer*>(KavexGCHandleGetTarget(gTransportHandle));
        if (current && current->Operations().IsStarted(current))
            CorlibRaise("InvalidOperationException", "NetworkManager: the transport cannot change while it is started");
    }
    if (!layer)
        KavexRaiseException(KavexGetArgumentNullException("value"));
    set_transport(layer);
}

TransportLayer* NetworkManager::CreateDefaultTransport()
{
    return DefaultTransportLayer::New();
}

void NetworkManager::SetHostMigration(NetworkMigrationManager* manager)
{
    KavexGCWriteBarrier(&m_HostMigration, manager);
}

PrefabList* NetworkManager::startPositions()
{
    if (!s_StartPoints)
        KavexGCWriteBarrier(&s_StartPoints, static_cast<PrefabList*>(KavexObjectNew(gKavexClassSlot<PrefabList>)));
    return s_StartPoints;
}

void NetworkManager::AddStartPoint(Transform* start)
{
    if (LogFilter::get_IsDebugEnabled())
    {
        const QuarnEngine::Vector3 at = static_cast<QuarnEngine::TransformApi*>(start)->get_position();
        NetworkLogDebug("NetworkManager: start position " + NetworkObjectName(start) + " at (" + std::to_string(at.x) + ", " +
                        std::to_string(at.y) + ", " + std::to_string(at.z) + ")");
    }
    startPositions()->Add(start);
}

void NetworkManager::RemoveStartPoint(Transform* start)
{
    PrefabList* list = startPositions();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == start)
        {
            list->RemoveAt(i);
            return;
        }
}

void NetworkManager::ClearStartPoints()
{
    startPositions()->Clear();
    s_NextStartPoint = 0;
}

QuarnEngine::Transform* NetworkManager::PickStartPoint()
{
    PrefabList* list = startPositions();
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (!NetworkObjectAlive(list->get_Item(i)))
            list->RemoveAt(i);
    const int32_t count = list->get_Count();
    if (count == 0)
        return nullptr;
    if (m_StartPointMode == kStartPointRandom)
        return static_cast<QuarnEngine::Transform*>(list->get_Item(QuarnEngine::RandomRangeInt(0, count)));
    if (m_StartPointMode != kStartPointRoundRobin)
        return nullptr;
    if (s_NextStartPoint >= count)
        s_NextStartPoint = 0;
    return static_cast<QuarnEngine::Transform*>(list->get_Item(s_NextStartPoint++));
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", QosTypeList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkManager", NetworkManager, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Port", &Self::m_Port, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_BindToAddress", &Self::m_BindToAddress, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_BindAddress", &Self::m_BindAddress, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_HostAddress", &Self::m_HostAddress, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_KeepAcrossScenes", &Self::m_KeepAcrossScenes, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_KeepRunningInBackground", &Self::m_KeepRunningInBackground, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_CheckScriptCrc", &Self::m_CheckScriptCrc, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_MaxSendDelay", &Self::m_MaxSendDelay, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_LogLevel", &Self::m_LogLevel, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_PlayerObjectPrefab", &Self::m_PlayerObjectPrefab, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_AddPlayerOnConnect", &Self::m_AddPlayerOnConnect, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_StartPointMode", &Self::m_StartPointMode, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_OfflineSceneName", &Self::m_OfflineSceneName, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_OnlineSceneName", &Self::m_OnlineSceneName, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_SpawnablePrefabs", &Self::m_SpawnablePrefabs, kKavexFieldPrivate);
    kx.Field("m_UseCustomConfig", &Self::m_UseCustomConfig, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_ConnectionLimit", &Self::m_ConnectionLimit, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_ConnectionSettings", &Self::m_ConnectionSettings, kKavexFieldPrivate);
    kx.Field("m_TransportSettings", &Self::m_TransportSettings, kKavexFieldPrivate);
    kx.Field("m_ChannelTypes", &Self::m_ChannelTypes, kKavexFieldPrivate);
    kx.Field("m_ServeWebSockets", &Self::m_ServeWebSockets, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_SimulateNetwork", &Self::m_SimulateNetwork, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_SimulatedLatencyMs", &Self::m_SimulatedLatencyMs, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_SimulatedLossPercent", &Self::m_SimulatedLossPercent, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_MaxPendingPackets", &Self::m_MaxPendingPackets, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_FragmentLargeMessages", &Self::m_FragmentLargeMessages, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_MatchServiceHost", &Self::m_MatchServiceHost, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    kx.Field("m_MatchServicePort", &Self::m_MatchServicePort, kKavexFieldPrivate);
    kx.FieldAttribute<QuarnEngine::SerializeField>();
    KX_FIELD(roomName)
    KX_FIELD(roomSize)
    kx.Field("m_HostMigration", &Self::m_HostMigration, kKavexFieldPrivate);
    kx.Field("m_TunnelEndPoint", &Self::m_TunnelEndPoint, kKavexFieldPrivate);
    kx.Field("m_ClientSceneReady", &Self::m_ClientSceneReady, kKavexFieldPrivate);
    KX_FIELD(isRunning)
    KX_FIELD(client)
    KX_FIELD(currentMatch)
    KX_FIELD(matchService)
    KX_FIELD(matchList)
    kx.StaticField("s_Instance", &NetworkManager::s_Instance, kKavexFieldPrivate);
    kx.StaticField("s_StartPoints", &NetworkManager::s_StartPoints, kKavexFieldPrivate);
    kx.StaticField("s_NextStartPoint", &NetworkManager::s_NextStartPoint, kKavexFieldPrivate);
    kx.StaticField("s_LastAddress", &NetworkManager::s_LastAddress, kKavexFieldPrivate);
    kx.StaticField("s_CurrentSceneName", &NetworkManager::s_CurrentSceneName, kKavexFieldPrivate);
    kx.StaticField("s_SceneLoad", &NetworkManager::s_SceneLoad, kKavexFieldPrivate);
    kx.StaticField("s_PendingReadyConnection", &NetworkManager::s_PendingReadyConnection, kKavexFieldPrivate);
    kx.StaticField("s_AddPlayerMsg", &NetworkManager::s_AddPlayerMsg, kKavexFieldPrivate);
    kx.StaticField("s_RemovePlayerMsg", &NetworkManager::s_RemovePlayerMsg, kKavexFieldPrivate);
    kx.StaticField("s_ErrorMsg", &NetworkManager::s_ErrorMsg, kKavexFieldPrivate);
    kx.StaticField("s_FrameUpdater", &NetworkManager::s_FrameUpdater, kKavexFieldPrivate);
    kx.Method<&NetworkManagerMembers::ctor>(".ctor");
    // The overridable operations, in slot order.
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Method<&Self::OwnLaunchHostWithConfig>("LaunchHost", kVirtual);
    kx.Method<&Self::OwnLaunchHostForMatch>("LaunchHost", kVirtual);
    kx.Method<&Self::OwnLaunchHost>("LaunchHost", kVirtual);
    kx.Method<&Self::OwnChangeServerScene>("ChangeServerScene", kVirtual);
    kx.Method<&Self::OwnOnServerPeerConnected>("OnServerPeerConnected", kVirtual);
    kx.Method<&Self::OwnOnServerPeerDisconnected>("OnServerPeerDisconnected", kVirtual);
    kx.Method<&Self::OwnOnServerPeerReady>("OnServerPeerReady", kVirtual);
    kx.Method<&Self::OwnOnServerAddPlayerRequestWithExtra>("OnServerAddPlayerRequest", kVirtual);
    kx.Method<&Self::OwnOnServerAddPlayerRequest>("OnServerAddPlayerRequest", kVirtual);
    kx.Method<&Self::OwnOnServerRemovePlayerRequest>("OnServerRemovePlayerRequest", kVirtual);
    kx.Method<&Self::OwnOnServerPeerError>("OnServerPeerError", kVirtual);
    kx.Method<&Self::OwnOnServerSceneLoaded>("OnServerSceneLoaded", kVirtual);
    kx.Method<&Self::OwnOnClientConnected>("OnClientConnected", kVirtual);
    kx.Method<&Self::OwnOnClientDisconnected>("OnClientDisconnected", kVirtual);
    kx.Method<&Self::OwnOnClientErrorReceived>("OnClientErrorReceived", kVirtual);
    kx.Method<&Self::OwnOnClientMadeNotReady>("OnClientMadeNotReady", kVirtual);
    kx.Method<&Self::OwnOnClientSceneLoaded>("OnClientSceneLoaded", kVirtual);
    kx.Method<&Self::OwnOnHostStarting>("OnHostStarting", kVirtual);
    kx.Method<&Self::OwnOnServerStarting>("OnServerStarting", kVirtual);
    kx.Method<&Self::OwnOnClientStarted>("OnClientStarted", kVirtual);
    kx.Method<&Self::OwnOnServerStopping>("OnServerStopping", kVirtual);
    kx.Method<&Self::OwnOnClientStopping>("OnClientStopping", kVirtual);
    kx.Method<&Self::OwnOnHostStopping>("OnHostStopping", kVirtual);
    kx.Method<&Self::OwnOnMatchCreated>("OnMatchCreated", kVirtual);
    kx.Method<&Self::OwnOnMatchListReceived>("OnMatchListReceived", kVirtual);
    kx.Method<&Self::OwnOnJoinedMatch>("OnJoinedMatch", kVirtual);
    kx.Method<&Self::OwnOnMatchDestroyed>("OnMatchDestroyed", kVirtual);
    kx.Method<&Self::OwnOnMatchConnectionDropped>("OnMatchConnectionDropped", kVirtual);
    kx.Method<&Self::OwnOnMatchAttributesSet>("OnMatchAttributesSet", kVirtual);
    // Engine messages.
    KX_METHOD(Awake)
    KX_METHOD(OnValidate)
    // Properties.
    KX_STATIC(get_singleton)
    KX_STATIC(transport)
    KavexRegisterStatic<&NetworkManager::SetTransportChecked>(kx, "set_transport");
    KX_STATIC(CreateDefaultTransport)
    KX_STATIC(get_playerCount)
    KX_METHOD(set_logLevel)
    KX_METHOD(get_connectionConfig)
    KX_METHOD(get_globalConfig)
    KX_METHOD(get_spawnPrefabs)
    KX_METHOD(get_channels)
    KX_METHOD(get_migrationManager)
    KX_METHOD(SetHostMigration)
    KX_METHOD(get_isNetworkActive)
    kx.Method<&NetworkManagerMembers::get_sendPeerInfo>("get_sendPeerInfo");
    kx.Method<&NetworkManagerMembers::set_sendPeerInfo>("set_sendPeerInfo");
    // The singleton, start points and scenes.
    KX_METHOD(InitializeSingleton)
    KX_METHOD(EnsureSingleton)
    KX_STATIC(AddStartPoint)
    KX_STATIC(RemoveStartPoint)
    KX_METHOD(PickStartPoint)
    KX_STATIC(ShutdownAll)
    KX_METHOD(ChangeClientScene)
    KX_STATIC(PollSceneLoad)
    KX_METHOD(CompleteSceneChange)
    KX_STATIC(ResetSceneIdentities)
    // Launching and stopping.
    kx.Method<static_cast<bool (NetworkManager::*)()>(&Self::LaunchServer)>("LaunchServer");
    kx.Method<static_cast<bool (NetworkManager::*)(MatchConnectionInfo*)>(&Self::LaunchServer)>("LaunchServer");
    kx.Method<static_cast<bool (NetworkManager::*)(ConnectionConfig*, int32_t)>(&Self::LaunchServer)>("LaunchServer");
    kx.Method<static_cast<NetworkClientCore* (NetworkManager::*)()>(&Self::LaunchClient)>("LaunchClient");
    kx.Method<static_cast<NetworkClientCore* (NetworkManager::*)(MatchConnectionInfo*)>(&Self::LaunchClient)>("LaunchClient");
    kx.Method<static_cast<NetworkClientCore* (NetworkManager::*)(MatchConnectionInfo*, ConnectionConfig*)>(&Self::LaunchClient)>("LaunchClient");
    KX_METHOD(ConnectHostClient)
    KX_METHOD(ShutdownServer)
    KX_METHOD(ShutdownClient)
    KX_METHOD(ShutdownHost)
    KX_METHOD(AttachClient)
    KX_METHOD(HasConnectedClient)
    // Message handling.
    KX_METHOD(AddPlayerObject)
    KX_METHOD(RegisterServerHandlers)
    KX_METHOD(RegisterClientHandlers)
    KX_METHOD(HandleServerConnect)
    KX_METHOD(HandleServerDisconnect)
    KX_METHOD(HandleServerReady)
    KX_METHOD(HandleServerAddPlayer)
    KX_METHOD(HandleServerRemovePlayer)
    KX_METHOD(HandleServerError)
    KX_METHOD(HandleClientConnect)
    KX_METHOD(HandleClientDisconnect)
    KX_METHOD(HandleClientNotReady)
    KX_METHOD(HandleClientError)
    KX_METHOD(HandleClientSceneChange)
    // The match-making service.
    KX_METHOD(StartMatchService)
    KX_METHOD(SetMatchServiceHost)
    KX_METHOD(StopMatchService)
KX_END()
