// The network client core: its addresses and the name lookup on a worker,
// the connect steps over the recording transport, the event pump with its
// messages 32, 33 and 34, the port checks, the end-point connects and the
// hosts of closed connections.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/PYLNModule/PYLNModuleTypes.h"
#include "managed/corlib/CorlibNet.h"
#include "managed/networking/HostNameLookup.h"
#include "managed/networking/MessageBodies.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ReplicationServer.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/HandlerTestSupport.h"

namespace NetworkingTests
{
namespace
{
// An end point of the family set; registered twice, under a test name and
// under the platform end-point name the client connects to directly.
struct FamilyEndPoint : System::Net::EndPoint
{
    // Set by EndPointOf after creation, so one type can stand for families 2, 5 and 23 in the
    // end-point cases.
    int32_t m_Family;
    int32_t Family() { return m_Family; }
};
// Adds no members to its base. The two differ only in the class name they are registered under, so
// a test that swaps one for the other changes nothing but what the client sees as the type.
struct PlatformTestEndPoint : FamilyEndPoint {};
struct TaggedConnection : Net::PeerConnection {};

// Atomic because the resolvers run on a lookup's worker while the test thread reads the count.
std::atomic<int32_t> gLookups{0};
// The gate of HeldAddress: while it is false, a lookup stays unfinished for as long as the test
// needs.
std::atomic<bool> gReleaseLookup{true};

Net::NameLookupOutcome NoAddress(const std::string&)
{
    ++gLookups;
    return {};
}
Net::NameLookupOutcome FixedAddress(const std::string& name)
{
    ++gLookups;
    return {{name == "game.test" ? "10.1.2.3" : "10.9.9.9"}, 0, ""};
}
Net::NameLookupOutcome SocketFailure(const std::string&)
{
    ++gLookups;
    return {{}, -3, "temporary failure"};
}
// Counts before it waits, so gLookups tells a test that the worker has entered the resolver even
// though no outcome exists yet. Whoever closes the gate has to open it again, or the worker spins
// on; TearDown opens it in any case.
Net::NameLookupOutcome HeldAddress(const std::string&)
{
    ++gLookups;
    while (!gReleaseLookup.load())
        std::this_thread::yield();
    return {{"10.0.0.1"}, 0, ""};
}

// The class slot of the template argument decides the managed class of the object, and so the name
// under which the client meets it.
template <class EndPointType>
EndPointType* EndPointOf(int32_t family)
{
    auto* endPoint = static_cast<EndPointType*>(KavexObjectNew(gKavexClassSlot<EndPointType>));
    endPoint->m_Family = family;
    return endPoint;
}

// Puts test doubles around the client: the recording transport, a resolver, the platform number
// and two clocks. Tests queue transport events, poll by hand and then read the recorded calls, so
// nothing here depends on a real network or on elapsed time except the waits for lookup workers.
class NetworkClientCoreTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        RecordingTransport::Install();
        // A lookup that a test does not expect ends without an address instead of reaching a real
        // name service.
        Net::SetNameResolverForTests(&NoAddress);
        Net::PYLNModuleSetPlatformForTests(0);
        Net::PeerConnectionSetTimeForTests([] { return 7.5f; });
        Net::ChannelQueue::SetRealtimeForTests([] { return 100.0f; });
        // These globals outlive a test, so the count and the gate are put back to their starting
        // values here.
        gLookups = 0;
        gReleaseLookup = true;
        m_Seen.clear();
    }
    void TearDown() override
    {
        // Clients are stopped first, while the recording transport and the fixed clocks they may
        // still call are in place.
        Net::NetworkClientCore::StopAllClients();
        // A lookup's worker outlives its client: let it end here, or its
        // resolver counts in the next test.
        gReleaseLookup = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The wait has a limit of five seconds, so a stuck worker fails the expectation below
        // instead of hanging the whole run.
        while (Net::GetRunningNameLookupCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(Net::GetRunningNameLookupCount(), 0);
        // The resolver is withdrawn after the wait, when no worker should be using it any more.
        Net::SetNameResolverForTests(nullptr);
        Net::PYLNModuleSetPlatformForTests(-1);
        Net::PeerConnectionSetTimeForTests(nullptr);
        Net::ChannelQueue::SetRealtimeForTests(nullptr);
        RecordingTransport::Remove();
        NetworkingTest::TearDown();
    }
    // A client that records "32", "33" and "34:code" as they reach it.
    Net::NetworkClientCore* WatchedClient()
    {
        // The handlers capture the fixture and write to its m_Seen, so a watched client must not
        // deliver messages once the fixture is gone; TearDown stops the clients before that.
        Net::NetworkClientCore* client = Net::NetworkClientCore::New();
        for (int16_t type : {32, 33})
            client->AddHandler(type, HandlerCalling([this](Net::ReceivedMessage* message) { m_Seen.push_back(std::to_string(message->msgType)); }));
        // Message 34 gets a handler of its own because it carries a body: error code 11 is
        // recorded as "34:11", while 32 and 33 are recorded by their type alone.
        client->AddHandler(34, HandlerCalling([this](Net::ReceivedMessage* message) {
            auto* body = Net::NewBody<Net::ErrorCodeBody>();
            message->ReadInto(body);
            m_Seen.push_back("34:" + std::to_string(body->errorCode));
        }));
        return client;
    }
    // Polls until the lookup's outcome has been taken (at most 5 s).
    static void PollWhileResolving(Net::NetworkClientCore* client)
    {
        // The loop ends at the first state other than ResolvingName, so the poll that took the
        // outcome is also the last one, and the caller sees exactly the state which that poll left
        // behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (client->m_State == int32_t(Net::ClientState::ResolvingName) && std::chrono::steady_clock::now() < deadline)
        {
            client->PollNetwork();
            std::this_thread::yield();
        }
    }
    static std::string Address(Net::NetworkClientCore* client) { return CorlibStringToUTF8(client->get_remoteAddress()); }
    // A client connecting to the loop-back address, its connect started.
    Net::NetworkClientCore* StartedClient()
    {
        // A literal address is resolved inside ConnectTo, so a single poll is enough to start the
        // connect. The client comes back in the state Connecting, with a peer but without message
        // 32; a test queues a connect event when it needs a connected client.
        Net::NetworkClientCore* client = WatchedClient();
        client->ConnectTo(KavexStringNew("127.0.0.1"), 7777);
        client->PollNetwork();
        return client;
    }
    // Kept in order of arrival, since several tests check that an error comes before the
    // disconnect.
    std::vector<std::string> m_Seen;
};
} // namespace
} // namespace NetworkingTests

