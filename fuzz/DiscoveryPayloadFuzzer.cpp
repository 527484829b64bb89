// Heard discovery broadcasts through the listener's receive loop, then every
// heard entry through the join check of a discovery working with the
// network manager. Each broadcast is a flags byte (bit 0: the transport
// reports an error), the size the transport claims (u16, it may exceed the
// receive buffer), an address length byte with that many address bytes,
// then payload bytes up to the claimed size. Nothing reads past the receive
// buffer and every kept payload fits in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include "fuzz/Support/FuzzObjectModel.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/HostNameLookup.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkDiscovery.h"
#include "managed/networking/NetworkManager.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
namespace Net = QuarnEngine::Networking;

struct FuzzStep : KavexObject
{
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};

// The broadcasts of one input, handed out by the transport below.
struct Heard
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    // The current broadcast.
    uint8_t flags = 0;
    // Size the transport reports; it can be larger than payloadSize when the input ends early.
    int32_t claimed = 0;
    std::string address;
    // Points into the fuzzer's input, which is not copied, so it is valid only during the current
    // run.
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};
Heard gHeard;

// Each success consumes at least the four header bytes, so a finite input ends the series. For 01
// D0 07 02, two address bytes and 100 more bytes, the error bit is set, claimed is 0x07D0 = 2000
// and payloadSize is 100; the next call returns false.
bool NextBroadcast()
{
    Heard& h = gHeard;
    if (h.at + 4 > h.size)
        return false;
    h.flags = h.data[h.at];
    h.claimed = h.data[h.at + 1] | (h.data[h.at + 2] << 8);
    // A length byte larger than what is left is cut to the remaining input.
    const size_t addressSize = std::min<size_t>(h.data[h.at + 3], h.size - h.at - 4);
    h.address.assign(reinterpret_cast<const char*>(h.data + h.at + 4), addressSize);
    h.at += 4 + addressSize;
    h.payload = h.data + h.at;
    h.payloadSize = std::min<size_t>(size_t(h.claimed), h.size - h.at);
    h.at += h.payloadSize;
    return true;
}

Net::TransportLayerOperations FuzzOperations()
{
    Net::TransportLayerOperations operations{};
    operations.IsStarted = [](Net::TransportLayer*) { return true; };
    operations.AddHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t, KavexString*) { return 1; };
    operations.RemoveHost = [](Net::TransportLayer*, int32_t) { return true; };
    operations.Init = [](Net::TransportLayer*) {};
    operations.Shutdown = [](Net::TransportLayer*) {};
    operations.SetBroadcastCredentials = [](Net::TransportLayer*, int32_t, int32_t, int32_t, int32_t, uint8_t& error) { error = 0; };
    operations.ReceiveFromHost = [](Net::TransportLayer*, int32_t, int32_t&, int32_t&, Net::ByteArray*, int32_t, int32_t& received, uint8_t& error) {
        received = 0;
        error = 0;
        return NextBroadcast() ? Net::NetworkDiscovery::kBroadcastEvent : 3;
    };
    operations.GetBroadcastConnectionMessage = [](Net::TransportLayer*, int32_t, Net::ByteArray* buffer, int32_t bufferSize, int32_t& received,
                                                  uint8_t& error) {
        // The claimed size is passed on unclipped, while the copy below is bounded by both the
        // real bytes and the buffer. A claim of 2000 with 100 bytes present reports 2000 and
        // writes 100.
        received = gHeard.claimed;
        error = (gHeard.flags & 1) ? 7 : 0;
        memcpy(buffer->Data(), gHeard.payload, std::min(gHeard.payloadSize, size_t(bufferSize)));
    };
    operations.GetBroadcastConnectionInfo = [](Net::TransportLayer*, int32_t, KavexString*& address, int32_t& port, uint8_t& error) {
        address = KavexStringNewLength(gHeard.address.data(), int32_t(gHeard.address.size()));
        port = 47777;
        error = 0;
    };
    return operations;
}
// Lives for the whole process because the transport layer keeps a pointer to it.
const Net::TransportLayerOperations kFuzzOperations = FuzzOperations();

Net::NameLookupOutcome NoLookup(const std::string&)
{
    return {};
}
} // namespace

KX_CLASS("QuarnNetworkingFuzz.dll", "NetworkingFuzz", "DiscoveryFuzzStep", FuzzStep, KavexObject)
    KX_STATIC(Run)
KX_END()

namespace
{
Net::NetworkDiscovery* gDiscovery;
Net::NetworkManager* gManager;

// Runs once; a false result makes every later input return early. The domain must exist before the
// managed objects are created.
bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterAllInternalCalls();
    if (!EnsureKavexTestDomain())
        return false;
    Net::LogFilter::set_currentLogLevel(6);
    Net::PYLNModuleSetPlatformForTests(0);
    // A join may start a client; its name lookups never leave the process.
    Net::SetNameResolverForTests(&NoLookup);
    auto* layer = static_cast<Net::TransportLayer*>(KavexObjectNew(gKavexClassSlot<Net::DefaultTransportLayer>));
    layer->m_Operations = &kFuzzOperations;
    Net::NetworkManager::set_transport(layer);
    KavexGCWriteBarrier(&gManager, Net::NetworkManager::New());
    gManager->InitializeSingleton();
    KavexGCWriteBarrier(&gDiscovery, Net::NetworkDiscovery::New());
    gDiscovery->m_UseNetworkManager = true;
    return true;
}

// Returns false when the body threw. The callers ignore this, so a managed exception does not
// count as a failure.
bool Step(const std::function<void()>& body)
{
    static KavexMethod* const run = FindKavexMethod(gKavexClassSlot<FuzzStep>, "Run");
    const void* target = &body;
    // The invoke takes a pointer to each argument's value, so the slot holds the address of
    // target, and Run receives target itself.
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    return exception == nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    if (!started || size > 65536)
        return 0;
    // Drops the pointers left from the previous input before the new one is attached.
    gHeard = Heard();
    gHeard.data = data;
    gHeard.size = size;
    Net::NetworkDiscovery* discovery = gDiscovery;
    Step([&] {
        // The discovery is reused, so the host and running state of the last input are cleared
        // before it is initialized again.
        discovery->m_HostId = -1;
        discovery->m_Running = discovery->m_AsServer = discovery->m_AsClient = false;
        discovery->Initialize();
        discovery->StartAsClient();
        discovery->Update();
    });
    Net::BroadcastResultMap* heard = discovery->m_HeardBroadcasts;
    for (int32_t i = 0; heard && i < heard->get_Count(); ++i)
    {
        const Net::BroadcastResult result = (*heard->m_Values)[uintptr_t(i)];
        // Checked outside Step, so that a missing or oversized payload stops the process.
        if (!result.broadcastData || result.broadcastData->Length() > uintptr_t(Net::NetworkDiscovery::kBufferSize))
            __builtin_trap();
        // Clears the client a previous join may have left on the manager, so each entry is tried
        // from the same state. The cast gives the barrier a typed null.
        KavexGCWriteBarrier(&gManager->client, static_cast<Net::NetworkClientCore*>(nullptr));
        Step([&] { discovery->JoinHeardGame(result); });
    }
    Net::NetworkClientCore::StopAllClients();
    return 0;
}
