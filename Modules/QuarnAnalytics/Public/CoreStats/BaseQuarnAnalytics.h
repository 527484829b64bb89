#pragma once
// The analytics core service's shared part: the service's state word and
// its transitions, the hourly limits of every event name, and the road of
// every event into the dispatcher service (or, before the configuration is
// applied, into the pending list). The derived AnalyticsCoreStats and
// QuarnAnalytics (QuarnAnalytics.h) add the enabled services, the
// persisted values and the "analytics" section.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>
#include "Modules/QuarnAnalytics/Public/ContinuousEvent/Manager.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include "Modules/QuarnAnalytics/Dispatcher/DispatcherService.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/Public/Events/CommonHeader.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/Containers/CoreString.h"

class DispatchEventData;

namespace QuarnEngine
{
namespace Analytics
{
enum AnalyticsServiceState : int32_t
{
    kNotStarted = 0,
    kPrepared = 1,
    kAwaitingConfig = 2,
    kRunning = 3,
    kPaused = 4,
    kStopped = 5,
};

enum SubmitResult : uint32_t
{
    kResultOk = 0,
    kResultUnavailable = 1,
    kResultDisabled = 2,
    kResultTooManyParameters = 3,
    kResultTooLarge = 4,
    kResultRateLimited = 5,
    kResultInvalidArgument = 6,
};

// One hourly window of one event name. The window counts time since
// start-up, so nothing of it outlives the run.
struct LimitState
{
    uint32_t count = 0;
    uint32_t dropped = 0;
    uint64_t windowStart = 0;
};

using LimitStates =
    std::map<core::string, LimitState, std::less<core::string>, LabelledAllocator<std::pair<const core::string, LimitState>>>;

// The state entered when `requested` is asked in `current`; -1 refused.
// enabled: the last "enabled" of the "connect" section; applied: the
// configuration is applied; newSession: the session id changed.
int32_t CanChangeState(int32_t current, int32_t requested, bool enabled, bool applied, bool newSession);

// "<prefix>.<name>.v<version>"; an empty prefix gives the service's "analytics".
core::string FormatEventName(const core::string& name, uint32_t version, const char* prefix);
// "a.b.v3": prefix a, name b, version 3. Fewer than two parts: name is the
// text and the others stay. A third part counts its digits once every "v"
// is gone (none: 0); further parts are ignored.
void ParseEventName(const core::string& text, core::string& prefix, core::string& name, uint32_t& version);

// Local time minus UTC is the negation: (UTC as local - local) in ms, so a
// zone one hour east of UTC without daylight saving gives -3600000.
int32_t GetLocalTimeOffsetMs();
// A configured service URL: https anywhere, http only to the loopback host
// (127.0.0.1, ::1 or localhost).
bool IsAcceptedServiceUrl(const core::string& url);

class BaseQuarnAnalytics : protected IDispatcherServiceListener
{
public:
    static constexpr uint32_t kDefaultEventsPerHour = 10000;
    static constexpr uint32_t kDefaultMaxParameters = 1000;

    BaseQuarnAnalytics();
    ~BaseQuarnAnalytics() override;
    BaseQuarnAnalytics(const BaseQuarnAnalytics&) = delete;
    BaseQuarnAnalytics& operator=(const BaseQuarnAnalytics&) = delete;

    // The basic road: limit check (unless skipped), timestamps, JSON text,
    // hand-over. 1 queued (producer or pending list), 0 refused.
    virtual uint32_t SendEvent(BaseAnalyticsEvent& event, const char* prefix, uint32_t version, bool deliverNow,
                               bool skipLimit);
    // SendEvent with the service's prefix and version. An event with a
    // version of its own (ownVersion not 0: "deviceInfo", "xrDeviceInfo")
    // keeps it, unless the service sends flat events (version 0).
    virtual uint32_t QueueEvent(BaseAnalyticsEvent& event, bool deliverNow, uint32_t ownVersion = 0);
    virtual bool IsAnyServiceEnabled() const = 0;

    // The registered limit of the formatted name (created when missing, with
    // createMissing), replaced by the "connect" section's entry of that name.
    uint32_t CheckEventLimit(const core::string& name, uint32_t version, const char* prefix, bool createMissing);
    // The same for a name already in its wire form ("perf.framDeltaTimeMS.v1").
    uint32_t CheckFormattedEventLimit(const core::string& formatted, bool createMissing);
    // True while the window lets one more event through; sends the limit
    // events when a window fills and when the next one opens.
    bool CheckRateWindow(uint32_t limitPerHour, LimitState& state, const core::string& name, bool custom);
    // The same two at a time since start-up the caller read (milliseconds).
    uint32_t CheckFormattedEventLimit(const core::string& formatted, bool createMissing, uint64_t nowMs);
    bool CheckRateWindow(uint32_t limitPerHour, LimitState& state, const core::string& name, bool custom, uint64_t nowMs);
    // After the caller's enabled check.
    SubmitResult RegisterLimits(const core::string& name, uint32_t maxPerHour, uint32_t maxParameters,
                                const core::string& vendorKey, uint32_t version, const char* prefix);
    void SetEventLimitEnabled(const core::string& formattedName, bool enabled);
    bool IsEventEnabledByConfig(const core::string& name) const;
    // The same over the "connect" record the cloud job thread is reading:
    // for section listeners of the remote settings store, which run there
    // after the "connect" listener and before the main thread takes the copy.
    bool IsEventEnabledByCloudConfig(const core::string& name) const;