// Family is registered under the getter name of the end point's address family and as a virtual
// method, so a managed call on the base type ends up at m_Family.
KX_CLASS(NetworkingTests::kNetworkingTestsImage, "NetworkingTests", "FamilyEndPoint", NetworkingTests::FamilyEndPoint, System::Net::EndPoint)
    kx.Method<&Self::Family>("get_AddressFamily", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
KX_CLASS(NetworkingTests::kNetworkingTestsImage, "QuarnEngine.Networking", "PlatformEndPoint", NetworkingTests::PlatformTestEndPoint,
         NetworkingTests::FamilyEndPoint)
KX_END()
KX_CLASS(NetworkingTests::kNetworkingTestsImage, "NetworkingTests", "TaggedConnection", NetworkingTests::TaggedConnection,
         QuarnEngine::Networking::PeerConnection)
KX_END()

namespace NetworkingTests
{
TEST_F(NetworkClientCoreTest, AddressesThatNeedNoLookupAreResolvedAtOnceAndOthersAreLookedUp)
{
    struct Case
    {
        const char* address;
        int32_t platform;
        Net::ClientState state;
        const char* remote;
    };
    // The case "a:b:g" has the colons of an IPv6 literal, but g is no hexadecimal digit. It
    // therefore has to be treated as a name, which shows that a colon alone is not enough.
    const Case cases[] = {
        {"localhost", 0, Net::ClientState::NameResolved, "127.0.0.1"},
        {"127.0.0.1", 0, Net::ClientState::NameResolved, "127.0.0.1"},
        {"fe80::1", 0, Net::ClientState::NameResolved, "fe80::1"},
        {"a:b:g", 0, Net::ClientState::ResolvingName, ""},
        {"localhost", 17, Net::ClientState::NameResolved, "localhost"},
        {"game.test", 17, Net::ClientState::NameResolved, "game.test"},
    };
    Net::SetNameResolverForTests(&HeldAddress);
    // With the gate closed, the one real lookup cannot finish while its case is being checked.
    gReleaseLookup = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.address) + " on " + std::to_string(c.platform));
        Net::PYLNModuleSetPlatformForTests(c.platform);
        Net::NetworkClientCore* client = Net::NetworkClientCore::New();
        client->ConnectTo(KavexStringNew(c.address), 7777);
        EXPECT_EQ(client->m_State, int32_t(c.state));
        EXPECT_EQ(Address(client), c.remote);
        client->StopRunning();
    }
    gReleaseLookup = true;
    // Only "a:b:g" went to the resolver (its worker may not have run yet).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (gLookups.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Six cases and one lookup: a higher count would mean that a literal, localhost or a name on
    // platform 17 had reached the resolver too.
    EXPECT_EQ(gLookups.load(), 1);
}

