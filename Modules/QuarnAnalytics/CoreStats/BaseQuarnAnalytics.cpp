#include "Modules/QuarnAnalytics/Public/CoreStats/BaseQuarnAnalytics.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/QuarnAnalytics/Public/Events/EventLimitEvents.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/File/ApplicationDataFolders.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/Utilities/RandomBytes.h"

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

// The prefix of a limit's name: the given one, "analytics" when it is empty.
const char* LimitNamePrefix(const char* prefix)
{
    return prefix != nullptr && prefix[0] != '\0' ? prefix : "analytics";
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
    const char* usedPrefix = LimitNamePrefix(prefix);
    const size_t prefixLength = std::strlen(usedPrefix);
    core::string out;
    out.reserve(prefixLength + 1 + name.size() + 12);
    out.append(usedPrefix, prefixLength);
    out += '.';
    out += name;
    AppendEventVersion(out, version);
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

int32_t GetLocalTimeOffsetMs()
{
    const time_t now = std::time(nullptr);
    struct tm local = {};
    struct tm utc = {};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    local.tm_isdst = -1;
    utc.tm_isdst = -1;
    // Both read back as local time: the difference is the zone's offset.
    const time_t asLocal = std::mktime(&local);
    const time_t utcAsLocal = std::mktime(&utc);
    return static_cast<int32_t>((utcAsLocal - asLocal) * 1000);
}

bool IsAcceptedServiceUrl(const core::string& url)
{
    const char* text = url.c_str();
    if (std::strncmp(text, "https://", 8) == 0)
        return text[8] != '\0';
    if (std::strncmp(text, "http://", 7) != 0)
        return false;
    const char* host = text + 7;
    for (const char* loopback : {"127.0.0.1", "[::1]", "localhost"})
    {
        const size_t length = std::strlen(loopback);
        if (std::strncmp(host, loopback, length) == 0 &&
            (host[length] == '\0' || host[length] == ':' || host[length] == '/'))
            return true;
    }
    return false;
}

namespace
{
// The services alive now, so that a main-thread job of a destroyed one is skipped.
std::mutex gLiveServicesMutex;
std::vector<const BaseQuarnAnalytics*> gLiveServices;

bool IsLiveAnalyticsService(const BaseQuarnAnalytics* service)
{
    std::lock_guard<std::mutex> lock(gLiveServicesMutex);
    return std::find(gLiveServices.begin(), gLiveServices.end(), service) != gLiveServices.end();
}
} // namespace

BaseQuarnAnalytics::BaseQuarnAnalytics() : m_Store(CreateRemoteSettingsStore()), m_Manager(this)
{
    std::lock_guard<std::mutex> lock(gLiveServicesMutex);
    gLiveServices.push_back(this);
}

BaseQuarnAnalytics::~BaseQuarnAnalytics()
{
    {
        std::lock_guard<std::mutex> lock(gLiveServicesMutex);
        gLiveServices.erase(std::find(gLiveServices.begin(), gLiveServices.end(), this));
    }
    // The derived parts are gone: the dispatcher's last notices must not reach them.
    m_DispatcherService.SetListener(nullptr);
    m_DispatcherService.Shutdown();
    m_Store->UnregisterSectionListener(core::string("connect"), &ConnectSectionListener, this);
    DiscardPendingEvents();
    m_Store->Release();
}

namespace
{
struct MainThreadJob
{
    BaseQuarnAnalytics* service;
    void (*job)(BaseQuarnAnalytics&);
};

// A job whose service is gone by the time it runs does nothing.
void RunMainThreadJob(void* data)
{
    MainThreadJob* job = static_cast<MainThreadJob*>(data);
    if (IsLiveAnalyticsService(job->service))
        job->job(*job->service);
    delete job;
}
} // namespace

void BaseQuarnAnalytics::ScheduleMainThread(void (*job)(BaseQuarnAnalytics&))
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    queue->ScheduleMainThreadJob(&RunMainThreadJob, new MainThreadJob{this, job});
}

