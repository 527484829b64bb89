// QuarnEngine.Networking.NetworkManager: launching and stopping the server,
// the client and the host, and adopting a client made elsewhere.
#include <string>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/ConnectionTable.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkFrameUpdater.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/TransportLayer.h"

using namespace QuarnEngine::Networking;

// Launching readies the singleton, the frame updater and the transport, applies an explicit config
// or the manager's custom settings, and then listens or connects. The public overloads only choose
// arguments for LaunchServerInternal and LaunchClientInternal, which hold the actual sequences. A
// host runs the server sequence first and then puts an in-process client on top of it. The paths
// share the client, currentMatch and isRunning fields and the static singleton, so the order in
// which these are set and cleared matters. Stopping a host takes the server down before the
// client.
KavexObject* NetworkManager::s_FrameUpdater;

namespace
{
void LaunchDebug(const std::string& text)
{
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: " + text);
}

void LaunchError(const std::string& text)
{
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkManager: " + text);
}

// A configuration may ask for the platform's own protocols only where the
// platform has them.
void CheckPlatformProtocols(ConnectionConfig* config)
{
    // This raises instead of logging, so a config with the flag set on another platform ends the
    // client launch before SetupTopology receives it.
    if (config->m_UsePlatformSpecificProtocols && PYLNModulePlatform() != NetworkManager::kPlatformProtocolsPlatform)
        CorlibRaise("ArgumentOutOfRangeException", "Platform specific protocols are not supported on this platform");
}
} // namespace

// Every launch calls this, and it does nothing while an updater lives. The test is for a live
// object and not just a non-null reference: if the updater's object was destroyed, the static
// still holds the old reference and the next launch makes a replacement.
void NetworkManager::EnsureFrameUpdater()
{
    static const KavexInternalCallSite<void(QuarnEngine::Object*)> keep(&gKavexClassSlot<QuarnEngine::Object>, "DontDestroyOnLoad", 1);
    // Only a playing application runs the updater's per-frame update.
    if (!ManagerApplicationPlaying() || NetworkObjectAlive(s_FrameUpdater))
        return;
    NetworkFrameUpdater* updater = NetworkIdentity::CreateStaticUpdater();
    // The static holds a managed reference, so the store goes through the write barrier to let the
    // collector know of it.
    KavexGCWriteBarrier(&s_FrameUpdater, static_cast<KavexObject*>(updater));
    // The online and offline scene loads must not end the pumping.
    if (QuarnEngine::GameObject* owner = ManagerGameObject(updater))
        keep(owner);
}

void NetworkManager::ApplyRunInBackground()
{
    static const KavexInternalCallSite<void(bool)> site(&gKavexClassSlot<QuarnEngine::Application>, "set_runInBackground", 1);
    // This only ever switches the setting on. With the flag false the application keeps whatever
    // value it had.
    if (m_KeepRunningInBackground)
        site(true);
}

void NetworkManager::InitTransportSettings()
{
    // Without settings of its own the manager leaves the transport's initialisation alone.
    if (!m_TransportSettings)
        return;
    TransportLayer* layer = transport();
    layer->Operations().InitWithConfig(layer, m_TransportSettings);
}

void NetworkManager::RebuildCustomChannels()
{
    // Clearing first keeps relaunches from piling up channels: with two channel types, a second
    // launch again ends with two and not four. The settings must not be null here, which both
    // callers check beforehand.
    m_ConnectionSettings->m_Channels->Clear();
    for (int32_t i = 0; i < m_ChannelTypes->get_Count(); ++i)
        m_ConnectionSettings->AddChannel(m_ChannelTypes->get_Item(i));
}

void NetworkManager::InitHostMigration()
{
    // Both client and currentMatch are handed over as they are now, so callers must assign them
    // before this call.
    if (m_HostMigration)
        m_HostMigration->Initialize(client, currentMatch);
}

void NetworkManager::ChangeToOfflineScene()
{
    // No reload is forced. When a host's server stop has already made the offline scene current,
    // ChangeClientScene completes at once and does not load it a second time.
    if (!ManagerTextEmpty(m_OfflineSceneName))
        ChangeClientScene(m_OfflineSceneName, false);
}

// ---- the server

bool NetworkManager::LaunchServer()
{
    // The -1 is a filler, since LaunchServerInternal reads maxConnections only when it also gets a
    // config.
    return LaunchServerInternal(nullptr, nullptr, -1);
}

bool NetworkManager::LaunchServer(MatchConnectionInfo* match)
{
    return LaunchServerInternal(match, nullptr, -1);
}

bool NetworkManager::LaunchServer(ConnectionConfig* config, int32_t maxConnections)
{
    return LaunchServerInternal(nullptr, config, maxConnections);
}

