// The managed transport API's own checks: topologies and their packet sizes,
// the occupied web-socket port, buffers of sends and broadcasts, and the end
// points it connects to.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibNet.h"
#include "Modules/PYLN/PYLNHost.h"
#include "Modules/PYLN/PYLNHostTable.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Modules/PYLN/PYLNTestWait.h"
#include "tests/managed/PYLNModule/PYLNModuleTestSupport.h"

namespace PYLNModuleTests
{
// End points of the two kinds no class of this platform has, serializing to
// the bytes the test sets.
std::string gSerialized;
// The one family that all three test end points report. It is global, so a test that changes it
// has to put 2 back for the next one.
int32_t gFamily = 2;

// Holds the bodies that the macro below registers for three classes. None of those classes derives
// from it, so the bodies may read only the globals and must not touch fields through this.
struct TestEndPointMembers : System::Net::EndPoint
{
    int32_t GetFamily() { return gFamily; }
    System::Net::SocketAddress* DoSerialize()
    {
        // The address is sized from gSerialized, so a test picks the length as well as the bytes.
        // The copy starts at index 0 and replaces whatever New put in the buffer.
        System::Net::SocketAddress* address = System::Net::SocketAddress::New(0, int32_t(gSerialized.size()));
        memcpy(address->m_Buffer->Data(), gSerialized.data(), gSerialized.size());
        return address;
    }
};
// The script's callback for waiting events: where and on which thread it ran.
std::atomic<int32_t> gEventHosts{0};
// Only ever set by the callback, never cleared there, so one call away from the main thread is
// enough. It is atomic because the test reads it from a different thread than the one that writes
// it.
std::atomic<bool> gEventOffMainThread{false};
// A plain variable, so it must be written before Init installs the callback that reads it.
std::thread::id gMainThread;
struct EventCallbacks : KavexObject
{
    // Each host sets its own bit: host 0 gives 1, host 1 gives 2, and both together give 3. The
    // mask keeps the shift within 0 to 7, so hosts 0 and 8 would share a bit.
    static void OnEvent(int32_t hostId)
    {
        gEventHosts |= 1 << (hostId & 7);
        if (std::this_thread::get_id() != gMainThread)
            gEventOffMainThread = true;
    }
};

// Three separate C++ types, not aliases, because the class slot is looked up by type and each
// registered name needs its own.
struct ExtendedEndPoint : System::Net::EndPoint {};
struct PlatformEndPoint : System::Net::EndPoint {};
struct OtherEndPoint : System::Net::EndPoint {};
} // namespace PYLNModuleTests

// Registration is what lets the event test find OnEvent by name and wrap it in a delegate.
KX_CLASS("PYLNModuleTests.dll", "PYLNModuleTests", "EventCallbacks", PYLNModuleTests::EventCallbacks, KavexObject)
    KX_STATIC(OnEvent)
KX_END()

#define QUARN_TEST_END_POINT(Name, Type)                                                                                      \
    KX_CLASS("PYLNModuleTests.dll", "QuarnEngine.Networking", Name, PYLNModuleTests::Type, System::Net::EndPoint)            \
        kx.Method<&PYLNModuleTests::TestEndPointMembers::GetFamily>("get_AddressFamily", kKavexMethodPublic | kKavexMethodVirtual); \
        kx.Method<&PYLNModuleTests::TestEndPointMembers::DoSerialize>("Serialize", kKavexMethodPublic | kKavexMethodVirtual);      \
    KX_END()
QUARN_TEST_END_POINT("ExtendedIPv6EndPoint", ExtendedEndPoint)
QUARN_TEST_END_POINT("PlatformIPEndPoint", PlatformEndPoint)
QUARN_TEST_END_POINT("UnknownEndPoint", OtherEndPoint)
#undef QUARN_TEST_END_POINT

namespace PYLNModuleTests
{
namespace
{
using Managed::NetworkTransport;
using ByteArray = KavexArrayOf<uint8_t>;

ByteArray* Bytes(size_t count)
{
    return static_cast<ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, count));
}

