// The defaults of the links to the server core and the client side.
#include "managed/networking/ReplicationLinks.h"

namespace QuarnEngine::Networking
{
namespace
{
ServerCoreLink DefaultServerCore()
{
    ServerCoreLink link{};
    link.active = [] { return false; };
    link.localClientActive = [] { return false; };
    link.channelCount = [] { return int32_t(0); };
    link.maxPacketSize = [] { return int32_t(0); };
    link.connections = []() -> ConnectionList* { return nullptr; };
    link.localConnections = []() -> ConnectionList* { return nullptr; };
    link.findObjectById = [](uint32_t) -> KavexObject* { return nullptr; };
    link.registerObject = [](uint32_t, KavexObject*) {};
    link.destroyObject = [](KavexObject*) {};
    link.showForConnection = [](NetworkIdentity*, PeerConnection*) {};
    link.hideForConnection = [](NetworkIdentity*, PeerConnection*) {};
    link.sendWriterToReadyPeers = [](KavexObject*, MessageWriter*, int32_t) {};
    link.update = [] {};
    return link;
}

ClientSideLink DefaultClientSide()
{
    ClientSideLink link{};
    link.readyConnection = []() -> PeerConnection* { return nullptr; };
    link.registerObject = [](uint32_t, KavexObject*) {};
    return link;
}

ServerCoreLink gServerCore = DefaultServerCore();
ClientSideLink gClientSide = DefaultClientSide();
} // namespace

ServerCoreLink& ServerCore()
{
    return gServerCore;
}

ClientSideLink& ClientSide()
{
    return gClientSide;
}

void ResetReplicationLinks()
{
    gServerCore = DefaultServerCore();
    gClientSide = DefaultClientSide();
}
} // namespace QuarnEngine::Networking
