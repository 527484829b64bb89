/*
 * Replaces the network transport with a table of functions that record each call as data and
 * answer from scripted static state, so connection code runs without sockets. Install clears that
 * state and makes a layer using the table the active transport; the test then queues events or
 * errors, runs the code under test and inspects what was recorded. Because the state is static,
 * one recorder serves the whole process and nothing carries over only if Install runs before each
 * use. RunManaged is the other half: it runs a test body through the runtime's invoke and turns a
 * raised exception into plain strings. At static initialisation the engine's internal calls are
 * also hooked up for registration.
 */
#include "tests/managed/networking/NetworkingTestSupport.h"
#include <algorithm>
#include <chrono>
#include <thread>
#include "Modules/PYLN/PYLNNetworkError.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/ChannelQueue.h"
#include "managed/networking/TransportLayer.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Runs a test's body as a managed static method, so that what it raises is
// caught by the runtime's invoke as for a script's call.
struct ManagedRunner : KavexObject
{
    // The pointer leads to the caller's std::function, which is not copied. That holds because the
    // invoke returns before RunManaged's caller lets go of it.
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};
} // namespace

// Run must stay the first method listed, since RunManaged takes the first one the class enumerates
// and does not look at its name.
KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "ManagedRunner", ManagedRunner, KavexObject)
    KX_STATIC(Run)
KX_END()