class NetworkTransportTest : public PYLNModuleTest
{
protected:
    // The transport goes down first, then the managed garbage is collected, and the base class
    // resets the platform override last.
    void TearDown() override
    {
        PYLNManager::Cleanup();
        // The owners the operations built are freed by their finalizers.
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        // A collection only finds the dead owners. Their finalizers run here, so this call has to
        // follow it.
        Scripting::RunPendingFinalizers();
        PYLNModuleTest::TearDown();
    }
    // The empty argument list selects the Init without parameters, since Call matches on the
    // parameter count. A failed assertion leaves only this helper, and the calling test goes on.
    static void Start() { ASSERT_EQ(Call<NetworkTransport>("Init", nullptr, {}).exception, ""); }
    // One channel and four default connections. The packet size has to be set before New, because
    // the topology keeps a copy of the configuration and later changes would not reach it.
    static Managed::HostTopology* Topology(uint16_t packetSize = 1440)
    {
        Managed::ConnectionConfig* config = Managed::ConnectionConfig::New();
        config->AddChannel(Managed::QosType(3));
        config->m_PacketSize = packetSize;
        return Managed::HostTopology::New(config, 4);
    }
    // Values are passed by address and objects as they are, so &port points at this function's own
    // parameter, which lives until the call returns. The new host's id comes back boxed in the
    // result.
    static ManagedCallResult AddHost(Managed::HostTopology* topology, int32_t port = 0, const char* ip = "127.0.0.1")
    {
        return Call<NetworkTransport>("AddHost", nullptr, {topology, &port, ip ? KavexStringNew(ip) : nullptr});
    }
};
} // namespace

TEST_F(NetworkTransportTest, HostsNeedATopologyWhosePacketsFitTheTransport)
{
    // Raised before the transport is asked: it is not even started.
    EXPECT_EQ(AddHost(nullptr).exception, "ArgumentNullException");
    Start();
    // 2100 is over the limit of 2000, and the message has to end with that limit.
    const ManagedCallResult large = AddHost(Topology(2100));
    EXPECT_EQ(large.exception, "ArgumentOutOfRangeException");
    EXPECT_TRUE(EndsWith(large.message, "2000")) << large.message;

    Managed::HostTopology* topology = Topology();
    // The first special configuration keeps the default 1440 and passes, so the second one, with
    // 2001, is what gets refused. The message counts specials from zero and calls it config 1,
    // whereas GetSpecialConnectionConfig counts from one.
    topology->AddSpecialConnectionConfig(Managed::ConnectionConfig::New());
    Managed::ConnectionConfig* special = Managed::ConnectionConfig::New();
    special->m_PacketSize = 2001;
    topology->AddSpecialConnectionConfig(special);
    const ManagedCallResult second = AddHost(topology);
    EXPECT_EQ(second.exception, "ArgumentOutOfRangeException");
    EXPECT_NE(second.message.find("config 1:"), std::string::npos) << second.message;

    // Id 0 shows that the refused topologies used up no host slot.
    EXPECT_EQ(Unboxed<int32_t>(AddHost(Topology())), 0);
}

TEST_F(NetworkTransportTest, AWebSocketHostProbesItsPortUnlessItIsZero)
{
    Start();
    // With port 0 there is nothing to probe, so no exception is raised and the native refusal
    // shows up as -1.
    int32_t zero = 0;
    const ManagedCallResult unprobed = Call<NetworkTransport>("AddWsHost", nullptr, {Topology(), &zero, nullptr});
    EXPECT_EQ(unprobed.exception, "");
    EXPECT_EQ(Unboxed<int32_t>(unprobed), -1);

    // The address leaves its port at zero, so bind picks a free one and getsockname reads it back.
    // This avoids a fixed port that something else on the machine might hold.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the room available before it writes the real length, so it must be
    // set beforehand.
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    int32_t port = ntohs(address.sin_port);
    // The time limit makes sure that probing an occupied local port gives its answer promptly
    // instead of waiting out a long timeout.
    const auto start = std::chrono::steady_clock::now();
    const ManagedCallResult occupied = Call<NetworkTransport>("AddWsHost", nullptr, {Topology(), &port, KavexStringNew("127.0.0.1")});
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(occupied.exception, "InvalidOperationException");
    EXPECT_NE(occupied.message.find(std::to_string(port)), std::string::npos) << occupied.message;
    close(listener);
    // Nobody listens now: the probe finds the port free and the host is refused natively.
    EXPECT_EQ(Unboxed<int32_t>(Call<NetworkTransport>("AddWsHost", nullptr, {Topology(), &port, KavexStringNew("127.0.0.1")})), -1);
}

