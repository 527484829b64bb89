// The network library manager on one transport: host slots and their
// generations, the checks every operation makes of its host id and of what
// it is asked, events popped from the hosts in turn, and broadcast discovery
// from one loopback host to another through an injected broadcast address.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNNetLibraryManager.h"
#include "Modules/PYLN/PYLNNetworkThread.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"
#include "tests/Support/LogCapture.h"

namespace
{
// One event counter for each of host ids 0 to 3. They are atomic because the transport may call
// back on its network thread while a test reads them.
std::atomic<int32_t> gEvents[4];

void CountEvent(int32_t hostId)
{
    // Ids outside the array are ignored, which keeps the index in range.
    if (hostId >= 0 && hostId < 4)
        ++gEvents[hostId];
}

// One interface whose broadcast address is 127.255.255.255, or none at all.
bool LoopbackBroadcastInterface(NetworkInterfaceVisitor visit, void* userData)
{
    NetworkInterfaceAddress entry;
    entry.up = true;
    entry.hasIPv4 = true;
    entry.address = htonl(0x7F000001);
    entry.netmask = htonl(0xFF000000);
    visit(entry, userData);
    return true;
}

// Reports success without visiting anything: the listing worked, but there is no interface.
bool NoInterface(NetworkInterfaceVisitor, void*)
{
    return true;
}

// Each test starts its own transport through Start, adds hosts through Add and reads events
// through Pop.
class PYLNNetLibraryManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PYLNManager::Cleanup();
        // The interface source is set for the process and not for one transport, so it would carry
        // over into the next test. It is cleared once the transport has stopped.
        SetNetworkInterfaceSource(nullptr);
    }

    PYLNNetLibraryManager& Start(uint16_t maxHosts = 16)
    {
        GlobalConfig config;
        config.m_MaxHosts = maxHosts;
        config.m_NetworkEventAvailableCallback = &CountEvent;
        // The counters are zeroed before the start, so no event of this transport can be lost to
        // the reset.
        for (std::atomic<int32_t>& count : gEvents)
            count = 0;
        PYLNManager::InitializeClassWithConfig(&config);
        return PYLNManager::GetInstance()->GetLibraryManager();
    }
    static ConnectionConfig Channels()
    {
        ConnectionConfig config;
        config.AddChannel(uint8_t(QosType::Reliable));
        config.AddChannel(uint8_t(QosType::Unreliable));
        config.m_ProtocolOptional.m_SendDelay = 0;
        return config;
    }
    // The port is left at 0, so the system picks a free one and tests do not collide. PortOf tells
    // which port it became.
    static int32_t Add(PYLNNetLibraryManager& library, int32_t connections = 4, const char* address = "127.0.0.1")
    {
        HostTopology topology(Channels(), connections);
        return library.AddHost(topology, address, 0, 0, 0);
    }
    static uint16_t PortOf(PYLNNetLibraryManager& library, int32_t hostId)
    {
        // The host must be active, because the looked-up pointer is used unchecked.
        return static_cast<PYLNHost*>(library.GetHostTable().GetActiveHost(hostId))->GetPort();
    }
    // The next event of any host within the wait.
    static NetworkEventType Pop(PYLNNetLibraryManager& library, int32_t* hostId, std::string* data = nullptr, int32_t* connectionId = nullptr)
    {
        NetworkEventType type = NetworkEventType::NoEvent;
        std::vector<char> buffer(1500);
        // Asks again until an event comes or the wait runs out. On a timeout type is still
        // NoEvent, and that is what the caller gets.
        PYLNWaitUntil([&] {
            int32_t connection = -1, channel = -1, size = 0;
            NetworkError error = NetworkError::Ok;
            type = library.PopData(hostId, &connection, &channel, buffer.data(), int32_t(buffer.size()), &size, &error);
            // Only a data event replaces the caller's text. Its length comes from size, since the
            // message need not end in a null.
            if (data && type == NetworkEventType::DataEvent)
                data->assign(buffer.data(), size_t(size));
            if (connectionId)
                *connectionId = connection;
            return type != NetworkEventType::NoEvent;
        });
        return type;
    }
};
} // namespace

