#pragma once
// Keeps a game going when its host disappears: the host tells every client
// who the peers are and what each owns; a client that loses its host parks
// the peers' player objects, the peers agree on the new host (the lowest
// connection id), that peer turns its client into a host and the others
// reconnect to it and ask for their parked objects back.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkClientCore;
struct MatchConnectionInfo;
struct PeerConnection;
struct NetworkIdentity;
struct ReceivedMessage;

struct ParkedPlayer : KavexObject
{
    NetworkObjectId objectId;
    int16_t playerControllerId;
    GameObject* obj;
    // The peer's address as the old host gave it; none when the peer list
    // did not name the peer.
    KavexString* peerAddress;
};
using ParkedPlayerList = System::Collections::Generic::List<ParkedPlayer*>;
using ParkedPlayerTable = System::Collections::Generic::Dictionary<int32_t, ParkedPlayerList*>;

struct NetworkMigrationManager : KavexBehaviour
{
    bool m_MigrationEnabled;
    bool m_ShowPanels;
    int32_t m_PanelX;
    int32_t m_PanelY;
    NetworkClientCore* m_Client;
    bool m_AwaitingPromotion;
    bool m_AwaitingReconnect;
    bool m_LostHost;
    bool m_OwnHostShutDown;
    MatchConnectionInfo* m_MatchInfo;
    int32_t m_FormerConnectionId;
    KavexString* m_NewHostAddress;
    PeerRecordBody* m_NewHostRecord;
    PeerListBody* m_PeerListBody;
    PeerRecords* m_Peers;
    ParkedPlayerTable* m_ParkedPlayers;

    static constexpr int16_t kPeerListType = 11;
    static constexpr int16_t kPeerAuthorityType = 18;
    static constexpr int16_t kReconnectType = 47;
    static constexpr int32_t kWebPlatform = 17;
    static constexpr int32_t kNoCandidate = 50000;
    static constexpr const char* kHostAddress = "localHost";

    void ctor();

    void Initialize(NetworkClientCore* client, MatchConnectionInfo* match);
    void ParkPlayer(GameObject* gameObject, int32_t oldConnectionId, NetworkObjectId objectId, int16_t playerControllerId);
    ParkedPlayer* FindParkedPlayer(int32_t oldConnectionId, NetworkObjectId objectId, int16_t playerControllerId);
    void DropParkedPlayers(int32_t oldConnectionId);
    void ResetMigration(int32_t reconnectId = -1);

    // Server side.
    void BroadcastAuthorityChange(PeerConnection* connection, NetworkIdentity* identity, bool authority);
    void SendPeerList();

    // Client side.
    void HandlePeerList(ReceivedMessage* message);
    void HandlePeerAuthority(ReceivedMessage* message);
    void ParkPlayerObjects();
    bool HandleHostLoss(PeerConnection* connection);
    bool HandleOwnShutdown();
    bool ChooseNewHost(PeerRecordBody*& record, bool& thisPeer);
    bool PromoteToHost(int32_t port);

    // New-host side. A request must come from the address the old peer
    // list gave for that connection id when its players were parked, or be
    // this peer's own from the new host's in-process client.
    void HandleReconnectRequest(ReceivedMessage* message);
    bool RestorePlayer(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId);
    bool RestoreObject(PeerConnection* connection, GameObject* gameObject, int32_t oldConnectionId);

    // The panels that let the user drive a migration.
    static constexpr float kPanelWidth = 200;
    static constexpr float kRowHeight = 20;
    static constexpr float kLabelHeight = 40;
    static constexpr float kRowStep = 25;
    void OnGUI() { DrawPanel(); }
    void DrawPanel();
    void DrawHostShutdownPanel();
    void DrawHostLostPanel();

    // The overridable reactions: a subclass's own override runs, else the
    // default below it.
    void HostLost(PeerConnection* connection, int32_t& choice);
    void HostShutDown();
    void PlayerReturning(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId);
    void PlayerReturning(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId, MessageReader* extra);
    void ObjectReturning(PeerConnection* connection, GameObject* gameObject, int32_t oldConnectionId);
    void PeersChanged(PeerListBody* peers);
    void AuthorityChanged(GameObject* gameObject, int32_t connectionId, bool authority);

    // The defaults.
    void OwnHostLost(PeerConnection* connection, int32_t& choice) { (void)connection, choice = 0; }
    void OwnHostShutDown() {}
    void OwnPlayerReturning(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId)
    {
        RestorePlayer(connection, player, oldConnectionId, playerControllerId);
    }
    // The request's extra data is the game's: the default ignores it.
    void OwnPlayerReturningWithExtra(PeerConnection* connection, GameObject* player, int32_t oldConnectionId, int16_t playerControllerId,
                                     MessageReader*)
    {
        RestorePlayer(connection, player, oldConnectionId, playerControllerId);
    }
    void OwnObjectReturning(PeerConnection* connection, GameObject* gameObject, int32_t oldConnectionId)
    {
        RestoreObject(connection, gameObject, oldConnectionId);
    }
    void OwnPeersChanged(PeerListBody* peers);
    void OwnAuthorityChanged(GameObject* gameObject, int32_t connectionId, bool authority);
    bool OwnChooseNewHost(PeerRecordBody*& record, bool& thisPeer);

private:
    enum class Picked
    {
        Nobody,
        ThisPeer,
        AnotherPeer,
    };
    // Chooses the new host and keeps its record and address; another peer
    // means this one awaits reconnecting.
    Picked PickNewHost();
    void DrawLeaveButton(float x, float y);
    bool SentByOldPeer(PeerConnection* connection, int32_t oldConnectionId, ParkedPlayer* parked);
};
} // namespace QuarnEngine::Networking
