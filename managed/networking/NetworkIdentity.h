#pragma once
// The component that makes a game object a networked object: its ids, which
// side runs it, who has authority, who observes it; it fans the object's
// lifecycle out to its networked behaviours and sends their dirty state.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/ReplicationLinks.h"

namespace QuarnEngine::Networking
{
struct NetworkFrameUpdater;
using BehaviourArray = KavexArrayOf<NetworkedBehaviour*>;

// (connection, identity, authority): a client's authority over an object changed.
struct AuthorityChangedCallback : System::MulticastDelegate
{
    void Invoke(PeerConnection* connection, NetworkIdentity* identity, bool authority)
    {
        void* values[] = {connection, identity, &authority};
        CorlibDelegateInvoke(this, values);
    }
};

struct NetworkIdentity : KavexBehaviour
{
    uint32_t m_SceneObjectId;
    AssetHash m_AssetHash;
    bool m_ServerSideOnly;
    bool m_OwnerAuthority;
    bool m_OnClient;
    bool m_OnServer;
    bool m_HasControl;
    NetworkObjectId m_ObjectId;
    bool m_IsLocalPlayerObject;
    PeerConnection* m_ServerConnection;
    PeerConnection* m_OwnerConnection;
    int16_t m_PlayerId;
    BehaviourArray* m_Behaviours;
    // The observers' connection ids, as a set (the values are unused).
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_ObserverIds;
    ConnectionList* m_Observers;
    PeerConnection* m_AuthorityOwner;
    bool m_ResetPending;

    static constexpr int16_t kStateUpdateType = 8;
    static constexpr int16_t kAuthorityType = 15;

    void ctor() { m_PlayerId = -1; }

    bool get_onServer();
    KavexObject* gameObject() { return NetworkGameObjectOf(this); }

    // ---- ids and flags
    static uint32_t GetNextObjectId();
    static void ReserveObjectId(uint32_t id);
    static uint32_t PeekNextObjectId();
    static void SetNextObjectIdForTests(uint32_t id);
    void AssignObjectId(NetworkObjectId id);
    void SetSceneObjectId(uint32_t id) { m_SceneObjectId = id; }
    void AssignAssetHash(const AssetHash& hash);
    void MergeSideFlags(bool onClient, bool onServer);
    void MakeLocalPlayerObject(int16_t playerId);
    void ClearLocalPlayerObject();
    void SetServerConnection(PeerConnection* connection);
    void SetOwnerConnection(PeerConnection* connection, int16_t playerId);
    void RequestReset() { m_ResetPending = true; }
    void ResetState();

    // ---- authority
    void SetAuthorityOwner(PeerConnection* connection);
    void ClearAuthorityOwner();
    void SetHasControl(bool authority);
    void ApplyClientAuthority(bool authority);
    bool GrantClientAuthority(PeerConnection* connection);
    bool RevokeClientAuthority(PeerConnection* connection);
    static void AddAuthorityCallback(AuthorityChangedCallback* callback);
    static void ClearAuthorityCallbacks();

    // ---- lifecycle fan-out
    void StartOnServer(bool allowNonZeroId);
    void StartOnClient();
    void NotifyAuthorityGained();
    void NotifyAuthorityLost();
    void ApplyLocalVisibility(bool visible);
    bool CanObserve(PeerConnection* connection);
    void NotifyNetworkDestroyed();
    void OnDestroy();

    // ---- serialization and invocation
    void WriteAllState(MessageWriter* writer);
    void ApplyStateUpdate(MessageReader* reader, bool initialState, int32_t channelId);
    BehaviourArray* GetBehavioursOfChannel(int32_t channelId, bool initialState);
    bool GetInvokeComponent(int32_t hash, KavexClass* declaringType, NetworkedBehaviour*& behaviour);
    void HandleServerCommand(int32_t hash, MessageReader* reader) { HandleInvocation(InvokeKind::ServerCommand, hash, reader); }
    void HandleClientCall(int32_t hash, MessageReader* reader) { HandleInvocation(InvokeKind::ClientCall, hash, reader); }
    void HandleEventCall(int32_t hash, MessageReader* reader) { HandleInvocation(InvokeKind::EventCall, hash, reader); }
    void HandleListUpdate(int32_t hash, MessageReader* reader) { HandleInvocation(InvokeKind::ListUpdate, hash, reader); }

    // ---- observers (server side)
    void AddWatcher(PeerConnection* connection);
    void RemoveWatcher(PeerConnection* connection);
    void RemoveObserverInternal(PeerConnection* connection);
    void DropAllObservers();
    void RecomputeObservers(bool initialize);

    // ---- state updates
    void SendDirtyState();
    // The server core's update, every client's pump and the manager's scene-load poll.
    static void StaticUpdate();
    // A new hidden game object whose updater component runs StaticUpdate
    // once per frame.
    static NetworkFrameUpdater* CreateStaticUpdater();

    // The behaviours of the game object, found on first need.
    BehaviourArray* Behaviours();

private:
    void HandleInvocation(InvokeKind kind, int32_t hash, MessageReader* reader);
    void SendAuthority(PeerConnection* connection, bool authority);
    bool HasObserverId(int32_t connectionId);
};
} // namespace QuarnEngine::Networking