TEST_F(PYLNNetLibraryManagerTest, SlotsAreReusedWithANewGenerationOnceAHostIsReleased)
{
    PYLNNetLibraryManager& library = Start();
    ASSERT_EQ(Add(library), 0);
    const uint8_t generation = library.GetHostTable().GetGeneration(0);
    EXPECT_TRUE(library.RemoveHost(0));
    // RemoveHost only begins the removal. The slot can be used again once it reads free, so the
    // test waits before adding.
    ASSERT_TRUE(PYLNWaitUntil([&] { return library.GetHostTable().GetState(0) == kPYLNHostSlotFree; }));
    EXPECT_EQ(Add(library), 0);
    // The generation is a byte, so the cast lets it wrap: 255 is followed by 0.
    EXPECT_EQ(library.GetHostTable().GetGeneration(0), uint8_t(generation + 1));
    EXPECT_EQ(library.GetHostTable().GetSlotsInUse(), 1);
}

TEST_F(PYLNNetLibraryManagerTest, AddHostRefusesEmptyTopologiesFullTablesAndOversizePackets)
{
    PYLNNetLibraryManager& library = Start(2);
    ScopedLogCapture capture;
    // A host with no connections is refused before it takes a slot: the next two adds still get
    // ids 0 and 1.
    EXPECT_EQ(Add(library, 0), -1);
    EXPECT_EQ(capture.CountContaining("maximum hosts connections cannot be 0"), 1u);
    EXPECT_EQ(Add(library), 0);
    EXPECT_EQ(Add(library), 1);
    EXPECT_EQ(Add(library), -1);
    EXPECT_EQ(capture.CountContaining("maximum hosts cannot exceed {2}"), 1u);

    ConnectionConfig large = Channels();
    large.SetPacketSize(2100);
    HostTopology topology(Channels(), 2);
    topology.AddSpecialConnectionConfig(Channels());
    topology.AddSpecialConnectionConfig(large);
    // The table is full at this point. Without a free slot, the refusals below could come from the
    // host limit and not from the packet size.
    EXPECT_TRUE(library.RemoveHost(1));
    ASSERT_TRUE(PYLNWaitUntil([&] { return library.GetHostTable().GetState(1) == kPYLNHostSlotFree; }));
    capture.Clear();
    EXPECT_EQ(library.AddHost(topology, "127.0.0.1", 0, 0, 0), -1);
    // The index in the message counts from zero: {1} is the second special configuration, the one
    // of 2100 bytes.
    EXPECT_EQ(capture.CountContaining("Topology exception config {1} PacketSize {2100} is greater than global config MaxPacketSize {2000} and "
                                      "will be decreased to {2000}"),
              1u);
    HostTopology largeDefault(large, 2);
    EXPECT_EQ(library.AddHost(largeDefault, "127.0.0.1", 0, 0, 0), -1);
    EXPECT_EQ(capture.CountContaining("Topology default config PacketSize {2100} is greater than global config MaxPacketSize {2000}"), 1u);
}

