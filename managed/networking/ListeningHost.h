#pragma once
// The server end at its simplest: one transport host on a port (plain, web
// socket or through a relay), polled once per update, with a table of
// connections by the transport's connection id and the handler table every
// one of them shares. Subclasses replace the event reactions.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/PeerConnection.h"

namespace QuarnEngine::Networking
{
struct ConnectionConfig;
struct HostTopology;

struct ListeningHost : KavexObject
{
    bool m_Initialized;
    int32_t m_ListenPort;
    int32_t m_ServerHostId;
    int32_t m_RelaySlotId;
    bool m_UseWebSockets;
    ByteArray* m_MessageBuffer;
    MessageReader* m_MessageReader;
    // Made for each new connection: PeerConnection or a subclass.
    KavexClass* m_ConnectionClass;
    HostTopology* m_HostTopology;
    System::Collections::Generic::List<PeerConnection*>* m_Connections;
    MessageHandlerTable* m_MessageHandlers;

    static constexpr int32_t kMessageBufferSize = 65535;
    static constexpr int32_t kDefaultMaxConnections = 8;

    static ListeningHost* New();
    // The constructor's work, for subclasses made with their own class.
    static void Construct(ListeningHost* host);

    // ---- virtual: subclasses react to the transport's events
    void Initialize();
    void ConnectFailed(int32_t connectionId, uint8_t error);
    void DataFailed(PeerConnection* connection, uint8_t error);
    void DisconnectFailed(PeerConnection* connection, uint8_t error);
    void Connected(PeerConnection* connection);
    void Disconnected(PeerConnection* connection);
    void DataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId);
    // This class's own reactions.
    void OwnInitialize();
    void OwnConnectFailed(int32_t connectionId, uint8_t error);
    void OwnDataFailed(PeerConnection* connection, uint8_t error);
    void OwnDisconnectFailed(PeerConnection* connection, uint8_t error);
    void OwnConnected(PeerConnection* connection);
    void OwnDisconnected(PeerConnection* connection);
    void OwnDataReceived(PeerConnection* connection, int32_t receivedSize, int32_t channelId);

    // Refuses, with an error, a class that is not PeerConnection or a subclass.
    bool SetConnectionClass(KavexClass* connectionClass);

    bool Configure(ConnectionConfig* config, int32_t maxConnections);
    bool ConfigureTopology(HostTopology* topology);
    bool Listen(int32_t port) { return ListenWithTopology(port, m_HostTopology); }
    bool ListenWithTopology(int32_t port, HostTopology* topology);
    bool ListenOnAddress(KavexString* address, int32_t port);
    void ListenViaRelay(KavexString* relayAddress, int32_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId);
    void Stop();

    void SetHandler(int16_t type, MessageHandler* handler) { m_MessageHandlers->SetHandler(type, handler); }
    void AddHandlerIfAbsent(int16_t type, MessageHandler* handler) { m_MessageHandlers->AddHandlerIfAbsent(type, handler); }
    void RemoveHandler(int16_t type) { m_MessageHandlers->RemoveHandler(type); }
    void RemoveAllHandlers() { m_MessageHandlers->RemoveAll(); }

    void Update();
    void FlushAllConnections();
    PeerConnection* ConnectionAt(int32_t connectionId);
    bool StoreConnection(PeerConnection* connection);
    bool ClearConnectionSlot(int32_t connectionId);
    void Disconnect(int32_t connectionId);
    void CloseAllConnections();
    // The connection's own statistics; nothing is written when it is not there.
    void OutgoingStats(int32_t connectionId, int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond);
    void IncomingStats(int32_t connectionId, int32_t& messages, int32_t& bytes);

    void ProcessConnectEvent(int32_t connectionId, uint8_t error);
    void ProcessDisconnectEvent(int32_t connectionId, uint8_t error);
    void ProcessDataEvent(int32_t connectionId, int32_t channelId, int32_t receivedSize, uint8_t error);

    bool IsPlainHost() const;
    int32_t ConnectionCount() const { return m_Connections->get_Count(); }
};
} // namespace QuarnEngine::Networking
