// QuarnEngine.Networking.ChannelQueue: coalesces a channel's messages into
// transport packets, keeps packets the transport could not take on reliable
// channels, fragments large messages on reliable sequenced channels and
// collects incoming fragments.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
template <class T>
void Store(T** slot, T* value)
{
    KavexGCWriteBarrier(slot, value);
}

ByteArray* NewBytes(uint32_t length)
{
    return static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
}

float (*gRealtime)() = &QuarnEngine::TimeRealtimeSinceStartup;

struct OutgoingPacket
{
    std::vector<uint8_t> buffer;
    int32_t position = 0;
    bool reliable = false;

    OutgoingPacket() = default;
    OutgoingPacket(int32_t capacity, bool isReliable) : buffer(size_t(std::max(capacity, 0))), reliable(isReliable) {}
    bool IsEmpty() const { return position == 0; }
    bool HasSpace(int32_t count) const { return int64_t(buffer.size()) >= int64_t(position) + count; }
    void Write(const uint8_t* bytes, int32_t count)
    {
        memcpy(buffer.data() + position, bytes, size_t(count));
        position += count;
    }
};

std::vector<OutgoingPacket> gFreePackets;
int32_t gPendingPacketCount = 0;
uint32_t gWriterHandles[2] = {0, 0};

MessageWriter* SharedWriter(int index)
{
    if (!gWriterHandles[index])
        gWriterHandles[index] = KavexGCHandleNew(MessageWriter::New(), false);
    return static_cast<MessageWriter*>(KavexGCHandleGetTarget(gWriterHandles[index]));
}
} // namespace

namespace QuarnEngine::Networking
{
struct ChannelQueueState
{
    OutgoingPacket current;
    std::deque<OutgoingPacket> pending;
};
} // namespace QuarnEngine::Networking

// ---- ChannelQueue

namespace
{
struct Queue : ChannelQueue
{
    OutgoingPacket& Current() { return m_State->current; }

    OutgoingPacket AllocPacket()
    {
        if (!gFreePackets.empty())
        {
            OutgoingPacket packet = std::move(gFreePackets.back());
            gFreePackets.pop_back();
            packet.position = 0;
            return packet;
        }
        return OutgoingPacket(m_MaxPacketSize, m_IsReliable);
    }

    static void FreePacket(OutgoingPacket&& packet)
    {
        if (gFreePackets.size() < size_t(kFreePoolLimit))
            gFreePackets.push_back(std::move(packet));
    }

    void QueueCurrentPacket()
    {
        ++gPendingPacketCount;
        m_State->pending.push_back(std::move(m_State->current));
        m_State->current = AllocPacket();
    }

    bool SendToTransport(OutgoingPacket& packet)
    {
        if (!m_SendArray || m_SendArray->Length() < packet.buffer.size())
            Store(&m_SendArray, NewBytes(uint32_t(packet.buffer.size())));
        if (packet.position)
            memcpy(m_SendArray->Data(), packet.buffer.data(), size_t(packet.position));
        uint8_t error = 0;
        const bool sent = m_Connection && m_Connection->PassToTransport(m_SendArray, uint16_t(packet.position), m_ChannelId, error);
        if (sent && error == 0)
        {
            packet.position = 0;
            return true;
        }
        // A reliable packet the transport had no room for keeps its bytes
        // for a later flush; every other failure drops them.
        if (packet.reliable && error == kNoResources)
            return false;
        const std::string where = " channel:" + std::to_string(m_ChannelId) + " bytes:" + std::to_string(packet.position);
        NetworkLogError(error == 0 ? "Failed to send internal buffer" + where : "Send Error: " + std::to_string(error) + where);
        packet.position = 0;
        return false;
    }

    void SendFragmentBytes(ByteArray* bytes, int32_t count)
    {
        MessageWriter* writer = SharedWriter(1);
        int32_t offset = 0;
        while (count > 0)
        {
            const int32_t chunk = std::min(count, m_MaxPacketSize - kFragmentHeadroom);
            ByteArray* piece = NewBytes(uint32_t(chunk));
            memcpy(piece->Data(), bytes->Data() + offset, size_t(chunk));
            writer->BeginMessage(kFragmentMessageType);
            writer->WriteU8(0);
            writer->WriteSizedBytes(piece, chunk);
            writer->EndMessage();
            SendWriterContent(writer);
            count -= chunk;
            offset += chunk;
        }
        writer->BeginMessage(kFragmentMessageType);
        writer->WriteU8(1);
        writer->EndMessage();
        SendWriterContent(writer);
    }
};

Queue* AsQueue(ChannelQueue* queue)
{
    return static_cast<Queue*>(queue);
}
} // namespace