void BaseQuarnAnalytics::ConnectSectionListener(void* service, const core::string& /*section*/, JSONRead& reader,
                                                bool /*fromServer*/, bool present)
{
    if (present)
        static_cast<BaseQuarnAnalytics*>(service)->ApplyConnectSection(reader);
}

void BaseQuarnAnalytics::ApplyConnectSection(JSONRead& reader)
{
    ReadConfigValue(reader, m_CloudConnectConfig, "connect");
    std::lock_guard<std::mutex> lock(m_HandOverMutex);
    m_HandedOverConnect = m_CloudConnectConfig;
    m_HasHandedOverConnect = true;
}

void BaseQuarnAnalytics::OnAwaitConfig()
{
    const AnalyticsServiceState previous = GetState();
    SetState(kAwaitingConfig);
    if (previous == kPaused && !m_Applied.load(std::memory_order_acquire))
        return; // a configuration cycle is already under way
    m_Applied.store(false, std::memory_order_release);
    m_JobScheduled.store(false, std::memory_order_release);
    m_FromServer.store(false, std::memory_order_release);
    m_LastStatus.store(-1, std::memory_order_release);
    m_Store->ClearHash();
    m_DispatcherService.ReadFileAsync(core::string("config"));
}

void BaseQuarnAnalytics::OnFileRead(const core::string& /*fileName*/, const core::string& content, bool result)
{
    if (GetState() == kStopped)
        return;
    m_Store->ApplyConfiguration(content, m_FromServer.load(std::memory_order_acquire), result,
                                m_LastStatus.load(std::memory_order_acquire));
    if (!m_JobScheduled.exchange(true, std::memory_order_acq_rel))
        ScheduleMainThread([](BaseQuarnAnalytics& service) { service.StartConfigRequest(); });
    else if (!m_Applied.load(std::memory_order_acquire))
        ScheduleMainThread([](BaseQuarnAnalytics& service) { service.TakeHandedOverConfig(); });
}

void BaseQuarnAnalytics::WriteConfigRequestLine(core::string& out)
{
    JSONWrite writer;
    JSONValue* parent = writer.BeginField("common", 0);
    WriteCommonHeader(m_CommonHeader, writer);
    uint64_t sinceStart = static_cast<uint64_t>(GetTimeSinceStartup() * 1000000.0);
    if (sinceStart != 0)
        writer.TransferUInt64(sinceStart, "t_since_start");
    writer.EndField(parent);
    writer.OutputToString(out);
}

void BaseQuarnAnalytics::StartConfigRequest()
{
    if (!m_StartupFlag && m_RequestBody.empty())
        return;
    m_Store->RunBeforeFetch();
    core::string line;
    WriteConfigRequestLine(line);
    m_RequestBody = line + "\n";
    PostConfigRequest();
}

void BaseQuarnAnalytics::PostConfigRequest()
{
    const core::string& url = m_ConnectConfig.configEndPoint.empty() ? m_ConfigUrl : m_ConnectConfig.configEndPoint;
    WebRequestRestHeaderMap headers;
    headers.Set(core::string("Accept"), core::string("*/*"), true);
    headers.Set(core::string("Content-Type"), core::string("application/json"), true);
    m_FromServer.store(false, std::memory_order_release);
    m_LastStatus.store(-1, std::memory_order_release);
    m_DispatcherService.DownloadConfig(core::string("config"), url, headers, m_RequestBody);
}

void BaseQuarnAnalytics::OnConfigDownloaded(const core::string& /*fileName*/, const core::string& eTag, bool /*changed*/,
                                            uint32_t status)
{
    if (GetState() == kStopped)
        return;
    if (!eTag.empty())
    {
        std::lock_guard<std::mutex> lock(m_HandOverMutex);
        m_HandedOverEtag = eTag;
    }
    m_FromServer.store(status != 0, std::memory_order_release);
    m_LastStatus.store(static_cast<int32_t>(status), std::memory_order_release);
    m_DispatcherService.ReadFileAsync(core::string("config"));
}

void BaseQuarnAnalytics::TakeHandedOverConfig()
{
    TakeHandedOverRecords();
    ApplyAnalyticsConfig();
}