bool NetworkManager::LaunchServerInternal(MatchConnectionInfo* match, ConnectionConfig* config, int32_t maxConnections)
{
    EnsureSingleton();
    EnsureFrameUpdater();
    OnServerStarting();
    ApplyRunInBackground();
    ScriptCrcRegistry::set_checkEnabled(m_CheckScriptCrc);
    ReplicationServer::set_UseWebSockets(m_ServeWebSockets);
    InitTransportSettings();
    // An explicit config wins over the manager's custom settings, so at most one of the two
    // Configure calls runs. With neither, the server keeps the configuration it already has.
    // Either way this comes before listening starts.
    if (m_UseCustomConfig && m_ConnectionSettings && !config)
    {
        RebuildCustomChannels();
        ReplicationServer::Configure(m_ConnectionSettings, m_ConnectionLimit);
    }
    if (config)
        ReplicationServer::Configure(config, maxConnections);

    // A match takes precedence over a bind address, and the address counts only when
    // m_BindToAddress is set and the text is not empty. Otherwise the server listens on the port
    // alone.
    if (match)
    {
        if (!ReplicationServer::ListenForMatch(match, m_Port))
        {
            LaunchError("the server could not listen for the match on port " + std::to_string(m_Port));
            return false;
        }
    }
    else if (!m_BindToAddress || ManagerTextEmpty(m_BindAddress))
    {
        if (!ReplicationServer::Listen(m_Port))
        {
            LaunchError("the server could not listen on port " + std::to_string(m_Port));
            return false;
        }
    }
    else if (!ReplicationServer::Listen(m_BindAddress, m_Port))
    {
        LaunchError("the server could not bind to address " + ManagerText(m_BindAddress) + " port " + std::to_string(m_Port));
        return false;
    }

    // This point is reached only once listening has succeeded. A failed launch therefore registers
    // no handlers and leaves isRunning as it was, although OnServerStarting has already run.
    RegisterServerHandlers();
    LaunchDebug("the server listens on port " + std::to_string(m_Port));
    isRunning = true;
    KavexString* firstScene = FirstLoadedSceneName();
    // With "Menu" loaded and offline and "Arena" online, the server changes to "Arena", and
    // CompleteSceneChange spawns the scene objects after the load. If "Arena" is already the
    // loaded scene, or no online scene is set, no load follows, so the objects are spawned here.
    if (!ManagerTextEmpty(m_OnlineSceneName) && !ManagerTextsEqual(m_OnlineSceneName, firstScene) &&
        !ManagerTextsEqual(m_OnlineSceneName, m_OfflineSceneName))
        ChangeServerScene(m_OnlineSceneName);
    else
        ReplicationServer::SpawnSceneObjects();
    return true;
}

void NetworkManager::ShutdownServer()
{
    // ShutdownHost calls this even when only a client runs; the hook, the match service stop and
    // the scene change are then skipped here.
    if (!ReplicationServer::get_Active())
        return;
    OnServerStopping();
    LaunchDebug("the server stops");
    isRunning = false;
    ReplicationServer::Shutdown();
    StopMatchService();
    if (!ManagerTextEmpty(m_OfflineSceneName))
        ChangeServerScene(m_OfflineSceneName);
    ResetSceneIdentities();
}

// ---- the client

NetworkClientCore* NetworkManager::LaunchClient()
{
    return LaunchClientInternal(nullptr, nullptr, 0);
}

NetworkClientCore* NetworkManager::LaunchClient(MatchConnectionInfo* match)
{
    return LaunchClientInternal(match, nullptr, 0);
}

NetworkClientCore* NetworkManager::LaunchClient(MatchConnectionInfo* match, ConnectionConfig* config)
{
    return LaunchClientInternal(match, config, 0);
}

NetworkClientCore* NetworkManager::LaunchClientInternal(MatchConnectionInfo* match, ConnectionConfig* config, int32_t hostPort)
{
    EnsureSingleton();
    EnsureFrameUpdater();
    // The store happens for null too, so a direct connection forgets the match of an earlier one.
    KavexGCWriteBarrier(&currentMatch, match);
    ApplyRunInBackground();
    isRunning = true;
    InitTransportSettings();

    KavexGCWriteBarrier(&client, NetworkClientCore::New());
    client->set_localPort(hostPort);
    // The explicit config again goes first and gets a topology for one connection, while the
    // custom settings use m_ConnectionLimit. Handlers are registered after this and before any
    // connect call, so they are in place for the first message.
    if (config)
    {
        CheckPlatformProtocols(config);
        client->SetupTopology(config, 1);
    }
    else if (m_UseCustomConfig && m_ConnectionSettings)
    {
        RebuildCustomChannels();
        CheckPlatformProtocols(m_ConnectionSettings);
        client->SetupTopology(m_ConnectionSettings, m_ConnectionLimit);
    }
    RegisterClientHandlers(client);

    // The target is chosen in a fixed order: the match's relay, then the tunnel end point, then
    // the host address. An end point is thus ignored while a match is given, and the address is
    // needed only when both are absent.
    if (match)
    {
        LaunchDebug("the client connects through the match's relay");
        client->ConnectThroughRelay(match);
    }
    else if (m_TunnelEndPoint)
    {
        LaunchDebug("the client connects to its end point");
        client->ConnectToEndPoint(m_TunnelEndPoint);
    }
    else
    {
        if (ManagerTextEmpty(m_HostAddress))
        {
            LaunchError("the client has no address to connect to");
            return nullptr;
        }
        LaunchDebug("the client connects to " + ManagerText(m_HostAddress) + ":" + std::to_string(m_Port));
        if (m_SimulateNetwork)
            client->ConnectSimulated(m_HostAddress, m_Port, m_SimulatedLatencyMs, m_SimulatedLossPercent);
        else
            client->ConnectTo(m_HostAddress, m_Port);
    }
    InitHostMigration();
    // The local keeps the client made here as the return value, even if the hook replaces the
    // field.
    NetworkClientCore* launched = client;
    OnClientStarted(launched);
    KavexGCWriteBarrier(&s_LastAddress, m_HostAddress);
    return launched;
}