ChannelQueue* ChannelQueue::New(PeerConnection* connection, int32_t bufferSize, uint8_t channelId, bool isReliable, bool isSequenced)
{
    auto* queue = static_cast<ChannelQueue*>(KavexObjectNew(gKavexClassSlot<ChannelQueue>));
    Store(&queue->m_Connection, connection);
    queue->m_ChannelId = channelId;
    queue->m_MaxPacketSize = bufferSize - kPacketHeadroom;
    queue->m_IsReliable = isReliable;
    queue->m_AllowFragmentation = isReliable && isSequenced;
    queue->m_MaxPendingPackets = 16;
    queue->m_MaxDelay = 0.01f;
    queue->m_LastBufferedCheckTime = gRealtime();
    Store(&queue->m_FragmentBuffer, NetworkBuffer::New());
    queue->m_State = new ChannelQueueState{OutgoingPacket(queue->m_MaxPacketSize, isReliable), {}};
    return queue;
}

int32_t ChannelQueue::PendingCount() const
{
    return m_State ? int32_t(m_State->pending.size()) : 0;
}

int32_t ChannelQueue::CurrentPacketSize() const
{
    return m_State ? m_State->current.position : 0;
}

int32_t ChannelQueue::PendingPacketCount()
{
    return gPendingPacketCount;
}

void ChannelQueue::SetRealtimeForTests(float (*clock)())
{
    gRealtime = clock ? clock : &QuarnEngine::TimeRealtimeSinceStartup;
}

bool ChannelQueue::SetOption(int32_t option, int32_t value)
{
    switch (option)
    {
    case 1:
        if (!m_IsReliable)
            return false;
        if (value > kMaxPendingLimit - 1)
        {
            NetworkLogError("ChannelQueue:SetOption MaxPendingPacketCount cannot be more than " + std::to_string(kMaxPendingLimit) +
                            " on channel " + std::to_string(m_ChannelId));
            return false;
        }
        m_MaxPendingPackets = value;
        return true;
    case 2:
        m_AllowFragmentation = value != 0;
        return true;
    case 3:
        if (!m_State || !m_State->current.IsEmpty() || (m_IsReliable && !m_State->pending.empty()))
        {
            NetworkLogError("ChannelQueue:SetOption MaxPacketSize cannot be changed while messages are waiting");
            return false;
        }
        if (value <= 0)
        {
            NetworkLogError("ChannelQueue:SetOption MaxPacketSize must be positive");
            return false;
        }
        if (value > m_MaxPacketSize)
        {
            NetworkLogError("ChannelQueue:SetOption MaxPacketSize cannot be larger than " + std::to_string(m_MaxPacketSize));
            return false;
        }
        m_State->current = OutgoingPacket(value, m_IsReliable);
        m_MaxPacketSize = value;
        return true;
    default:
        return false;
    }
}

void ChannelQueue::CheckInternalBuffer()
{
    const float now = gRealtime();
    if (m_State && m_MaxDelay < now - m_LastFlushTime && !m_State->current.IsEmpty())
    {
        SendInternalBuffer();
        m_LastFlushTime = gRealtime();
    }
    if (now - m_LastBufferedCheckTime > 1.0f)
    {
        m_BufferedLastSecond = m_BufferedThisSecond;
        m_BufferedThisSecond = 0;
        m_LastBufferedCheckTime = gRealtime();
    }
}

bool ChannelQueue::SendWriterContent(MessageWriter* writer)
{
    return SendRawBytes(writer->get_BackingArray(), int32_t(writer->get_Position()));
}

bool ChannelQueue::SendMessage(int16_t type, NetworkMessageBase* message)
{
    MessageWriter* writer = SharedWriter(0);
    writer->BeginMessage(type);
    message->WriteTo(writer);
    writer->EndMessage();
    ++m_MessagesSent;
    return SendWriterContent(writer);
}

