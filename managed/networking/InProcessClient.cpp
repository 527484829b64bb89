// QuarnEngine.Networking.InProcessClient: the host's own client.
#include <cstring>
#include <string>
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/ClientObjectScene.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalServerConnection.h"
#include "managed/networking/NetworkIdentity.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

namespace
{
constexpr int32_t kHeaderSize = 4;

InternalMsgList* NewList()
{
    return static_cast<InternalMsgList*>(KavexObjectNew(gKavexClassSlot<InternalMsgList>));
}

InternalMsg* NewRecord()
{
    return static_cast<InternalMsg*>(KavexObjectNew(gKavexClassSlot<InternalMsg>));
}

ByteArray* CopyOf(const uint8_t* bytes, int32_t count)
{
    auto* copy = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(count)));
    if (count > 0)
        memcpy(copy->Data(), bytes, size_t(count));
    return copy;
}
} // namespace

InProcessClient* InProcessClient::New()
{
    auto* client = static_cast<InProcessClient*>(KavexObjectNew(gKavexClassSlot<InProcessClient>));
    KavexGCWriteBarrier(&client->m_InternalMsgs, NewList());
    KavexGCWriteBarrier(&client->m_InternalMsgs2, NewList());
    KavexGCWriteBarrier(&client->m_InternalMessage, static_cast<ReceivedMessage*>(KavexObjectNew(gKavexClassSlot<ReceivedMessage>)));
    Construct(client);
    return client;
}

void InProcessClient::ConnectInProcess(bool postConnectMessage)
{
    if (!m_FreeMessages)
    {
        KavexGCWriteBarrier(&m_FreeMessages, NewList());
        for (int32_t i = 0; i < kPoolSize; ++i)
            m_FreeMessages->Add(NewRecord());
    }
    KavexGCWriteBarrier(&m_LocalServer, ReplicationServer::Instance());
    LocalServerConnection* connection = LocalServerConnection::New(m_LocalServer);
    connection->UseHandlerTable(m_Handlers);
    KavexGCWriteBarrier(&m_Connection, static_cast<PeerConnection*>(connection));
    connection->m_ConnectionId = m_LocalServer->AttachLocalClient(this);
    m_State = int32_t(ClientState::Connected);
    SetClientsActive(true);
    RegisterCoreHandlers(true);
    if (postConnectMessage)
        PostInternalMessage(kConnectType);
    m_Connected = true;
}

void InProcessClient::CloseConnection()
{
    ClientObjectScene::ForgetReadyConnection(m_Connection);
    if (m_Connected)
    {
        PostInternalMessage(kDisconnectType);
        m_Connected = false;
    }
    m_State = int32_t(ClientState::Disconnected);
    if (m_LocalServer)
        m_LocalServer->DetachLocalClient(m_Connection);
}

void InProcessClient::AddLocalPlayer(PlayerSlot* handle)
{
    NetworkLogDeveloper("InProcessClient::AddLocalPlayer " + NetworkObjectName(handle->m_GameObject) + " to connection " +
                        std::to_string(m_Connection ? m_Connection->m_ConnectionId : -1));
    if (!m_Connection)
    {
        NetworkLogError("InProcessClient::AddLocalPlayer: the client is not connected");
        return;
    }
    m_Connection->m_IsReady = true;
    m_Connection->SetPlayerHandle(handle);
    auto* identity = static_cast<NetworkIdentity*>(handle->m_Identity);
    if (NetworkObjectAlive(identity))
    {
        ClientObjectScene::RegisterLocalObject(identity->m_ObjectId, static_cast<GameObject*>(handle->m_GameObject));
        identity->SetServerConnection(m_Connection);
        ClientObjectScene::RegisterLocalPlayer(identity, handle->m_PlayerControllerId);
    }
}

void InProcessClient::PostInternalMessage(int16_t type)
{
    const uint8_t header[kHeaderSize] = {0, 0, uint8_t(uint16_t(type) & 0xFF), uint8_t(uint16_t(type) >> 8)};
    PostInternalMessage(CopyOf(header, kHeaderSize), 0);
}

