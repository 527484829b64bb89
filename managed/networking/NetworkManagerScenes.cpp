// QuarnEngine.Networking.NetworkManager: the scene changes of the server and
// the client, their completion once the load is done, and the identities
// that a stop leaves ready for the next start.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkManagerSupport.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;
using QuarnEngine::AsyncOperation;

namespace
{
// A scene change starts an asynchronous load and records it in s_SceneLoad, and PollSceneLoad
// later notices that it is done and runs CompleteSceneChange. Server and client share that
// operation and s_CurrentSceneName, both static, so a host's two sides see the same scene.
// Completion lets a waiting connection proceed, spawns the server's scene objects and then tells
// the client side.
void SceneError(const char* text)
{
    if (LogFilter::get_IsErrorEnabled())
        NetworkLogError(text);
}

AsyncOperation* LoadScene(KavexString* sceneName)
{
    return QuarnEngine::SceneManagement::SceneManagerLoadSceneAsync(sceneName, QuarnEngine::SceneManagement::LoadSceneMode::Single);
}

bool LoadIsDone(KavexObject* operation)
{
    static const KavexInternalCallSite<bool(AsyncOperation*)> site(&gKavexClassSlot<AsyncOperation>, "get_isDone", 0);
    return site(static_cast<AsyncOperation*>(operation));
}

void AllowActivation(KavexObject* operation)
{
    static const KavexInternalCallSite<void(AsyncOperation*, bool)> site(&gKavexClassSlot<AsyncOperation>, "set_allowSceneActivation", 1);
    site(static_cast<AsyncOperation*>(operation), true);
}
} // namespace

void NetworkManager::OwnChangeServerScene(KavexString* sceneName)
{
    if (ManagerTextEmpty(sceneName))
        return SceneError("NetworkManager: ChangeServerScene needs a scene name");
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: server changes to scene " + ManagerText(sceneName));
    // Connections are marked not ready before the load begins, since the objects they were being
    // sent belong to the scene that is going away.
    ReplicationServer::MarkAllNotReady();
    // The name is recorded at once and not after the load. A peer that connects in the meantime is
    // sent this name by HandleServerConnect and so goes to the new scene too.
    KavexGCWriteBarrier(&s_CurrentSceneName, sceneName);
    KavexGCWriteBarrier(&s_SceneLoad, static_cast<KavexObject*>(LoadScene(sceneName)));
    auto* message = NewBody<TextBody>();
    KavexGCWriteBarrier(&message->value, sceneName);
    ReplicationServer::BroadcastAll(kSceneChangeType, message);
    // The start points belong to the old scene, and keeping them would let PickStartPoint offer
    // places that no longer exist.
    ClearStartPoints();
}

void NetworkManager::ChangeClientScene(KavexString* sceneName, bool forceReload)
{
    if (ManagerTextEmpty(sceneName))
        return SceneError("NetworkManager: ChangeClientScene needs a scene name");
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug("NetworkManager: client changes to scene " + ManagerText(sceneName) + " from " + ManagerText(s_CurrentSceneName));
    // A migrated host keeps its scene: reloading it would destroy the
    // objects the new host took over.
    if (ManagerTextsEqual(sceneName, s_CurrentSceneName) && (m_HostMigration || !forceReload))
        return CompleteSceneChange();
    // Only a real load reaches this point. With "Arena" current, a request for "Arena" without
    // forceReload completes directly above, and a request for "Menu" loads and is completed by a
    // later poll.
    KavexGCWriteBarrier(&s_SceneLoad, static_cast<KavexObject*>(LoadScene(sceneName)));
    KavexGCWriteBarrier(&s_CurrentSceneName, sceneName);
}

void NetworkManager::PollSceneLoad()
{
    // The order of the tests matters, because LoadIsDone needs an operation to ask. While a load
    // is still running, the poll returns and a later one asks again.
    if (!s_Instance || !s_SceneLoad || !LoadIsDone(s_SceneLoad))
        return;
    if (LogFilter::get_IsDebugEnabled())
        NetworkLogDebug(std::string("NetworkManager: the scene load is done") +
                        (s_PendingReadyConnection ? "; connection " + std::to_string(s_PendingReadyConnection->m_ConnectionId) + " waits" : ""));
    // The operation is remembered because a hook called during completion can change scene and
    // overwrite s_SceneLoad. Clearing the field afterwards stops the next poll from completing the
    // same load twice.
    KavexObject* finished = s_SceneLoad;
    s_Instance->CompleteSceneChange();
    AllowActivation(finished);
    // The completion may have started the next load; only the finished one goes.
    if (s_SceneLoad == finished)
        KavexGCWriteBarrier(&s_SceneLoad, static_cast<KavexObject*>(nullptr));
}

void NetworkManager::CompleteSceneChange()
{
    if (client)
    {
        // This connection was held back until the scene was there. The ready flag is set before
        // the hook so that an override already sees it, and the static is cleared afterwards so
        // that the connection is announced only once.
        if (PeerConnection* pending = s_PendingReadyConnection)
        {
            m_ClientSceneReady = true;
            OnClientConnected(pending);
            KavexGCWriteBarrier(&s_PendingReadyConnection, static_cast<PeerConnection*>(nullptr));
        }
    }
    else if (LogFilter::get_IsDeveloperEnabled())
        NetworkLogDeveloper("NetworkManager: the scene changed without a client");
    // On a host both this block and the next one run. The server's objects are spawned before
    // either scene hook is called, so the hooks find them in place.
    if (ReplicationServer::get_Active())
    {
        ReplicationServer::SpawnSceneObjects();
        OnServerSceneLoaded(s_CurrentSceneName);
    }
    if (client && client->get_connected())
    {
        // Handlers are registered again after each completed change, before the client's scene
        // hook runs.
        RegisterClientHandlers(client);
        OnClientSceneLoaded(client->m_Connection);
    }
}

void NetworkManager::ResetSceneIdentities()
{
    static const KavexInternalCallSite<KavexArrayOf<QuarnEngine::Object*>*(KavexTypeObject*)> find(&gKavexClassSlot<QuarnEngine::Object>,
                                                                                                    "FindObjectsOfType", 1);
    KavexArrayOf<QuarnEngine::Object*>* found = find(reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<NetworkIdentity>)));
    // A null result array ends the loop at once, and null entries are skipped.
    for (uintptr_t i = 0; found && i < found->Length(); ++i)
        if (auto* identity = static_cast<NetworkIdentity*>(static_cast<KavexObject*>((*found)[i])))
            identity->RequestReset();
}
