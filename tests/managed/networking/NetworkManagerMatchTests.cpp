// The network manager's match-making hooks: the service component and its
// address, dropping the match connection, and the create, join and list
// callbacks.
#include <memory>
#include "managed/PYLNModule/MatchmakerTypes.h"
#include "managed/networking/NetworkClientCore.h"
#include "managed/networking/ReplicationServer.h"
#include "tests/managed/networking/NetworkManagerTestSupport.h"

namespace NetworkingTests
{
namespace
{
using Calls = std::vector<std::string>;

// The service's requests are counted, not sent.
std::vector<KavexObject*> gRequests;
// Returning the routine hands the client a non-null result, while nothing here ever steps the
// routine, so no request goes further than this list. One started request is one entry, which lets
// a test read the number of requests from size().
KavexObject* KeepRequest(Net::MatchmakerClient*, KavexObject* routine)
{
    gRequests.push_back(routine);
    return routine;
}

class NetworkManagerMatchTest : public NetworkManagerTest
{
protected:
    // The manager is made last: its waking claims the static instance, which the base SetUp has
    // just cleared, and by then the starter that keeps requests is in place.
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        // Playing, so the service component is destroyed as in a game.
        m_PlayMode = std::make_unique<ScopedPlayMode>();
        Net::MatchmakerSetCoroutineStarterForTests(&KeepRequest);
        gRequests.clear();
        m_Manager = NewRecordingManager();
    }
    void TearDown() override
    {
        // The starter is global and outlives the fixture, so it is taken out before another test
        // can start a request through it.
        Net::MatchmakerSetCoroutineStarterForTests(nullptr);
        gRequests.clear();
        // Only the tests that launched a client have a connection to dispose; in the others client
        // is still null.
        if (m_Manager->client && m_Manager->client->m_Connection)
            m_Manager->client->m_Connection->Dispose();
        // Reset by hand so that play mode ends before the base teardown. Left to the member's own
        // destructor, it would end only after TearDown had returned.
        m_PlayMode.reset();
        NetworkManagerTest::TearDown();
    }
    // The two ids decide whether the match counts as valid, so the caller picks them; the address
    // is loopback, so a launched client is pointed at this machine.
    static Net::MatchConnectionInfo* Match(uint64_t networkId, uint16_t nodeId)
    {
        auto* match = static_cast<Net::MatchConnectionInfo*>(KavexObjectNew(gKavexClassSlot<Net::MatchConnectionInfo>));
        match->networkId = networkId;
        match->nodeId = nodeId;
        match->address = KavexStringNew("127.0.0.1");
        return match;
    }
    std::string ServiceAddress() const { return Text(m_Manager->matchService->m_BaseUri); }

