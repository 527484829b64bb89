// QuarnEngine.Networking.NetworkManager: the client's message handlers and
// the default bodies of the client hooks.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationServer.h"

using namespace QuarnEngine::Networking;

namespace
{
// These handlers take the client's connect, disconnect, error, not-ready and scene-change messages
// and turn them into scene changes, readiness updates and hook calls. RegisterClientHandlers binds
// them to a client core; a handler then does its own bookkeeping before it calls a hook, and the
// bodies prefixed Own are what the connect, disconnect and scene-loaded hooks do by default.
// Connecting takes one of two paths: the connect hook runs at once when no scene has to load,
// otherwise the connection is kept in s_PendingReadyConnection. Both default bodies for a usable
// connection mark the client scene ready before they ask for player 0.
constexpr int16_t kConnectType = 32;
constexpr int16_t kDisconnectType = 33;
constexpr int16_t kErrorType = 34;
constexpr int16_t kNotReadyType = 36;

void ClientDebug(const char* what, PeerConnection* connection)
{
    ManagerHandlerDebug("client", what, connection);
}

// Gives false for a missing list, and passes over null slots and slots whose game object is no
// longer alive. A list holding one null and one slot with a dead object therefore counts as no
// player.
bool HasLiveLocalPlayer()
{
    LocalPlayerList* players = ClientObjectScene::localPlayers();
    for (int32_t i = 0; players && i < players->get_Count(); ++i)
        if (PlayerSlot* slot = players->get_Item(i); slot && NetworkObjectAlive(slot->m_GameObject))
            return true;
    return false;
}
} // namespace

void NetworkManager::RegisterClientHandlers(NetworkClientCore* target)
{
    // The handler names are plain text, so the compiler does not notice when a method is renamed
    // and its string is not.
    target->AddHandler(kConnectType, ManagerHandler(this, "HandleClientConnect"));
    target->AddHandler(kDisconnectType, ManagerHandler(this, "HandleClientDisconnect"));
    target->AddHandler(kNotReadyType, ManagerHandler(this, "HandleClientNotReady"));
    target->AddHandler(kErrorType, ManagerHandler(this, "HandleClientError"));
    target->AddHandler(kSceneChangeType, ManagerHandler(this, "HandleClientSceneChange"));
    if (m_PlayerObjectPrefab)
        ClientObjectScene::RegisterTemplate(static_cast<GameObject*>(m_PlayerObjectPrefab));
    // A null list registers nothing, and null entries are skipped, so gaps in the prefab list are
    // harmless here.
    for (int32_t i = 0; m_SpawnablePrefabs && i < m_SpawnablePrefabs->get_Count(); ++i)
        if (KavexObject* prefab = m_SpawnablePrefabs->get_Item(i))
            ClientObjectScene::RegisterTemplate(static_cast<GameObject*>(prefab));
}

void NetworkManager::HandleClientConnect(ReceivedMessage* message)
{
    PeerConnection* connection = message->conn;
    ClientDebug("connect", connection);
    connection->SetFlushDelay(m_MaxSendDelay);
    // No load is needed if the online scene is unset, equals the offline scene, or is the one
    // already loaded. With online "Arena" and loaded "Menu", none of the tests match and the
    // connection is left pending.
    if (ManagerTextEmpty(m_OnlineSceneName) || ManagerTextsEqual(m_OnlineSceneName, m_OfflineSceneName) ||
        ManagerTextsEqual(m_OnlineSceneName, FirstLoadedSceneName()))
    {
        // Cleared before the hook, because the default connect body returns early while this flag
        // is set and would never mark the scene ready.
        m_ClientSceneReady = false;
        OnClientConnected(connection);
    }
    else
        // The connect hook runs once the online scene has loaded.
        KavexGCWriteBarrier(&s_PendingReadyConnection, connection);
}

void NetworkManager::HandleClientDisconnect(ReceivedMessage* message)
{
    PeerConnection* connection = message->conn;
    ClientDebug("disconnect", connection);
    // When migration takes over the lost host, the scene, the match connection and the disconnect
    // hook are all left alone.
    if (m_HostMigration && m_HostMigration->HandleHostLoss(connection))
        return;
    ChangeToOfflineScene();
    DropMatchConnection();
    OnClientDisconnected(connection);
}

void NetworkManager::HandleClientNotReady(ReceivedMessage* message)
{
    ClientDebug("not ready", message->conn);
    ClientObjectScene::MarkNotReady();
    OnClientMadeNotReady(message->conn);
}

void NetworkManager::HandleClientError(ReceivedMessage* message)
{
    ClientDebug("error", message->conn);
    // One body is created on the first error and refilled by later ones, so its contents last only
    // until the next error message.
    if (!s_ErrorMsg)
        KavexGCWriteBarrier(&s_ErrorMsg, NewBody<ErrorCodeBody>());
    message->ReadInto(s_ErrorMsg);
    OnClientErrorReceived(message->conn, s_ErrorMsg->errorCode);
}

void NetworkManager::HandleClientSceneChange(ReceivedMessage* message)
{
    ClientDebug("scene change", message->conn);
    KavexString* sceneName = message->reader->ReadText();
    // The host's own client shares the server's scene.
    if (client && client->get_connected() && !ReplicationServer::get_Active())
        ChangeClientScene(sceneName, true);
}

void NetworkManager::OwnOnClientConnected(PeerConnection* connection)
{
    if (m_ClientSceneReady)
        return;
    ClientObjectScene::MarkReady(connection);
    if (m_AddPlayerOnConnect)
        ClientObjectScene::RequestAddPlayer(0);
}

void NetworkManager::OwnOnClientDisconnected(PeerConnection* connection)
{
    // The client is shut down whether or not a connection was passed; only the logging needs a
    // connection with a nonzero error.
    ShutdownClient();
    if (connection && connection->m_LastError != 0 && LogFilter::get_IsErrorEnabled())
        NetworkLogError("NetworkManager: the client's connection ended with transport error " + std::to_string(connection->m_LastError));
}

void NetworkManager::OwnOnClientSceneLoaded(PeerConnection* connection)
{
    ClientObjectScene::MarkReady(connection);
    // Unlike the connect body, this one may run with a player already in play, so it asks for
    // player 0 only when no live one is left.
    if (m_AddPlayerOnConnect && !HasLiveLocalPlayer())
        ClientObjectScene::RequestAddPlayer(0);
}
