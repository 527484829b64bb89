// Network discovery: its payload limit and the manager's payload, the starts
// and stop over the recording transport, the receive loop with its newest
// payload per address and the skipped oversized one, and the join check.
#include <string>
#include <vector>
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/NetworkDiscovery.h"
#include "managed/networking/NetworkManager.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

namespace NetworkingTests
{
namespace
{
// The discovery component is created by class name and cannot be handed a list, so its hook writes
// to this shared log. SetUp empties it for each test.
std::vector<std::string>& HeardLog()
{
    static std::vector<std::string> log;
    return log;
}

// Records each heard broadcast as "address text-length".
struct HearingDiscovery : Net::NetworkDiscovery
{
    // Not a C++ override: the class registration below makes it virtual, and that is how a call on
    // the base class arrives here. The length is counted in characters, not bytes.
    void OnBroadcastHeard(KavexString* fromAddress, KavexString* data)
    {
        HeardLog().push_back(CorlibStringToUTF8(fromAddress) + " " + std::to_string(data->m_Length));
    }
};

// Writes the low byte first and a zero after it, so "first" becomes 10 bytes. This is right for
// ASCII text, which is all the tests use.
std::vector<uint8_t> Utf16(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (char c : text)
    {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return bytes;
}

std::string TextOf(Net::ByteArray* bytes)
{
    return CorlibStringToUTF8(Net::NetworkDiscovery::BytesToString(bytes));
}

// Clears the static manager instance before and after each test, since a manager left behind would
// be found by the next test's discovery.
class NetworkDiscoveryTest : public NetworkObjectsTest
{
protected:
    void SetUp() override
    {
        NetworkObjectsTest::SetUp();
        HeardLog().clear();
        Net::NetworkManager::s_Instance = nullptr;
    }
    void TearDown() override
    {
        Net::NetworkManager::s_Instance = nullptr;
        Net::NetworkClientCore::StopAllClients();
        NetworkObjectsTest::TearDown();
    }
    // The default name is taken from the networking image; other names are looked up among the
    // classes registered by the tests.
    Net::NetworkDiscovery* NewDiscovery(const char* className = "NetworkDiscovery")
    {
        const bool ours = std::string(className) == "NetworkDiscovery";
        return static_cast<Net::NetworkDiscovery*>(
            NewComponent("discovery", ours ? kNetworkingImage : kNetworkingTestsImage, ours ? "QuarnEngine.Networking" : "NetworkingTests", className));
    }
    static Net::NetworkManager* NewManager(const char* address, int32_t port)
    {
        Net::NetworkManager* manager = Net::NetworkManager::New();
        manager->m_HostAddress = KavexStringNew(address);
        manager->m_Port = port;
        // Discovery reaches the manager through the singleton, so a manager that failed to
        // register would make the later checks meaningless.
        EXPECT_TRUE(manager->InitializeSingleton());
        return manager;
    }
    static Net::BroadcastResult ResultOf(const std::vector<uint8_t>& payload)
    {
        Net::BroadcastResult result{KavexStringNew("10.0.0.9"), Bytes(payload.size())};
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!payload.empty())
            memcpy(result.broadcastData->Data(), payload.data(), payload.size());
        return result;
    }
};
} // namespace
} // namespace NetworkingTests

