#include "Modules/QuarnAnalytics/CoreStats/BaseQuarnAnalytics.h"
#include <cstdio>
#include <cstring>
#include "Modules/QuarnAnalytics/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/QuarnAnalytics/Public/Events/EventLimitEvents.h"
#include "Runtime/Threads/TimeTicks.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
constexpr uint64_t kWindowMs = 3600000;
constexpr uint32_t kMaxRegisteredPerHour = 10000;
constexpr uint32_t kMaxRegisteredParameters = 1000;

LimitEventConfig DefaultRegisteredLimit()
{
    LimitEventConfig config;
    config.enabled = true;
    config.limits = 100;
    config.maxEventPerHour = BaseQuarnAnalytics::kDefaultEventsPerHour;
    config.maxNumOfItems = BaseQuarnAnalytics::kDefaultMaxParameters;
    config.maxTotalItemsSize = 500;
    return config;
}

LimitEventConfig& FindOrCreateLimit(NamedLimitEventConfig& limits, const core::string& name)
{
    auto it = limits.find(name);
    if (it == limits.end())
        it = limits.emplace(name, DefaultRegisteredLimit()).first;
    return it->second;
}

uint64_t StartupMilliseconds()
{
    return static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
}
} // namespace

int32_t CanChangeState(int32_t current, int32_t requested, bool enabled, bool applied, bool newSession)
{
    if (current == requested)
        return -1;
    switch (current)
    {
        case kNotStarted:
        case kStopped:
            return requested == kPrepared ? kPrepared : -1;
        case kPrepared:
            if (requested == kPaused)
                return -1;
            return requested == kRunning ? kAwaitingConfig : requested;
        case kAwaitingConfig:
            if (requested == kRunning)
                return enabled ? kRunning : kPaused;
            return requested;
        case kPaused:
            if (requested == kRunning)
                return applied && !newSession ? kRunning : kAwaitingConfig;
            return requested;
        default:
            return requested;
    }
}

core::string FormatEventName(const core::string& name, uint32_t version, const char* prefix)
{
    const char* usedPrefix = prefix != nullptr && prefix[0] != '\0' ? prefix : "analytics";
    core::string out(usedPrefix);
    out += '.';
    out += name;
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), ".v%u", version);
    out += suffix;
    return out;
}

