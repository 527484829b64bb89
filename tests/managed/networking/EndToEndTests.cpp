// Two peer connections over the real transport on 127.0.0.1: a server
// object's dirty state reaches its copy on the client, and a message larger
// than a packet arrives whole on a reliable sequenced channel; a client that
// closes its connection reaches the server with its disconnect.
#include <chrono>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/TransportLayer.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetworkError.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

using namespace NetworkingTests;

namespace
{
constexpr int16_t kBigType = 50;
// The body carries no length prefix of its own, so the sender and OnBig have to agree on this
// count.
constexpr int32_t kBigSize = 3000;

// The handlers are static and have no target object, so they reach the running test through these
// two globals.
Net::NetworkIdentity* gClientCopy = nullptr;
std::vector<uint8_t> gBig;

struct ClientHandlers : KavexObject
{
    // Message 8: the object id, then the state of the object's behaviours of the channel.
    static void OnStateUpdate(Net::ReceivedMessage* message)
    {
        // The id has to be read before anything else: ApplyStateUpdate goes on from the reader's
        // position just after it.
        const uint32_t id = message->reader->ReadVarUInt32();
        if (gClientCopy && gClientCopy->m_ObjectId.Value() == id)
            gClientCopy->ApplyStateUpdate(message->reader, false, message->channelId);
    }
    static void OnBig(Net::ReceivedMessage* message)
    {
        // Copied into native memory, so the comparison after the receive loop does not depend on
        // the managed array.
        Net::ByteArray* body = message->reader->ReadRawBytes(kBigSize);
        gBig.assign(body->Data(), body->Data() + body->Length());
    }
};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ClientHandlers", ClientHandlers, KavexObject)
    KX_STATIC(OnStateUpdate)
    KX_STATIC(OnBig)
KX_END()

namespace
{
// Finds a method by name with exactly one parameter and wraps it in a delegate. The target is null
// because the methods looked up here are static; each has to be listed in its class's registration
// to be found.
Net::MessageHandler* Handler(KavexClass* klass, const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(klass, name, 1);
    return static_cast<Net::MessageHandler*>(CorlibDelegateCreate(gKavexClassSlot<Net::MessageHandler>, nullptr, method));
}

class EndToEndTest : public NetworkObjectsTest
{
protected:
    void TearDown() override
    {
        // The globals are dropped and the transport is shut down first. The collection and the
        // finalizers then run while the base fixture is still up, so that this test's objects are
        // not finalized in the middle of a later one.
        gClientCopy = nullptr;
        gBig.clear();
        PYLNManager::Cleanup();
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        Scripting::RunPendingFinalizers();
        NetworkObjectsTest::TearDown();
    }
};

TEST_F(EndToEndTest, StateAndALargeMessageCrossTheRealTransport)
{
    Net::TransportLayer* layer = Net::DefaultTransportLayer::New();
    Net::NetworkManager::set_transport(layer);
    const Net::TransportLayerOperations& ops = layer->Operations();
    ops.Init(layer);
    // Channel 0 reliable for the state, channel 1 reliable sequenced.
    Net::ConnectionConfig* config = Net::ConnectionConfig::New();
    config->AddChannel(Net::QosType(3));
    config->AddChannel(Net::QosType(5));
    Net::HostTopology* topology = Net::HostTopology::New(config, 4);
    KavexString* loopback = KavexStringNew("127.0.0.1");
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The server's
    // port is then read back from the native host for the client to connect to.
    const int32_t serverHost = ops.AddHost(layer, topology, 0, loopback);
    const int32_t clientHost = ops.AddHost(layer, topology, 0, loopback);
    const uint16_t port =
        static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(serverHost))->GetPort();
    uint8_t error = 0;
    // An error of 0 means only that the attempt has begun. The connection stands once both hosts
    // have reported their connect event.
    const int32_t outgoing = ops.Connect(layer, clientHost, loopback, port, 0, error);
    ASSERT_EQ(error, 0);
    Net::ByteArray* buffer = Bytes(65535);
    int32_t incoming = 0, connection = 0, channel = 0, received = 0;
    // The server gets its own id for the connection in incoming, while the client's id is the
    // outgoing one that Connect returned. The two need not be equal, so each peer connection below
    // is set up with the id of its own host.
    ASSERT_EQ(NextTransportEvent(layer, serverHost, incoming, channel, buffer, received), int32_t(NetworkEventType::ConnectEvent));
    ASSERT_EQ(NextTransportEvent(layer, clientHost, connection, channel, buffer, received), int32_t(NetworkEventType::ConnectEvent));