TEST_F(NetworkTransportTest, SendsAndBroadcastsCheckTheirBuffers)
{
    Start();
    ASSERT_EQ(Unboxed<int32_t>(AddHost(Topology())), 0);
    // The size of 0 is used twice below with different results: Send passes it on to the
    // transport, while StartBroadcastDiscovery refuses it when there is a buffer.
    int32_t host = 0, connection = 1, channel = 0, size = 0;
    uint8_t error = 0;
    EXPECT_EQ(Call<NetworkTransport>("Send", nullptr, {&host, &connection, &channel, nullptr, &size, &error}).exception, "ArgumentNullException");
    ByteArray* buffer = Bytes(10);
    // Two layers answer here. The managed check raises an exception for a null buffer, while the
    // transport reports through error and leaves the exception empty.
    EXPECT_EQ(Call<NetworkTransport>("Send", nullptr, {&host, &connection, &channel, buffer, &size, &error}).exception, "");
    EXPECT_EQ(error, 5) << "size 0 reaches the transport, which refuses it";

    int32_t port = 47777, key = 1, version = 1, subversion = 1, timeout = 100;
    // One more than the 10 bytes of the buffer, the smallest size that overruns it. The message
    // has to name both numbers.
    int32_t eleven = 11;
    const ManagedCallResult tooLong =
        Call<NetworkTransport>("StartBroadcastDiscovery", nullptr, {&host, &port, &key, &version, &subversion, buffer, &eleven, &timeout, &error});
    EXPECT_EQ(tooLong.exception, "ArgumentOutOfRangeException");
    EXPECT_NE(tooLong.message.find("11"), std::string::npos);
    EXPECT_NE(tooLong.message.find("10"), std::string::npos);
    EXPECT_EQ(Call<NetworkTransport>("StartBroadcastDiscovery", nullptr, {&host, &port, &key, &version, &subversion, buffer, &size, &timeout, &error})
                  .exception,
              "ArgumentOutOfRangeException");
    int32_t bad = 65535;
    // Clears the code left by the earlier send, so the 8 checked below must come from this call.
    error = 0;
    EXPECT_EQ(Call<NetworkTransport>("StartBroadcastDiscovery", nullptr, {&host, &bad, &key, &version, &subversion, nullptr, &eleven, &timeout, &error})
                  .exception,
              "");
    EXPECT_EQ(error, 8) << "without a buffer the size is ignored and the transport checks the port";
}

