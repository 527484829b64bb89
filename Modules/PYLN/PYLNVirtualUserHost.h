#pragma once
// The user thread's side of a transport host: it owns the host's connection
// records, queues what the user sends on a connection's outgoing queue (cut
// into fragments on fragmented channels), hands out what the workers posted
// (messages, connections up and down) one event per call, and starts
// connects and disconnects with a request to the connection's worker.
// Every operation writes a NetworkError to its out parameter.
#include <cstdint>
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Modules/PYLN/PYLNNetworkError.h"

class HostTopology;
class PYLNEventPool;

class PYLNVirtualUserHost
{
public:
    // Made and freed with the transport's memory; the host table frees it
    // through its PYLNHost once nothing holds the host.
    static PYLNVirtualUserHost* Create(PYLNNetLibraryManager& manager, const HostTopology& topology);
    static void Delete(PYLNVirtualUserHost* host);
    PYLNVirtualUserHost(PYLNNetLibraryManager& manager, const HostTopology& topology);
    ~PYLNVirtualUserHost();
    PYLNVirtualUserHost(const PYLNVirtualUserHost&) = delete;
    PYLNVirtualUserHost& operator=(const PYLNVirtualUserHost&) = delete;

    // Sets up every connection and opens the socket (address null: any);
    // false when there are no connections or the socket did not open.
    bool Initialise(const char* address, uint16_t port);
    // The host id the table gave the host.
    void SetHostId(int32_t hostId);
    PYLNHost* GetHost() { return m_Host; }
    uint16_t GetConnectionCount() const { return m_ConnectionCount; }
    PYLNConnection& GetConnection(uint16_t id) { return *m_Connections[id]; }

    bool Send(uint16_t connectionId, uint8_t channelId, const void* data, uint32_t length, NetworkError* error);
    bool RequestSendNow(uint16_t connectionId, NetworkError* error);
    NetworkEventType Receive(uint16_t* connectionId, uint8_t* channelId, void* buffer, uint32_t bufferSize, uint32_t* receivedSize,
                             NetworkError* error);
    // The connection id, 0 on failure.
    uint16_t Connect(const char* address, uint16_t port, uint16_t specialConnectionId, NetworkError* error);
    // The peer as socket address bytes (IPv4 or IPv6).
    uint16_t ConnectSockAddr(const void* address, uint32_t length, uint16_t specialConnectionId, NetworkError* error);
    // A connected peer's address text and port, its relay network id and its
    // slot on the relay server.
    bool GetConnectionInfo(uint16_t connectionId, char* host, uint32_t hostSize, int32_t* port, uint64_t* relayNetworkId, uint16_t* relaySlot,
                           NetworkError* error);
    // Connect through a relay server at the address: the path to the peer
    // (slot relaySlotId on the relay) is asked for first. A nonzero rate and
    // factor set the connection's bucket up instead of the configuration.
    uint16_t ConnectToNetworkPeer(const char* relayAddress, uint16_t port, uint16_t specialConnectionId, uint16_t relaySlotId,
                                  uint64_t networkId, uint64_t sourceId, uint16_t nodeId, uint32_t bytesPerSecond, float bucketFactor,
                                  NetworkError* error);
    // The host's own registration with a relay server, and its events.
    bool ConnectAsNetworkHost(const char* address, uint16_t port, uint64_t networkId, uint64_t sourceId, uint16_t nodeId, NetworkError* error);
    NetworkEventType PopRelayEvent() { return m_Host ? m_Host->TakeRelayEvent() : NetworkEventType::NoEvent; }
    bool Disconnect(uint16_t connectionId, NetworkError* error);
    // Broadcast discovery: the credentials packets must carry, and, while the
    // current event is a discovery packet, its sender (address text and the
    // port it advertised) and its user data.
    void SetBroadcastCredentials(uint32_t key, uint32_t version, uint32_t subversion);
    bool GetBroadcastSender(char* host, uint32_t hostSize, int32_t* port, NetworkError* error);
    bool GetBroadcastMessage(void* buffer, uint32_t bufferSize, uint32_t* receivedSize, NetworkError* error);
    uint32_t GetCurrentRtt(uint16_t connectionId, NetworkError* error);

    // Worker side: an event for the user.
    void PostReceived(PYLNEvent* event) { m_Received.Push(event); }
    // A worker request or other event outside the host's pools.
    PYLNEvent* NewEvent();
    // From "ReceivedEventBus" (null when full, unless evenWhenFull) and "SentEventBus".
    PYLNEvent* NewReceivedEvent(bool evenWhenFull = false);
    PYLNEvent* NewSentEvent();
    const PYLNEventPool& GetReceivedEvents() const { return *m_ReceivedEvents; }
    const PYLNEventPool& GetSentEvents() const { return *m_SentEvents; }
    void FreeEvent(PYLNEvent* event);
    // An event's buffer and the event itself.
    void ReleaseEvent(PYLNEvent* event);

private:
    bool PostRequest(PYLNConnection& connection);
    // The current event when it is a discovery packet; else the error.
    PYLNEvent* CurrentBroadcast(NetworkError* error);
    // The newest state of a state-update channel, positioned at its data.
    static PYLNEvent* TakeLatestState(PYLNConnection& connection, uint8_t channelId);
    void ReplaceWithNewerState();
    PYLNConnection* ValidReported(uint16_t connectionId, NetworkError* error);
    uint16_t TakeSlot(uint16_t specialConnectionId, NetworkError* error);
    // Reserves a slot and resolves the address into it; the slot id, 0 on failure.
    uint16_t ReserveAndResolve(const char* address, uint16_t port, uint16_t specialConnectionId, NetworkError* error);
    // A slot for a connect call, once the host has a socket; 0 on failure.
    uint16_t TakeConnectSlot(uint16_t specialConnectionId, NetworkError* error);
    // The reserved connection's record reset for the peer address.
    void PrepareConnection(PYLNConnection& connection, const void* peer, uint32_t length);
    // Hands the reserved connection to its worker as connecting.
    void StartConnecting(PYLNConnection& connection);
    // Hands out the current event (whole, or its next sub-message); false
    // when a combined message ran out and the next event must be popped.
    bool HandOut(uint16_t* connectionId, uint8_t* channelId, void* buffer, uint32_t bufferSize, uint32_t* receivedSize,
                 NetworkError* error, NetworkEventType* result);

    PYLNNetLibraryManager& m_Manager;
    RuntimeHostTopology* m_Topology;
    PYLNHost* m_Host = nullptr;
    int32_t m_HostId = -1;
    uint16_t m_ConnectionCount;
    PYLNConnection** m_Connections = nullptr;
    PYLNRandom m_Random;
    PYLNMessageQueue m_Received{256};
    PYLNEvent* m_Current = nullptr;
    uint32_t m_CurrentPosition = 0; // within a combined message
    uint8_t* m_FragmentIds = nullptr; // per connection and channel
    PYLNEventPool* m_ReceivedEvents = nullptr;
    PYLNEventPool* m_SentEvents = nullptr;
};