bool ChannelQueue::SendRawBytes(ByteArray* bytes, int32_t count)
{
    if (count >= 65535)
    {
        NetworkLogError("ChannelQueue:SendRawBytes cannot send a message larger than 65535 bytes");
        return false;
    }
    if (count <= 0)
    {
        NetworkLogError("ChannelQueue:SendRawBytes cannot send zero bytes");
        return false;
    }
    if (!bytes || bytes->Length() < uint32_t(count) || !m_State)
    {
        NetworkLogError("ChannelQueue:SendRawBytes has fewer bytes than " + std::to_string(count));
        return false;
    }
    Queue* self = AsQueue(this);
    if (count > m_MaxPacketSize)
    {
        // A fragment carries its own header and length: packets too small
        // for one cannot fragment at all.
        if (m_AllowFragmentation && m_MaxPacketSize > kFragmentHeadroom)
        {
            self->SendFragmentBytes(bytes, count);
            return true;
        }
        NetworkLogError("Failed to send big message of " + std::to_string(count) + " bytes. The maximum is " + std::to_string(m_MaxPacketSize) +
                        " bytes on channel:" + std::to_string(m_ChannelId));
        return false;
    }
    if (self->Current().HasSpace(count))
    {
        self->Current().Write(bytes->Data(), count);
        return m_MaxDelay == 0.0f ? SendInternalBuffer() : true;
    }
    if (m_IsReliable)
    {
        if (!m_State->pending.empty())
        {
            if (int32_t(m_State->pending.size()) >= m_MaxPendingPackets)
            {
                if (!m_IsBroken)
                    NetworkLogError("ChannelQueue buffer limit of " + std::to_string(m_State->pending.size()) + " packets reached.");
                m_IsBroken = true;
                return false;
            }
            self->QueueCurrentPacket();
        }
        else if (!self->SendToTransport(self->Current()))
        {
            self->QueueCurrentPacket();
        }
        self->Current().Write(bytes->Data(), count);
        return true;
    }
    if (!self->SendToTransport(self->Current()))
    {
        NetworkLogError("ChannelQueue SendToTransport failed on channel " + std::to_string(m_ChannelId));
        return false;
    }
    self->Current().Write(bytes->Data(), count);
    return true;
}

bool ChannelQueue::SendInternalBuffer()
{
    if (!m_State)
        return false;
    Queue* self = AsQueue(this);
    if (m_IsReliable && !m_State->pending.empty())
    {
        while (!m_State->pending.empty())
        {
            OutgoingPacket packet = std::move(m_State->pending.front());
            m_State->pending.pop_front();
            if (!self->SendToTransport(packet))
            {
                m_State->pending.push_back(std::move(packet));
                return true;
            }
            --gPendingPacketCount;
            Queue::FreePacket(std::move(packet));
            if (m_IsBroken && int32_t(m_State->pending.size()) < m_MaxPendingPackets / 2)
            {
                NetworkLogWarning("ChannelQueue recovered from the buffer limit");
                m_IsBroken = false;
            }
        }
        return true;
    }
    return self->SendToTransport(self->Current());
}

bool ChannelQueue::HandleFragment(MessageReader* reader)
{
    if (reader->ReadU8() != 0)
    {
        m_ReadingFragment = false;
        return true;
    }
    if (!m_ReadingFragment)
    {
        m_FragmentBuffer->Rewind();
        m_ReadingFragment = true;
    }
    const uint16_t count = reader->ReadU16();
    if (count)
    {
        ByteArray* chunk = reader->ReadRawBytes(count);
        m_FragmentBuffer->PutArray(chunk, count);
    }
    return false;
}

void ChannelQueue::Dispose()
{
    if (!m_Disposed && m_State)
    {
        for (OutgoingPacket& packet : m_State->pending)
        {
            --gPendingPacketCount;
            if (gFreePackets.size() < size_t(kFreePoolLimit))
                gFreePackets.push_back(std::move(packet));
        }
        delete m_State;
        m_State = nullptr;
    }
    m_Disposed = true;
}

namespace
{
struct ChannelQueueMembers : ChannelQueue
{
    void Finalize() { Dispose(); }
};
} // namespace

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ChannelQueue", ChannelQueue, KavexObject)
    kx.Field("m_Connection", &Self::m_Connection, kKavexFieldPrivate);
    kx.Field("m_FragmentBuffer", &Self::m_FragmentBuffer, kKavexFieldPrivate);
    kx.Field("m_SendArray", &Self::m_SendArray, kKavexFieldPrivate);
    KX_METHOD(SetOption)
    KX_METHOD(SendRawBytes)
    KX_METHOD(HandleFragment)
    KX_METHOD(Dispose)
    kx.Method<&ChannelQueueMembers::Finalize>("Finalize", kKavexMethodVirtual);
KX_END()
