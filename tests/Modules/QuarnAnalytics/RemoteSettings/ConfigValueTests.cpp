/*
 * Parses small JSON documents into ConfigValue and NamedLimitEventConfig, and turns
 * PersistentValues into text and back, checking which values a document overwrites, which it
 * leaves alone and which fall back to defaults. ReadConnect and ReadLimits do the parsing and pass
 * the reader on with the member name to look for. Several tests read more than one document into
 * the same target, so the order of those reads matters: what a later one leaves untouched still
 * carries the earlier one's values. The expected default lists are shared constants, while the
 * persistent values are mostly compared as exact text.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Modules/QuarnAnalytics/RemoteSettings/PersistentValues.h"
#include "tests/Support/LogCapture.h"

namespace ConfigValueTests
{
using QuarnEngine::Analytics::PersistentValues;

// Copies into a standard vector so that the expectations can compare whole lists with == and print
// both sides when they differ.
std::vector<int32_t> List(const dynamic_array<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

// A parse error ends only this helper, because ASSERT returns from the function it stands in. The
// calling test then goes on with an unchanged value, so its later expectations may fail as well.
void ReadConnect(ConfigValue& value, const char* document)
{
    JSONRead reader(document, 0);
    ASSERT_FALSE(reader.HasParseError()) << document;
    ReadConfigValue(reader, value, "connect");
}

// The map is passed on as it stands, without clearing, so a test can see whether a document
// replaces, keeps or empties the entries read before.
void ReadLimits(NamedLimitEventConfig& map, const char* document)
{
    JSONRead reader(document, 0);
    ASSERT_FALSE(reader.HasParseError()) << document;
    ReadNamedLimitEventConfig(reader, map, "limits");
}

const std::vector<int32_t> kDefaultRunning = {60, 120, 120, 300, 600, 900};
const std::vector<int32_t> kDefaultRetries = {1, 2, 30, 60, 120, 300};

TEST(ConfigValue, HoldsEveryDefault)
{
    const ConfigValue value;
    EXPECT_TRUE(value.enabled);
    EXPECT_TRUE(value.eventsEndPoint.empty());
    EXPECT_TRUE(value.eventsNewEndPoint.empty());
    EXPECT_TRUE(value.configEndPoint.empty());
    EXPECT_FALSE(value.limitUserTracking);
    EXPECT_FALSE(value.playerOptedOut);
    EXPECT_EQ(value.protocolVersion, -1);
    EXPECT_EQ(List(value.appRunningTimeoutInSec), kDefaultRunning);
    EXPECT_EQ(value.session.resumeTimeoutInSec, 1800);
    EXPECT_EQ(List(value.session.dispatchRetryInSec), kDefaultRetries);
    const GroupingConfig& g = value.session.grouping;
    // Both sides list the seven fields in the same order, so one comparison covers them and a
    // failure prints them together. The expiry of 2592000 seconds is 30 days.
    EXPECT_EQ(std::vector<uint32_t>({g.maxNumInQueue, g.maxNumInGroup, g.maxKBytesInGroup, g.maxTimeoutInSec, g.archivedSessionExpiryTimeInSec,
                                     g.maxContinuousRequest, g.maxContinuousRequestTimeoutInSec}),
              std::vector<uint32_t>({300, 30, 300, 300, 2592000, 20, 60}));
    EXPECT_TRUE(value.events.limits.empty());
}

TEST(ConfigValue, IntervalListsTakeTheNonZeroEntriesOfTheFirstTwenty)
{
    // Builds "[1,2,...,25]", where the last number is followed by the bracket instead of a comma.
    // The numbers 1 to 20 are also collected as the expected result, so 21 to 25 must be dropped.
    std::string twentyFive = "[";
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 25; ++i)
    {
        twentyFive += std::to_string(i) + (i < 25 ? "," : "]");
        if (i <= 20)
            firstTwenty.push_back(i);
    }
    struct Case
    {
        std::string list;
        std::vector<int32_t> expected;
    };
    // A list with nothing but zeros, or with nothing at all, leaves the default in place. Zeros
    // among other numbers are skipped, so [0, 45, 0, 90] gives 45 and 90, and a quoted number is
    // converted.
    const Case cases[] = {
        {"[0, 0]", kDefaultRunning},
        {"[]", kDefaultRunning},
        {"[0, 45, 0, 90]", {45, 90}},
        {twentyFive, firstTwenty},
        {"[\"30\", 0]", {30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        ConfigValue value;
        // The same list goes into both interval members, one directly under "connect" and one
        // inside "session". The three closing braces end the session, the connect object and the
        // document.
        const std::string document = R"({"connect": {"app_running_timeout_in_sec": )" + c.list + R"(, "session": {"dispatch_retry_in_sec": )" +
                                     c.list + "}}}";
        ReadConnect(value, document.c_str());
        EXPECT_EQ(List(value.appRunningTimeoutInSec), c.expected);
        // In the cases, kDefaultRunning also marks "the default is kept". The retry list has a
        // default of its own, so that marker is swapped for kDefaultRetries here.
        EXPECT_EQ(List(value.session.dispatchRetryInSec), c.expected == kDefaultRunning ? kDefaultRetries : c.expected);
    }
}

TEST(ConfigValue, ReadsMembersOverTheCurrentValues)
{
    ConfigValue value;
    // The members use mixed JSON kinds on purpose: 0 and 1 as well as the text "true" are taken as
    // booleans, and the texts "3" and "12" as numbers.
    ReadConnect(value, R"({"connect": {"enabled": 0, "limit_user_tracking": "true", "player_opted_out": 1, "protocol_version": "3",
        "config_end_point": "https://c", "events_end_point": "https://e", "events_new_end_point": "https://n",
        "session": {"resume_timeout_in_sec": 0, "grouping": {"max_num_in_queue": "12", "max_continuous_request": 4}},
        "events": {"limits": {"custom": {"max_event_per_hour": 7}}}}})");
    EXPECT_FALSE(value.enabled);
    EXPECT_TRUE(value.limitUserTracking);
    EXPECT_TRUE(value.playerOptedOut);
    EXPECT_EQ(value.protocolVersion, 3);
    EXPECT_EQ(std::string(value.configEndPoint.c_str()), "https://c");
    EXPECT_EQ(std::string(value.eventsEndPoint.c_str()), "https://e");
    EXPECT_EQ(std::string(value.eventsNewEndPoint.c_str()), "https://n");
    EXPECT_EQ(value.session.resumeTimeoutInSec, 1800); // 0 keeps it
    EXPECT_EQ(value.session.grouping.maxNumInQueue, 12u);
    EXPECT_EQ(value.session.grouping.maxContinuousRequest, 4u);
    // The grouping object in the document names two other members, so this one stays at its
    // default of 30.
    EXPECT_EQ(value.session.grouping.maxNumInGroup, 30u);
    ASSERT_EQ(value.events.limits.size(), 1u);
    EXPECT_EQ(value.events.limits.begin()->second.maxEventPerHour, 7u);

    // A second document without "session" keeps every session value of the first.
    ReadConnect(value, R"({"connect": {"session": {"resume_timeout_in_sec": 60, "dispatch_retry_in_sec": [5]}}})");
    ReadConnect(value, R"({"connect": {"enabled": true}})");
    EXPECT_TRUE(value.enabled);
    EXPECT_EQ(value.session.resumeTimeoutInSec, 60);
    EXPECT_EQ(List(value.session.dispatchRetryInSec), std::vector<int32_t>({5}));
    // Set by the first document. The session object read after it has no "grouping" and the last
    // document has no session, so 12 survives both.
    EXPECT_EQ(value.session.grouping.maxNumInQueue, 12u);
    EXPECT_EQ(value.events.limits.size(), 1u);
}

TEST(ConfigValue, NothingChangesWithoutAConnectObject)
{
    for (const char* document : {"[1, 2]", "5", R"({"other": {"enabled": false}})", R"({"connect": 5})", R"({"connect": [{"enabled": false}]})"})
    {
        SCOPED_TRACE(document);
        ConfigValue value;
        // Differs from the default of -1, so the check below would also notice a read that resets
        // the value to its defaults instead of leaving it alone.
        value.protocolVersion = 9;
        ReadConnect(value, document);
        EXPECT_TRUE(value.enabled);
        EXPECT_EQ(value.protocolVersion, 9);
        EXPECT_EQ(List(value.appRunningTimeoutInSec), kDefaultRunning);
    }
}

TEST(NamedLimitEventConfig, ReadsTheObjectAndArrayFormsNullAndOtherValues)
{
    NamedLimitEventConfig map;
    // In the object form the names are the keys. "a" appears twice and ends with limits 2, while
    // the empty object for "b" still makes an entry, filled with the defaults.
    ReadLimits(map, R"({"limits": {"a": {"limits": 1}, "b": {}, "a": {"limits": 2}}})");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(core::string("a")).limits, 2u); // the later wins
    const LimitEventConfig& empty = map.at(core::string("b"));
    EXPECT_TRUE(empty.enabled);
    EXPECT_EQ(empty.limits, 100u);
    EXPECT_EQ(empty.maxEventPerHour, 100u);
    EXPECT_EQ(empty.maxNumOfItems, 10u);
    EXPECT_EQ(empty.maxTotalItemsSize, 500u);

    // In the array form each entry is a first/second pair. The number 12 becomes the name "12",
    // and a pair without "first" gets the empty name. "b" from the previous document is gone
    // afterwards, so an array replaces the map instead of adding to it.
    ReadLimits(map, R"({"limits": [{"first": "a", "second": {"limits": 1}}, {"first": "a", "second": {"limits": 2}}, 7, "x",
        {"first": 12, "second": {"enabled": false, "continuous_event_config": {"collector_name": "fps", "interval": 0.5,
         "period": "2", "custom": true, "histogram_thresholds": "1;2"}}}, {"second": {}}]})");
    ASSERT_EQ(map.size(), 3u); // "a", "12" and the empty name; the non-objects add nothing
    EXPECT_EQ(map.at(core::string("a")).limits, 1u); // the earlier wins
    const LimitEventConfig& twelve = map.at(core::string("12"));
    EXPECT_FALSE(twelve.enabled);
    EXPECT_EQ(std::string(twelve.continuousEventConfig.collectorName.c_str()), "fps");
    EXPECT_FLOAT_EQ(twelve.continuousEventConfig.interval, 0.5f);
    EXPECT_FLOAT_EQ(twelve.continuousEventConfig.period, 2.0f);
    EXPECT_TRUE(twelve.continuousEventConfig.custom);
    EXPECT_EQ(std::string(twelve.continuousEventConfig.histogramThresholds.c_str()), "1;2");
    EXPECT_EQ(map.count(core::string("")), 1u);

    {
        // The inner scope limits the capture to this one read, so the count of 1 is the message
        // for the unexpected number and nothing else.
        ScopedLogCapture log;
        ReadLimits(map, R"({"limits": 5})");
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining("Unexpected node type."), 1u);
    }
    EXPECT_EQ(map.size(), 3u);
    // A missing member and a null one differ: without "limits" the three entries stay, while an
    // explicit null empties the map.
    ReadLimits(map, R"({"other": null})");
    EXPECT_EQ(map.size(), 3u);
    ReadLimits(map, R"({"limits": null})");
    EXPECT_TRUE(map.empty());
}

TEST(PersistentValues, WritesTheCompactTextInMemberOrderAndReadsItBack)
{
    PersistentValues values;
    // Comparing the exact text fixes the member order and the absence of spaces, and shows that
    // empty members are written out rather than left out.
    EXPECT_EQ(std::string(PersistentValuesToText(values).c_str()),
              R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"","app_ver":"","registered_events":[]})");
    values.configEtag = "W/\"e1\"";
    // Larger than 2147483647, the highest signed 32-bit value; written as signed it would come out
    // as -294967296.
    values.appInfoHash = 4000000000u;
    values.appInstalled = true;
    values.engineVersion = "1.6.0";
    values.appVersion = "2.1";
    // "b" goes in before "a", yet the text lists "a" first: events are written in name order, not
    // in the order they were added.
    values.registeredEvents[core::string("b")] = -3;
    values.registeredEvents[core::string("a")] = 7;
    const core::string text = PersistentValuesToText(values);
    EXPECT_EQ(std::string(text.c_str()), R"({"config_etag":"W/\"e1\"","app_info_hash":4000000000,"app_installed":true,"engine_ver":"1.6.0",)"
                                         R"("app_ver":"2.1","registered_events":[{"first":"a","second":7},{"first":"b","second":-3}]})");
    PersistentValues copy;
    ASSERT_TRUE(ReadPersistentValuesFromText(copy, text));
    EXPECT_EQ(std::string(PersistentValuesToText(copy).c_str()), std::string(text.c_str()));
}

TEST(PersistentValues, EmptyTextFailsAndResetKeepsVersionsAndEvents)
{
    PersistentValues values;
    values.configEtag = "tag";
    values.appInfoHash = 5;
    values.appInstalled = true;
    values.engineVersion = "1";
    values.appVersion = "2";
    values.registeredEvents[core::string("e")] = 1;
    // Empty text is reported as a failure and the tag read before survives, so a caller keeps what
    // it had.
    EXPECT_FALSE(ReadPersistentValuesFromText(values, core::string()));
    EXPECT_EQ(std::string(values.configEtag.c_str()), "tag");
    values.Reset();
    EXPECT_EQ(std::string(PersistentValuesToText(values).c_str()),
              R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"1","app_ver":"2","registered_events":[{"first":"e","second":1}]})");
}

TEST(PersistentValues, RegisteredEventsKeepTheFirstOfARepeatedNameAndIgnoreOtherKinds)
{
    PersistentValues values;
    // "x" keeps 1 from its first pair, the bare 3 is skipped, and the last pair is converted on
    // both sides, to the name "4" with the value 5.
    ASSERT_TRUE(ReadPersistentValuesFromText(
        values, core::string(R"({"registered_events":[{"first":"x","second":1},{"first":"x","second":2},3,{"first":4,"second":"5"}]})")));
    ASSERT_EQ(values.registeredEvents.size(), 2u);
    EXPECT_EQ(values.registeredEvents.at(core::string("x")), 1);
    EXPECT_EQ(values.registeredEvents.at(core::string("4")), 5);
    {
        ScopedLogCapture log;
        // An object in place of the array is logged but does not fail the read: the result is
        // still true and the two events stay. The null read further down is what clears them.
        ASSERT_TRUE(ReadPersistentValuesFromText(values, core::string(R"({"registered_events":{"x":1}})")));
        EXPECT_EQ(log.CountContaining("Unexpected node type."), 1u);
    }
    EXPECT_EQ(values.registeredEvents.size(), 2u);
    ASSERT_TRUE(ReadPersistentValuesFromText(values, core::string(R"({"registered_events":null})")));
    EXPECT_TRUE(values.registeredEvents.empty());
}
} // namespace ConfigValueTests
