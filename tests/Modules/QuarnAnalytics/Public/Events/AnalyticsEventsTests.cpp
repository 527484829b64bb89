// Analytics events as JSON text: the type envelope, parameters before the
// timestamps, the optional members, and the common header's key order.
#include <gtest/gtest.h>
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/Public/Events/CommonHeader.h"
#include "Modules/QuarnAnalytics/Public/Events/EventLimitEvents.h"

using namespace QuarnEngine::Analytics;

namespace
{
std::string Json(BaseAnalyticsEvent& event, uint32_t version = 1, const char* prefix = "analytics")
{
    core::string out;
    WriteEventJson(event, out, version, prefix);
    return out.c_str();
}

TEST(AnalyticsEventJsonTest, TypeNameAndMembersFollowVersionAndPrefix)
{
    BaseAnalyticsEventWithParam appStart("appStart", 1);
    appStart.AddParam<uint64_t>("previous_sessionid", 42);
    appStart.SetTimestamps(1700000000000, 5);
    core::string out;
    EXPECT_EQ(WriteEventJson(appStart, out, 1, "analytics"), core::string("analytics.appStart.v1"));
    EXPECT_EQ(std::string(out.c_str()),
              "{\"type\":\"analytics.appStart.v1\",\"msg\":{\"previous_sessionid\":42,\"ts\":1700000000000,\"t_since_start\":5}}");
    EXPECT_EQ(WriteEventJson(appStart, out, 3, nullptr), core::string("appStart.v3"));

    appStart.SetTimestamps(9, 0);
    EXPECT_EQ(WriteEventJson(appStart, out, 0, "analytics"), core::string("appStart"));
    EXPECT_EQ(std::string(out.c_str()), "{\"type\":\"appStart\",\"previous_sessionid\":42,\"ts\":9}") << "flat, no t_since_start";
}

TEST(AnalyticsEventJsonTest, EventsWithoutParametersWriteOnlyTheirTimestamps)
{
    BaseAnalyticsEventWithParam running("appRunning", 0);
    running.SetTimestamps(7, 0);
    EXPECT_EQ(Json(running), "{\"type\":\"analytics.appRunning.v1\",\"msg\":{\"ts\":7}}");
    BaseAnalyticsEvent pause("appPause", 1);
    pause.SetTimestamps(7, 3);
    EXPECT_EQ(Json(pause), "{\"type\":\"analytics.appPause.v1\",\"msg\":{\"ts\":7,\"t_since_start\":3}}");
}

TEST(AnalyticsEventJsonTest, CustomEventsNestTheirParametersAndEndWithTheName)
{
    UserCustomEvent bare("level_done");
    bare.SetTimestamps(7, 0);
    EXPECT_EQ(Json(bare), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":7,\"name\":\"level_done\"}}");

    UserCustomEvent event("level_done");
    event.SetTimestamps(7, 0);
    event.AddParam<int32_t>("score", -3);
    event.AddParam<core::string>("who", "ann");
    bool on = true;
    double half = 1.5;
    uint64_t largest = 18446744073709551615ull;
    JSONWrite& params = event.GetParamWriter();
    JSONValue* root = params.BeginField("nested", 0);
    params.TransferBool(on, "on");
    JSONValue* object = params.BeginField("list", 0);
    params.SetCurrentArray(2);
    params.TransferDouble(half, "data");
    params.TransferUInt64(largest, "data");
    params.EndField(object);
    params.EndField(root);
    EXPECT_TRUE(event.HasParam("score"));
    EXPECT_FALSE(event.HasParam("absent"));
    EXPECT_EQ(event.GetParamCount(), 3u);
    EXPECT_EQ(Json(event), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"custom_params\":{\"score\":-3,\"who\":\"ann\","
                           "\"nested\":{\"on\":true,\"list\":[1.5,18446744073709551615]}},\"ts\":7,\"name\":\"level_done\"}}");
}

TEST(AnalyticsEventJsonTest, ExternalWriterParametersBecomeTheEventsOwnMembers)
{
    JSONWrite writer;
    BaseAnalyticsEventWithParam usage(writer);
    usage.SetName("apiUsage");
    usage.AddParam<core::string>("api_name", "Send");
    usage.SetTimestamps(1, 0);
    EXPECT_EQ(Json(usage), "{\"type\":\"analytics.apiUsage.v1\",\"msg\":{\"api_name\":\"Send\",\"ts\":1}}");
}

TEST(AnalyticsEventJsonTest, TransactionReceiptIsWrittenOnlyWithItsNonEmptyParts)
{
    TransactionEvent event;
    event.SetTimestamps(2, 0);
    event.productId = "gem";
    event.amount = 1.5;
    event.currency = "EUR";
    event.transactionId = 77;
    event.iapService = 1;
    const std::string head = "{\"type\":\"analytics.transaction.v1\",\"msg\":{\"ts\":2,\"productid\":\"gem\",\"amount\":1.5,"
                             "\"currency\":\"EUR\",\"transactionid\":77,\"iap_service\":true";
    EXPECT_EQ(Json(event), head + "}}");
    event.receipt.signature = "sig";
    EXPECT_EQ(Json(event), head + ",\"receipt\":{\"signature\":\"sig\"}}}");
    event.receipt.data = "d";
    EXPECT_EQ(Json(event), head + ",\"receipt\":{\"data\":\"d\",\"signature\":\"sig\"}}}");
}

TEST(CommonHeaderTest, OptionalMembersAppearOnlyWhenSetAndKeysKeepTheirOrder)
{
    CommonHeader header;
    header.appId = "app";
    header.userId = "user";
    header.sessionId = 5;
    header.sdkVersion = "q1.0";
    header.platform = "iPhonePlayer";
    header.platformId = 8;
    core::string out;
    CommonHeaderToJson(header, out);
    EXPECT_EQ(std::string(out.c_str()), "{\"appid\":\"app\",\"userid\":\"user\",\"sessionid\":5,\"sdk_ver\":\"q1.0\","
                                        "\"platform\":\"iPhonePlayer\",\"platformid\":8}");

    header.sessionCount = 3;
    header.debugDevice = true;
    header.cloudUserId = "cu";
    header.cloudProjectId = "cp";
    header.organizationId = "or";
    header.localProjectId = "lp";
    header.buildGuid = "bg";
    header.machineId = "mi";
    header.deviceId = "di";
    header.hubSessionGuid = "hs";
    header.serviceDisabled = true;
    header.sessionTags.insert("beta");
    CommonHeaderToJson(header, out);
    EXPECT_EQ(std::string(out.c_str()),
              "{\"appid\":\"app\",\"userid\":\"user\",\"sessionid\":5,\"session_count\":3,\"sdk_ver\":\"q1.0\",\"debug_device\":true,"
              "\"platform\":\"iPhonePlayer\",\"platformid\":8,\"clouduserid\":\"cu\",\"cloudprojectid\":\"cp\","
              "\"organizationid\":\"or\",\"localprojectid\":\"lp\",\"build_guid\":\"bg\",\"machineid\":\"mi\",\"deviceid\":\"di\","
              "\"hub_session_guid\":\"hs\",\"service_disabled\":true,\"session_tags\":[\"beta\"]}");
}
} // namespace

