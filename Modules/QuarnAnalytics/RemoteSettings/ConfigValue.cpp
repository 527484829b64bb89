#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/QuarnAnalytics/RemoteSettings/PairArrayRead.h"

namespace
{
// Of a list member, only the first entries count.
constexpr uint64_t kMaxListEntries = 20;

const int32_t kDefaultAppRunningTimeouts[] = {60, 120, 120, 300, 600, 900};
const int32_t kDefaultDispatchRetries[] = {1, 2, 30, 60, 120, 300};

template <size_t N>
void AssignList(dynamic_array<int32_t>& list, const int32_t (&values)[N])
{
    list.clear();
    for (const int32_t value : values)
        list.push_back(value);
}

// The non-zero entries among the member's first 20 replace the list; none
// (absent, empty, only zeros) keep it.
void ReadIntervalList(JSONRead& reader, dynamic_array<int32_t>& list, const char* name)
{
    dynamic_array<int32_t> read(kMemTempAlloc);
    reader.Transfer(read, name);
    dynamic_array<int32_t> taken(kMemTempAlloc);
    for (uint64_t i = 0; i < read.size() && i < kMaxListEntries; ++i)
    {
        if (read[i] != 0)
            taken.push_back(read[i]);
    }
    if (taken.empty())
        return;
    list.clear();
    for (const int32_t value : taken)
        list.push_back(value);
}

// The member's members, when it is an object; anything else changes nothing.
template <class Read>
void ReadNested(JSONRead& reader, const char* name, const char* typeName, Read read)
{
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(name, 0, typeName, false, scope))
        return;
    if (reader.GetCurrentNodeKind() == JSONRead::NodeKind::kObject)
        read();
    reader.EndMember(scope);
}

void ReadEventDataConfig(JSONRead& reader, EventDataConfig& config)
{
    reader.TransferString(config.collectorName, "collector_name");
    reader.TransferFloat(config.interval, "interval");
    reader.TransferFloat(config.period, "period");
    reader.TransferBool(config.custom, "custom");
    reader.TransferString(config.histogramThresholds, "histogram_thresholds");
}