    Net::PeerConnection* toClient = Net::PeerConnection::New();
    toClient->Initialize(loopback, serverHost, incoming, topology);
    // Nothing below flushes the channels by hand, so messages must not be held back for a later
    // flush.
    toClient->SetFlushDelay(0.0f);
    // No ready message is exchanged in this test, so the flag is set directly.
    toClient->m_IsReady = true;
    Net::PeerConnection* toServer = Net::PeerConnection::New();
    toServer->Initialize(loopback, clientHost, outgoing, topology);
    toServer->m_HandlerTable->AddHandlerIfAbsent(Net::NetworkIdentity::kStateUpdateType,
                                                 Handler(gKavexClassSlot<ClientHandlers>, "OnStateUpdate"));
    // The large message arrives as fragments, which are messages of their own type. Without this
    // handler they would not be put together, and the handler of kBigType would never run.
    toServer->m_HandlerTable->AddHandlerIfAbsent(Net::ChannelQueue::kFragmentMessageType,
                                                 Handler(gKavexClassSlot<Net::PeerConnection>, "OnFragment"));
    toServer->SetHandler(kBigType, Handler(gKavexClassSlot<ClientHandlers>, "OnBig"));

    // The server sends state updates to the object's observers.
    ScriptedServer::channelCount = 2;
    ScriptedServer::connections->Add(toClient);
    // Stands in for the server's send step: SendDirtyState hands over a filled writer and its
    // channel, and the content goes to each observer of the object. Here that is toClient, added
    // by RecomputeObservers, which therefore has to run before the state is sent.
    Net::ServerCore().sendWriterToReadyPeers = [](KavexObject* gameObject, Net::MessageWriter* writer, int32_t channelId) {
        auto* identity = QuarnEngine::GetComponent<Net::NetworkIdentity>(static_cast<QuarnEngine::GameObject*>(gameObject));
        for (int32_t i = 0; i < identity->m_Observers->get_Count(); ++i)
            identity->m_Observers->get_Item(i)->SendWriterContent(writer, channelId);
    };
    Net::NetworkIdentity* original = NewNetworked("original", {"StateBehaviour"});
    original->StartOnServer(false);
    original->RecomputeObservers(true);
    gClientCopy = NewNetworked("copy", {"StateBehaviour"});
    // The copy takes the original's id, since OnStateUpdate matches on it. It also has the same
    // list of behaviours, as the update holds their state and not their types.
    gClientCopy->AssignObjectId(original->m_ObjectId);
    gClientCopy->StartOnClient();

    auto* state = static_cast<StateBehaviour*>(BehaviourAt(original, 0));
    state->m_Value = 0xC0FFEE;
    state->MarkDirty(1);
    m_Time += 1.0f;
    original->SendDirtyState();

    Net::MessageWriter* big = Net::MessageWriter::New();
    big->BeginMessage(kBigType);
    // The values wrap at a byte, so index 37 gives 259 - 256 = 3. The pattern repeats only after
    // 256 bytes, so a lost or doubled byte shows in the values after it.
    for (int32_t i = 0; i < kBigSize; ++i)
        big->WriteU8(uint8_t(i * 7));
    big->EndMessage();
    ASSERT_TRUE(toClient->SendWriterContent(big, 1));

