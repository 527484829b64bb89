// The replication server's receive path over a transport that plays events
// from the input, as the listening host's target does: each event is four
// bytes (event, connection id, error, data length) and then that many data
// bytes. Data events reach the server's own handlers (ready, command, the
// transform and child transform updates, remove player, fragments) through
// DataReceived; nothing may read past what the transport delivered.
#include "fuzz/Support/PlayedNetworkTransport.h"
#include "managed/networking/ReplicationServer.h"

namespace
{
namespace Net = QuarnEngine::Networking;
namespace Played = PlayedNetworkTransport;

KavexMethod* gUpdate = nullptr;

bool Start()
{
    if (!Played::Start())
        return false;
    if (!Net::ReplicationServer::Listen(0))
        return false;
    Played::gHost = Net::ReplicationServer::Instance()->m_Host;
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ReplicationServer>, "Update");
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    Played::Play(data, size, gUpdate, nullptr);
    return 0;
}