void BaseQuarnAnalytics::TakeHandedOverRecords()
{
    core::string eTag;
    {
        std::lock_guard<std::mutex> lock(m_HandOverMutex);
        if (m_HasHandedOverConnect)
        {
            m_ConnectConfig = m_HandedOverConnect;
            m_HasHandedOverConnect = false;
            m_Manager.ApplyEventsConfig(m_ConnectConfig.events);
        }
        eTag.swap(m_HandedOverEtag);
    }
    if (!eTag.empty())
        StoreConfigEtag(eTag);
}

void BaseQuarnAnalytics::AnalyticsUpdate()
{
    m_DispatcherService.Tick();
    if (m_ScheduleFlag && GetState() == kRunning)
        UpdateRunningTime(GetTimeSinceStartup());
}

int BaseQuarnAnalytics::OnDispatcherDrained()
{
    JSONWrite stats;
    m_DispatcherService.WriteStats(stats);
    BaseAnalyticsEventWithParam event(stats);
    event.SetName("dispatcherStats");
    event.SetDispatchFlags(kDispatchEventCloseContainer | kDispatchEventForce);
    return static_cast<int>(QueueEvent(event, true));
}

uint32_t BaseQuarnAnalytics::SendEvent(BaseAnalyticsEvent& event, const char* prefix, uint32_t version, bool deliverNow,
                                       bool skipLimit)
{
    // One reading of the time since start-up serves the rate window and the event's own stamp.
    const double sinceStart = GetTimeSinceStartup();
    const char* usedPrefix = prefix != nullptr && prefix[0] != '\0' ? prefix : m_EventPrefix;
    // With a version, the limits' name is also the event's type when both take the same prefix.
    const bool typeIsLimitName = version != 0 && std::strcmp(usedPrefix, LimitNamePrefix(prefix)) == 0;
    core::string formatted;
    if (!skipLimit || typeIsLimitName)
        formatted = FormatEventName(event.GetName(), version, prefix);
    if (!skipLimit && CheckFormattedEventLimit(formatted, true, static_cast<uint64_t>(sinceStart * 1000.0)) != kResultOk)
        return 0;
    event.SetTimestamps(GetAnalyticsClockMs(), static_cast<uint64_t>(sinceStart * 1000000.0));
    core::string json;
    core::string type;
    if (typeIsLimitName)
    {
        type = std::move(formatted);
        WriteEventJsonOfType(event, json, version, type);
    }
    else
        type = WriteEventJson(event, json, version, usedPrefix);
    DispatchEventData* record = DispatchEventData::Create(std::move(type), std::move(json), static_cast<uint32_t>(event.GetDispatchFlags()),
                                                          version != 0 ? kDispatchEventKindGrouped : 0);
    return QueueDispatchEventData(record, deliverNow);
}

uint32_t BaseQuarnAnalytics::QueueEvent(BaseAnalyticsEvent& event, bool deliverNow, uint32_t ownVersion)
{
    const uint32_t version = ownVersion != 0 && m_EventVersion != 0 ? ownVersion : m_EventVersion;
    return SendEvent(event, m_EventPrefix, version, deliverNow, false);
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
        const bool accepted = HandOverToProducer(record);
        record->Release();
        return accepted ? 1 : 0;
    }
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    m_Pending.push_back(record);
    return 1;
}

bool BaseQuarnAnalytics::HandOverToProducer(DispatchEventData* record)
{
    return m_DispatcherService.QueueEvent(record);
}

uint32_t BaseQuarnAnalytics::CheckEventLimit(const core::string& name, uint32_t version, const char* prefix,
                                             bool createMissing)
{
    return CheckFormattedEventLimit(FormatEventName(name, version, prefix), createMissing);
}

uint32_t BaseQuarnAnalytics::CheckFormattedEventLimit(const core::string& formatted, bool createMissing)
{
    return CheckFormattedEventLimit(formatted, createMissing, StartupMilliseconds());
}

