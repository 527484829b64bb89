// QuarnEngine.Networking.NetworkManager: the active transport, the singleton
// and its client.
#include "managed/networking/NetworkManager.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

NetworkManager* NetworkManager::s_Instance;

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

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "NetworkManager", NetworkManager, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Port", &Self::m_Port, kKavexFieldPrivate);
    kx.Field("m_HostAddress", &Self::m_HostAddress, kKavexFieldPrivate);
    KX_FIELD(client)
    kx.StaticField("s_Instance", &NetworkManager::s_Instance, kKavexFieldPrivate);
    kx.Method<&NetworkManagerMembers::ctor>(".ctor");
    KX_STATIC(get_singleton)
    KX_STATIC(transport)
    KX_STATIC(set_transport)
    KX_METHOD(InitializeSingleton)
    KX_METHOD(LaunchClient)
KX_END()