namespace NetworkingTests
{
std::vector<SentPacket> RecordingTransport::sent;
uint8_t RecordingTransport::sendError = 0;
int32_t RecordingTransport::disconnects = 0;
std::vector<std::string> RecordingTransport::calls;
std::vector<QueuedEvent> RecordingTransport::events;
int32_t RecordingTransport::receives = 0;
int32_t RecordingTransport::nextHostId = 1;
int32_t RecordingTransport::endPointConnectionId = 7;
bool RecordingTransport::endPointConnectRaises = false;
bool RecordingTransport::started = false;
uint8_t RecordingTransport::relayError = 0;
std::vector<RecordingTransport::HeardBroadcast> RecordingTransport::broadcasts;

namespace
{
// The broadcast of the last broadcast event handed out.
RecordingTransport::HeardBroadcast gCurrentBroadcast;

// The lambdas capture nothing and reach their state through static members, so one table can be
// built once and shared by every layer Install creates.
Net::TransportLayerOperations RecordingOperations()
{
    Net::TransportLayerOperations operations{};
    operations.Send = [](Net::TransportLayer*, int32_t, int32_t connection, int32_t channel, Net::ByteArray* buffer, int32_t size,
                         uint8_t& error) {
        // The scripted error is reported first, and a refused send leaves no entry in `sent`, so
        // that list holds accepted packets only.
        error = RecordingTransport::sendError;
        if (error)
            return false;
        // The bytes are copied out, so a sender that reuses its buffer cannot change what was
        // recorded.
        RecordingTransport::sent.push_back({channel, std::vector<uint8_t>(buffer->Data(), buffer->Data() + size), connection});
        return true;
    };
    // Connection c is at 10.0.0.c, port 5000 + c.
    operations.GetConnectionInfo = [](Net::TransportLayer*, int32_t, int32_t connection, KavexString*& address, int32_t& port, uint64_t&,
                                      uint16_t&, uint8_t& error) {
        address = KavexStringNew(("10.0.0." + std::to_string(connection)).c_str());
        port = 5000 + connection;
        error = 0;
    };
    operations.Disconnect = [](Net::TransportLayer*, int32_t, int32_t, uint8_t& error) {
        ++RecordingTransport::disconnects;
        error = 0;
        return true;
    };
    operations.Init = [](Net::TransportLayer*) {
        RecordingTransport::calls.push_back("init");
        // Init is what makes IsStarted answer true. A recorded shutdown leaves the flag set;
        // Install clears it.
        RecordingTransport::started = true;
    };
    operations.IsStarted = [](Net::TransportLayer*) { return RecordingTransport::started; };
    operations.SetBroadcastCredentials = [](Net::TransportLayer*, int32_t host, int32_t key, int32_t version, int32_t subversion, uint8_t& error) {
        RecordingTransport::calls.push_back("credentials " + std::to_string(host) + " " + std::to_string(key) + " " + std::to_string(version) +
                                            " " + std::to_string(subversion));
        error = 0;
    };
    operations.StartBroadcastDiscovery = [](Net::TransportLayer*, int32_t host, int32_t port, int32_t, int32_t, int32_t, Net::ByteArray*,
                                            int32_t size, int32_t interval, uint8_t& error) {
        RecordingTransport::calls.push_back("broadcast " + std::to_string(host) + " " + std::to_string(port) + " " + std::to_string(size) + " " +
                                            std::to_string(interval));
        // The limit itself is accepted: 1400 bytes give error 0 and true, 1401 give error 7 and
        // false.
        error = size > RecordingTransport::kMaxBroadcastSize ? 7 : 0;
        return error == 0;
    };
    operations.StopBroadcastDiscovery = [](Net::TransportLayer*) { RecordingTransport::calls.push_back("stop broadcast"); };
    operations.GetBroadcastConnectionMessage = [](Net::TransportLayer*, int32_t, Net::ByteArray* buffer, int32_t bufferSize, int32_t& received,
                                                  uint8_t& error) {
        const RecordingTransport::HeardBroadcast& next = gCurrentBroadcast;
        // An explicit size lets a test report a length that differs from the payload, such as 2000
        // with only 10 bytes present. The copy below goes by the real payload, never by this
        // reported number.
        received = next.size >= 0 ? next.size : int32_t(next.payload.size());
        error = next.error;
        memcpy(buffer->Data(), next.payload.data(), std::min(next.payload.size(), size_t(bufferSize)));
    };
    operations.GetBroadcastConnectionInfo = [](Net::TransportLayer*, int32_t, KavexString*& address, int32_t& port, uint8_t& error) {
        address = KavexStringNew(gCurrentBroadcast.address.c_str());
        port = 47777;
        error = 0;
    };
    operations.Shutdown = [](Net::TransportLayer*) { RecordingTransport::calls.push_back("shutdown"); };
    operations.RemoveHost = [](Net::TransportLayer*, int32_t host) {
        RecordingTransport::calls.push_back("remove " + std::to_string(host));
        return true;
    };
    operations.AddHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t port, KavexString*) {
        RecordingTransport::calls.push_back("host " + std::to_string(port));
        // The id is handed out before the increment, so the first host after Install gets 1 and
        // the next gets 2, simulated hosts included.
        return RecordingTransport::nextHostId++;
    };
    operations.AddSimulatedHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t minimum, int32_t maximum, int32_t port) {
        RecordingTransport::calls.push_back("simulated host " + std::to_string(minimum) + " " + std::to_string(maximum) + " " +
                                            std::to_string(port));
        return RecordingTransport::nextHostId++;
    };
    operations.Connect = [](Net::TransportLayer*, int32_t, KavexString* address, int32_t port, int32_t, uint8_t& error) {
        RecordingTransport::calls.push_back("connect " + CorlibStringToUTF8(address) + ":" + std::to_string(port));
        error = 0;
        return 1;
    };
    operations.ConnectWithSimulator = [](Net::TransportLayer*, int32_t, KavexString*, int32_t, int32_t, uint8_t& error,
                                         Net::ConnectionSimulatorConfig* simulator) {
        // The order is outgoing minimum and average, then incoming minimum and average, so
        // expected strings must list the delays that way.
        RecordingTransport::calls.push_back("simulated connect " + std::to_string(simulator->m_OutMinDelay) + " " +
                                            std::to_string(simulator->m_OutAvgDelay) + " " + std::to_string(simulator->m_InMinDelay) + " " +
                                            std::to_string(simulator->m_InAvgDelay));
        error = 0;
        return 1;
    };
    operations.ConnectToNetworkPeer = [](Net::TransportLayer*, int32_t, KavexString* address, int32_t port, int32_t, int32_t relaySlot,
                                         uint64_t network, uint64_t, uint16_t node, uint8_t& error) {
        RecordingTransport::calls.push_back("relay " + CorlibStringToUTF8(address) + ":" + std::to_string(port) + " slot " +
                                            std::to_string(relaySlot) + " network " + std::to_string(network) + " node " + std::to_string(node));
        // The connection id is 3 even when an error is set, so callers have to be tested on the
        // error, not on the id.
        error = RecordingTransport::relayError;
        return 3;
    };
    operations.EndPointUsesPlatformProtocols = [](Net::TransportLayer*, System::Net::EndPoint*) { return false; };
    operations.ConnectEndPoint = [](Net::TransportLayer*, int32_t, System::Net::EndPoint*, int32_t, uint8_t& error) {
        // Raising comes before the error is written, so the caller gets neither an id nor an error
        // code.
        if (RecordingTransport::endPointConnectRaises)
            CorlibRaise("InvalidOperationException", "end point refused");
        // Connection id 0 stands for failure and brings error 3; the default of 7 reports no
        // error.
        error = RecordingTransport::endPointConnectionId == 0 ? 3 : 0;
        return RecordingTransport::endPointConnectionId;
    };
    operations.ReceiveFromHost = [](Net::TransportLayer*, int32_t, int32_t& connection, int32_t& channel, Net::ByteArray* buffer, int32_t size,
                                    int32_t& received, uint8_t& error) {
        // Empty polls count too, so the total is the number of calls, not of events delivered.
        ++RecordingTransport::receives;
        auto& events = RecordingTransport::events;
        if (events.empty())
        {
            // With no event, connection and channel are left as the caller passed them.
            error = 0;
            received = 0;
            return int32_t(NetworkEventType::NoEvent);
        }
        // Taken by value, because the erase on the next line destroys the queue's front element.
        const QueuedEvent next = events.front();
        events.erase(events.begin());
        // The broadcast moves along with its event, so the later message and info queries answer
        // for the event just received. Once the list has run out, the last broadcast stays
        // current.
        if (next.event == int32_t(NetworkEventType::BroadcastEvent) && !RecordingTransport::broadcasts.empty())
        {
            gCurrentBroadcast = RecordingTransport::broadcasts.front();
            RecordingTransport::broadcasts.erase(RecordingTransport::broadcasts.begin());
        }
        connection = next.connection;
        channel = next.channel;
        error = next.error;
        // An event larger than the buffer is cut, not refused: 10 bytes into a buffer of 4 report
        // 4 received, with the event's own error unchanged.
        received = int32_t(std::min(next.bytes.size(), size_t(size)));
        if (received > 0)
            memcpy(buffer->Data(), next.bytes.data(), size_t(received));
        return next.event;
    };
    return operations;
}
// Layers keep a pointer to this table, so it has to outlive each of them; hence a namespace-scope
// constant and not a local.
const Net::TransportLayerOperations kRecording = RecordingOperations();
} // namespace

