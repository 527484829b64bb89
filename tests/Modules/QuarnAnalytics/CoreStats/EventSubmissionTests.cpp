#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/QuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "tests/Modules/QuarnAnalytics/CoreStats/CoreServiceTestSupport.h"

namespace EventSubmissionTests
{
using namespace QuarnEngine::Analytics;

using namespace CoreServiceTestSupport;
using EventSubmissionTest = CoreServiceTest;

TEST_F(EventSubmissionTest, HourlyLimitRefusesThenReportsReachedOnceAndResumedWithTheDroppedCount)
{
    const core::string name("levelUp");
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(m_Service->CheckEventLimit(name, 1, "", true), kResultOk);
    EXPECT_EQ(m_Service->CheckEventLimit(name, 1, "", true), kResultRateLimited);
    ASSERT_EQ(m_Service->PendingTypes(), std::vector<std::string>({"analytics.eventLimitReached.v1"}));
    EXPECT_NE(m_Service->PendingJSON(0).find("\"name\":\"analytics.levelUp.v1\""), std::string::npos);
    BaseAnalyticsEvent event("levelUp", 0);
    EXPECT_EQ(m_Service->SendEvent(event, "", 1, false, false), 0u); // the 10002nd: silent
    EXPECT_EQ(m_Service->PendingTypes().size(), 1u);

    CoreServiceTest::gNow += 3600.0;
    EXPECT_EQ(m_Service->SendEvent(event, "", 1, false, false), 1u);
    ASSERT_EQ(m_Service->PendingTypes(), std::vector<std::string>({"analytics.eventLimitReached.v1",
                                                                   "analytics.eventLimitResumed.v1",
                                                                   "analytics.levelUp.v1"}));
    EXPECT_NE(m_Service->PendingJSON(1).find("\"dropped_events\":2"), std::string::npos);
}

TEST_F(EventSubmissionTest, EventLimitsHonourConnectOverridesDisabledEntriesAndNameLength)
{
    m_Service->ApplyConnectForTests(
        R"({"connect":{"events":{"limits":{"analytics.capped.v1":{"max_event_per_hour":1},)"
        R"("analytics.off.v1":{"enabled":false}}}}})");
    // A registered entry of the same name gives way to the connect section's.
    ASSERT_EQ(m_Service->RegisterEventLimitsResult(core::string("capped"), 50, 5, core::string("quarn.test"), 1,
                                                   core::string()),
              kResultOk);
    EXPECT_EQ(m_Service->CheckEventLimit(core::string("capped"), 1, "", true), kResultOk);
    EXPECT_EQ(m_Service->CheckEventLimit(core::string("capped"), 1, "", true), kResultRateLimited);
    EXPECT_EQ(m_Service->CheckEventLimit(core::string("off"), 1, "", true), kResultDisabled);
    EXPECT_EQ(m_Service->CheckEventLimit(core::string("unknown"), 1, "", false), kResultDisabled);
    EXPECT_EQ(m_Service->CheckEventLimit(core::string(std::string(91, 'n').c_str()), 1, "", true), kResultTooLarge);
    EXPECT_TRUE(m_Service->IsEventEnabledByConfig(core::string("analytics.capped.v1")));
    EXPECT_FALSE(m_Service->IsEventEnabledByConfig(core::string("analytics.off.v1")));
}

TEST_F(EventSubmissionTest, RegisterEventLimitsValidatesAndChangesOnlyRateAndParameters)
{
    struct Case
    {
        uint32_t perHour;
        uint32_t parameters;
        const char* vendor;
        SubmitResult expected;
    };
    const Case cases[] = {
        {10, 5, "other.key", kResultInvalidArgument}, {0, 5, "quarn.key", kResultInvalidArgument},
        {10, 0, "quarn.key", kResultInvalidArgument}, {10001, 5, "quarn.key", kResultTooLarge},
        {10, 1001, "quarn.key", kResultTooManyParameters}, {10, 5, "quarn.key", kResultOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Service->RegisterEventLimitsResult(core::string("reg"), c.perHour, c.parameters,
                                                       core::string(c.vendor), 2, core::string("perf")),
                  c.expected)
            << c.perHour << " " << c.parameters << " " << c.vendor;
    const LimitEventConfig& entry = m_Service->GetRegisteredLimits().at(core::string("perf.reg.v2"));
    EXPECT_EQ(entry.maxEventPerHour, 10u);
    EXPECT_EQ(entry.maxNumOfItems, 5u);
    EXPECT_TRUE(entry.enabled);
    EXPECT_EQ(entry.limits, 100u);
    EXPECT_EQ(entry.maxTotalItemsSize, 500u);
    EXPECT_TRUE(m_Service->RegisterEventLimits(core::string("reg"), 1, 1, core::string("quarn.k"), 2, core::string()));

    m_Service->SetEventLimitEnabled(core::string("perf.reg.v2"), false);
    EXPECT_FALSE(m_Service->GetRegisteredLimits().at(core::string("perf.reg.v2")).enabled);
    EXPECT_EQ(m_Service->GetRegisteredLimits().at(core::string("perf.reg.v2")).maxEventPerHour, 10000u);
}

TEST(EventNames, FormatAndParse)
{
    EXPECT_EQ(FormatEventName(core::string("x"), 3, ""), core::string("analytics.x.v3"));
    EXPECT_EQ(FormatEventName(core::string("x"), 0, "perf"), core::string("perf.x.v0"));
    struct Case
    {
        const char* text;
        const char* prefix;
        const char* name;
        uint32_t version;
    };
    const Case cases[] = {
        {"perf.renderingInfo.v3", "perf", "renderingInfo", 3},
        {"a", "keep", "a", 99},
        {"p.n", "p", "n", 99},
        {"p.n.vx", "p", "n", 0},
        {"p.n.v12.extra", "p", "n", 12},
    };
    for (const Case& c : cases)
    {
        core::string prefix("keep"), name;
        uint32_t version = 99;
        ParseEventName(core::string(c.text), prefix, name, version);
        EXPECT_EQ(prefix, core::string(c.prefix)) << c.text;
        EXPECT_EQ(name, core::string(c.name)) << c.text;
        EXPECT_EQ(version, c.version) << c.text;
    }
}

TEST_F(EventSubmissionTest, CustomEventsFollowTheirLimitsAndSharedBudget)
{
    UserCustomEvent longName(std::string(101, 'c').c_str());
    EXPECT_EQ(m_Service->SendCustomEvent(&longName), kResultTooLarge);
    UserCustomEvent many("many");
    for (int i = 0; i < 11; ++i)
        many.AddParam(("p" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(m_Service->SendCustomEvent(&many), kResultTooManyParameters);
    UserCustomEvent big("big");
    big.AddParamSize(501);
    EXPECT_EQ(m_Service->SendCustomEvent(&big), kResultTooLarge);
    EXPECT_EQ(m_Service->SendCustomEvent(nullptr), kResultInvalidArgument);
    EXPECT_TRUE(m_Service->PendingTypes().empty());

    // "own" has an entry of its own; "a" and "b" share the default budget of 100.
    JSONRead reader(R"({"analytics":{"events":{"custom_limits":{"own":{"max_event_per_hour":1}}}}})", 0);
    m_Service->ReadAnalyticsSection(reader);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_EQ(m_Service->SendCustomEventName(core::string("a")), kResultOk);
        ASSERT_EQ(m_Service->SendCustomEventName(core::string("b")), kResultOk);
    }
    EXPECT_EQ(m_Service->SendCustomEventName(core::string("b")), kResultRateLimited);
    EXPECT_EQ(m_Service->SendCustomEventName(core::string("own")), kResultOk);
    EXPECT_EQ(m_Service->SendCustomEventName(core::string("own")), kResultRateLimited);
    const std::vector<std::string> types = m_Service->PendingTypes();
    EXPECT_EQ(types.size(), 100u + 1 + 2); // 100 shared, "own", two limit events
    EXPECT_EQ(types.front(), "analytics.custom.v1");
}

TEST_F(EventSubmissionTest, CustomEventsAnswerUnavailableOrDisabled)
{
    JSONRead reader(R"({"analytics":{"enabled":false}})", 0);
    m_Service->ReadAnalyticsSection(reader);
    EXPECT_EQ(m_Service->SendCustomEventName(core::string("x")), kResultDisabled);
    EXPECT_EQ(m_Service->Transaction(core::string("p"), 1.0, core::string("EUR"), core::string(), core::string(), true),
              kResultDisabled);
    DropConnectSettings();
    EXPECT_EQ(m_Service->SendCustomEventName(core::string("x")), kResultUnavailable);
    EXPECT_TRUE(m_Service->PendingTypes().empty());
}

TEST_F(EventSubmissionTest, TransactionNeedsProductAndCurrencyAndCarriesANewId)
{
    EXPECT_EQ(m_Service->Transaction(core::string(), 1.0, core::string("EUR"), core::string(), core::string(), true),
              kResultInvalidArgument);
    EXPECT_EQ(m_Service->Transaction(core::string("p"), 1.0, core::string(), core::string(), core::string(), true),
              kResultInvalidArgument);
    EXPECT_TRUE(m_Service->PendingTypes().empty());
    ASSERT_EQ(m_Service->Transaction(core::string("p"), 1.5, core::string("EUR"), core::string(), core::string(), true),
              kResultOk);
    ASSERT_EQ(m_Service->Transaction(core::string("p"), 1.5, core::string("EUR"), core::string(), core::string(), true),
              kResultOk);
    const std::string first = m_Service->PendingJSON(0);
    EXPECT_NE(first.find("\"iap_service\":true"), std::string::npos);
    const size_t at = first.find("\"transactionid\":");
    ASSERT_NE(at, std::string::npos);
    const std::string second = m_Service->PendingJSON(1);
    EXPECT_NE(first.substr(at, 40), second.substr(second.find("\"transactionid\":"), 40));
}

TEST_F(EventSubmissionTest, SubmissionStampsKindAndTimesAndDropsWhileDisabled)
{
    CoreServiceTest::gNow = 2.5;
    BaseAnalyticsEvent flat("flat", 0);
    ASSERT_EQ(m_Service->SendEvent(flat, "", 0, false, false), 1u);
    BaseAnalyticsEvent wrapped("wrapped", 0);
    ASSERT_EQ(m_Service->SendEvent(wrapped, "", 2, false, false), 1u);
    EXPECT_EQ(m_Service->PendingKind(0), 0u);
    EXPECT_EQ(m_Service->PendingKind(1), 2u);
    EXPECT_NE(m_Service->PendingJSON(0).find("\"t_since_start\":2500000"), std::string::npos);
    EXPECT_NE(m_Service->PendingJSON(0).find("\"ts\":"), std::string::npos);
    EXPECT_EQ(m_Service->GetState(), kNotStarted);

    m_Service->SetEnabled(false);
    BaseAnalyticsEvent dropped("dropped", 0);
    EXPECT_EQ(m_Service->SendEvent(dropped, "", 1, false, false), 0u);
    EXPECT_EQ(m_Service->GetPendingCount(), 2u);
}

TEST_F(EventSubmissionTest, TheSubmittedTypeAndTextFollowThePrefixAndVersionWhetherTheLimitIsCheckedOrSkipped)
{
    CoreServiceTest::gNow = 1.25;
    struct Case
    {
        const char* prefix;
        uint32_t version;
        bool skipLimit;
        const char* type;
    };
    const Case cases[] = {
        {"", 1, false, "analytics.lap.v1"},         {"perf", 3, false, "perf.lap.v3"},
        {"perf", 3, true, "perf.lap.v3"},           {"", 10, true, "analytics.lap.v10"},
        {"", 4294967295u, false, "analytics.lap.v4294967295"}, {"perf", 0, false, "lap"},
    };
    for (const Case& c : cases)
    {
        BaseAnalyticsEventWithParam event("lap", 0);
        event.AddParam("n", 7);
        ASSERT_EQ(m_Service->SendEvent(event, c.prefix, c.version, false, c.skipLimit), 1u) << c.type;
        const size_t last = m_Service->GetPendingCount() - 1;
        EXPECT_EQ(m_Service->PendingTypes()[last], c.type);
        const std::string json = m_Service->PendingJSON(last);
        const std::string ts = json.substr(json.find("\"ts\":"));
        const std::string body = "\"n\":7," + ts.substr(0, ts.find(',')) + ",\"t_since_start\":1250000}";
        EXPECT_EQ(json, c.version == 0 ? "{\"type\":\"lap\"," + body
                                       : "{\"type\":\"" + std::string(c.type) + "\",\"msg\":{" + body + "}")
            << c.type;
    }
}

TEST_F(EventSubmissionTest, TheInterfaceIsPublishedAndForwardsParametersAndApiUsage)
{
    SendAnalyticsEvent("deviceStatus", "{\"vr_device\":\"x\",\"n\":2}");
    m_Service->SendApiUsage(core::string("Screen.Capture"));
    ASSERT_EQ(m_Service->PendingTypes(),
              std::vector<std::string>({"analytics.deviceStatus.v1", "analytics.apiUsage.v1"}));
    EXPECT_NE(m_Service->PendingJSON(0).find("\"vr_device\":\"x\",\"n\":2"), std::string::npos);
    EXPECT_NE(m_Service->PendingJSON(1).find("\"api_name\":\"Screen.Capture\""), std::string::npos);
    SendAnalyticsEvent("bad", "not json");
    EXPECT_EQ(m_Service->PendingTypes().size(), 3u);
    delete m_Service;
    m_Service = nullptr;
    SendAnalyticsEvent("after", "{}"); // cleared by the destructor: nothing
    m_Service = new TestAnalytics();
    EXPECT_TRUE(m_Service->PendingTypes().empty());
}

TEST(AnalyticsStates, CanChangeStateTable)
{
    struct Case
    {
        int32_t current;
        int32_t requested;
        bool enabled;
        bool applied;
        bool newSession;
        int32_t expected;
    };
    const Case cases[] = {
        {kRunning, kRunning, true, true, false, -1},
        {kNotStarted, kPrepared, true, false, false, kPrepared},
        {kStopped, kPrepared, true, false, false, kPrepared},
        {kNotStarted, kRunning, true, false, false, -1},
        {kStopped, kPaused, true, false, false, -1},
        {kPrepared, kPaused, true, false, false, -1},
        {kPrepared, kRunning, true, false, false, kAwaitingConfig},
        {kPrepared, kAwaitingConfig, true, false, false, kAwaitingConfig},
        {kPrepared, kStopped, true, false, false, kStopped},
        {kAwaitingConfig, kRunning, true, false, false, kRunning},
        {kAwaitingConfig, kRunning, false, false, false, kPaused},
        {kAwaitingConfig, kStopped, true, false, false, kStopped},
        {kRunning, kPaused, true, true, false, kPaused},
        {kRunning, kStopped, true, true, false, kStopped},
        {kPaused, kRunning, true, true, false, kRunning},
        {kPaused, kRunning, true, true, true, kAwaitingConfig},
        {kPaused, kRunning, true, false, false, kAwaitingConfig},
        {kPaused, kStopped, true, true, false, kStopped},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanChangeState(c.current, c.requested, c.enabled, c.applied, c.newSession), c.expected)
            << c.current << " -> " << c.requested;
}
} // namespace EventSubmissionTests
