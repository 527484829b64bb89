// The listening host over a scripted transport, and end to end over the
// real one on loopback.
#include <chrono>
#include <deque>
#include <thread>
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/networking/ListeningHost.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/TransportLayer.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"

using namespace NetworkingTests;

namespace
{
// One event the scripted transport hands out, with the bytes of a data event.
struct ScriptedEvent
{
    // The kind the fake transport returns: in these tests 0 is data, 1 a connect, 2 a disconnect
    // and 3 nothing left. Event 9 is used as a kind the host does not know.
    int32_t event;
    int32_t connectionId;
    // Handed to the host unchanged through the error argument. The disconnect test sends 6 for a
    // time-out and 2 for another error.
    uint8_t error;
    // The whole framed message, not just its payload. For example {1, 0, 50, 0, 9} is a payload
    // length of 1, message type 50, both 16-bit with the low byte first, and then the payload byte
    // 9.
    std::vector<uint8_t> data;
};

// What one test feeds to the transport and what it reads back from it. The operations reach it
// through gScript.
struct Script
{
    std::deque<ScriptedEvent> events;
    // The operations called, in order, with a port or an id where a test compares it.
    // GetConnectionInfo and Send leave no entry here, so a test cannot count them.
    std::vector<std::string> calls;
    // What AddHost answers. A test sets it to -1 to make Listen fail.
    int32_t hostId = 0;
    // What AddWsHost answers; it starts at -1, so opening a web-socket host fails unless a test
    // changes this.
    int32_t wsHostId = -1;
};
// The operations are lambdas without captures, so they need a global to find the running test's
// script. It is set in SetUp and null again after TearDown, and an operation that uses the script
// must not run outside that span.
Script* gScript;

Net::TransportLayerOperations ScriptedOperations()
{
    // Operations not assigned below, such as Connect and Shutdown, stay as value initialization
    // leaves them, so a test over this transport must not reach them.
    Net::TransportLayerOperations ops{};
    ops.Init = [](Net::TransportLayer*) { gScript->calls.push_back("Init"); };
    ops.AddHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t port, KavexString*) {
        gScript->calls.push_back("AddHost " + std::to_string(port));
        return gScript->hostId;
    };
    ops.AddWsHost = [](Net::TransportLayer*, Net::HostTopology*, int32_t, KavexString*) {
        gScript->calls.push_back("AddWsHost");
        return gScript->wsHostId;
    };
    ops.RemoveHost = [](Net::TransportLayer*, int32_t host) {
        gScript->calls.push_back("RemoveHost " + std::to_string(host));
        return true;
    };
    ops.ConnectAsNetworkHost = [](Net::TransportLayer*, int32_t, KavexString*, int32_t port, uint64_t, uint64_t, uint16_t, uint8_t& error) {
        gScript->calls.push_back("ConnectAsNetworkHost " + std::to_string(port));
        error = 0;
    };
    // Answers 3 at once, so a poll of the relay finds nothing and the host goes on to its ordinary
    // events.
    ops.ReceiveRelayEventFromHost = [](Net::TransportLayer*, int32_t, uint8_t& error) {
        gScript->calls.push_back("ReceiveRelayEvent");
        error = 0;
        return 3;
    };
    // Hands out one event per call and then 3 once the script is empty, which is what ends the
    // host's receive loop. The call is recorded before the queue is looked at, so an empty poll
    // also leaves a "Receive".
    ops.ReceiveFromHost = [](Net::TransportLayer*, int32_t, int32_t& connection, int32_t& channel, Net::ByteArray* buffer, int32_t size,
                             int32_t& received, uint8_t& error) {
        gScript->calls.push_back("Receive");
        if (gScript->events.empty())
            return 3;
        // Copied, because the reference from front() would dangle after pop_front().
        ScriptedEvent next = gScript->events.front();
        gScript->events.pop_front();
        connection = next.connectionId;
        channel = 0;
        error = next.error;
        // Cut to the size of the caller's buffer, so a long event is shortened and never written
        // past the end.
        received = int32_t(std::min<size_t>(next.data.size(), size_t(size)));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (received)
            memcpy(buffer->Data(), next.data.data(), size_t(received));
        return next.event;
    };
    // Gives the same address and port for any connection id; a test later finds this address on
    // the connection the host made.
    ops.GetConnectionInfo = [](Net::TransportLayer*, int32_t, int32_t, KavexString*& address, int32_t& port, uint64_t&, uint16_t&,
                               uint8_t& error) {
        address = KavexStringNew("10.0.0.1");
        port = 4000;
        error = 0;
    };
    ops.Disconnect = [](Net::TransportLayer*, int32_t, int32_t connection, uint8_t& error) {
        gScript->calls.push_back("Disconnect " + std::to_string(connection));
        error = 0;
        return true;
    };
    // Reports success and drops the bytes, so this fixture cannot check what the host sends.
    ops.Send = [](Net::TransportLayer*, int32_t, int32_t, int32_t, Net::ByteArray*, int32_t, uint8_t& error) {
        error = 0;
        return true;
    };
    return ops;
}
// Lives at namespace scope because the layer keeps a pointer to it. Building it before main is
// fine while gScript is still null, since the lambdas read gScript only when they are called.
const Net::TransportLayerOperations kScripted = ScriptedOperations();

class ListeningHostTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        // Must be set before the host makes its first transport call.
        gScript = &m_Script;
        auto* layer = static_cast<Net::TransportLayer*>(KavexObjectNew(gKavexClassSlot<Net::DefaultTransportLayer>));
        // Keeps the real layer class but swaps its table of operations, so the host runs its usual
        // code and only the transport beneath it is scripted.
        layer->m_Operations = &kScripted;
        Net::NetworkManager::set_transport(layer);
        // Both clocks stand still at 1 second, so nothing that depends on time varies with the
        // speed of the machine.
        Net::PeerConnectionSetTimeForTests([] { return 1.0f; });
        Net::ChannelQueue::SetRealtimeForTests([] { return 1.0f; });
        m_Host = Net::ListeningHost::New();
        // Connect and disconnect, types 32 and 33, go in through AddHandlerIfAbsent, because
        // SetHandler turns system types away. Type 50 is an ordinary one and can use SetHandler.
        m_Host->AddHandlerIfAbsent(32, HandlerCalling([this](Net::ReceivedMessage* m) { m_Seen.push_back("connect " + std::to_string(m->conn->m_ConnectionId)); }));
        m_Host->AddHandlerIfAbsent(33, HandlerCalling([this](Net::ReceivedMessage* m) { m_Seen.push_back("disconnect " + std::to_string(m->conn->m_ConnectionId)); }));
        m_Host->SetHandler(50, HandlerCalling([this](Net::ReceivedMessage* m) { m_Seen.push_back("data " + std::to_string(m->reader->ReadU8())); }));
    }
    void TearDown() override
    {
        Net::PeerConnectionSetTimeForTests(nullptr);
        Net::ChannelQueue::SetRealtimeForTests(nullptr);
        Net::NetworkManager::set_transport(nullptr);
        // The script is a member of the fixture and goes away with it, so the global must not keep
        // pointing at it.
        gScript = nullptr;
        NetworkingTest::TearDown();
    }
    // Replaces whatever was still queued and calls Update once. One Update takes events until the
    // transport answers 3, so the whole list is handled before this returns.
    void Run(std::initializer_list<ScriptedEvent> events)
    {
        m_Script.events.assign(events.begin(), events.end());
        m_Host->Update();
    }
    Script m_Script;
    Net::ListeningHost* m_Host = nullptr;
    // One line per handler call, in order, so a test can check both which handlers ran and when.
    std::vector<std::string> m_Seen;
};

TEST_F(ListeningHostTest, InitializesOnceWithTheDefaultTopologyAndListens)
{
    m_Host->Initialize();
    // The buffer's address is kept to show that the second Initialize did not allocate a new one.
    Net::ByteArray* buffer = m_Host->m_MessageBuffer;
    m_Host->Initialize();
    EXPECT_EQ(m_Host->m_MessageBuffer, buffer);
    EXPECT_EQ(buffer->Length(), 65535u);
    // Two calls to Initialize, but a single Init on the transport.
    EXPECT_EQ(m_Script.calls, (std::vector<std::string>{"Init"}));
    Net::ConnectionConfig* config = m_Host->m_HostTopology->m_DefConfig;
    ASSERT_EQ(config->m_Channels->get_Count(), 2);
    EXPECT_EQ(config->GetChannel(0), Net::QosType(5));
    EXPECT_EQ(config->GetChannel(1), Net::QosType(0));
    EXPECT_EQ(m_Host->m_HostTopology->m_MaxDefConnections, 8);

    // A topology configured first is kept.
    Net::ListeningHost* configured = Net::ListeningHost::New();
    // Configure comes before Initialize here; its limit of 3 must survive where the default would
    // have been 8.
    Net::ConnectionConfig* own = Net::ConnectionConfig::New();
    own->AddChannel(Net::QosType(3));
    EXPECT_TRUE(configured->Configure(own, 3));
    configured->Initialize();
    EXPECT_EQ(configured->m_HostTopology->m_MaxDefConnections, 3);

    EXPECT_TRUE(m_Host->Listen(7777));
    EXPECT_EQ(m_Host->m_ListenPort, 7777);
    // From here AddHost answers -1, which Listen has to report as false.
    m_Script.hostId = -1;
    EXPECT_FALSE(m_Host->Listen(7778));
    // A web-socket host the transport refuses.
    m_Host->m_UseWebSockets = true;
    EXPECT_FALSE(m_Host->Listen(7779));
    EXPECT_EQ(m_Script.calls.back(), "AddWsHost");
}