TEST_F(NetworkTransportTest, EndPointsAreCheckedByKindBeforeTheyConnect)
{
    Start();
    // Host 0 makes the connections and host 1 is the target of the one that succeeds.
    ASSERT_EQ(Unboxed<int32_t>(AddHost(Topology())), 0);
    ASSERT_EQ(Unboxed<int32_t>(AddHost(Topology())), 1);
    int32_t host = 0, special = 0;
    uint8_t error = 0;
    // Captures by reference, so error always holds the code of the latest call. Connections go out
    // from host 0.
    const auto connect = [&](KavexObject* endPoint) {
        return Call<NetworkTransport>("ConnectEndPoint", nullptr, {&host, endPoint, &special, &error});
    };
    EXPECT_EQ(connect(nullptr).exception, "ArgumentNullException");
    // This class has the same two members as the other test kinds and is still refused, so having
    // them is not enough.
    EXPECT_EQ(connect(KavexObjectNew(gKavexClassSlot<OtherEndPoint>)).exception, "ArgumentException");

    KavexObject* platform = KavexObjectNew(gKavexClassSlot<PlatformEndPoint>);
    // 2 + 14 gives 16 bytes, so this case fails on its content, while the next one has 2 + 13 = 15
    // and fails on its length. The same object serves both, since it serializes gSerialized afresh
    // on each call.
    gSerialized = std::string("\x10\x1e", 2) + std::string(14, '\0');
    EXPECT_EQ(connect(platform).exception, "ArgumentException");
    gSerialized = std::string("\x10\x02", 2) + std::string(13, '\0');
    EXPECT_EQ(connect(platform).exception, "ArgumentException") << "15 bytes";

    KavexObject* extended = KavexObjectNew(gKavexClassSlot<ExtendedEndPoint>);
    gFamily = 23;
    // The explicit length of 6 is needed because the literal begins with zero bytes, and without
    // it the string would be empty. With the eight bytes after it the end point serializes to 14.
    gSerialized = std::string("\0\0QXV6", 6) + std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8);
    EXPECT_EQ(connect(extended).exception, "ArgumentException") << "no native address is read";
    // The same bytes are refused under the other family too. This also restores the shared
    // default.
    gFamily = 2;
    EXPECT_EQ(connect(extended).exception, "ArgumentException");

    // A plain IP end point of the second host connects.
    const uint16_t port = static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(1))->GetPort();
    System::Net::IPEndPoint* target = System::Net::IPEndPoint::New(System::Net::IPAddress::Parse(KavexStringNew("127.0.0.1")), port);
    const ManagedCallResult connected = connect(target);
    EXPECT_EQ(connected.exception, "") << connected.message;
    // A nonzero id means the attempt was accepted. The test does not wait for the connection to be
    // established.
    EXPECT_NE(Unboxed<int32_t>(connected), 0);
    EXPECT_EQ(error, 0);

    // Platform protocols: only the platform kind, by bytes 8 and 9.
    gSerialized = std::string(16, '\0');
    // Byte 8 stays 0 and byte 9 becomes 1. The extended end point serializes to the same bytes and
    // still answers false, so the kind counts as well as the bytes.
    gSerialized[9] = 1;
    EXPECT_TRUE(Unboxed<bool>(Call<NetworkTransport>("EndPointUsesPlatformProtocols", nullptr, {platform})));
    EXPECT_FALSE(Unboxed<bool>(Call<NetworkTransport>("EndPointUsesPlatformProtocols", nullptr, {extended})));
    EXPECT_FALSE(Unboxed<bool>(Call<NetworkTransport>("EndPointUsesPlatformProtocols", nullptr, {target})));
}

TEST_F(NetworkTransportTest, TheEventCallbackOfTheConfigurationRunsOnTheNetworkThread)
{
    // All three globals are reset before Init, because the network thread may run the callback
    // from then on.
    gMainThread = std::this_thread::get_id();
    gEventHosts = 0;
    gEventOffMainThread = false;
    Managed::GlobalConfig* config = Construct<Managed::GlobalConfig>();
    KavexMethod* onEvent = FindKavexMethod(gKavexClassSlot<EventCallbacks>, "OnEvent");
    // The delegate has no target because OnEvent is static. The write barrier tells the collector
    // about a reference stored into a managed object.
    KavexGCWriteBarrier(&config->m_NetworkEventAvailable,
                        static_cast<System::ActionInt32*>(CorlibDelegateCreate(gKavexClassSlot<System::ActionInt32>, nullptr, onEvent)));
    // The single argument selects the Init that takes a configuration.
    ASSERT_EQ(Call<NetworkTransport>("Init", nullptr, {config}).exception, "");
    ASSERT_EQ(Unboxed<int32_t>(AddHost(Topology())), 0);
    ASSERT_EQ(Unboxed<int32_t>(AddHost(Topology())), 1);
    const uint16_t port = static_cast<PYLNHost*>(PYLNManager::GetInstance()->GetLibraryManager().GetHostTable().GetActiveHost(1))->GetPort();
    int32_t host = 0, peerPort = port, special = 0;
    uint8_t error = 0;
    EXPECT_NE(Unboxed<int32_t>(Call<NetworkTransport>("Connect", nullptr, {&host, KavexStringNew("127.0.0.1"), &peerPort, &special, &error})), 0);
    // The value 3 needs an event on both hosts, the connecting one and its peer. They arrive on
    // another thread, so the test has to wait.
    EXPECT_TRUE(PYLNWaitUntil([] { return gEventHosts.load() == 3; })) << gEventHosts.load();
    EXPECT_TRUE(gEventOffMainThread);
    ASSERT_EQ(Call<NetworkTransport>("Shutdown", nullptr, {}).exception, "");
    EXPECT_FALSE(Unboxed<bool>(Call<NetworkTransport>("get_IsStarted", nullptr, {})));
}
} // namespace PYLNModuleTests