void ParseEventName(const core::string& text, core::string& prefix, core::string& name, uint32_t& version)
{
    std::vector<core::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t dot = text.find('.', start);
        if (dot == core::string::npos)
        {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    if (parts.size() < 2)
    {
        name = text;
        return;
    }
    prefix = parts[0];
    name = parts[1];
    if (parts.size() < 3)
        return;
    // Decimal value of the leading digits once every "v" is gone; none: 0.
    uint64_t value = 0;
    for (char c : parts[2])
    {
        if (c == 'v')
            continue;
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
        {
            value = UINT32_MAX;
            break;
        }
    }
    version = static_cast<uint32_t>(value);
}

BaseQuarnAnalytics::BaseQuarnAnalytics() : m_Manager(this)
{
}

BaseQuarnAnalytics::~BaseQuarnAnalytics()
{
    DiscardPendingEvents();
}

uint32_t BaseQuarnAnalytics::SendEvent(BaseAnalyticsEvent& event, const char* prefix, uint32_t version, bool deliverNow,
                                       bool skipLimit)
{
    if (!skipLimit && CheckEventLimit(event.GetName(), version, prefix, true) != kResultOk)
        return 0;
    event.SetTimestamps(GetAnalyticsClockMs(), static_cast<uint64_t>(GetTimeSinceStartup() * 1000000.0));
    const char* usedPrefix = prefix != nullptr && prefix[0] != '\0' ? prefix : m_EventPrefix;
    core::string json;
    core::string type = WriteEventJson(event, json, version, usedPrefix);
    DispatchEventData* record = DispatchEventData::Create(type, json, static_cast<uint32_t>(event.GetDispatchFlags()),
                                                          version != 0 ? kDispatchEventKindGrouped : 0);
    return QueueDispatchEventData(record, deliverNow);
}

uint32_t BaseQuarnAnalytics::QueueEvent(BaseAnalyticsEvent& event, bool deliverNow)
{
    return SendEvent(event, m_EventPrefix, m_EventVersion, deliverNow, false);
}

uint32_t BaseQuarnAnalytics::QueueDispatchEventData(DispatchEventData* record, bool deliverNow)
{
    if (!IsServiceEnabledFlag() || !IsAnyServiceEnabled())
    {
        record->Release();
        return 0;
    }
    const bool forced = (record->GetFlags() & kDispatchEventForce) != 0;
    if ((m_DispatcherService.IsInitialized() || forced) && (deliverNow || GetState() == kRunning))
    {
        const bool accepted = m_DispatcherService.QueueEvent(record);
        record->Release();
        return accepted ? 1 : 0;
    }
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    m_Pending.push_back(record);
    return 1;
}

uint32_t BaseQuarnAnalytics::CheckEventLimit(const core::string& name, uint32_t version, const char* prefix,
                                             bool createMissing)
{
    const core::string formatted = FormatEventName(name, version, prefix);
    auto registered = m_RegisteredLimits.find(formatted);
    if (registered == m_RegisteredLimits.end())
    {
        if (!createMissing)
            return kResultDisabled;
        registered = m_RegisteredLimits.emplace(formatted, DefaultRegisteredLimit()).first;
    }
    const LimitEventConfig* entry = &registered->second;
    const NamedLimitEventConfig& connectLimits = m_ConnectConfig.events.limits;
    auto overriding = connectLimits.find(formatted);
    if (overriding != connectLimits.end())
        entry = &overriding->second;
    // Copied: the rate check may send limit events, which reach this table again.
    const LimitEventConfig limit = *entry;
    LimitState& state = m_LimitStates[formatted];
    if (!limit.enabled)
        return kResultDisabled;
    if (formatted.size() > limit.limits)
        return kResultTooLarge;
    return CheckRateWindow(limit.maxEventPerHour, state, formatted, false) ? kResultOk : kResultRateLimited;
}

bool BaseQuarnAnalytics::CheckRateWindow(uint32_t limitPerHour, LimitState& state, const core::string& name, bool custom)
{
    const uint64_t now = StartupMilliseconds();
    const uint64_t elapsed = now - state.windowStart;
    if (elapsed < kWindowMs)
    {
        if (static_cast<uint64_t>(state.count) + 1 > limitPerHour)
        {
            if (state.dropped++ == 0)
            {
                EventLimitReachedEvent reached(limitPerHour, elapsed, kWindowMs - elapsed, name.c_str(), custom);
                SendEvent(reached, m_EventPrefix, m_EventVersion, false, false);
            }
            return false;
        }
        state.count += 1;
        return true;
    }
    if (state.dropped != 0)
    {
        const uint32_t dropped = state.dropped;
        state.dropped = 0;
        EventLimitResumedEvent resumed(dropped, name.c_str(), custom);
        SendEvent(resumed, m_EventPrefix, m_EventVersion, false, false);
    }
    state.windowStart = now;
    state.count = 1;
    return true;
}

SubmitResult BaseQuarnAnalytics::RegisterLimits(const core::string& name, uint32_t maxPerHour, uint32_t maxParameters,
                                                const core::string& vendorKey, uint32_t version, const char* prefix)
{
    const core::string formatted = FormatEventName(name, version, prefix);
    if (maxParameters == 0 || maxPerHour == 0 || std::strncmp(vendorKey.c_str(), "quarn.", 6) != 0)
        return kResultInvalidArgument;
    if (maxPerHour > kMaxRegisteredPerHour)
        return kResultTooLarge;
    if (maxParameters > kMaxRegisteredParameters)
        return kResultTooManyParameters;
    LimitEventConfig& entry = FindOrCreateLimit(m_RegisteredLimits, formatted);
    entry.maxEventPerHour = maxPerHour;
    entry.maxNumOfItems = maxParameters;
    return kResultOk;
}

void BaseQuarnAnalytics::SetEventLimitEnabled(const core::string& formattedName, bool enabled)
{
    LimitEventConfig& entry = FindOrCreateLimit(m_RegisteredLimits, formattedName);
    entry.enabled = enabled;
    entry.maxEventPerHour = kMaxRegisteredPerHour;
    entry.maxNumOfItems = kMaxRegisteredParameters;
}

bool BaseQuarnAnalytics::IsEventEnabledByConfig(const core::string& name) const
{
    const NamedLimitEventConfig& limits = m_ConnectConfig.events.limits;
    auto it = limits.find(name);
    return it != limits.end() && it->second.enabled;
}

bool BaseQuarnAnalytics::RequestStateChange(AnalyticsServiceState requested)
{
    bool expected = false;
    if (!m_Busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    const int32_t next = CanChangeState(GetState(), requested, IsServiceEnabledFlag(),
                                        m_Applied.load(std::memory_order_acquire), m_NewSession);
    switch (next)
    {
        case kPrepared: OnPrepare(); break;
        case kAwaitingConfig: OnAwaitConfig(); break;
        case kRunning: OnRun(); break;
        case kPaused: OnPause(); break;
        case kStopped: OnStop(); break;
        default: break;
    }
    m_Busy.store(false, std::memory_order_release);
    return next >= 0;
}

void BaseQuarnAnalytics::SetState(AnalyticsServiceState state)
{
    int32_t current = m_State.load(std::memory_order_acquire);
    while (!m_State.compare_exchange_weak(current, state, std::memory_order_acq_rel))
    {
    }
}

void BaseQuarnAnalytics::OnRun()
{
    SetState(kRunning);
    FlushPendingEvents();
}

void BaseQuarnAnalytics::FlushPendingEvents()
{
    std::vector<DispatchEventData*> pending;
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        pending.swap(m_Pending);
        m_NewSession = false;
    }
    for (DispatchEventData* record : pending)
    {
        m_DispatcherService.QueueEvent(record);
        record->Release();
    }
}

void BaseQuarnAnalytics::DiscardPendingEvents()
{
    std::vector<DispatchEventData*> pending;
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        pending.swap(m_Pending);
    }
    for (DispatchEventData* record : pending)
        record->Release();
}

size_t BaseQuarnAnalytics::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    return m_Pending.size();
}
} // namespace Analytics
} // namespace QuarnEngine