KX_CLASS(NetworkingTests::kNetworkingTestsImage, "NetworkingTests", "HearingDiscovery", NetworkingTests::HearingDiscovery,
         QuarnEngine::Networking::NetworkDiscovery)
    kx.Method<&Self::ctor>(".ctor");
    // Registered under the base method's name and as virtual, so the receive loop calls this
    // version.
    kx.Method<&Self::OnBroadcastHeard>("OnBroadcastHeard", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace NetworkingTests
{
// The limit counts characters, not bytes: 1023 characters pass although they take 2046 bytes. A
// refused payload leaves no receive buffer behind, and the log names the limit of 1024.
TEST_F(NetworkDiscoveryTest, APayloadOf1023CharactersInitialisesAnd1024FailNamingTheLimit)
{
    for (const size_t length : {size_t(1023), size_t(1024)})
    {
        SCOPED_TRACE(length);
        Net::NetworkDiscovery* discovery = NewDiscovery();
        discovery->set_broadcastData(KavexStringNew(std::string(length, 'x').c_str()));
        ScopedLogCapture capture;
        const bool initialised = discovery->Initialize();
        EXPECT_EQ(initialised, length == 1023);
        EXPECT_EQ(discovery->m_BroadcastInBuffer != nullptr, initialised);
        EXPECT_EQ(capture.CountContaining("1024"), initialised ? 0u : 1u);
    }
    // The transport was started once, by the first initialisation.
    EXPECT_EQ(RecordingTransport::calls, std::vector<std::string>{"init"});
}

TEST_F(NetworkDiscoveryTest, WithTheNetworkManagerThePayloadIsRebuiltFromItsAddressAndPort)
{
    NewManager("10.0.0.5", 7000);
    Net::NetworkDiscovery* discovery = NewDiscovery();
    // Set before the payload, because the setter warns that a text given now will be replaced;
    // Initialize then builds the payload from the manager.
    discovery->set_useNetworkManager(true);
    ScopedLogCapture capture;
    discovery->set_broadcastData(KavexStringNew("my own payload"));
    EXPECT_EQ(capture.CountContaining("replaced"), 1u);
    ASSERT_TRUE(discovery->Initialize());
    EXPECT_EQ(CorlibStringToUTF8(discovery->get_broadcastData()), "NetworkManager:10.0.0.5:7000");
    EXPECT_EQ(TextOf(discovery->m_PayloadOut), "NetworkManager:10.0.0.5:7000");
    EXPECT_EQ(discovery->m_DiscoveryTopology->m_MaxDefConnections, 1);
}

// Walks through the life of a client: refused before Initialize, started once, stopped, and
// refused again until it is initialised anew.
TEST_F(NetworkDiscoveryTest, AClientStartsOnlyWhenInitialisedAndNotRunning)
{
    Net::NetworkDiscovery* discovery = NewDiscovery();
    ScopedLogCapture capture;
    EXPECT_FALSE(discovery->StartAsClient());
    ASSERT_TRUE(discovery->Initialize());
    // Drops the "init" of Initialize. The client then opens its host on the broadcast port 47777,
    // whereas a server opens port 0 and sends to 47777.
    RecordingTransport::calls.clear();
    ASSERT_TRUE(discovery->StartAsClient());
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"host 47777", "credentials 1 2225 1 1"}));
    EXPECT_TRUE(discovery->get_running());
    EXPECT_TRUE(discovery->get_isClient());
    // One discovery plays one role at a time, so a running client refuses to become a server too.
    EXPECT_FALSE(discovery->StartAsServer());

    discovery->StopBroadcast();
    EXPECT_EQ(discovery->get_hostId(), -1);
    EXPECT_EQ(discovery->m_BroadcastInBuffer, nullptr);
    EXPECT_EQ(discovery->get_broadcastsReceived(), nullptr);
    // The stop released the buffers, so a new start needs Initialize first. This is the second of
    // the two "before Initialize" errors counted below.
    EXPECT_FALSE(discovery->StartAsClient());
    EXPECT_EQ(capture.CountContaining("before Initialize"), 2u);
    EXPECT_EQ(capture.CountContaining("already running"), 1u);
    discovery->StopBroadcast();
    EXPECT_EQ(capture.CountContaining("without a host"), 1u);
}

// 1000 characters are within the limit of Initialize, but they make 2000 bytes, which the
// transport refuses with error 7. The host was opened before that and must be removed again, or it
// would be leaked.
TEST_F(NetworkDiscoveryTest, ABroadcastTooLongToSendRemovesTheHostAndNamesTheError)
{
    Net::NetworkDiscovery* discovery = NewDiscovery();
    discovery->set_broadcastData(KavexStringNew(std::string(1000, 'y').c_str()));
    ASSERT_TRUE(discovery->Initialize());
    RecordingTransport::calls.clear();
    ScopedLogCapture capture;
    EXPECT_FALSE(discovery->StartAsServer());
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"host 0", "broadcast 1 47777 2000 1000", "remove 1"}));
    EXPECT_EQ(discovery->get_hostId(), -1);
    EXPECT_FALSE(discovery->get_running());
    EXPECT_EQ(capture.CountContaining("error 7"), 1u);

    // The failed start left the discovery initialised, so a shorter payload is enough to try
    // again: "short" is sent as 10 bytes.
    discovery->set_broadcastData(KavexStringNew("short"));
    RecordingTransport::calls.clear();
    EXPECT_TRUE(discovery->StartAsServer());
    EXPECT_TRUE(discovery->get_isServer());
    discovery->StopBroadcast();
    // The broadcast is stopped before its host is removed.
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"host 0", "broadcast 2 47777 10 1000", "stop broadcast", "remove 2"}));
}

