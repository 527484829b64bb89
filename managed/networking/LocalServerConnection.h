#pragma once
// The in-process client's connection to the server of its own process:
// sends go straight to the server's handlers.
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
    void GetSentStats(int32_t& messages, int32_t& bufferedMessages, int32_t& bytes, int32_t& lastBufferedPerSecond);
    void GetReceivedStats(int32_t& messages, int32_t& bytes);
};
} // namespace QuarnEngine::Networking