TEST_F(ListeningHostTest, EventsReachTheConnectionsByTheirId)
{
    ASSERT_TRUE(m_Host->Listen(7777));
    ScopedLogCapture capture;
    // Traced in order: 5 connects; its message of type 50 carries 9; event 9 is unknown; the
    // message with 8 comes from connection 4, which never connected; 2 connects. All five are
    // taken in a single Update, so neither bad event may end the loop.
    Run({{1, 5, 0, {}}, {0, 5, 0, {1, 0, 50, 0, 9}}, {9, 0, 0, {}}, {0, 4, 0, {1, 0, 50, 0, 8}}, {1, 2, 0, {}}});
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"connect 5", "data 9", "connect 2"}));
    // The count is that of slots, not of live connections: the highest id is 5, so there are 6
    // slots, and those between stay null.
    ASSERT_EQ(m_Host->ConnectionCount(), 6);
    for (int32_t id : {0, 1, 3, 4})
        EXPECT_EQ(m_Host->ConnectionAt(id), nullptr) << id;
    Net::PeerConnection* five = m_Host->ConnectionAt(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(CorlibStringToUTF8(five->m_Address), "10.0.0.1");
    // The connection shares the host's own handler table, so handlers set on the host serve it as
    // well.
    EXPECT_EQ(five->m_HandlerTable, m_Host->m_MessageHandlers);
    // Event 9 and the data for connection 4 were logged, the loop went on.
    EXPECT_EQ(capture.Count(), 2u);
    // Ids outside the slots, below or above, answer null and do not raise.
    EXPECT_EQ(m_Host->ConnectionAt(-1), nullptr);
    EXPECT_EQ(m_Host->ConnectionAt(6), nullptr);

    // Carries id 5, whose slot is taken, so storing it must fail and leave the first connection in
    // place. With its id changed to 3 it finds a free slot and is given the host's table.
    Net::PeerConnection* other = Net::PeerConnection::New(0, 5);
    EXPECT_FALSE(m_Host->StoreConnection(other));
    EXPECT_EQ(m_Host->ConnectionAt(5), five);
    other->m_ConnectionId = 3;
    EXPECT_TRUE(m_Host->StoreConnection(other));
    EXPECT_EQ(other->m_HandlerTable, m_Host->m_MessageHandlers);
    EXPECT_FALSE(m_Host->ClearConnectionSlot(6));

    // A time-out is a clean disconnect; any other error only fails.
    m_Seen.clear();
    // Connection 5 ends with error 6 and its handler runs; connection 2 ends with error 2 and its
    // handler does not. Both slots are emptied all the same, and the log count rises from 2 to 4.
    Run({{2, 5, 6, {}}, {2, 2, 2, {}}});
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"disconnect 5"}));
    EXPECT_EQ(m_Host->ConnectionAt(5), nullptr);
    EXPECT_EQ(m_Host->ConnectionAt(2), nullptr);
    EXPECT_EQ(capture.Count(), 4u);
}

TEST_F(ListeningHostTest, ConnectIdsTheTopologyCannotHaveAreRefusedAndATakenSlotIsClosedFirst)
{
    ASSERT_TRUE(m_Host->Listen(7777));
    ScopedLogCapture capture;
    // The default topology allows 8 connections, so 1000000, -1 and 9 are all refused. The count
    // staying at 0 shows that the slots were not grown first; an id of 1000000 would have asked
    // for over a million of them.
    Run({{1, 1000000, 0, {}}, {1, -1, 0, {}}, {1, 9, 0, {}}});
    EXPECT_EQ(m_Host->ConnectionCount(), 0);
    EXPECT_TRUE(m_Seen.empty());
    EXPECT_EQ(capture.Count(), 3u);
    EXPECT_NE(capture.Entry(0).message.find("1000000"), std::string::npos);

    // Connections are made of the class set; another class is refused.
    EXPECT_FALSE(m_Host->SetConnectionClass(gKavexClassSlot<Net::MessageWriter>));
    EXPECT_TRUE(m_Host->SetConnectionClass(gKavexClassSlot<Net::PeerConnection>));
    Run({{1, 3, 0, {}}});
    Net::PeerConnection* first = m_Host->ConnectionAt(3);
    // The same id connects again with no disconnect between. The old connection gets its
    // disconnect handler and is disposed before the new one gets its connect, which the order in
    // m_Seen shows.
    Run({{1, 3, 0, {}}});
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"connect 3", "disconnect 3", "connect 3"}));
    EXPECT_NE(m_Host->ConnectionAt(3), first);
    EXPECT_TRUE(first->m_Disposed);
}

