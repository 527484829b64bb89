// QuarnEngine.Networking.NetworkManager: the overridable operations. A
// managed subclass's own override runs through the object's class; a plain
// manager runs its default without the look-up.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/VirtualDispatch.h"
#include "Platform/Kavex/KavexApi.h"

using namespace QuarnEngine::Networking;

namespace
{
// Routes the manager's overridable operations either to a native default or to a managed override.
// Each operation first compares the object's exact class with NetworkManager: on a match it calls
// its Own counterpart directly, otherwise it packs its arguments and goes through Override to
// CallOverride. The message handlers and the control panel call these entry points, so a subclass
// can replace behaviour without those callers knowing. Name, parameter count and argument array
// have to agree with the managed method, because the compiler cannot check them against each
// other.
bool IsPlainManager(NetworkManager* manager)
{
    return KavexObjectGetClass(manager) == gKavexClassSlot<NetworkManager>;
}

// Passes NetworkManager's class slot as the base class for the look-up. The result is a managed
// object, which the LaunchHost forms cast to a client core and the hooks without a result ignore.
KavexObject* Override(NetworkManager* manager, const char* name, int32_t parameterCount, void** arguments)
{
    return CallOverride(manager, gKavexClassSlot<NetworkManager>, name, parameterCount, arguments);
}
} // namespace

// The three LaunchHost forms share one managed name, and the parameter count of 2, 1 or 0 tells
// them apart. A wrong count would ask for a different overload.
NetworkClientCore* NetworkManager::LaunchHost(ConnectionConfig* config, int32_t maxConnections)
{
    if (IsPlainManager(this))
        return OwnLaunchHostWithConfig(config, maxConnections);
    // The configuration is a reference and goes in as it is, while the integer goes in by address.
    // The array and the parameter it points to live on this call's stack, so they last just until
    // the override returns.
    void* arguments[] = {config, &maxConnections};
    return static_cast<NetworkClientCore*>(Override(this, "LaunchHost", 2, arguments));
}

NetworkClientCore* NetworkManager::LaunchHost(MatchConnectionInfo* match)
{
    if (IsPlainManager(this))
        return OwnLaunchHostForMatch(match);
    void* arguments[] = {match};
    return static_cast<NetworkClientCore*>(Override(this, "LaunchHost", 1, arguments));
}

// With no parameters there is no array to build, so the count is 0 and the array pointer null. The
// start and stop hooks further down do the same.
NetworkClientCore* NetworkManager::LaunchHost()
{
    if (IsPlainManager(this))
        return OwnLaunchHost();
    return static_cast<NetworkClientCore*>(Override(this, "LaunchHost", 0, nullptr));
}

// The scene name is a managed string and therefore a reference, so it is placed in the array
// directly, not by address.
void NetworkManager::ChangeServerScene(KavexString* sceneName)
{
    if (IsPlainManager(this))
        return OwnChangeServerScene(sceneName);
    void* arguments[] = {sceneName};
    Override(this, "ChangeServerScene", 1, arguments);
}

void NetworkManager::OnServerPeerConnected(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnServerPeerConnected(connection);
    void* arguments[] = {connection};
    Override(this, "OnServerPeerConnected", 1, arguments);
}

void NetworkManager::OnServerPeerDisconnected(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnServerPeerDisconnected(connection);
    void* arguments[] = {connection};
    Override(this, "OnServerPeerDisconnected", 1, arguments);
}

void NetworkManager::OnServerPeerReady(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnServerPeerReady(connection);
    void* arguments[] = {connection};
    Override(this, "OnServerPeerReady", 1, arguments);
}

// This form carries the reader with the extra data. Its default has its own native name, but an
// override is looked up under the same managed name as the shorter form, with 3 parameters instead
// of 2.
void NetworkManager::OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId, MessageReader* extra)
{
    if (IsPlainManager(this))
        return OwnOnServerAddPlayerRequestWithExtra(connection, playerSlotId, extra);
    // Only the slot id is a value and needs its address taken; the connection and the reader are
    // references.
    void* arguments[] = {connection, &playerSlotId, extra};
    Override(this, "OnServerAddPlayerRequest", 3, arguments);
}

// The form without extra data. A subclass may override either form, since the count of 2 picks
// this one out.
void NetworkManager::OnServerAddPlayerRequest(PeerConnection* connection, int16_t playerSlotId)
{
    if (IsPlainManager(this))
        return OwnOnServerAddPlayerRequest(connection, playerSlotId);
    void* arguments[] = {connection, &playerSlotId};
    Override(this, "OnServerAddPlayerRequest", 2, arguments);
}

void NetworkManager::OnServerRemovePlayerRequest(PeerConnection* connection, PlayerSlot* slot)
{
    if (IsPlainManager(this))
        return OwnOnServerRemovePlayerRequest(connection, slot);
    void* arguments[] = {connection, slot};
    Override(this, "OnServerRemovePlayerRequest", 2, arguments);
}

// The error code is a plain integer here, so the override gets its address next to the connection
// reference.
void NetworkManager::OnServerPeerError(PeerConnection* connection, int32_t errorCode)
{
    if (IsPlainManager(this))
        return OwnOnServerPeerError(connection, errorCode);
    void* arguments[] = {connection, &errorCode};
    Override(this, "OnServerPeerError", 2, arguments);
}

