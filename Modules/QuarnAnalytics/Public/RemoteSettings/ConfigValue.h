#pragma once
// The records the "connect" section of the analytics configuration is read
// into, with their defaults, and the per-event limit records that the
// "analytics" section uses as well. A document is read over the current
// values: a missing or unreadable member keeps its field.
#include <cstdint>
#include <map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

class JSONRead;

struct EventDataConfig
{
    core::string collectorName;
    core::string histogramThresholds;
    float interval = 0.0f;
    float period = 0.0f;
    bool custom = false;
};

struct LimitEventConfig
{
    bool enabled = true;
    // The longest accepted event name, in bytes.
    uint32_t limits = 100;
    uint32_t maxEventPerHour = 100;
    uint32_t maxNumOfItems = 10;
    uint32_t maxTotalItemsSize = 500;
    EventDataConfig continuousEventConfig;
};

// Event name to its limits, in name order.
using NamedLimitEventConfig =
    std::map<core::string, LimitEventConfig, std::less<core::string>, LabelledAllocator<std::pair<const core::string, LimitEventConfig>>>;

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t maxKBytesInGroup = 300;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;
};

struct SessionConfig
{
    SessionConfig();
    int32_t resumeTimeoutInSec = 1800;
    dynamic_array<int32_t> dispatchRetryInSec;
    GroupingConfig grouping;
};

struct EventsConfig
{
    EventsConfig();
    NamedLimitEventConfig limits;
};

struct ConfigValue
{
    ConfigValue();
    // Every default: only at construction, later documents change only what they hold.
    void SetDefaults();

    bool enabled = true;
    core::string eventsEndPoint;
    core::string eventsNewEndPoint;
    core::string configEndPoint;
    bool limitUserTracking = false;
    bool playerOptedOut = false;
    int32_t protocolVersion = -1;
    dynamic_array<int32_t> appRunningTimeoutInSec;
    SessionConfig session;
    EventsConfig events;
};

// The "analytics" section: {"enabled", "events": {"custom_event" (the
// limits of custom events without an entry of their own), "custom_limits",
// "limits"}}.
struct AnalyticsEventsConfig
{
    LimitEventConfig customEvent;
    NamedLimitEventConfig customLimits;
    NamedLimitEventConfig limits;
};

struct AnalyticsConfigValue
{
    bool enabled = true;
    AnalyticsEventsConfig events;
};

// Reads the member of that name of the reader's current object over value;
// nothing changes when the current node is no object or has no such member.
void ReadConfigValue(JSONRead& reader, ConfigValue& value, const char* memberName);
void ReadAnalyticsConfigValue(JSONRead& reader, AnalyticsConfigValue& value, const char* memberName);
// The member as a map: null empties it; an object gives one entry per member
// (a repeated name: the later wins); an array of {"first": name, "second":
// limits} one per element that is an object (a repeated name: the earlier
// wins); any other value logs "Unexpected node type." and keeps the map.
void ReadNamedLimitEventConfig(JSONRead& reader, NamedLimitEventConfig& map, const char* memberName);
// The members of the reader's current object over config.
void ReadLimitEventConfig(JSONRead& reader, LimitEventConfig& config);