TEST_F(PYLNNetLibraryManagerTest, HostChecksNameTheRemovedTheUnknownAndTheFailedHost)
{
    PYLNNetLibraryManager& library = Start();
    ASSERT_EQ(Add(library), 0);
    ASSERT_EQ(Add(library), 1);
    ScopedLogCapture capture;
    NetworkError error = NetworkError::Ok;
    EXPECT_EQ(library.Connect(5, "127.0.0.1", 1000, 0, &error), 0);
    EXPECT_EQ(error, NetworkError::WrongHost);
    // The bound in the message is 2, the number of hosts added, and not the 16 the table may hold.
    EXPECT_EQ(capture.CountContaining("host id out of bound id {5} max id should be greater than 0 and less than {2}"), 1u);

    EXPECT_TRUE(library.RemoveHost(1));
    // The second removal fails whether the slot is still being emptied or is already free, so no
    // wait is needed here.
    EXPECT_FALSE(library.RemoveHost(1));
    EXPECT_EQ(capture.CountContaining("host id {1} out of bound or host has been already removed"), 1u);
    error = NetworkError::Ok;
    EXPECT_FALSE(library.Disconnect(1, 1, &error));
    EXPECT_EQ(error, NetworkError::WrongHost);
    EXPECT_EQ(capture.CountContaining("host id {1} has been already deleted"), 1u);
    library.ConnectAsNetworkHost(1, "127.0.0.1", 9000, 1, 2, 3, &error);
    // For a removed host this call reports WrongChannel, where Disconnect reports WrongHost.
    EXPECT_EQ(error, NetworkError::WrongChannel);
    EXPECT_EQ(capture.CountContaining("Host doesn't exist"), 1u);

    // The socket reader's verdict: the next operation removes the host.
    library.MarkHostFailed(0);
    error = NetworkError::Ok;
    EXPECT_EQ(library.GetCurrentRTT(0, 1, &error), 0);
    EXPECT_EQ(error, NetworkError::WrongHost);
    EXPECT_EQ(capture.CountContaining("host id {0} invoked wrong io operation and will be deleted"), 1u);
    // Both states are right, because the removal may or may not have finished by the time of this
    // check.
    EXPECT_EQ(library.GetHostTable().GetState(0) == kPYLNHostSlotRemoving || library.GetHostTable().GetState(0) == kPYLNHostSlotFree, true);
    library.SetBroadcastCredentials(0, 1, 1, 1, &error);
    // Counts one entry although the same sentence was logged before, since that one named host 1.
    EXPECT_EQ(capture.CountContaining("host id {0} has been already deleted"), 1u);

    EXPECT_EQ(library.ConnectWithSimulator(0, "127.0.0.1", 1000, 0, &error, nullptr), 0);
    EXPECT_EQ(capture.CountContaining("network simulation allowed only for editor or developer build or in debug mode only"), 1u);
    HostTopology topology(Channels(), 2);
    EXPECT_EQ(library.AddWsHost(topology, nullptr, 0), -1);
    EXPECT_EQ(capture.CountContaining("web socket server has not been supported for this platform"), 1u);
    // The web socket host id is refused before the outputs are touched, so null pointers are fine
    // here.
    library.GetConnectionInfo(PYLNNetLibraryManager::kWebSocketHostId, 1, nullptr, 0, nullptr, nullptr, nullptr, &error);
    EXPECT_EQ(error, NetworkError::WrongOperation);
}

TEST_F(PYLNNetLibraryManagerTest, SendChecksTheSizeBeforeTheHost)
{
    PYLNNetLibraryManager& library = Start();
    ASSERT_EQ(Add(library), 0);
    // As long as the largest size passed below, so that every positive size has real memory behind
    // it.
    std::vector<uint8_t> data(65528, 1);
    struct Case
    {
        int32_t size;
        NetworkError error;
    };
    // 65527 passes the size checks and fails on the unconnected connection.
    for (const Case& c : {Case{65527, NetworkError::WrongConnection}, Case{65528, NetworkError::MessageTooLong}, Case{0, NetworkError::BadMessage},
                          Case{-1, NetworkError::MessageTooLong}})
    {
        NetworkError error = NetworkError::Ok;
        EXPECT_FALSE(library.Send(0, 1, 0, data.data(), c.size, &error));
        // Only size 0 is a bad message; -1 is reported as too long. The size is printed on failure
        // because all cases share this line.
        EXPECT_EQ(error, c.error) << c.size;
    }
    NetworkError error = NetworkError::Ok;
    // Size 10 is acceptable, so this call gets as far as the host check. In the next one both size
    // and host are wrong, and the size decides the error.
    EXPECT_FALSE(library.Send(7, 1, 0, data.data(), 10, &error));
    EXPECT_EQ(error, NetworkError::WrongHost);
    EXPECT_FALSE(library.Send(7, 1, 0, data.data(), 65528, &error));
    EXPECT_EQ(error, NetworkError::MessageTooLong) << "the size is checked before the host";
}

