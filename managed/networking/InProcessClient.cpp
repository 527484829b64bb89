// QuarnEngine.Networking.InProcessClient: the queue of what the server sends
// the host's own client.
#include <cstring>
#include <string>
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/InProcessClient.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

namespace
{
constexpr int32_t kHeaderSize = 4;

void Queue(InProcessClient* client, const uint8_t* bytes, int32_t count, int32_t channelId)
{
    auto* record = static_cast<QueuedClientMessage*>(KavexObjectNew(gKavexClassSlot<QueuedClientMessage>));
    auto* copy = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(count)));
    memcpy(copy->Data(), bytes, size_t(count));
    KavexGCWriteBarrier(&record->m_Bytes, copy);
    record->m_ChannelId = channelId;
    client->m_Queue->Add(record);
}
} // namespace

InProcessClient* InProcessClient::New()
{
    auto* client = static_cast<InProcessClient*>(KavexObjectNew(gKavexClassSlot<InProcessClient>));
    KavexGCWriteBarrier(&client->m_Queue, static_cast<List<QueuedClientMessage*>*>(KavexObjectNew(gKavexClassSlot<List<QueuedClientMessage*>>)));
    return client;
}

void InProcessClient::InvokeHandlerOnClient(int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    MessageWriter* writer = MessageWriter::New();
    writer->BeginMessage(type);
    if (body)
        body->WriteTo(writer);
    writer->EndMessage();
    Queue(this, writer->get_BackingArray()->Data(), int32_t(writer->get_Position()), channelId);
}

void InProcessClient::InvokeBytesOnClient(ByteArray* bytes, int32_t count, int32_t channelId)
{
    const int32_t available = bytes ? int32_t(std::min<uintptr_t>(bytes->Length(), uintptr_t(count > 0 ? count : 0))) : 0;
    int32_t at = 0;
    while (at < available)
    {
        const uint8_t* header = bytes->Data() + at;
        const int32_t size = available - at < kHeaderSize ? kHeaderSize : kHeaderSize + (header[0] | (header[1] << 8));
        if (size > available - at)
        {
            NetworkLogError("InProcessClient: a message of " + std::to_string(size) + " bytes does not fit in the " +
                            std::to_string(available - at) + " bytes given");
            return;
        }
        Queue(this, header, size, channelId);
        at += size;
    }
}

int32_t InProcessClient::QueuedCount() const
{
    return m_Queue->get_Count();
}

QueuedClientMessage* InProcessClient::QueuedAt(int32_t index) const
{
    return m_Queue->get_Item(index);
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", List<QueuedClientMessage*>, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "QueuedClientMessage", QueuedClientMessage, KavexObject)
    kx.Field("m_Bytes", &Self::m_Bytes, kKavexFieldPrivate);
    kx.Field("m_ChannelId", &Self::m_ChannelId, kKavexFieldPrivate);
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InProcessClient", InProcessClient, KavexObject)
    kx.Field("m_Queue", &Self::m_Queue, kKavexFieldPrivate);
    KX_METHOD(InvokeHandlerOnClient)
    KX_METHOD(InvokeBytesOnClient)
KX_END()