void NetworkManager::OnServerSceneLoaded(KavexString* sceneName)
{
    if (IsPlainManager(this))
        return OwnOnServerSceneLoaded(sceneName);
    void* arguments[] = {sceneName};
    Override(this, "OnServerSceneLoaded", 1, arguments);
}

// Reached from the connect handler when no scene load is needed. Marking the scene ready and
// requesting a player belong to the default body, not the handler, so an override that skips the
// default has to do both itself.
void NetworkManager::OnClientConnected(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnClientConnected(connection);
    void* arguments[] = {connection};
    Override(this, "OnClientConnected", 1, arguments);
}

// By the time this runs, the disconnect handler has already changed to the offline scene and
// dropped the match connection. Shutting the client down is left to the default body.
void NetworkManager::OnClientDisconnected(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnClientDisconnected(connection);
    void* arguments[] = {connection};
    Override(this, "OnClientDisconnected", 1, arguments);
}

void NetworkManager::OnClientErrorReceived(PeerConnection* connection, int32_t errorCode)
{
    if (IsPlainManager(this))
        return OwnOnClientErrorReceived(connection, errorCode);
    void* arguments[] = {connection, &errorCode};
    Override(this, "OnClientErrorReceived", 2, arguments);
}

// The handler marks the client scene not ready before this call, so an override cannot prevent
// that by leaving the default out.
void NetworkManager::OnClientMadeNotReady(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnClientMadeNotReady(connection);
    void* arguments[] = {connection};
    Override(this, "OnClientMadeNotReady", 1, arguments);
}

void NetworkManager::OnClientSceneLoaded(PeerConnection* connection)
{
    if (IsPlainManager(this))
        return OwnOnClientSceneLoaded(connection);
    void* arguments[] = {connection};
    Override(this, "OnClientSceneLoaded", 1, arguments);
}

void NetworkManager::OnHostStarting()
{
    if (IsPlainManager(this))
        return OwnOnHostStarting();
    Override(this, "OnHostStarting", 0, nullptr);
}

void NetworkManager::OnServerStarting()
{
    if (IsPlainManager(this))
        return OwnOnServerStarting();
    Override(this, "OnServerStarting", 0, nullptr);
}

// The client core is passed as a reference, so an override works on the same object the manager
// started.
void NetworkManager::OnClientStarted(NetworkClientCore* started)
{
    if (IsPlainManager(this))
        return OwnOnClientStarted(started);
    void* arguments[] = {started};
    Override(this, "OnClientStarted", 1, arguments);
}

void NetworkManager::OnServerStopping()
{
    if (IsPlainManager(this))
        return OwnOnServerStopping();
    Override(this, "OnServerStopping", 0, nullptr);
}

void NetworkManager::OnClientStopping()
{
    if (IsPlainManager(this))
        return OwnOnClientStopping();
    Override(this, "OnClientStopping", 0, nullptr);
}

void NetworkManager::OnHostStopping()
{
    if (IsPlainManager(this))
        return OwnOnHostStopping();
    Override(this, "OnHostStopping", 0, nullptr);
}

// The panel's create request names this hook with 3 parameters for its callback, so changing the
// name or the count here means changing that request too.
void NetworkManager::OnMatchCreated(bool success, KavexString* extendedInfo, MatchConnectionInfo* match)
{
    if (IsPlainManager(this))
        return OwnOnMatchCreated(success, extendedInfo, match);
    // The flag is a value and goes in by address; the text and the match are references and go in
    // as they are.
    void* arguments[] = {&success, extendedInfo, match};
    Override(this, "OnMatchCreated", 3, arguments);
}

// Answers the panel's list request, which names this hook with 3 parameters in the same way.
void NetworkManager::OnMatchListReceived(bool success, KavexString* extendedInfo, MatchSummaryList* matches)
{
    if (IsPlainManager(this))
        return OwnOnMatchListReceived(success, extendedInfo, matches);
    void* arguments[] = {&success, extendedInfo, matches};
    Override(this, "OnMatchListReceived", 3, arguments);
}

// Takes the same three arguments as OnMatchCreated but is a separate hook, so a subclass can treat
// joining a match differently from creating one.
void NetworkManager::OnJoinedMatch(bool success, KavexString* extendedInfo, MatchConnectionInfo* match)
{
    if (IsPlainManager(this))
        return OwnOnJoinedMatch(success, extendedInfo, match);
    void* arguments[] = {&success, extendedInfo, match};
    Override(this, "OnJoinedMatch", 3, arguments);
}

void NetworkManager::OnMatchDestroyed(bool success, KavexString* extendedInfo)
{
    if (IsPlainManager(this))
        return OwnOnMatchDestroyed(success, extendedInfo);
    void* arguments[] = {&success, extendedInfo};
    Override(this, "OnMatchDestroyed", 2, arguments);
}

void NetworkManager::OnMatchConnectionDropped(bool success, KavexString* extendedInfo)
{
    if (IsPlainManager(this))
        return OwnOnMatchConnectionDropped(success, extendedInfo);
    void* arguments[] = {&success, extendedInfo};
    Override(this, "OnMatchConnectionDropped", 2, arguments);
}

// Like the two hooks before it, this one reports only success and a text, so the array has two
// entries and the count is 2.
void NetworkManager::OnMatchAttributesSet(bool success, KavexString* extendedInfo)
{
    if (IsPlainManager(this))
        return OwnOnMatchAttributesSet(success, extendedInfo);
    void* arguments[] = {&success, extendedInfo};
    Override(this, "OnMatchAttributesSet", 2, arguments);
}
