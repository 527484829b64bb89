// The default transport layer drives the real transport on loopback.
#include "managed/networking/TransportLayer.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetworkError.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
class TransportLayerTest : public NetworkingTest
{
protected:
    // Closes the real transport first, then collects and runs the finalizers of the managed
    // objects the test left behind, so that they finish before the base teardown and not during a
    // later test.
    void TearDown() override
    {
        PYLNManager::Cleanup();
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        Scripting::RunPendingFinalizers();
        NetworkingTest::TearDown();
    }
};

// One channel is added, so it has index 0, the channel every Connect and Send below names. Each
// host gets a topology of its own.
Net::HostTopology* Topology()
{
    Net::ConnectionConfig* config = Net::ConnectionConfig::New();
    config->AddChannel(Net::QosType(3));
    return Net::HostTopology::New(config, 4);
}

constexpr int32_t kData = int32_t(NetworkEventType::DataEvent);
constexpr int32_t kConnect = int32_t(NetworkEventType::ConnectEvent);
constexpr int32_t kDisconnect = int32_t(NetworkEventType::DisconnectEvent);

// Polls one event and drops its channel. The event code is the result; the connection id and the
// byte count come back through the references.
int32_t NextEvent(Net::TransportLayer* layer, int32_t host, int32_t& connection, Net::ByteArray* buffer, int32_t& received)
{
    int32_t channel = 0;
    return NextTransportEvent(layer, host, connection, channel, buffer, received);
}

// Runs one connection through its whole life on two local hosts: connect, data, queries, errors,
// disconnect. Each host is polled on its own, and the events must arrive in exactly this order.
TEST_F(TransportLayerTest, DefaultLayerForwardsToTheRealTransport)
{
    Net::TransportLayer* layer = Net::DefaultTransportLayer::New();
    const Net::TransportLayerOperations& ops = layer->Operations();
    EXPECT_FALSE(ops.IsStarted(layer));
    ops.Init(layer);
    EXPECT_TRUE(ops.IsStarted(layer));
    KavexString* loopback = KavexStringNew("127.0.0.1");
    // Port 0 lets the system choose a free port, so the test cannot clash with a port in use. The
    // real number has to be read back from the host below.
    const int32_t server = ops.AddHost(layer, Topology(), 0, loopback);
    const int32_t client = ops.AddHost(layer, Topology(), 0, loopback);
    ASSERT_EQ(server, 0);
    ASSERT_EQ(client, 1);
    const uint16_t port = static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(0))->GetPort();

    // Starts as a non-zero value so that the 0 expected after Connect must have been written by
    // the call.
    uint8_t error = 0xFF;
    const int32_t outgoing = ops.Connect(layer, client, loopback, port, 0, error);
    EXPECT_EQ(error, 0);
    EXPECT_NE(outgoing, 0);
    Net::ByteArray* buffer = Bytes(1500);
    int32_t incoming = 0, received = 0, connection = 0;
    // Each side has its own id for the connection: the server uses incoming, the client outgoing.
    // They must not be mixed up in the calls that follow.
    ASSERT_EQ(NextEvent(layer, server, incoming, buffer, received), kConnect);
    ASSERT_EQ(NextEvent(layer, client, connection, buffer, received), kConnect);
    EXPECT_EQ(connection, outgoing);

    Net::ByteArray* payload = Bytes(5, 0x5A);
    EXPECT_TRUE(ops.Send(layer, client, outgoing, 0, payload, 5, error));
    ASSERT_EQ(NextEvent(layer, server, connection, buffer, received), kData);
    EXPECT_EQ(connection, incoming);
    EXPECT_EQ(received, 5);
    // The last of the five payload bytes, which shows that the message arrived whole.
    EXPECT_EQ((*buffer)[4], 0x5A);

    KavexString* address = nullptr;
    int32_t peerPort = 0;
    uint64_t network = 0;
    uint16_t node = 0;
    ops.GetConnectionInfo(layer, server, incoming, address, peerPort, network, node, error);
    EXPECT_EQ(error, 0);
    ASSERT_NE(address, nullptr);
    // Searched for and not compared, so an address reported with a prefix passes too.
    EXPECT_NE(CorlibStringToUTF8(address).find("127.0.0.1"), std::string::npos);
    ops.GetCurrentRTT(layer, client, outgoing, error);
    EXPECT_EQ(error, 0);

    // What the transport reports, the layer hands back unchanged.
    EXPECT_FALSE(ops.Send(layer, client, 999, 0, payload, 5, error));
    // No connection 999 was opened, so Send answers false and also gives a reason.
    EXPECT_NE(error, 0);
    // A missing topology is a managed exception and not an error code, so the call runs inside
    // RunManaged, which hands back the exception's name.
    const Raised raised = RunManaged([&] { ops.AddHost(layer, nullptr, 0, loopback); });
    EXPECT_EQ(raised.exception, "ArgumentNullException");

    EXPECT_TRUE(ops.Disconnect(layer, client, outgoing, error));
    EXPECT_EQ(NextEvent(layer, server, connection, buffer, received), kDisconnect);
    // Only the client host is removed by hand; the server host is still open when Shutdown runs.
    EXPECT_TRUE(ops.RemoveHost(layer, client));
    ops.Shutdown(layer);
    EXPECT_FALSE(ops.IsStarted(layer));
}
} // namespace