void ReadGroupingConfig(JSONRead& reader, GroupingConfig& grouping)
{
    reader.TransferUInt32(grouping.maxNumInQueue, "max_num_in_queue");
    reader.TransferUInt32(grouping.maxNumInGroup, "max_num_in_group");
    reader.TransferUInt32(grouping.maxKBytesInGroup, "max_kbytes_in_group");
    reader.TransferUInt32(grouping.maxTimeoutInSec, "max_timeout_in_sec");
    reader.TransferUInt32(grouping.archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    reader.TransferUInt32(grouping.maxContinuousRequest, "max_continuous_request");
    reader.TransferUInt32(grouping.maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

void ReadSessionConfig(JSONRead& reader, SessionConfig& session)
{
    int32_t resumeTimeout = 0;
    reader.TransferInt32(resumeTimeout, "resume_timeout_in_sec");
    if (resumeTimeout != 0)
        session.resumeTimeoutInSec = resumeTimeout;
    ReadIntervalList(reader, session.dispatchRetryInSec, "dispatch_retry_in_sec");
    ReadNested(reader, "grouping", "GroupingConfig", [&] { ReadGroupingConfig(reader, session.grouping); });
}

struct ObjectFormState
{
    NamedLimitEventConfig* map;
};

void ReadObjectFormEntry(JSONRead& reader, const char* name, void* userData)
{
    LimitEventConfig record;
    if (reader.GetCurrentNodeKind() == JSONRead::NodeKind::kObject)
        ReadLimitEventConfig(reader, record);
    NamedLimitEventConfig& map = *static_cast<ObjectFormState*>(userData)->map;
    map.insert_or_assign(core::string(name, map.get_allocator().GetLabel()), record);
}
} // namespace

SessionConfig::SessionConfig() : dispatchRetryInSec(kMemCloudService)
{
}

EventsConfig::EventsConfig() : limits(LabelledAllocator<std::pair<const core::string, LimitEventConfig>>(kMemCloudService))
{
}

ConfigValue::ConfigValue()
    : eventsEndPoint(kMemCloudService)
    , eventsNewEndPoint(kMemCloudService)
    , configEndPoint(kMemCloudService)
    , appRunningTimeoutInSec(kMemCloudService)
{
    SetDefaults();
}

void ConfigValue::SetDefaults()
{
    enabled = true;
    eventsEndPoint.clear();
    eventsNewEndPoint.clear();
    configEndPoint.clear();
    limitUserTracking = false;
    playerOptedOut = false;
    protocolVersion = -1;
    AssignList(appRunningTimeoutInSec, kDefaultAppRunningTimeouts);
    session.resumeTimeoutInSec = 1800;
    AssignList(session.dispatchRetryInSec, kDefaultDispatchRetries);
    session.grouping = GroupingConfig();
    events.limits.clear();
}

void ReadLimitEventConfig(JSONRead& reader, LimitEventConfig& config)
{
    reader.TransferBool(config.enabled, "enabled");
    reader.TransferUInt32(config.limits, "limits");
    reader.TransferUInt32(config.maxEventPerHour, "max_event_per_hour");
    reader.TransferUInt32(config.maxNumOfItems, "max_num_of_items");
    reader.TransferUInt32(config.maxTotalItemsSize, "max_total_items_size");
    ReadNested(reader, "continuous_event_config", "EventDataConfig", [&] { ReadEventDataConfig(reader, config.continuousEventConfig); });
}

void ReadNamedLimitEventConfig(JSONRead& reader, NamedLimitEventConfig& map, const char* memberName)
{
    JSONRead::MemberScope scope;
    if (!reader.BeginMember(memberName, 0, "NamedLimitEventConfig", false, scope))
        return;
    if (reader.GetCurrentNodeKind() == JSONRead::NodeKind::kObject)
    {
        map.clear();
        ObjectFormState state{&map};
        reader.VisitMembers(&ReadObjectFormEntry, &state);
        reader.EndMember(scope);
        return;
    }
    ReadPairArrayIntoMap(reader, map, [&](LimitEventConfig& record) {
        ReadNested(reader, "second", "LimitEventConfig", [&] { ReadLimitEventConfig(reader, record); });
    });
    reader.EndMember(scope);
}

void ReadConfigValue(JSONRead& reader, ConfigValue& value, const char* memberName)
{
    if (reader.GetCurrentNodeKind() != JSONRead::NodeKind::kObject)
        return;
    ReadNested(reader, memberName, "ConfigValue", [&] {
        reader.TransferBool(value.enabled, "enabled");
        reader.TransferBool(value.limitUserTracking, "limit_user_tracking");
        reader.TransferBool(value.playerOptedOut, "player_opted_out");
        reader.TransferString(value.configEndPoint, "config_end_point");
        reader.TransferString(value.eventsEndPoint, "events_end_point");
        reader.TransferString(value.eventsNewEndPoint, "events_new_end_point");
        reader.TransferInt32(value.protocolVersion, "protocol_version");
        ReadIntervalList(reader, value.appRunningTimeoutInSec, "app_running_timeout_in_sec");
        ReadNested(reader, "session", "SessionConfig", [&] { ReadSessionConfig(reader, value.session); });
        ReadNested(reader, "events", "EventsConfig", [&] { ReadNamedLimitEventConfig(reader, value.events.limits, "limits"); });
    });
}

void ReadAnalyticsConfigValue(JSONRead& reader, AnalyticsConfigValue& value, const char* memberName)
{
    if (reader.GetCurrentNodeKind() != JSONRead::NodeKind::kObject)
        return;
    ReadNested(reader, memberName, "ConfigValue", [&] {
        reader.TransferBool(value.enabled, "enabled");
        ReadNested(reader, "events", "EventsConfig", [&] {
            ReadNested(reader, "custom_event", "LimitEventConfig",
                       [&] { ReadLimitEventConfig(reader, value.events.customEvent); });
            ReadNamedLimitEventConfig(reader, value.events.customLimits, "custom_limits");
            ReadNamedLimitEventConfig(reader, value.events.limits, "limits");
        });
    });
}