    std::unique_ptr<ScopedPlayMode> m_PlayMode;
    Net::NetworkManager* m_Manager = nullptr;
};

TEST_F(NetworkManagerMatchTest, TheServiceHostLosesItsSchemeAndTheAddressIsSecureOnlyWhenAskedOrOnPort443)
{
    struct Case
    {
        const char* host;
        int32_t port;
        // Through SetMatchServiceHost with that flag, else StartMatchService.
        int secure;
        const char* storedHost;
        const char* address;
    };
    const Case cases[] = {
        {"http://h", 443, 1, "h", "https://h:443"},
        {"https://h", 8080, 0, "h", "http://h:8080"},
        {"http://h", 443, -1, "h", "https://h:443"},
        {"h", 80, -1, "h", "http://h:80"},
        {"127.0.0.1", 8443, -1, "localhost", "http://localhost:8443"},
    };
    // One manager serves all the cases, so from the second on the call must replace the host, port
    // and address left by the case before.
    for (const Case& c : cases)
    {
        if (c.secure >= 0)
            m_Manager->SetMatchServiceHost(KavexStringNew(c.host), c.port, c.secure == 1);
        else
        {
            m_Manager->m_MatchServiceHost = KavexStringNew(c.host);
            m_Manager->m_MatchServicePort = c.port;
            m_Manager->StartMatchService();
        }
        // An assert, because ServiceAddress reads through matchService and would dereference null.
        ASSERT_NE(m_Manager->matchService, nullptr) << c.host;
        EXPECT_EQ(Text(m_Manager->m_MatchServiceHost), c.storedHost) << c.host;
        EXPECT_EQ(m_Manager->m_MatchServicePort, c.port) << c.host;
        EXPECT_EQ(ServiceAddress(), c.address) << c.host;
    }
}

// A match is valid only with both ids usable. Node 0 makes {9, 0} invalid and a network id with
// all bits set makes {~0, 3} invalid, so neither sends a request; {9, 3} sends exactly one, the
// drop.
TEST_F(NetworkManagerMatchTest, StoppingWithAnInvalidMatchDestroysTheServiceWithoutADropAndAValidOneDrops)
{
    struct Case
    {
        uint64_t networkId;
        uint16_t nodeId;
        size_t drops;
    };
    const Case cases[] = {{9, 0, 0}, {~uint64_t(0), 3, 0}, {9, 3, 1}};
    for (const Case& c : cases)
    {
        m_Manager->StartMatchService();
        // Kept here because stopping sets the field to null, and the component is still needed for
        // the check that it was destroyed.
        Net::MatchmakerClient* service = m_Manager->matchService;
        ASSERT_NE(service, nullptr);
        m_Manager->currentMatch = Match(c.networkId, c.nodeId);
        m_Manager->matchList = static_cast<Net::MatchSummaryList*>(KavexObjectNew(gKavexClassSlot<Net::MatchSummaryList>));
        // Emptied after the start, so that only requests made by the stop are counted.
        gRequests.clear();
        m_Manager->StopMatchService();
        EXPECT_EQ(gRequests.size(), c.drops) << c.networkId << " node " << c.nodeId;
        EXPECT_EQ(m_Manager->matchService, nullptr);
        EXPECT_EQ(m_Manager->currentMatch, nullptr);
        EXPECT_EQ(m_Manager->matchList, nullptr);
        // In play mode a destroy waits for the delayed-call pass, so the component is checked only
        // after that pass has run.
        ScopedPlayMode::RunDestroys();
        EXPECT_FALSE(Net::NetworkObjectAlive(service)) << "the component is destroyed";
    }
}

// The failed call comes first, while there is no server, client or recorded hook yet, so its
// checks would show anything it launched. Both calls get the same ids and differ only in the flag
// and the text.
TEST_F(NetworkManagerMatchTest, AFailedCreateLaunchesNothingAndASucceededOneHostsTheMatch)
{
    m_Manager->OnMatchCreated(false, KavexStringNew("refused"), Match(9, 1));
    EXPECT_FALSE(Net::ReplicationServer::get_Active());
    EXPECT_EQ(m_Manager->client, nullptr);
    EXPECT_TRUE(RecordingNetworkManager::s_Calls.empty());

    Net::MatchConnectionInfo* match = Match(9, 1);
    m_Manager->OnMatchCreated(true, KavexStringNew(""), match);
    EXPECT_TRUE(Net::ReplicationServer::get_Active());
    EXPECT_EQ(m_Manager->currentMatch, match);
    ASSERT_NE(m_Manager->client, nullptr);
    // The order is part of the check: the host hook precedes the server hook, then the host's own
    // client reaches the server as connection 0, and the client hook comes last.
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"host starting", "server starting", "server connected 0", "client started"}));
}

// A join records the client hook alone; a host or server entry in the list would mean that it had
// started a server too.
TEST_F(NetworkManagerMatchTest, AJoinedMatchLaunchesItsClientAndAFailedJoinNothing)
{
    m_Manager->OnJoinedMatch(false, KavexStringNew("full"), Match(9, 2));
    EXPECT_EQ(m_Manager->client, nullptr);
    Net::MatchConnectionInfo* match = Match(9, 2);
    m_Manager->OnJoinedMatch(true, KavexStringNew(""), match);
    ASSERT_NE(m_Manager->client, nullptr);
    EXPECT_EQ(m_Manager->currentMatch, match);
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"client started"}));
}

// Each round makes a new list, so the second check cannot pass on the list kept by the first.
TEST_F(NetworkManagerMatchTest, AListIsKeptWhetherOrNotTheRequestSucceeded)
{
    for (bool success : {false, true})
    {
        auto* list = static_cast<Net::MatchSummaryList*>(KavexObjectNew(gKavexClassSlot<Net::MatchSummaryList>));
        m_Manager->OnMatchListReceived(success, KavexStringNew(""), list);
        EXPECT_EQ(m_Manager->matchList, list) << success;
    }
}

TEST_F(NetworkManagerMatchTest, TheServiceCallbackRunsTheSubclassHook)
{
    // The hook is looked up by its name and its parameter count of three, so renaming it or
    // changing its parameters breaks this lookup at run time, not when compiling.
    System::Delegate* callback = m_Manager->HookCallback(gKavexClassSlot<Net::MatchListCallback>, "OnMatchListReceived", 3);
    auto* list = static_cast<Net::MatchSummaryList*>(KavexObjectNew(gKavexClassSlot<Net::MatchSummaryList>));
    bool success = false;
    // The bool is passed by its address, while the string and the list are passed as the object
    // pointers themselves.
    void* arguments[] = {&success, KavexStringNew("down"), list};
    CorlibDelegateInvoke(callback, arguments);
    EXPECT_EQ(RecordingNetworkManager::s_Calls, (Calls{"match list failed"}));
    // The recording override calls the default after it records, and the default is what stores
    // the list.
    EXPECT_EQ(m_Manager->matchList, list);
}
} // namespace
} // namespace NetworkingTests