// Follows a lookup to both of its ends. The outcome is taken by PollNetwork on the test's own
// thread, not by the worker, which is why nothing changes until the client is polled.
TEST_F(NetworkClientCoreTest, ALookedUpNameConnectsOnTheNextPollsAndAFailedOneReportsElevenAndDisconnects)
{
    Net::SetNameResolverForTests(&FixedAddress);
    Net::NetworkClientCore* client = WatchedClient();
    client->ConnectTo(KavexStringNew("game.test"), 7777);
    EXPECT_EQ(CorlibStringToUTF8(client->m_PendingHostName), "game.test");
    PollWhileResolving(client);
    // A single poll took the address and started the connect as well: the helper stops as soon as
    // the state leaves ResolvingName, and by then it is already Connecting.
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Connecting));
    EXPECT_EQ(Address(client), "10.1.2.3");
    EXPECT_EQ(RecordingTransport::calls.back(), "connect 10.1.2.3:7777");
    ASSERT_NE(client->get_peer(), nullptr);
    EXPECT_EQ(client->get_peer()->m_ConnectionId, 1);

    // An empty answer and a resolver error must look the same to the game: message 34 with code
    // 11, then the state Disconnected.
    for (auto resolver : {&NoAddress, &SocketFailure})
    {
        Net::SetNameResolverForTests(resolver);
        m_Seen.clear();
        Net::NetworkClientCore* failing = WatchedClient();
        failing->ConnectTo(KavexStringNew("missing.test"), 7777);
        ScopedLogCapture capture;
        PollWhileResolving(failing);
        // Message 33 is absent because this client had never been connected.
        EXPECT_EQ(m_Seen, std::vector<std::string>{"34:11"});
        EXPECT_EQ(failing->m_State, int32_t(Net::ClientState::Disconnected));
        EXPECT_EQ(capture.CountContaining("missing.test"), 1u);
    }
}

