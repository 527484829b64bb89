// QuarnEngine.Networking.LocalServerConnection.
#include <string>
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/LocalServerConnection.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

LocalServerConnection* LocalServerConnection::New(ReplicationServer* server)
{
    auto* connection = static_cast<LocalServerConnection*>(KavexObjectNew(gKavexClassSlot<LocalServerConnection>));
    Construct(connection);
    KavexGCWriteBarrier(&connection->m_Address, KavexStringNew(kAddress));
    KavexGCWriteBarrier(&connection->m_Server, server);
    return connection;
}

bool LocalServerConnection::SendRecordOnChannel(int16_t type, NetworkMessageBase* message, int32_t channelId)
{
    return m_Server->DeliverLocalMessage(this, type, message, channelId);
}

bool LocalServerConnection::SendRawBytes(ByteArray* bytes, int32_t count, int32_t channelId)
{
    if (count <= 0)
    {
        NetworkLogError("LocalServerConnection: cannot send " + std::to_string(count) + " bytes");
        return false;
    }
    return m_Server->DeliverLocalBytes(this, bytes, count, channelId);
}

bool LocalServerConnection::SendWriterContent(MessageWriter* writer, int32_t channelId)
{
    return SendRawBytes(writer->get_BackingArray(), int32_t(writer->get_Position()), channelId);
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "LocalServerConnection", LocalServerConnection, PeerConnection)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Field("m_Server", &Self::m_Server, kKavexFieldPrivate);
    kx.Method<&Self::SendRecordOnChannel>("SendRecordOnChannel", kVirtual);
    kx.Method<&Self::SendRawBytes>("SendRawBytes", kVirtual);
    kx.Method<&Self::SendWriterContent>("SendWriterContent", kVirtual);
KX_END()
