#pragma once
// "QuarnEngine.Networking.PlayerConnection": the script side of the
// connection between the player and a development tool, and the backend
// interface through which it reaches the native side.
#include <cstdint>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CorePlayerMessage.h"
#include "managed/corlib/CorlibCollections.h"

namespace QuarnEngine
{
// Initialize (), DisconnectAll (), SendMessage (Guid id, byte[] data, i32
// player id), Poll (), Register (Guid id), Unregister (Guid id), IsConnected ().
struct IPlayerConnectionBackend : KavexObject {};
// The one implementation: inert in this player.
struct PlayerConnectionInternal : KavexObject {};
} // namespace QuarnEngine

namespace QuarnEngine::Networking::PlayerConnection
{
using ByteArray = KavexArrayOf<uint8_t>;
using ObjectList = System::Collections::Generic::List<KavexObject*>;
using IntList = System::Collections::Generic::List<int32_t>;

// The events of message subscribers and of connecting and disconnecting
// players; scripts subscribe QuarnAction<PlayerMessage> and QuarnAction<i32>.
struct PlayerMessageEvent : Events::QuarnEventOf<PlayerMessage*> {};
struct PlayerIdEvent : Events::QuarnEventOf<int32_t> {};
using PlayerMessageCallback = Events::QuarnActionOf<PlayerMessage*>;
using PlayerIdCallback = Events::QuarnActionOf<int32_t>;

struct MessageSubscription : KavexObject
{
    KavexString* m_MessageIdText;
    int32_t m_SubscriberCount;
    PlayerMessageEvent* m_MessageEvent;
};

struct PlayerConnectionSubscriptions : KavexObject
{
    ObjectList* m_Subscriptions; // of MessageSubscription, at most one per id
    PlayerIdEvent* m_Connected;
    PlayerIdEvent* m_Disconnected;
};

struct PlayerConnection : ScriptableObject
{
    PlayerConnectionSubscriptions* m_Subscriptions;
    IntList* m_ConnectedPlayers;
    bool m_Initialized;
};

// The hide flags of the one instance.
inline constexpr int32_t kPlayerConnectionHideFlags = 61;
} // namespace QuarnEngine::Networking::PlayerConnection
