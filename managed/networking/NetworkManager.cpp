// QuarnEngine.Networking.NetworkManager: the active transport, the singleton
// and its client.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkClientCore.h"
#include <string>
#include "managed/CoreModule/CoreTransform.h"
#include "managed/networking/NetworkedBehaviour.h"
#include "managed/networking/NetworkMigrationManager.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

NetworkManager* NetworkManager::s_Instance;
System::Collections::Generic::List<KavexObject*>* NetworkManager::s_StartPositions;

namespace
{
uint32_t gTransportHandle = 0;

struct NetworkManagerMembers : NetworkManager
{
    void ctor()
    {
        m_Port = kDefaultPort;
        KavexGCWriteBarrier(&m_HostAddress, KavexStringNew(kDefaultHostAddress));
    }
};
} // namespace

NetworkManager* NetworkManager::New()
{
    auto* manager = static_cast<NetworkManagerMembers*>(KavexObjectNew(gKavexClassSlot<NetworkManager>));
    manager->ctor();
    return manager;
}

bool NetworkManager::InitializeSingleton()
{
    if (!s_Instance)
        KavexGCWriteBarrier(&s_Instance, this);
    return s_Instance == this;
}

NetworkClientCore* NetworkManager::LaunchClient()
{
    NetworkClientCore* launched = NetworkClientCore::New();
    KavexGCWriteBarrier(&client, launched);
    launched->ConnectTo(m_HostAddress, m_Port);
    return launched;
}

TransportLayer* NetworkManager::transport()
{
    if (!gTransportHandle)
        set_transport(CreateDefaultTransport());
    return static_cast<TransportLayer*>(KavexGCHandleGetTarget(gTransportHandle));
}

void NetworkManager::set_transport(TransportLayer* layer)
{
    if (gTransportHandle)
        KavexGCHandleFree(gTransportHandle);
    gTransportHandle = layer ? KavexGCHandleNew(layer, false) : 0;
}

TransportLayer* NetworkManager::CreateDefaultTransport()
{
    return DefaultTransportLayer::New();
}

void NetworkManager::SetHostMigration(NetworkMigrationManager* manager)
{
    KavexGCWriteBarrier(&m_MigrationManager, manager);
}

void NetworkManager::AttachClient(NetworkClientCore* adopted)
{
    KavexGCWriteBarrier(&client, adopted);
}

void NetworkManager::ShutdownHost()
{
    ReplicationServer::Shutdown();
}

System::Collections::Generic::List<KavexObject*>* NetworkManager::startPositions()
{
    using ObjectList = System::Collections::Generic::List<KavexObject*>;
    if (!s_StartPositions)
        KavexGCWriteBarrier(&s_StartPositions, static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>)));
    return s_StartPositions;
}

void NetworkManager::AddStartPoint(Transform* start)
{
    if (LogFilter::get_IsDebugEnabled())
    {
        const QuarnEngine::Vector3 at = static_cast<QuarnEngine::TransformApi*>(start)->get_position();
        NetworkLogDebug("NetworkManager: start position " + NetworkObjectName(start) + " at (" + std::to_string(at.x) + ", " +
                        std::to_string(at.y) + ", " + std::to_string(at.z) + ")");
    }
    startPositions()->Add(start);
}

void NetworkManager::RemoveStartPoint(Transform* start)
{
    System::Collections::Generic::List<KavexObject*>* list = startPositions();
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == start)
        {
            list->RemoveAt(i);
            return;
        }
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkManager", NetworkManager, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Port", &Self::m_Port, kKavexFieldPrivate);
    kx.Field("m_HostAddress", &Self::m_HostAddress, kKavexFieldPrivate);
    KX_FIELD(client)
    kx.Field("m_MigrationManager", &Self::m_MigrationManager, kKavexFieldPrivate);
    kx.StaticField("s_Instance", &NetworkManager::s_Instance, kKavexFieldPrivate);
    kx.StaticField("s_StartPositions", &NetworkManager::s_StartPositions, kKavexFieldPrivate);
    KX_STATIC(AddStartPoint)
    KX_STATIC(RemoveStartPoint)
    kx.Method<&NetworkManagerMembers::ctor>(".ctor");
    KX_STATIC(get_singleton)
    KX_STATIC(transport)
    KX_STATIC(set_transport)
    KX_METHOD(InitializeSingleton)
    KX_METHOD(LaunchClient)
KX_END()