// Stopping does not wait for the worker. The client lets go of its lookup, and an answer that
// arrives later has no way to change it.
TEST_F(NetworkClientCoreTest, AStoppedClientDropsItsLookupAndIsNotChangedByIt)
{
    Net::SetNameResolverForTests(&HeldAddress);
    gReleaseLookup = false;
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    client->ConnectTo(KavexStringNew("late.test"), 7777);
    // Remembered because the stop gives the host up, and the poll further down needs a host id to
    // work with.
    const int32_t host = client->m_HostId;
    client->StopRunning();
    EXPECT_EQ(client->m_NameLookup, nullptr);
    gReleaseLookup = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (gLookups.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    client->m_HostId = host;
    client->PollNetwork();
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::ResolvingName));
    EXPECT_EQ(Address(client), "");
    // The borrowed id is taken away again, so the clean-up does not treat the client as owning a
    // host it has already given up.
    client->m_HostId = -1;
}

// The connect gets a third of the latency, rounded down, and the latency itself, each given twice:
// 30 yields 10 and 30, while 5 yields 1 and 5. The host's upper delay is three times the latency,
// so 90 and 15, and its lower delay is 9 and 1.
TEST_F(NetworkClientCoreTest, SimulatedLatencySetsTheHostAndConnectionDelays)
{
    struct Case
    {
        int32_t latency;
        const char* host;
        const char* connect;
    };
    for (const Case& c : {Case{30, "simulated host 9 90 0", "simulated connect 10 30 10 30"}, Case{5, "simulated host 1 15 0", "simulated connect 1 5 1 5"}})
    {
        RecordingTransport::calls.clear();
        Net::NetworkClientCore* client = Net::NetworkClientCore::New();
        client->ConnectSimulated(KavexStringNew("127.0.0.1"), 7777, c.latency, 2.0f);
        client->PollNetwork();
        // Comparing the whole list also proves the order, and that the transport, the host and the
        // connection are each set up once.
        EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"init", c.host, c.connect}));
        client->StopRunning();
        // After all clients have stopped, the next one starts the transport anew. The second round
        // relies on this, since its list must begin with "init" again.
        Net::NetworkClientCore::StopAllClients();
    }
}

// The error code of a disconnect event decides whether message 34 precedes 33. Code 6 is the
// timeout and yields 33 alone, while code 2 yields "34:2" and then 33.
TEST_F(NetworkClientCoreTest, DisconnectEventsReportAnErrorBeforeThirtyThreeUnlessItIsATimeout)
{
    Net::NetworkClientCore* client = StartedClient();
    // An event is given as its kind and then its error: kind 1 is a connect and kind 2 a
    // disconnect. One poll handles both.
    RecordingTransport::events = {{1}, {2, 6}};
    client->PollNetwork();
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"32", "33"}));
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Disconnected));

    m_Seen.clear();
    // Forced back by hand, so the second disconnect meets a connected client without another
    // connect event and its message 32.
    client->m_State = int32_t(Net::ClientState::Connected);
    RecordingTransport::events = {{2, 2}};
    client->PollNetwork();
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"34:2", "33"}));
}

TEST_F(NetworkClientCoreTest, AConnectErrorReportsAndLeavesTheClientConnectingAndDataReachesTheConnection)
{
    Net::NetworkClientCore* client = StartedClient();
    // The first connect event carries error 4; the good one behind it shows where the pump stops.
    RecordingTransport::events = {{1, 4}, {1}};
    client->PollNetwork();
    EXPECT_EQ(m_Seen, std::vector<std::string>{"34:4"});
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Connecting));
    // One event is still queued, so the poll ended at the failed connect. The next poll picks up
    // the good event, which is why 32 comes after "34:4" below.
    EXPECT_EQ(RecordingTransport::events.size(), 1u);

    // Added after the connection was made, yet it is still reached, because the connection shares
    // the client's handler table instead of holding a copy.
    client->AddHandler(60, HandlerCalling([this](Net::ReceivedMessage* message) {
        m_Seen.push_back("60@" + std::to_string(message->channelId) + ":" + std::to_string(message->reader->ReadU8()));
    }));
    // A data event of kind 0 without an error. Its bytes hold a framed message 60 with the single
    // byte 9, which the handler records as "60@1:9".
    RecordingTransport::events.push_back({0, 0, 1, 1, Framed(60, [](Net::MessageWriter* writer) { writer->WriteU8(9); })});
    // A data event with error 5 and no bytes: it must be reported as message 34 and remembered by
    // the connection, not parsed.
    RecordingTransport::events.push_back({0, 5, 1, 1, {}});
    client->PollNetwork();
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"34:4", "32", "60@1:9", "34:5"}));
    EXPECT_EQ(client->get_peer()->m_LastError, 5);
}

