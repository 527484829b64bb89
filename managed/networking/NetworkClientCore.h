#pragma once
// One client of the high-level layer, and the registry of all of them: the
// list every client joins when made, the flag that the client side is in
// use, the per-frame pump of every client, the stop of all and the sum of
// their per-type statistics.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"
#include "managed/networking/PeerConnection.h"

namespace QuarnEngine::Networking
{
enum class ClientState : int32_t
{
    Idle = 0,
    ResolvingName = 1,
    NameResolved = 2,
    Connecting = 3,
    Connected = 4,
    Disconnected = 5,
    Failed = 6,
};

struct NetworkClientCore;
using ClientList = System::Collections::Generic::List<NetworkClientCore*>;

struct NetworkClientCore : KavexObject
{
    int32_t m_HostId;
    int32_t m_PeerId;
    PeerConnection* m_Connection;
    int32_t m_State;
    // Message type -> handler; shared with the connection.
    MessageHandlerTable* m_Handlers;

    static ClientList* s_ClientList;
    static bool s_ClientsActive;

    static NetworkClientCore* New();
    // The constructor's work, for subclasses made with their own class.
    static void Construct(NetworkClientCore* client);

    static ClientList* clientList();
    static bool clientsActive() { return s_ClientsActive; }
    // Raising the flag from clear first initialises the active transport;
    // clearing it leaves the transport running.
    static void SetClientsActive(bool value);
    static void AddToClientList(NetworkClientCore* client);
    static void RemoveFromClientList(NetworkClientCore* client);
    // Each listed client's event pump; a null entry is removed, and the one
    // that moves into its place waits for the next frame.
    static void PollAllClients();
    static void StopAllClients();
    // The per-type counts of every client's connection, summed into a new
    // map; the clients' own maps stay as they were.
    static MessageTypeStatsMap* GetAllMessageTypeStats();

    PeerConnection* get_peer() { return m_Connection; }
    int32_t get_hostId() { return m_HostId; }
    bool get_connected() { return m_State == int32_t(ClientState::Connected); }
    MessageTypeStatsMap* GetMessageTypeStats();
    // Keeps a handler the type has already.
    void AddHandlerIfFree(int16_t type, MessageHandler* handler) { m_Handlers->AddHandlerIfAbsent(type, handler); }

    // Virtual: a subclass's override runs.
    void PollNetwork();
    void CloseConnection();
    // Leaves the list (and the client side when it was the last); the
    // connection stays open.
    void StopRunning();

    void OwnPollNetwork() {}
    void OwnCloseConnection();
    bool IsPlainClient() const;
};
} // namespace QuarnEngine::Networking
