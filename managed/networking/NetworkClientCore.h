#pragma once
// One client of the high-level layer, and the registry of all of them. A
// client opens a local transport host, connects to one server (by address,
// through an end point or through a relay), resolves host names, pumps its
// host's events once per frame into its connection and into the system
// messages 32 (connected), 33 (disconnected) and 34 (error), and keeps the
// handler table its connection dispatches to. The registry is the list every
// client joins when made, the flag that the client side is in use, the
// per-frame pump of every client, the stop of all and the sum of their
// per-type statistics.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"
#include "managed/networking/PeerConnection.h"

namespace System::Net
{
struct EndPoint;
}

namespace QuarnEngine::Networking
{
struct HostTopology;
struct ConnectionConfig;
struct MatchConnectionInfo;
struct NameLookup;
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
    // The class of the connection made on connect (a PeerConnection), as a
    // runtime type object.
    KavexObject* m_ConnectionType;
    HostTopology* m_Topology;
    int32_t m_LocalPort;
    bool m_SimulateNetwork;
    int32_t m_SimLatency;
    float m_SimPacketLoss;
    KavexString* m_RemoteAddress;
    int32_t m_RemotePort;
    int32_t m_HostId;
    int32_t m_PeerId;
    int32_t m_StatSecond;
    System::Net::EndPoint* m_RemoteEndPoint;
    // Message type -> handler; shared with the connection.
    MessageHandlerTable* m_Handlers;
    PeerConnection* m_Connection;
    ByteArray* m_ReceiveBuffer;
    MessageReader* m_ReceiveReader;
    int32_t m_State;
    KavexString* m_PendingHostName;
    // The running name lookup (native, owned with its worker); null when none.
    NameLookup* m_NameLookup;

    static constexpr int32_t kReceiveBufferSize = 65535;
    static constexpr int32_t kMaxEventsPerPoll = 500;
    // One above the transport's own error codes: a failed name lookup or
    // end-point connect.
    static constexpr int32_t kNameOrEndPointError = 11;
    static constexpr int32_t kTimeoutError = 6;
    static constexpr int32_t kWebPlatform = 17;
    static constexpr int16_t kConnectType = 32;
    static constexpr int16_t kDisconnectType = 33;
    static constexpr int16_t kErrorType = 34;
    static constexpr int16_t kScriptCrcType = 14;
    static constexpr int16_t kFragmentType = 17;
    static constexpr const char* kLoopbackAddress = "127.0.0.1";
    static constexpr const char* kLocalHostName = "localhost";
    // The runtime type names of the end points the transport connects to
    // directly (the plain IP end point goes through an address connect).
    static constexpr const char* kIPEndPointType = "System.Net.IPEndPoint";
    static constexpr const char* kPlatformEndPointType = "QuarnEngine.Networking.PlatformEndPoint";
    static constexpr const char* kPlatformSecureEndPointType = "QuarnEngine.Networking.PlatformSecureEndPoint";

    static ClientList* s_ClientList;
    static bool s_ClientsActive;

    static NetworkClientCore* New();
    // Over a connection that exists already: connected at once.
    static NetworkClientCore* New(PeerConnection* connection);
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
    // Transport hosts of closed connections, kept until the transport has
    // sent their disconnect (it reports the connection gone) or a second has
    // passed, then removed; each poll reads their events.
    static void PollClosingHosts();
    static void RemoveClosingHosts();
    // The transport was shut down and started again: the closing hosts went
    // with it, and their ids may already name hosts of the new one.
    static void ForgetClosingHosts();
    static int32_t ClosingHostCount();
    // The per-type counts of every client's connection, summed into a new
    // map; the clients' own maps stay as they were.
    static MessageTypeStatsMap* GetAllMessageTypeStats();