uint32_t BaseQuarnAnalytics::CheckFormattedEventLimit(const core::string& formatted, bool createMissing, uint64_t nowMs)
{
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
    // Taken out first: the rate check may send limit events, which add entries to this table.
    const bool enabled = entry->enabled;
    const uint32_t nameLimit = entry->limits;
    const uint32_t perHour = entry->maxEventPerHour;
    if (!enabled)
        return kResultDisabled;
    if (formatted.size() > nameLimit)
        return kResultTooLarge;
    LimitState& state = m_LimitStates[formatted];
    return CheckRateWindow(perHour, state, formatted, false, nowMs) ? kResultOk : kResultRateLimited;
}

bool BaseQuarnAnalytics::CheckRateWindow(uint32_t limitPerHour, LimitState& state, const core::string& name, bool custom)
{
    return CheckRateWindow(limitPerHour, state, name, custom, StartupMilliseconds());
}

bool BaseQuarnAnalytics::CheckRateWindow(uint32_t limitPerHour, LimitState& state, const core::string& name, bool custom,
                                         uint64_t now)
{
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

namespace
{
bool IsEnabledIn(const NamedLimitEventConfig& limits, const core::string& name)
{
    auto it = limits.find(name);
    return it != limits.end() && it->second.enabled;
}
} // namespace

bool BaseQuarnAnalytics::IsEventEnabledByConfig(const core::string& name) const
{
    return IsEnabledIn(m_ConnectConfig.events.limits, name);
}

bool BaseQuarnAnalytics::IsEventEnabledByCloudConfig(const core::string& name) const
{
    return IsEnabledIn(m_CloudConnectConfig.events.limits, name);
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

bool BaseQuarnAnalytics::ConfigureFromSettings()
{
    QuarnConnectSettings* settings = GetConnectSettingsPtr();
    if (settings == nullptr || settings->m_ConfigUrl.empty() || settings->m_EventUrl.empty())
        return false;
    const core::string& oldEventUrl = settings->m_EventOldUrl.empty() ? settings->m_EventUrl : settings->m_EventOldUrl;
    if (!IsAcceptedServiceUrl(settings->m_ConfigUrl) || !IsAcceptedServiceUrl(settings->m_EventUrl) ||
        !IsAcceptedServiceUrl(oldEventUrl))
        return false;
    if (!settings->m_TestMode && !IsInteractiveSession())
        return false;
    uint32_t folderFlags = 0;
    if (settings->m_TestMode && settings->m_TestInitMode >= 0 && settings->m_TestInitMode <= 2)
        folderFlags = static_cast<uint32_t>(settings->m_TestInitMode);
    m_ConfigUrl = settings->m_ConfigUrl;
    m_OldEventUrl = oldEventUrl;
    m_EventUrl = settings->m_EventUrl;

    PlayerSettings* player = GetPlayerSettingsPtr();
    m_ConfiguredProjectId = player != nullptr ? player->GetCloudProjectId() : core::string();
    uint8_t guid[16] = {};
    if (player != nullptr)
        std::memcpy(guid, player->m_ProductGUID.data, sizeof(guid));
    m_ProductGuidText = UuidToHexString(guid);
    m_ProjectId = m_ConfiguredProjectId;
    m_AppId = m_ProjectId.empty() ? core::string("local.") + m_ProductGuidText : m_ProjectId;
    m_FolderFlags = folderFlags;
    RequestStateChange(kPrepared);
    return true;
}

void BaseQuarnAnalytics::OnSessionStateChangedCallback(void* service, int32_t sessionState, uint64_t sessionId,
                                                       uint64_t elapsedMs, uint64_t sessionCount, int32_t reason)
{
    static_cast<BaseQuarnAnalytics*>(service)->OnSessionStateChanged(sessionState, sessionId, elapsedMs, sessionCount,
                                                                     reason);
}

void BaseQuarnAnalytics::OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t /*elapsedMs*/,
                                               uint64_t sessionCount, int32_t reason)
{
    if (sessionState == kSessionPaused)
    {
        RequestStateChange(kPaused);
        return;
    }
    if (sessionState == kSessionStopped)
    {
        if (reason == kSessionReasonExitPlayMode)
            RequestStateChange(kPaused);
        else
            StopService();
        return;
    }
    m_NewSession = sessionId != m_CommonHeader.sessionId;
    m_CommonHeader.sessionId = sessionId;
    m_CommonHeader.sessionCount = sessionCount;
    const AnalyticsServiceState state = GetState();
    if (state != kNotStarted && state != kStopped)
    {
        PlayerSettings* player = GetPlayerSettingsPtr();
        const core::string projectId = player != nullptr ? player->GetCloudProjectId() : core::string();
        if (projectId != m_ConfiguredProjectId)
        {
            StopService();
            if (!ConfigureFromSettings())
                return;
        }
    }
    else if (!ConfigureFromSettings())
    {
        return;
    }
    RequestStateChange(kRunning);
}

void BaseQuarnAnalytics::OnPrepare()
{
    SetState(kPrepared);
    m_Applied.store(false, std::memory_order_release);
    m_CommonHeader.appId = m_AppId;
    m_CommonHeader.sdkVersion = core::string("q") + GetQuarnVersionText();
    m_CommonHeader.platform = "iPhonePlayer";
    m_CommonHeader.platformId = 8;
    m_CommonHeader.localProjectId = m_ProductGuidText;
    const BuildSettings* build = GetBuildSettingsPtr();
    m_CommonHeader.debugDevice = build != nullptr && build->IsDebugBuild();
    m_CommonHeader.userId = AnalyticsSessionService::GetCloudUserId();
    m_CommonHeader.serviceDisabled = !IsAnyServiceEnabled();
    m_FileStorage = !GetPersistentDataPathApplicationSpecific().empty();
    if (!m_DispatcherService.IsInitialized())
    {
        m_DispatcherService.SetServiceType(1);
        m_Store->RegisterSectionListener(core::string("connect"), &ConnectSectionListener, this);
    }
    m_DispatcherService.Initialize(m_AppId, m_FolderFlags);
    m_DispatcherService.SetListener(this);
    m_Manager.MarkStarted();
}

void BaseQuarnAnalytics::OnRun()
{
    SetState(kRunning);
    if (m_NewSession)
        m_DispatcherService.ResetRetrySchedule();
    SetDispatcherCommonHeader();
    SetDispatcherConfig();
    SendSessionEvents();
    m_TickBase = GetTimeSinceStartup();
    m_Manager.ResetAll();
    FlushPendingEvents();
}

void BaseQuarnAnalytics::OnPause()
{
    if (m_Applied.load(std::memory_order_acquire))
        SendNamedEvent("appPause");
    m_Manager.FlushAll();
    FinishRunningStretch();
    SetState(kPaused);
    m_DispatcherService.FlushEventQueue();
    m_DispatcherService.PauseProducer();
}

void BaseQuarnAnalytics::OnStop()
{
    if (GetState() == kRunning)
        FinishRunningStretch();
    SendNamedEvent("appStop");
    m_DispatcherService.FlushEventQueue();
    SetState(kStopped);
    m_DispatcherService.StopProducer();
    m_DispatcherService.StopDispatcher();
}

bool BaseQuarnAnalytics::StopService()
{
    if (GetState() == kNotStarted || !m_DispatcherService.IsInitialized() || m_Busy.load(std::memory_order_acquire))
        return false;
    RequestStateChange(kStopped);
    m_Store->UnregisterSectionListener(core::string("connect"), &ConnectSectionListener, this);
    m_Manager.Clear();
    m_DispatcherService.Shutdown();
    return true;
}

void BaseQuarnAnalytics::FinishRunningStretch()
{
    if (m_Applied.load(std::memory_order_acquire))
        SendAppRunning();
}

void BaseQuarnAnalytics::SendAppRunning()
{
    BaseAnalyticsEventWithParam event("appRunning", 0);
    AnalyticsSessionService* session = GetAnalyticsSessionService();
    event.AddParam("duration", static_cast<int64_t>(session != nullptr ? session->GetSessionElapsedTime() / 1000 : 0));
    event.AddParam("local_time_offset", GetLocalTimeOffsetMs());
    QueueEvent(event, false);
}

void BaseQuarnAnalytics::SetDispatcherCommonHeader()
{
    core::string header;
    CommonHeaderToJson(m_CommonHeader, header);
    m_DispatcherService.SetSessionHeader(header);
    const GroupingConfig& grouping = m_ConnectConfig.session.grouping;
    m_DispatcherService.StartProducer(header, static_cast<int32_t>(grouping.maxNumInQueue), grouping.maxTimeoutInSec);
}

void BaseQuarnAnalytics::SetDispatcherConfig()
{
    WebRequestRestHeaderMap headers;
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->IsDebugBuild())
        headers.Set(core::string("debug_device"), core::string("true"), true);
    const ConfigValue& config = m_ConnectConfig;
    const GroupingConfig& grouping = config.session.grouping;
    m_DispatchConfig.format1URL = config.eventsEndPoint.empty() ? m_OldEventUrl : config.eventsEndPoint;
    m_DispatchConfig.otherFormatsURL = config.eventsNewEndPoint.empty() ? m_EventUrl : config.eventsNewEndPoint;
    m_DispatchConfig.defaultBodyFormat = 1;
    m_DispatchConfig.kilobytesPerRequest = grouping.maxKBytesInGroup;
    m_DispatchConfig.eventsPerRequest = grouping.maxNumInGroup;
    m_DispatchConfig.retryIntervalsSeconds.clear();
    for (const int32_t seconds : config.session.dispatchRetryInSec)
        m_DispatchConfig.retryIntervalsSeconds.push_back(seconds);
    m_DispatchConfig.expiryAgeSeconds = grouping.archivedSessionExpiryTimeInSec;
    m_DispatchConfig.continuousRequestLimit = grouping.maxContinuousRequest;
    m_DispatchConfig.continuousRequestPauseSeconds = grouping.maxContinuousRequestTimeoutInSec;
    m_DispatcherService.StartDispatcher(m_DispatchConfig, headers);
}

