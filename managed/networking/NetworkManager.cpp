// QuarnEngine.Networking.NetworkManager: the settings and their validation,
// the singleton, the active transport, the start points and server scenes.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkClientCore.h"
#include <string>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibEncoding.h"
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
System::Collections::Generic::List<KavexObject*>* NetworkManager::s_StartPositions;
int32_t NetworkManager::s_NextStartPoint;
KavexString* NetworkManager::s_LastAddress;
KavexString* NetworkManager::s_CurrentSceneName;
KavexObject* NetworkManager::s_SceneLoad;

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
    }
};

bool IsEmpty(KavexString* text)
{
    return !text || text->m_Length == 0;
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
    auto* manager = static_cast<NetworkManagerMembers*>(KavexObjectNew(gKavexClassSlot<NetworkManager>));
    manager->ctor();
    return manager;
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
            NetworkLogDeveloper("NetworkManager: a second manager was found; the first one stays");
        return;
    }
    if (LogFilter::get_IsDeveloperEnabled())
        NetworkLogDeveloper("NetworkManager: this manager is the instance");
    KavexGCWriteBarrier(&s_Instance, this);
    if (!IsEmpty(m_HostAddress))
        KavexGCWriteBarrier(&s_LastAddress, m_HostAddress);
    else if (!IsEmpty(s_LastAddress))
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
}

NetworkClientCore* NetworkManager::LaunchClient()
{
    NetworkClientCore* launched = NetworkClientCore::New();
    KavexGCWriteBarrier(&client, launched);
    launched->ConnectTo(m_HostAddress, m_Port);
    return launched;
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
    KavexGCWriteBarrier(&m_MigrationManager, manager);
}

void NetworkManager::AttachClient(NetworkClientCore* adopted)
{
    KavexGCWriteBarrier(&client, adopted);
}

void NetworkManager::ShutdownHost()
{
    ReplicationServer::Shutdown();
}

System::Collections::Generic::List<KavexObject*>* NetworkManager::startPositions()
{
    using ObjectList = System::Collections::Generic::List<KavexObject*>;
    if (!s_StartPositions)
        KavexGCWriteBarrier(&s_StartPositions, static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>)));
    return s_StartPositions;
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
    System::Collections::Generic::List<KavexObject*>* list = startPositions();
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
    System::Collections::Generic::List<KavexObject*>* list = startPositions();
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

