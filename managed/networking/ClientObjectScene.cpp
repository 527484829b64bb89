// QuarnEngine.Networking.ClientObjectScene, as far as the server side, the
// connections and the client registry need it.
#include "managed/networking/ClientObjectScene.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/ObjectRegistry.h"
#include "managed/networking/PeerConnection.h"
#include "managed/networking/ReplicationLinks.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine::Networking;

PeerConnection* ClientObjectScene::s_ReadyConnection;
ObjectRegistry* ClientObjectScene::s_Objects;

ObjectRegistry* ClientObjectScene::Objects()
{
    if (!s_Objects)
        KavexGCWriteBarrier(&s_Objects, ObjectRegistry::New());
    // What networked objects ask of the client side, answered here (again
    // after the links were put back to their defaults).
    ClientSideLink& link = ClientSide();
    link.readyConnection = [] { return ClientObjectScene::s_ReadyConnection; };
    link.registerObject = [](uint32_t id, KavexObject* gameObject) {
        Objects()->SetObject(NetworkObjectId{id}, static_cast<QuarnEngine::GameObject*>(gameObject), true, false);
    };
    return s_Objects;
}

QuarnEngine::GameObject* ClientObjectScene::FindLocalObject(NetworkObjectId id)
{
    return Objects()->FindObject(id);
}

void ClientObjectScene::SetReadyConnection(PeerConnection* connection)
{
    Objects();
    KavexGCWriteBarrier(&s_ReadyConnection, connection);
}

void ClientObjectScene::ForgetReadyConnection(PeerConnection* connection)
{
    if (connection && s_ReadyConnection == connection)
        SetReadyConnection(nullptr);
}

void ClientObjectScene::Shutdown()
{
    Objects()->ClearAll();
    SetReadyConnection(nullptr);
    TransportLayer* layer = NetworkManager::transport();
    layer->Operations().Shutdown(layer);
    layer->Operations().Init(layer);
}

KX_CLASS(kNetworkingImage, "QuarnEngine.Networking", "ClientObjectScene", ClientObjectScene, KavexObject)
    kx.StaticField("s_ReadyConnection", &ClientObjectScene::s_ReadyConnection, kKavexFieldPrivate);
    kx.StaticField("s_Objects", &ClientObjectScene::s_Objects, kKavexFieldPrivate);
    KX_STATIC(ReadyConnection)
    KX_STATIC(ForgetReadyConnection)
    KX_STATIC(Shutdown)
KX_END()
