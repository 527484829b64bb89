#pragma once
// The per-channel send queue of a connection.
#include <cstdint>
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct TransportLayer;
struct PeerConnection;

struct ChannelQueueState;

struct ChannelQueue : KavexObject
{
    PeerConnection* m_Connection;
    float m_LastFlushTime;
    uint8_t m_ChannelId;
    int32_t m_MaxPacketSize;
    bool m_IsReliable;
    bool m_AllowFragmentation;
    bool m_IsBroken;
    int32_t m_MaxPendingPackets;
    float m_MaxDelay;
    float m_LastBufferedCheckTime;
    int32_t m_MessagesSent;
    int32_t m_BufferedMessagesSent;
    int32_t m_BytesSent;
    int32_t m_MessagesReceived;
    int32_t m_BytesReceived;
    int32_t m_BufferedThisSecond;
    int32_t m_BufferedLastSecond;
    bool m_Disposed;
    NetworkBuffer* m_FragmentBuffer;
    bool m_ReadingFragment;
    // The array a packet is handed to the transport in.
    ByteArray* m_SendArray;
    // The packet being filled and the pending packets (native memory).
    ChannelQueueState* m_State;

    static constexpr int32_t kPacketHeadroom = 100;
    static constexpr int32_t kFragmentHeadroom = 32;
    static constexpr int32_t kMaxPendingLimit = 512;
    static constexpr int32_t kFreePoolLimit = 512;
    static constexpr int16_t kFragmentMessageType = 17;
    static constexpr uint8_t kNoResources = 4;

    static ChannelQueue* New(PeerConnection* connection, int32_t bufferSize, uint8_t channelId, bool isReliable, bool isSequenced);

    bool SetOption(int32_t option, int32_t value);
    void CheckInternalBuffer();
    bool SendWriterContent(MessageWriter* writer);
    bool SendMessage(int16_t type, NetworkMessageBase* message);
    bool SendRawBytes(ByteArray* bytes, int32_t count);
    bool SendInternalBuffer();
    bool HandleFragment(MessageReader* reader);
    void Dispose();

    int32_t PendingCount() const;
    int32_t CurrentPacketSize() const;
    static int32_t PendingPacketCount();
    static void SetRealtimeForTests(float (*clock)());
};
} // namespace QuarnEngine::Networking