// The limit keeps a flood of events from holding up a single poll; the rest stays queued for the
// next one.
TEST_F(NetworkClientCoreTest, AtMostFiveHundredEventsAreHandledInOnePoll)
{
    Net::NetworkClientCore* client = StartedClient();
    RecordingTransport::events.assign(600, QueuedEvent{7});
    ScopedLogCapture capture;
    // Level 5 filters errors out, so whatever the 600 events would log stays out of the test's
    // output.
    Net::LogFilter::set_currentLogLevel(5);
    client->PollNetwork();
    EXPECT_EQ(RecordingTransport::events.size(), 100u);
    client->PollNetwork();
    EXPECT_TRUE(RecordingTransport::events.empty());
    // The first poll reads 500 events. The second reads the other 100 and then once more to find
    // the queue empty, which makes 601. The poll that started the connect therefore read nothing.
    EXPECT_EQ(RecordingTransport::receives, 601);
}

// A send can fail in two ways, told apart by their log text: before the connect has started there
// is no peer at all, and afterwards there is a peer that is not yet connected. Both return false.
TEST_F(NetworkClientCoreTest, SendsNeedAConnectedConnection)
{
    Net::NetworkClientCore* client = WatchedClient();
    auto* body = Net::NewBody<Net::IntegerBody>();
    ScopedLogCapture capture;
    EXPECT_FALSE(client->SendToServer(50, body));
    client->ConnectTo(KavexStringNew("localhost"), 7777);
    client->PollNetwork();
    EXPECT_FALSE(client->SendToServer(50, body));
    EXPECT_FALSE(client->SendOnChannel(50, body, 1));
    EXPECT_EQ(capture.CountContaining("has no connection"), 1u);
    EXPECT_EQ(capture.CountContaining("is not connected"), 2u);
    RecordingTransport::events = {{1}};
    client->PollNetwork();
    // True means that the message was accepted into a channel. It reaches the transport with the
    // flush of the next poll.
    EXPECT_TRUE(client->SendToServer(50, body));
    // Connected clients flush their channels at the end of each poll.
    client->PollNetwork();
    EXPECT_EQ(RecordingTransport::sent.size(), 1u);
}

// The clock hook gets a lambda without captures, so the time it returns has to live outside the
// test body.
float gClosingNow = 0.0f;

// Closing a connection queues a disconnect that still has to go out, and removing the host at once
// would lose it. The host is therefore kept on a closing list, which PollAllClients works through.
TEST_F(NetworkClientCoreTest, AClosedConnectionsHostStaysUntilTheTransportReportsItGoneOrASecondPasses)
{
    Net::PeerConnectionSetTimeForTests([] { return gClosingNow; });
    gClosingNow = 10.0f;
    // Counts the recorded calls that begin with "remove", whichever host they name.
    auto removals = [] { return std::count_if(RecordingTransport::calls.begin(), RecordingTransport::calls.end(),
                                              [](const std::string& call) { return call.rfind("remove", 0) == 0; }); };
    Net::NetworkClientCore* reported = StartedClient();
    Net::NetworkClientCore* silent = StartedClient();
    // Read before the close, because closing sets the client's own host id to -1.
    const int32_t silentHost = silent->get_hostId();
    reported->CloseConnection();
    silent->CloseConnection();
    EXPECT_EQ(RecordingTransport::disconnects, 2);
    EXPECT_EQ(reported->get_hostId(), -1);
    EXPECT_EQ(removals(), 0) << "the disconnects are not sent yet";
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 2);

    // The first host reports its connection gone; the second never does.
    RecordingTransport::events = {{2}};
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(removals(), 1);
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 1);
    // Both closes happened at 10.0, so 10.99 is still inside the second. At 11.0 exactly one
    // second has passed, and that is already enough for the removal.
    gClosingNow = 10.99f;
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(removals(), 1);
    gClosingNow = 11.0f;
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(RecordingTransport::calls.back(), "remove " + std::to_string(silentHost));
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 0);

    // Stopping every client removes a closing host at once.
    StartedClient()->CloseConnection();
    Net::NetworkClientCore::StopAllClients();
    // The third removal, after the reported and the silent host. Neither an event nor the clock
    // was needed for it.
    EXPECT_EQ(removals(), 3);
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 0);
}

