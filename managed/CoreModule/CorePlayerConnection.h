#pragma once
// "QuarnEngine.Networking.PlayerConnection": the script side of the
// connection between the player and a development tool, and the backend
// interface through which it reaches the native side.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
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

struct PlayerMessage : KavexObject
{
    int32_t m_PlayerId;
    ByteArray* m_Data; // null for a message without bytes
};

// The callbacks scripts subscribe: (PlayerMessage) and (i32 player id).
struct PlayerMessageCallback : System::MulticastDelegate {};
struct PlayerIdCallback : System::MulticastDelegate {};

// One-argument events of runtime listeners, called in the order added.
struct PlayerConnectionEvent : KavexObject
{
    ObjectList* m_Calls;
};
struct PlayerMessageEvent : PlayerConnectionEvent {};
struct PlayerIdEvent : PlayerConnectionEvent {};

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