void NetworkManager::ShutdownClient()
{
    // The hook runs while the client field is still set, so an override can still reach the
    // connection. The remaining steps run even when there is no client.
    OnClientStopping();
    LaunchDebug("the client stops");
    isRunning = false;
    if (NetworkClientCore* stopping = client)
    {
        stopping->CloseConnection();
        stopping->StopRunning();
        KavexGCWriteBarrier(&client, static_cast<NetworkClientCore*>(nullptr));
    }
    // During a host stop the server has usually done this already. The second call then finds
    // matchService and currentMatch null and changes nothing.
    StopMatchService();
    ClientObjectScene::DestroyClientObjects();
    ChangeToOfflineScene();
    ResetSceneIdentities();
}

void NetworkManager::AttachClient(NetworkClientCore* adopted)
{
    ApplyRunInBackground();
    if (adopted)
    {
        KavexGCWriteBarrier(&client, adopted);
        isRunning = true;
        RegisterClientHandlers(adopted);
        OnClientStarted(adopted);
    }
    else
    {
        OnClientStopping();
        ClientObjectScene::DestroyClientObjects();
        // The ready connection is looked up through the old client, so this must come before the
        // field is cleared.
        if (client)
            ClientObjectScene::ForgetReadyConnection(client->m_Connection);
        KavexGCWriteBarrier(&client, static_cast<NetworkClientCore*>(nullptr));
        ChangeToOfflineScene();
    }
    KavexGCWriteBarrier(&s_LastAddress, m_HostAddress);
}

bool NetworkManager::HasConnectedClient()
{
    return client && client->get_connected();
}

// ---- the host

NetworkClientCore* NetworkManager::ConnectHostClient()
{
    LaunchDebug("the host's own client connects on port " + std::to_string(m_Port));
    KavexGCWriteBarrier(&m_HostAddress, KavexStringNew(kDefaultHostAddress));
    // The server's objects start on the in-process client before it connects.
    ReplicationServer::Instance()->StartLocalClientObjects();
    InProcessClient* local = InProcessClient::New();
    local->ConnectInProcess(true);
    // The field must be set before the next two calls, because the first takes its value and
    // InitHostMigration reads it directly.
    KavexGCWriteBarrier(&client, static_cast<NetworkClientCore*>(local));
    RegisterClientHandlers(client);
    InitHostMigration();
    return client;
}

NetworkClientCore* NetworkManager::OwnLaunchHostWithConfig(ConnectionConfig* config, int32_t maxConnections)
{
    OnHostStarting();
    if (!LaunchServerInternal(nullptr, config, maxConnections))
        return nullptr;
    NetworkClientCore* local = ConnectHostClient();
    OnServerPeerConnected(local->m_Connection);
    OnClientStarted(local);
    return local;
}

NetworkClientCore* NetworkManager::OwnLaunchHostForMatch(MatchConnectionInfo* match)
{
    OnHostStarting();
    // The match is stored before the server starts, because ConnectHostClient later passes
    // currentMatch to the host migration.
    KavexGCWriteBarrier(&currentMatch, match);
    if (!LaunchServerInternal(match, nullptr, -1))
        return nullptr;
    NetworkClientCore* local = ConnectHostClient();
    OnClientStarted(local);
    return local;
}

NetworkClientCore* NetworkManager::OwnLaunchHost()
{
    OnHostStarting();
    if (!LaunchServerInternal(nullptr, nullptr, -1))
        return nullptr;
    NetworkClientCore* local = ConnectHostClient();
    OnClientStarted(local);
    return local;
}

void NetworkManager::ShutdownHost()
{
    // The state is read up front because ShutdownServer ends it. Read afterwards, it would not
    // tell whether a server had been running, and HandleOwnShutdown could be missed.
    const bool serverWasActive = ReplicationServer::get_Active();
    OnHostStopping();
    ShutdownServer();
    ShutdownClient();
    if (serverWasActive && m_HostMigration)
        m_HostMigration->HandleOwnShutdown();
}

void NetworkManager::ShutdownAll()
{
    NetworkManager* instance = s_Instance;
    if (!instance)
        return;
    // Start points and the pending connection are statics that outlive a manager, so they are
    // dropped here and not carried over to the next one. The singleton is cleared last, after the
    // whole host stop has run.
    ClearStartPoints();
    KavexGCWriteBarrier(&s_PendingReadyConnection, static_cast<PeerConnection*>(nullptr));
    instance->ShutdownHost();
    KavexGCWriteBarrier(&s_Instance, static_cast<NetworkManager*>(nullptr));
}
