#pragma once
// The host's own client, in the same process as the server: what the server
// sends it is queued as framed messages, delivered by the client's update.
#include "managed/corlib/CorlibCollections.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
// One queued message: exactly its header and body, and its channel.
struct QueuedClientMessage : KavexObject
{
    ByteArray* m_Bytes;
    int32_t m_ChannelId;
};

struct InProcessClient : KavexObject
{
    System::Collections::Generic::List<QueuedClientMessage*>* m_Queue;

    static InProcessClient* New();
    // The body framed by a new writer.
    void InvokeHandlerOnClient(int16_t type, NetworkMessageBase* body, int32_t channelId);
    // The framed messages among the first count bytes; a header that claims
    // more than is there ends the queueing with an error.
    void InvokeBytesOnClient(ByteArray* bytes, int32_t count, int32_t channelId);
    int32_t QueuedCount() const;
    QueuedClientMessage* QueuedAt(int32_t index) const;
};
} // namespace QuarnEngine::Networking
