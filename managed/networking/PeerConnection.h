#pragma once
// One transport connection to a peer: its channel queues, its handler table,
// its players, framing of sends and the receive loop that dispatches each
// message to its handler.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/ChannelQueue.h"

namespace QuarnEngine::Networking
{
struct HostTopology;
struct PeerConnection;
struct NetworkIdentity;

// One received message: its type, connection, a reader after the header and
// the channel it came on.
struct ReceivedMessage : KavexObject
{
    int16_t msgType;
    PeerConnection* conn;
    MessageReader* reader;
    int32_t channelId;

    void ReadInto(NetworkMessageBase* record) { record->ReadFrom(reader); }
};

struct MessageHandler : System::MulticastDelegate
{
    void Invoke(ReceivedMessage* message)
    {
        void* values[] = {message};
        CorlibDelegateInvoke(this, values);
    }
    // What the handler raises is logged, not passed on: false then.
    bool InvokeLogged(ReceivedMessage* message);
};

struct MessageHandlerEntry : KavexObject
{
    int16_t m_Type;
    MessageHandler* m_Handler;
};

// The handlers by message type; types below 32 belong to the package.
struct MessageHandlerTable : KavexObject
{
    System::Collections::Generic::List<MessageHandlerEntry*>* m_Handlers;

    static constexpr int16_t kFirstUserType = 32;

    static MessageHandlerTable* New();
    void SetHandler(int16_t type, MessageHandler* handler);
    void AddHandlerIfAbsent(int16_t type, MessageHandler* handler);
    void RemoveHandler(int16_t type);
    void RemoveAll() { m_Handlers->Clear(); }
    System::Collections::Generic::List<MessageHandlerEntry*>* get_Handlers() const { return m_Handlers; }
    MessageHandler* FindHandler(int16_t type);
    bool Contains(int16_t type) { return Find(type) >= 0; }
    int32_t Find(int16_t type);
};

// One player of a connection; id -1 marks an empty entry.
struct PlayerSlot : KavexObject
{
    int16_t m_PlayerControllerId;
    KavexObject* m_Identity;
    KavexObject* m_GameObject;

    static PlayerSlot* New(int16_t id = -1);
    // The player object with its identity, looked up now.
    static PlayerSlot* New(GameObject* gameObject, int16_t id);
    bool IsValid() const { return m_PlayerControllerId != -1; }
    // The controller id, the identity's instance id and the object's name;
    // "null" for what is missing.
    std::string Describe() const;
    KavexString* ToString();
};

// The message and byte counts of one message type.
struct MessageTypeStats : KavexObject
{
    int16_t m_MessageType;
    int32_t m_Count;
    int32_t m_ByteCount;

    static MessageTypeStats* New();
    static MessageTypeStats* New(const MessageTypeStats* other);
    KavexString* ToString();
    std::string Describe() const;
};
using MessageTypeStatsMap = System::Collections::Generic::Dictionary<int16_t, MessageTypeStats*>;

struct PeerConnection : KavexObject
{
    KavexArrayOf<ChannelQueue*>* m_Channels;
    System::Collections::Generic::List<PlayerSlot*>* m_PlayerHandles;
    ReceivedMessage* m_ReceiveMessage;
    MessageWriter* m_Writer;
    MessageHandlerTable* m_HandlerTable;
    ReceivedMessage* m_DispatchMessage;
    int32_t m_LastError;
    int32_t m_HostId;
    int32_t m_ConnectionId;
    bool m_IsReady;
    KavexString* m_Address;
    float m_LastMessageTime;
    bool m_Disposed;
    // The objects this peer observes, as a set (the values are unused).
    System::Collections::Generic::Dictionary<KavexObject*, int32_t>* m_VisibleObjects;
    // The ids of the objects whose client authority this peer holds, as a
    // set keyed by the id's bits; made on first use.
    System::Collections::Generic::Dictionary<int32_t, int32_t>* m_OwnedObjects;
    // Every sent and received message is logged in hexadecimal.
    bool m_LogNetworkMessages;
    // Filled by the statistics totals of the client and server cores.
    MessageTypeStatsMap* m_MessageTypeStats;