    // Settings and views.
    int32_t get_localPort() { return m_LocalPort; }
    // Raises an argument error outside 0..65535.
    void set_localPort(int32_t port);
    HostTopology* get_topology() { return m_Topology; }
    bool SetupTopology(ConnectionConfig* config, int32_t maxConnections);
    bool SetupTopology(HostTopology* topology);
    KavexString* get_remoteAddress() { return m_RemoteAddress; }
    int32_t get_remotePort() { return m_RemotePort; }
    int32_t get_hostId() { return m_HostId; }
    PeerConnection* get_peer() { return m_Connection; }
    KavexObject* get_connectionType() { return m_ConnectionType; }
    System::Collections::Generic::List<MessageHandlerEntry*>* get_handlerMap() { return m_Handlers->get_Handlers(); }
    void ShareHandlers(PeerConnection* connection);
    int32_t get_channelCount();
    bool get_connected() { return m_State == int32_t(ClientState::Connected); }
    int32_t GetRoundTripTime();

    // Connecting.
    void ConnectTo(KavexString* address, int32_t port);
    void ConnectSimulated(KavexString* address, int32_t port, int32_t latency, float packetLoss);
    void ConnectToEndPoint(System::Net::EndPoint* endPoint);
    void ConnectThroughRelay(MatchConnectionInfo* info);
    // Moves a connected client to another server.
    bool SwitchToHost(KavexString* address, int32_t port);
    bool SwitchToEndPoint(System::Net::EndPoint* endPoint);

    // Handlers.
    void AddHandler(int16_t type, MessageHandler* handler) { m_Handlers->SetHandler(type, handler); }
    // Keeps a handler the type has already.
    void AddHandlerIfFree(int16_t type, MessageHandler* handler) { m_Handlers->AddHandlerIfAbsent(type, handler); }
    void RemoveHandler(int16_t type) { m_Handlers->RemoveHandler(type); }
    // The client object scene's handlers and the core's own.
    void RegisterCoreHandlers(bool localClient);

    // Sending: each needs a connected connection, else an error and false.
    bool SendToServer(int16_t type, NetworkMessageBase* message);
    bool SendWriterToServer(MessageWriter* writer, int32_t channelId);
    bool SendBytesToServer(ByteArray* bytes, int32_t count, int32_t channelId);
    bool SendUnreliableToServer(int16_t type, NetworkMessageBase* message);
    bool SendOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId);

    void SetSendDelayLimit(float seconds);
    void GetOutgoingStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond);
    void GetIncomingStats(int32_t& messages, int32_t& bytes);
    MessageTypeStatsMap* GetMessageTypeStats();
    void ResetStatistics() {}

    // Virtual: a subclass's override runs.
    void PollNetwork();
    void CloseConnection();
    // Leaves the list (and the client side when it was the last); the
    // connection stays open. A running name lookup is dropped.
    void StopRunning();

    void OwnPollNetwork();
    void OwnCloseConnection();
    bool IsPlainClient() const;

    // The steps the connects share.
    void OpenLocalHost(bool usePlatformProtocols);
    void FinishConnect();
    // The address steps of a connect: the web platform and loop-back texts
    // need no lookup, nor (when allowed) an IPv6 literal; other names are
    // looked up on a worker.
    void ResolveAddress(KavexString* address, bool allowIPv6Literal);
    // Takes a published lookup outcome on the main thread.
    void TakeNameLookup();
    // The end-point steps; true when a connection was made.
    bool ConnectEndPointSteps(System::Net::EndPoint* endPoint);
    void OpenRelayConnection(MatchConnectionInfo* info);
    // A connection of m_ConnectionType over this client's handlers; null
    // (with an error, state Failed) when the type is not a PeerConnection.
    PeerConnection* MakeConnection(KavexString* address);
    void ReportConnectError(int32_t error);
    void ReportDataError(int32_t error);
    void ReportDisconnectError(int32_t error);
    void ReportError(int32_t error);
    static void OnScriptCrcMessage(ReceivedMessage* message);
    // Whether the text is made only of hexadecimal digits and colons, with a
    // colon among them.
    static bool IsHexAddress(KavexString* text);
};
} // namespace QuarnEngine::Networking
