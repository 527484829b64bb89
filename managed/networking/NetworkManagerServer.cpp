// QuarnEngine.Networking.NetworkManager: the server's message handlers and
// the default bodies of the server hooks.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"

using namespace QuarnEngine::Networking;

namespace
{
// Incoming server messages are turned into calls of the manager's overridable hooks: a handler
// reads the message body where there is one, does the fixed bookkeeping and then calls the hook.
// The default hook bodies at the end do the actual work on ReplicationServer. Message bodies are
// made once, kept in statics and refilled for each message. Host migration gets a fresh peer list
// when connections or players change.
constexpr int32_t kMaxPendingOption = 1;
constexpr int32_t kFragmentationOption = 2;

void ServerDebug(const char* what, PeerConnection* connection)
{
    ManagerHandlerDebug("server", what, connection);
}
} // namespace

void NetworkManager::RegisterServerHandlers()
{
    // Each call ties a message type to a handler found by name, so a renamed handler must be
    // renamed here as well. LaunchServerInternal calls this only after listening has succeeded.
    ReplicationServer::SetHandler(32, ManagerHandler(this, "HandleServerConnect"));
    ReplicationServer::SetHandler(33, ManagerHandler(this, "HandleServerDisconnect"));
    ReplicationServer::SetHandler(35, ManagerHandler(this, "HandleServerReady"));
    ReplicationServer::SetHandler(37, ManagerHandler(this, "HandleServerAddPlayer"));
    ReplicationServer::SetHandler(38, ManagerHandler(this, "HandleServerRemovePlayer"));
    ReplicationServer::SetHandler(34, ManagerHandler(this, "HandleServerError"));
}

void NetworkManager::SendMigrationPeers()
{
    if (m_HostMigration)
        m_HostMigration->SendPeerList();
}

void NetworkManager::HandleServerConnect(ReceivedMessage* message)
{
    PeerConnection* connection = message->conn;
    ServerDebug("connect", connection);
    // The connection is tuned before anything is sent on it, so the scene message below already
    // goes out under these settings.
    connection->SetFlushDelay(m_MaxSendDelay);
    const int32_t channels = ReplicationServer::get_ChannelCount();
    // The pending limit is applied only if it differs from the transport's default, and then to
    // every channel: with three channels, to 0, 1 and 2. Fragmentation is likewise touched only to
    // switch it off.
    if (m_MaxPendingPackets != kPendingPacketsTransportDefault)
        for (int32_t channel = 0; channel < channels; ++channel)
            connection->SetChannelSetting(channel, kMaxPendingOption, m_MaxPendingPackets);
    if (!m_FragmentLargeMessages)
        for (int32_t channel = 0; channel < channels; ++channel)
            connection->SetChannelSetting(channel, kFragmentationOption, 0);
    // A newcomer is told the current scene so that it loads the one the server is in. Nothing is
    // sent when no scene change has been recorded or when the server is in the offline scene.
    if (s_CurrentSceneName && s_CurrentSceneName->m_Length && !ManagerTextsEqual(s_CurrentSceneName, m_OfflineSceneName))
    {
        auto* scene = NewBody<TextBody>();
        KavexGCWriteBarrier(&scene->value, s_CurrentSceneName);
        connection->Send(kSceneChangeType, scene);
    }
    SendMigrationPeers();
    OnServerPeerConnected(connection);
}

void NetworkManager::HandleServerDisconnect(ReceivedMessage* message)
{
    ServerDebug("disconnect", message->conn);
    SendMigrationPeers();
    OnServerPeerDisconnected(message->conn);
}

void NetworkManager::HandleServerReady(ReceivedMessage* message)
{
    ServerDebug("ready", message->conn);
    OnServerPeerReady(message->conn);
}

void NetworkManager::HandleServerAddPlayer(ReceivedMessage* message)
{
    ServerDebug("add player", message->conn);
    // The body is created on the first request and reused. Its contents last only until the next
    // request of this type, so nothing should hold on to it.
    if (!s_AddPlayerMsg)
        KavexGCWriteBarrier(&s_AddPlayerMsg, NewBody<CountAndBytesBody>());
    CountAndBytesBody* request = s_AddPlayerMsg;
    message->ReadInto(request);
    // The size picks the overload: a request with extra data gets a reader over it, and one with a
    // size of 0 goes to the hook that takes only the id.
    if (request->dataSize != 0)
        OnServerAddPlayerRequest(message->conn, request->value, MessageReader::New(request->data));
    else
        OnServerAddPlayerRequest(message->conn, request->value);
    SendMigrationPeers();
}

void NetworkManager::HandleServerRemovePlayer(ReceivedMessage* message)
{
    ServerDebug("remove player", message->conn);
    if (!s_RemovePlayerMsg)
        KavexGCWriteBarrier(&s_RemovePlayerMsg, NewBody<ShortValueBody>());
    ShortValueBody* request = s_RemovePlayerMsg;
    message->ReadInto(request);
    // The slot starts as null so that an id without a handle reaches the hook as null, which the
    // default body accepts.
    PlayerSlot* slot = nullptr;
    message->conn->GetPlayerHandle(request->value, slot);
    // The hook runs before the handle is removed, so it can still destroy the player's object
    // through the slot. The handle is removed even if an override does nothing.
    OnServerRemovePlayerRequest(message->conn, slot);
    message->conn->RemovePlayerHandle(request->value);
    SendMigrationPeers();
}

void NetworkManager::HandleServerError(ReceivedMessage* message)
{
    ServerDebug("error", message->conn);
    if (!s_ErrorMsg)
        KavexGCWriteBarrier(&s_ErrorMsg, NewBody<ErrorCodeBody>());
    message->ReadInto(s_ErrorMsg);
    OnServerPeerError(message->conn, s_ErrorMsg->errorCode);
}

void NetworkManager::OwnOnServerPeerDisconnected(PeerConnection* connection)
{
    // The players are destroyed whether or not the connection ended with an error; the error code
    // only decides whether a line is logged.
    ReplicationServer::DestroyConnectionPlayers(connection);
    if (connection->m_LastError != 0 && LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkManager: connection " + std::to_string(connection->m_ConnectionId) + " ended with transport error " +
                        std::to_string(connection->m_LastError));
}

void NetworkManager::OwnOnServerPeerReady(PeerConnection* connection)
{
    if (connection->m_PlayerHandles->get_Count() == 0 && LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: connection " + std::to_string(connection->m_ConnectionId) + " is ready without a player");
    // Having no player does not hold a connection back: it is noted in the debug log and marked
    // ready all the same.
    ReplicationServer::MarkReady(connection);
}

void NetworkManager::OwnOnServerRemovePlayerRequest(PeerConnection*, PlayerSlot* slot)
{
    // The object may already be gone when the request arrives, so only a live one is destroyed.
    if (slot && NetworkObjectAlive(slot->m_GameObject))
        ReplicationServer::DestroyObject(static_cast<GameObject*>(slot->m_GameObject));
}