// A new static member must be reset here as well, or its value reaches the next test. Managed
// objects are created below, so the test domain must already be up.
void RecordingTransport::Install()
{
    sent.clear();
    sendError = 0;
    disconnects = 0;
    calls.clear();
    events.clear();
    receives = 0;
    nextHostId = 1;
    endPointConnectionId = 7;
    endPointConnectRaises = false;
    started = false;
    relayError = 0;
    broadcasts.clear();
    auto* layer = static_cast<Net::TransportLayer*>(KavexObjectNew(gKavexClassSlot<Net::DefaultTransportLayer>));
    // The layer is an ordinary default one; only its operations pointer is swapped, so code that
    // goes through Operations() reaches the recorder.
    layer->m_Operations = &kRecording;
    Net::NetworkManager::set_transport(layer);
}

void RecordingTransport::Remove()
{
    // Only the active transport is dropped. The recorded lists stay readable until the next
    // Install.
    Net::NetworkManager::set_transport(nullptr);
}

int32_t NextTransportEvent(Net::TransportLayer* layer, int32_t host, int32_t& connection, int32_t& channel, Net::ByteArray* buffer,
                           int32_t& received)
{
    // A steady clock keeps the limit at 5 s even if the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The error of each poll stays local: the caller learns the event, not whether it carried
        // an error.
        uint8_t error = 0;
        const int32_t event =
            layer->Operations().ReceiveFromHost(layer, host, connection, channel, buffer, int32_t(buffer->Length()), received, error);
        if (event != int32_t(NetworkEventType::NoEvent))
            return event;
        // The pause keeps the wait from using a full core while the transport's threads work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return int32_t(NetworkEventType::NoEvent);
}

Raised RunManaged(const std::function<void()>& body)
{
    void* iterator = nullptr;
    KavexMethod* run = KavexClassGetMethods(gKavexClassSlot<ManagedRunner>, &iterator);
    const void* target = &body;
    // The argument slot holds the address of `target`, not the function's own address, while Run
    // receives the pointer itself. One level of indirection is taken off by the invoke, so passing
    // `&body` here would be wrong.
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    // Run is static, hence the null instance. A raised error lands in `exception` and does not
    // unwind through this function, so statements in the body after the raise do not run.
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    Raised raised;
    if (exception)
    {
        raised.exception = KavexClassGetName(KavexObjectGetClass(exception));
        // An exception without a message leaves the string empty, while its class name is still
        // filled in.
        if (const KavexString* message = static_cast<const KavexException*>(exception)->m_Message)
            raised.message = CorlibStringToUTF8(message);
    }
    return raised;
}
} // namespace NetworkingTests

namespace
{
// The engine's internal calls (the debug log among them), registered before
// any test starts the domain, as the runtime's start-up does.
void RegisterNetworkingInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
} // namespace

// As a file-scope object it hooks the registration up while statics are initialised, so no test
// has to call it.
static StaticInitCleanupEntry gNetworkingInternalCallsStaticInit(&RegisterNetworkingInternalCalls, nullptr, 10);
