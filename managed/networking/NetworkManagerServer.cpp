// QuarnEngine.Networking.NetworkManager: the server's message handlers and
// the default bodies of the server hooks.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"

using namespace QuarnEngine::Networking;

namespace
{
constexpr int32_t kMaxPendingOption = 1;
constexpr int32_t kFragmentationOption = 2;

MessageHandler* ManagerHandler(NetworkManager* manager, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<NetworkManager>, name, 1);
    return static_cast<MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<MessageHandler>, manager, method));
}

void ServerDebug(const char* what, PeerConnection* connection)
{
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug(std::string("NetworkManager: server ") + what + " on connection " + std::to_string(connection->m_ConnectionId));
}

bool SameText(KavexString* a, KavexString* b)
{
    const int32_t length = a ? a->m_Length : 0;
    if (length != (b ? b->m_Length : 0))
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (a->m_Chars[i] != b->m_Chars[i])
            return false;
    return true;
}
} // namespace

void NetworkManager::RegisterServerHandlers()
{
    ReplicationServer::SetHandler(32, ManagerHandler(this, "HandleServerConnect"));
    ReplicationServer::SetHandler(33, ManagerHandler(this, "HandleServerDisconnect"));
    ReplicationServer::SetHandler(35, ManagerHandler(this, "HandleServerReady"));
    ReplicationServer::SetHandler(37, ManagerHandler(this, "HandleServerAddPlayer"));
    ReplicationServer::SetHandler(38, ManagerHandler(this, "HandleServerRemovePlayer"));
    ReplicationServer::SetHandler(34, ManagerHandler(this, "HandleServerError"));
}

void NetworkManager::SendMigrationPeers()
{
    if (m_MigrationManager)
        m_MigrationManager->SendPeerList();
}

void NetworkManager::HandleServerConnect(ReceivedMessage* message)
{
    PeerConnection* connection = message->conn;
    ServerDebug("connect", connection);
    connection->SetFlushDelay(m_MaxSendDelay);
    const int32_t channels = ReplicationServer::get_ChannelCount();
    if (m_MaxPendingPackets != kPendingPacketsTransportDefault)
        for (int32_t channel = 0; channel < channels; ++channel)
            connection->SetChannelSetting(channel, kMaxPendingOption, m_MaxPendingPackets);
    if (!m_FragmentLargeMessages)
        for (int32_t channel = 0; channel < channels; ++channel)
            connection->SetChannelSetting(channel, kFragmentationOption, 0);
    if (s_CurrentSceneName && s_CurrentSceneName->m_Length && !SameText(s_CurrentSceneName, m_OfflineSceneName))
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
    auto* request = NewBody<CountAndBytesBody>();
    message->ReadInto(request);
    if (request->dataSize != 0)
        OnServerAddPlayerRequest(message->conn, request->value, MessageReader::New(request->data));
    else
        OnServerAddPlayerRequest(message->conn, request->value);
    SendMigrationPeers();
}

void NetworkManager::HandleServerRemovePlayer(ReceivedMessage* message)
{
    ServerDebug("remove player", message->conn);
    auto* request = NewBody<ShortValueBody>();
    message->ReadInto(request);
    PlayerSlot* slot = nullptr;
    message->conn->GetPlayerHandle(request->value, slot);
    OnServerRemovePlayerRequest(message->conn, slot);
    message->conn->RemovePlayerHandle(request->value);
    SendMigrationPeers();
}

void NetworkManager::HandleServerError(ReceivedMessage* message)
{
    ServerDebug("error", message->conn);
    auto* error = NewBody<ErrorCodeBody>();
    message->ReadInto(error);
    OnServerPeerError(message->conn, error->errorCode);
}

void NetworkManager::OnServerPeerDisconnected(PeerConnection* connection)
{
    ReplicationServer::DestroyConnectionPlayers(connection);
    if (connection->m_LastError != 0 && LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkManager: connection " + std::to_string(connection->m_ConnectionId) + " ended with transport error " +
                        std::to_string(connection->m_LastError));
}

void NetworkManager::OnServerPeerReady(PeerConnection* connection)
{
    if (connection->m_PlayerHandles->get_Count() == 0 && LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: connection " + std::to_string(connection->m_ConnectionId) + " is ready without a player");
    ReplicationServer::MarkReady(connection);
}

void NetworkManager::OnServerRemovePlayerRequest(PeerConnection*, PlayerSlot* slot)
{
    if (slot && NetworkObjectAlive(slot->m_GameObject))
        ReplicationServer::DestroyObject(static_cast<GameObject*>(slot->m_GameObject));
}