// The closing list holds bare host ids, and a restarted transport may hand out the same ids again.
// A reset must therefore empty the list, or a later poll could remove a host that belongs to
// someone else.
TEST_F(NetworkClientCoreTest, AClosingHostIsForgottenWhenTheServerResetsTheTransport)
{
    Net::PeerConnectionSetTimeForTests([] { return gClosingNow; });
    gClosingNow = 20.0f;
    auto removals = [] { return std::count_if(RecordingTransport::calls.begin(), RecordingTransport::calls.end(),
                                              [](const std::string& call) { return call.rfind("remove", 0) == 0; }); };
    StartedClient()->CloseConnection();
    ASSERT_EQ(Net::NetworkClientCore::ClosingHostCount(), 1);
    Net::ReplicationServer::ResetTransport();
    EXPECT_EQ(Net::NetworkClientCore::ClosingHostCount(), 0);
    // The restarted transport's hosts are not read or removed in its name.
    const size_t calls = RecordingTransport::calls.size();
    // One second after the close, the moment at which a host still on the list would be removed.
    gClosingNow = 21.0f;
    Net::NetworkClientCore::PollAllClients();
    EXPECT_EQ(removals(), 0);
    // An unchanged number of calls shows that the poll recorded nothing at all, not merely no
    // removal.
    EXPECT_EQ(RecordingTransport::calls.size(), calls);
}

// Tries the values just outside both ends, -1 and 65536, and the highest one allowed. The two
// messages differ, so the caller can tell which bound was broken.
TEST_F(NetworkClientCoreTest, LocalPortOutsideZeroTo65535Raises)
{
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    const Raised negative = RunManaged([&] { client->set_localPort(-1); });
    const Raised high = RunManaged([&] { client->set_localPort(65536); });
    EXPECT_EQ(negative.exception, "ArgumentException");
    EXPECT_EQ(high.exception, "ArgumentException");
    EXPECT_NE(negative.message, high.message);
    // An empty exception name means that the setter raised nothing.
    EXPECT_EQ(RunManaged([&] { client->set_localPort(65535); }).exception, "");
    EXPECT_EQ(client->get_localPort(), 65535);
}

// The connection is created by the connect step from the type held in m_ConnectionType, so the
// type has to be set before the poll that starts the connect.
TEST_F(NetworkClientCoreTest, TheConnectionIsMadeOfTheConnectionType)
{
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    client->m_ConnectionType = KavexClassGetSystemType(gKavexClassSlot<TaggedConnection>);
    client->ConnectTo(KavexStringNew("127.0.0.1"), 7777);
    client->PollNetwork();
    ASSERT_NE(client->get_peer(), nullptr);
    EXPECT_EQ(KavexObjectGetClass(client->get_peer()), gKavexClassSlot<TaggedConnection>);
    // The same table, not a copy: handlers that are added to the client later reach the connection
    // as well.
    EXPECT_EQ(client->get_peer()->m_HandlerTable, client->m_Handlers);
    EXPECT_EQ(client->get_channelCount(), 2);
}

