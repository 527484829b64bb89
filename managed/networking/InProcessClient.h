#pragma once
// The host's own client, in the same process as the server: it reaches the
// server through an in-process connection pair, and what the server sends
// it is queued as framed messages, dispatched on the client's next update.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkClientCore.h"

namespace QuarnEngine::Networking
{
struct ReplicationServer;

// One queued message: exactly its header and body, and its channel. The
// records are pooled, so steady host traffic does not make new ones.
struct InternalMsg : KavexObject
{
    ByteArray* bytes;
    int32_t channelId;
};
using InternalMsgList = System::Collections::Generic::List<InternalMsg*>;

struct InProcessClient : NetworkClientCore
{
    InternalMsgList* m_InternalMsgs;
    // What handlers post during a dispatch, held for the next update.
    InternalMsgList* m_InternalMsgs2;
    // The pool, used as a stack; made on the first connect.
    InternalMsgList* m_FreeMessages;
    ReplicationServer* m_LocalServer;
    bool m_Connected;
    ReceivedMessage* m_InternalMessage;

    static constexpr int32_t kPoolSize = 64;
    static constexpr int16_t kConnectType = 32;
    static constexpr int16_t kDisconnectType = 33;

    static InProcessClient* New();

    void ConnectInProcess(bool postConnectMessage);
    void CloseConnection();
    void PollNetwork() { ProcessInternalMessages(); }
    void AddLocalPlayer(PlayerSlot* handle);
    // A message of the type without body, on channel 0.
    void PostInternalMessage(int16_t type);
    void PostInternalMessage(ByteArray* bytes, int32_t channelId);
    void ProcessInternalMessages();

    // The body framed by a new writer.
    void InvokeHandlerOnClient(int16_t type, NetworkMessageBase* body, int32_t channelId);
    // The framed messages among the first count bytes, one record each; a
    // header that claims more than is there ends the queueing with an error.
    void InvokeBytesOnClient(ByteArray* bytes, int32_t count, int32_t channelId);
    int32_t QueuedCount() const;
    InternalMsg* QueuedAt(int32_t index) const;
};
} // namespace QuarnEngine::Networking