TEST_F(ListeningHostTest, RelayAndStop)
{
    m_Host->ListenViaRelay(KavexStringNew("relay"), 9000, 1, 2, 3);
    EXPECT_EQ(m_Host->m_RelaySlotId, 0);
    // The order matters: the host is opened on port 0, not on the relay's 9000, is polled once,
    // and only then connects to the relay at 9000.
    EXPECT_EQ(m_Script.calls,
              (std::vector<std::string>{"Init", "AddHost 0", "Receive", "ConnectAsNetworkHost 9000"}));
    m_Script.calls.clear();
    m_Host->Update();
    // With a relay in use, Update asks for relay events before the ordinary ones.
    EXPECT_EQ(m_Script.calls, (std::vector<std::string>{"ReceiveRelayEvent", "Receive"}));

    m_Host->Stop();
    EXPECT_EQ(m_Host->m_ServerHostId, -1);
    // Drops what Stop itself called, so the check below sees only Update, which must leave the
    // transport alone once the host id is -1.
    m_Script.calls.clear();
    m_Host->Update();
    EXPECT_TRUE(m_Script.calls.empty());
}
// The wall clock in seconds since the test began, for the flush delays.
float gLoopbackStart;
float LoopbackClock()
{
    return float(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()) - gLoopbackStart;
}

class ListeningHostLoopbackTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        // Zeroed first, so that the next call gives the plain clock reading, which then becomes
        // the start. If the clock reads 500, the start is 500, and a reading of 502 gives 2.
        gLoopbackStart = 0.0f;
        gLoopbackStart = LoopbackClock();
        Net::PeerConnectionSetTimeForTests(&LoopbackClock);
        Net::ChannelQueue::SetRealtimeForTests(&LoopbackClock);
    }
    void TearDown() override
    {
        Net::PeerConnectionSetTimeForTests(nullptr);
        Net::ChannelQueue::SetRealtimeForTests(nullptr);
        Net::NetworkManager::set_transport(nullptr);
        PYLNManager::Cleanup();
        // Collects what the test left behind and runs its finalizers here, before the base
        // teardown, so that they do not run during a later test.
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        Scripting::RunPendingFinalizers();
        NetworkingTest::TearDown();
    }
};