// Covers the ways in which an end point is refused: null, a family that is not accepted, a type
// other than the platform one, a connect that raises, and a connection id of 0 without an
// exception. Each must end in Failed and without a peer.
TEST_F(NetworkClientCoreTest, EndPointsThatCannotBeConnectedFailEvenWithErrorsFilteredOut)
{
    struct Case
    {
        const char* name;
        // A function instead of a ready object, so each pass gets a fresh end point, made while
        // the test is running.
        System::Net::EndPoint* (*make)();
        int32_t connectionId;
        bool raises;
    };
    const Case cases[] = {
        {"null", [] { return static_cast<System::Net::EndPoint*>(nullptr); }, 7, false},
        {"family 5", [] { return static_cast<System::Net::EndPoint*>(EndPointOf<PlatformTestEndPoint>(5)); }, 7, false},
        {"unknown type", [] { return static_cast<System::Net::EndPoint*>(EndPointOf<FamilyEndPoint>(2)); }, 7, false},
        {"raising connect", [] { return static_cast<System::Net::EndPoint*>(EndPointOf<PlatformTestEndPoint>(2)); }, 7, true},
        {"connection id 0", [] { return static_cast<System::Net::EndPoint*>(EndPointOf<PlatformTestEndPoint>(23)); }, 0, false},
    };
    // The log level may change what is logged but never the outcome: at level 5 the error
    // disappears, and the client must still be Failed.
    for (const int32_t level : {2, 5})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
            Net::LogFilter::set_currentLogLevel(level);
            RecordingTransport::endPointConnectionId = c.connectionId;
            RecordingTransport::endPointConnectRaises = c.raises;
            Net::NetworkClientCore* client = Net::NetworkClientCore::New();
            ScopedLogCapture capture;
            client->ConnectToEndPoint(c.make());
            EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Failed));
            EXPECT_EQ(client->get_peer(), nullptr);
            EXPECT_EQ(capture.Count(), level == 5 ? 0u : 1u);
            client->StopRunning();
        }

    // The loop leaves level 5 and connection id 0 behind, so all three settings are restored for
    // the end point that does connect.
    Net::LogFilter::set_currentLogLevel(2);
    RecordingTransport::endPointConnectionId = 7;
    RecordingTransport::endPointConnectRaises = false;
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    client->ConnectToEndPoint(EndPointOf<PlatformTestEndPoint>(2));
    // No poll was needed: an end point has no name to resolve, so the connect is made at once,
    // with the id 7 from the transport.
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Connecting));
    ASSERT_NE(client->get_peer(), nullptr);
    EXPECT_EQ(client->get_peer()->m_ConnectionId, 7);
}

