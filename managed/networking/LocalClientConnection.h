#pragma once
// The server's connection to the host's own in-process client: sends are
// queued on the client; the transport is never reached. It has no channels,
// so its statistics are all 0.
#include "managed/networking/PeerConnection.h"

namespace QuarnEngine::Networking
{
struct InProcessClient;

struct LocalClientConnection : PeerConnection
{
    InProcessClient* m_Client;

    static constexpr const char* kAddress = "localClient";

    static LocalClientConnection* New(InProcessClient* client);
    InProcessClient* get_LocalClient() const { return m_Client; }

    bool SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId);
    bool SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId);
    bool SendWriterContent(MessageWriter* writer, int32_t channelId);
};
} // namespace QuarnEngine::Networking
