// QuarnEngine.Networking.LocalClientConnection.
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalClientConnection.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

LocalClientConnection* LocalClientConnection::New(InProcessClient* client)
{
    auto* connection = static_cast<LocalClientConnection*>(KavexObjectNew(gKavexClassSlot<LocalClientConnection>));
    Construct(connection);
    KavexGCWriteBarrier(&connection->m_Address, KavexStringNew(kAddress));
    KavexGCWriteBarrier(&connection->m_Client, client);
    return connection;
}

bool LocalClientConnection::SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId)
{
    m_Client->InvokeHandlerOnClient(type, message, channelId);
    return true;
}

bool LocalClientConnection::SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId)
{
    m_Client->InvokeBytesOnClient(bytes, count, channelId);
    return true;
}

bool LocalClientConnection::SendWriterContent(MessageWriter* writer, int32_t channelId)
{
    m_Client->InvokeBytesOnClient(writer->get_BackingArray(), int32_t(writer->get_Position()), channelId);
    return true;
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "LocalClientConnection", LocalClientConnection, PeerConnection)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Field("m_Client", &Self::m_Client, kKavexFieldPrivate);
    KX_METHOD(get_LocalClient)
    kx.Method<&Self::SendRecordOnChannel>("SendRecordOnChannel", kVirtual);
    kx.Method<&Self::SendRawBytes>("SendRawBytes", kVirtual);
    kx.Method<&Self::SendWriterContent>("SendWriterContent", kVirtual);
KX_END()