    auto* copy = static_cast<StateBehaviour*>(BehaviourAt(gClientCopy, 0));
    // The two messages travel on different channels and may finish in either order, so the loop
    // waits for both. Each pass must bring a data event; anything else, such as a disconnect, ends
    // the test instead of looping on.
    while (copy->m_Reads == 0 || gBig.empty())
    {
        const int32_t event = NextTransportEvent(layer, clientHost, connection, channel, buffer, received);
        ASSERT_EQ(event, int32_t(NetworkEventType::DataEvent));
        // The handlers run inside this call, and they are what changes the loop's condition. A
        // fragment that does not complete the message changes nothing yet.
        toServer->TransportReceive(buffer, received, channel);
    }
    EXPECT_EQ(copy->m_ReadValue, 0xC0FFEEu);
    ASSERT_EQ(gBig.size(), size_t(kBigSize));
    for (int32_t i = 0; i < kBigSize; ++i)
        ASSERT_EQ(gBig[size_t(i)], uint8_t(i * 7)) << i;

    // The connections go before the layer, while the hosts they refer to still exist.
    toServer->Dispose();
    toClient->Dispose();
    ops.Shutdown(layer);
}

TEST_F(EndToEndTest, AClosedClientsDisconnectReachesTheServerLongBeforeItsTimeout)
{
    Net::TransportLayer* layer = Net::DefaultTransportLayer::New();
    Net::NetworkManager::set_transport(layer);
    const Net::TransportLayerOperations& ops = layer->Operations();
    ops.Init(layer);
    // A silent peer would be noticed only after 30 s.
    Net::ConnectionConfig* config = Net::ConnectionConfig::New();
    config->AddChannel(Net::QosType(5));
    // The timeout is six times the 5 s deadline below, so a disconnect event seen in time can only
    // come from the client's own message.
    config->m_DisconnectTimeout = 30000;
    Net::HostTopology* topology = Net::HostTopology::New(config, 4);
    KavexString* loopback = KavexStringNew("127.0.0.1");
    const int32_t serverHost = ops.AddHost(layer, topology, 0, loopback);
    const uint16_t port =
        static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(serverHost))->GetPort();

    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    client->SetupTopology(topology);
    client->ConnectTo(loopback, port);
    Net::ByteArray* buffer = Bytes(65535);
    // One deadline for all the waits of this test: 5 s is the total, not the time for each step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Pumps the client (its host once closed) and reads the server's events
    // until one of the kind. Other tests' clients may still be listed: only
    // this one is polled.
    auto pumpClient = [client] {
        client->PollNetwork();
        Net::NetworkClientCore::PollClosingHosts();
    };
    // Both ends are driven from this one loop, so the client is pumped before each read of the
    // server. Events of another kind are dropped, so the waits must be made in the order the
    // events occur.
    auto serverSees = [&](NetworkEventType wanted) {
        while (std::chrono::steady_clock::now() < deadline)
        {
            pumpClient();
            int32_t connection = 0, channel = 0, received = 0;
            uint8_t error = 0;
            if (ops.ReceiveFromHost(layer, serverHost, connection, channel, buffer, int32_t(buffer->Length()), received, error) ==
                int32_t(wanted))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(serverSees(NetworkEventType::ConnectEvent));
    // The server may see the connection before the client has handled its own connect event.
    // Waiting here makes sure that an established connection is closed, not one still being set
    // up.
    while (!client->get_connected() && std::chrono::steady_clock::now() < deadline)
        pumpClient();
    ASSERT_TRUE(client->get_connected());

    // Closed and stopped at once, as the manager stops its client.
    client->CloseConnection();
    client->StopRunning();
    // The client gives up its host id at once, but the native host lives on among the closing
    // hosts until the disconnect is out. That is why pumpClient also polls those.
    EXPECT_EQ(client->get_hostId(), -1);
    EXPECT_TRUE(serverSees(NetworkEventType::DisconnectEvent));
    // The client's host goes once its disconnect is out.
    while (Net::NetworkClientCore::ClosingHostCount() > 0 && std::chrono::steady_clock::now() < deadline)
        pumpClient();
    // The loop also ends at the deadline, so the count tells whether the host has really gone.
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 0);
    ops.Shutdown(layer);
}
} // namespace