void InProcessClient::PostInternalMessage(ByteArray* bytes, int32_t channelId)
{
    InternalMsg* record = nullptr;
    if (m_FreeMessages && m_FreeMessages->get_Count() > 0)
    {
        const int32_t last = m_FreeMessages->get_Count() - 1;
        record = m_FreeMessages->get_Item(last);
        m_FreeMessages->RemoveAt(last);
    }
    else
        record = NewRecord();
    KavexGCWriteBarrier(&record->bytes, bytes);
    record->channelId = channelId;
    m_InternalMsgs->Add(record);
}

void InProcessClient::ProcessInternalMessages()
{
    if (m_InternalMsgs->get_Count() == 0)
        return;
    InternalMsgList* batch = m_InternalMsgs;
    KavexGCWriteBarrier(&m_InternalMsgs, m_InternalMsgs2);
    ReceivedMessage* message = m_InternalMessage;
    for (int32_t i = 0; i < batch->get_Count(); ++i)
    {
        InternalMsg* record = batch->get_Item(i);
        if (!message->reader)
            KavexGCWriteBarrier(&message->reader, MessageReader::New(record->bytes));
        else
            message->reader->ResetTo(record->bytes);
        message->reader->ReadU16();
        message->channelId = record->channelId;
        KavexGCWriteBarrier(&message->conn, m_Connection);
        message->msgType = message->reader->ReadI16();
        if (m_Connection)
            m_Connection->DispatchToHandler(message);
        KavexGCWriteBarrier(&record->bytes, static_cast<ByteArray*>(nullptr));
        if (m_FreeMessages)
            m_FreeMessages->Add(record);
        if (m_Connection)
            m_Connection->m_LastMessageTime = NetworkTime();
    }
    // Back to the first list; what was posted during the dispatch follows.
    batch->Clear();
    for (int32_t i = 0; i < m_InternalMsgs2->get_Count(); ++i)
        batch->Add(m_InternalMsgs2->get_Item(i));
    m_InternalMsgs2->Clear();
    KavexGCWriteBarrier(&m_InternalMsgs, batch);
}

void InProcessClient::InvokeHandlerOnClient(int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    MessageWriter* writer = MessageWriter::New();
    writer->BeginMessage(type);
    if (body)
        body->WriteTo(writer);
    writer->EndMessage();
    PostInternalMessage(CopyOf(writer->get_BackingArray()->Data(), int32_t(writer->get_Position())), channelId);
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
        PostInternalMessage(CopyOf(header, size), channelId);
        at += size;
    }
}

int32_t InProcessClient::QueuedCount() const
{
    return m_InternalMsgs->get_Count();
}

InternalMsg* InProcessClient::QueuedAt(int32_t index) const
{
    return m_InternalMsgs->get_Item(index);
}

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", InternalMsgList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InternalMsg", InternalMsg, KavexObject)
    KX_FIELD(bytes)
    KX_FIELD(channelId)
KX_END()

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "InProcessClient", InProcessClient, NetworkClientCore)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Field("m_InternalMsgs", &Self::m_InternalMsgs, kKavexFieldPrivate);
    kx.Field("m_InternalMsgs2", &Self::m_InternalMsgs2, kKavexFieldPrivate);
    kx.Field("m_FreeMessages", &Self::m_FreeMessages, kKavexFieldPrivate);
    kx.Field("m_LocalServer", &Self::m_LocalServer, kKavexFieldPrivate);
    kx.Field("m_Connected", &Self::m_Connected, kKavexFieldPrivate);
    kx.Field("m_InternalMessage", &Self::m_InternalMessage, kKavexFieldPrivate);
    kx.Method<&Self::CloseConnection>("CloseConnection", kVirtual);
    kx.Method<&Self::PollNetwork>("PollNetwork", kVirtual);
    KX_METHOD(ConnectInProcess)
    KX_METHOD(AddLocalPlayer)
    KX_METHOD(InvokeHandlerOnClient)
    KX_METHOD(InvokeBytesOnClient)
KX_END()
