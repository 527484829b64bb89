// The listening host's receive loop over a transport that plays events from
// the input: each event is four bytes (event, connection id, error, data
// length) and then that many data bytes. Connect ids the topology cannot
// have, data for connections that are not there, errors and unknown events
// are all in play; the handlers of types 32 to 47 read message bodies, and
// nothing may read past what the transport delivered.
#include "fuzz/Support/PlayedNetworkTransport.h"
#include "managed/networking/MessageBodies.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
namespace Net = QuarnEngine::Networking;
namespace Played = PlayedNetworkTransport;

struct HostFuzzHandlers : KavexObject
{
    static void OnMessage(Net::ReceivedMessage* message)
    {
        if (!message->reader)
            return;
        auto* body = Net::NewBody<Net::SpawnAssetBody>();
        if (message->msgType % 2)
            message->ReadInto(body);
        else
            message->ReadInto(Net::NewBody<Net::PeerListBody>());
    }
};
} // namespace

KX_CLASS("QuarnNetworkingFuzz.dll", "NetworkingFuzz", "HostFuzzHandlers", HostFuzzHandlers, KavexObject)
    KX_STATIC(OnMessage)
KX_END()

namespace
{
KavexMethod* gUpdate = nullptr;

bool Start()
{
    if (!Played::Start())
        return false;
    Net::ListeningHost* host = Net::ListeningHost::New();
    Played::gHost = host;
    KavexGCHandleNew(host, false);
    void* iterator = nullptr;
    KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<HostFuzzHandlers>, &iterator);
    auto* handler = static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method));
    for (int16_t type = 32; type < 48; ++type)
        host->AddHandlerIfAbsent(type, handler);
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ListeningHost>, "Update");
    return host->Listen(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    Played::Play(data, size, gUpdate, Played::gHost);
    return 0;
}