    // Copies the project's connect settings and identity and asks for
    // kPrepared; false (state kept) without connect settings, with an empty
    // or refused URL, or outside test mode in a non-interactive session.
    bool ConfigureFromSettings();
    // The session service's notice (states and reasons of the session service).
    void OnSessionStateChanged(int32_t sessionState, uint64_t sessionId, uint64_t elapsedMs, uint64_t sessionCount,
                               int32_t reason);
    static void OnSessionStateChangedCallback(void* service, int32_t sessionState, uint64_t sessionId,
                                              uint64_t elapsedMs, uint64_t sessionCount, int32_t reason);
    // False before the first start, without an initialized dispatcher
    // service, or while a transition runs.
    virtual bool StopService();
    // The session notices, the per-frame update and the sections' listeners.
    virtual void RegisterCallbacks() {}
    virtual void UnregisterCallbacks() {}
    // "EarlyUpdate/AnalyticsCoreStatsUpdate": the dispatcher's tick, then the running time.
    void AnalyticsUpdate();
    // The per-frame running-time schedule: "appRunning" after each interval
    // of "app_running_timeout_in_sec" (the last one repeats; none: 3600 s).
    void UpdateRunningTime(double now);

    // The configuration's main-thread step: the enabled flag (false drops
    // the pending events), the event version, the running schedule; then
    // kRunning (or kPaused) when the service awaits its configuration.
    void ApplyAnalyticsConfig();

    const core::string& GetAppId() const { return m_AppId; }
    const core::string& GetProjectId() const { return m_ProjectId; }
    const core::string& GetProductGuidText() const { return m_ProductGuidText; }
    const core::string& GetConfigUrl() const { return m_ConfigUrl; }
    const core::string& GetOldEventUrl() const { return m_OldEventUrl; }
    const core::string& GetEventUrl() const { return m_EventUrl; }
    uint32_t GetFolderFlags() const { return m_FolderFlags; }
    uint32_t GetRunningInterval() const { return m_Interval; }

    // Takes the record's one reference in every case.
    uint32_t QueueDispatchEventData(DispatchEventData* record, bool deliverNow);

    AnalyticsServiceState GetState() const { return static_cast<AnalyticsServiceState>(m_State.load(std::memory_order_acquire)); }
    bool RequestStateChange(AnalyticsServiceState requested);
    const char* GetEventPrefix() const { return m_EventPrefix; }
    uint32_t GetEventVersion() const { return m_EventVersion; }
    bool IsServiceEnabledFlag() const { return m_Enabled.load(std::memory_order_acquire); }
    size_t GetPendingCount();

    DispatcherService& GetDispatcherService() { return m_DispatcherService; }
    ConfigValue& GetConnectConfig() { return m_ConnectConfig; }
    CommonHeader& GetCommonHeader() { return m_CommonHeader; }
    ContinuousEvent::Manager& GetContinuousEventManager() { return m_Manager; }
    // The shared remote settings store; callers that keep it take a reference.
    RemoteSettingsStore* GetRemoteSettingsStore() const { return m_Store; }
    const NamedLimitEventConfig& GetRegisteredLimits() const { return m_RegisteredLimits; }

protected:
    // The configuration cycle. On the cloud job thread: the cached file
    // into the store, whose "connect" listener reads into a record of the
    // cloud thread's own; a copy is handed over to the main thread.
    void OnFileRead(const core::string& fileName, const core::string& content, bool result) override;
    // On the completion thread: the new ETag is handed over; the file is read again.
    void OnConfigDownloaded(const core::string& fileName, const core::string& eTag, bool changed,
                            uint32_t status) override;
    // "dispatcherStats" (flags 5) while the dispatcher shuts down; 1 when the producer took it.
    int OnDispatcherDrained() override;
    void OnRequestSent(const core::string&, const core::string&, uint32_t) override {}
    void OnResponseReceived(const core::string&, const core::string&, uint32_t, uint32_t) override {}
    void OnContainerReceived(const core::string&, const dynamic_array<core::string>&, dynamic_array<uint32_t>) override
    {
    }