// Runs the step until it answers true, for up to 5 s.
bool Within5s(const std::function<bool()>& step)
{
    // Looked at only between steps, so a step that blocks is not cut short. The step may run many
    // times and has to bear being repeated.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (step())
            return true;
        // The real transport needs time to move packets; the pause also keeps the loop from
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST_F(ListeningHostLoopbackTest, ARawTransportClientTalksToTheHost)
{
    Net::TransportLayer* layer = Net::DefaultTransportLayer::New();
    Net::NetworkManager::set_transport(layer);
    // The client below is driven straight through these operations, with no managed connection on
    // its side, so the bytes it gets can be compared raw.
    const Net::TransportLayerOperations& ops = layer->Operations();
    Net::ListeningHost* host = Net::ListeningHost::New();
    std::vector<std::string> seen;
    host->AddHandlerIfAbsent(32, HandlerCalling([&](Net::ReceivedMessage*) { seen.push_back("connect"); }));
    host->AddHandlerIfAbsent(33, HandlerCalling([&](Net::ReceivedMessage*) { seen.push_back("disconnect"); }));
    // "left 0" shows that the reader ended at this message, although another one follows it in the
    // same packet. The body is then reused for the answer.
    host->SetHandler(39, HandlerCalling([&](Net::ReceivedMessage* m) {
        auto* text = Net::NewBody<Net::TextBody>();
        m->ReadInto(text);
        seen.push_back("text " + CorlibStringToUTF8(text->value) + " left " + std::to_string(m->reader->Remaining()));
        text->value = KavexStringNew("pong");
        m->conn->Send(39, text);
    }));
    host->AddHandlerIfAbsent(3, HandlerCalling([&](Net::ReceivedMessage* m) {
        auto* spawn = Net::NewBody<Net::SpawnAssetBody>();
        m->ReadInto(spawn);
        seen.push_back("spawn " + std::to_string(spawn->objectId.Value()) + " " + std::to_string(int(spawn->rotation.y)) + " left " +
                       std::to_string(m->reader->Remaining()));
    }));
    KavexString* loopback = KavexStringNew("127.0.0.1");
    // Port 0 lets the system pick a free port, so runs do not clash. The port chosen is read back
    // from the host table below.
    ASSERT_TRUE(host->ListenOnAddress(loopback, 0));
    const uint16_t port =
        static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(host->m_ServerHostId))->GetPort();

    // The client uses the host's own topology, so both ends agree on their channels.
    const int32_t client = ops.AddHost(layer, host->m_HostTopology, 0, loopback);
    uint8_t error = 0;
    // This id is the client's name for the connection. The host numbers its side itself, so that
    // id is looked up separately further down.
    const int32_t toHost = ops.Connect(layer, client, loopback, port, 0, error);
    ASSERT_EQ(error, 0);
    Net::ByteArray* buffer = Bytes(2048);
    int32_t connection = 0, channel = 0, received = 0;
    // Polls one event and writes into the locals above, so received and buffer are good only until
    // the next call.
    auto clientEvent = [&] { return ops.ReceiveFromHost(layer, client, connection, channel, buffer, 2048, received, error); };
    bool clientConnected = false;
    ASSERT_TRUE(Within5s([&] {
        host->Update();
        // Keeps the connect once seen. The short circuit also stops polling from then on, so no
        // later event is taken and lost here.
        clientConnected = clientConnected || clientEvent() == 1;
        return clientConnected && !seen.empty();
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect"}));
    int32_t incomingId = -1;
    // The host's id for the client is the one slot that is not null, as a single client has
    // connected.
    for (int32_t i = 0; i < host->ConnectionCount(); ++i)
    {
        if (host->ConnectionAt(i))
            incomingId = i;
    }

    // Two messages in one packet.
    auto* text = Net::NewBody<Net::TextBody>();
    text->value = KavexStringNew("ping");
    auto* spawn = Net::NewBody<Net::SpawnAssetBody>();
    spawn->objectId = {77};
    spawn->payload = Bytes(3, 1);
    spawn->rotation = QuarnEngine::Quaternion(0, 1, 0, 0);
    std::vector<uint8_t> packet = Framed(39, [&](Net::MessageWriter* w) { text->WriteTo(w); });
    const std::vector<uint8_t> second = Framed(3, [&](Net::MessageWriter* w) { spawn->WriteTo(w); });
    packet.insert(packet.end(), second.begin(), second.end());
    ASSERT_TRUE(ops.Send(layer, client, toHost, 0, ArrayOf(packet), int32_t(packet.size()), error));
    std::vector<uint8_t> answer;
    ASSERT_TRUE(Within5s([&] {
        host->Update();
        // Event 0 is data; exactly the bytes received are copied, not the whole 2048-byte buffer.
        if (clientEvent() == 0)
            answer.assign(buffer->Data(), buffer->Data() + received);
        return !answer.empty();
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"connect", "text ping left 0", "spawn 77 1 left 0"}));
    // The payload is 6 bytes, a 2-byte string length and 4 letters; then come type 39, the length
    // 4 and the text.
    EXPECT_EQ(answer, (std::vector<uint8_t>{6, 0, 39, 0, 4, 0, 'p', 'o', 'n', 'g'}));
    // The host hands out the connection's own statistics.
    int32_t sent[4] = {-1, -1, -1, -1};
    // The two arrays start with different values, so a call that wrote nothing would make the
    // comparison fail.
    int32_t own[4] = {-2, -2, -2, -2};
    host->OutgoingStats(incomingId, sent[0], sent[1], sent[2], sent[3]);
    host->ConnectionAt(incomingId)->GetSentStats(own[0], own[1], own[2], own[3]);
    EXPECT_EQ(std::vector<int32_t>(sent, sent + 4), std::vector<int32_t>(own, own + 4));
    int32_t missing = -1;
    // No connection has id 99, so the outputs must keep the value they came with.
    host->IncomingStats(99, missing, missing);
    EXPECT_EQ(missing, -1);

    EXPECT_TRUE(ops.Disconnect(layer, client, toHost, error));
    // The disconnect has to cross the real transport, so the host is updated until its handler has
    // run.
    ASSERT_TRUE(Within5s([&] {
        host->Update();
        return seen.back() == "disconnect";
    }));
    // Both hosts are closed before the transport itself is shut down.
    host->Stop();
    ops.RemoveHost(layer, client);
    ops.Shutdown(layer);
}
} // namespace
