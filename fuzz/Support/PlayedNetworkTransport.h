#pragma once
// A transport layer that plays its receive events from a fuzz input: each
// event is four bytes (event, connection id, error, data length in 4-byte
// words) and then that many data bytes. Sends, connects and disconnects all
// succeed. The networking fuzz targets of a listening host drive it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/ListeningHost.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace PlayedNetworkTransport
{
namespace Net = QuarnEngine::Networking;

inline const uint8_t* gAt = nullptr;
inline const uint8_t* gEnd = nullptr;
// The host whose connections the played disconnects name.
inline Net::ListeningHost* gHost = nullptr;
// Handles of the connections the played events disconnect: the host takes
// them out of its table without disposing of them, and a run leaves no
// channel memory behind, so they are disposed of after each input.
inline std::vector<uint32_t> gDropped;

inline Net::TransportLayerOperations MakeOperations()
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

// The object model, the internal calls and the test domain, quiet logs and
// still clocks, and this transport as the network manager's.
inline bool Start()
{
    static const Net::TransportLayerOperations kPlayed = MakeOperations();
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
    return true;
}

// Plays the input through the update method (on the instance, or static),
// then closes every connection it made, so each input starts from an empty table.
inline void Play(const uint8_t* data, size_t size, KavexMethod* update, void* instance)
{
    gAt = data;
    gEnd = data + size;
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(update, instance, nullptr, &exception);
    gHost->CloseAllConnections();
    for (int32_t i = 0; i < gHost->ConnectionCount(); ++i)
        gHost->ClearConnectionSlot(i);
    for (uint32_t handle : gDropped)
    {
        static_cast<Net::PeerConnection*>(KavexGCHandleGetTarget(handle))->Dispose();
        KavexGCHandleFree(handle);
    }
    gDropped.clear();
}
} // namespace PlayedNetworkTransport