// An IP end point takes the ordinary path by address and port, so it stops at NameResolved and
// waits for a poll, unlike the platform end point that is connecting straight away.
TEST_F(NetworkClientCoreTest, AnIPEndPointConnectsByItsAddressText)
{
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    System::Net::IPEndPoint* endPoint = System::Net::IPEndPoint::New(System::Net::IPAddress::Parse(KavexStringNew("127.0.0.1")), 7000);
    client->ConnectToEndPoint(endPoint);
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::NameResolved));
    EXPECT_EQ(Address(client), "127.0.0.1");
    EXPECT_EQ(client->get_remotePort(), 7000);
}
TEST_F(NetworkClientCoreTest, SwitchingHostDisposesOfTheOldConnectionAndConnectsOnANewHost)
{
    Net::NetworkClientCore* idle = Net::NetworkClientCore::New();
    ScopedLogCapture capture;
    // No client has been started yet, and that is checked before the missing connection.
    EXPECT_FALSE(idle->SwitchToHost(KavexStringNew("127.0.0.1"), 9000));
    EXPECT_EQ(capture.CountContaining("not active"), 1u);

    Net::NetworkClientCore* client = StartedClient();
    // The same idle client now fails for another reason: the active flag is shared by all clients,
    // and the started one has set it.
    EXPECT_FALSE(idle->SwitchToHost(KavexStringNew("127.0.0.1"), 9000));
    EXPECT_EQ(capture.CountContaining("without a connection"), 1u);
    Net::PeerConnection* old = client->get_peer();
    ASSERT_NE(old->m_Channels, nullptr);
    // Drops the calls of the first connect, so the list below holds those of the switch alone.
    RecordingTransport::calls.clear();
    ASSERT_TRUE(client->SwitchToHost(KavexStringNew("localhost"), 9000));
    EXPECT_EQ(RecordingTransport::disconnects, 1);
    EXPECT_EQ(old->m_Channels, nullptr) << "the old connection's channels are disposed of";
    EXPECT_EQ(client->get_hostId(), 2);
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::NameResolved));
    client->PollNetwork();
    // There is no "init" in the list: the transport keeps running, and only a host and a
    // connection are added.
    EXPECT_EQ(RecordingTransport::calls, (std::vector<std::string>{"host 0", "connect 127.0.0.1:9000"}));
    EXPECT_NE(client->get_peer(), old);
    // No IPv6 shortcut when switching: a literal is looked up.
    Net::NetworkClientCore* other = StartedClient();
    ASSERT_TRUE(other->SwitchToHost(KavexStringNew("fe80::1"), 9000));
    // In ConnectTo the same literal is resolved at once, so the two entry points differ here on
    // purpose of this check.
    EXPECT_EQ(other->m_State, int32_t(Net::ClientState::ResolvingName));
}

// A relay error is logged but does not stop the client: it still gets a peer with the id 3 and
// goes on to Connecting.
TEST_F(NetworkClientCoreTest, ARelayConnectMakesItsConnectionAndLogsAnErrorEvenWhenErrorsAreFiltered)
{
    auto* info = static_cast<Net::MatchConnectionInfo*>(KavexObjectNew(gKavexClassSlot<Net::MatchConnectionInfo>));
    info->address = KavexStringNew("203.0.113.5");
    info->port = 9100;
    info->networkId = 77;
    info->nodeId = 4;
    RecordingTransport::relayError = 4;
    // At this level the end-point failures log nothing, whereas the relay error must still appear
    // once.
    Net::LogFilter::set_currentLogLevel(5);
    Net::NetworkClientCore* client = Net::NetworkClientCore::New();
    ScopedLogCapture capture;
    client->ConnectThroughRelay(info);
    EXPECT_EQ(RecordingTransport::calls.back(), "relay 203.0.113.5:9100 slot 0 network 77 node 4");
    EXPECT_EQ(client->m_State, int32_t(Net::ClientState::Connecting));
    ASSERT_NE(client->get_peer(), nullptr);
    EXPECT_EQ(CorlibStringToUTF8(client->get_peer()->m_Address), "203.0.113.5");
    EXPECT_EQ(client->get_peer()->m_ConnectionId, 3);
    EXPECT_EQ(capture.CountContaining("error 4"), 1u);
}

// A client built over a connection skips the connect steps: it counts as connected without any
// event, and marks clients as active.
TEST_F(NetworkClientCoreTest, AClientOverAnExistingConnectionIsConnectedWithTheCoreHandlers)
{
    Net::PeerConnection* connection = Net::PeerConnection::New(1, 5);
    Net::NetworkClientCore* client = Net::NetworkClientCore::New(connection);
    EXPECT_TRUE(client->get_connected());
    EXPECT_TRUE(Net::NetworkClientCore::clientsActive());
    EXPECT_EQ(connection->m_HandlerTable, client->m_Handlers);
    // The test adds no handlers, so these two types were registered by the client itself.
    for (int16_t type : {14, 17})
        EXPECT_TRUE(client->m_Handlers->Contains(type)) << type;
}
} // namespace NetworkingTests
