// QuarnEngine.Networking.ReplicationServer: the parts the connections, the
// reader and the in-process client use.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibEncoding.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/networking/InProcessClient.h"
#include "managed/networking/LocalClientConnection.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/ReplicationLinks.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;
using System::Collections::Generic::List;

bool ReplicationServer::s_Active;
ReplicationServer* ReplicationServer::s_Instance;

namespace
{
constexpr int32_t kHeaderSize = 4;
constexpr int16_t kConnectType = 32;

// A reader over exactly the message's body, so its handler cannot read the
// next message's bytes or a buffer's spare capacity.
MessageReader* BodyReader(const uint8_t* body, int32_t size)
{
    auto* bytes = static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, uintptr_t(size)));
    if (size)
        memcpy(bytes->Data(), body, size_t(size));
    return MessageReader::New(bytes);
}
} // namespace

namespace
{
// What networked objects ask of the server, answered by this instance.
void LinkServerCore()
{
    ServerCoreLink& link = ServerCore();
    link.active = [] { return ReplicationServer::s_Active; };
    link.findObjectById = [](uint32_t id) -> KavexObject* { return ReplicationServer::FindObject(NetworkObjectId{id}); };
    link.registerObject = [](uint32_t id, KavexObject* gameObject) {
        ReplicationServer::Instance()->m_Objects->SetObject(NetworkObjectId{id}, static_cast<QuarnEngine::GameObject*>(gameObject), false, true);
    };
    link.localConnections = [] { return ReplicationServer::s_Instance ? ReplicationServer::s_Instance->m_LocalConnections : nullptr; };
}
} // namespace

ReplicationServer* ReplicationServer::Instance()
{
    if (!s_Instance)
    {
        LinkServerCore();
        auto* server = static_cast<ReplicationServer*>(KavexObjectNew(gKavexClassSlot<ReplicationServer>));
        KavexGCWriteBarrier(&server->m_Handlers, MessageHandlerTable::New());
        KavexGCWriteBarrier(&server->m_LocalConnections, static_cast<List<PeerConnection*>*>(KavexObjectNew(gKavexClassSlot<List<PeerConnection*>>)));
        KavexGCWriteBarrier(&server->m_Objects, ObjectRegistry::New());
        KavexGCWriteBarrier(&s_Instance, server);
    }
    return s_Instance;
}

void ReplicationServer::Reset()
{
    KavexGCWriteBarrier(&s_Instance, static_cast<ReplicationServer*>(nullptr));
    s_Active = false;
    ResetReplicationLinks();
}

QuarnEngine::GameObject* ReplicationServer::FindObject(NetworkObjectId id)
{
    return s_Instance ? s_Instance->m_Objects->FindObject(id) : nullptr;
}

int32_t ReplicationServer::AttachLocalClient(InProcessClient* client)
{
    if (m_LocalConnections->get_Count() != 0)
    {
        QuarnEngine::DebugLogError(CorlibStringFromUTF8("Local Connection already exists"), nullptr);
        return -1;
    }
    LocalClientConnection* connection = LocalClientConnection::New(client);
    connection->m_ConnectionId = 0;
    connection->UseHandlerTable(m_Handlers);
    m_LocalConnections->Add(connection);
    connection->DispatchToHandler(kConnectType, nullptr, 0);
    return 0;
}

void ReplicationServer::DetachLocalClient(PeerConnection* connection)
{
    // The server keeps the connection to the client, not the client's own
    // end: both are dropped.
    m_LocalConnections->Clear();
    (void)connection;
}

PeerConnection* ReplicationServer::LocalConnection() const
{
    return m_LocalConnections->get_Count() ? m_LocalConnections->get_Item(0) : nullptr;
}

bool ReplicationServer::DeliverLocalBytes(PeerConnection*, ByteArray* bytes, int32_t count, int32_t channelId)
{
    PeerConnection* local = LocalConnection();
    if (!bytes || count < kHeaderSize || uint32_t(count) > bytes->Length() || !local)
        return false;
    const uint8_t* at = bytes->Data();
    const int32_t size = at[0] | (at[1] << 8);
    const int16_t type = int16_t(at[2] | (at[3] << 8));
    if (!m_Handlers->Contains(type) || size > count - kHeaderSize)
        return false;
    return local->DispatchToHandler(type, BodyReader(at + kHeaderSize, size), channelId);
}

bool ReplicationServer::DeliverLocalMessage(PeerConnection* from, int16_t type, NetworkMessageBase* body, int32_t channelId)
{
    PeerConnection* local = LocalConnection();
    if (!m_Handlers->Contains(type) || !local)
    {
        NetworkLogError("DeliverLocalMessage: connection " + std::to_string(from ? from->m_ConnectionId : -1) + " cannot deliver message type " +
                        std::to_string(type));
        return false;
    }
    MessageWriter* writer = MessageWriter::New();
    if (body)
        body->WriteTo(writer);
    return local->DispatchToHandler(type, BodyReader(writer->get_BackingArray()->Data(), int32_t(writer->get_Position())), channelId);
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ReplicationServer", ReplicationServer, KavexObject)
    kx.Field("m_Handlers", &Self::m_Handlers, kKavexFieldPrivate);
    kx.Field("m_LocalConnections", &Self::m_LocalConnections, kKavexFieldPrivate);
    kx.Field("m_Objects", &Self::m_Objects, kKavexFieldPrivate);
    kx.StaticField("s_Active", &ReplicationServer::s_Active, kKavexFieldPrivate);
    kx.StaticField("s_Instance", &ReplicationServer::s_Instance, kKavexFieldPrivate);
    KX_STATIC(get_Active)
    KX_METHOD(DeliverLocalBytes)
    KX_METHOD(DeliverLocalMessage)
KX_END()