TEST_F(NetworkDiscoveryTest, TheNewerBroadcastOfAnAddressReplacesTheOlderAndAnOversizedOneIsSkipped)
{
    Net::NetworkDiscovery* discovery = NewDiscovery("HearingDiscovery");
    ASSERT_TRUE(discovery->Initialize());
    ASSERT_TRUE(discovery->StartAsClient());
    // Four events of kind 4 stand for the four broadcasts below, in order. The event of kind 0
    // between them must be passed over without ending the loop.
    RecordingTransport::events = {{4}, {0}, {4}, {4}, {4}};
    RecordingTransport::broadcasts = {{"10.0.0.1", Utf16("first")},
                                      {"10.0.0.1", Utf16("second")},
                                      {"10.0.0.2", Utf16("big"), 7, 2048},
                                      {"10.0.0.3", Utf16("third")}};
    ScopedLogCapture capture;
    discovery->Update();
    EXPECT_TRUE(RecordingTransport::events.empty());
    EXPECT_EQ(capture.CountContaining("skipped a broadcast of 2048 bytes"), 1u);
    Net::BroadcastResultMap* heard = discovery->get_broadcastsReceived();
    ASSERT_EQ(heard->get_Count(), 2);
    EXPECT_EQ(TextOf(heard->get_Item(KavexStringNew("10.0.0.1")).broadcastData), "second");
    EXPECT_EQ(TextOf(heard->get_Item(KavexStringNew("10.0.0.3")).broadcastData), "third");
    // The hook gets the text of the whole receive buffer.
    EXPECT_EQ(HeardLog(), (std::vector<std::string>{"10.0.0.1 512", "10.0.0.1 512", "10.0.0.3 512"}));
}

// The payload must have exactly three parts, the right tag, a numeric port and an even number of
// bytes. Each refused payload breaks one of these rules.
TEST_F(NetworkDiscoveryTest, JoiningLaunchesTheManagersClientOnlyForItsOwnPayload)
{
    Net::NetworkManager* manager = NewManager("localhost", 7777);
    Net::NetworkDiscovery* discovery = NewDiscovery();
    discovery->set_useNetworkManager(true);
    std::vector<uint8_t> odd = Utf16("NetworkManager:10.1.1.1:9000");
    // One extra byte makes the length odd, which BytesToString alone would answer with an
    // exception; the join has to refuse it quietly.
    odd.push_back(0);
    for (const std::vector<uint8_t>& payload : {Utf16("NetworkManager:10.1.1.1"), Utf16("NetworkManager:10.1.1.1:9000:1"),
                                                Utf16("OtherTag:10.1.1.1:9000"), Utf16("NetworkManager:10.1.1.1:90x0"), odd})
    {
        discovery->JoinHeardGame(ResultOf(payload));
        EXPECT_EQ(manager->client, nullptr);
        // The address is checked as well as the client, so a payload with a bad port must not be
        // applied halfway.
        EXPECT_EQ(CorlibStringToUTF8(manager->m_HostAddress), "localhost");
    }
    discovery->JoinHeardGame(ResultOf(Utf16("NetworkManager:127.0.0.1:9000")));
    ASSERT_NE(manager->client, nullptr);
    EXPECT_EQ(CorlibStringToUTF8(manager->m_HostAddress), "127.0.0.1");
    EXPECT_EQ(manager->m_Port, 9000);
    EXPECT_EQ(manager->client->get_remotePort(), 9000);
    Net::NetworkClientCore* launched = manager->client;
    // With a client already present, even a valid payload is ignored: neither the client nor the
    // port changes.
    discovery->JoinHeardGame(ResultOf(Utf16("NetworkManager:127.0.0.2:9001")));
    EXPECT_EQ(manager->client, launched);
    EXPECT_EQ(manager->m_Port, 9000);
}

TEST_F(NetworkDiscoveryTest, TextsAreTwoBytesACharacterAndAnOddByteCountRaises)
{
    Net::ByteArray* bytes = Net::NetworkDiscovery::StringToBytes(KavexStringNew("Ab"));
    ASSERT_EQ(bytes->Length(), 4u);
    EXPECT_EQ((std::vector<uint8_t>(bytes->Data(), bytes->Data() + 4)), (std::vector<uint8_t>{'A', 0, 'b', 0}));
    EXPECT_EQ(TextOf(bytes), "Ab");
    // Three bytes are one character and a half, so the conversion raises instead of dropping the
    // last byte.
    const Raised raised = RunManaged([] { Net::NetworkDiscovery::BytesToString(Bytes(3)); });
    EXPECT_EQ(raised.exception, "ArgumentException");
}
} // namespace NetworkingTests