TEST_F(PYLNNetLibraryManagerTest, SendRefusesConnectionAndChannelIdsWiderThanTheHostsIds)
{
    PYLNNetLibraryManager& library = Start();
    ASSERT_EQ(Add(library), 0);
    const uint8_t data[4] = {1, 2, 3, 4};
    NetworkError error = NetworkError::Ok;
    // Cut to 16 bits, 0x10000 would become connection 0. The id has to be refused at its full
    // width.
    EXPECT_FALSE(library.Send(0, 0x10000, 0, data, 4, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
    // Reset because the expected error is the same as before: a leftover value would otherwise
    // pass the check.
    error = NetworkError::Ok;
    EXPECT_FALSE(library.Send(0, -1, 0, data, 4, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
    // Channel 256 would wrap onto channel 0 of the unconnected connection 1.
    EXPECT_FALSE(library.Send(0, 1, 256, data, 4, &error));
    EXPECT_EQ(error, NetworkError::WrongChannel);
    // Connection 1 is not connected, which alone would give WrongConnection. Getting WrongChannel
    // shows that the channel is checked first.
    EXPECT_FALSE(library.Send(0, 1, -1, data, 4, &error));
    EXPECT_EQ(error, NetworkError::WrongChannel);
    // Cut to 16 bits, 0x10001 would be connection 1, so Disconnect needs the same full-width check
    // as Send.
    EXPECT_FALSE(library.Disconnect(0, 0x10001, &error));
    EXPECT_EQ(error, NetworkError::WrongConnection);
}

TEST_F(PYLNNetLibraryManagerTest, PopDataTakesTheHostsInTurnAndCarriesTheMessage)
{
    PYLNNetLibraryManager& library = Start();
    const int32_t a = Add(library);
    const int32_t b = Add(library);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    NetworkError error = NetworkError::Ok;
    const int32_t atA = library.Connect(a, "127.0.0.1", PortOf(library, b), 0, &error);
    // Connect returns 0 on failure, so 0 is never a usable connection id.
    ASSERT_NE(atA, 0);
    int32_t host = -1;
    int32_t atB = 0;
    // Both ends get a connect event, in either order. The one from host b carries the id that b
    // uses for this connection, which it needs for sending back.
    for (int32_t i = 0; i < 2; ++i)
    {
        int32_t connection = 0;
        ASSERT_EQ(Pop(library, &host, nullptr, &connection), NetworkEventType::ConnectEvent);
        if (host == b)
            atB = connection;
    }
    ASSERT_NE(atB, 0);
    // Two messages each way, the second sent once the first has come, so that
    // each is an event of its own (two sent together may arrive as one
    // datagram, one event); both hosts hold both events before the first pop.
    // The connect events were counted too: count the data events alone.
    for (std::atomic<int32_t>& count : gEvents)
        count = 0;
    const char text[] = "ping";
    for (int32_t i = 1; i <= 2; ++i)
    {
        EXPECT_TRUE(library.Send(a, atA, 0, text, 4, &error));
        EXPECT_TRUE(library.Send(b, atB, 0, text, 4, &error));
        // Waits for the callbacks and not for Pop, so the events stay queued in both hosts.
        ASSERT_TRUE(PYLNWaitUntil([i] { return gEvents[0] >= i && gEvents[1] >= i; }));
    }
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 4; ++i)
    {
        std::string data;
        ASSERT_EQ(Pop(library, &host, &data), NetworkEventType::DataEvent);
        EXPECT_EQ(data, "ping");
        order.push_back(host);
    }
    // With only two hosts, three unequal neighbours mean strict alternation. Which host comes
    // first is left open.
    EXPECT_NE(order[0], order[1]);
    EXPECT_NE(order[1], order[2]);
    EXPECT_NE(order[2], order[3]);
    // The value -7 is no valid result, so finding it again shows that an empty pop leaves the host
    // id alone. That lets a null buffer of size 0 do.
    int32_t untouched = -7;
    int32_t connection = -7, channel = -7, size = -7;
    EXPECT_EQ(library.PopData(&untouched, &connection, &channel, nullptr, 0, &size, &error), NetworkEventType::NoEvent);
    EXPECT_EQ(untouched, -7);
}

TEST_F(PYLNNetLibraryManagerTest, BroadcastDiscoveryChecksItsArgumentsAndRunsOnce)
{
    PYLNNetLibraryManager& library = Start();
    ASSERT_EQ(Add(library), 0);
    ScopedLogCapture capture;
    NetworkError error = NetworkError::Ok;
    // Port 65535 is refused, and in the next call so is a negative first key. Both checks come
    // before any interface is needed.
    EXPECT_FALSE(library.StartBroadcastDiscovery(0, 65535, 1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, NetworkError::WrongOperation);
    EXPECT_FALSE(library.StartBroadcastDiscovery(0, 4000, -1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, NetworkError::WrongOperation);

    // The source is replaced while the transport runs and takes effect on the next call, so the
    // interfaces are not fixed at start.
    SetNetworkInterfaceSource(&NoInterface);
    EXPECT_FALSE(library.StartBroadcastDiscovery(0, 4000, 1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, NetworkError::WrongOperation);
    EXPECT_EQ(capture.CountContaining("By some reason host doesn't have broadcast addreses"), 1u);

    SetNetworkInterfaceSource(&LoopbackBroadcastInterface);
    // The broadcast adds 49 bytes to the payload. These 1952 bytes make 2001, one over the 2000
    // limit; one byte less makes exactly 2000 and is accepted.
    std::vector<uint8_t> data(2000 - 49 + 1, 7);
    EXPECT_FALSE(library.StartBroadcastDiscovery(0, 4000, 1, 1, 1, data.data(), int32_t(data.size()), 100, &error));
    EXPECT_EQ(error, NetworkError::MessageTooLong);
    EXPECT_TRUE(library.StartBroadcastDiscovery(0, 4000, 1, 1, 1, data.data(), int32_t(data.size()) - 1, 100, &error));
    // The variable still held MessageTooLong before the call, so Ok shows that success writes it
    // too.
    EXPECT_EQ(error, NetworkError::Ok);
    EXPECT_FALSE(library.StartBroadcastDiscovery(0, 4000, 1, 1, 1, nullptr, 0, 100, &error));
    EXPECT_EQ(error, NetworkError::WrongOperation);
    EXPECT_EQ(capture.CountContaining("Broadcast discovery has been already running. Stop discovery first before repeat this call"), 1u);

    library.StopBroadcastDiscovery();
    // Stopping only asks for the end of the broadcast. A new one can begin once the state reads
    // stopped.
    ASSERT_TRUE(PYLNWaitUntil([&] { return library.GetBroadcastState()->m_RunState.load() == kPYLNBroadcastStopped; }));
    EXPECT_TRUE(library.StartBroadcastDiscovery(0, 4000, 1, 1, 1, data.data(), 3, 100, &error));
    // The new payload of 3 bytes replaces the long one: 3 + 49 = 52.
    EXPECT_EQ(library.GetBroadcastState()->m_PacketLength, 3 + 49);
}

TEST_F(PYLNNetLibraryManagerTest, ASecondHostReceivesTheBroadcastWithItsSenderAndPayload)
{
    SetNetworkInterfaceSource(&LoopbackBroadcastInterface);
    PYLNNetLibraryManager& library = Start();
    const int32_t sender = Add(library);
    const int32_t receiver = Add(library, 4, "0.0.0.0");
    ASSERT_EQ(sender, 0);
    ASSERT_EQ(receiver, 1);
    NetworkError error = NetworkError::Ok;
    // The receiver is given the same three numbers, 11, 2 and 3, that the sender broadcasts with
    // below.
    library.SetBroadcastCredentials(receiver, 11, 2, 3, &error);
    const char payload[] = "game:7777";
    // The length 9 leaves out the null that ends the string, so the receiver gets the text alone.
    ASSERT_TRUE(library.StartBroadcastDiscovery(sender, PortOf(library, receiver), 11, 2, 3, payload, 9, 20, &error));
    int32_t host = -1;
    // Pop takes events from any host, so the next line has to check that the receiver, not the
    // sender, got the broadcast.
    ASSERT_EQ(Pop(library, &host), NetworkEventType::BroadcastEvent);
    EXPECT_EQ(host, receiver);
    char address[256] = {};
    int32_t port = 0;
    library.GetBroadcastConnectionInfo(receiver, address, sizeof(address), &port, &error);
    EXPECT_EQ(error, NetworkError::Ok);
    EXPECT_STREQ(address, "127.0.0.1");
    // The reported port is the sender's own, which would let the receiver answer the host that
    // announced itself.
    EXPECT_EQ(port, PortOf(library, sender));
    char message[64] = {};
    int32_t size = 0;
    library.GetBroadcastConnectionMessage(receiver, message, sizeof(message), &size, &error);
    EXPECT_EQ(error, NetworkError::Ok);
    EXPECT_EQ(std::string(message, size_t(size)), "game:7777");
    library.StopBroadcastDiscovery();
}