    // Main thread: the request body and its post, unless the start-up flag
    // is off and no earlier body exists.
    void StartConfigRequest();
    virtual void PostConfigRequest();
    // Main thread: the handed-over records replace the current ones, then ApplyAnalyticsConfig.
    void TakeHandedOverConfig();
    virtual void TakeHandedOverRecords();
    // The common line of the request: {"common":{<header>,"t_since_start":...}}.
    void WriteConfigRequestLine(core::string& out);
    // Main-thread jobs; tests run them at once.
    virtual void ScheduleMainThread(void (*job)(BaseQuarnAnalytics&));
    // The record to the producer (the dispatcher service's, or another in
    // place of it); true when taken.
    virtual bool HandOverToProducer(DispatchEventData* record);
    // The "connect" section over the cloud thread's record (cloud job thread).
    virtual void ApplyConnectSection(JSONRead& reader);
    static void ConnectSectionListener(void* service, const core::string& section, JSONRead& reader, bool fromServer,
                                       bool present);
    // A new ETag for the persisted values (main thread).
    virtual void StoreConfigEtag(const core::string& eTag) { (void)eTag; }

    // State handlers: each sets the state word itself.
    virtual void OnPrepare();
    virtual void OnAwaitConfig();
    virtual void OnRun();
    virtual void OnPause();
    virtual void OnStop();
    // The session's lifecycle and device events of OnRun (none here).
    virtual void SendSessionEvents() {}
    virtual bool ReportsAppVersionChanges() const { return false; }
    // "appRunning" when the configuration is applied.
    virtual void FinishRunningStretch();
    // "appRunning" with "duration" and "local_time_offset".
    virtual void SendAppRunning();
    // A plain event of that name (flags 1), delivered at once.
    void SendNamedEvent(const char* name);
    // An event of that name (flags 1) with "quarn_ver" and "app_ver" where not empty.
    void SendVersionEvent(const char* name, const core::string& engineVersion, const core::string& appVersion);
    // QueueEvent with deliver-now.
    uint32_t QueueCoreEvent(BaseAnalyticsEvent& event, uint32_t ownVersion = 0)
    {
        return QueueEvent(event, true, ownVersion);
    }
    // The header as the producer's session header; starts the producer.
    void SetDispatcherCommonHeader();
    // The "connect" section's URLs and limits into the dispatcher; starts it.
    void SetDispatcherConfig();

    void SetState(AnalyticsServiceState state);
    // The pending records to the producer; the list empties.
    void FlushPendingEvents();
    // Releases every pending record.
    void DiscardPendingEvents();
    void SetEnabledFlag(bool enabled) { m_Enabled.store(enabled, std::memory_order_release); }

    std::atomic<int32_t> m_State{kNotStarted};
    uint32_t m_EventVersion = 1;
    const char* m_EventPrefix = "analytics";
    std::atomic<bool> m_Applied{false};
    std::atomic<bool> m_JobScheduled{false};
    std::atomic<bool> m_FromServer{false};
    std::atomic<int32_t> m_LastStatus{-1};
    std::atomic<bool> m_Enabled{true};
    std::atomic<bool> m_Busy{false};
    bool m_NewSession = false;
    bool m_ScheduleFlag = false;
    bool m_StartupFlag = true;
    bool m_FileStorage = false;
    core::string m_AppId;
    core::string m_ProjectId;
    core::string m_ProductGuidText;
    core::string m_ConfiguredProjectId;
    core::string m_ConfigUrl;
    core::string m_OldEventUrl;
    core::string m_EventUrl;
    uint32_t m_FolderFlags = 0;
    uint32_t m_LastMark = 0;
    uint32_t m_IntervalIndex = 0;
    double m_TickBase = 0.0;
    uint32_t m_Interval = 3600;
    DispatchConfig m_DispatchConfig;
    DispatcherService m_DispatcherService;
    std::mutex m_PendingMutex;
    CommonHeader m_CommonHeader;
    ConfigValue m_ConnectConfig;
    RemoteSettingsStore* m_Store = nullptr;
    core::string m_RequestBody;
    // Cloud job thread only: the "connect" section as read so far.
    ConfigValue m_CloudConnectConfig;
    // Handed from the cloud and completion threads to the main thread.
    std::mutex m_HandOverMutex;
    bool m_HasHandedOverConnect = false;
    ConfigValue m_HandedOverConnect;
    core::string m_HandedOverEtag;
    ContinuousEvent::Manager m_Manager;
    NamedLimitEventConfig m_RegisteredLimits;
    LimitStates m_LimitStates;
    std::vector<DispatchEventData*> m_Pending;
};
} // namespace Analytics
} // namespace QuarnEngine
