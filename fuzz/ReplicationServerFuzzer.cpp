// The replication server's receive path over a transport that plays events
// from the input, as the listening host's target does: each event is four
// bytes (event, connection id, error, data length) and then that many data
// bytes. Data events reach the server's own handlers (ready, command, the
// transform and child transform updates, remove player, fragments) through
// DataReceived; nothing may read past what the transport delivered.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/ListeningHost.h"
#include "managed/networking/ReplicationServer.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;

const uint8_t* gAt = nullptr;
const uint8_t* gEnd = nullptr;
Net::ListeningHost* gHost = nullptr;
// Handles of the connections the played events disconnect: the host takes
// them out of its table without disposing of them, and a run leaves no
// channel memory behind, so the fuzzer disposes of them after each input.
std::vector<uint32_t> gDropped;

} // namespace


namespace
{
Net::TransportLayerOperations PlayedOperations()
{
    Net::TransportLayerOperations ops{};
    ops.Init = [](Net::TransportLayer*) {};
    ops.AddHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t, KavexString*) { return 0; };
    ops.RemoveHost = [](Net::TransportLayer*, int32_t) { return true; };
    ops.Disconnect = [](Net::TransportLayer*, int32_t, int32_t, uint8_t& error) {
        error = 0;
        return true;
    };
    ops.Send = [](Net::TransportLayer*, int32_t, int32_t, int32_t, Net::ByteArray*, int32_t, uint8_t& error) {
        error = 0;
        return true;
    };
    ops.GetConnectionInfo = [](Net::TransportLayer*, int32_t, int32_t, KavexString*& address, int32_t& port, uint64_t&, uint16_t&,
                               uint8_t& error) {
        address = nullptr;
        port = 0;
        error = 0;
    };
    ops.ReceiveFromHost = [](Net::TransportLayer*, int32_t, int32_t& connection, int32_t& channel, Net::ByteArray* buffer, int32_t size,
                             int32_t& received, uint8_t& error) {
        if (gEnd - gAt < 4)
            return 3;
        // Only the input's end reports "nothing": 3 stands for an unknown event.
        const int32_t event = gAt[0] % 10 == 3 ? 9 : gAt[0] % 10;
        connection = int32_t(int8_t(gAt[1]));
        error = gAt[2] % 4 == 0 ? 0 : gAt[2];
        channel = gAt[2] & 1;
        const size_t length = std::min<size_t>(gAt[3] * 4u, size_t(gEnd - gAt - 4));
        received = int32_t(std::min<size_t>(length, size_t(size)));
        memcpy(buffer->Data(), gAt + 4, size_t(received));
        gAt += 4 + length;
        if (event == 2)
        {
            if (Net::PeerConnection* leaving = gHost->ConnectionAt(connection))
                gDropped.push_back(KavexGCHandleNew(leaving, false));
        }
        return event;
    };
    return ops;
}
const Net::TransportLayerOperations kPlayed = PlayedOperations();
KavexMethod* gUpdate = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    Net::LogFilter::set_currentLogLevel(6);
    Net::PeerConnectionSetTimeForTests([] { return 0.0f; });
    Net::ChannelQueue::SetRealtimeForTests([] { return 0.0f; });
    auto* layer = static_cast<Net::TransportLayer*>(KavexObjectNew(gKavexClassSlot<Net::DefaultTransportLayer>));
    layer->m_Operations = &kPlayed;
    Net::NetworkManager::set_transport(layer);
    if (!Net::ReplicationServer::Listen(0))
        return false;
    gHost = Net::ReplicationServer::Instance()->m_Host;
    gUpdate = FindKavexMethod(gKavexClassSlot<Net::ReplicationServer>, "Update");
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    gAt = data;
    gEnd = data + size;
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(gUpdate, nullptr, nullptr, &exception);
    // Every connection made is closed, so each input starts from an empty table.
    gHost->CloseAllConnections();
    for (int32_t i = 0; i < gHost->ConnectionCount(); ++i)
        gHost->ClearConnectionSlot(i);
    for (uint32_t handle : gDropped)
    {
        static_cast<Net::PeerConnection*>(KavexGCHandleGetTarget(handle))->Dispose();
        KavexGCHandleFree(handle);
    }
    gDropped.clear();
    return 0;
}