void NetworkManager::ChangeServerScene(KavexString* sceneName)
{
    if (IsEmpty(sceneName))
    {
        if (LogFilter::get_IsErrorEnabled())
            NetworkLogError("NetworkManager: ChangeServerScene needs a scene name");
        return;
    }
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: server changes to scene " + CorlibStringToUTF8(sceneName));
    ReplicationServer::MarkAllNotReady();
    KavexGCWriteBarrier(&s_CurrentSceneName, sceneName);
    KavexGCWriteBarrier(&s_SceneLoad, static_cast<KavexObject*>(QuarnEngine::SceneManagement::SceneManagerLoadSceneAsync(
                                          sceneName, QuarnEngine::SceneManagement::LoadSceneMode::Single)));
    auto* message = NewBody<TextBody>();
    KavexGCWriteBarrier(&message->value, sceneName);
    ReplicationServer::BroadcastAll(kSceneChangeType, message);
    ClearStartPoints();
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkManager", NetworkManager, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Port", &Self::m_Port, kKavexFieldPrivate);
    kx.Field("m_BindToAddress", &Self::m_BindToAddress, kKavexFieldPrivate);
    kx.Field("m_BindAddress", &Self::m_BindAddress, kKavexFieldPrivate);
    kx.Field("m_HostAddress", &Self::m_HostAddress, kKavexFieldPrivate);
    kx.Field("m_KeepAcrossScenes", &Self::m_KeepAcrossScenes, kKavexFieldPrivate);
    kx.Field("m_KeepRunningInBackground", &Self::m_KeepRunningInBackground, kKavexFieldPrivate);
    kx.Field("m_CheckScriptCrc", &Self::m_CheckScriptCrc, kKavexFieldPrivate);
    kx.Field("m_MaxSendDelay", &Self::m_MaxSendDelay, kKavexFieldPrivate);
    kx.Field("m_LogLevel", &Self::m_LogLevel, kKavexFieldPrivate);
    kx.Field("m_PlayerObjectPrefab", &Self::m_PlayerObjectPrefab, kKavexFieldPrivate);
    kx.Field("m_AddPlayerOnConnect", &Self::m_AddPlayerOnConnect, kKavexFieldPrivate);
    kx.Field("m_StartPointMode", &Self::m_StartPointMode, kKavexFieldPrivate);
    kx.Field("m_OfflineSceneName", &Self::m_OfflineSceneName, kKavexFieldPrivate);
    kx.Field("m_OnlineSceneName", &Self::m_OnlineSceneName, kKavexFieldPrivate);
    kx.Field("m_ConnectionLimit", &Self::m_ConnectionLimit, kKavexFieldPrivate);
    kx.Field("m_SimulateNetwork", &Self::m_SimulateNetwork, kKavexFieldPrivate);
    kx.Field("m_SimulatedLatencyMs", &Self::m_SimulatedLatencyMs, kKavexFieldPrivate);
    kx.Field("m_SimulatedLossPercent", &Self::m_SimulatedLossPercent, kKavexFieldPrivate);
    kx.Field("m_MaxPendingPackets", &Self::m_MaxPendingPackets, kKavexFieldPrivate);
    kx.Field("m_FragmentLargeMessages", &Self::m_FragmentLargeMessages, kKavexFieldPrivate);
    kx.Field("m_MatchServiceHost", &Self::m_MatchServiceHost, kKavexFieldPrivate);
    kx.Field("m_MatchServicePort", &Self::m_MatchServicePort, kKavexFieldPrivate);
    KX_FIELD(roomName)
    KX_FIELD(roomSize)
    KX_FIELD(client)
    kx.Field("m_MigrationManager", &Self::m_MigrationManager, kKavexFieldPrivate);
    kx.StaticField("s_Instance", &NetworkManager::s_Instance, kKavexFieldPrivate);
    kx.StaticField("s_StartPositions", &NetworkManager::s_StartPositions, kKavexFieldPrivate);
    kx.StaticField("s_NextStartPoint", &NetworkManager::s_NextStartPoint, kKavexFieldPrivate);
    kx.StaticField("s_LastAddress", &NetworkManager::s_LastAddress, kKavexFieldPrivate);
    kx.StaticField("s_CurrentSceneName", &NetworkManager::s_CurrentSceneName, kKavexFieldPrivate);
    kx.StaticField("s_SceneLoad", &NetworkManager::s_SceneLoad, kKavexFieldPrivate);
    KX_STATIC(AddStartPoint)
    KX_STATIC(RemoveStartPoint)
    kx.Method<&NetworkManagerMembers::ctor>(".ctor");
    KX_STATIC(get_singleton)
    KX_STATIC(transport)
    KavexRegisterStatic<&NetworkManager::SetTransportChecked>(kx, "set_transport");
    KX_METHOD(InitializeSingleton)
    KX_METHOD(EnsureSingleton)
    KX_METHOD(OnValidate)
    KX_METHOD(PickStartPoint)
    KX_METHOD(ChangeServerScene)
    KX_METHOD(AddPlayerObject)
    KX_STATIC(get_playerCount)
    KX_METHOD(RegisterServerHandlers)
    KX_METHOD(HandleServerConnect)
    KX_METHOD(HandleServerDisconnect)
    KX_METHOD(HandleServerReady)
    KX_METHOD(HandleServerAddPlayer)
    KX_METHOD(HandleServerRemovePlayer)
    KX_METHOD(HandleServerError)
    KX_METHOD(LaunchClient)
KX_END()
