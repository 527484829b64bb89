#pragma once
// The in-process client's connection to the server of its own process:
// sends go straight to the server's handlers. It has no channels, so its
// statistics are all 0.
#include "managed/networking/PeerConnection.h"

namespace QuarnEngine::Networking
{
struct ReplicationServer;

struct LocalServerConnection : PeerConnection
{
    ReplicationServer* m_Server;

    static constexpr const char* kAddress = "localServer";

    static LocalServerConnection* New(ReplicationServer* server);

    bool SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId);
    bool SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId);
    bool SendWriterContent(MessageWriter* writer, int32_t channelId);
};
} // namespace QuarnEngine::Networking