    static PeerConnection* New();
    static PeerConnection* New(int32_t hostId, int32_t connectionId);
    // The constructor's work, for subclasses made with their own class.
    static void Construct(PeerConnection* connection);

    void Initialize(KavexString* address, int32_t hostId, int32_t connectionId, HostTopology* topology);
    void Disconnect();
    void Dispose();
    bool IsConnected() const { return m_HostId != -1; }

    void UseHandlerTable(MessageHandlerTable* table);
    bool HasHandlerFor(int16_t type);
    bool DispatchToHandler(int16_t type, MessageReader* reader, int32_t channelId);
    bool DispatchToHandler(ReceivedMessage* message);
    bool InvokeHandlerWithoutBody(int16_t type) { return DispatchToHandler(type, nullptr, 0); }
    void SetHandler(int16_t type, MessageHandler* handler) { m_HandlerTable->SetHandler(type, handler); }
    void ClearHandler(int16_t type) { m_HandlerTable->RemoveHandler(type); }
    void HandleFragment(MessageReader* reader, int32_t channelId);
    static void OnFragment(ReceivedMessage* message);

    void SetPlayerHandle(PlayerSlot* slot);
    void RemovePlayerHandle(int16_t id);
    bool GetPlayerHandle(int16_t id, PlayerSlot*& slot);

    bool SetChannelSetting(int32_t channelId, int32_t option, int32_t value);
    void FlushAllChannels();
    void SetFlushDelay(float seconds);
    static bool IsSequencedQoS(int32_t qos) { return qos == 2 || qos == 5; }
    static bool IsReliableQoS(int32_t qos) { return qos == 3 || qos == 4 || qos == 5 || qos == 7; }

    bool Send(int16_t type, NetworkMessageBase* message) { return SendRecordOnChannel(type, message, 0); }
    bool SendRecordUnreliable(int16_t type, NetworkMessageBase* message) { return SendRecordOnChannel(type, message, 1); }
    // The sends and the receive are virtual: a subclass (the in-process
    // connections) replaces them; the Own forms are this class's.
    bool SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId);
    bool SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId);
    bool SendWriterContent(MessageWriter* writer, int32_t channelId);
    bool OwnSendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId);
    bool OwnSendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId);
    bool OwnSendWriterContent(MessageWriter* writer, int32_t channelId);
    void OwnTransportReceive(ByteArray* bytes, int32_t count, int32_t channelId);
    bool IsPlainConnection() const;
    bool CheckChannel(int32_t channelId);
    // The active transport's send of the packet on this connection.
    bool PassToTransport(ByteArray* bytes, int32_t count, int32_t channelId, uint8_t& error);

    void TransportReceive(ByteArray* bytes, int32_t count, int32_t channelId);
    void DispatchFromReader(MessageReader* reader, int32_t receivedSize, int32_t channelId);

    void GetSentStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond);
    void GetReceivedStats(int32_t& messages, int32_t& bytes);
    void ClearStats() {}
    KavexString* ToString();
    std::string Describe() const;
    // The framed message at the start of the bytes, in hexadecimal.
    void LogSend(ByteArray* bytes, int32_t count);

    // Visibility and ownership (server side).
    void AddVisibleObject(NetworkIdentity* identity);
    void RemoveVisibleObject(NetworkIdentity* identity, bool isDestroyed);
    void StopObservingAll();
    void AddOwned(NetworkIdentity* identity);
    void RemoveOwned(NetworkIdentity* identity);

    int32_t ChannelCount() const { return m_Channels ? int32_t(m_Channels->Length()) : 0; }
};

// The engine time of the message times (a test's clock when set).
float NetworkTime();
// Engine time for the message time; tests set their own clock (null restores).
void PeerConnectionSetTimeForTests(float (*clock)());
} // namespace QuarnEngine::Networking