void BaseQuarnAnalytics::SendVersionEvent(const char* name, const core::string& engineVersion,
                                          const core::string& appVersion)
{
    BaseAnalyticsEventWithParam event(name, kDispatchEventCloseContainer);
    if (!engineVersion.empty())
        event.AddParam("quarn_ver", engineVersion);
    if (!appVersion.empty())
        event.AddParam("app_ver", appVersion);
    QueueCoreEvent(event);
}

void BaseQuarnAnalytics::SendNamedEvent(const char* name)
{
    BaseAnalyticsEvent event(name, kDispatchEventCloseContainer);
    QueueEvent(event, true);
}

void BaseQuarnAnalytics::ApplyAnalyticsConfig()
{
    SetEnabledFlag(m_ConnectConfig.enabled);
    if (!m_ConnectConfig.enabled)
        DiscardPendingEvents();
    if (m_ConnectConfig.protocolVersion >= 0)
        m_EventVersion = static_cast<uint32_t>(m_ConnectConfig.protocolVersion);
    m_IntervalIndex = 0;
    const dynamic_array<int32_t>& intervals = m_ConnectConfig.appRunningTimeoutInSec;
    m_Interval = intervals.empty() ? 3600 : static_cast<uint32_t>(intervals[0]);
    m_Applied.store(true, std::memory_order_release);
    if (GetState() == kAwaitingConfig)
        RequestStateChange(kRunning);
}

void BaseQuarnAnalytics::UpdateRunningTime(double now)
{
    if (m_LastMark == 0)
    {
        m_LastMark = static_cast<uint32_t>(now);
        m_TickBase = now;
        return;
    }
    const uint32_t elapsed = static_cast<uint32_t>(now - m_LastMark);
    if (elapsed >= m_Interval)
    {
        const dynamic_array<int32_t>& intervals = m_ConnectConfig.appRunningTimeoutInSec;
        if (m_IntervalIndex + 1 < intervals.size())
            m_Interval = static_cast<uint32_t>(intervals[++m_IntervalIndex]);
        else
            m_Interval = m_IntervalIndex < intervals.size() ? static_cast<uint32_t>(intervals[m_IntervalIndex]) : 3600;
        m_LastMark = static_cast<uint32_t>(now);
        SendAppRunning();
    }
    m_Manager.Update(static_cast<float>(now - m_TickBase));
    m_TickBase = now;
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