namespace
{
TEST(EventLimitEventsTest, NamesVersionAndMembersInOrder)
{
    EventLimitReachedEvent reached(100, 1200, 3598800, "level_done", false);
    reached.SetTimestamps(4, 0);
    core::string out;
    EXPECT_EQ(WriteEventJson(reached, out, EventLimitReachedEvent::kVersion, "analytics"), core::string("eventLimitReached"));
    EXPECT_EQ(std::string(out.c_str()), "{\"type\":\"eventLimitReached\",\"ts\":4,\"limit\":100,\"time_remaining_in_msec\":1200,"
                                        "\"limit_reached_in_msec\":3598800,\"name\":\"level_done\"}");
    EventLimitReachedEvent customReached(5, 1, 3599999, "", true);
    customReached.SetTimestamps(4, 0);
    WriteEventJson(customReached, out, EventLimitReachedEvent::kVersion, "analytics");
    EXPECT_EQ(std::string(out.c_str()), "{\"type\":\"customLimitReached\",\"ts\":4,\"limit\":5,\"time_remaining_in_msec\":1,"
                                        "\"limit_reached_in_msec\":3599999}");

    EventLimitResumedEvent resumed(3, "level_done", false);
    resumed.SetTimestamps(4, 0);
    WriteEventJson(resumed, out, EventLimitResumedEvent::kVersion, "analytics");
    EXPECT_EQ(std::string(out.c_str()), "{\"type\":\"eventLimitResumed\",\"ts\":4,\"dropped_events\":3,\"name\":\"level_done\"}");
    EventLimitResumedEvent customResumed(1, "", true);
    EXPECT_EQ(customResumed.GetName(), core::string("customLimitResumed"));
}
} // namespace
